#pragma once

namespace veltrix::latex {

// The atom classes of a character, which decide the space around a
// one-character atom.
bool is_opening_symbol(char32_t code_point);
bool is_closing_symbol(char32_t code_point);
bool is_operator_symbol(char32_t code_point);
bool is_binary_sign(char32_t code_point);
bool is_punctuation_symbol(char32_t code_point);

// Space an atom asks for around itself, in em. Neighbours are set apart by the
// larger of the two margins that face each other.
struct SymbolMargins {
  double top = 0, right = 0, bottom = 0, left = 0;
};

// Operators 0.25 em on both sides, openings on the left, closings and
// punctuation on the right, everything else none.
SymbolMargins symbol_margins(char32_t code_point);

}  // namespace veltrix::latex
