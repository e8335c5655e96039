#pragma once

#include <cstdint>

#include "engine/model/StyleResolution.h"

namespace veltrix::atoms {

// A stretch of the entity text with the style it is shown in: one per text
// node, split around detected links. The style holds its own font reference.
struct StyleRun {
  uint64_t start = 0;
  uint64_t length = 0;
  model::ResolvedStyle style;
};

}  // namespace veltrix::atoms
