#pragma once

#include <cstdint>
#include <mutex>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SpinLock.h"
#include "engine/render/Path.h"

struct FT_Outline_;

namespace veltrix::font {

// The path of one glyph at one pixel size: pixels, origin at the glyph's origin
// on the baseline, y up.
class GlyphOutline : public graphics::Path, public utility::RefCountedObject {
 public:
  // Converts a FreeType outline (26.6 fixed point) into a path.
  explicit GlyphOutline(const FT_Outline_& outline);
};

// What a face keeps per glyph: the outline of the size asked for most, with a
// hit count that decides when another size takes its place. Shared between
// threads, so its fields change only under its lock.
class GlyphOutlineRecord : public utility::RefCountedObject {
 public:
  // The outline to hand out for a request at `pixelSize`; `load` makes a fresh
  // one when the kept outline has another size. Runs `load` under the record's
  // lock, so two threads asking at once leave one consistent record.
  template <typename Load>
  utility::IntrusivePtr<GlyphOutline> outline_for(uint64_t pixelSize, Load load) {
    std::lock_guard guard(lock_);
    const uint16_t tag = uint16_t(pixelSize);
    if (sizeTag_ == tag) {
      ++hits_;  // 16 bits, wraps after 65,535
      return outline_;
    }
    hits_ >>= 1;
    utility::IntrusivePtr<GlyphOutline> fresh = load();
    if (hits_ == 0) {
      outline_ = fresh;
      hits_ = 1;
      sizeTag_ = tag;
    }
    return fresh;
  }

  // The kept outline's size tag and hit count, for inspection.
  uint16_t size_tag() const {
    std::lock_guard guard(lock_);
    return sizeTag_;
  }
  uint16_t hits() const {
    std::lock_guard guard(lock_);
    return hits_;
  }

 private:
  mutable utility::SpinLock lock_;
  utility::IntrusivePtr<GlyphOutline> outline_;
  uint16_t sizeTag_ = 0;
  uint16_t hits_ = 0;
};

}  // namespace veltrix::font
