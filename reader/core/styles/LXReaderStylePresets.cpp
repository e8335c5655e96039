/*
 * Turns the property lists of a preset bundle into style models and font tables, and caches them
 * until a purge. A request takes the lock, looks for the cached table and, on a miss, reads the
 * plist through the typed readers and stores the result. Content styles take one more step:
 * computed named styles are merged over the file's, and each is then stored mainly as its
 * differences from the content style. The loaders run with the mutex held, and std::mutex is not
 * recursive, so they must not call a method that locks it.
 */
#include "reader/core/styles/LXReaderStylePresets.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStyleDerivedStyles.h"
#include "vxkit/VXStyleSheet.h"
#include "vxkit/VXTextDecoration.h"

namespace {

// A present text converted by `convert`, or the default for an absent key.
template <class T, class Convert>
T convertedString(const Value& dictionary, std::string_view key, bool allowsOmission, T defaultValue,
                  Convert convert) {
  const Value* value = zk_deviceSpecificObjectForKey(dictionary, key);
  // Omission excuses only an absent key. A key that is present with a number or a dictionary still
  // stops below, so a mistyped value cannot pass as the default.
  if (!value && allowsOmission) return defaultValue;
  if (!value || !value->isString()) ZKFatal("Invalid string value for key \"%.*s\".", int(key.size()), key.data());
  return convert(value->string());
}

// Packs the text into 32 bits and splits it by shifts, alpha in the top byte. "FF336699" gives
// alpha 255/255 = 1, red 51/255 = 0.2, green 102/255 = 0.4 and blue 153/255 = 0.6.
Ref<UIColor> colorFromText(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t' || *start == '\n') ++start;
  // A signed text skips strtoull, so end stays null and the check below stops on it, just as it
  // does when no hexadecimal digit was read (end == start).
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise condemn a good colour.
  errno = 0;
  // strtoull would take a sign; a colour has none.
  unsigned long long packed = (*start == '-' || *start == '+') ? 0 : std::strtoull(start, &end, 16);
  // The last test catches values that fit 64 bits but not 32, such as the nine digits "1FF336699";
  // without it the shifts would silently drop the leading 1.
  if (end == nullptr || end == start || errno == ERANGE || packed > 0xFFFFFFFFull)
    ZKFatal("Invalid color representation \"%s\".", text.c_str());
  return UIColor::colorWithRed(double((packed >> 16) & 0xFF) / 255, double((packed >> 8) & 0xFF) / 255,
                               double(packed & 0xFF) / 255, double((packed >> 24) & 0xFF) / 255);
}

// Looks a text up in a short word table. The match is exact and case-sensitive, so "Left" does not
// match "left" and stops the process. The message must hold a single %s, which receives the text.
// No value is returned after the loop, so this relies on ZKFatal not returning.
template <class T>
T wordValue(const std::string& text, std::initializer_list<std::pair<const char*, T>> words, const char* message) {
  for (const auto& [word, value] : words)
    if (text == word) return value;
  ZKFatal(message, text.c_str());
}

VXVerticalAlignment verticalAlignmentFromText(const std::string& text) {
  return wordValue<VXVerticalAlignment>(
      text, {{"baseline", VXVerticalAlignmentBaseline}, {"middle", VXVerticalAlignmentMiddle}, {"top", VXVerticalAlignmentTop}},
      "Invalid VXVerticalAlignment value \"%s\".");
}

VXTextAlignment textAlignmentFromText(const std::string& text) {
  return wordValue<VXTextAlignment>(text,
                                    {{"left", VXTextAlignmentLeft},
                                     {"right", VXTextAlignmentRight},
                                     {"center", VXTextAlignmentCenter},
                                     {"justified", VXTextAlignmentJustified}},
                                    "Invalid VXTextAlignment value \"%s\".");
}

VXLineBreakMode lineBreakModeFromText(const std::string& text) {
  return wordValue<VXLineBreakMode>(
      text, {{"word-wrapping", VXLineBreakModeWordWrapping}, {"truncating-tail", VXLineBreakModeTruncatingTail}},
      "Invalid VXLineBreakMode value \"%s\".");
}

// Splits the text at commas and switches on a line for each word it knows. Items are compared
// whole, so unknown words, empty items and words with a space beside them change nothing and raise
// no error.
Ref<VXTextDecoration> textDecorationFromText(const std::string& text) {
  auto decoration = VXTextDecoration::textDecoration();
  size_t start = 0;
  // With "underline,overline" (18 characters) the first comma is at 9, so start becomes 10; no
  // further comma is found, the end 18 stands in for it, and start becomes 19, which ends the
  // loop. An empty text makes one pass with an empty item.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string_view item(text.data() + start, comma - start);
    if (item == "underline") decoration->setUnderline(true);
    if (item == "overline") decoration->setOverline(true);
    if (item == "line-through") decoration->setLineThrough(true);
    start = comma + 1;
  }
  return decoration;
}

