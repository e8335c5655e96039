/*
 * Turns server cents into a decimal, trying the unsigned reading first and then the signed one:
 * 1250 gives 12.50, -1 gives nullopt.
 */
#include "commerce/cart/LXCommerceAmount.h"

#include <cstdint>
#include <limits>

std::optional<NSDecimalNumber> lx_amountFromCents(const Value& cents) {
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (cents.isUInt() && cents.asUInt64() <= kLargest) return NSDecimalNumber::cents(cents.asUInt64());
  if (cents.isInt() && cents.asInt64() >= 0) return NSDecimalNumber::cents(static_cast<uint64_t>(cents.asInt64()));
  return std::nullopt;
}
