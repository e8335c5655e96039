/*
 * Finds resource files and localised strings inside a directory, and works out which directory is
 * the app's own. Path lookups go to disk on each call, trying the top of the bundle and then
 * .lproj folders, in an order that preferredLocalizations derives from the environment, the info
 * dictionary and the folders present. String lookups go through stringTable, which parses a table
 * once and keeps the result, even a failed one, as long as the bundle lives. A process-wide mutex
 * guards the registry of bundles and the main-bundle override, while each bundle locks its own
 * tables.
 */
#include "platform/foundation/NSBundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/QorResourceLocations.h"
#include "platform/foundation/Unicode.h"

namespace {

NSFileManager& files() { return *NSFileManager::defaultManager(); }

bool exists(const std::string& path) { return files().fileExistsAtPath(path); }

bool isDirectory(const std::string& path) {
  bool directory = false;
  return files().fileExistsAtPath(path, &directory) && directory;
}

// A path from the environment is returned unchecked; mainBundle copes with one that is not a
// directory.
std::string configuredMainBundlePath() {
  if (const char* path = std::getenv("QOR_MAIN_BUNDLE"); path && *path) return path;
  std::string found = nearestResourcePath("app.bundle");
  return found.empty() ? executableDirectory() : found;
}

// Guards both the registry in bundleWithPath and the main-bundle override. It is not recursive, so
// code that holds it must not call bundleWithPath, mainBundle or overrideMainBundle.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Bundles are never destroyed: other threads may read resources during exit.
Ref<NSBundle>& mainBundleOverride() {
  static auto* bundle = new Ref<NSBundle>();
  return *bundle;
}

// Language tags a POSIX locale name stands for, most specific first:
// "zh_CN.UTF-8" gives zh_CN, zh-CN, zh-Hans, zh.
std::vector<std::string> languageCandidates(std::string locale) {
  // Cuts the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE". Without either,
  // find_first_of gives npos and substr keeps the whole name.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::vector<std::string> out{locale};
  auto sep = locale.find_first_of("_-");
  if (sep == std::string::npos) return out;
  std::string language = locale.substr(0, sep);
  std::string region = locale.substr(sep + 1);
  out.push_back(language + "-" + region);
  // Chinese folders may be named by script instead of region, so the region picks one: zh_TW adds
  // zh-Hant, zh_CN adds zh-Hans. The list may repeat a tag, which preferredLocalizations filters
  // out.
  if (language == "zh") {
    bool traditional = region == "TW" || region == "HK" || region == "MO" || region == "Hant";
    out.push_back(traditional ? "zh-Hant" : "zh-Hans");
  }
  out.push_back(language);
  return out;
}

// Puts the entries of LANGUAGE first, then the one locale that the LC_ALL, LC_MESSAGES, LANG chain
// settles on, and expands each into its candidates. The result may hold duplicates and languages
// the bundle lacks.
std::vector<std::string> userLanguages() {
  std::vector<std::string> locales;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string text = list;
    // The bound is <= so that the step past the last colon ends the loop: for "de:fr" start goes
    // 0, 3, 6. A trailing colon gives one empty item, for which languageCandidates returns
    // nothing.
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      locales.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // The first variable that is set and not empty wins; the later ones are then ignored, even if
  // the winner is "C" and adds no language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      locales.push_back(value);
      break;
    }
  }
  std::vector<std::string> languages;
  for (const std::string& locale : locales) {
    for (std::string& candidate : languageCandidates(locale)) languages.push_back(std::move(candidate));
  }
  return languages;
}

// --- string tables in the text format ---

class StringsParser {
 public:
  // Keeps only a view, so the text must outlive the parser.
  explicit StringsParser(std::string_view text) : text_(text) {}

  bool parse(Value::Dictionary& out) {
    // Entries collect here and reach the caller only once the whole text has parsed, so a
    // malformed table leaves out as it was.
    Value::Dictionary entries;
    for (;;) {
      if (!skipSpaceAndComments()) return false;
      // The text may end only here, between entries. Anywhere inside an entry the end is an error,
      // because the closing semicolon is required.
      if (at_ >= text_.size()) break;
      std::string key, value;
      if (!readString(key) || !skipSpaceAndComments()) return false;
      if (peek() == '=') {
        ++at_;
        if (!skipSpaceAndComments() || !readString(value) || !skipSpaceAndComments()) return false;
      } else {
        // An entry without "=" stands for itself: "OK"; maps OK to OK.
        value = key;
      }
      if (peek() != ';') return false;
      ++at_;
      // A key that occurs twice keeps its last value.
      entries.insert_or_assign(std::move(key), Value(std::move(value)));
    }
    out = std::move(entries);
    return true;
  }

