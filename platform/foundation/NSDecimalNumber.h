#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal amount, mantissa × 10^exponent, never passed through binary
// floating point: prices, balances and deposits are exact to the cent.
class NSDecimalNumber {
 public:
  NSDecimalNumber() = default;
  NSDecimalNumber(int64_t mantissa, int exponent) : mantissa_(mantissa), exponent_(exponent) {}

  // Cents as a decimal with exponent -2: 16777217 is 167772.17.
  static NSDecimalNumber cents(uint64_t cents);
  static NSDecimalNumber zero() { return {}; }
  // "6", "12.50", "-0.3", "1E-2"; nullopt for anything else, or for a value
  // whose digits do not fit 18 places.
  static std::optional<NSDecimalNumber> fromString(std::string_view text);

  int64_t mantissa() const { return mantissa_; }
  int exponent() const { return exponent_; }
  // The shortest plain spelling: "6", "12.5", "0.06".
  std::string stringValue() const;
  // Exactly `places` fraction digits, rounded half away from zero: "167772.17".
  std::string stringWithFractionDigits(int places) const;
  // The value in cents when it is a whole number of them and fits; else nullopt.
  std::optional<int64_t> centsValue() const;

  // The exact sum at the finer of the two exponents; nullopt when it does not
  // fit a 64-bit mantissa.
  std::optional<NSDecimalNumber> decimalNumberByAdding(const NSDecimalNumber& other) const;

  // Compares values, not spellings: 6 == 6.00.
  int compare(const NSDecimalNumber& other) const;
  bool operator==(const NSDecimalNumber& other) const { return compare(other) == 0; }
  bool operator<(const NSDecimalNumber& other) const { return compare(other) < 0; }

 private:
  int64_t mantissa_ = 0;
  int exponent_ = 0;
};
