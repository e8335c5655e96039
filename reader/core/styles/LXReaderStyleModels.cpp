/*
 * Builds the theme and content style models and gives them printable names. A factory swaps an
 * out-of-range type for Light or Medium before construction, so type() and description() report
 * the replacement and not the value asked for. The remaining fields hold only their defaults until
 * the preset loaders fill them.
 */
#include "reader/core/styles/LXReaderStyleModels.h"

#include "foundation/HVKLogger.h"

std::shared_ptr<LXReaderStyleThemeStyle> LXReaderStyleThemeStyle::themeStyleWithType(LXReaderStyleThemeStyleType type) {
  if (type > LXReaderStyleThemeStyleTypeDark) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Unrecognized LXReaderStyleThemeStyleType value %llu",
                                            static_cast<unsigned long long>(type));
    type = LXReaderStyleThemeStyleTypeLight;
  }
  // The constructor is private, so std::make_shared could not reach it; the object is made with
  // new.
  return std::shared_ptr<LXReaderStyleThemeStyle>(new LXReaderStyleThemeStyle(type));
}

std::string LXReaderStyleThemeStyle::description() const {
  return "LXReaderStyleThemeStyle" + LXReaderStyleThemeStyleTypeToString(type_);
}

std::shared_ptr<LXReaderStyleContentStyle> LXReaderStyleContentStyle::contentStyleWithType(
    LXReaderStyleContentStyleType type) {
  if (type > LXReaderStyleContentStyleTypeExtraLarge) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Unrecognized LXReaderStyleContentStyleType value %llu",
                                            static_cast<unsigned long long>(type));
    type = LXReaderStyleContentStyleTypeMedium;
  }
  return std::shared_ptr<LXReaderStyleContentStyle>(new LXReaderStyleContentStyle(type));
}

std::string LXReaderStyleContentStyle::description() const {
  return "LXReaderStyleContentStyle" + LXReaderStyleContentStyleTypeToString(type_);
}
