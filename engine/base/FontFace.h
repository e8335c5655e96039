#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/FontMetrics.h"
#include "engine/base/GlyphMemo.h"
#include "engine/base/GlyphOutline.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/LoaderCache.h"
#include "engine/base/MappedFile.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SpinLock.h"

struct FT_FaceRec_;

namespace veltrix::font {

// One face of a mapped font file, opened with FreeType: its style flags, its
// metrics in em and cached per-glyph answers. Only outline faces without bitmap
// strikes, with a Unicode character map and metrics for their layout direction
// are opened; any other face stays closed. Shared by every size and font using
// it; thread-safe.
class FontFace : public utility::RefCountedObject {
 public:
  // Opens face `faceIndex` of the mapped bytes for horizontal or vertical layout.
  FontFace(utility::IntrusivePtr<utility::MappedFile> mapping, bool horizontal, uint64_t faceIndex);
  ~FontFace() override;

  // False when FreeType could not open the face or it was refused.
  bool is_open() const { return face_ != nullptr; }
  bool is_horizontal() const { return horizontal_; }
  uint64_t face_index() const { return faceIndex_; }
  const FontMetrics& metrics() const { return metrics_; }
  uint8_t flags() const { return flags_; }
  const utility::IntrusivePtr<utility::MappedFile>& mapping() const { return mapping_; }

  // Glyph index of a code point, 0 when the face has none.
  uint32_t has_glyph(uint32_t codePoint) { return glyphIndexCache_.lookup(codePoint); }
  // Width, height and bearings (for the layout direction) in em; 0s when the
  // glyph cannot be loaded.
  GlyphMetrics glyph_metrics(uint32_t glyph) { return glyphMetricsCache_.lookup(glyph); }
  // Advance along the layout direction in em.
  double advance(uint32_t glyph) { return advanceCache_.lookup(glyph); }
  // Kerning of a glyph pair along the layout direction in em.
  double kerning(uint32_t left, uint32_t right) { return kerningCache_.lookup({left, right}); }

  // The face's PostScript name, found on first request and kept; null for a
  // face that cannot name itself, which cannot be found by name.
  const char* postscript_name();
  // FreeType's family and style names; null when there are none. Callers hold
  // the lock of a sized face of this face.
  const char* family_name() const;
  const char* style_name() const;
  // FreeType's number of faces in this face's file.
  uint64_t face_count() const;

  // An outline of the glyph at the pixel size: the one the glyph's record keeps
  // when the size matches, else a freshly loaded one. Null when the glyph has
  // no outline.
  utility::IntrusivePtr<GlyphOutline> glyph_outline(uint32_t glyph, uint64_t pixelSize);
  // Loads the glyph's outline at the pixel size with light hinting.
  utility::IntrusivePtr<GlyphOutline> load_outline(uint32_t glyph, uint64_t pixelSize);
  // The outline record of a glyph (made empty on first request).
  utility::IntrusivePtr<GlyphOutlineRecord> outline_record(uint32_t glyph) { return outlineRecordCache_.lookup(glyph); }

 private:
  void open();
  bool refuses();
  void compute_metrics();
  bool find_postscript_name();

  uint32_t load_glyph_index(uint32_t codePoint);
  GlyphMetrics load_glyph_metrics(uint32_t glyph);
  GlyphMetrics read_glyph_metrics(uint32_t glyph);
  double load_advance(uint32_t glyph);
  double read_advance(uint32_t glyph);
  double load_kerning(utility::GlyphPair pair);

  FT_FaceRec_* face_ = nullptr;
  utility::IntrusivePtr<utility::MappedFile> mapping_;
  bool horizontal_;
  uint64_t faceIndex_;

  // Guarded by the FreeType lock.
  std::string postscriptName_;
  bool postscriptNameSearched_ = false;
  bool postscriptNameFound_ = false;
  uint64_t outlinePixelSize_ = 0;

  FontMetrics metrics_;
  uint8_t flags_ = 0;

  utility::LoaderCache<uint32_t, uint32_t> glyphIndexCache_;
  utility::LoaderCache<uint32_t, GlyphMetrics> glyphMetricsCache_;
  utility::LoaderCache<uint32_t, double> advanceCache_;
  utility::LoaderCache<utility::GlyphPair, double> kerningCache_;
  utility::LoaderCache<uint32_t, utility::IntrusivePtr<GlyphOutlineRecord>> outlineRecordCache_;
  GlyphMemo<GlyphMetrics> glyphMetricsMemo_;
  GlyphMemo<double> advanceMemo_;
  utility::SpinLock* freeTypeLock_;
};

}  // namespace veltrix::font
