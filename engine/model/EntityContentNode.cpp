/*
 * Gives access to the parts that only some node kinds have, and turns a caller's image sizes into
 * whole numbers; both accessors go by the kind bits and return a pointer into the node itself, so
 * it is good only while the node lives.
 */
#include "engine/model/EntityContentNode.h"

#include <cmath>
#include <limits>

namespace veltrix::model {

const NodeList* children_of(const EntityContentNode& node) {
  switch (node.kind()) {
    case EntityContentKind::Concatenation:
    case EntityContentKind::StyledContainer:
      return &static_cast<const EntityContainerNode&>(node).children;
    default:
      return nullptr;
  }
}

const CharacterRange* range_of(const EntityContentNode& node) {
  switch (node.kind()) {
    case EntityContentKind::Text:
      return &static_cast<const EntityTextNode&>(node).range;
    case EntityContentKind::LaTeX:
      return &static_cast<const EntityLaTeXNode&>(node).range;
    default:
      return nullptr;
  }
}

uint64_t image_dimension(double value) {
  if (!(value > 0.0)) return 0;  // negatives and NaN
  // Any positive fraction rounds up, so 0.2 gives 1 and 2.1 gives 3.
  double rounded = std::ceil(value);
  // Sizes beyond what 64 bits hold are nonsense from the caller; keep them finite.
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(rounded);
}

}  // namespace veltrix::model