// Converts one named style against the content style it belongs to. Omitted keys fall back to the
// content style or to its paragraph style, and what equals the fallback is mostly left out of the
// result. The content model's font fields and its justification and hyphenation flags must
// therefore be filled before this is called.
LXReaderStyleNamedStyle convertContentNamedStyle(const Value& style, const LXReaderStyleContentStyle& content,
                                                const VXParagraphStyle& base) {
  LXReaderStyleNamedStyle result;
  std::string traitName = LXReaderStylePresetsStringForKey(style, "fontTraitName", true, content.fontTraitName);
  auto trait = LXReaderStylePresetsSymbolicTraitForKey(style, "fontSymbolicTrait", true, content.fontSymbolicTrait);
  double size = LXReaderStylePresetsCGFloatForKey(style, "fontSize", true, content.fontSize);
  // One differing part is enough to store a complete face. In a content style of size 17, a named
  // style that gives only fontSize 20 gets a font with the inherited trait name and symbolic
  // trait; one that repeats 17 gets none.
  if (traitName != content.fontTraitName || trait != content.fontSymbolicTrait || size != content.fontSize)
    result.font = LXReaderStyleFontDescription{traitName, trait, size};

  auto vertical = convertedString(style, "verticalAlignment", true, VXVerticalAlignmentBaseline, verticalAlignmentFromText);
  // Baseline is the fallback and is not written, so a missing attribute and an explicit "baseline"
  // come out the same. Other alignments are stored as the enum's number in a double.
  if (vertical != VXVerticalAlignmentBaseline) result.attributes[VXVerticalAlignmentAttributeName] = double(vertical);
  // The key is tested first because the fallback here is a null decoration, which must not be
  // stored as an attribute. A present text without any known word still stores a decoration, one
  // with no line switched on by it.
  if (zk_deviceSpecificObjectForKey(style, "textDecoration"))
    result.attributes[VXTextDecorationAttributeName] =
        convertedString<Ref<VXTextDecoration>>(style, "textDecoration", true, nullptr, textDecorationFromText);
  double radius = LXReaderStylePresetsCGFloatForKey(style, "cornerRadius", true, 0);
  if (radius != 0) result.attributes[VXCornerRadiusAttributeName] = radius;
  UIEdgeInsets padding = LXReaderStylePresetsUIEdgeInsetsForKey(style, "padding", true, {});
  if (padding != UIEdgeInsetsZero) result.attributes[VXPaddingAttributeName] = NSValue::valueWithUIEdgeInsets(padding);

  // Works on a copy, since the same base serves every named style of the content style; a change
  // to the base would leak into the styles converted after this one.
  auto paragraph = base.mutableCopy();
  paragraph->setLineBreakMode(convertedString(style, "lineBreakMode", true, base.lineBreakMode(), lineBreakModeFromText));
  VXTextAlignment alignment = convertedString(style, "textAlignment", true, base.textAlignment(), textAlignmentFromText);
  // The content style has the last word on justification: a named style may ask for "justified",
  // but gets left alignment when the content style forbids it. Right and center pass unchanged.
  if (alignment == VXTextAlignmentJustified && !content.allowsJustification) alignment = VXTextAlignmentLeft;
  paragraph->setTextAlignment(alignment);
  // Both sides must agree. A named style can switch hyphenation off where the content style allows
  // it, but cannot switch it on where the content style does not.
  paragraph->setAllowsHyphenation(LXReaderStylePresetsBoolForKey(style, "allowsHyphenation", true, base.allowsHyphenation()) &&
                                  content.allowsHyphenation);
  paragraph->setMinLineHeightMultiple(
      LXReaderStylePresetsCGFloatForKey(style, "minLineHeightMultiple", true, base.minLineHeightMultiple()));
  paragraph->setNaturalLineHeightMultiple(
      LXReaderStylePresetsCGFloatForKey(style, "naturalLineHeightMultiple", true, base.naturalLineHeightMultiple()));
  paragraph->setParagraphSpacingBefore(
      LXReaderStylePresetsCGFloatForKey(style, "paragraphSpacingBefore", true, base.paragraphSpacingBefore()));
  paragraph->setParagraphSpacing(LXReaderStylePresetsCGFloatForKey(style, "paragraphSpacing", true, base.paragraphSpacing()));
  paragraph->setFirstLineHeadIndent(
      LXReaderStylePresetsCGFloatForKey(style, "firstLineHeadIndent", true, base.firstLineHeadIndent()));
  paragraph->setHeadIndent(LXReaderStylePresetsCGFloatForKey(style, "headIndent", true, base.headIndent()));
  paragraph->setTailIndent(LXReaderStylePresetsCGFloatForKey(style, "tailIndent", true, base.tailIndent()));
  // A paragraph style equal to the base is not stored. If the base has a minLineHeightMultiple of
  // 1.5 and the named style repeats 1.5 and sets nothing else, the result has no paragraph
  // attribute.
  if (!paragraph->hasSameSettings(base)) {
    // Detection is switched off only after the comparison with the base. Done earlier, these two
    // settings could themselves count as a difference and give a paragraph attribute to a style
    // that changes nothing.
    if (paragraph->textAlignment() != VXTextAlignmentJustified && !paragraph->allowsHyphenation()) {
      paragraph->setShouldDetectURL(false);
      paragraph->setShouldDetectEmail(false);
    }
    result.attributes[VXParagraphStyleAttributeName] = Ref<NSObject>(paragraph);
  }
  return result;
}

}  // namespace

