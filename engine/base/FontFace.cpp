/*
 * Opens one face of a mapped font file through FreeType and answers glyph queries in em units, or
 * with outlines at a pixel size. The constructor opens the face, turns away unsuitable ones, then
 * computes metrics and flags; a null face_ marks a closed face, for which queries return zero or
 * null. Public lookups go through caches whose loaders call the private load methods. Those
 * methods take the FreeType lock themselves, so they must not be called with it held. The lock
 * comes from the shared context and so serialises work across faces.
 */
#include "engine/base/FontFace.h"

#include <cctype>
#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include "engine/base/FreeTypeContext.h"

namespace veltrix::font {

FontFace::FontFace(utility::IntrusivePtr<utility::MappedFile> mapping, bool horizontal, uint64_t faceIndex)
    : mapping_(std::move(mapping)),
      horizontal_(horizontal),
      faceIndex_(faceIndex),
      glyphIndexCache_([this](uint32_t codePoint) { return load_glyph_index(codePoint); }),
      glyphMetricsCache_([this](uint32_t glyph) { return load_glyph_metrics(glyph); }),
      advanceCache_([this](uint32_t glyph) { return load_advance(glyph); }),
      kerningCache_([this](utility::GlyphPair pair) { return load_kerning(pair); }),
      outlineRecordCache_([](uint32_t) { return utility::make_intrusive<GlyphOutlineRecord>(); }),
      freeTypeLock_(&FreeTypeContext::shared().lock) {
  // Runs in the body, once all members exist: computing the metrics already uses the glyph caches
  // and the lock pointer.
  open();
}

FontFace::~FontFace() {
  // The face is closed in the destructor's body, before mapping_ is destroyed, because FreeType
  // reads a memory face straight from the mapped bytes.
  if (face_ == nullptr) return;
  // Closing a face changes the library's lists, so it waits for other FreeType work.
  std::lock_guard guard(*freeTypeLock_);
  FT_Done_Face(face_);
}

void FontFace::open() {
  FreeTypeContext& context = FreeTypeContext::shared();
  if (face_ != nullptr || context.library == nullptr || !mapping_ || mapping_->address() == nullptr ||
      mapping_->length() == 0) {
    return;
  }
  {
    // Held for the open call only. The glyph lookups in compute_metrics take this same lock, so it
    // has to be free again by then.
    std::lock_guard guard(*freeTypeLock_);
    if (FT_New_Memory_Face(context.library, static_cast<const FT_Byte*>(mapping_->address()),
                           FT_Long(mapping_->length()), FT_Long(faceIndex_), &face_) != 0) {
      face_ = nullptr;
      return;
    }
  }
  if (refuses()) {
    std::lock_guard guard(*freeTypeLock_);
    FT_Done_Face(face_);
    face_ = nullptr;
    return;
  }
  // Must follow refuses(), which selects the Unicode character map that has_glyph depends on and
  // rules out faces without a usable em size.
  compute_metrics();
  const FT_Long ftFlags = face_->face_flags;
  const FT_Long style = face_->style_flags;
  // Every face that reaches this point has the scalable bit set and the strikes bit clear. The
  // horizontal and vertical bits tell which metrics the file offers, not the direction chosen for
  // this object.
  flags_ = uint8_t((ftFlags & FT_FACE_FLAG_SCALABLE ? kFontFaceScalable : 0) |
                   (ftFlags & FT_FACE_FLAG_FIXED_SIZES ? kFontFaceHasStrikes : 0) |
                   (ftFlags & FT_FACE_FLAG_FIXED_WIDTH ? kFontFaceMonospace : 0) |
                   (ftFlags & FT_FACE_FLAG_HORIZONTAL ? kFontFaceHasHorizontalMetrics : 0) |
                   (ftFlags & FT_FACE_FLAG_VERTICAL ? kFontFaceHasVerticalMetrics : 0) |
                   (ftFlags & FT_FACE_FLAG_KERNING ? kFontFaceHasKerning : 0) |
                   (style & FT_STYLE_FLAG_ITALIC ? kFontFaceItalic : 0) | (style & FT_STYLE_FLAG_BOLD ? kFontFaceBold : 0));
}

bool FontFace::refuses() {
  // Only outline faces without strikes are used: the engine draws every glyph
  // from its outline, never from a bitmap.
  if (FT_IS_SCALABLE(face_) && FT_HAS_FIXED_SIZES(face_)) return true;
  // A tricky face only gets its proper shapes by running its own hinting instructions, which the
  // unscaled loads used for metrics do not do.
  if (FT_IS_TRICKY(face_)) return true;
  if (horizontal_ && !FT_HAS_HORIZONTAL(face_)) return true;
  if (!horizontal_ && !FT_HAS_VERTICAL(face_)) return true;
  if (FT_HAS_FIXED_SIZES(face_)) return true;
  if (!FT_IS_SCALABLE(face_)) return true;  // no outlines: units per em would be meaningless
  // More than a test: on success it leaves the Unicode map selected, and later FT_Get_Char_Index
  // calls rely on that.
  return FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0;
}

void FontFace::compute_metrics() {
  // Held as a double so that the divisions below keep their fractions. With 1000 units per em, an
  // ascender of 800 becomes 0.8.
  const double units = face_->units_per_EM;
  FontMetrics& m = metrics_;
  m.units_per_em = face_->units_per_EM;
  m.bbox_x = face_->bbox.xMin / units;
  m.bbox_y = face_->bbox.yMin / units;
  m.bbox_width = (face_->bbox.xMax - face_->bbox.xMin) / units;
  m.bbox_height = (face_->bbox.yMax - face_->bbox.yMin) / units;
  m.ascender = face_->ascender / units;
  // FreeType gives the descender as negative below the baseline; it is stored as a positive depth,
  // -200 of 1000 becoming 0.2.
  m.descender = std::fabs(face_->descender / units);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
    m.line_gap = os2->sTypoLineGap / units;
    m.line_height = m.ascender + m.descender + m.line_gap;
  } else {
    // Without an OS/2 table the gap is what remains of the face's height: 1.2 less 0.8 and 0.2
    // leaves 0.2. It turns negative when the height is smaller than ascender plus descender.
    m.line_height = face_->height / units;
    m.line_gap = m.line_height - m.ascender - m.descender;
  }
  m.internal_leading = m.ascender + m.descender - 1;
  // Cap height and x-height are measured from the boxes of "I" and "x", and are 0 when the face
  // lacks the letter.
  const uint32_t capital = has_glyph(0x49);
  m.cap_height = capital != 0 ? glyph_metrics(capital).height : 0;
  const uint32_t small = has_glyph(0x78);
  m.x_height = small != 0 ? glyph_metrics(small).height : 0;
  PS_FontInfoRec info;
  if (FT_Get_PS_Font_Info(face_, &info) == 0) {
    // The angle is 16.16 fixed point in degrees. The casts keep the low 32 bits as a signed value,
    // so 0xFFF40000 reads as -786432, which is -12 degrees or about -0.209 radians.
    m.italic_angle = double(int32_t(uint32_t(info.italic_angle))) * (1.0 / 65536.0) * M_PI / 180.0;
  }
  m.max_advance_width = face_->max_advance_width / units;
  m.max_advance_height = face_->max_advance_height / units;
  m.underline_position = face_->underline_position / units;
  m.underline_thickness = face_->underline_thickness / units;
}

