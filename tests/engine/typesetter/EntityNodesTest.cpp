/*
 * Tests the layout nodes that make up a line of text: text runs, formula runs, inline images, the
 * line itself and the page that draws it. Helpers build nodes that are already laid out, then put
 * them side by side into a line, which derives its ascent, depth and document range from its
 * children. On top of that the tests check caret positions, range rectangles and a page's pixels.
 * Coordinates have y upwards, and most numbers depend on the test font at 20 px, where a capital A
 * is 12 wide.
 */
#include "engine/typesetter/EntityNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/RenderTarget.h"
#include "engine/model/EntityContentNode.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;
using namespace typesetter_test;
using utility::IntrusivePtr;
using utility::make_intrusive;

// A text run of UTF-16 text showing `range`, laid out.
IntrusivePtr<EntityNode_TextualRun> text_run(const std::u16string& text, TextRange range,
                                             const IntrusivePtr<font::Font>& font = testFont()) {
  auto run = make_intrusive<EntityNode_TextualRun>();
  run->font = font;
  // The range is the run's place in the document and is separate from the text passed in, so five
  // letters can stand at {10, 5}.
  run->set_text(reinterpret_cast<const uint16_t*>(text.data()), text.size(), range);
  run->layout();
  return run;
}

IntrusivePtr<atoms::ImageObjectNode> image_object(uint64_t width, uint64_t height) {
  auto image = IntrusivePtr<model::EntityImageNode>::adopt(new model::EntityImageNode(model::kInlineImageKindByte));
  image->width = width;
  image->height = height;
  return IntrusivePtr<atoms::ImageObjectNode>::adopt(new atoms::ImageObjectNode(image, model::ResolvedStyle()));
}

IntrusivePtr<EntityNode_InlineBlockImage> inline_image(uint64_t width, uint64_t height, Insets padding = {}) {
  auto node = make_intrusive<EntityNode_InlineBlockImage>();
  node->object = image_object(width, height);
  node->padding = padding;
  node->layout();
  return node;
}

// A formula run over a stand-in formula line of the given height.
IntrusivePtr<EntityNode_TextualLaTeXImplRun> formula_run(Float height, TextRange range) {
  auto formula = make_intrusive<layout::TextualLikeNode>(layout::Frame{0, 0, 20, height});
  auto strut = make_intrusive<layout::Node>(layout::Frame{0, 0, 20, height});
  formula->prepend_child(strut);
  formula->layout();  // as its formula lays it out
  auto source = IntrusivePtr<model::EntityLaTeXNode>::adopt(new model::EntityLaTeXNode());
  source->range = range;
  auto run = make_intrusive<EntityNode_TextualLaTeXImplRun>();
  run->font = testFont();
  run->formula_layout = formula;
  run->object = IntrusivePtr<atoms::FormulaPieceNode>::adopt(
      new atoms::FormulaPieceNode(source, model::ResolvedStyle(), nullptr, 0));
  // Layout comes last because the font, the formula and the source range have to be in place by
  // then.
  run->layout();
  return run;
}

// A line of nodes given left to right, placed one after another.
IntrusivePtr<EntityNode_TextualLine> line_of(const std::vector<IntrusivePtr<layout::Node>>& left_to_right) {
  auto line = make_intrusive<EntityNode_TextualLine>();
  Float x = 0;
  for (const auto& node : left_to_right) {
    // Nodes must already be laid out, since their widths decide where the next one starts.
    node->frame.x = x;
    x += node->frame.w;
  }
  // Children are added at the front, so walking backwards leaves them in left-to-right order.
  for (auto it = left_to_right.rbegin(); it != left_to_right.rend(); ++it) line->prepend_child(*it);
  line->frame.w = x;
  line->layout();
  return line;
}

TEST(EntityNodesTest, KindNamesAreTheTypeNames) {
  EXPECT_STREQ(entity_node_kind_name(kEntityNodePage), "EntityNode_Page");
  EXPECT_STREQ(entity_node_kind_name(kEntityNodeTextualLaTeXImplRun), "EntityNode_TextualLaTeXImplRun");
  EXPECT_TRUE(is_kind(*text_run(u"A", {0, 1}), kEntityNodeTextualRun));
  EXPECT_TRUE(is_kind(*make_intrusive<EntityNode_TextualLine>(), kEntityNodeTextualLine));
  // A value outside the known kinds stops the process instead of returning a name.
  EXPECT_DEATH(entity_node_kind_name(6), "");
}

