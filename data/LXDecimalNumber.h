#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSDecimalNumber.h"

// An amount as a decimal: mantissa × 10^exponent (prices are cents with
// exponent -2), or not a number.
struct LXDecimalNumber {
  int64_t mantissa = 0;
  int exponent = 0;
  bool isNaN = false;

  static LXDecimalNumber cents(uint64_t cents) { return {static_cast<int64_t>(cents), -2, false}; }
  static LXDecimalNumber notANumber() { return {0, 0, true}; }
  // The platform's decimal, which prices and balances share; NaN gives zero.
  NSDecimalNumber decimal() const { return isNaN ? NSDecimalNumber() : NSDecimalNumber(mantissa, exponent); }
  static LXDecimalNumber fromDecimal(const NSDecimalNumber& d) { return {d.mantissa(), d.exponent(), false}; }
  double doubleValue() const;
  // "12.5" for 1250 cents, "NaN" for not a number.
  std::string stringValue() const;
  bool operator==(const LXDecimalNumber& other) const;
};
