#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"

namespace {

using veltrix::latex::kMaxFormulaDepth;

// The dump of the source's tree, or nothing when it does not parse.
std::optional<std::string> dump(std::string_view text, uint64_t delimited = 0) {
  veltrix::latex::SourceBuffer source;
  source.append(text);
  auto formula = veltrix::latex::create_formula(source, delimited);
  if (!formula) return std::nullopt;
  return veltrix::latex::dump_formula(formula->root(), formula->source());
}

std::string repeat(std::string_view text, size_t times) {
  std::string result;
  result.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

struct Case {
  const char* source;
  const char* dump;  // null: the source does not parse
};

// Sources and their exact dumps.
const Case kCases[] = {
    {"x^2", R"(Concatenation {
  SuperScript {
    Script: {
      Text: 2
    }
    Text: x
  }
}
)"},
    // Only the first character of a run is the script; the rest is read again.
    {"x^23", R"(Concatenation {
  SuperScript {
    Script: {
      Text: 2
    }
    Text: x
  }
  Text: 3
}
)"},
    {"x^ 23", R"(Concatenation {
  SuperScript {
    Script: {
      Text: 2
    }
    Text: x
  }
  Text: 3
}
)"},
    {"\\sqrt2", R"(Concatenation {
  Root {
    Text: 2
  }
}
)"},
    {"\\sqrt23", R"(Concatenation {
  Root {
    Text: 2
  }
  Text: 3
}
)"},
    {"\\sqrt[3]{x}", R"(Concatenation {
  Root {
    Index: {
      Text: 3
    }
    Text: x
  }
}
)"},
    {"\\frac{1}{2}", R"(Concatenation {
  Fraction {
    Numerator: {
      Text: 1
    }
    Denominator: {
      Text: 2
    }
  }
}
)"},
    // Fractions, accents and font commands need braces.
    {"\\frac12", nullptr},
    {"\\hat x", nullptr},
    {"\\not=", nullptr},
    {"\\hat{x}", R"(Concatenation {
  Ascent: (Hat) {
    Text: x
  }
}
)"},
    {"\\mathbb{R}", R"(Concatenation {
  Font: (mathbb) {
    Text: R
  }
}
)"},
    // Known names that fail, and names in no table.
    {"\\text{abc}", nullptr},
    {"\\boldsymbol{x}", nullptr},
    {"\\over", nullptr},
    {"\\operatorname{sn}", nullptr},
    {"\\begin{cases}", nullptr},
    {"\\Alpha", nullptr},
    {"\\ ", nullptr},
    {"x\\", nullptr},
    {"a_1^2", R"(Concatenation {
  SuperScript {
    Script: {
      Text: 2
    }
    SubScript {
      Script: {
        Text: 1
      }
      Text: a
    }
  }
}
)"},
    // A script with nothing before it gets an empty base.
    {"^2", R"(Concatenation {
  SuperScript {
    Script: {
      Text: 2
    }
    Concatenation {
    }
  }
}
)"},
    {"x^^2", nullptr},
    {"\\sum_{i=1}^n x", R"(Concatenation {
  Sum: (Sum) {
    Lower Bounds: {
      Concatenation {
        Text: i
        Text: =
        Text: 1
      }
    }
    Upper Bounds: {
      Text: n
    }
  }
  Text: x
}
)"},
    {"\\sum^n_{i}", R"(Concatenation {
  SubScript {
    Script: {
      Text: i
    }
    Sum: (Sum) {
      Upper Bounds: {
        Text: n
      }
    }
  }
}
)"},
    {"\\oint \\iiint_0", R"(Concatenation {
  Integral: (ClosedPath) {
  }
  Integral: (Triple) {
    Lower Bounds: {
      Text: 0
    }
  }
}
)"},
    {"\\lim_{x\\to0} f", R"(Concatenation {
  Limit {
    Concatenation {
      Text: x
      Symbol: to
      Text: 0
    }
  }
  Text: f
}
)"},
    {"\\lim", R"(Concatenation {
  Operator: lim
}
)"},
    {"\\max_x", R"(Concatenation {
  SubScript {
    Script: {
      Text: x
    }
    Operator: max
  }
}
)"},
    {"\\left\\langle x \\middle| y \\right\\rangle", R"(Concatenation {
  Group: (Angle, Angle) {
    Concatenation {
      Text: x
      AutomaticSized {
        Text: |
      }
      Text: y
    }
  }
}
)"},
    {"\\left( x \\right.", R"(Concatenation {
  Group: (Parenthesis, None) {
    Text: x
  }
}
)"},
    {"\\left< x \\right>", nullptr},
    {"\\big( x", R"(Concatenation {
  Sized: (big) {
    Text: (
  }
  Text: x
}
)"},
    {"\\|", R"(Concatenation {
  Concatenation {
    Text: |
    Text: |
  }
}
)"},
    {"[0,1]", R"(Concatenation {
  Text: [
  Text: 0
  Text: ,
  Text: 1
  Text: ]
}
)"},
    {"{[0,1]}", R"(Concatenation {
  Concatenation {
    Text: [
    Text: 0
    Text: ,
    Text: 1
    Text: ]
  }
}
)"},
    {"{[0,1] + c}", nullptr},
    // A bracket that a failed construct consumed is still the bracket, not the end after it.
    {"[E\\frac]", R"(Concatenation {
  Text: [
  Text: E
  Text: ]
}
)"},
    // Environments other than \binom's grid leave nothing in the tree.
    {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "Concatenation {\n}\n"},
    {"\\substack{a\\\\b}", "Concatenation {\n}\n"},
    {"\\begin{pmatrix*}", nullptr},
    {"\\begin{matrix} a + b \\end{matrix}", nullptr},
    {"\\begin{matrix} a \\end{pmatrix}", nullptr},
    {"\\begin{matrix} a \\\\ \\end{matrix}", nullptr},
    {"\\binom{n}{k}", R"(Concatenation {
  Group: (Parenthesis, Parenthesis) {
    Matrix {
      Row {
        Column {
          Text: n
        }
      }
      Row {
        Column {
          Text: k
        }
      }
    }
  }
}
)"},
    {"x'", R"(Concatenation {
  SuperScript {
    Script: {
      Text: '
    }
    Text: x
  }
}
)"},
    {"x''", R"(Concatenation {
  SuperScript {
    Script: {
      Concatenation {
        Text: '
        Text: '
      }
    }
    Text: x
  }
}
)"},
    {"x\\prime", R"(Concatenation {
  SuperScript {
    Script: {
      Symbol: prime
    }
    Text: x
  }
}
)"},
    {"\\,\\!\\:\\;\\quad", R"(Concatenation {
  Spacing: 0.17 em
  Spacing: -0.17 em
  Spacing: 0.22 em
  Spacing: 0.28 em
  Spacing: 1.00 em
}
)"},
    // A source that ends inside a construct keeps what was finished.
    {"x^", R"(Concatenation {
  Text: x
}
)"},
    {"\\frac{a}", R"(Concatenation {
  Text: a
}
)"},
    {"\\left( x", "Concatenation {\n}\n"},
    {"", "Concatenation {\n}\n"},
    {" \t\r\n ", "Concatenation {\n}\n"},
    {"%", R"(Concatenation {
  Text: %
}
)"},
    {"\\alpha\\#", R"(Concatenation {
  Symbol: alpha
  Text: #
}
)"},
    // Stray terminators at the top level.
    {"x}", nullptr},
    {"a & b", nullptr},
    {"a \\\\ b", nullptr},
    {"\\(x\\)", nullptr},
    // Mended: an environment leaves no node to carry a script or to be an operand.
    {"\\begin{matrix}a\\end{matrix}^2", nullptr},
    {"x^\\begin{matrix}a\\end{matrix}", nullptr},
    {"\\middle\\begin{matrix}a\\end{matrix}", nullptr},
};