uint32_t FontFace::load_glyph_index(uint32_t codePoint) {
  if (face_ == nullptr) return 0;
  std::lock_guard guard(*freeTypeLock_);
  return FT_Get_Char_Index(face_, codePoint);
}

GlyphMetrics FontFace::load_glyph_metrics(uint32_t glyph) {
  if (face_ == nullptr) return {};
  // No lock is taken here; read_glyph_metrics takes it, so it is held only if the memo calls the
  // reader.
  return glyphMetricsMemo_.get(glyph, [&] { return read_glyph_metrics(glyph); });
}

GlyphMetrics FontFace::read_glyph_metrics(uint32_t glyph) {
  std::lock_guard guard(*freeTypeLock_);
  // Unscaled loading yields font units, independent of the pixel size load_outline last set. The
  // glyph slot belongs to the face and the next load overwrites it, so its values are read under
  // the lock.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0 || face_->glyph == nullptr) return {};
  const double units = face_->units_per_EM;
  const FT_Glyph_Metrics& g = face_->glyph->metrics;
  if (horizontal_) return {g.width / units, g.height / units, g.horiBearingX / units, g.horiBearingY / units};
  return {g.width / units, g.height / units, g.vertBearingX / units, g.vertBearingY / units};
}

double FontFace::load_advance(uint32_t glyph) {
  if (face_ == nullptr) return 0;
  return advanceMemo_.get(glyph, [&] { return read_advance(glyph); });
}

double FontFace::read_advance(uint32_t glyph) {
  std::lock_guard guard(*freeTypeLock_);
  FT_Fixed advance = 0;
  // With no scaling the advance comes back in font units, so 1024 in a face of 2048 units per em
  // gives 0.5. The vertical flag selects the advance down the line instead of across it.
  const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | (horizontal_ ? 0 : FT_LOAD_VERTICAL_LAYOUT);
  if (FT_Get_Advance(face_, glyph, flags, &advance) != 0) return 0;
  return advance / double(face_->units_per_EM);
}

