#include "ui/widgets/LXNumberConversion.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "foundation/HVKLogger.h"

namespace {

// Text receivers are strings; numbers never warn.
constexpr const char* kStringClassName = "NSString";

size_t skipWhitespace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

template <class T, class Wide>
T inRangeOrZero(Wide value) {
  if (value < static_cast<Wide>(std::numeric_limits<T>::min()) ||
      value > static_cast<Wide>(std::numeric_limits<T>::max())) {
    HVKLogger::sharedLogger()->logWithLevel(4, "--- %s: Out-of-range.", kStringClassName);
    return 0;
  }
  return static_cast<T>(value);
}

template <class T>
T fromNumber(const Value& value) {
  if (value.isDouble()) {
    const double d = value.asDouble();
    if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d <= static_cast<double>(std::numeric_limits<T>::max())))
      return 0;
    return static_cast<T>(d);
  }
  if (value.isUInt()) return static_cast<T>(value.asUInt64());
  return static_cast<T>(value.asInt64());
}

// The value's text, or nullptr when the value is a number or anything else.
const std::string* textOf(const Value& value) { return value.stringIf(); }

template <class T>
T convert(const Value& value, T (*fromText)(std::string_view)) {
  if (const std::string* text = textOf(value)) return fromText(*text);
  if (value.isNumber() || value.isBool()) return fromNumber<T>(value);
  return 0;
}

}  // namespace

int64_t lx_longLongValue(std::string_view s) {
  size_t i = skipWhitespace(s);
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (overflow || magnitude > limit) return negative ? std::numeric_limits<int64_t>::min()
                                                     : std::numeric_limits<int64_t>::max();
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

uint64_t lx_unsignedLongLongValue(std::string_view s) {
  size_t i = skipWhitespace(s);
  if (i < s.size() && s[i] == '+') ++i;
  uint64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<uint64_t>::max();
      continue;
    }
    value = value * 10 + digit;
  }
  return value;
}

double lx_doubleValue(std::string_view s) {
  const std::string text(s);
  return std::strtod(text.c_str(), nullptr);
}

int8_t lx_charValue(std::string_view s) { return inRangeOrZero<int8_t>(lx_longLongValue(s)); }
uint8_t lx_unsignedCharValue(std::string_view s) { return inRangeOrZero<uint8_t>(lx_unsignedLongLongValue(s)); }
int16_t lx_shortValue(std::string_view s) { return inRangeOrZero<int16_t>(lx_longLongValue(s)); }
uint16_t lx_unsignedShortValue(std::string_view s) { return inRangeOrZero<uint16_t>(lx_unsignedLongLongValue(s)); }
uint32_t lx_unsignedIntValue(std::string_view s) { return inRangeOrZero<uint32_t>(lx_unsignedLongLongValue(s)); }
int64_t lx_longValue(std::string_view s) { return lx_longLongValue(s); }
uint64_t lx_unsignedLongValue(std::string_view s) { return lx_unsignedLongLongValue(s); }
double lx_CGFloatValue(std::string_view s) { return lx_doubleValue(s); }
uint64_t lx_unsignedIntegerValue(std::string_view s) { return lx_unsignedLongValue(s); }

int8_t lx_charValue(const Value& v) { return convert<int8_t>(v, lx_charValue); }
uint8_t lx_unsignedCharValue(const Value& v) { return convert<uint8_t>(v, lx_unsignedCharValue); }
int16_t lx_shortValue(const Value& v) { return convert<int16_t>(v, lx_shortValue); }
uint16_t lx_unsignedShortValue(const Value& v) { return convert<uint16_t>(v, lx_unsignedShortValue); }
uint32_t lx_unsignedIntValue(const Value& v) { return convert<uint32_t>(v, lx_unsignedIntValue); }
int64_t lx_longValue(const Value& v) { return convert<int64_t>(v, lx_longValue); }
uint64_t lx_unsignedLongValue(const Value& v) { return convert<uint64_t>(v, lx_unsignedLongValue); }
uint64_t lx_unsignedLongLongValue(const Value& v) { return convert<uint64_t>(v, lx_unsignedLongLongValue); }
double lx_CGFloatValue(const Value& v) {
  if (const std::string* text = textOf(v)) return lx_doubleValue(*text);
  return v.isNumber() || v.isBool() ? v.asDouble() : 0;
}
uint64_t lx_unsignedIntegerValue(const Value& v) { return lx_unsignedLongValue(v); }
