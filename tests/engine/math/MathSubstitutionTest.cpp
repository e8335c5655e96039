#include <gtest/gtest.h>

#include "engine/math/MathSubstitution.h"

namespace {

using veltrix::latex::FontStyle;
using veltrix::latex::substitute_math_symbol;

TEST(MathSubstitutionTest, CharactersTakeTheirMathForms) {
  struct Row {
    char32_t input;
    FontStyle style;
    char32_t expected;
  };
  const Row rows[] = {
      {0x002D, FontStyle::mathnormal, 0x2212},  // hyphen-minus to minus sign
      {0x2014, FontStyle::mathbf, 0x2212},      // stage 2 leaves the minus sign
      {0x0041, FontStyle::mathbb, 0x1D538},
      {0x0043, FontStyle::mathbb, 0x2102},      // reserved: the Letterlike Symbols form
      {0x0033, FontStyle::mathbb, 0x1D7DB},
      {0x0068, FontStyle::mathit, 0x210E},
      {0x0067, FontStyle::mathit, 0x1D454},
      {0x0391, FontStyle::mathbf, 0x0391},      // Alpha lies outside the Greek capital range
      {0x0393, FontStyle::mathbf, 0x1D6AA},
      {0x03C9, FontStyle::mathit, 0x1D714},
      {0x005A, FontStyle::mathcal, 0xE246},
      {0x0061, FontStyle::mathcal, 0x0061},
      {0x0041, FontStyle::mathrm, 0x0041},      // mathrm picks a face, not characters
      {0x0039, FontStyle::mathtt, 0x1D7FF},
      {0x0065, FontStyle::mathscr, 0x212F},
      {0x005A, FontStyle::mathfrak, 0x2128},
      {0xFF0D, FontStyle::mathscr, 0x2212},
      {0x2018, FontStyle::mathnormal, 0x2032},
      {0x2033, FontStyle::mathnormal, 0x2018},  // replaced once: not on to U+2032
      {0xFF08, FontStyle::mathnormal, 0x0028},
      {0x3008, FontStyle::mathnormal, 0x003C},
      {0xFF10, FontStyle::mathbf, 0xFF10},      // unlisted full-width forms pass
      {0x1F600, FontStyle::mathbb, 0x1F600},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(substitute_math_symbol(row.input, row.style), row.expected)
        << std::hex << uint32_t(row.input) << " in style " << uint32_t(row.style);
  }
}

using MathSubstitutionDeathTest = ::testing::Test;

TEST(MathSubstitutionDeathTest, AStyleOutsideTheEnumerationStopsTheEngine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(substitute_math_symbol('a', FontStyle(10)), "");
}

}  // namespace