double FontFace::load_kerning(utility::GlyphPair pair) {
  if (face_ == nullptr) return 0;
  std::lock_guard guard(*freeTypeLock_);
  FT_Vector kerning{0, 0};
  if (FT_Get_Kerning(face_, pair.left, pair.right, FT_KERNING_UNSCALED, &kerning) != 0) return 0;
  // Unscaled kerning is in font units and usually negative for a tightened pair: -80 of 1000 gives
  // -0.08. A failed query counts as no kerning.
  return (horizontal_ ? kerning.x : kerning.y) / double(face_->units_per_EM);
}

const char* FontFace::postscript_name() {
  if (face_ == nullptr) return nullptr;
  std::lock_guard guard(*freeTypeLock_);
  if (!postscriptNameSearched_) {
    // Set whatever the outcome, so a face without a name is searched once only. The string is not
    // written again afterwards, which keeps the returned pointer valid for the life of the face.
    postscriptNameSearched_ = true;
    postscriptNameFound_ = find_postscript_name();
  }
  return postscriptNameFound_ ? postscriptName_.c_str() : nullptr;
}

// Expects the caller to hold the FreeType lock. When FreeType offers no name, it scans the name
// table for a PostScript name in the two Simplified Chinese record forms accepted below.
bool FontFace::find_postscript_name() {
  if (const char* name = FT_Get_Postscript_Name(face_)) {
    postscriptName_ = name;
    return true;
  }
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face_);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName record;
    if (FT_Get_Sfnt_Name(face_, i, &record) != 0 || record.name_id != TT_NAME_ID_PS_NAME || record.string_len == 0) {
      continue;
    }
    std::string text;
    if (record.platform_id == TT_PLATFORM_MACINTOSH && record.encoding_id == TT_MAC_ID_ROMAN &&
        record.language_id == TT_MAC_LANGID_CHINESE_SIMPLIFIED) {
      // Name table strings carry a length and no terminator, so the length is passed explicitly.
      text.assign(reinterpret_cast<const char*>(record.string), record.string_len);
    } else if (record.platform_id == TT_PLATFORM_MICROSOFT && record.encoding_id == TT_MS_ID_UNICODE_CS &&
               record.language_id == TT_MS_LANGID_CHINESE_PRC && record.string_len % 2 == 0) {
      // Two bytes, high one first, form each character: 00 41 gives "A". The even-length condition
      // above keeps k + 1 inside the string.
      for (FT_UInt k = 0; k < record.string_len; k += 2) {
        text.push_back(char((record.string[k] << 8) | record.string[k + 1]));
      }
    } else {
      continue;
    }
    bool printable = true;
    // The unsigned char matters, as std::isprint is undefined for negative values. A name with an
    // unprintable byte is dropped and the scan moves on to the next record.
    for (unsigned char c : text) printable = printable && std::isprint(c);
    if (!printable) continue;
    postscriptName_ = std::move(text);
    return true;
  }
  return false;
}

const char* FontFace::family_name() const { return face_ ? face_->family_name : nullptr; }

const char* FontFace::style_name() const { return face_ ? face_->style_name : nullptr; }

uint64_t FontFace::face_count() const { return face_ ? uint64_t(face_->num_faces) : 0; }

utility::IntrusivePtr<GlyphOutline> FontFace::load_outline(uint32_t glyph, uint64_t pixelSize) {
  if (face_ == nullptr) return nullptr;
  std::lock_guard guard(*freeTypeLock_);
  // The size is state of the shared face, so it is set only when it differs from the last one,
  // under the lock that also covers the load. A width of 0 tells FreeType to use the height for
  // both.
  if (outlinePixelSize_ != pixelSize) {
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize));
    outlinePixelSize_ = pixelSize;
  }
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_LIGHT) != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return nullptr;
  }
  // Built while the lock is still held, because the next load on this face reuses the slot's
  // outline.
  return utility::make_intrusive<GlyphOutline>(face_->glyph->outline);
}

utility::IntrusivePtr<GlyphOutline> FontFace::glyph_outline(uint32_t glyph, uint64_t pixelSize) {
  utility::IntrusivePtr<GlyphOutlineRecord> record = outline_record(glyph);
  // The loader takes the FreeType lock itself, so callers must not already hold it.
  return record->outline_for(pixelSize, [&] { return load_outline(glyph, pixelSize); });
}

}  // namespace veltrix::font
