#pragma once

#include <cstdint>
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

// Lays a parsed formula out into rows under `root` (which must have no
// children) with the set's fonts. Returns the widest row's width and the sum of
// the rows' heights. The maximum width does not change the layout.
std::pair<double, double> layout_formula(const Formula& formula, MathFontSet& font_set, double maximum_width,
                                         layout::Node& root);

}  // namespace veltrix::latex