// Reads the line heights and the three flags from the model, so a loader must set those fields
// first; a freshly made model would give zero multiples and a left-aligned style without
// hyphenation.
Ref<VXMutableParagraphStyle> LXReaderStyleContentParagraphStyle(const LXReaderStyleContentStyle& content) {
  auto style = VXMutableParagraphStyle::defaultParagraphStyle();
  style->setMinLineHeightMultiple(content.minLineHeightMultiple);
  style->setNaturalLineHeightMultiple(content.naturalLineHeightMultiple);
  style->setTextAlignment(content.allowsJustification ? VXTextAlignmentJustified : VXTextAlignmentLeft);
  style->setAllowsHyphenation(content.allowsHyphenation);
  style->setInsertSpacesBetweenCJKAndLatin(content.optimizesLegibility);
  return style;
}

Value LXReaderStylePresetsDictionaryWithContentsOfFile(const std::string& path) {
  auto shield = NSProgress::create();
  shield->becomeCurrentWithPendingUnitCount(0);
  Value plist = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
  // Must pair with becomeCurrentWithPendingUnitCount on the same thread; otherwise the private
  // progress would stay current and take in work that belongs to the caller.
  shield->resignCurrent();
  // A plist whose root is an array or a text becomes null here, so callers need a single isNull()
  // test for all failures.
  return plist.isDictionary() ? plist : Value();
}

// The result is a reference into the dictionary, or to defaultValue when the key is omitted, so
// whichever it is must outlive the use. The default argument is a temporary that dies with the
// calling expression; a caller that allows omission and keeps the reference has to pass a default
// of its own.
const Value& LXReaderStylePresetsDictionaryForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                                  const Value& defaultValue) {
  const Value* value = zk_deviceSpecificObjectForKey(dictionary, key);
  if (!value && allowsOmission) return defaultValue;
  if (!value || !value->isDictionary())
    ZKFatal("Invalid dictionary value for key \"%.*s\".", int(key.size()), key.data());
  return *value;
}

std::string LXReaderStylePresetsStringForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                             const std::string& defaultValue) {
  return convertedString(dictionary, key, allowsOmission, defaultValue, [](const std::string& text) { return text; });
}

namespace {
// Shared by the number and the boolean reads. nullptr means only "absent and allowed"; an absent
// required key or a value of another kind stops here, so callers need no further check before
// converting.
const Value* numberForKey(const Value& dictionary, std::string_view key, bool allowsOmission) {
  const Value* value = zk_deviceSpecificObjectForKey(dictionary, key);
  if (!value && allowsOmission) return nullptr;
  if (!value || !value->isNumber()) ZKFatal("Invalid number value for key \"%.*s\".", int(key.size()), key.data());
  return value;
}
}  // namespace

double LXReaderStylePresetsCGFloatForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                         double defaultValue) {
  const Value* value = numberForKey(dictionary, key, allowsOmission);
  return value ? value->asDouble() : defaultValue;
}

bool LXReaderStylePresetsBoolForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                    bool defaultValue) {
  const Value* value = numberForKey(dictionary, key, allowsOmission);
  return value ? value->asBool() : defaultValue;
}

// With omission allowed and no default given, the result is a null colour, which loadThemeStyle
// uses to tell that a named style sets no such colour.
Ref<UIColor> LXReaderStylePresetsUIColorForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                               const Ref<UIColor>& defaultValue) {
  return convertedString(dictionary, key, allowsOmission, defaultValue, colorFromText);
}

UIEdgeInsets LXReaderStylePresetsUIEdgeInsetsForKey(const Value& dictionary, std::string_view key,
                                                    bool allowsOmission, UIEdgeInsets defaultValue) {
  return convertedString(dictionary, key, allowsOmission, defaultValue,
                         [](const std::string& text) { return UIEdgeInsetsFromString(text); });
}

LXReaderStyleFontSymbolicTrait LXReaderStylePresetsSymbolicTraitForKey(const Value& dictionary, std::string_view key,
                                                                       bool allowsOmission,
                                                                       LXReaderStyleFontSymbolicTrait defaultValue) {
  return convertedString(dictionary, key, allowsOmission, defaultValue, [](const std::string& text) {
    return wordValue<LXReaderStyleFontSymbolicTrait>(text,
                                                     {{"regular", LXReaderStyleFontSymbolicTraitRegular},
                                                      {"bold", LXReaderStyleFontSymbolicTraitBold},
                                                      {"italic", LXReaderStyleFontSymbolicTraitItalic},
                                                      {"bold-italic", LXReaderStyleFontSymbolicTraitBoldItalic}},
                                                     "Invalid LXReaderStyleFontSymbolicTrait value \"%s\".");
  });
}

// --- The presets object

LXReaderStylePresets& LXReaderStylePresets::sharedPresets() {
  // The static initializer runs once even when several threads make the first call; the others
  // wait for it. The object is never deleted, so it stays usable while the process shuts down, and
  // its destructor does not run.
  static LXReaderStylePresets* shared = [] {
    Ref<NSBundle> container = NSBundle::mainBundle();
    if (!container) ZKFatal("Failed to retrieve container bundle.");
    std::string path = container->pathForResource("LXReaderStylePresets", "bundle");
    if (path.empty()) ZKFatal("Failed to locate \"%s.bundle\".", "LXReaderStylePresets");
    return new LXReaderStylePresets(path);
  }();
  return *shared;
}

LXReaderStylePresets::LXReaderStylePresets(std::string bundlePath) : bundlePath_(std::move(bundlePath)) {
  std::string versionPath = bundlePath_ + "/.version";
  std::error_code error;
  // The error_code overload reports a file system failure as false instead of throwing, so an
  // unreadable path ends in the same stop as a missing file.
  if (!std::filesystem::is_regular_file(versionPath, error)) ZKFatal("Failed to locate \".version\".");
  std::vector<uint8_t> bytes;
  // The version is hexadecimal: 40 characters are 40 bytes.
  if (!readWholeFile(versionPath, bytes) || bytes.size() != 40) ZKFatal("Invalid \".version\" file.");
  // Only the length has been checked, not the characters. A trailing newline would make 41 bytes
  // and stop above, so the file must hold the bare version.
  version_.assign(bytes.begin(), bytes.end());
  // The observer captures this, which ties it to the object's address: the destructor has to
  // remove it, and the class cannot be copied. It is registered last, when the path and version
  // are already set.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>&) { purge(); }, UIApplicationDidReceiveMemoryWarningNotification);
}

// Without this, a later memory warning would call purge() on a destroyed object.
LXReaderStylePresets::~LXReaderStylePresets() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// Stops on a missing file, so a null plist in the loaders means the file exists but could not be
// read as a dictionary.
std::string LXReaderStylePresets::plistPath(const std::string& name) const {
  std::string path = bundlePath_ + "/" + name + ".plist";
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) ZKFatal("Failed to locate \"%s.plist\".", name.c_str());
  return path;
}

