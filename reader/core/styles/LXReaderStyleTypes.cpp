/*
 * Converts the reader's text-size and theme values to their names and back through two tables
 * indexed by the value itself, so a table's order and length must follow its enum. Both directions
 * end in a default rather than an error.
 */
#include "reader/core/styles/LXReaderStyleTypes.h"

#include "foundation/HVKLogger.h"

namespace {

constexpr const char* kContentStyleNames[] = {"Small", "Medium", "Large", "ExtraLarge"};
constexpr const char* kThemeStyleNames[] = {"Light", "Dark"};

}  // namespace

std::string LXReaderStyleContentStyleTypeToString(LXReaderStyleContentStyleType type) {
  // The type is a plain unsigned integer, so a value such as 7 can arrive here, and this check has
  // to come before the value indexes the table. 7 is logged and comes out as "Medium".
  if (type > LXReaderStyleContentStyleTypeExtraLarge) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Unrecognized LXReaderStyleContentStyleType value %llu",
                                            static_cast<unsigned long long>(type));
    type = LXReaderStyleContentStyleTypeMedium;
  }
  return kContentStyleNames[type];
}

LXReaderStyleContentStyleType LXReaderStyleContentStyleTypeFromString(std::string_view text) {
  for (LXReaderStyleContentStyleType type = 0; type <= LXReaderStyleContentStyleTypeExtraLarge; ++type) {
    // The match is exact and case-sensitive: "Large" gives 2, while "large" falls through to
    // Medium.
    if (text == kContentStyleNames[type]) return type;
  }
  HVKLogger::sharedLogger()->logWithLevel(7, "Invalid string representation of LXReaderStyleContentStyleType.");
  return LXReaderStyleContentStyleTypeMedium;
}

std::string LXReaderStyleThemeStyleTypeToString(LXReaderStyleThemeStyleType type) {
  if (type > LXReaderStyleThemeStyleTypeDark) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Unrecognized LXReaderStyleThemeStyleType value %llu",
                                            static_cast<unsigned long long>(type));
    type = LXReaderStyleThemeStyleTypeLight;
  }
  return kThemeStyleNames[type];
}

LXReaderStyleThemeStyleType LXReaderStyleThemeStyleTypeFromString(std::string_view text) {
  for (LXReaderStyleThemeStyleType type = 0; type <= LXReaderStyleThemeStyleTypeDark; ++type) {
    if (text == kThemeStyleNames[type]) return type;
  }
  HVKLogger::sharedLogger()->logWithLevel(7, "Invalid string representation of LXReaderStyleThemeStyleType.");
  return LXReaderStyleThemeStyleTypeLight;
}
