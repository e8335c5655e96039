#pragma once

#include "engine/math/FormulaNode.h"

namespace veltrix::latex {

// The character the math fonts draw for a character of formula text: first
// what keyboards and input methods type is normalised (a hyphen to a minus
// sign, quotes to primes, full-width and CJK punctuation to ASCII), then
// letters and digits move to the mathematical alphabet of the font style.
char32_t substitute_math_symbol(char32_t code_point, FontStyle style);

}  // namespace veltrix::latex
