/*
 * Checks find_math_symbol from three sides: exact matching of names, a hand-picked list of name
 * and code point pairs, and a walk over the whole of kMathSymbols. The walk also pins how many
 * entries fall in each code point range, so adding or dropping a symbol in one of those ranges
 * means changing the expected totals too.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "engine/math/MathSymbols.h"

namespace {

using veltrix::latex::find_math_symbol;

// Near misses come back empty: another case, one letter short, one letter long, the empty name and
// a name of 100,000 characters.
TEST(MathSymbolsTest, NamesAreLookedUpExactly) {
  EXPECT_EQ(find_math_symbol("alpha"), U'\u03B1');
  EXPECT_FALSE(find_math_symbol("Alpha"));
  EXPECT_FALSE(find_math_symbol("alph"));
  EXPECT_FALSE(find_math_symbol("alphas"));
  EXPECT_FALSE(find_math_symbol(""));
  EXPECT_FALSE(find_math_symbol("a"));
  EXPECT_FALSE(find_math_symbol(std::string(100000, 'a')));
  EXPECT_EQ(find_math_symbol("setminus"), U'\u29F5');
  EXPECT_EQ(find_math_symbol("imath"), U'\U0001D6A4');
  EXPECT_EQ(find_math_symbol("Bbbk"), U'\U0001D55C');
}

TEST(MathSymbolsTest, TellingRowsHold) {
  struct Row {
    std::string_view name;
    char32_t code_point;
  };
  const Row rows[] = {
      {"prime", 0x2032},   {"alpha", 0x03B1},    {"pi", 0x03C0},        {"Delta", 0x0394},    {"infty", 0x221E},
      {"partial", 0x2202}, {"nabla", 0x2207},    {"to", 0x2192},        {"rightarrow", 0x2192}, {"times", 0x00D7},
      {"cdot", 0x22C5},    {"pm", 0x00B1},       {"le", 0x2264},        {"leq", 0x2264},      {"ne", 0x2260},
      {"in", 0x2208},      {"subset", 0x2282},   {"cup", 0x222A},       {"cap", 0x2229},      {"emptyset", 0x2205},
      {"varnothing", 0x2205}, {"setminus", 0x29F5}, {"hbar", 0x210F},   {"ldots", 0x2026},    {"cdots", 0x22EF},
      {"mid", 0x2223},     {"parallel", 0x2225}, {"Vert", 0x2016},      {"vert", 0x007C},     {"backslash", 0x005C},
      {"lbrace", 0x007B},  {"langle", 0x27E8},   {"rangle", 0x27E9},    {"lfloor", 0x230A},   {"rfloor", 0x230B},
      {"lceil", 0x2308},   {"rceil", 0x2309},    {"ulcorner", 0x231C},  {"urcorner", 0x231D}, {"llcorner", 0x231E},
      {"lrcorner", 0x231F}, {"sum", 0x2211},     {"prod", 0x220F},      {"int", 0x222B},      {"oint", 0x222E},
      {"bigcup", 0x22C3},  {"bigcap", 0x22C2},
  };
  for (const Row& row : rows) EXPECT_EQ(find_math_symbol(row.name), row.code_point) << row.name;
}

TEST(MathSymbolsTest, TheTableHoldsItsCounts) {
  size_t ascii = 0, bmp = 0, alphanumeric = 0;
  for (const veltrix::latex::MathSymbol& symbol : veltrix::latex::kMathSymbols) {
    // Looking each entry up by its own name also catches duplicates: if two rows shared a name but
    // not a code point, one of them would fail here.
    EXPECT_EQ(find_math_symbol(symbol.name), symbol.code_point) << symbol.name;
    if (symbol.code_point < 0x80) {
      ++ascii;
    } else if (symbol.code_point <= 0xFFFF) {
      // A code point above 0xFFFF but outside 0x1D400 to 0x1D7FF is counted nowhere, so the three
      // totals would not notice it.
      ++bmp;
    } else if (symbol.code_point >= 0x1D400 && symbol.code_point <= 0x1D7FF) {
      ++alphanumeric;
    }
  }
  EXPECT_EQ(ascii, 10u);
  EXPECT_EQ(bmp, 1405u);
  EXPECT_EQ(alphanumeric, 3u);
}

}  // namespace
