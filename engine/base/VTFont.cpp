/*
 * Implements the font interface functions on top of the shared font registry. Creation splits a
 * comma-separated name list, opens a sized face for each part and joins them into one chain, in
 * order, held by a new VTFont. The queries check the object's type and then read the first face of
 * that chain; the full name comes from the VTFont itself. The registration functions act on the
 * same registry that creation searches.
 */
#include "engine/base/VTFont.h"

#include <mutex>

#include "engine/base/FontRegistry.h"
#include "engine/base/Logger.h"

using veltrix::font::Font;
using veltrix::font::FontChain;
using veltrix::font::FontChainEntry;
using veltrix::font::FontRegistry;
using veltrix::font::SizedFontFace;

namespace {

VELTRIX_DEFINE_TYPE_ID(kFontTypeID);

void warn(const std::string& message) { veltrix::utility::Logger::default_logger()->log(4, "%s", message.c_str()); }

// The first sized face of a checked font.
SizedFontFace& first_face(VTFont* font) {
  veltrix::utility::check_object_type(font, kFontTypeID);
  return font->font().sized_face(0);
}

// Flags are read without the face's lock, unlike the three name queries.
uint8_t first_flags(VTFont* font) { return first_face(font).face().flags(); }

}  // namespace

VTFont::VTFont(std::string name, veltrix::utility::IntrusivePtr<Font> font)
    : name_(std::move(name)), font_(std::move(font)) {}

VTTypeID VTFont::type_id() const { return kFontTypeID; }

VTTypeID VTFontGetTypeID() { return kFontTypeID; }

VTFont* VTFontCreateWithName(const char* name, uint64_t pointSize, uint64_t deviceResolution, uint64_t backingScale) {
  // Tested before anything else, since building a std::string from a null pointer is undefined.
  if (name == nullptr || pointSize == 0 || deviceResolution == 0 || backingScale == 0) return nullptr;
  // Unchecked, the product wraps around and the font measures nonsense.
  if (!SizedFontFace::pixel_size_fits(pointSize, deviceResolution, backingScale)) {
    warn("VTFontCreateWithName: The pixel size of point size " + std::to_string(pointSize) + ", resolution " +
         std::to_string(deviceResolution) + " and backing scale " + std::to_string(backingScale) +
         " does not fit.");
    return nullptr;
  }
  const std::string whole = name;
  if (whole.empty()) {
    warn("VTFontCreateWithName: Empty font name.");
    return nullptr;
  }
  FontRegistry& registry = FontRegistry::shared();
  FontChain chain;
  size_t start = 0;
  // Each pass takes the text up to the next comma. For "A,B" the comma is at 1, so the first pass
  // yields "A" and the next starts at 2 and yields "B". A trailing comma as in "A," leaves an
  // empty last part and is refused. Spaces are kept, so "A, B" looks up " B".
  while (true) {
    const size_t comma = whole.find(',', start);
    const std::string subName = whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (subName.empty()) {
      warn("VTFontCreateWithName: Empty sub-font postscript name.");
      return nullptr;
    }
    auto face = registry.find_face(subName.c_str(), true, pointSize, deviceResolution, backingScale);
    if (!face) {
      warn("VTFontCreateWithName: Failed to open sub-font \"" + subName + "\".");
      // One face that fails gives up the whole font; the faces gathered so far go with the local
      // chain.
      return nullptr;
    }
    chain.push_back(FontChainEntry{veltrix::utility::CodePointSet(true), std::move(face)});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  auto font = veltrix::utility::make_intrusive<Font>(std::move(chain), true);
  // The new object's count is already 1, and that reference passes to the caller, who ends it with
  // VTRelease.
  return new VTFont(whole, std::move(font));
}

// The pointer refers to the font's own string and is valid only while the font lives.
const char* VTFontGetName(VTFont* font) {
  veltrix::utility::check_object_type(font, kFontTypeID);
  return font->name().c_str();
}

const char* VTFontGetFamilyName(VTFont* font) {
  SizedFontFace& face = first_face(font);
  // The lock is held for the lookup and released on return.
  std::lock_guard guard(face.lock());
  return face.face().family_name();
}

const char* VTFontGetStyleName(VTFont* font) {
  SizedFontFace& face = first_face(font);
  std::lock_guard guard(face.lock());
  return face.face().style_name();
}

const char* VTFontGetPostScriptName(VTFont* font) {
  SizedFontFace& face = first_face(font);
  std::lock_guard guard(face.lock());
  return face.face().postscript_name();
}

uint64_t VTFontGetPointSize(VTFont* font) { return first_face(font).point_size(); }
uint64_t VTFontGetDeviceResolution(VTFont* font) { return first_face(font).device_resolution(); }
uint64_t VTFontGetBackingScale(VTFont* font) { return first_face(font).backing_scale(); }
uint64_t VTFontGetPixelSize(VTFont* font) { return first_face(font).pixel_size(); }

// In this and the following queries the masked bit converts to bool, any nonzero value giving
// true.
bool VTFontHasHorizontal(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceHasHorizontalMetrics; }
bool VTFontHasVertical(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceHasVerticalMetrics; }
bool VTFontHasColorGlyphs(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceHasStrikes; }
bool VTFontIsScalable(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceScalable; }
bool VTFontIsItalic(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceItalic; }
bool VTFontIsBold(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceBold; }
bool VTFontIsMonospace(VTFont* font) { return first_flags(font) & veltrix::font::kFontFaceMonospace; }

void VTFontRegisterFontAtPath(const char* path) { FontRegistry::shared().register_font_at_path(path); }

void VTFontInsertSystemFallbackFontAtPath(const char* path) {
  FontRegistry::shared().insert_system_fallback_font_at_path(path);
}
