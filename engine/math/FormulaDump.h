#pragma once

#include <string>
#include <string_view>

#include "engine/math/FormulaNode.h"

namespace veltrix::latex {

// The tree as indented text for diagnostics, one node or block a line, two
// spaces a level; leaf text is copied byte for byte from the source.
std::string dump_formula(const FormulaNode& root, std::string_view source);

}  // namespace veltrix::latex
