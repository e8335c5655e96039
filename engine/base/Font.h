#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/CodePointSet.h"
#include "engine/base/FontMetrics.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/LoaderCache.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SizedFontFace.h"
#include "engine/base/SpinLock.h"

namespace veltrix::font {

// One link of a fallback chain: a sized face and the code points it may serve.
struct FontChainEntry {
  utility::CodePointSet coverage{true};  // every code point unless narrowed
  utility::IntrusivePtr<SizedFontFace> face;
};

using FontChain = std::vector<FontChainEntry>;

// What a style names: an ordered fallback chain of faces at one size. A code
// point is drawn by the first entry whose coverage holds it and whose face has
// a glyph for it. Carries the metrics of the whole chain in pixels. Immutable
// after construction apart from its caches; shared between threads.
class Font : public utility::RefCountedObject {
 public:
  // Takes the entries (the caller's list is left empty) and, when asked, appends
  // the system fallback faces for the first face's style. The chain must not
  // end up empty.
  Font(FontChain&& entries, bool addSystemFallbacks);

  // Index of the chain entry that draws the code point, -1 when none does. Cached.
  int64_t chain_index(uint32_t codePoint) { return chainIndexCache_.lookup(codePoint); }
  // The walk behind chain_index: the first entry covering the code point whose
  // face has a glyph for it.
  static int64_t face_index_for_code_point(const Font& font, uint32_t codePoint);

  size_t chain_size() const { return chain_.size(); }
  const FontChainEntry& entry(size_t index) const { return chain_[index]; }
  SizedFontFace& sized_face(size_t index) const { return *chain_[index].face; }

  // Metrics of the chain in pixels: the box holds the origin and every entry's
  // box; heights, gaps and thickness are the largest over the entries,
  // underline position the smallest (never above 0); units per em and italic
  // angle are the first face's. Both max advances hold the largest advance
  // along each entry's layout direction.
  const FontMetrics& metrics() const { return metrics_; }

  // Guards the glyph-run records that glyph measurement keeps in the font.
  utility::SpinLock& lock() const { return lock_; }

 private:
  void append_system_fallbacks();
  void finalize_metrics();

  FontChain chain_;
  FontMetrics metrics_;
  utility::LoaderCache<uint32_t, int64_t> chainIndexCache_;
  mutable utility::SpinLock lock_;
};

}  // namespace veltrix::font