// Loads under the lock, so two threads asking for the same type at once read the file once and get
// the same model. A slow first load also holds up requests for the other tables.
std::shared_ptr<const LXReaderStyleThemeStyle> LXReaderStylePresets::themeStyleWithType(LXReaderStyleThemeStyleType type) {
  std::lock_guard lock(mutex_);
  // Indexing creates an empty slot on the first request, and the null test then tells it from a
  // loaded one. The key stays the type asked for even where the model replaced it.
  auto& slot = themeStyles_[type];
  if (!slot) slot = loadThemeStyle(type);
  return slot;
}

std::shared_ptr<const LXReaderStyleContentStyle> LXReaderStylePresets::contentStyleWithType(
    LXReaderStyleContentStyleType type) {
  std::lock_guard lock(mutex_);
  // Same scheme as the theme cache: an empty slot means not loaded yet, and the reference into the
  // std::map stays valid while the load fills it.
  auto& slot = contentStyles_[type];
  if (!slot) slot = loadContentStyle(type);
  return slot;
}

// Only the cache's own shared pointers are released, so a model lives on while a caller holds it.
// The next request reads the plist again and makes a new object, so pointers obtained before and
// after a purge must not be compared for identity.
void LXReaderStylePresets::purge() {
  std::lock_guard lock(mutex_);
  themeStyles_.clear();
  contentStyles_.clear();
  fontFamilies_.reset();
  fontTraits_.reset();
}

// Reads "ThemeStyle_Light.plist" for the Light type. The text and background colours at the top
// are required, while in a named style either may be missing.
std::shared_ptr<LXReaderStyleThemeStyle> LXReaderStylePresets::loadThemeStyle(LXReaderStyleThemeStyleType type) const {
  std::string name = "ThemeStyle_" + LXReaderStyleThemeStyleTypeToString(type);
  Value plist = LXReaderStylePresetsDictionaryWithContentsOfFile(plistPath(name));
  if (plist.isNull()) ZKFatal("Failed to initiate \"%s.plist\" as an NSDictionary object.", name.c_str());
  auto model = LXReaderStyleThemeStyle::themeStyleWithType(type);
  model->textColor = LXReaderStylePresetsUIColorForKey(plist, "textColor", false);
  model->backgroundColor = LXReaderStylePresetsUIColorForKey(plist, "backgroundColor", false);
  for (const auto& [styleName, style] : LXReaderStylePresetsDictionaryForKey(plist, "namedStyles", false).dictionaryItems()) {
    if (!style.isDictionary()) ZKFatal("Invalid value of key \"%s\" in \"namedStyles\".", styleName.c_str());
    NSAttributes attributes;
    if (auto color = LXReaderStylePresetsUIColorForKey(style, "textColor", true))
      attributes[VXForegroundColorAttributeName] = Ref<NSObject>(color);
    if (auto color = LXReaderStylePresetsUIColorForKey(style, "backgroundColor", true))
      attributes[VXBackgroundColorAttributeName] = Ref<NSObject>(color);
    // A named style that sets neither colour is left out, so a lookup by its name finds nothing in
    // the theme model, the same as for a name the file does not have.
    if (!attributes.empty()) model->namedStyles[styleName] = std::move(attributes);
  }
  return model;
}

