/*
 * Wraps one engine font and answers questions about it by asking the engine each time, keeping no
 * state but the handle it releases on destruction. New fonts are made through the four-argument
 * fontWithName, which first registers the main bundle's fonts once per process. Platform fonts are
 * translated into a list of installed face names before they get there. Copies and resized fonts
 * are rebuilt from the font's own name, resolution and scale.
 */
#include "vxkit/VXFont.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "vxkit/VXLog.h"

namespace {

// Cut toward zero; anything below 1, not finite or beyond 32 bits becomes 0,
// which the engine refuses, so a hostile size cannot overflow its pixel size.
uint64_t engineInteger(double value) {
  // The first test is negated so that NaN, which fails every comparison, is caught too. Both
  // limits are tested before the cast because converting a double that does not fit is undefined.
  // 12.9 gives 12, 0.5 gives 0 and 4294967296 gives 0.
  if (!(value >= 1.0) || value >= 4294967296.0) return 0;
  return static_cast<uint64_t>(value);
}

// Building a std::string from a null pointer is undefined, so null becomes nullopt first.
std::optional<std::string> engineString(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

void registerMainBundleFontsOnce() {
  static std::once_flag once;
  // Threads that arrive during the first run wait until it has finished. Nothing called in here
  // may make a VXFont, as fontWithName would enter the same flag again and wait on itself.
  std::call_once(once, [] {
    if (Ref<NSBundle> bundle = NSBundle::mainBundle()) VXFont::registerAppFontsOfBundle(*bundle);
  });
}

}  // namespace

Ref<VXFont> VXFont::fontWithName(const std::string& name, double size, double deviceResolution, double backingScale) {
  // Has to precede the creation, since the name may belong to a font that only the bundle
  // supplies.
  registerMainBundleFontsOnce();
  // Each number is cut on its own: size 12.7 at resolution 72 and scale 2 reaches the engine as
  // 12, 72 and 2.
  VTFont* font = VTFontCreateWithName(name.c_str(), engineInteger(size), engineInteger(deviceResolution),
                                      engineInteger(backingScale));
  if (font == nullptr) return nullptr;
  return std::make_shared<VXFont>(font);
}

Ref<VXFont> VXFont::fontWithName(const std::string& name, double size) {
  // The scale is read now and fixed in the font; a later change of screen scale does not alter it.
  return fontWithName(name, size, currentDeviceResolution(), currentBackingScale());
}

VXFont::~VXFont() {
  if (font_ != nullptr) VTRelease(font_);
}

Ref<VXFont> VXFont::fontWithSize(double size) const {
  // Can return nullptr although this font is valid, for example with a size of 0.4.
  return fontWithName(fontName(), size, deviceResolution(), backingScale());
}

// The sizes read back are already whole numbers, so cutting them again changes nothing.
Ref<VXFont> VXFont::copy() const { return fontWithName(fontName(), pointSize(), deviceResolution(), backingScale()); }

bool VXFont::isEqual(const VXFont& other) const {
  return fontName() == other.fontName() && pointSize() == other.pointSize() &&
         deviceResolution() == other.deviceResolution() && backingScale() == other.backingScale();
}

uint64_t VXFont::hash() const {
  // Uses the same four values as isEqual, so equal fonts hash alike; a value added to one must be
  // added to the other. XOR ignores order, so two fonts with point size and scale swapped share a
  // hash and isEqual tells them apart.
  return std::hash<std::string>{}(fontName()) ^ VTFontGetPointSize(font_) ^ VTFontGetDeviceResolution(font_) ^
         VTFontGetBackingScale(font_);
}

std::string VXFont::description() const {
  char size[64];
  // Prints six decimals, so 12 appears as 12.000000. Sizes passed by fontWithName stay below 2^32,
  // at most 17 characters here, well inside the buffer.
  std::snprintf(size, sizeof size, "%lf", pointSize());
  return "VXFont<fontName=\"" + fontName() + "\",pointSize=" + size + ">";
}

// A missing name becomes an empty string here, unlike the optional names below, because comparing,
// hashing and rebuilding a font need a plain string.
std::string VXFont::fontName() const { return engineString(VTFontGetName(font_)).value_or(""); }
std::optional<std::string> VXFont::familyName() const { return engineString(VTFontGetFamilyName(font_)); }
std::optional<std::string> VXFont::styleName() const { return engineString(VTFontGetStyleName(font_)); }
std::optional<std::string> VXFont::postscriptName() const { return engineString(VTFontGetPostScriptName(font_)); }
double VXFont::pointSize() const { return static_cast<double>(VTFontGetPointSize(font_)); }
double VXFont::deviceResolution() const { return static_cast<double>(VTFontGetDeviceResolution(font_)); }
double VXFont::backingScale() const { return static_cast<double>(VTFontGetBackingScale(font_)); }
double VXFont::pixelSize() const { return static_cast<double>(VTFontGetPixelSize(font_)); }
bool VXFont::hasHorizontal() const { return VTFontHasHorizontal(font_); }
bool VXFont::hasVertical() const { return VTFontHasVertical(font_); }
bool VXFont::hasColorGlyphs() const { return VTFontHasColorGlyphs(font_); }
bool VXFont::isScalable() const { return VTFontIsScalable(font_); }
bool VXFont::isItalic() const { return VTFontIsItalic(font_); }
bool VXFont::isBold() const { return VTFontIsBold(font_); }
bool VXFont::isMonospace() const { return VTFontIsMonospace(font_); }

Ref<VXFont> VXFont::systemFontOfSize(double size) { return fontWithUIFont(*UIFont::systemFontOfSize(size)); }
Ref<VXFont> VXFont::boldSystemFontOfSize(double size) { return fontWithUIFont(*UIFont::boldSystemFontOfSize(size)); }
Ref<VXFont> VXFont::italicSystemFontOfSize(double size) {
  return fontWithUIFont(*UIFont::italicSystemFontOfSize(size));
}
double VXFont::systemFontSize() { return UIFont::systemFontSize(); }
// The platform has no small system size of its own; the phone design's is 12.
double VXFont::smallSystemFontSize() { return 12; }
double VXFont::labelFontSize() { return UIFont::labelFontSize(); }

double VXFont::currentBackingScale() { return UIScreen::mainScreen()->scale(); }

Ref<VXFont> VXFont::fontWithUIFont(const UIFont& font) {
  // The platform's names are aliases the engine does not know; the installed
  // faces standing in for them are what it can open.
  std::string names;
  // Joins the faces in their given order, the first being preferred: faces A and B give "A,B".
  for (const std::string& face : font.mappedFaceNames()) {
    if (!names.empty()) names += ",";
    names += face;
  }
  // With no mapped face, the platform's own name is still tried; if the engine does not know it,
  // the result is nullptr.
  if (names.empty()) names = font.fontName();
  return fontWithName(names, font.pointSize());
}

Ref<VXFont> VXFont::fontWithArbitraryFont(const Ref<NSObject>& font) {
  // A kit font comes back as the same object, keeping its own resolution and scale. A null
  // argument fails both casts and ends in nullptr.
  if (auto kit = std::dynamic_pointer_cast<VXFont>(font)) return kit;
  if (auto platform = std::dynamic_pointer_cast<UIFont>(font)) return fontWithUIFont(*platform);
  return nullptr;
}

void VXFont::registerFontAtPath(const std::string& path) { VTFontRegisterFontAtPath(path.c_str()); }

void VXFont::insertSystemFallbackFontAtPath(const std::string& path) {
  VTFontInsertSystemFallbackFontAtPath(path.c_str());
}

void VXFont::registerAppFontsOfBundle(const NSBundle& bundle) {
  const Value* list = bundle.infoDictionary().find("UIAppFonts");
  // A bundle without the key, or with something other than a list there, simply has nothing to
  // register and is not logged.
  if (list == nullptr || !list->isArray()) return;
  for (const Value& item : list->arrayItems()) {
    // An entry that is not a string gets a name only for the log line; its path stays empty, so it
    // is skipped like a file that cannot be found.
    std::string name = item.isString() ? item.string() : item.description();
    std::string path = item.isString() ? bundle.pathForResource(name, "") : std::string();
    if (path.empty()) {
      VXLog("Failed to locate font named \"%s\".", name.c_str());
      continue;
    }
    registerFontAtPath(path);
  }
}
