#include "foundation/ZKCoderAdditions.h"

void zk_encodeUnsignedIntegerValue(Value& archive, uint64_t value, std::string_view key) { archive.set(key, value); }

bool zk_decodeUnsignedIntegerValue(const Value& archive, uint64_t* value, std::string_view key) {
  const Value* item = archive.find(key);
  // Only number objects are accepted, as a secure decode restricted to numbers would.
  if (!item || !item->isNumber()) return false;
  *value = item->isInt() ? static_cast<uint64_t>(item->asInt64()) : item->asUInt64();
  return true;
}