TEST(EntityNodesTest, TextRunPaddingAddsHeightAndInsets) {
  auto run = make_intrusive<EntityNode_TextualRun>();
  run->font = testFont();
  // The first and third values are top and bottom, as the insets below confirm; the 7s are the
  // sides.
  run->padding = {2, 7, 3, 7};
  const std::u16string text = u"A";
  run->set_text(reinterpret_cast<const uint16_t*>(text.data()), 1, {0, 1});
  run->layout();
  EXPECT_EQ(run->frame, (layout::Frame{0, 0, 12, 19}));  // ink 14 + 2 + 3; side padding adds no width
  EXPECT_EQ(run->insets.top, 2);
  EXPECT_EQ(run->insets.bottom, 3);
  auto bitmap = greyBitmap(20, 24);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFF000000);
  run->style.foreground_colour = 0xFFFFFFFF;
  run->draw(target, {2, 1}, {});
  EXPECT_EQ(inkBox(*bitmap), (graphics::Rect{2, 4, 12, 14}));  // 3 above the origin's y
  EXPECT_EQ(target.state().colour(), 0xFF000000u);            // the state is restored
}

// A sixth of 20 px is 3.33, which comes out as 3 whole pixels. The formula's 30 plus 3 above and 3
// below gives 36.
TEST(EntityNodesTest, FormulaRunGetsASixthOfThePixelSizeAboveAndBelow) {
  auto run = formula_run(30, {4, 6});
  // 20 px font: e = 3.
  EXPECT_EQ(run->frame.h, 36);
  EXPECT_EQ(run->insets.top, 3);
  EXPECT_EQ(run->insets.bottom, 3);
  EXPECT_EQ(run->formula_range(), (TextRange{4, 6}));
}

TEST(EntityNodesTest, InlineImageStandsOnTheBaseline) {
  auto image = inline_image(40, 30, {2, 0, 1, 0});
  // The height is the image's 30 plus padding of 2 and 1, while the ascent stays at 30 because
  // padding is kept out of it.
  EXPECT_EQ(image->frame, (layout::Frame{0, 0, 40, 33}));
  EXPECT_EQ(image->depth, 0);
  EXPECT_EQ(image->ascent, 30);
  // A zero side counts as one pixel, so nothing downstream divides by zero.
  auto empty = inline_image(0, 0);
  EXPECT_EQ(empty->frame, (layout::Frame{0, 0, 1, 1}));
}

TEST(EntityNodesTest, LineOfImageAndTextSharesTheBaseline) {
  auto image = inline_image(30, 30);
  auto run = text_run(u"AV", {0, 2});  // ink 14 high on the baseline
  auto line = line_of({image, run});
  // The taller image sets the ascent, and the text's 14 px of ink do not add to it. Both stand on
  // the baseline, so the run needs no vertical shift.
  EXPECT_EQ(line->ascent, 30);
  EXPECT_EQ(line->depth, 0);
  EXPECT_EQ(line->frame.h, 30);
  EXPECT_EQ(run->frame.y, 0);
  EXPECT_EQ(line->text_range, (TextRange{0, 2}));
  EXPECT_FALSE(line->has_formula);
}

TEST(EntityNodesTest, LineTextRangeIsTheUnionOfItsRuns) {
  // The runs cover 10 to 15 and 15 to 19, so the union is {10, 9}. The image between them adds no
  // characters.
  auto line = line_of({text_run(u"AAAAA", {10, 5}), inline_image(5, 5), text_run(u"AAAA", {15, 4})});
  EXPECT_EQ(line->text_range, (TextRange{10, 9}));
  // An absent range, as for a hyphen that is not in the document, must not turn into an empty
  // range at 0.
  auto hyphen_only = line_of({text_run(u"A", TextRange{})});
  EXPECT_TRUE(hyphen_only->text_range.is_absent());
  // A formula's range counts like a text run's: {0, 1} and {1, 8} join to {0, 9}.
  auto with_formula = line_of({text_run(u"A", {0, 1}), formula_run(10, {1, 8})});
  EXPECT_TRUE(with_formula->has_formula);
  EXPECT_EQ(with_formula->text_range, (TextRange{0, 9}));
}

