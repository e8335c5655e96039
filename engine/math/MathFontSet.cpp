#include "engine/math/MathFontSet.h"

namespace veltrix::latex {

utility::IntrusivePtr<MathFontSet> font_set_for(uint64_t pointSize, uint64_t deviceResolution,
                                                uint64_t backingScale) {
  // One set per thread: formulas of a paragraph share their text's size.
  thread_local utility::IntrusivePtr<MathFontSet> cached;
  if (!cached || cached->point_size() != pointSize || cached->device_resolution() != deviceResolution ||
      cached->backing_scale() != backingScale) {
    cached = utility::make_intrusive<MathFontSet>(pointSize, deviceResolution, backingScale);
  }
  return cached;
}

}  // namespace veltrix::latex
