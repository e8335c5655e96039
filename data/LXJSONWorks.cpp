#include "data/LXJSONWorks.h"

#include <cmath>
#include <cstdlib>

#include "foundation/ZKISO8601DateFormatting.h"

double LXDecimalNumber::doubleValue() const {
  return isNaN ? std::nan("") : static_cast<double>(mantissa) * std::pow(10.0, exponent);
}

std::string LXDecimalNumber::stringValue() const {
  if (isNaN) return "NaN";
  std::string digits = std::to_string(std::llabs(mantissa));
  if (exponent >= 0) {
    digits += std::string(exponent, '0');
  } else {
    const size_t places = static_cast<size_t>(-exponent);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (mantissa < 0 ? "-" : "") + digits;
}

bool LXDecimalNumber::operator==(const LXDecimalNumber& other) const {
  if (isNaN || other.isNaN) return isNaN && other.isNaN;
  return stringValue() == other.stringValue();
}

std::optional<LXJSONWorks> LXJSONWorks::initWithDictionary(const Value& dictionary, Ref<NSError>* error) {
  if (!dictionary.isDictionary() || !dictionary["id"].isNumber()) {
    if (error) *error = NSError::withDescription("LXJSONWorks", 1, "The reply is no works.");
    return std::nullopt;
  }
  return LXJSONWorks(dictionary);
}

std::optional<uint64_t> LXJSONWorks::subscriptionCount() const {
  const Value& count = dictionary_["subscription_count"];
  return count.isNumber() ? std::optional(count.asUInt64()) : std::nullopt;
}

std::optional<LXDecimalNumber> LXJSONWorks::currentPrice(Date now) const {
  const Value& price = dictionary_["price"];
  if (!price.isNumber()) return std::nullopt;
  uint64_t cents = price.asUInt64();
  const Value& promotion = dictionary_["promotion"];
  const Value& begin = promotion["begin_time"];
  const Value& end = promotion["end_time"];
  std::optional<Date> beginTime = begin.isString() ? zk_dateByParsingISO8601Representation(begin.string()) : std::nullopt;
  std::optional<Date> endTime = end.isString() ? zk_dateByParsingISO8601Representation(end.string()) : std::nullopt;
  if (beginTime && !(now < *beginTime) && (!endTime || now < *endTime) && promotion["price"].isNumber())
    cents = promotion["price"].asUInt64();
  return LXDecimalNumber::cents(cents);
}

std::optional<LXRemoteReview> LXJSONWorks::review() const {
  const Value& review = dictionary_["review"];
  if (!review.isDictionary()) return std::nullopt;
  return LXRemoteReview{review["id"].asUInt64(), review["rating"].asUInt64()};
}
