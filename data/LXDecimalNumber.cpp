/*
 * Turns a mantissa and a power of ten into a double or a decimal text, and compares amounts by
 * that text.
 */
#include "data/LXDecimalNumber.h"

#include <cmath>
#include <cstdlib>
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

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
    // Makes room for a digit before the point: 5 with exponent -2 becomes 005, then 0.05.
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (mantissa < 0 ? "-" : "") + digits;
}

bool LXDecimalNumber::operator==(const LXDecimalNumber& other) const {
  // Unlike doubles, two not-a-number amounts are equal.
  if (isNaN || other.isNaN) return isNaN && other.isNaN;
  // 1250 with exponent -2 and 125 with exponent -1 both read 12.5, so they are equal.
  return stringValue() == other.stringValue();
}

QOR_END_IGNORING_GCC_BUG_105651
