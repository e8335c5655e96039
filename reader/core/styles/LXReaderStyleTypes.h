#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How large the reader's text is, from the smallest to the largest; font-size
// stepping moves by one.
using LXReaderStyleContentStyleType = uint64_t;
enum : LXReaderStyleContentStyleType {
  LXReaderStyleContentStyleTypeSmall = 0,
  LXReaderStyleContentStyleTypeMedium = 1,
  LXReaderStyleContentStyleTypeLarge = 2,
  LXReaderStyleContentStyleTypeExtraLarge = 3,
};

// Whether the page is light or dark.
using LXReaderStyleThemeStyleType = uint64_t;
enum : LXReaderStyleThemeStyleType {
  LXReaderStyleThemeStyleTypeLight = 0,
  LXReaderStyleThemeStyleTypeDark = 1,
};

// The face of a reader font.
using LXReaderStyleFontSymbolicTrait = uint64_t;
enum : LXReaderStyleFontSymbolicTrait {
  LXReaderStyleFontSymbolicTraitRegular = 0,
  LXReaderStyleFontSymbolicTraitBold = 1,
  LXReaderStyleFontSymbolicTraitItalic = 2,
  LXReaderStyleFontSymbolicTraitBoldItalic = 3,
};

// The name texts ("Small" … "ExtraLarge", "Light", "Dark") that user defaults,
// property lists and layout files use. Unknown values and texts are logged at
// debug level and read as Medium and Light.
std::string LXReaderStyleContentStyleTypeToString(LXReaderStyleContentStyleType type);
LXReaderStyleContentStyleType LXReaderStyleContentStyleTypeFromString(std::string_view text);
std::string LXReaderStyleThemeStyleTypeToString(LXReaderStyleThemeStyleType type);
LXReaderStyleThemeStyleType LXReaderStyleThemeStyleTypeFromString(std::string_view text);