 private:
  // Gives a NUL at the end of the text, which matches none of the characters the callers test for,
  // so they need no bounds check of their own.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  // Fails only on a block comment that is not closed. A line comment may run to the end of the
  // text without a newline.
  bool skipSpaceAndComments() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        auto end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(at_, 2) == "/*") {
        auto end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) return false;
        at_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  static bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }

  // Reads a quoted string or a bare word, appending in the quoted case, so out must come in empty.
  // A quoted string may be empty, but a bare word needs at least one character; that is how stray
  // punctuation is rejected.
  bool readString(std::string& out) {
    if (peek() != '"') {
      size_t start = at_;
      while (at_ < text_.size() && isWordChar(text_[at_])) ++at_;
      out.assign(text_.substr(start, at_ - start));
      return !out.empty();
    }
    ++at_;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // readEscape reads a character without checking, so a backslash that ends the text has to be
      // caught here.
      if (at_ >= text_.size()) return false;
      if (!readEscape(out)) return false;
    }
    return false;
  }

  // Needs exactly that many digits. On a bad digit at_ has already moved on, so a caller that
  // wants to carry on must restore it.
  bool readHex(size_t digits, char32_t& value) {
    if (at_ + digits > text_.size()) return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
      char c = text_[at_++];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      value = value * 16 + static_cast<char32_t>(d);
    }
    return true;
  }

  // Expects at_ just past the backslash with at least one character left, and appends the decoded
  // character as UTF-8.
  bool readEscape(std::string& out) {
    char c = text_[at_++];
    switch (c) {
      case 'n': out.push_back('\n'); return true;
      case 't': out.push_back('\t'); return true;
      case 'r': out.push_back('\r'); return true;
      case 'a': out.push_back('\a'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'v': out.push_back('\v'); return true;
      case 'U':
      case 'u': {
        char32_t unit = 0;
        if (!readHex(4, unit)) return false;
        // A surrogate pair arrives as two escapes.
        if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(at_, 2) == "\\U") {
          // The second escape is read on trial. If it is not a low surrogate, at_ goes back so
          // that the main loop reads it again as an escape of its own.
          size_t save = at_;
          at_ += 2;
          char32_t low = 0;
          if (readHex(4, low) && low >= 0xDC00 && low <= 0xDFFF) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            return true;
          }
          at_ = save;
        }
        appendUtf8(out, unit);
        return true;
      }
      default:
        // Takes one to three octal digits and uses the number as a code point: \101 is 1*64 + 0*8
        // + 1 = 65, "A".
        if (c >= '0' && c <= '7') {
          unsigned value = static_cast<unsigned>(c - '0');
          for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i) value = value * 8 + static_cast<unsigned>(text_[at_++] - '0');
          appendUtf8(out, value);
          return true;
        }
        // \" \\ \' and any other character stand for themselves.
        out.push_back(c);
        return true;
    }
  }

  std::string_view text_;
  // Index of the next unread byte in text_.
  size_t at_ = 0;
};

// The table's text as UTF-8, decoding UTF-16 files by their byte-order mark.
std::string tableText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  bool littleEndian = bytes.starts_with("\xFF\xFE");
  bool bigEndian = bytes.starts_with("\xFE\xFF");
  if (!littleEndian && !bigEndian) return std::string(bytes);
  std::u16string units;
  // Starts after the two-byte mark; an odd byte left at the end is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
    // sign over the other half of the unit.
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b)));
  }
  return utf16ToUtf8(units);
}

// Chooses the format by content, since both kinds share the .strings extension. A file that cannot
// be read fails silently; one that is read but not understood is also reported on stderr.
bool readStringTable(const std::string& path, Value::Dictionary& out) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return false;
  Data data(std::move(bytes));
  std::string text = tableText(data.view());
  // Only this view skips leading white space, to recognise XML; the property-list reader still
  // gets the original bytes.
  std::string_view head = text;
  while (!head.empty() && (head[0] == ' ' || head[0] == '\n' || head[0] == '\r' || head[0] == '\t')) head.remove_prefix(1);
  if (data.view().starts_with("bplist") || head.starts_with("<?xml") || head.starts_with("<plist") ||
      head.starts_with("<!DOCTYPE")) {
    Value plist = NSPropertyListSerialization::propertyListWithData(data);
    // A property list whose root is not a dictionary falls through to the error message.
    if (const Value::Dictionary* table = plist.dictionaryIf()) {
      out = *table;
      return true;
    }
  } else if (parseStringsTable(text, out)) {
    return true;
  }
  std::fprintf(stderr, "NSBundle: cannot read the string table %s\n", path.c_str());
  return false;
}

}  // namespace

bool parseStringsTable(std::string_view bytes, Value::Dictionary& out) {
  // The decoded text needs a name here because the parser only views it.
  std::string text = tableText(bytes);
  return StringsParser(text).parse(out);
}

