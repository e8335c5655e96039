#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Value.h"
#include "reader/core/styles/LXReaderStyleFontTraits.h"
#include "reader/core/styles/LXReaderStyleModels.h"
#include "vxkit/VXParagraphStyle.h"

using LXReaderStyleFontFamilies = std::map<std::string, std::shared_ptr<const LXReaderStyleFontFamily>>;
using LXReaderStyleFontTraits = std::map<std::string, std::shared_ptr<const LXReaderStyleFontTrait>>;

// The reader's style presets: "LXReaderStylePresets.bundle" of the app bundle,
// its version, and the theme, content and font tables loaded on first use.
// The shipped presets are trusted: a missing file or key, or a malformed value,
// stops the process. Every table is loaded and purged under the object's lock,
// so any thread may ask.
class LXReaderStylePresets {
 public:
  // Made once for the process from the main bundle; purged on a memory warning.
  static LXReaderStylePresets& sharedPresets();
  // Presets of the bundle directory at the path (tests and tools).
  explicit LXReaderStylePresets(std::string bundlePath);
  ~LXReaderStylePresets();
  LXReaderStylePresets(const LXReaderStylePresets&) = delete;
  LXReaderStylePresets& operator=(const LXReaderStylePresets&) = delete;

  const std::string& bundlePath() const { return bundlePath_; }
  const std::string& version() const { return version_; }

  // Cached under the asked type, also when an out-of-range type loaded the
  // Light or Medium file.
  std::shared_ptr<const LXReaderStyleThemeStyle> themeStyleWithType(LXReaderStyleThemeStyleType type);
  std::shared_ptr<const LXReaderStyleContentStyle> contentStyleWithType(LXReaderStyleContentStyleType type);
  // Drops every table; models and fonts already handed out stay valid.
  void purge();

  LXReaderStyleFontFamilies fontFamilies();
  LXReaderStyleFontTraits fontTraits();
  // nullptr (logged at debug level) for a trait the table lacks.
  Ref<VXFont> fontWithTraitName(const std::string& traitName, double size, LXReaderStyleFontSymbolicTrait trait);
  Ref<UIFont> UIFontWithTraitName(const std::string& traitName, double size, LXReaderStyleFontSymbolicTrait trait);
  Ref<UIFontDescriptor> UIFontDescriptorWithTraitName(const std::string& traitName,
                                                      LXReaderStyleFontSymbolicTrait trait);

 private:
  std::string plistPath(const std::string& name) const;
  std::shared_ptr<LXReaderStyleThemeStyle> loadThemeStyle(LXReaderStyleThemeStyleType type) const;
  std::shared_ptr<LXReaderStyleContentStyle> loadContentStyle(LXReaderStyleContentStyleType type) const;
  void loadFontTraitsLocked();
  // The trait of the table; nullptr, logged at debug level, when it lacks one.
  std::shared_ptr<const LXReaderStyleFontTrait> fontTraitNamed(const std::string& traitName);

  std::string bundlePath_;
  std::string version_;
  std::mutex mutex_;
  std::map<LXReaderStyleThemeStyleType, std::shared_ptr<const LXReaderStyleThemeStyle>> themeStyles_;
  std::map<LXReaderStyleContentStyleType, std::shared_ptr<const LXReaderStyleContentStyle>> contentStyles_;
  std::optional<LXReaderStyleFontFamilies> fontFamilies_;
  std::optional<LXReaderStyleFontTraits> fontTraits_;
};

// The kit's default paragraph style with the content style's line heights,
// justification, hyphenation and CJK-Latin spacing: the last-resort style's,
// and the base of every named style.
Ref<VXMutableParagraphStyle> LXReaderStyleContentParagraphStyle(const LXReaderStyleContentStyle& content);

// Reads a property-list dictionary while a private progress is current, so
// the read never reports into a progress a caller made current; null when the
// file is missing or holds no dictionary.
Value LXReaderStylePresetsDictionaryWithContentsOfFile(const std::string& path);

// The typed reads of preset values: the most specific device variant of the key
// wins. Absent and allowed: the default; absent and required, or of another
// kind: a stop naming the key.
const Value& LXReaderStylePresetsDictionaryForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                                  const Value& defaultValue = Value());
std::string LXReaderStylePresetsStringForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                             const std::string& defaultValue = {});
double LXReaderStylePresetsCGFloatForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                         double defaultValue = 0);
bool LXReaderStylePresetsBoolForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                    bool defaultValue = false);
// Colours are AARRGGBB hexadecimal texts (a six-digit one is transparent).
Ref<UIColor> LXReaderStylePresetsUIColorForKey(const Value& dictionary, std::string_view key, bool allowsOmission,
                                               const Ref<UIColor>& defaultValue = nullptr);
UIEdgeInsets LXReaderStylePresetsUIEdgeInsetsForKey(const Value& dictionary, std::string_view key,
                                                    bool allowsOmission, UIEdgeInsets defaultValue = {});
LXReaderStyleFontSymbolicTrait LXReaderStylePresetsSymbolicTraitForKey(const Value& dictionary, std::string_view key,
                                                                       bool allowsOmission,
                                                                       LXReaderStyleFontSymbolicTrait defaultValue = 0);
