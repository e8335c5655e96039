#pragma once

#include <cstdint>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"

namespace veltrix::latex {

// The math fonts for one point size, device resolution and backing scale.
class MathFontSet : public utility::RefCountedObject {
 public:
  MathFontSet(uint64_t pointSize, uint64_t deviceResolution, uint64_t backingScale)
      : pointSize_(pointSize), deviceResolution_(deviceResolution), backingScale_(backingScale) {}

  uint64_t point_size() const { return pointSize_; }
  uint64_t device_resolution() const { return deviceResolution_; }
  uint64_t backing_scale() const { return backingScale_; }

 private:
  uint64_t pointSize_;
  uint64_t deviceResolution_;
  uint64_t backingScale_;
};

// The set for the three values: this thread's cached set when they match, else
// a new one that replaces it in the cache. Null when no set is available.
utility::IntrusivePtr<MathFontSet> font_set_for(uint64_t pointSize, uint64_t deviceResolution,
                                                uint64_t backingScale);

}  // namespace veltrix::latex
