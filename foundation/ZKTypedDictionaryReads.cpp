/*
 * Looks up a key in a dictionary value and yields the entry only if it has, or can be turned into,
 * the requested type. zk_objectOfClass filters by kind without converting, while the scan
 * functions take the natural type or parse a string. The three number scans share scanScalar,
 * which pairs a number conversion with the string parser of the same type.
 */
#include "foundation/ZKTypedDictionaryReads.h"

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"

bool zk_isKindOfClass(const Value& value, ZKValueClass valueClass) {
  switch (valueClass) {
    case ZKValueClass::Null: return value.isNull();
    case ZKValueClass::Number: return value.isNumber();
    case ZKValueClass::String: return value.isString();
    case ZKValueClass::Data: return value.isData();
    case ZKValueClass::Date: return value.isDate();
    case ZKValueClass::Array: return value.isArray();
    case ZKValueClass::Dictionary: return value.isDictionary();
  }
  return false;
}

const Value* zk_objectOfClass(const Value& dictionary, ZKValueClass valueClass, std::string_view key) {
  const Value* value = dictionary.find(key);
  // An explicit null asked for as Null gives a pointer to it, whereas a missing key gives nullptr,
  // so the two can be told apart.
  return value && zk_isKindOfClass(*value, valueClass) ? value : nullptr;
}

// The default is returned by reference and not copied, so it must live as long as the result is
// used; a temporary passed here is gone after the full expression.
const Value& zk_objectOfClass(const Value& dictionary, ZKValueClass valueClass, std::string_view key,
                              const Value& defaultObject) {
  const Value* value = zk_objectOfClass(dictionary, valueClass, key);
  return value ? *value : defaultObject;
}

namespace {

// A number answers its value in the asked type, as a number object would; a
// string must be wholly that number.
template <class T, class FromNumber>
bool scanScalar(const Value& dictionary, T* value, std::string_view key, FromNumber fromNumber,
                bool (*scanString)(std::string_view, T*)) {
  const Value* item = dictionary.find(key);
  if (!item) return false;
  if (item->isNumber()) {
    *value = fromNumber(*item);
    return true;
  }
  // The string parser writes only on success, so a refusal here also leaves the caller's value as
  // it was.
  if (const std::string* text = item->stringIf()) return scanString(*text, value);
  return false;
}

}  // namespace

bool zk_scanIntegerValue(const Value& dictionary, int64_t* value, std::string_view key) {
  // An unsigned number above the signed range wraps: 18446744073709551615 stored as a number reads
  // as -1, while the same digits in a string saturate to the int64_t maximum.
  auto fromNumber = [](const Value& n) { return n.isUInt() ? static_cast<int64_t>(n.asUInt64()) : n.asInt64(); };
  return scanScalar<int64_t>(dictionary, value, key, fromNumber, zk_scanIntegerValue);
}

bool zk_scanUnsignedIntegerValue(const Value& dictionary, uint64_t* value, std::string_view key) {
  // The reverse case wraps too: a stored number -1 reads as 18446744073709551615, but the string
  // "-1" is refused by the parser.
  auto fromNumber = [](const Value& n) { return n.isInt() ? static_cast<uint64_t>(n.asInt64()) : n.asUInt64(); };
  return scanScalar<uint64_t>(dictionary, value, key, fromNumber, zk_scanUnsignedIntegerValue);
}

bool zk_scanCGFloatValue(const Value& dictionary, double* value, std::string_view key) {
  return scanScalar<double>(dictionary, value, key, [](const Value& n) { return n.asDouble(); }, zk_scanCGFloatValue);
}

bool zk_scanDate(const Value& dictionary, std::optional<Date>* date, std::string_view key) {
  const Value* item = dictionary.find(key);
  if (!item) return false;
  // Only dates and strings are read. A plain number is not taken as a timestamp and ends at the
  // final return false.
  if (item->isDate()) {
    *date = item->date();
    return true;
  }
  if (const std::string* text = item->stringIf()) {
    *date = zk_dateByParsingISO8601Representation(*text);
    // The parse result is already stored at this point, so a default placed in the variable
    // beforehand does not survive a string that fails to parse.
    return date->has_value();
  }
  return false;
}

bool zk_scanURL(const Value& dictionary, Ref<NSURL>* url, std::string_view key) {
  const Value* item = dictionary.find(key);
  if (!item) return false;
  const std::string* text = item->stringIf();
  if (!text) return false;
  *url = NSURL::URLWithString(*text);
  // Here too the result is assigned before it is tested, so a caller with a fallback URL should
  // apply it after a false return, not before the call.
  return *url != nullptr;
}