Ref<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  // Trimming makes "a/b" and "a/b/" share one object. Other spellings of a directory, such as
  // "a/./b", count as separate bundles.
  std::string key = stringByTrimmingTrailingSlashes(path);
  if (key.empty() || !isDirectory(key)) return nullptr;
  std::lock_guard lock(registryMutex());
  static auto* bundles = new std::map<std::string, Ref<NSBundle>>();
  Ref<NSBundle>& bundle = (*bundles)[key];
  // The bundle is built under the lock, so two threads asking for the same path at once cannot
  // create two.
  if (!bundle) bundle = std::make_shared<NSBundle>(key);
  return bundle;
}

std::string executableDirectory() {
  char buffer[4096];
  // readlink adds no terminating NUL, so the length it returns is what bounds the path below.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  return stringByDeletingLastPathComponent(std::string_view(buffer, static_cast<size_t>(n)));
}

std::string nearestResourcePath(std::string_view relative) {
  const std::string tail = "resources/" + std::string(relative);
  const std::string executable = executableDirectory();
  for (std::string dir = executable; !dir.empty(); dir = stringByDeletingLastPathComponent(dir)) {
    std::string candidate = stringByAppendingPathComponent(dir, tail);
    if (exists(candidate)) return candidate;
    // The root is tested like any other directory, then the walk stops, as it has no parent to go
    // on to.
    if (dir == "/") break;
  }
  // A build tree outside the sources, or an install: the places the build knows.
  // The installed copy comes first, so that an install never reads a source
  // tree that happens to still be there.
  const std::string installed = stringByAppendingPathComponent(
      stringByAppendingPathComponent(executable, qor_resources::installedDirectoryFromExecutable()), relative);
  if (exists(installed)) return std::filesystem::path(installed).lexically_normal().string();
  const std::string source = stringByAppendingPathComponent(qor_resources::sourceTreeDirectory(), relative);
  if (exists(source)) return source;
  return "";
}

Ref<NSBundle> NSBundle::mainBundle() {
  {
    std::lock_guard lock(registryMutex());
    if (mainBundleOverride()) return mainBundleOverride();
  }
  // The scope above has released the mutex by now, which bundleWithPath needs to take again. The
  // configured bundle is chosen once and kept, so later changes to the environment have no effect.
  // A path that is no directory still gives a bundle object, so callers do not get nullptr.
  static const auto* configured = new Ref<NSBundle>([] {
    std::string path = stringByTrimmingTrailingSlashes(configuredMainBundlePath());
    Ref<NSBundle> bundle = bundleWithPath(path);
    return bundle ? bundle : std::make_shared<NSBundle>(path);
  }());
  return *configured;
}

Ref<NSBundle> NSBundle::overrideMainBundle(Ref<NSBundle> bundle) {
  std::lock_guard lock(registryMutex());
  // After the swap the parameter holds the previous override, which is what gets returned.
  std::swap(mainBundleOverride(), bundle);
  return bundle;
}

NSBundle::NSBundle(std::string path) : path_(stringByTrimmingTrailingSlashes(std::move(path))) {
  std::string infoPath = path_ + "/Info.plist";
  if (exists(infoPath)) {
    Ref<NSError> error;
    info_ = NSPropertyListSerialization::propertyListWithContentsOfFile(infoPath, nullptr, &error);
    if (!info_.isDictionary()) {
      std::fprintf(stderr, "NSBundle: cannot read %s: %s\n", infoPath.c_str(),
                   error ? error->description().c_str() : "not a dictionary");
    }
  }
  // From here on info_ is a dictionary whatever happened above, so the accessors can look up keys
  // without checking for a failed read.
  if (!info_.isDictionary()) info_ = Value(Value::Dictionary{});
}

std::string NSBundle::executablePath() const {
  const std::string* name = info_[kCFBundleExecutableKey].stringIf();
  return name && !name->empty() ? path_ + "/" + *name : std::string();
}

std::string NSBundle::bundleIdentifier() const {
  const std::string* identifier = info_[kCFBundleIdentifierKey].stringIf();
  return identifier ? *identifier : std::string();
}

Value NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
  // The key must be in Info.plist itself; one found only in the InfoPlist table counts as absent.
  // Values other than strings skip the localised lookup.
  const Value* value = info_.find(key);
  if (!value) return {};
  if (value->isString()) {
    if (const Value::Dictionary* table = stringTable("InfoPlist")) {
      auto localized = table->find(key);
      if (localized != table->end() && localized->second.isString()) return localized->second;
    }
  }
  return *value;
}

