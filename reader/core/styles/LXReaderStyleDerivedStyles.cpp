#include "reader/core/styles/LXReaderStyleDerivedStyles.h"

#include <cmath>
#include <string>

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr const char* kDeviceVariants[] = {"-667h@2x", "@3x", "~ipad"};

// The plain key with `value` and its device variants with `variantValue`.
void setWithVariants(Value& style, const std::string& key, double value, double variantValue) {
  style.set(key, value);
  for (const char* suffix : kDeviceVariants) style.set(key + suffix, variantValue);
}

bool isNegative(double value) { return value < -kEpsilon; }  // NaN is not

void copyKeyWithVariants(const Value& from, Value& to, const std::string& key) {
  if (const Value* value = from.find(key)) to.set(key, *value);
  for (const char* suffix : kDeviceVariants) {
    if (const Value* value = from.find(key + suffix)) to.set(key + suffix, *value);
  }
}

}  // namespace

Value LXReaderStyleDerivedNamedStyles(double baseFontSize, double baseLineHeight, double scale) {
  struct Level {
    double sizeFactor;  // 0: the content size
    double spacingBeforeBase;
    double spacingAfterBase;
    bool centered;
  };
  const double M = baseLineHeight;
  const Level levels[6] = {
      {1.5, 4 * M, 4 * M, false}, {1.4, 3 * M, M, true}, {1.3, 2 * M, M, false},
      {1.2, M, M, true},          {1.1, M, M, false},    {0, M, 0, true},
  };
  Value styles(Value::Dictionary{});
  for (int index = 0; index < 6; ++index) {
    const Level& level = levels[index];
    Value style(Value::Dictionary{});
    if (level.sizeFactor != 0) {
      double size = std::round((scale * level.sizeFactor) * baseFontSize) / scale;
      setWithVariants(style, "fontSize", size, size + 1);
      double lineHeight = std::round((scale * 1.2) * size) / scale;
      setWithVariants(style, "minLineHeightMultiple", -lineHeight, -lineHeight - 2);
    }
    if (isNegative(level.spacingBeforeBase - 5))
      setWithVariants(style, "paragraphSpacingBefore", level.spacingBeforeBase - 5, level.spacingBeforeBase - 7);
    if (isNegative(level.spacingAfterBase))
      setWithVariants(style, "paragraphSpacing", level.spacingAfterBase, level.spacingAfterBase - 2);
    style.set("fontSymbolicTrait", "bold");
    // A headline is read at a glance: its words stay whole, and the lines of
    // those not centred stay ragged, which a justified line without
    // hyphenation would open up.
    style.set("allowsHyphenation", false);
    style.set("textAlignment", level.centered ? "center" : "left");
    styles.set("-qor-headline" + std::to_string(index + 1), std::move(style));
  }

  // With a base line height that is not negative the first headline lacks
  // some of these values; the copies then leave them out.
  const Value& first = styles["-qor-headline1"];
  Value title(Value::Dictionary{});
  for (const char* key : {"fontSymbolicTrait", "allowsHyphenation", "textAlignment"}) {
    if (const Value* value = first.find(key)) title.set(key, *value);
  }
  for (const char* key : {"fontSize", "minLineHeightMultiple", "paragraphSpacingBefore"})
    copyKeyWithVariants(first, title, key);
  Value afterMeta(Value::Dictionary{});
  afterMeta.set("minLineHeightMultiple", 0.0);
  copyKeyWithVariants(first, afterMeta, "paragraphSpacing");
  styles.set("-qor-style-title", std::move(title));
  styles.set("-qor-style-meta-container-after", std::move(afterMeta));
  return styles;
}
