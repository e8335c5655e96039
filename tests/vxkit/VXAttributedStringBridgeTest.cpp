/*
 * Checks how an attributed string becomes a plan of styles, paragraphs and runs, and how the
 * engine's entity and style sheet follow from the same string. A table compares strings with their
 * expected plans; further tests cover the entity's text, the cache, the choice among attribute
 * names and a large input. Plan ranges count positions in the source string with its separators,
 * whereas the entity counts without them.
 */
#include "vxkit/VXAttributedStringBridge.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLayoutEngine.h"

namespace {

using Plan = VXAttributedStringBridgePlan;

// The location counts from the start of the whole string, not of the paragraph. An empty style
// name means that the run adds nothing to its paragraph's style.
struct ExpectedRun {
  uint64_t location, length;
  std::string styleName;
};
struct ExpectedParagraph {
  std::string styleName;
  std::vector<ExpectedRun> runs;
};

// The names of the attributes a style holds, sorted.
std::vector<std::string> namesOf(const NSAttributes& attributes) {
  std::vector<std::string> names;
  for (const auto& [name, value] : attributes) names.push_back(name);
  return names;
}

// Attributes that cover the whole string go to lastResort, those that cover a whole paragraph to a
// $paragraph style, and a run gets an $inline_text style when it holds more than its paragraph
// does.
TEST(VXAttributedStringBridgeTest, StylesFollowWhatCoversTheStringItsParagraphsAndItsRuns) {
  Ref<NSObject> font = UIFont::systemFontOfSize(17);
  Ref<NSObject> kitFont = VXFont::systemFontOfSize(12);
  Ref<NSObject> red = UIColor::colorWithRed(1, 0, 0, 1);
  Ref<NSObject> blue = UIColor::colorWithRed(0, 0, 1, 1);

  struct Case {
    const char* what;
    std::function<Ref<NSAttributedString>()> make;
    std::vector<std::string> lastResort;  // attribute names; empty: the default sheet
    std::vector<std::pair<std::string, std::vector<std::string>>> styles;
    std::vector<ExpectedParagraph> paragraphs;
  };
  const std::vector<Case> cases = {
      {"one font over all",
       [&] { return NSAttributedString::create("Hello world", {{NSFontAttributeName, font}}); },
       {NSFontAttributeName},
       {{"$paragraph#1", {NSFontAttributeName}}},
       {{"$paragraph#1", {{0, 11, ""}}}}},
      {"a single attributed character",
       [&] { return NSAttributedString::create("x", {{NSForegroundColorAttributeName, red}}); },
       {NSForegroundColorAttributeName},
       {{"$paragraph#1", {NSForegroundColorAttributeName}}},
       {{"$paragraph#1", {{0, 1, ""}}}}},
      {"only the second character of the first paragraph",
       [&] {
         // The font covers b alone, so neither the string nor a paragraph gets a style, and the
         // first paragraph splits into three runs. The separator at 3 belongs to no run, so def
         // starts at 4.
         auto s = NSMutableAttributedString::create("abc\ndef");
         s->addAttribute(NSFontAttributeName, font, {1, 1});
         return s;
       },
       {},
       {{"$inline_text#1", {NSFontAttributeName}}},
       {{"", {{0, 1, ""}, {1, 1, "$inline_text#1"}, {2, 1, ""}}}, {"", {{4, 3, ""}}}}},
      {"both font names over a paragraph: the kit's wins",
       [&] {
         return NSAttributedString::create("both", {{NSFontAttributeName, font}, {VXFontAttributeName, kitFont}});
       },
       {VXFontAttributeName},
       {{"$paragraph#1", {VXFontAttributeName}}},
       {{"$paragraph#1", {{0, 4, ""}}}}},
      {"runs of one dictionary give only the paragraph style",
       [&] {
         // Two appended pieces with equal attributes count as one stretch, so a single run {0, 6}
         // comes out.
         auto s = NSMutableAttributedString::create("one", {{NSForegroundColorAttributeName, red}});
         s->appendAttributedString(NSAttributedString("two", {{NSForegroundColorAttributeName, red}}));
         return s;
       },
       {NSForegroundColorAttributeName},
       {{"$paragraph#1", {NSForegroundColorAttributeName}}},
       {{"$paragraph#1", {{0, 6, ""}}}}},
      {"one counter numbers paragraphs and runs",
       [&] {
         // The colour changes within abc, so the font alone covers that paragraph, and each
         // coloured run carries both names. The counter gives 1 to the paragraph, 2 and 3 to its
         // runs and 4 to the next paragraph. Carriage return and line feed form one separator of
         // two characters, which puts de at 5.
         auto s = NSMutableAttributedString::create("abc\r\nde", {{NSFontAttributeName, font}});
         s->addAttribute(NSForegroundColorAttributeName, red, {0, 1});
         s->addAttribute(NSForegroundColorAttributeName, blue, {1, 2});
         return s;
       },
       {NSFontAttributeName},
       {{"$paragraph#1", {NSFontAttributeName}},
        {"$inline_text#2", {NSForegroundColorAttributeName, NSFontAttributeName}},
        {"$inline_text#3", {NSForegroundColorAttributeName, NSFontAttributeName}},
        {"$paragraph#4", {NSFontAttributeName}}},
       {{"$paragraph#1", {{0, 1, "$inline_text#2"}, {1, 2, "$inline_text#3"}}}, {"$paragraph#4", {{5, 2, ""}}}}},
      {"an empty string", [&] { return NSAttributedString::create(""); }, {}, {}, {}},
      {"empty paragraphs between separators",
       [&] { return NSAttributedString::create("a\n\n\xE2\x80\xA9" "b"); },
       {},
       {},
       {{"", {{0, 1, ""}}}, {"", {}}, {"", {}}, {"", {{4, 1, ""}}}}},
  };
  for (const Case& c : cases) {
    Ref<NSAttributedString> string = c.make();
    const Plan plan = vx_bridgePlan(*string);
    if (c.lastResort.empty()) {
      EXPECT_FALSE(plan.lastResort) << c.what;
    } else {
      // Stops the test before an absent value is dereferenced; the size assertions below guard the
      // indexing in the same way.
      ASSERT_TRUE(plan.lastResort) << c.what;
      EXPECT_EQ(namesOf(*plan.lastResort), c.lastResort) << c.what;
    }
    ASSERT_EQ(plan.styles.size(), c.styles.size()) << c.what;
    for (size_t i = 0; i < c.styles.size(); ++i) {
      EXPECT_EQ(plan.styles[i].name, c.styles[i].first) << c.what;
      EXPECT_EQ(namesOf(plan.styles[i].attributes), c.styles[i].second) << c.what << " " << i;
    }
    ASSERT_EQ(plan.paragraphs.size(), c.paragraphs.size()) << c.what;
    for (size_t p = 0; p < c.paragraphs.size(); ++p) {
      EXPECT_EQ(plan.paragraphs[p].styleName, c.paragraphs[p].styleName) << c.what << " paragraph " << p;
      ASSERT_EQ(plan.paragraphs[p].runs.size(), c.paragraphs[p].runs.size()) << c.what << " paragraph " << p;
      for (size_t r = 0; r < c.paragraphs[p].runs.size(); ++r) {
        const ExpectedRun& expected = c.paragraphs[p].runs[r];
        EXPECT_EQ(plan.paragraphs[p].runs[r].range, NSMakeRange(expected.location, expected.length)) << c.what;
        EXPECT_EQ(plan.paragraphs[p].runs[r].styleName, expected.styleName) << c.what;
      }
    }
    // The engine receives the same: paragraphs without their separators.
    Ref<VXEntity> entity = vx_entity(*string);
    ASSERT_TRUE(entity) << c.what;
    EXPECT_FALSE(entity->isMutable());
    EXPECT_EQ(entity->numberOfParagraphs(), c.paragraphs.size()) << c.what;
    EXPECT_TRUE(vx_styleSheet(*string)) << c.what;
  }
}

TEST(VXAttributedStringBridgeTest, TheEntityTextLeavesTheSeparatorsOut) {
  auto string = NSMutableAttributedString::create("abc\ndef");
  string->addAttribute(NSFontAttributeName, UIFont::systemFontOfSize(20), {1, 1});
  Ref<VXEntity> entity = vx_entity(*string);
  ASSERT_EQ(entity->numberOfParagraphs(), 2u);
  // The source has seven characters and def at 4; without the separator six remain, and def begins
  // at 3.
  EXPECT_EQ(entity->charactersWithRange({0, 6}), std::u16string(u"abcdef"));
  EXPECT_EQ(entity->rangeOfCharactersForParagraphAtIndex(1), NSMakeRange(3, 3));
  EXPECT_EQ(entity->blockIDForParagraphAtIndex(0), UINT64_MAX);
}

TEST(VXAttributedStringBridgeTest, TheCacheIsBuiltOnceAndAgainOnlyAfterAChange) {
  auto string = NSMutableAttributedString::create("first", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
  // The sheet is asked for first and the entity second, so the next check shows that one build
  // serves both.
  Ref<VXStyleSheet> sheet = vx_styleSheet(*string);
  Ref<VXEntity> entity = vx_entity(*string);
  EXPECT_EQ(vx_styleSheet(*string), sheet) << "asking for the entity after the sheet builds nothing";
  EXPECT_EQ(vx_entity(*string), entity);

  string->replaceCharactersInRange({0, 5}, "second paragraph");
  // The old entity is still held here, so the new one can't take over its address and the
  // comparison means something.
  Ref<VXEntity> rebuilt = vx_entity(*string);
  EXPECT_NE(rebuilt, entity) << "a changed string is bridged again";
  EXPECT_NE(vx_styleSheet(*string), sheet);
  EXPECT_EQ(rebuilt->charactersWithRange({0, 6}), std::u16string(u"second"));
  string->addAttribute(NSForegroundColorAttributeName, UIColor::blackColor(), {0, 3});
  EXPECT_NE(vx_entity(*string), rebuilt) << "attribute changes count too";

  // Each string object keeps its own.
  NSAttributedString copy(*string);
  // The copy has the same text and attributes, so a different entity shows that the cache belongs
  // to the object and not to its content.
  EXPECT_NE(vx_entity(copy), vx_entity(*string));
}

TEST(VXAttributedStringBridgeTest, RootAttributesTakeTheFirstNameOfAGroupThatCoversTheRange) {
  Ref<NSObject> font = UIFont::systemFontOfSize(17);
  auto string = NSMutableAttributedString::create("abcdef", {{NSFontAttributeName, font}});
  // Positions 0 to 2 now carry both font names, 3 to 5 just NSFontAttributeName. Over {0, 6} the
  // kit's name falls short and the other is taken; over {0, 3} both cover the range, and the kit's
  // comes first.
  string->addAttribute(VXFontAttributeName, VXFont::systemFontOfSize(9), {0, 3});
  std::optional<NSAttributes> whole = vx_rootAttributesOfRange(*string, {0, 6});
  ASSERT_TRUE(whole);
  EXPECT_EQ(namesOf(*whole), std::vector<std::string>{NSFontAttributeName}) << "the kit's font covers only half";
  std::optional<NSAttributes> half = vx_rootAttributesOfRange(*string, {0, 3});
  ASSERT_TRUE(half);
  EXPECT_EQ(namesOf(*half), std::vector<std::string>{VXFontAttributeName});
  // With nothing to cover, the result is absent rather than an empty dictionary.
  EXPECT_FALSE(vx_rootAttributesOfRange(*NSAttributedString::create(""), {0, 0}));
  EXPECT_EQ(vx_rootAttributeNames().size(), 9u);
}

TEST(VXAttributedStringBridgeTest, AMegabyteOfTenThousandRunsIsBridged) {
  Ref<NSObject> red = UIColor::colorWithRed(1, 0, 0, 1);
  auto string = std::make_shared<NSMutableAttributedString>(std::u16string(1 << 20, u'a'), NSAttributes{});
  // Ten paragraphs, each with a thousand coloured runs of every other stretch.
  const uint64_t stretch = (1 << 20) / 20000;
  // The stretch is 1048576 / 20000 = 52 after rounding down, so run i starts at i × 104 and the
  // last one ends at 1039948, inside the string.
  for (uint64_t i = 0; i < 10000; ++i) string->addAttribute(NSForegroundColorAttributeName, red, {i * 2 * stretch, stretch});
  // Swapping one character for one separator keeps later positions in place, and nine separators
  // make ten paragraphs.
  for (uint64_t p = 1; p < 10; ++p) string->replaceCharactersInRange({p * (1 << 20) / 10, 1}, "\n");
  const Plan plan = vx_bridgePlan(*string);
  EXPECT_EQ(plan.paragraphs.size(), 10u);
  // The runs share one colour, yet each gets a style of its own. A separator can also cut a run in
  // two, as the first does at 104857 in the run from 104832 to 104883, hence a lower bound.
  EXPECT_GE(plan.styles.size(), 10000u);
  Ref<VXEntity> entity = vx_entity(*string);
  EXPECT_EQ(entity->numberOfParagraphs(), 10u);
}

}  // namespace
