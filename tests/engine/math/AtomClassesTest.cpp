/*
 * Pins down how a code point decides a symbol's margins and classes. Relations and operators get
 * 0.25 on both sides, openings on the left, closings and the comma on the right, and letters, the
 * hyphen and the plain bar none.
 */
#include <gtest/gtest.h>

#include "engine/math/AtomClasses.h"

namespace {

using namespace veltrix::latex;

TEST(AtomClassesTest, MarginsFollowTheClassOfTheCharacter) {
  struct Row {
    char32_t code_point;
    // The right margin comes first: {U'(', 0, 0.25} is a margin on the left alone.
    double right, left;
  };
  const Row rows[] = {
      {U'=', 0.25, 0.25},   {U'(', 0, 0.25},      {U')', 0.25, 0},     {U',', 0.25, 0},
      {0x2212, 0.25, 0.25}, {0x2A0C, 0.25, 0.25}, {0x27E8, 0, 0.25},   {0x231F, 0.25, 0},
      {U'-', 0, 0},         {U'x', 0, 0},         {U'|', 0, 0},        {0x2300, 0, 0},
  };
  for (const Row& row : rows) {
    SymbolMargins margins = symbol_margins(row.code_point);
    EXPECT_EQ(margins.top, 0);
    EXPECT_EQ(margins.bottom, 0);
    EXPECT_EQ(margins.right, row.right) << std::hex << uint32_t(row.code_point);
    EXPECT_EQ(margins.left, row.left) << std::hex << uint32_t(row.code_point);
  }
}

TEST(AtomClassesTest, TheMinusSignIsOperatorAndBinarySignTheHyphenOnlyASign) {
  // The classes overlap, so a caller must not take one answer as ruling out another.
  EXPECT_TRUE(is_operator_symbol(0x2212));
  EXPECT_TRUE(is_binary_sign(0x2212));
  EXPECT_FALSE(is_operator_symbol(0x002D));
  EXPECT_TRUE(is_binary_sign(0x002D));
  EXPECT_TRUE(is_binary_sign(0x00B1));
  EXPECT_FALSE(is_binary_sign(0x00D7));
  EXPECT_TRUE(is_punctuation_symbol(U'!'));
  EXPECT_FALSE(is_punctuation_symbol(U':'));  // an operator
  EXPECT_TRUE(is_operator_symbol(U':'));
}

}  // namespace
