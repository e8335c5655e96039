/*
 * Sorts characters into formula atom classes by looking them up in small fixed sets, then turns a
 * class into the space around the atom. The margin function tests the classes in order and takes
 * the first that matches; the binary-sign test stands apart, since it gives no margin by itself.
 */
#include "engine/math/AtomClasses.h"

#include <algorithm>
#include <iterator>

namespace veltrix::latex {

namespace {

template <size_t N>
bool is_among(const char32_t (&set)[N], char32_t code_point) {
  return std::find(std::begin(set), std::end(set), code_point) != std::end(set);
}

}  // namespace

bool is_opening_symbol(char32_t code_point) {
  static const char32_t kOpenings[] = {0x0028, 0x005B, 0x007B, 0x2308, 0x230A, 0x231C, 0x231E, 0x27E8};
  return is_among(kOpenings, code_point);
}

bool is_closing_symbol(char32_t code_point) {
  static const char32_t kClosings[] = {0x0029, 0x005D, 0x007D, 0x2309, 0x230B, 0x231D, 0x231F, 0x27E9};
  return is_among(kClosings, code_point);
}

// U+2212 needs no entry in the list: it lies in the first whole block, so a minus gets operator
// margins while U+002D gets none.
bool is_operator_symbol(char32_t code_point) {
  // Mathematical Operators and Supplemental Mathematical Operators, whole.
  if ((code_point >= 0x2200 && code_point <= 0x22FF) || (code_point >= 0x2A00 && code_point <= 0x2AFF)) return true;
  static const char32_t kOperators[] = {0x0026, 0x002A, 0x002B, 0x002F, 0x003A, 0x003C, 0x003D, 0x003E, 0x005C,
                                        0x005E, 0x00B1, 0x00B7, 0x00D7, 0x00F7, 0x02C6, 0x02DC, 0x0304, 0x2190,
                                        0x2192, 0x21D0, 0x21D2};
  return is_among(kOperators, code_point);
}

bool is_binary_sign(char32_t code_point) {
  // The hyphen-minus is one although it is no operator: text turns it into U+2212 first.
  static const char32_t kSigns[] = {0x002B, 0x002D, 0x00B1, 0x2212};
  return is_among(kSigns, code_point);
}

bool is_punctuation_symbol(char32_t code_point) {
  static const char32_t kPunctuation[] = {0x0021, 0x002C, 0x002E, 0x003B};
  return is_among(kPunctuation, code_point);
}

SymbolMargins symbol_margins(char32_t code_point) {
  // The four values run top, right, bottom, left, so an opening symbol's 0.25 is on its left.
  if (is_operator_symbol(code_point)) return {0, 0.25, 0, 0.25};
  if (is_opening_symbol(code_point)) return {0, 0, 0, 0.25};
  if (is_closing_symbol(code_point) || is_punctuation_symbol(code_point)) return {0, 0.25, 0, 0};
  return {};
}

}  // namespace veltrix::latex
