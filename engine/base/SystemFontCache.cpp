#include "engine/base/SystemFontCache.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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

std::string text(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return "";
  return reinterpret_cast<const char*>(value);
}

bool pattern_is_bold(FcPattern* pattern) {
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  return weight >= FC_WEIGHT_DEMIBOLD;
}

bool pattern_is_italic(FcPattern* pattern) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  return slant != FC_SLANT_ROMAN;
}

// The query for a family's faces in one style, with fontconfig's substitutions
// made now: they read the environment (the default languages among others),
// which may have changed by the time the faces are sorted.
FcPattern* style_query(FcConfig* config, const std::string& family, bool bold, bool italic) {
  FcPattern* query = FcPatternCreate();
  FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(query, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  return query;
}

// Fontconfig's order of the installed faces for a style's query, by
// PostScript name, keeping faces of that style only.
std::vector<std::string> sorted_faces(FcConfig* config, FcPattern* query, bool bold, bool italic) {
  std::vector<std::string> names;
  FcResult result = FcResultNoMatch;
  // Trimmed: only faces that add coverage to the ones before them.
  if (FcFontSet* sorted = FcFontSort(config, query, FcTrue, nullptr, &result)) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcPattern* face = sorted->fonts[i];
      if (pattern_is_bold(face) != bold || pattern_is_italic(face) != italic) continue;
      std::string name = text(face, FC_POSTSCRIPT_NAME);
      if (!name.empty()) names.push_back(std::move(name));
    }
    FcFontSetDestroy(sorted);
  }
  return names;
}

const char* const kStyleKeys[4] = {"ui", "ui-italic", "ui-bold", "ui-bold-italic"};

// What the cascade lists are made from. Sorting the installed faces for a
// style takes over half a millisecond and a process mostly uses one style,
// so each style's list is finished on its first request.
class CascadeSource {
 public:
  CascadeSource(FcConfig* config, std::unordered_map<std::string, std::string>&& familyOf)
      : config_(config), familyOf_(std::move(familyOf)) {}
  CascadeSource(const CascadeSource&) = delete;
  CascadeSource& operator=(const CascadeSource&) = delete;
  ~CascadeSource() { release(); }

  // Frees the fontconfig objects; a list not finished by then keeps only its
  // first faces.
  void release() {
    std::lock_guard guard(mutex_);
    for (Style& style : styles_) {
      if (style.query) FcPatternDestroy(style.query);
      style.query = nullptr;
    }
    if (config_) FcConfigDestroy(config_);
    config_ = nullptr;
  }

  // Sets a style up: the user-interface face, the CJK face, then the faces
  // fontconfig sorts for the user-interface face's family in that style.
  void prepare(size_t index, const Configuration& configuration) {
    const bool bold = index >= 2;
    const bool italic = index % 2 == 1;
    auto firstInstalled = [&](const char* key) -> std::string {
      auto candidates = configuration.find(key);
      if (candidates == configuration.end()) return "";
      for (const std::string& name : candidates->second) {
        if (familyOf_.count(name)) return name;
      }
      return "";
    };
    Style& style = styles_[index];
    const std::string ui = firstInstalled(kStyleKeys[index]);
    add(style.cascade, ui);
    const std::string cjk = bold ? firstInstalled("cjk-bold") : "";
    add(style.cascade, cjk.empty() ? firstInstalled("cjk") : cjk);
    style.query = style_query(config_, ui.empty() ? "sans-serif" : familyOf_.at(ui), bold, italic);
  }

  std::vector<std::string> cascade(size_t index) {
    std::lock_guard guard(mutex_);
    Style& style = styles_[index];
    if (style.query) {
      for (const std::string& name : sorted_faces(config_, style.query, index >= 2, index % 2 == 1)) {
        if (familyOf_.count(name)) add(style.cascade, name);
      }
      FcPatternDestroy(style.query);
      style.query = nullptr;
    }
    return style.cascade;
  }

 private:
  struct Style {
    std::vector<std::string> cascade;
    FcPattern* query = nullptr;  // until the cascade is finished
  };

  static void add(std::vector<std::string>& cascade, const std::string& name) {
    if (!name.empty() && std::find(cascade.begin(), cascade.end(), name) == cascade.end()) cascade.push_back(name);
  }

  std::mutex mutex_;
  FcConfig* config_;  // null once released
  std::unordered_map<std::string, std::string> familyOf_;  // family of each installed face name
  std::array<Style, 4> styles_;
};

// The sources alive at exit give their fontconfig objects back then: the
// registry that holds one is never torn down, and fontconfig's patterns point
// within themselves by offsets, which a leak checker cannot follow.
class LiveCascadeSources {
 public:
  static LiveCascadeSources& shared() {
    static LiveCascadeSources sources;
    return sources;
  }
  ~LiveCascadeSources() {
    for (const std::weak_ptr<CascadeSource>& weak : sources_) {
      if (auto source = weak.lock()) source->release();
    }
  }

  void add(const std::shared_ptr<CascadeSource>& source) {
    std::lock_guard guard(mutex_);
    std::erase_if(sources_, [](const std::weak_ptr<CascadeSource>& weak) { return weak.expired(); });
    sources_.push_back(source);
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<CascadeSource>> sources_;
};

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

  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    warn("SystemFontCache: fontconfig could not be set up; no system fonts are known.");
    return list;
  }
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
    auto [slot, added] = fileIndex.emplace(path, list.files.size());
    if (added) list.files.push_back({path, {}});
    std::vector<std::string>& names = list.files[slot->second].second;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    familyOf.emplace(name, text(face, FC_FAMILY));
  }
  FcFontSetDestroy(installed);

  auto source = std::make_shared<CascadeSource>(config, std::move(familyOf));
  for (size_t style = 0; style < 4; ++style) source->prepare(style, configuration);
  LiveCascadeSources::shared().add(source);
  list.cascade_source = [source](size_t style) { return source->cascade(style); };
  return list;
}

}  // namespace veltrix::font
