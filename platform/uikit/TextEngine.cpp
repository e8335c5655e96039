#include "platform/uikit/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIFont.h"

namespace textengine {

namespace {

struct Engine {
  std::map<std::string, Face> table;  // asked-for name to stand-in face
  Face fallback;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
};

void warnFontSetup(const std::string& message) { std::fprintf(stderr, "text: %s\n", message.c_str()); }

std::string text(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return "";
  return reinterpret_cast<const char*>(value);
}

// Adds the faces of an installed file to the configuration's application set
// as the system's font cache holds them, in the order a scan of the file gives
// them: a scan reads every glyph of every face again, half a second for the
// CJK collections in each process that sets text. Fontconfig makes the
// application set with the first file it scans, and a file the cache does not
// hold is scanned too.
bool addAppFontFile(FcConfig* config, FcConfig* system, const std::string& file) {
  FcFontSet* application = FcConfigGetFonts(config, FcSetApplication);
  FcFontSet* cached = system ? FcConfigGetFonts(system, FcSetSystem) : nullptr;
  std::vector<FcPattern*> faces;
  for (int i = 0; application && cached && i < cached->nfont; ++i)
    if (text(cached->fonts[i], FC_FILE) == file) faces.push_back(cached->fonts[i]);
  if (faces.empty()) return FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
  for (FcPattern* face : faces) {
    FcPatternReference(face);
    if (!FcFontSetAdd(application, face)) {
      FcPatternDestroy(face);
      return false;
    }
  }
  return true;
}

// The table's lines "AskedName StandInName"; "*" names the default stand-in.
std::vector<std::pair<std::string, std::string>> readTable(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> rows;
  std::ifstream in(path);
  if (!in) warnFontSetup("cannot read the font table \"" + path + "\"");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string asked, standIn;
    if (!(words >> asked) || asked[0] == '#' || !(words >> standIn)) continue;
    rows.emplace_back(asked, standIn);
  }
  return rows;
}

Engine* build() {
  auto* engine = new Engine;
  const char* configured = std::getenv("QOR_UIKIT_FONT_TABLE");
  const auto rows = readTable(configured && *configured ? configured : nearestResourcePath("uikit/fonts.conf"));

  // The stand-in faces are found among the installed ones once; text then
  // sees a configuration that holds their files and nothing else.
  std::map<std::string, Face> installed;
  std::map<std::string, std::string> fileOf;
  FcConfig* system = FcInitLoadConfigAndFonts();
  if (system) {
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    if (FcFontSet* set = FcFontList(system, all, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcPattern* face = set->fonts[i];
        const std::string name = text(face, FC_POSTSCRIPT_NAME);
        if (name.empty() || installed.count(name)) continue;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        installed[name] = Face{name, text(face, FC_FAMILY), weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN};
        fileOf[name] = text(face, FC_FILE);
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
  }

  FcConfig* config = FcConfigCreate();
  int added = 0;
  std::map<std::string, bool> files;
  for (const auto& [asked, standIn] : rows) {
    auto face = installed.find(standIn);
    if (face == installed.end()) {
      warnFontSetup("\"" + standIn + "\" for \"" + asked + "\" is not installed");
      continue;
    }
    if (asked == "*") engine->fallback = face->second;
    else engine->table[asked] = face->second;
    const std::string& file = fileOf[standIn];
    if (!files[file] && addAppFontFile(config, system, file)) ++added;
    files[file] = true;
  }
  if (system) FcConfigDestroy(system);
  if (engine->fallback.postscriptName.empty() && !engine->table.empty()) engine->fallback = engine->table.begin()->second;

  engine->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (added > 0) {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(engine->fontMap), config);
  } else {
    warnFontSetup("no face of the font table is installed; text uses the system's fonts");
  }
  FcConfigDestroy(config);
  engine->context = pango_font_map_create_context(engine->fontMap);
  // Unhinted outlines and metrics: widths do not depend on the scale drawn at.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(engine->context, options);
  cairo_font_options_destroy(options);
  // One point is one unit of user space.
  pango_cairo_context_set_resolution(engine->context, 72);
  pango_context_set_round_glyph_positions(engine->context, FALSE);
  return engine;
}

Engine& engine() {
  static Engine* const shared = build();
  return *shared;
}

}  // namespace

std::recursive_mutex& lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

PangoContext* context() { return engine().context; }

const Face* faceForName(const std::string& name) {
  const auto& table = engine().table;
  auto it = table.find(name);
  return it == table.end() ? nullptr : &it->second;
}

const Face& defaultFace() { return engine().fallback; }

PangoFontDescription* describe(const UIFont& font) {
  std::vector<const Face*> faces;
  for (const std::string& name : font.fontDescriptor()->faceNames()) {
    if (const Face* face = faceForName(name)) faces.push_back(face);
  }
  if (faces.empty()) faces.push_back(&defaultFace());
  std::string families;
  for (const Face* face : faces) {
    if (families.find(face->family) != std::string::npos) continue;
    if (!families.empty()) families += ",";
    families += face->family;
  }
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, families.c_str());
  pango_font_description_set_weight(description, faces.front()->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, faces.front()->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  const double size = std::isfinite(font.pointSize()) ? std::clamp(font.pointSize(), 0.0, 10000.0) : 0.0;
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

}  // namespace textengine
