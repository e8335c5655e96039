/*
 * Tests attributed strings, in which runs of text share a set of attributes and positions count
 * UTF-16 units. The editing cases change text or attributes and then check the stored runs through
 * runCount, or the stretches of one key through the runs helper, which enumerates that key over
 * the whole string. Others check effective ranges, comparison of object values by identity,
 * mutation counts, associated objects and edits on very long texts.
 */
#include "platform/foundation/NSAttributedString.h"

#include <gtest/gtest.h>

namespace {

// The runs as "start:length=value of key K" strings, "-" where K is absent.
std::vector<std::string> runs(const NSAttributedString& s, const std::string& key = "K") {
  std::vector<std::string> out;
  s.enumerateAttribute(key, {0, s.length()}, [&](const NSAttributeValue* value, NSRange range, bool&) {
    // Works for numeric attributes only: std::get throws if the value holds another type. The cast
    // drops any fraction, so the tests use whole numbers.
    std::string v = value ? std::to_string(static_cast<int>(std::get<double>(*value))) : "-";
    out.push_back(std::to_string(range.location) + ":" + std::to_string(range.length) + "=" + v);
  });
  return out;
}

TEST(NSAttributedStringTest, LengthsAndIndexesCountUtf16Units) {
  // "a😀中b": the emoji is a surrogate pair, the CJK character one unit.
  NSAttributedString s("a\xF0\x9F\x98\x80\xE4\xB8\xAD" "b", {{"K", 1.0}});
  // One unit for a, two for the emoji, one for the CJK character and one for b make 5, where the
  // UTF-8 text has 9 bytes.
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s.attributedSubstringFromRange({1, 2})->string(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(s.attributedSubstringFromRange({3, 2})->string(), "\xE4\xB8\xAD" "b");
  // Ranges past the end are clamped, never out of bounds.
  EXPECT_EQ(s.attributedSubstringFromRange({4, 100})->string(), "b");
  EXPECT_EQ(s.attributedSubstringFromRange({NSNotFound, 3})->length(), 0u);
  NSRange range;
  // An index past the end is answered too, with no attributes and an empty range placed at the
  // end, location 5.
  EXPECT_TRUE(s.attributesAtIndex(99, &range).empty());
  EXPECT_EQ(range, NSMakeRange(5, 0));
}

TEST(NSAttributedStringTest, AttributeEditsSplitAndMergeRuns) {
  struct Case {
    const char* name;
    std::function<void(NSMutableAttributedString&)> edit;
    std::vector<std::string> runs;
    // Counts stored runs over all attributes, while runs lists only K. Adding L at {3, 4} leaves K
    // one stretch of 10 but splits the storage in 3.
    size_t runCount;
  };
  const std::vector<Case> cases = {
      {"add inside", [](auto& s) { s.addAttribute("K", 2.0, {2, 3}); }, {"0:2=1", "2:3=2", "5:5=1"}, 3},
      {"add at start", [](auto& s) { s.addAttribute("K", 2.0, {0, 4}); }, {"0:4=2", "4:6=1"}, 2},
      {"add at end", [](auto& s) { s.addAttribute("K", 2.0, {8, 50}); }, {"0:8=1", "8:2=2"}, 2},
      {"same value merges", [](auto& s) { s.addAttribute("K", 1.0, {2, 3}); }, {"0:10=1"}, 1},
      {"set back merges",
       [](auto& s) {
         // Splits the text in three; setting 1 again must join the pieces, not leave three runs of
         // equal value.
         s.addAttribute("K", 2.0, {2, 3});
         s.addAttribute("K", 1.0, {2, 3});
       },
       {"0:10=1"}, 1},
      {"remove", [](auto& s) { s.removeAttribute("K", {3, 4}); }, {"0:3=1", "3:4=-", "7:3=1"}, 3},
      {"other key keeps K's run whole", [](auto& s) { s.addAttribute("L", 5.0, {3, 4}); }, {"0:10=1"}, 3},
      {"empty range does nothing", [](auto& s) { s.addAttribute("K", 2.0, {3, 0}); }, {"0:10=1"}, 1},
      {"setAttributes replaces all keys",
       [](auto& s) { s.setAttributes({{"L", 1.0}}, {0, 5}); }, {"0:5=-", "5:5=1"}, 2},
  };
  for (const Case& c : cases) {
    NSMutableAttributedString s("0123456789", {{"K", 1.0}});
    c.edit(s);
    EXPECT_EQ(runs(s), c.runs) << c.name;
    EXPECT_EQ(s.runCount(), c.runCount) << c.name;
  }
}

TEST(NSAttributedStringTest, TextEditsKeepAttributesInPlace) {
  struct Case {
    const char* name;
    std::function<void(NSMutableAttributedString&)> edit;
    std::string text;
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases = {
      {"insert inside a run takes the run's attributes", [](auto& s) { s.replaceCharactersInRange({1, 0}, "xy"); },
       "axybcdef", {"0:4=1", "4:2=2", "6:2=3"}},
      {"insert at a run's start takes the previous run's", [](auto& s) { s.replaceCharactersInRange({2, 0}, "x"); },
       "abxcdef", {"0:3=1", "3:2=2", "5:2=3"}},
      {"insert at 0 takes the first run's", [](auto& s) { s.replaceCharactersInRange({0, 0}, "x"); },
       "xabcdef", {"0:3=1", "3:2=2", "5:2=3"}},
      {"replace takes the first replaced character's", [](auto& s) { s.replaceCharactersInRange({1, 3}, "Z"); },
       "aZef", {"0:2=1", "2:2=3"}},
      {"delete a whole run merges neighbours when equal", [](auto& s) { s.deleteCharactersInRange({2, 2}); },
       "abef", {"0:2=1", "2:2=3"}},
      {"delete everything", [](auto& s) { s.deleteCharactersInRange({0, 99}); }, "", {}},
      {"append attributed", [](auto& s) { s.appendAttributedString(NSAttributedString("\xE4\xB8\xAD", {{"K", 3.0}})); },
       "abcdef\xE4\xB8\xAD", {"0:2=1", "2:2=2", "4:3=3"}},
      {"insert an emoji with its own runs",
       [](auto& s) { s.insertAttributedString(NSAttributedString("\xF0\x9F\x98\x80", {{"K", 9.0}}), 3); },
       "abc\xF0\x9F\x98\x80" "def", {"0:2=1", "2:1=2", "3:2=9", "5:1=2", "6:2=3"}},
      {"replace with itself", [](auto& s) { s.replaceCharactersInRange({0, 0}, s); }, "abcdefabcdef",
       {"0:2=1", "2:2=2", "4:2=3", "6:2=1", "8:2=2", "10:2=3"}},
  };
  for (const Case& c : cases) {
    NSMutableAttributedString s("abcdef", {{"K", 1.0}});
    // Every case starts from ab = 1, cd = 2, ef = 3. Replacing {1, 3} with Z, for instance, takes
    // out b, c and d, and Z gets 1 from b, giving aZ = 1 and ef = 3.
    s.addAttribute("K", 2.0, {2, 2});
    s.addAttribute("K", 3.0, {4, 2});
    c.edit(s);
    EXPECT_EQ(s.string(), c.text) << c.name;
    EXPECT_EQ(runs(s), c.runs) << c.name;
  }
}

TEST(NSAttributedStringTest, EffectiveRangeOfOneAttributeSpansRunsThatShareIt) {
  NSMutableAttributedString s("abcdefgh", {{"K", 1.0}});
  // Splits the storage at 2 and 4 while K stays 1 throughout, so K's range is the whole text and
  // the run at 3 is only {2, 2}.
  s.addAttribute("L", 2.0, {2, 2});
  NSRange range;
  ASSERT_NE(s.attributeAtIndex("K", 3, &range), nullptr);
  EXPECT_EQ(range, NSMakeRange(0, 8));
  s.attributesAtIndex(3, &range);
  EXPECT_EQ(range, NSMakeRange(2, 2));
  // A missing attribute has a range as well, the stretch over which it is missing: here from 4 to
  // the end.
  EXPECT_EQ(s.attributeAtIndex("L", 6, &range), nullptr);
  EXPECT_EQ(range, NSMakeRange(4, 4));
  EXPECT_EQ(s.numberAttributeAtIndex("L", 2), 2.0);
  EXPECT_EQ(s.numberAttributeAtIndex("L", 0, -1), -1.0);
}

TEST(NSAttributedStringTest, ObjectsCompareByIdentity) {
  auto style = std::make_shared<NSParagraphStyle>();
  NSMutableAttributedString a("abc", {{NSParagraphStyleAttributeName, style}});
  NSMutableAttributedString b("abc", {{NSParagraphStyleAttributeName, style}});
  EXPECT_TRUE(a.isEqualToAttributedString(b));
  // A copy is another object, which is enough to make the strings differ whatever its settings.
  b.addAttribute(NSParagraphStyleAttributeName, style->mutableCopy(), {1, 1});
  EXPECT_FALSE(a.isEqualToAttributedString(b));
  EXPECT_EQ(a.attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, 1), style);
}

TEST(NSAttributedStringTest, ManyEditsOnALongTextStayLinear) {
  // 200,000 single-character runs, then edits across them: each edit costs
  // the runs it touches and one pass, never a pass per character.
  NSMutableAttributedString s(std::string(200000, 'x'), {{"K", 0.0}});
  // Every other character turns from 0 to 1, so no two neighbours are equal and each is a run of
  // its own.
  for (uint64_t i = 0; i < 200000; i += 2) s.addAttribute("K", 1.0, {i, 1});
  EXPECT_EQ(s.runCount(), 200000u);
  s.addAttribute("K", 1.0, {0, 200000});
  EXPECT_EQ(s.runCount(), 1u);
  // Each turn swaps one unit for one unit, so the length stays 200,000 although the new character
  // takes three bytes in UTF-8.
  for (int i = 0; i < 1000; ++i) s.replaceCharactersInRange({100000, 1}, "\xE4\xB8\xAD");
  EXPECT_EQ(s.length(), 200000u);
}

TEST(NSAttributedStringTest, LongestEffectiveRangesStopAtTheLimit) {
  NSMutableAttributedString s("abcdefghij");
  s.addAttribute("K", 1.0, {0, 6});
  s.addAttribute("L", 2.0, {3, 1});  // splits the runs of K without changing it
  NSRange effective;
  ASSERT_NE(s.attributeAtIndex("K", 4, &effective, {0, 10}), nullptr);
  EXPECT_EQ(effective, NSMakeRange(0, 6)) << "across runs that differ in other attributes";
  // K covers 0 to 6, and the limit {2, 3} cuts that to 2 to 5.
  s.attributeAtIndex("K", 4, &effective, {2, 3});
  EXPECT_EQ(effective, NSMakeRange(2, 3));
  EXPECT_EQ(s.attributeAtIndex("K", 8, &effective, {6, 4}), nullptr);
  EXPECT_EQ(effective, NSMakeRange(6, 4));
  // The run at 1 spans 0 to 3, where L begins; the limit starts at 1, which leaves {1, 2}.
  NSAttributes attributes = s.attributesAtIndex(1, &effective, {1, 9});
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_EQ(effective, NSMakeRange(1, 2));
}

TEST(NSAttributedStringTest, EveryChangeRaisesTheMutationCountAndAssociationsStayWithTheObject) {
  NSMutableAttributedString s("abc");
  uint64_t count = s.mutationCount();
  s.addAttribute("K", 1.0, {0, 1});
  EXPECT_GT(s.mutationCount(), count);
  count = s.mutationCount();
  s.replaceCharactersInRange({0, 1}, "x");
  EXPECT_GT(s.mutationCount(), count);
  count = s.mutationCount();
  s.attributesAtIndex(0);
  EXPECT_EQ(s.mutationCount(), count) << "reading changes nothing";

  // The address serves as the key, so the value does not matter; static gives it one fixed
  // address.
  static const char key = 0;
  auto kept = std::make_shared<NSObject>();
  s.setAssociatedObject(&key, kept);
  EXPECT_EQ(s.associatedObject(&key), kept);
  NSAttributedString copy(s);
  EXPECT_EQ(copy.associatedObject(&key), nullptr) << "a copy starts without";
  s.setAssociatedObject(&key, nullptr);
  EXPECT_EQ(s.associatedObject(&key), nullptr);
}

TEST(NSMutableAttributedStringTest, AppendingManyPiecesKeepsRunsAndIsLinear) {
  auto text = NSMutableAttributedString::create();
  const size_t pieces = 100000;
  for (size_t i = 0; i < pieces; ++i) {
    // Marks alternate between 0 and 1, so adjacent pieces do not merge and 100,000 runs build up.
    text->appendAttributedString(NSAttributedString("ab", {{"mark", double(i % 2)}}));
  }
  text->appendAttributedString(NSAttributedString("c"));
  text->replaceCharactersInRange({text->length(), 0}, "d");  // plain text continues the last run
  ASSERT_EQ(text->length(), 2 * pieces + 2);
  EXPECT_EQ(text->runCount(), pieces + 1);
  // Unit 199,999 is the b of the last piece, i = 99,999, which is odd and so marked 1.
  EXPECT_EQ(text->numberAttributeAtIndex("mark", 2 * pieces - 1, -1), 1);
  EXPECT_EQ(text->numberAttributeAtIndex("mark", 2 * pieces + 1, -1), -1);
  // Equal neighbours merge across the seam.
  auto merged = NSMutableAttributedString::create("x", {{"mark", 1.0}});
  merged->appendAttributedString(NSAttributedString("y", {{"mark", 1.0}}));
  EXPECT_EQ(merged->runCount(), 1u);
}

}  // namespace
