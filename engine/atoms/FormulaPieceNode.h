#pragma once

#include <cstdint>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/Node.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/StyleResolution.h"

namespace veltrix::atoms {

// One top-level element of an inline formula, as a line shows it: the formula
// node, a copy of its resolved style (with its own font reference) and the laid-out
// piece. Kind byte 6. The first piece stands for the start of the formula's
// source, the last for its end.
class FormulaPieceNode final : public model::EntityContentNode {
 public:
  static constexpr uint8_t kKindByte = 6;
  enum PieceFlag : uint8_t { kFirstPiece = 1, kLastPiece = 2 };

  FormulaPieceNode(utility::IntrusivePtr<model::EntityContentNode> source, const model::ResolvedStyle& style,
                   utility::IntrusivePtr<layout::TextualLikeNode> piece, uint8_t piece_flags)
      : EntityContentNode(kKindByte),
        source(std::move(source)),
        style(style),
        piece(std::move(piece)),
        piece_flags(piece_flags) {}

  utility::IntrusivePtr<model::EntityContentNode> source;
  model::ResolvedStyle style;
  // A top-level atom of the laid-out formula, out of its list: a line draws it
  // as it stands, without laying it out again.
  utility::IntrusivePtr<layout::TextualLikeNode> piece;
  uint8_t piece_flags;
};

}  // namespace veltrix::atoms