TEST(FormulaParserTest, SourcesGiveTheirDumpsOrNothing) {
  for (const Case& c : kCases) {
    std::optional<std::string> got = dump(c.source);
    if (!c.dump) {
      EXPECT_FALSE(got) << c.source << " gave\n" << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<null>"), c.dump) << c.source;
    }
  }
}

// A source the parser accepts with a part left out of its tree (a grid it has
// no layout for, a construct the source ends inside of) says so: its reader
// is shown the source instead.
TEST(FormulaParserTest, FormulasTellWhenTheirTreeLeavesPartOfTheSourceOut) {
  struct Row {
    const char* source;
    uint64_t delimited;
    bool whole;
  } rows[] = {
      {"", 0, true},
      {"x^{2}+\\frac{a}{b}", 0, true},
      {"x]", 0, true},
      {"[x", 0, true},
      {"\\binom{a}{b}", 0, true},
      {"\\left( x \\right)", 0, true},
      {"\\(x\\) \\(y\\)", 1, true},
      {"\\begin{pmatrix}a\\end{pmatrix}", 0, false},
      {"x=\\begin{matrix}a & b \\\\ c & d\\end{matrix}", 0, false},
      {"\\substack{a \\\\ b}", 0, false},
      {"\\frac{a}{", 0, false},
      {"\\frac{a}", 0, false},
      {"x^", 0, false},
      {"x^{2", 0, false},
      {"{a", 0, false},
      {"\\sqrt", 0, false},
      {"\\left( x", 0, false},
  };
  for (const Row& row : rows) {
    veltrix::latex::SourceBuffer source;
    source.append(row.source);
    auto formula = veltrix::latex::create_formula(source, row.delimited);
    ASSERT_TRUE(formula) << row.source;
    EXPECT_EQ(formula->shows_whole_source(), row.whole) << row.source;
  }
}

