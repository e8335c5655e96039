// Where a line may end, in every alignment: marks that may not start or end a
// line, spaces beside them, quotes and compound words.

#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextConversion.h"
#include "tests/engine/atoms/AtomTestSupport.h"

using namespace atoms_test;

namespace {

// Latin from DejaVu Sans, the rest from Noto CJK: every mark has its real width.
utility::IntrusivePtr<font::Font> proseFont() {
  font::FontChain chain;
  for (const std::string& path : {latinFontPath(), cjkFontPath()}) {
    auto file = utility::make_intrusive<font::FontFile>(path.c_str());
    EXPECT_GE(file->face_count(), 1u) << path;
    chain.push_back(
        {utility::CodePointSet(true), utility::make_intrusive<font::SizedFontFace>(file->face(0), 20, 72, 1)});
  }
  return utility::make_intrusive<font::Font>(std::move(chain), false);
}

// The paragraph as line breaking sees it: each box as its text and, between
// two boxes, "|" where a line may end, "^" where it may end only at a flagged
// break, " " for a space a line may end at, "_" for a space no line may end
// at and "~" for glue that would stretch there without being a space.
// Nothing between two boxes means they are joined.
std::string breaksOf(const std::u16string& text, model::TextAlignment alignment) {
  Sheet sheet(proseFont());
  sheet.paragraph().text_alignment = alignment;
  BuiltParagraph built(sheet, text);
  EXPECT_TRUE(built.built);
  const auto& list = built.info.atoms;
  std::string shown;
  bool seen_box = false, breaks = false, flagged = false;
  int64_t width = 0, stretch = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const atoms::Atom& atom = list[i];
    if (atom.is_box()) {
      if (seen_box) {
        if (breaks)
          shown += width > 0 ? " " : "|";
        else if (flagged)
          shown += "^";
        else if (width > 0)
          shown += "_";
        else if (stretch > 0)
          shown += "~";
      }
      std::string characters;
      unicode::convert_utf16_to_utf8(built.units() + atom.start(), atom.length(), characters);
      shown += atom.length() == 0 ? "#" : characters;
      seen_box = true;
      breaks = flagged = false;
      width = stretch = 0;
      continue;
    }
    if (atom.is_glue()) {
      width += atom.width;
      if (alignment == model::kTextAlignmentJustified) stretch += atom.stretch();
      if (i > 0 && list[i - 1].is_box()) breaks = true;
    } else if (atom.value() < atoms::kNoBreakPenalty && atom.value() > atoms::kForcedBreakPenalty) {
      (atom.flagged() ? flagged : breaks) = true;
    }
  }
  return shown;
}

struct Row {
  const char* what;
  std::u16string text;
  const char* expected;
};

// Each text ends in a word of several letters: a justified paragraph ties a
// lone last character to what comes before it.
const Row kRows[] = {
    {"a comma", u"By contrast, the end.", "By contrast, the end."},
    {"ideographic comma, full stop and enumeration comma", u"中文，中文。中文、中文 end",
     "中|文，|中|文。|中|文、|中|文 end"},
    {"fullwidth colon and semicolon end a line as a comma does", u"中文：中文；中文，中文 end",
     "中|文：|中|文；|中|文，|中|文 end"},
    {"corner brackets", u"中文「中文」中文 end", "中|文|「中|文」|中|文 end"},
    {"fullwidth parentheses", u"中文（中文）中文 end", "中|文|（中|文）|中|文 end"},
    {"curly quotes in Chinese hold on both sides", u"中文“中文”中文 end", "中|文“中|文”中|文 end"},
    {"Latin closing marks", u"Wait! Really? Yes, no. Item; next: end) ok",
     "Wait! Really? Yes, no. Item; next: end) ok"},
    {"closing marks after a space keep it, unbreakable", u"a ) b , c 中 。 end", "a_) b_, c 中_。 end"},
    {"an opening bracket holds the spaces after it", u"x ( a) end", "x (_a) end"},
    {"an opening straight quote after a space", u"so-called \"undump\" or end", "so-^called \"undump\" or end"},
    {"an opening curly quote after a space", u"so-called “undump” or end", "so-^called “undump” or end"},
    {"an opening single quote after a space", u"another 'Extra' end", "another 'Extra' end"},
    {"an opening single curly quote after a space", u"another ‘Extra’ end", "another ‘Extra’ end"},
    {"quotes nested after a space", u"said \"'Extra' she\" end", "said \"'Extra' she\" end"},
    {"a straight quote after a space before another space closes", u"a \" b end", "a_\" b end"},
    {"a straight quote after a space at the end closes", u"with end \"", "with end_\""},
    {"a closing curly quote after a space", u"a ” b end", "a_” b end"},
    {"a closing single quote after a space before a full stop", u"a ’. end", "a_’. end"},
    {"a final quote that starts a word opens", u"and ’twas end", "and ’twas end"},
    {"a quote after a no-break space stays with it", u"a\u00A0\"b\" end", "a\u00A0\"b\" end"},
    {"compounds", u"apt-get install, well-known", "apt-^get install, well-^known"},
    {"a compound across scripts", u"中文-English end", "中|文-^English end"},
    {"a spaced hyphen stays with the word before it", u"a - b end", "a_- b end"},
    {"two hyphens stay together", u"x--y end", "x--|y end"},
    {"an address breaks anywhere but before a hyphen", u"see http://a.io/x-y end",
     "see h|t|t|p|:|/|/|a|.|i|o|/|x-|y end"},
};

TEST(LineEdgeTest, BreaksAndSpacesAroundMarksQuotesAndCompounds) {
  for (const Row& row : kRows) {
    for (auto alignment : {model::kTextAlignmentLeft, model::kTextAlignmentRight, model::kTextAlignmentCenter,
                           model::kTextAlignmentJustified}) {
      EXPECT_EQ(breaksOf(row.text, alignment), row.expected) << row.what << ", alignment " << alignment;
    }
  }
}

}  // namespace
