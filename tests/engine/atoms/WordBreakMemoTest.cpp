#include "engine/atoms/WordBreakMemo.h"

#include <gtest/gtest.h>

#include "tests/engine/atoms/AtomTestSupport.h"

using namespace atoms_test;
using namespace veltrix;

namespace {

// The atoms of a one-run paragraph built with the memo (null for none).
Lines atomsWith(const Paragraph& paragraph, const Flags& flags, atoms::WordBreakMemo* memo) {
  Sheet sheet;
  Build build(paragraph, sheet, flags);
  build.builder.word_breaks = memo;
  return build.build();
}

// A paragraph broken twice with one memo (layout, then page creation) gets
// the atoms of a paragraph broken without it both times; the memo keeps only
// runs ICU breaks by dictionary, and only until they are read back.
TEST(WordBreakMemoTest, KeepsDictionaryRunsOnceAndGivesTheSameAtoms) {
  const struct {
    const char* what;
    std::u16string text;
    bool url;
    size_t kept;
  } cases[] = {
      {"ideographs are kept", u"\u4E2D\u6587\u7684\u53E5\u5B50\u548C\u8BCD\u8BED\u3002\u6211\u4EEC\u5F88\u597D", false, 1},
      {"kana are kept", u"\u3072\u3089\u304C\u306A\u3068\u30AB\u30BF\u30AB\u30CA", false, 1},
      {"ideographs among Latin words are kept", u"latin \u4E2D\u6587 words 42 \u65E5\u672C\u8A9E.", false, 1},
      {"Latin words alone are left to ICU's rules", u"only latin words, and 42 numbers.", false, 0},
      {"a run with a link is walked by ICU both times", u"\u4E2D\u6587 http://qor.example/a/b \u65E5\u672C\u8A9E", true,
       0},
      {"a link that is not detected does not stop keeping", u"\u4E2D\u6587 http://qor.example/a/b \u65E5\u672C\u8A9E",
       false, 1},
  };
  for (const auto& c : cases) {
    Paragraph paragraph;
    paragraph.addText(c.text);
    Flags flags;
    flags.url = c.url;
    const Lines plain = atomsWith(paragraph, flags, nullptr);
    atoms::WordBreakMemo memo;
    EXPECT_EQ(atomsWith(paragraph, flags, &memo), plain) << c.what;
    EXPECT_EQ(memo.size(), c.kept) << c.what;
    EXPECT_EQ(atomsWith(paragraph, flags, &memo), plain) << c.what;
    EXPECT_EQ(memo.size(), 0u) << c.what << ": read back, let go";
  }
}

// Segments kept while links were not looked for, read back where they are:
// the walk goes on after each link from the first boundary past it, as ICU's does.
TEST(WordBreakMemoTest, KeptSegmentsReadBackAroundALinkGiveICUsAtoms) {
  Paragraph paragraph;
  paragraph.addText(u"\u4E2D\u6587 mail qor@example.com or http://qor.example/x?y=1 \u65E5\u672C\u8A9E\u3067\u3059 end");
  Flags without;
  without.url = without.email = false;
  Flags with;
  atoms::WordBreakMemo memo;
  atomsWith(paragraph, without, &memo);
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(atomsWith(paragraph, with, &memo), atomsWith(paragraph, with, nullptr));
}

TEST(WordBreakMemoTest, ARunIsFoundOnlyAtItsPlaceWithItsLength) {
  atoms::WordBreakMemo memo;
  const atoms::WordBreakMemo::Segments kept = {{2, unicode::word_ideographs}, {3, unicode::word_none},
                                               {7, unicode::word_kana}};
  memo.keep(10, 7, kept);
  atoms::WordBreakMemo::Segments found;
  EXPECT_FALSE(memo.take(11, 7, found));
  EXPECT_FALSE(memo.take(10, 8, found));  // another node at the same place
  ASSERT_TRUE(memo.take(10, 7, found));
  ASSERT_EQ(found.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(found[i].end, kept[i].end);
    EXPECT_EQ(found[i].kind, kept[i].kind);
  }
  EXPECT_FALSE(memo.take(10, 7, found));
  // Ends past 29 bits would not share a word with their kind.
  EXPECT_FALSE(atoms::WordBreakMemo::fits(uint64_t{1} << 29));
  memo.keep(0, uint64_t{1} << 29, kept);
  EXPECT_EQ(memo.size(), 0u);
}

}  // namespace
