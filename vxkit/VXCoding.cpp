/*
 * Reads numbers and flags from a dictionary Value, testing the stored type before converting; the
 * flag reader also accepts a number.
 */
#include "vxkit/VXCoding.h"

double VXDecodeDouble(const Value& archive, std::string_view key) {
  const Value* value = archive.isDictionary() ? archive.find(key) : nullptr;
  return value && value->isNumber() ? value->asDouble() : 0.0;
}

bool VXDecodeBool(const Value& archive, std::string_view key) {
  const Value* value = archive.isDictionary() ? archive.find(key) : nullptr;
  return value && (value->isBool() || value->isNumber()) && value->asBool();
}
