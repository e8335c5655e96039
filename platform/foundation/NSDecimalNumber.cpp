/*
 * Converts decimal amounts to and from text, and rounds, compares and adds them, by working on a
 * 64-bit integer mantissa and a power-of-ten exponent. Printing and rounding edit the mantissa's
 * digit string, while comparing, adding and the conversion to cents scale mantissas through
 * __int128. Values are not normalised, so 6 and 6.00 keep different exponents and are matched up
 * when compared. A result that cannot be represented comes back as nullopt.
 */
#include "platform/foundation/NSDecimalNumber.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kMaximumDecimalDigits = 18;

// |value| as a string of digits, exact for INT64_MIN as well.
std::string absoluteDigits(int64_t value) {
  // The subtraction is done unsigned, where wrapping is defined: INT64_MIN gives
  // 9223372036854775808, which negating an int64_t could not hold.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  return std::to_string(magnitude);
}

// 10^n for the scales a comparison needs; none past what __int128 holds.
std::optional<__int128> decimalPower(int n) {
  if (n < 0 || n > 36) return std::nullopt;
  __int128 power = 1;
  for (int i = 0; i < n; ++i) power *= 10;
  return power;
}

}  // namespace

// UINT64_MAX, 18446744073709551615 cents, becomes 1844674407370955161 with exponent -1; the last
// digit is dropped, not rounded.
NSDecimalNumber NSDecimalNumber::cents(uint64_t cents) {
  // Cents past int64 keep their magnitude with one digit fewer of precision.
  if (cents > static_cast<uint64_t>(INT64_MAX)) return {static_cast<int64_t>(cents / 10), -1};
  return {static_cast<int64_t>(cents), -2};
}

// Gathers the significant digits without the point and lets the exponent count the places after
// it: "-12.50" gives digits "1250" and exponent -2, so mantissa -1250.
std::optional<NSDecimalNumber> NSDecimalNumber::fromString(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  int exponent = 0;
  bool seenPoint = false, seenDigit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      seenDigit = true;
      // Leading zeros are not stored, but those after the point still move the exponent: "0.06"
      // ends as digits "6" with exponent -2.
      if (digits.empty() && c == '0') {
        if (seenPoint) --exponent;
        continue;
      }
      digits += c;
      if (seenPoint) --exponent;
      // Eighteen digits stay below 10^18, so neither strtoll nor the negation at the end can
      // overflow. Trailing zeros count towards the limit.
      if (digits.size() > kMaximumDecimalDigits) return std::nullopt;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  // Refuses "", "-" and "."; "5." and ".5" pass.
  if (!seenDigit) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    std::string rest(text.substr(i + 1));
    // At most four characters, sign included, keep the scale between -999 and 9999, far inside
    // int.
    if (rest.empty() || rest.size() > 4) return std::nullopt;
    char* end = nullptr;
    long scale = std::strtol(rest.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    exponent += static_cast<int>(scale);
  }
  // Any spelling of zero, "-0.00" included, becomes the plain zero with exponent 0.
  if (digits.empty()) return NSDecimalNumber();
  int64_t mantissa = std::strtoll(digits.c_str(), nullptr, 10);
  return NSDecimalNumber(negative ? -mantissa : mantissa, exponent);
}

std::string NSDecimalNumber::stringValue() const {
  if (mantissa_ == 0) return "0";
  std::string digits = absoluteDigits(mantissa_);
  if (exponent_ >= 0) {
    // Beyond 64 zeros the exponent form keeps the string short; the same holds for long fractions
    // below.
    if (exponent_ > 64) return (mantissa_ < 0 ? "-" : "") + digits + "E" + std::to_string(exponent_);
    digits += std::string(exponent_, '0');
  } else {
    const size_t places = static_cast<size_t>(-exponent_);
    if (places > 64) return (mantissa_ < 0 ? "-" : "") + digits + "E" + std::to_string(exponent_);
    // Pads so that one digit is left before the point: 6 with exponent -2 becomes "006", then
    // "0.06".
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    while (digits.back() == '0') digits.pop_back();
    // 600 with exponent -2 has shrunk from "6.00" to "6." by now, so the bare point goes too.
    if (digits.back() == '.') digits.pop_back();
  }
  return (mantissa_ < 0 ? "-" : "") + digits;
}

