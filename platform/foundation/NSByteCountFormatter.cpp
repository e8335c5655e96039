/*
 * Turns a byte count into short text by dividing until the rounded number drops below 1000, then
 * trimming the zeros of its fraction.
 */
#include "platform/foundation/NSByteCountFormatter.h"

#include <cmath>
#include <cstdio>

std::string NSByteCountFormatter::stringFromByteCount(int64_t byteCount, NSByteCountFormatterCountStyle style) {
  if (byteCount == 0) return "Zero KB";
  const std::string sign = byteCount < 0 ? "-" : "";
  // The magnitude of INT64_MIN does not fit in int64_t.
  const uint64_t magnitude = byteCount < 0 ? uint64_t{0} - static_cast<uint64_t>(byteCount) : byteCount;
  // The limit is 1000 in both styles, so 1000 bytes in the Memory style give 0.98, shown as "1
  // KB".
  if (magnitude < 1000) return sign + std::to_string(magnitude) + (magnitude == 1 ? " byte" : " bytes");

  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  static constexpr int kFractionDigits[] = {0, 1, 2, 2, 2, 2};
  const double base = style == NSByteCountFormatterCountStyle::File ? 1000.0 : 1024.0;
  double value = static_cast<double>(magnitude) / base;
  size_t unit = 0;
  for (;;) {
    const double scale = std::pow(10.0, kFractionDigits[unit]);
    const double rounded = std::round(value * scale) / scale;
    // 999,999 bytes round to "1,000 KB": shown as the next unit instead.
    if (rounded < 1000.0 || unit + 1 == std::size(kUnits)) {
      value = rounded;
      break;
    }
    // Divides the unrounded value, so rounding errors do not build up from unit to unit.
    value /= base;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", kFractionDigits[unit], value);
  std::string number = text;
  // Without a decimal point the zeros are significant: "100" must not shrink to "1".
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return sign + number + " " + kUnits[unit];
}
