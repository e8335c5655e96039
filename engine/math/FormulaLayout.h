#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Node.h"
#include "engine/math/Formula.h"
#include "engine/math/MathFontSet.h"

namespace veltrix::latex {

// Decodes UTF-8 as the reference converter does (trailing bytes unchecked,
// overlong forms accepted). Values past U+10FFFF, surrogates and sequences cut
// by the end of the span become U+FFFD, each with a warning in the engine log.
void convert_utf8_to_utf32(std::string_view bytes, std::vector<uint32_t>& out);

class FormulaLayoutVisitor;

// The node operations of one layout pass over a root, for building rows atom
// by atom: `visit` appends what a formula node lays out to, `append_node`
// appends a node (the first one makes a row with its strut), `take_last_node`
// takes the newest node back (an emptied row goes, and the row before is searched).
class FormulaLayoutSession {
 public:
  FormulaLayoutSession(const Formula& formula, MathFontSet& font_set, layout::Node& root);
  ~FormulaLayoutSession();
  void visit(const FormulaNode& node);
  void append_node(utility::IntrusivePtr<layout::Node> node);
  utility::IntrusivePtr<layout::Node> take_last_node();

 private:
  std::unique_ptr<FormulaLayoutVisitor> visitor_;
};

// Lays a parsed formula out into rows under `root` (which must have no
// children) with the set's fonts. Returns the widest row's width and the sum of
// the rows' heights. The maximum width does not change the layout.
std::pair<double, double> layout_formula(const Formula& formula, MathFontSet& font_set, double maximum_width,
                                         layout::Node& root);

}  // namespace veltrix::latex