// Shifts the digit string to units of the last wanted place, rounds there, then puts the point
// back. 12345 with exponent -3 at two places drops the 5, rounds "1234" up to "1235" and gives
// "12.35".
std::string NSDecimalNumber::stringWithFractionDigits(int places) const {
  if (places < 0) places = 0;
  std::string digits = absoluteDigits(mantissa_);
  int shift = exponent_ + places;  // digits × 10^shift is the value in units of 10^-places
  if (shift >= 0) {
    if (shift > 64) return stringValue();
    digits += std::string(shift, '0');
  } else {
    size_t drop = static_cast<size_t>(-shift);
    // The value is under a tenth of the last place here. When drop equals the length, the first
    // digit still decides: 0.006 at two places gives "0.01".
    if (drop > digits.size()) {
      digits = "0";
    } else {
      bool roundUp = digits[digits.size() - drop] >= '5';
      digits.resize(digits.size() - drop);
      if (digits.empty()) digits = "0";
      if (roundUp) {
        // Carries through trailing nines: 9.996 at two places leaves "999", which becomes "000"
        // and then "1000", printed as "10.00".
        int k = static_cast<int>(digits.size()) - 1;
        while (k >= 0 && digits[k] == '9') digits[k--] = '0';
        if (k < 0) digits.insert(0, "1");
        else ++digits[k];
      }
    }
  }
  if (static_cast<int>(digits.size()) <= places) digits.insert(0, places - digits.size() + 1, '0');
  if (places > 0) digits.insert(digits.size() - places, ".");
  // Keeps a small negative that rounded away from printing as "-0.00".
  bool allZero = digits.find_first_not_of("0.") == std::string::npos;
  return (mantissa_ < 0 && !allZero ? "-" : "") + digits;
}

// The shift is the exponent relative to cents: 125 with exponent -1 gives 1250. Below cents the
// extra digits must be zeros, so 12340 with exponent -3 gives 1234 and 12345 gives nullopt.
std::optional<int64_t> NSDecimalNumber::centsValue() const {
  if (mantissa_ == 0) return 0;
  int shift = exponent_ + 2;
  if (shift >= 0) {
    auto power = decimalPower(shift);
    if (!power) return std::nullopt;
    __int128 value = static_cast<__int128>(mantissa_) * *power;
    if (value > INT64_MAX || value < INT64_MIN) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  auto power = decimalPower(-shift);
  if (!power || mantissa_ % *power != 0) return std::nullopt;
  return static_cast<int64_t>(mantissa_ / *power);
}

int NSDecimalNumber::compare(const NSDecimalNumber& other) const {
  // With different signs, or a zero on either side, the signs alone decide and no scaling is
  // needed.
  if ((mantissa_ < 0) != (other.mantissa_ < 0) || mantissa_ == 0 || other.mantissa_ == 0) {
    auto sign = [](int64_t m) { return m < 0 ? -1 : (m > 0 ? 1 : 0); };
    int a = sign(mantissa_), b = sign(other.mantissa_);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Same sign: bring both to the smaller exponent; a gap too wide to scale
  // is decided by the number of digits.
  int low = std::min(exponent_, other.exponent_);
  auto scaleA = decimalPower(exponent_ - low), scaleB = decimalPower(other.exponent_ - low);
  if (!scaleA || !scaleB) {
    // This branch needs exponents more than 36 apart, and a mantissa has at most 19 digits, so the
    // two magnitudes cannot tie.
    int magnitudeA = static_cast<int>(absoluteDigits(mantissa_).size()) + exponent_;
    int magnitudeB = static_cast<int>(absoluteDigits(other.mantissa_).size()) + other.exponent_;
    int result = magnitudeA < magnitudeB ? -1 : 1;
    return mantissa_ < 0 ? -result : result;
  }
  // 18 digits × 10^18 stays inside __int128.
  __int128 a = static_cast<__int128>(mantissa_) * *scaleA, b = static_cast<__int128>(other.mantissa_) * *scaleB;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// 5 with exponent 0 plus 25 with exponent -2 is scaled to 500 + 25, giving 525 with exponent -2. A
// zero operand returns the other one unchanged, exponent included.
std::optional<NSDecimalNumber> NSDecimalNumber::decimalNumberByAdding(const NSDecimalNumber& other) const {
  if (mantissa_ == 0) return other;
  if (other.mantissa_ == 0) return *this;
  const int low = std::min(exponent_, other.exponent_);
  auto scaleA = decimalPower(exponent_ - low), scaleB = decimalPower(other.exponent_ - low);
  if (!scaleA || !scaleB) return std::nullopt;
  const __int128 a = static_cast<__int128>(mantissa_) * *scaleA, b = static_cast<__int128>(other.mantissa_) * *scaleB;
  const __int128 sum = a + b;
  if (sum > INT64_MAX || sum < INT64_MIN) return std::nullopt;
  return NSDecimalNumber(static_cast<int64_t>(sum), low);
}
