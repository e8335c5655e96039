#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

inline constexpr const char* kCFBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* kCFBundleExecutableKey = "CFBundleExecutable";
inline constexpr const char* kCFBundleNameKey = "CFBundleName";
inline constexpr const char* kCFBundleVersionKey = "CFBundleVersion";
inline constexpr const char* kCFBundleShortVersionStringKey = "CFBundleShortVersionString";
inline constexpr const char* kCFBundleDevelopmentRegionKey = "CFBundleDevelopmentRegion";

// The folder of the running program's file, symbolic links resolved ("." when
// unknown).
std::string executableDirectory();

// "resources/<relative>" under the nearest directory above the running
// executable that has it (the source tree for builds inside it); else the
// installed resources next to an installed executable, else the source tree
// the build was configured from; "" when none has it.
std::string nearestResourcePath(std::string_view relative);

// A directory of resources: "Info.plist" (the info dictionary) at the top, plain
// resource files and folders, and localised resources in "<language>.lproj"
// folders, string tables among them ("<Table>.strings", in the text format
// `"key" = "value";` or as a property list). Paths that are not found come back
// as empty strings. Safe to use from any thread.
class NSBundle : public NSObject {
 public:
  // The bundle at that directory, or nullptr when it is not a directory. One
  // object per path, so its tables are read once.
  static Ref<NSBundle> bundleWithPath(const std::string& path);

  // The app's own bundle, chosen on first use: the directory named by the
  // environment variable QOR_MAIN_BUNDLE, else "resources/app.bundle" under the
  // nearest directory above the running executable that has one (the source tree
  // for builds inside it), else the executable's own directory.
  static Ref<NSBundle> mainBundle();
  // Replaces the main bundle for tests (nullptr restores the configured one) and
  // returns the override it replaces.
  static Ref<NSBundle> overrideMainBundle(Ref<NSBundle> bundle);

  explicit NSBundle(std::string path);

  const std::string& bundlePath() const { return path_; }
  // Resources sit at the top of the bundle directory.
  const std::string& resourcePath() const { return path_; }
  // The file named by CFBundleExecutable inside the bundle, or "" when unnamed.
  std::string executablePath() const;
  // CFBundleIdentifier, or "" when the bundle has none.
  std::string bundleIdentifier() const;
  // The whole info dictionary (an empty dictionary when Info.plist is missing).
  const Value& infoDictionary() const { return info_; }
  // The value for the key, localised through the "InfoPlist" table when it holds
  // a string for it; null when absent.
  Value objectForInfoDictionaryKey(std::string_view key) const;

  // The first file "<name>.<type>" (or just name when type is empty) in the
  // subdirectory of the resources, then in the same place inside each
  // localisation folder in order of preference.
  std::string pathForResource(std::string_view name, std::string_view type) const;
  std::string pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const;
  // Every resource file with that extension in the subdirectory (unlocalised
  // first, then those of the preferred localisation), sorted within each place.
  std::vector<std::string> pathsForResourcesOfType(std::string_view type, std::string_view subdirectory = {}) const;

  // The localisation folders present, without ".lproj", sorted.
  std::vector<std::string> localizations() const;
  // CFBundleDevelopmentRegion, else "en".
  std::string developmentLocalization() const;
  // The bundle's localisations in the order they are searched: the user's
  // languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) that the bundle has, then the
  // development localisation and "Base" when present.
  std::vector<std::string> preferredLocalizations() const;

  // The text of `key` in the string table `table` ("Localizable" when empty) of
  // the first preferred localisation that has that table. A missing key yields
  // `value`, or the key itself when `value` is empty.
  std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                    std::string_view table = {}) const;

 private:
  std::string findResource(const std::string& relative) const;
  const Value::Dictionary* stringTable(const std::string& table) const;

  std::string path_;
  Value info_;

  mutable std::mutex mutex_;
  // Tables by name, read on first use; false marks a table no localisation has.
  mutable std::map<std::string, std::pair<bool, Value::Dictionary>, std::less<>> tables_;
};

// Parses a string table in the text format: `"key" = "value";` entries (the
// value may be left out, meaning the key), unquoted words, C and C++ comments,
// escapes \n \t \r \" \\ \Uxxxx and octal; UTF-8, or UTF-16 with a byte-order
// mark. False with `out` untouched when the text is malformed.
bool parseStringsTable(std::string_view bytes, Value::Dictionary& out);