// The order matters: the model's own fields come first, then the base paragraph style built from
// them, then the named styles, which fall back on both.
std::shared_ptr<LXReaderStyleContentStyle> LXReaderStylePresets::loadContentStyle(LXReaderStyleContentStyleType type) const {
  std::string name = "ContentStyle_" + LXReaderStyleContentStyleTypeToString(type);
  Value plist = LXReaderStylePresetsDictionaryWithContentsOfFile(plistPath(name));
  if (plist.isNull()) ZKFatal("Failed to initiate \"%s.plist\" as an NSDictionary object.", name.c_str());
  auto model = LXReaderStyleContentStyle::contentStyleWithType(type);
  model->contentInsets = LXReaderStylePresetsUIEdgeInsetsForKey(plist, "contentInsets", false);
  model->fontTraitName = LXReaderStylePresetsStringForKey(plist, "fontTraitName", false);
  model->fontSymbolicTrait = LXReaderStylePresetsSymbolicTraitForKey(plist, "fontSymbolicTrait", false);
  model->fontSize = LXReaderStylePresetsCGFloatForKey(plist, "fontSize", false);
  model->minLineHeightMultiple = LXReaderStylePresetsCGFloatForKey(plist, "minLineHeightMultiple", false);
  model->naturalLineHeightMultiple = LXReaderStylePresetsCGFloatForKey(plist, "naturalLineHeightMultiple", false);
  model->allowsJustification = LXReaderStylePresetsBoolForKey(plist, "allowsJustification", false);
  model->allowsHyphenation = LXReaderStylePresetsBoolForKey(plist, "allowsHyphenation", false);
  model->optimizesLegibility = LXReaderStylePresetsBoolForKey(plist, "optimizesLegibility", false);
  auto paragraph = LXReaderStyleContentParagraphStyle(*model);
  // Refers into plist, which lives to the end of the function.
  const Value& named = LXReaderStylePresetsDictionaryForKey(plist, "namedStyles", false);

  double baseSize = 0, baseLineHeight = 0;
  if (!zk_scanCGFloatValue(plist, &baseSize, "fontSize")) ZKFatal("Missing base font size.");
  if (!zk_scanCGFloatValue(plist, &baseLineHeight, "minLineHeightMultiple"))
    ZKFatal("Missing base min line height multiple");
  Value merged = named;
  // The derived styles are computed from the base font size, the base line height and the main
  // screen's scale at load time. The result is cached with the model, so a different scale would
  // show only after a purge and a new load.
  Value derived = LXReaderStyleDerivedNamedStyles(baseSize, baseLineHeight, UIScreen::mainScreen()->scale());
  // Derived styles are set after the file's own, so on a shared name the derived one wins.
  // Reversing the order would let the file override it.
  for (auto& [styleName, style] : derived.dictionaryItems()) merged.set(styleName, std::move(style));

  // Runs over the merged set, so file styles and derived styles go through the same conversion and
  // the same limits on justification and hyphenation.
  for (const auto& [styleName, style] : merged.dictionaryItems()) {
    if (!style.isDictionary()) ZKFatal("Invalid value of key \"%s\" in \"namedStyles\".", styleName.c_str());
    model->namedStyles[styleName] = convertContentNamedStyle(style, *model, *paragraph);
  }
  return model;
}

// Call with mutex_ held. Families are read before traits, because a trait lists families by name
// and each name must resolve to one already loaded.
void LXReaderStylePresets::loadFontTraitsLocked() {
  Value plist = LXReaderStylePresetsDictionaryWithContentsOfFile(plistPath("FontTraits"));
  if (plist.isNull()) ZKFatal("Failed to initiate \"FontTraits.plist\" as an NSDictionary object.");
  const Value* families = zk_deviceSpecificObjectForKey(plist, "families");
  if (!families || !families->isDictionary()) ZKFatal("Invalid \"families\" value.");
  LXReaderStyleFontFamilies loadedFamilies;
  for (const auto& [familyName, description] : families->dictionaryItems()) {
    if (!description.isDictionary()) ZKFatal("Invalid value of key \"%s\" in \"families\".", familyName.c_str());
    // These two helpers look up the plain key, without the device variants that apply to
    // "families" and "traits" themselves.
    auto required = [&](const char* key) {
      const Value* value = description.find(key);
      if (!value || !value->isString()) ZKFatal("Invalid \"%s\".", key);
      return value->string();
    };
    auto optional = [&](const char* key, const std::string& fallback) {
      const Value* value = description.find(key);
      // A missing key takes the fallback, but a present value that is not a string still stops.
      if (value && !value->isString()) ZKFatal("Invalid \"%s\".", key);
      return value ? value->string() : fallback;
    };
    auto family = std::make_shared<LXReaderStyleFontFamily>();
    family->familyName = familyName;
    family->displayName = required("displayName");
    family->postscriptName = required("postscriptName");
    family->postscriptBoldName = required("postscriptBoldName");
    // The fallbacks read names set just above, so the order counts: a family without an italic
    // uses its regular face, and one without a bold italic uses its bold face.
    family->postscriptItalicName = optional("postscriptItalicName", family->postscriptName);
    family->postscriptBoldItalicName = optional("postscriptBoldItalicName", family->postscriptBoldName);
    loadedFamilies[familyName] = family;
  }
  const Value* traits = zk_deviceSpecificObjectForKey(plist, "traits");
  if (!traits || !traits->isDictionary()) ZKFatal("Invalid \"traits\" value.");
  LXReaderStyleFontTraits loadedTraits;
  for (const auto& [traitName, names] : traits->dictionaryItems()) {
    // An empty list is refused, so a loaded trait has at least one family in its cascade.
    if (!names.isArray() || names.count() == 0) ZKFatal("Invalid value of key \"%s\" in \"traits\".", traitName.c_str());
    std::vector<std::shared_ptr<const LXReaderStyleFontFamily>> cascade;
    for (const Value& familyName : names.arrayItems()) {
      if (!familyName.isString() || familyName.string().empty()) ZKFatal("Invalid family name.");
      auto it = loadedFamilies.find(familyName.string());
      if (it == loadedFamilies.end()) ZKFatal("Family \"%s\" does not exist.", familyName.string().c_str());
      // Families are kept in the order the file lists them and are shared with the family table,
      // not copied.
      cascade.push_back(it->second);
    }
    loadedTraits[traitName] = std::make_shared<const LXReaderStyleFontTrait>(traitName, std::move(cascade));
  }
  // Both tables are stored together at the very end, after all checks have passed, and purge()
  // drops them together. Each accessor can therefore test just its own table.
  fontFamilies_ = std::move(loadedFamilies);
  fontTraits_ = std::move(loadedTraits);
}

