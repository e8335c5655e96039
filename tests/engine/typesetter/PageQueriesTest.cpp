/*
 * Sets short documents into pages through the typesetter, then asks those pages which character
 * lies at a point, where their images are and which text runs carry a link. The expected answers
 * come from the page's own frames and from the document's character ranges, so the tests pin how
 * the two coordinate systems meet. The y axis points up and child 0 is the lowest line, so the
 * first paragraph of a two-line page is child 1.
 */
#include <gtest/gtest.h>

#include "engine/typesetter/BlockImageNode.h"
#include "engine/typesetter/PageQueries.h"
#include "engine/typesetter/Typesetter.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using typesetter::CharacterLocation;
using typesetter::EntityNode_TextualLine;
using typesetter::Typesetter;

// Two one-line paragraphs "abcd efgh" and "ijkl mnop" with a gap of one em between them.
struct TwoLines {
  // GoogleTest's ASSERT macros return from the enclosing function and can't be used in a
  // constructor, hence EXPECT throughout.
  TwoLines() {
    document.paragraph_style().paragraph_spacing = 1.0f;
    document.paragraph("abcd efgh");
    document.paragraph("ijkl mnop");
    Typesetter& typesetter = document.typeset(300, 400);
    EXPECT_TRUE(typesetter.layout());
    page = typesetter.create_page(0);
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(page->child_count(), 2u);
    first = document.entity->character_range_for_paragraph(0);
    second = document.entity->character_range_for_paragraph(1);
  }
  // Starts from 99, which no expected paragraph or character reaches in this short text, so a
  // query that reports success without filling in its result can't match by chance.
  CharacterLocation locate(double x, double y) {
    CharacterLocation location{99, 99};
    EXPECT_TRUE(typesetter::locate_character_at_point(page, {x, y}, location)) << x << ", " << y;
    return location;
  }
  Document document;
  utility::IntrusivePtr<typesetter::EntityNode_Page> page;
  // Ranges within the whole document's text: a test adds an offset inside the paragraph to
  // location to get the expected character.
  model::CharacterRange first, second;
};

TEST(PageQueries, APointInTheGapBetweenTwoLinesBelongsToTheUpperOne) {
  TwoLines t;
  const auto& upper = lineOf(*t.page, 1);
  const auto& lower = lineOf(*t.page, 0);
  const double gap_bottom = lower.frame.y + lower.frame.h, gap_top = upper.frame.y;
  ASSERT_GT(gap_top - gap_bottom, 2.0) << "the paragraph spacing leaves a gap";
  // x 500 lies past the right edge of the 300 wide page, so only y decides the line and the answer
  // is the end of its text: nine characters, offsets 0 to 8, hence offset 9.
  const CharacterLocation in_gap = t.locate(500, (gap_top + gap_bottom) / 2);
  EXPECT_EQ(in_gap.paragraph, 0u);
  EXPECT_EQ(in_gap.character, t.first.location + 9) << "the end of the upper line's text";
}

TEST(PageQueries, PointsOnLinesEdgesAndOutsideFindTheirCharacters) {
  TwoLines t;
  const auto& upper = lineOf(*t.page, 1);
  const auto& lower = lineOf(*t.page, 0);
  // The result is a boundary between letters, not the letter hit: the third letter spans 20 to 30,
  // and 26 is past its middle, so the answer is offset 3. Below the last line x no longer counts:
  // x 10 still gives the end of the text, offset 9.
  struct Case {
    double x, y;
    uint64_t paragraph, character;
  } cases[] = {
      // 10 px a letter: x 26 lies left of the middle of "d", the fourth.
      {upper.frame.x + 26, upper.frame.y + 1, 0, t.first.location + 3},
      {upper.frame.x + 26, upper.frame.y, 0, t.first.location + 3},                   // on the bottom edge
      {upper.frame.x + 26, upper.frame.y + upper.frame.h, 0, t.first.location + 3},   // on the top edge
      {upper.frame.x - 5, upper.frame.y + 1, 0, t.first.location},                    // left of the first run
      {lower.frame.x + 1000, lower.frame.y + 1, 1, t.second.location + 9},            // right of the last run
      {10, -50, 1, t.second.location + 9},                                            // below the last line
      {10, t.page->frame.h + 50, 0, t.first.location},                                // above the first line
  };
  for (const Case& c : cases) {
    const CharacterLocation found = t.locate(c.x, c.y);
    EXPECT_EQ(found.paragraph, c.paragraph) << c.x << ", " << c.y;
    EXPECT_EQ(found.character, c.character) << c.x << ", " << c.y;
  }
}

