/*
 * Builds the list of installed font files and the four fallback cascades from fontconfig and a
 * small text file of preferred names. read() first indexes the installed faces by file and by
 * PostScript name, then fills each style's cascade in order of preference: user-interface font,
 * CJK face, fontconfig's own ranking. Each name put in a cascade has passed the check against that
 * index, so it belongs to a listed file.
 */
#include "engine/base/SystemFontCache.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/base/Logger.h"
#include "engine/base/ResourceDirectory.h"

namespace veltrix::font {

namespace {

void warn(const std::string& message) { utility::Logger::default_logger()->log(4, "%s", message.c_str()); }

// Keys of the configuration file and the candidate names listed under them.
using Configuration = std::map<std::string, std::vector<std::string>>;

// The first word of a line is the key and the rest are names, best first. A repeated key adds to
// its list: "cjk A B" and later "cjk C" give A, B, C. Only a # at the start of the first word
// makes a comment. False means the file could not be opened.
bool read_configuration(const std::string& path, Configuration* configuration) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    std::vector<std::string>& names = (*configuration)[key];
    for (std::string name; words >> name;) names.push_back(name);
  }
  return true;
}

// Returns a copy because the string belongs to the pattern, which callers destroy while still
// using the text. A missing property gives an empty string.
std::string text(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return "";
  return reinterpret_cast<const char*>(value);
}

// A pattern without a weight keeps the preset and counts as regular. Demibold already counts as
// bold, medium does not.
bool pattern_is_bold(FcPattern* pattern) {
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  return weight >= FC_WEIGHT_DEMIBOLD;
}

// Oblique faces count as italic too.
bool pattern_is_italic(FcPattern* pattern) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  return slant != FC_SLANT_ROMAN;
}

// Fontconfig's order of the installed faces for a family in one style, by
// PostScript name, keeping faces of that style only.
std::vector<std::string> sorted_faces(FcConfig* config, const std::string& family, bool bold, bool italic) {
  std::vector<std::string> names;
  FcPattern* query = FcPatternCreate();
  FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(query, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontSort expects a query that has been through both substitutions, the configuration's rules
  // first and then the defaults.
  FcConfigSubstitute(config, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  // Trimmed: only faces that add coverage to the ones before them.
  if (FcFontSet* sorted = FcFontSort(config, query, FcTrue, nullptr, &result)) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcPattern* face = sorted->fonts[i];
      // Sorting only ranks by closeness to the query, so faces of other styles are in the result
      // and have to be dropped here.
      if (pattern_is_bold(face) != bold || pattern_is_italic(face) != italic) continue;
      std::string name = text(face, FC_POSTSCRIPT_NAME);
      if (!name.empty()) names.push_back(std::move(name));
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(query);
  return names;
}

// The order must match style_index(): bold italic is 2 + 1 = 3, the last key.
const char* const kStyleKeys[4] = {"ui", "ui-italic", "ui-bold", "ui-bold-italic"};

}  // namespace

std::string SystemFontCache::default_configuration_path() {
  std::string path(utility::resource_directory_path());
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "system-fonts.conf";
}

SystemFontList SystemFontCache::read(const std::string& configurationPath) {
  SystemFontList list;
  Configuration configuration;
  if (!read_configuration(configurationPath, &configuration)) {
    warn("SystemFontCache: Cannot read \"" + configurationPath + "\"; fallback lists follow fontconfig alone.");
  }

  // This configuration belongs to the caller, so each way out from here on has to destroy it.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    warn("SystemFontCache: fontconfig could not be set up; no system fonts are known.");
    return list;
  }
  // An empty pattern matches every font; the object set names the properties that the loop below
  // reads.
  FcPattern* everything = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, FC_FAMILY, nullptr);
  FcFontSet* installed = FcFontList(config, everything, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(everything);
  if (installed == nullptr) {
    warn("SystemFontCache: fontconfig could not list the installed fonts; no system fonts are known.");
    FcConfigDestroy(config);
    return list;
  }

  std::unordered_map<std::string, size_t> fileIndex;
  std::unordered_map<std::string, std::string> familyOf;
  for (int i = 0; i < installed->nfont; ++i) {
    FcPattern* face = installed->fonts[i];
    const std::string path = text(face, FC_FILE);
    const std::string name = text(face, FC_POSTSCRIPT_NAME);
    // Names with blanks cannot be written in a comma-separated style font list.
    if (path.empty() || name.empty() || name.find(' ') != std::string::npos) continue;
    // A new path gets the index its entry is about to have; a known one yields its old index. Two
    // faces of one collection file thus share one entry with two names.
    auto [slot, added] = fileIndex.emplace(path, list.files.size());
    if (added) list.files.push_back({path, {}});
    std::vector<std::string>& names = list.files[slot->second].second;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    // When several files carry the same name, the first family seen stays. The map's keys also
    // serve as the set of usable names.
    familyOf.emplace(name, text(face, FC_FAMILY));
  }
  FcFontSetDestroy(installed);

  // Candidates are tried in the file's order. An empty result means none is installed, and add()
  // ignores it.
  auto firstInstalled = [&](const std::vector<std::string>& candidates) -> std::string {
    for (const std::string& name : candidates) {
      if (familyOf.count(name)) return name;
    }
    return "";
  };
  for (int bold = 0; bold < 2; ++bold) {
    for (int italic = 0; italic < 2; ++italic) {
      std::vector<std::string>& cascade = list.cascades[SystemFontList::style_index(bold, italic)];
      auto add = [&](const std::string& name) {
        // A name keeps its first, most preferred place when a later source offers it again.
        if (!name.empty() && std::find(cascade.begin(), cascade.end(), name) == cascade.end()) cascade.push_back(name);
      };
      // A key absent from the file gives an empty list here, so an unreadable file simply leaves
      // the preferred fonts out.
      const std::string ui = firstInstalled(configuration[kStyleKeys[SystemFontList::style_index(bold, italic)]]);
      add(ui);
      // Bold styles fall back to the regular CJK list when no bold face is installed. Italic makes
      // no difference to the choice.
      std::string cjk = bold ? firstInstalled(configuration["cjk-bold"]) : "";
      add(cjk.empty() ? firstInstalled(configuration["cjk"]) : cjk);
      // A non-empty ui came out of familyOf, so its family is present; without one, fontconfig's
      // generic sans-serif stands in.
      for (const std::string& name : sorted_faces(config, ui.empty() ? "sans-serif" : familyOf[ui], bold, italic)) {
        // Fontconfig may rank faces the index passed over, such as names with blanks; those stay
        // out.
        if (familyOf.count(name)) add(name);
      }
    }
  }
  FcConfigDestroy(config);
  return list;
}

}  // namespace veltrix::font