// Ranges that merely touch, such as {10, 5} and {15, 2}, give an absent result. An empty range
// lying inside the other stays present as {10, 0}, so callers can tell the two apart.
TEST(EntityNodesTest, IntersectRanges) {
  struct Case {
    TextRange a, b, expected;
  } cases[] = {
      {{10, 5}, {12, 10}, {12, 3}},
      {{12, 10}, {10, 5}, {12, 3}},
      {{10, 5}, {15, 2}, TextRange{}},
      {{10, 5}, {10, 0}, {10, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(intersect_ranges(c.a, c.b), c.expected) << c.a.location << "," << c.b.location;
}

TEST(EntityNodesTest, CaretXOfCharacters) {
  auto run = text_run(u"AVAVA", {10, 5});
  run->frame.x = 7;
  EXPECT_EQ(get_x_of_character_at_index(*run, 10), 7);
  // Index 15 is one past the last character and is still valid, giving the run's right edge; 16 is
  // refused.
  EXPECT_EQ(get_x_of_character_at_index(*run, 15), 7 + run->frame.w);
  EXPECT_NEAR(get_x_of_character_at_index(*run, 11), 7 + 10.4, 1e-9);  // after the kerned A
  EXPECT_DEATH(get_x_of_character_at_index(*run, 16), "");
  // With the run starting at -2 the caret would fall left of 0, so the result is held at 0.
  run->frame.x = -2;
  EXPECT_EQ(get_x_of_character_at_index(*run, 10), 0);
}

TEST(EntityNodesTest, CaretsRoundTripPastSupplementaryCharacters) {
  // "A", U+1F600 (two UTF-16 units, shown as a 5 px space), "V".
  const std::u16string text = u"A\U0001F600V";
  auto run = text_run(text, {0, 4});
  ASSERT_EQ(run->code_points.size(), 3u);
  struct Case {
    uint64_t offset;
    size_t code_point;
    // Offset 2 lies inside the surrogate pair and maps back to the emoji's start at 12. The 5 px
    // space then puts V at 17 and the end at 29.
    Float x;
  } cases[] = {{0, 0, 0}, {1, 1, 12}, {2, 1, 12}, {3, 2, 17}, {4, 3, 29}};
  for (const Case& c : cases) {
    EXPECT_EQ(run->code_point_index_of_offset(c.offset), c.code_point) << c.offset;
    EXPECT_EQ(get_x_of_character_at_index(*run, c.offset), c.x) << c.offset;
  }
  // Offset 2 is left out because it maps to the emoji's first unit and so returns as 1.
  for (uint64_t offset : {0u, 1u, 3u, 4u}) {
    EXPECT_EQ(run->offset_of_code_point_index(run->code_point_index_of_offset(offset)), offset);
  }
  // The emoji spans x 12 to 17 with its middle at 14.5, so 15 selects the position after it,
  // offset 3.
  EXPECT_EQ(run->offset_of_code_point_index(run->index_at_x(15)), 3u);  // a tap right of the emoji's middle
}

TEST(EntityNodesTest, RangeRectanglesReachBelowTheUnderline) {
  // 12 pt at backing scale 2: 24 px, underline position -3, so D = 7 and T = 3.
  auto font = systemFont(testFontPath("QorTest-Regular.ttf"), 12);
  {
    font::FontChain chain;
    chain.push_back({utility::CodePointSet(true), make_intrusive<font::SizedFontFace>(
                                                      IntrusivePtr<font::FontFace>(&font->sized_face(0).face()), 12, 72, 2)});
    font = make_intrusive<font::Font>(std::move(chain), false);
  }
  // The expected rectangles rest on this metric, so a different font file fails here first.
  ASSERT_EQ(font->sized_face(0).metrics().underline_position, -3);
  for (bool formula : {false, true}) {
    auto run = text_run(u"AVA", {0, 3}, font);
    auto line = formula ? line_of({run, formula_run(5, {3, 2})}) : line_of({run});
    // Depth, inset and height are overwritten after layout so that the expected rectangles do not
    // depend on the formula's size.
    line->depth = 5;
    line->insets.bottom = 0;
    line->frame.h = 30;
    graphics::Rect rect;
    ASSERT_TRUE(range_background_rect(*line, {0, 3}, &rect));
    // Both rectangles start at y -5. Without a formula the top is at 35, and with one it is at 30,
    // the line's own height.
    EXPECT_EQ(rect, (graphics::Rect{0, -5, std::ceil(run->frame.w), formula ? 35.0 : 40.0})) << formula;
    ASSERT_TRUE(range_underline_rect(*line, {1, 1}, &rect));
    EXPECT_EQ(rect.y, -5);
    EXPECT_EQ(rect.h, 3);
    // The left edge is rounded down to a whole pixel, so the bar does not begin after the
    // character does.
    EXPECT_EQ(rect.x, std::floor(run->x_of_index(1)));
    // A range that shares no character with the line gives no rectangle.
    EXPECT_FALSE(range_background_rect(*line, {40, 2}, &rect));
  }
  graphics::Rect untouched{1, 2, 3, 4};
  // A line without children also answers false and leaves the caller's rectangle as it was.
  EXPECT_FALSE(range_background_rect(*make_intrusive<EntityNode_TextualLine>(), {0, 1}, &untouched));
  EXPECT_EQ(untouched, (graphics::Rect{1, 2, 3, 4}));
}

}  // namespace

namespace {

TEST(EntityNodesTest, PageDrawsParagraphBackgroundRunBackgroundsGlyphsAndUnderlines) {
  // Two runs on one line: "AV" on a grey background, then "VA" underlined.
  auto first = text_run(u"AV", {0, 2});
  first->style.foreground_colour = 0xFFFFFFFF;
  first->style.background_colour = 0xFF808080;
  auto second = text_run(u"VA", {2, 2});
  second->style.foreground_colour = 0xFFFFFFFF;
  second->style.decorations = kDecorationUnderline;
  auto line = line_of({first, second});
  line->frame.x = 4;
  line->frame.y = 6;
  // The rectangle is relative to the line's origin: with the line at (4, 6) it starts at (2, 4) on
  // the page, which is why pixel (3, 5) is grey and rows 2 and 3 lie below it.
  line->background_rect = {-2, -2, line->frame.w + 4, line->frame.h + 4};
  line->background_colour = 0xFF404040;
  auto page = make_intrusive<EntityNode_Page>();
  page->frame = {0, 0, 60, 30};
  page->prepend_child(line);

  auto bitmap = greyBitmap(60, 30);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFF000000);
  // Painting goes from back to front. The run's 0x80 background must cover the paragraph's 0x40,
  // and the white glyphs must cover both.
  page->draw(target, {0, 0}, {});
  writeArtifact(*bitmap, "entity-page.png");
  EXPECT_EQ(coverage(*bitmap, 3, 5), 0x40);    // paragraph background, left of the line
  EXPECT_EQ(coverage(*bitmap, 0, 0), 0);       // outside it
  EXPECT_EQ(coverage(*bitmap, 5, 18), 0x80);   // run background above A's left foot
  EXPECT_EQ(coverage(*bitmap, 10, 7), 0xFF);   // A's base in white
  EXPECT_EQ(coverage(*bitmap, 40, 18), 0x40);  // the underlined run has no background of its own
  // The underline bar (position -2.5, thickness 1 at 20 px) lies 3.5 below
  // the baseline at y 6, snapped down to row 2.
  EXPECT_EQ(coverage(*bitmap, 36, 2), 0xFF);
  EXPECT_EQ(coverage(*bitmap, 36, 3), 0);  // below the paragraph background, above the bar
  EXPECT_EQ(coverage(*bitmap, 20, 2), 0x80);  // not under the first run, whose background reaches below it
}

}  // namespace