LXReaderStyleFontFamilies LXReaderStylePresets::fontFamilies() {
  std::lock_guard lock(mutex_);
  if (!fontFamilies_) loadFontTraitsLocked();
  // Returns a copy of the map, made while the lock is held, so the caller can walk it even if
  // another thread purges meanwhile. The family objects in it are shared.
  return *fontFamilies_;
}

LXReaderStyleFontTraits LXReaderStylePresets::fontTraits() {
  std::lock_guard lock(mutex_);
  if (!fontTraits_) loadFontTraitsLocked();
  return *fontTraits_;
}

std::shared_ptr<const LXReaderStyleFontTrait> LXReaderStylePresets::fontTraitNamed(const std::string& traitName) {
  std::shared_ptr<const LXReaderStyleFontTrait> trait;
  {
    std::lock_guard lock(mutex_);
    if (!fontTraits_) loadFontTraitsLocked();
    // Uses find and not indexing, so asking for an unknown name adds no empty entry. The pointer
    // is copied under the lock and keeps the trait alive through a later purge.
    if (auto it = fontTraits_->find(traitName); it != fontTraits_->end()) trait = it->second;
  }
  // Logged after the block has released the lock, so the logger does not run with the tables
  // locked.
  if (!trait) HVKLogger::sharedLogger()->logWithLevel(7, "Trait \"%s\" does not exist.", traitName.c_str());
  return trait;
}

Ref<VXFont> LXReaderStylePresets::fontWithTraitName(const std::string& traitName, double size,
                                                    LXReaderStyleFontSymbolicTrait symbolicTrait) {
  std::shared_ptr<const LXReaderStyleFontTrait> trait = fontTraitNamed(traitName);
  // The font is made after fontTraitNamed has released the lock, so this work does not hold up
  // other requests. An unknown trait gives null, which the caller must handle.
  return trait ? trait->fontOfSize(size, symbolicTrait) : nullptr;
}

Ref<UIFont> LXReaderStylePresets::UIFontWithTraitName(const std::string& traitName, double size,
                                                      LXReaderStyleFontSymbolicTrait symbolicTrait) {
  std::shared_ptr<const LXReaderStyleFontTrait> trait = fontTraitNamed(traitName);
  return trait ? trait->UIFontOfSize(size, symbolicTrait) : nullptr;
}

Ref<UIFontDescriptor> LXReaderStylePresets::UIFontDescriptorWithTraitName(const std::string& traitName,
                                                                          LXReaderStyleFontSymbolicTrait symbolicTrait) {
  std::shared_ptr<const LXReaderStyleFontTrait> trait = fontTraitNamed(traitName);
  return trait ? trait->UIFontDescriptorOfSymbolicTrait(symbolicTrait) : nullptr;
}
