#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/SmallBuffer.h"

namespace veltrix::unicode {

// Appends the UTF-8 form of UTF-16 units to `output`. A surrogate pair becomes
// one four-byte character; a lone surrogate is logged (level 4) and written as
// the three-byte form of its own value, and conversion goes on.
template <typename Output>
void convert_utf16_to_utf8(const uint16_t* units, size_t count, Output& output);

// Appends the code points of UTF-16 units to `output` (anything with
// push_back). A surrogate pair becomes one code point; a lone surrogate is
// logged (level 4) and kept as a code point of its own value.
template <typename Output>
void convert_utf16_to_utf32(const uint16_t* units, size_t count, Output& output);

namespace detail {
// Encodes one code point (U+FFFD for anything beyond U+10FFFF) into `bytes`;
// returns the byte count.
size_t encode_utf8(uint32_t code_point, char bytes[4]);
// Logs a lone surrogate at `index`, naming the conversion that met it; returns
// the code point to pass on for it (itself).
uint32_t report_lone_surrogate(const char* conversion, const uint16_t* units, size_t count, size_t index);

// Calls visit(code point) for each character of the units, with lone
// surrogates reported under `conversion` and passed on as they are.
template <typename Visit>
void for_each_utf16_code_point(const uint16_t* units, size_t count, const char* conversion, Visit visit) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = units[i];
    uint32_t code_point = unit;
    if (unit >= 0xd800 && unit <= 0xdfff) {
      bool paired = unit <= 0xdbff && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff;
      if (paired) {
        code_point = (unit - 0xd800) * 0x400 + (units[i + 1] - 0xdc00) + 0x10000;
        ++i;
      } else {
        code_point = report_lone_surrogate(conversion, units, count, i);
      }
    }
    visit(code_point);
  }
}
}  // namespace detail

template <typename Output>
void convert_utf16_to_utf8(const uint16_t* units, size_t count, Output& output) {
  char bytes[4];
  detail::for_each_utf16_code_point(units, count, "convert_utf16_to_utf8", [&](uint32_t code_point) {
    output.append(bytes, detail::encode_utf8(code_point, bytes));
  });
}

template <typename Output>
void convert_utf16_to_utf32(const uint16_t* units, size_t count, Output& output) {
  detail::for_each_utf16_code_point(units, count, "convert_utf16_to_utf32",
                                    [&](uint32_t code_point) { output.push_back(code_point); });
}

}  // namespace veltrix::unicode
