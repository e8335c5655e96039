#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "reader/core/styles/LXReaderStyleTypes.h"

// A named style's face before the style manager turns it into an engine font.
struct LXReaderStyleFontDescription {
  std::string fontTraitName;
  LXReaderStyleFontSymbolicTrait fontSymbolicTrait = LXReaderStyleFontSymbolicTraitRegular;
  double fontSize = 0;
  bool operator==(const LXReaderStyleFontDescription&) const = default;
};

// One content style's named style: kit attributes, and the face when it is
// not the content style's own.
struct LXReaderStyleNamedStyle {
  NSAttributes attributes;
  std::optional<LXReaderStyleFontDescription> font;
};

// One theme style as the presets load it; filled once, then only read.
class LXReaderStyleThemeStyle {
 public:
  // An out-of-range type is logged and gives a Light model.
  static std::shared_ptr<LXReaderStyleThemeStyle> themeStyleWithType(LXReaderStyleThemeStyleType type);

  LXReaderStyleThemeStyleType type() const { return type_; }
  // "LXReaderStyleThemeStyleLight", "LXReaderStyleThemeStyleDark"
  std::string description() const;

  Ref<UIColor> textColor;
  Ref<UIColor> backgroundColor;
  // Style name to foreground and/or background colour attributes.
  std::map<std::string, NSAttributes> namedStyles;

 private:
  explicit LXReaderStyleThemeStyle(LXReaderStyleThemeStyleType type) : type_(type) {}
  LXReaderStyleThemeStyleType type_;
};

// One content style as the presets load it; filled once, then only read.
class LXReaderStyleContentStyle {
 public:
  // An out-of-range type is logged and gives a Medium model.
  static std::shared_ptr<LXReaderStyleContentStyle> contentStyleWithType(LXReaderStyleContentStyleType type);

  LXReaderStyleContentStyleType type() const { return type_; }
  // "LXReaderStyleContentStyleSmall" … "LXReaderStyleContentStyleExtraLarge"
  std::string description() const;

  UIEdgeInsets contentInsets;
  std::string fontTraitName;
  LXReaderStyleFontSymbolicTrait fontSymbolicTrait = LXReaderStyleFontSymbolicTraitRegular;
  double fontSize = 0;
  double minLineHeightMultiple = 0;
  double naturalLineHeightMultiple = 0;
  bool allowsJustification = false;
  bool allowsHyphenation = false;
  bool optimizesLegibility = false;
  std::map<std::string, LXReaderStyleNamedStyle> namedStyles;

 private:
  explicit LXReaderStyleContentStyle(LXReaderStyleContentStyleType type) : type_(type) {}
  LXReaderStyleContentStyleType type_;
};
