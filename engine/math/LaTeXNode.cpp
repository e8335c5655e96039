#include "engine/math/LaTeXNode.h"

namespace veltrix::latex {

void LaTeXNode::layout_within(double /*maxWidth*/, double /*maxHeight*/) {}

std::vector<utility::IntrusivePtr<FormulaPiece>> LaTeXNode::detach_pieces() { return {}; }

utility::IntrusivePtr<LaTeXNode> create_latex_node(const utility::IntrusivePtr<Formula>& formula,
                                                   const utility::IntrusivePtr<MathFontSet>& fonts) {
  return utility::make_intrusive<LaTeXNode>(formula, fonts);
}

}  // namespace veltrix::latex
