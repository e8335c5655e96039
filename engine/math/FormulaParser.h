#pragma once

#include "engine/math/Formula.h"

namespace veltrix::latex {

// Parses the formula's source with its `delimited` flag. On success the tree
// replaces any earlier root and the result is true; on failure the formula is
// left as it was. A source that nests deeper than kMaxFormulaDepth fails.
bool parse_latex(FormulaData& formula);

}  // namespace veltrix::latex