TEST(FormulaParserTest, DelimitedSourcesAreSegmentsSeparatedBySpace) {
  EXPECT_EQ(dump("\\(x\\) \\( y^2 \\)", 1), R"(Concatenation {
  Text: x
  SuperScript {
    Script: {
      Text: 2
    }
    Text: y
  }
}
)");
  EXPECT_FALSE(dump("a \\(x\\)", 1));
  EXPECT_FALSE(dump("\\(x\\) b", 1));
  EXPECT_FALSE(dump("\\(x", 1));
  EXPECT_FALSE(dump("", 1));
  // Only the low byte of the flag counts.
  EXPECT_EQ(dump("x", 0x100), "Concatenation {\n  Text: x\n}\n");
}

TEST(FormulaParserTest, TextBytesPassThroughUndecoded) {
  // UTF-8 and bytes that are not UTF-8 alike: a high-bit run is one character.
  EXPECT_EQ(dump("\xce\xb1\xce\xb2^\xff\xfe"), "Concatenation {\n  SuperScript {\n    Script: {\n      Text: \xff\xfe\n"
                                               "    }\n    Text: \xce\xb1\xce\xb2\n  }\n}\n");
  // U+2032 is a prime.
  EXPECT_EQ(dump("f\xe2\x80\xb2"), "Concatenation {\n  SuperScript {\n    Script: {\n      Text: \xe2\x80\xb2\n"
                                   "    }\n    Text: f\n  }\n}\n");
  // A NUL byte ends the source.
  EXPECT_EQ(dump(std::string_view("x\0}", 3)), "Concatenation {\n  Text: x\n}\n");
}

TEST(FormulaParserTest, CreateFormulaTakesTheSourceOver) {
  veltrix::latex::SourceBuffer source;
  source.append("x");
  auto formula = veltrix::latex::create_formula(source, 0);
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->source(), "x");
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(formula->is_formula());
  EXPECT_FALSE(formula->is_font_set());

  // A heap block is handed over as it is.
  std::string longer = repeat("a+", 100);
  source.append(longer);
  const char* block = source.data();
  formula = veltrix::latex::create_formula(source, 0);
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->source().data(), block);
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(source.is_inline());

  source.append("\\frac12");
  EXPECT_FALSE(veltrix::latex::create_formula(source, 0));
  EXPECT_TRUE(source.empty());
}

TEST(FormulaParserTest, TreesDeeperThanTheBoundDoNotParse) {
  // n nested groups «{a{a…{a}…}}» make a tree of n + 1 levels.
  auto nested = [](size_t n) { return repeat("{a", n) + repeat("}", n); };
  EXPECT_TRUE(dump(nested(kMaxFormulaDepth - 1)));
  EXPECT_FALSE(dump(nested(kMaxFormulaDepth)));
  // A chain of m scripts makes m + 2 levels without nesting in the source.
  auto chain = [](size_t m) { return "x" + repeat("^2", m); };
  EXPECT_TRUE(dump(chain(kMaxFormulaDepth - 2)));
  EXPECT_FALSE(dump(chain(kMaxFormulaDepth - 1)));
  EXPECT_TRUE(dump(repeat("\\sqrt ", kMaxFormulaDepth - 2) + "x"));
  EXPECT_FALSE(dump(repeat("\\sqrt ", kMaxFormulaDepth - 1) + "x"));
}

TEST(FormulaParserTest, HostileSourcesEndAtOnce) {
  const size_t n = 100000;
  EXPECT_FALSE(dump(repeat("{", n) + "x" + repeat("}", n)));
  EXPECT_FALSE(dump(repeat("{", n)));
  EXPECT_FALSE(dump("x" + repeat("^2", n)));
  EXPECT_FALSE(dump("x" + repeat("_{2}", n)));
  EXPECT_FALSE(dump(repeat("\\sqrt ", n) + "x"));
  EXPECT_FALSE(dump(repeat("\\left(", n)));
  EXPECT_FALSE(dump(repeat("\\frac{", n)));
  EXPECT_FALSE(dump(repeat("\\middle", n) + "x"));
  EXPECT_FALSE(dump(repeat("\\sum_", n) + "x"));
  // Wide is fine: a megabyte of atoms, primes and an environment of many rows.
  std::optional<std::string> wide = dump(repeat("a+", 500000));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), 18 + 1000000 * 10);
  EXPECT_TRUE(dump("x" + repeat("'", n)));
  EXPECT_TRUE(dump("\\begin{matrix}" + repeat("a&b\\\\", n) + "c\\end{matrix}"));
  EXPECT_TRUE(dump(repeat("\\alpha", n)));
  EXPECT_TRUE(dump("x^" + repeat("1", 1000000)));
}

}  // namespace