// A failed query must leave the caller's location as it was. The 7 set here has to survive both
// calls, first on a page with no children, then on one whose only line holds an image and no text.
TEST(PageQueries, AnEmptyPageOrALineOfOnlyAnImageHasNoCharacter) {
  utility::IntrusivePtr<layout::Node> empty = utility::make_intrusive<typesetter::EntityNode_Page>();
  CharacterLocation location{7, 7};
  EXPECT_FALSE(typesetter::locate_character_at_point(empty, {0, 0}, location));
  EXPECT_EQ(location.character, 7u);

  Document document;
  document.image(300, 200, 1, 1);
  Typesetter& typesetter = document.typeset(300, 400);
  ASSERT_TRUE(typesetter.layout());
  utility::IntrusivePtr<layout::Node> page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(typesetter::locate_character_at_point(page, {10, 10}, location));
  EXPECT_EQ(location.character, 7u);
}

// GoogleTest runs suites whose names end in DeathTest before the others. Passing a line where a
// page is required must abort with the message, not return false.
TEST(PageQueriesDeathTest, OnlyPagesOfLinesAreAsked) {
  utility::IntrusivePtr<layout::Node> line = utility::make_intrusive<EntityNode_TextualLine>();
  CharacterLocation location;
  EXPECT_DEATH(typesetter::locate_character_at_point(line, {0, 0}, location), "Page node expected");
}

TEST(PageQueries, ImagesAreReportedInPageCoordinates) {
  Document document;
  document.paragraph("abcd");
  document.image(300, 200, 0.5, 1, 3, {"the caption"});
  Typesetter& typesetter = document.typeset(600, 800);
  ASSERT_TRUE(typesetter.layout());
  utility::IntrusivePtr<layout::Node> page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  typesetter::ImageFrames images;
  typesetter::collect_image_nodes(page, images);
  ASSERT_EQ(images.size(), 1u);
  // The image paragraph comes last, so its line is child 0. Each frame is relative to its parent,
  // so the page position is the sum of the line, node and image offsets.
  const auto& line = page->child(0);
  const auto& node = static_cast<const typesetter::EntityBlockImageNode&>(line.child(0));
  EXPECT_EQ(images[0].image, document.entity->paragraph(1).get());
  EXPECT_EQ(images[0].x, line.frame.x + node.frame.x + node.image_frame.x);
  EXPECT_EQ(images[0].y, line.frame.y + node.frame.y + node.image_frame.y);
  EXPECT_GT(images[0].y, line.frame.y) << "raised above its caption";
  EXPECT_EQ(images[0].width, 300);
  EXPECT_EQ(images[0].height, 200);
}

TEST(PageQueries, RunsCarryingALinkAreReportedOnceWithTheirParagraph) {
  Document document;
  document.paragraph("plain words");
  document.paragraph("see http://example.com/page now");
  Typesetter& typesetter = document.typeset(600, 800);
  ASSERT_TRUE(typesetter.layout());
  utility::IntrusivePtr<layout::Node> page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  typesetter::LinkRuns runs;
  typesetter::collect_text_run_nodes(page, runs);
  ASSERT_GE(runs.size(), 1u);
  const model::CharacterRange second = document.entity->character_range_for_paragraph(1);
  // A link may be split over several runs, and each must report the whole link's range: it starts
  // after the four characters of "see " and is 23 long. Requiring paragraph 1 of every run also
  // shows that the plain paragraph contributes none.
  for (const auto& run : runs) {
    EXPECT_EQ(run.kind, 0u);
    EXPECT_EQ(run.paragraph, 1u);
    EXPECT_EQ(run.start, second.location + 4);
    EXPECT_EQ(run.length, 23u);  // "http://example.com/page"
    EXPECT_GT(run.width, 0);
  }
}

}  // namespace
