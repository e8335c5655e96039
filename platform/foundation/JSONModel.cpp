/*
 * Translates names between JSON keys and model properties, and converts single decoded values into
 * the C++ kinds those properties hold. The mapper in the header asks jsonKeyForPropertyName for a
 * key, passes the value found there to one converter, and turns a nullopt into an error built by
 * errorForKey. Integer conversions refuse a value they cannot hold exactly instead of rounding or
 * clamping it. Date conversions share one process-wide transformer behind a mutex.
 */
#include "platform/foundation/JSONModel.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <mutex>

JSONKeyMapper JSONKeyMapper::identity() { return JSONKeyMapper(); }

JSONKeyMapper JSONKeyMapper::underscoreCaseToCamelCase() {
  JSONKeyMapper mapper;
  mapper.camelCase_ = true;
  return mapper;
}

// When two JSON keys name one property, both still lead to it, but the reverse map keeps only the
// key that sorts last: {"a": "x", "b": "x"} writes x as "b".
void JSONKeyMapper::updateWithDictionary(const std::map<std::string, std::string>& jsonKeyToPropertyName) {
  for (const auto& [jsonKey, propertyName] : jsonKeyToPropertyName) {
    modelMap_[jsonKey] = propertyName;
    jsonMap_[propertyName] = jsonKey;
  }
}

std::string JSONKeyMapper::propertyNameForJSONKey(std::string_view jsonKey) const {
  if (auto found = modelMap_.find(jsonKey); found != modelMap_.end()) return found->second;
  if (!camelCase_) return std::string(jsonKey);
  std::string out;
  out.reserve(jsonKey.size());
  for (size_t i = 0; i < jsonKey.size(); ++i) {
    char c = jsonKey[i];
    // An underscore not followed by a letter is kept: "a_1" stays "a_1", and "a__b" becomes "a_B".
    if (c == '_' && i + 1 < jsonKey.size() && std::isalpha(static_cast<unsigned char>(jsonKey[i + 1]))) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(jsonKey[++i])));
    } else {
      out += c;
    }
  }
  return out;
}

// Not an exact inverse for runs of capitals: "userID" gives "user_i_d", so such a name needs an
// exception to match "user_id".
std::string JSONKeyMapper::jsonKeyForPropertyName(std::string_view propertyName) const {
  if (auto found = jsonMap_.find(propertyName); found != jsonMap_.end()) return found->second;
  if (!camelCase_) return std::string(propertyName);
  std::string out;
  out.reserve(propertyName.size() + 4);
  for (char c : propertyName) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::mutex& transformerMutex() {
  static std::mutex mutex;
  return mutex;
}

JSONDateTransformer& installedTransformer() {
  static JSONDateTransformer transformer;
  return transformer;
}

// Twenty digits is the length of the largest uint64_t, 18446744073709551615. Signs and spaces,
// which strtoll would accept, are refused here; range is left to the callers.
bool isWholeDecimal(const std::string& text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

void JSONModelSetDateTransformer(JSONDateTransformer transformer) {
  std::lock_guard lock(transformerMutex());
  installedTransformer() = std::move(transformer);
}

std::optional<Date> JSONModelDateFromValue(const Value& value) {
  if (value.isDate()) return value.date();
  const std::string* text = value.stringIf();
  if (!text) return std::nullopt;
  std::function<std::optional<Date>(std::string_view)> parse;
  {
    // The function is copied under the lock and called after its release, so a slow parser blocks
    // nobody and one that installs a transformer does not deadlock.
    std::lock_guard lock(transformerMutex());
    parse = installedTransformer().dateFromString;
  }
  return parse ? parse(*text) : std::nullopt;
}

Value JSONModelValueFromDate(Date date) {
  std::function<std::string(Date)> format;
  {
    std::lock_guard lock(transformerMutex());
    format = installedTransformer().stringFromDate;
  }
  // Without a formatter the Date itself is stored, which JSONModelDateFromValue takes back
  // unparsed.
  return format ? Value(format(date)) : Value(date);
}

namespace json_model {

std::optional<bool> toBool(const Value& value) {
  if (value.isNumber()) return value.asBool();
  return std::nullopt;
}

std::optional<int64_t> toInt64(const Value& value) {
  switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Int:
      return value.asInt64();
    case Value::Type::UInt:
      if (value.asUInt64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return value.asInt64();
    case Value::Type::Double: {
      double d = value.asDouble();
      // The bound lies just below 2^63 (about 9.22e18), which keeps the cast defined. 3.0 gives 3;
      // 3.5, NaN and infinities are refused.
      if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    case Value::Type::String: {
      const std::string& text = value.string();
      bool negative = !text.empty() && text[0] == '-';
      // The sign is dropped only for the digit check; a lone "-" leaves no digits and is refused.
      std::string digits = negative ? text.substr(1) : text;
      if (!isWholeDecimal(digits)) return std::nullopt;
      // strtoll sets errno only on failure, so an older ERANGE must be cleared first. On overflow
      // it returns the nearest limit, which errno alone tells from a real value.
      errno = 0;
      long long parsed = std::strtoll(text.c_str(), nullptr, 10);
      if (errno == ERANGE) return std::nullopt;
      return static_cast<int64_t>(parsed);
    }
    default:
      return std::nullopt;
  }
}

std::optional<int32_t> toInt32(const Value& value) {
  auto wide = toInt64(value);
  if (!wide || *wide < std::numeric_limits<int32_t>::min() || *wide > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*wide);
}

std::optional<uint64_t> toUInt64(const Value& value) {
  switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::UInt:
      return value.asUInt64();
    case Value::Type::Int:
      if (value.asInt64() < 0) return std::nullopt;
      return value.asUInt64();
    case Value::Type::Double: {
      double d = value.asDouble();
      if (!std::isfinite(d) || d < 0 || d != std::trunc(d) || d >= 1.8e19) return std::nullopt;
      return static_cast<uint64_t>(d);
    }
    case Value::Type::String: {
      const std::string& text = value.string();
      // No sign is stripped here: strtoull would accept "-1" and wrap it to 18446744073709551615.
      if (!isWholeDecimal(text)) return std::nullopt;
      errno = 0;
      unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
      if (errno == ERANGE) return std::nullopt;
      return static_cast<uint64_t>(parsed);
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> toString(const Value& value) {
  if (const std::string* text = value.stringIf()) return *text;
  // Numbers read into text properties as their decimal form, as servers mix the two.
  if (value.isInt() || value.isUInt() || value.isDouble()) return value.description();
  return std::nullopt;
}

std::optional<Value> toNumber(const Value& value) {
  if (value.isNumber()) return value;
  if (value.isString()) {
    // Unsigned goes first to keep values above the int64_t maximum; "-5" fails there and is read
    // as signed. "1.5" fails both and is refused.
    if (auto integer = toUInt64(value)) return Value(static_cast<unsigned long long>(*integer));
    if (auto integer = toInt64(value)) return Value(static_cast<long long>(*integer));
  }
  return std::nullopt;
}

Ref<NSError> errorForKey(int64_t code, const std::string& key, const std::string& why) {
  std::string description = "Invalid JSON data: the value of \"" + key + "\" is " + why + ".";
  // For a missing key `why` is ignored.
  if (code == JSONModelErrorMissingKey) description = "Invalid JSON data: required key \"" + key + "\" is missing.";
  return NSError::create(JSONModelErrorDomain, code,
                         Value::dictionary({{NSLocalizedDescriptionKey, description}, {JSONModelErrorKeyPathKey, key}}));
}

}  // namespace json_model