// An unlocalised file at the top hides localised ones of the same name. stringTable searches the
// other way round.
std::string NSBundle::findResource(const std::string& relative) const {
  std::string plain = path_ + "/" + relative;
  if (exists(plain)) return plain;
  for (const std::string& localization : preferredLocalizations()) {
    std::string localized = path_ + "/" + localization + ".lproj/" + relative;
    if (exists(localized)) return localized;
  }
  return {};
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type) const {
  return pathForResource(name, type, {});
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const {
  if (name.empty()) return {};
  // The extension may come with or without its dot: "png" and ".png" find the same file.
  if (type.starts_with('.')) type.remove_prefix(1);
  std::string relative;
  if (!subdirectory.empty()) relative = stringByTrimmingTrailingSlashes(std::string(subdirectory)) + "/";
  relative += name;
  if (!type.empty()) relative += "." + std::string(type);
  return findResource(relative);
}

std::vector<std::string> NSBundle::pathsForResourcesOfType(std::string_view type, std::string_view subdirectory) const {
  if (type.starts_with('.')) type.remove_prefix(1);
  std::string suffix = type.empty() ? std::string() : "." + std::string(type);
  std::string sub = subdirectory.empty() ? std::string() : "/" + stringByTrimmingTrailingSlashes(std::string(subdirectory));
  std::vector<std::string> places{path_ + sub};
  std::vector<std::string> preferred = preferredLocalizations();
  // Only the most preferred localisation is listed, whereas findResource goes through all of them.
  if (!preferred.empty()) places.push_back(path_ + "/" + preferred.front() + ".lproj" + sub);
  std::vector<std::string> paths;
  for (const std::string& place : places) {
    for (const std::string& name : files().contentsOfDirectoryAtPath(place)) {
      // The size test leaves out a file named just ".png" when the type is "png". With no type the
      // suffix is empty and all names match.
      if (name.size() > suffix.size() && name.ends_with(suffix)) paths.push_back(place + "/" + name);
    }
  }
  return paths;
}

std::vector<std::string> NSBundle::localizations() const {
  std::vector<std::string> found;
  for (const std::string& name : files().contentsOfDirectoryAtPath(path_)) {
    // 6 is the length of ".lproj", so a folder with nothing before the extension is not a
    // localisation.
    if (name.size() > 6 && name.ends_with(".lproj") && isDirectory(path_ + "/" + name))
      found.push_back(name.substr(0, name.size() - 6));
  }
  return found;
}

std::string NSBundle::developmentLocalization() const {
  const std::string* region = info_[kCFBundleDevelopmentRegionKey].stringIf();
  return region && !region->empty() ? *region : "en";
}

// Names must match the folders exactly, case included. With LANG=de_AT.UTF-8, folders de, en and
// Base and no development region set, the order is de, en, Base.
std::vector<std::string> NSBundle::preferredLocalizations() const {
  std::vector<std::string> available = localizations();
  std::vector<std::string> order;
  auto add = [&](const std::string& localization) {
    bool present = std::find(available.begin(), available.end(), localization) != available.end();
    if (present && std::find(order.begin(), order.end(), localization) == order.end()) order.push_back(localization);
  };
  for (const std::string& language : userLanguages()) add(language);
  add(developmentLocalization());
  add("Base");
  return order;
}

// Returns nullptr when the table is absent or unreadable. The pointer stays valid without the lock
// for the bundle's lifetime, because stored tables are not changed or erased and map nodes do not
// move.
const Value::Dictionary* NSBundle::stringTable(const std::string& table) const {
  {
    std::lock_guard lock(mutex_);
    auto cached = tables_.find(table);
    if (cached != tables_.end()) return cached->second.first ? &cached->second.second : nullptr;
  }
  // Read outside the lock; the first reader to finish stores its table.
  std::pair<bool, Value::Dictionary> entry{false, {}};
  std::vector<std::string> places;
  for (const std::string& localization : preferredLocalizations())
    places.push_back(path_ + "/" + localization + ".lproj/" + table + ".strings");
  places.push_back(path_ + "/" + table + ".strings");
  for (const std::string& place : places) {
    if (!exists(place)) continue;
    // The first file that exists decides: if it cannot be parsed, the search still ends, and the
    // failure is cached so that the file is not read again.
    entry.first = readStringTable(place, entry.second);
    break;
  }
  std::lock_guard lock(mutex_);
  // If another thread stored the table meanwhile, try_emplace keeps that one and this copy is
  // dropped, so pointers already handed out stay good.
  auto [stored, inserted] = tables_.try_emplace(table, std::move(entry));
  return stored->second.first ? &stored->second.second : nullptr;
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
  const Value::Dictionary* strings = stringTable(table.empty() ? std::string("Localizable") : std::string(table));
  if (strings) {
    auto found = strings->find(key);
    if (found != strings->end() && found->second.isString()) return found->second.string();
  }
  return std::string(value.empty() ? key : value);
}
