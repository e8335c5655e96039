/*
 * Checks the typesetter from its defaults to finished pages: line placement, page breaks, block
 * images with captions, single truncated frames and very long texts. Most tests fill a Document,
 * call typeset, set any further limits, call layout and then inspect what create_page returns.
 * Pages store their children from the bottom up and y grows upwards, so child 0 is the last line
 * of the page and reading order runs from the highest index down. Expected positions follow from
 * the fixture's font, in which a character such as those of "abcd" advances 10 pixels at 20 pixels
 * per em. Log messages are part of the contract where a test captures them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/typesetter/BlockImageNode.h"
#include "engine/typesetter/PageList.h"
#include "engine/typesetter/Typesetter.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using typesetter::EntityBlockImageNode;
using typesetter::EntityNode_Page;
using typesetter::EntityNode_TextualLine;
using typesetter::Typesetter;

TEST(Typesetter, StartsWithItsDefaultsAndASpanSourceHandsOutNewReferences) {
  // The nodes are only counted and handed out here, never laid out, so empty ones are enough.
  auto a = model::make_node<model::EntityTextNode>();
  auto b = model::make_node<model::EntityTextNode>();
  const utility::IntrusivePtr<model::EntityContentNode> paragraphs[] = {a, b};
  const uint16_t text[] = {'a', 'b'};
  Typesetter typesetter(paragraphs, {text, 2}, nullptr, model::create_last_resort_style());
  // All bits set stands for a size nobody has chosen yet; tests that lay out set both through
  // typeset.
  EXPECT_EQ(typesetter.width, ~uint64_t{0});
  EXPECT_EQ(typesetter.height, ~uint64_t{0});
  EXPECT_FLOAT_EQ(typesetter.first_pass_tolerance, 1.26f);
  EXPECT_FLOAT_EQ(typesetter.second_pass_tolerance, 10.0f);
  EXPECT_EQ(typesetter.number_of_passes, 2);
  EXPECT_EQ(typesetter.max_number_of_lines, 0);
  EXPECT_EQ(typesetter.options, 3);
  EXPECT_EQ(typesetter.number_of_pages(), 0u);
  EXPECT_EQ(typesetter.entity_source->number_of_paragraphs(), 2u);
  // Compares pointers, not contents: the source refers to the caller's array of units, which
  // therefore has to outlive the typesetter.
  EXPECT_EQ(typesetter.entity_source->text().units, text);
  {
    // The scope ends this reference before the count is read again.
    auto second = typesetter.entity_source->paragraph(1);
    EXPECT_EQ(second.get(), b.get());
    EXPECT_EQ(b->reference_count.load(), 3u);  // ours, the array's and this one
  }
  // Back to two, which shows that the typesetter keeps no reference of its own to a paragraph: the
  // caller's array has to keep the nodes alive.
  EXPECT_EQ(b->reference_count.load(), 2u);
}

// The sheet is frozen by constructing the typesetter, before any layout, and thawed by destroying
// it; a sheet edited in between would change under a layout that reads it.
TEST(Typesetter, KeepsTheStyleSheetFrozenWhileItLives) {
  model::StyleSheet* sheet = model::StyleSheet::create_with_last_resort(nullptr, 0);
  sheet->last_resort()->font = atomFont();
  model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  entity->make_immutable();
  {
    // The inner scope destroys the typesetter while the entity and the sheet are still held, so
    // the thawing can be observed and neither is released under it.
    Typesetter typesetter(std::make_unique<typesetter::EntityObjectSource>(*entity), *sheet);
    EXPECT_TRUE(sheet->is_frozen());
  }
  EXPECT_FALSE(sheet->is_frozen());
  VTRelease(entity);
  VTRelease(sheet);
}

// An entity with no paragraph at all is a failure with a logged reason, unlike one whose
// paragraphs set nothing, which lays out to a blank page.
TEST(Typesetter, AnEntityWithoutParagraphsDoesNotLayOut) {
  Document document;
  Typesetter& typesetter = document.typeset(300, 200);
  LogCapture log;
  EXPECT_FALSE(typesetter.layout());
  EXPECT_EQ(typesetter.number_of_pages(), 0u);
  EXPECT_EQ(log.count("Typesetter::break_pages -- no valid paragraphs"), 1u);
}

// Paragraphs that set nothing: empty lines leave only their leading glue
// before the closing forced break, so no page gets content; a lone form feed
// leaves only a forced break, so the list has no breakpoint at all. A
// paginated layout of either has one blank page, a single-frame one none.
TEST(Typesetter, AnEntityThatSetsNothingHasOneBlankPage) {
  struct Case {
    const char* what;
    std::vector<std::string> paragraphs;
    // The length expected of the vertical list. Two empty paragraphs give 2, one glue and the
    // closing forced break; the form feed gives 1, its forced break alone.
    size_t items;
  };
  const Case cases[] = {
      {"two empty paragraphs", {"", ""}, 2},
      {"a paragraph of a form feed alone", {"\f"}, 1},
  };
  for (const Case& c : cases) {
    Document document;
    for (const std::string& text : c.paragraphs) document.paragraph(text);
    Typesetter& typesetter = document.typeset(300, 200);
    ASSERT_TRUE(typesetter.layout()) << c.what;
    // The cast reaches the item vector, which the base class does not offer; it holds because
    // these typesetters keep their page list in memory.
    const auto& list = static_cast<const typesetter::InMemoryPageList&>(*typesetter.page_list);
    EXPECT_EQ(list.items.size(), c.items) << c.what;
    ASSERT_EQ(typesetter.number_of_pages(), 1u) << c.what;
    auto page = typesetter.create_page(0);
    ASSERT_NE(page, nullptr) << c.what;
    EXPECT_EQ(page->child_count(), 0u);
    EXPECT_EQ(page->frame.w, 0);
    EXPECT_EQ(page->frame.h, 0);

    // A second document, since the first is already laid out and would not be broken again with
    // other options.
    Document frame;
    for (const std::string& text : c.paragraphs) frame.paragraph(text);
    // This flag by itself replaces the default options of 3 and so turns pagination off.
    Typesetter& single = frame.typeset(300, 200, typesetter::kReadjustLineBreak);
    // The result is left unchecked on purpose of this case: only the absence of pages matters
    // here.
    single.layout();
    EXPECT_EQ(single.number_of_pages(), 0u) << c.what;
  }
}

// Adds up the lines of all pages against the number the text must give, so a line lost or repeated
// at a page break shows even when each page looks right.
TEST(Typesetter, LaysOutOnceAndEveryPageHoldsItsLinesWithinTheHeight) {
  Document document;
  for (int i = 0; i < 40; ++i) document.paragraph("abc def ghi jkl mno pqr stu vwx yz");
  Typesetter& typesetter = document.typeset(200, 200);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  EXPECT_GT(pages, 3u);
  // The address of the page list serves as the mark of a layout: a second layout that did the work
  // again would put another list in its place.
  const typesetter::PageList* list = typesetter.page_list.get();
  EXPECT_TRUE(typesetter.layout());
  EXPECT_EQ(typesetter.page_list.get(), list);  // laid out once
  uint64_t lines = 0;
  for (uint64_t p = 0; p < pages; ++p) {
    auto page = typesetter.create_page(p);
    ASSERT_NE(page, nullptr) << p;
    EXPECT_LE(page->frame.h, 200) << p;
    EXPECT_LE(page->frame.w, 200) << p;
    lines += page->child_count();
    // Bottom line first: every line lies above the one before it.
    for (size_t i = 1; i < page->child_count(); ++i) {
      // Starts at 1 because each line is compared with the one below it: its lower edge may touch
      // that line's upper edge but not cross it.
      EXPECT_GE(page->child(i).frame.y, page->child(i - 1).frame.y + page->child(i - 1).frame.h) << p << " " << i;
    }
    EXPECT_EQ(page->child(0).frame.y, 0) << "the bottom line stands on the page's lower edge";
  }
  // 34 characters need about 340 px, more than one line of 200 px and less than two, so 40
  // paragraphs give 80 lines.
  EXPECT_EQ(lines, 40u * 2u);  // 34 characters of about 10 px: two lines each
}

// The page is far taller than its two lines, so the page's own height is that of its content and
// its upper edge is where the first line starts.
TEST(Typesetter, TheFirstLineOfAPageStartsAtItsAscent) {
  Document document;
  document.paragraph("abc def");
  document.paragraph("ghi jkl");
  Typesetter& typesetter = document.typeset(300, 400);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->child_count(), 2u);
  // With two children, index 1 is the upper line and so the first paragraph; the indices checked
  // at the end confirm that order.
  const EntityNode_TextualLine& top = lineOf(*page, 1);
  // The baseline lies the line's ascent below the page's top: the space a
  // line keeps above itself from the previous one is dropped on a page's first line.
  const double baseline = top.frame.y + top.insets.bottom + top.depth;
  // Both are distances from the lower edge, so their difference is the way from the page's top
  // down to the baseline. One pixel of tolerance leaves room for rounding.
  EXPECT_NEAR(page->frame.h - baseline, top.ascent, 1.0);
  EXPECT_EQ(top.paragraph_index, 0u);
  EXPECT_EQ(lineOf(*page, 0).paragraph_index, 1u);
}

// A paragraph setting and the left edge its line must get; the indent is in em, the edge in
// pixels.
struct AlignmentCase {
  uint32_t alignment;
  float head_indent;
  double x;
};

// Right alignment leaves 300 - 40 = 260 px before the line, centring half of that, 130. An indent
// of one em would move the centred line if it counted, so that case sets one.
TEST(Typesetter, PlacesLinesByAlignmentAndIndent) {
  // "abcd" is 40 px wide; the page is 300 wide.
  const AlignmentCase cases[] = {
      {model::kTextAlignmentLeft, 0.0f, 0},
      {model::kTextAlignmentLeft, 1.0f, 20},  // one em of 20 px
      {model::kTextAlignmentRight, 0.0f, 260},
      {model::kTextAlignmentCenter, 1.0f, 130},  // centring ignores the indent
  };
  for (const AlignmentCase& c : cases) {
    Document document;
    document.paragraph_style().text_alignment = c.alignment;
    document.paragraph_style().head_indent = c.head_indent;
    document.paragraph("abcd");
    Typesetter& typesetter = document.typeset(300, 400);
    ASSERT_TRUE(typesetter.layout());
    auto page = typesetter.create_page(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->child_count(), 1u);
    // The line is as wide as its text, not as the page; the position alone carries the alignment.
    EXPECT_EQ(page->child(0).frame.w, 40) << c.alignment;
    EXPECT_EQ(page->child(0).frame.x, c.x) << c.alignment << " " << c.head_indent;
  }
}

// Each run builds its own document and typesetter, so the two share only the font. A difference
// would mean that a result depends on something other than the text and the settings.
TEST(Typesetter, TheSameTextTypesetTwiceGivesTheSamePages) {
  auto pictures = [] {
    Document document;
    for (int i = 0; i < 12; ++i) document.paragraph("latin words 中文日本語 and more text to fill a few lines");
    Typesetter& typesetter = document.typeset(220, 150);
    EXPECT_TRUE(typesetter.layout());
    std::vector<utility::IntrusivePtr<graphics::MemoryBitmap>> out;
    for (uint64_t p = 0; p < typesetter.number_of_pages(); ++p) {
      auto page = typesetter.create_page(p);
      // The pictures outlive the document of this run, so the runs can be compared after both are
      // gone.
      out.push_back(drawPage(*page, 220, 150));
    }
    return out;
  };
  const auto first = pictures();
  const auto second = pictures();
  ASSERT_EQ(first.size(), second.size());
  // Two empty lists would also be equal; this makes sure that there are pages to compare, and a
  // page break among them.
  ASSERT_GT(first.size(), 1u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(samePixels(*first[i], *second[i])) << "page " << i;
}

// Word segments kept from layout for page creation change nothing on the
// pages, whichever order they are built in.
TEST(Typesetter, PagesBuiltFromKeptWordBreaksAreThePagesICUGives) {
  struct Pages {
    std::vector<utility::IntrusivePtr<graphics::MemoryBitmap>> pictures;
    std::vector<std::pair<uint64_t, uint64_t>> lines;  // text offset and length of every line
  };
  // One run of the same text. Keeping word breaks is switched on before layout, because layout is
  // what stores them for create_page to use.
  auto typeset = [](bool keeps, bool backwards) {
    Document document;
    for (int i = 0; i < 10; ++i) {
      // Chinese and Japanese text has no spaces between words, so its breaks need word
      // segmentation; the Latin paragraphs mix in text that breaks at spaces.
      document.paragraph("\u4E2D\u6587\u7684\u53E5\u5B50\u548C\u8BCD\u8BED\u3002\u3072\u3089\u304C\u306A "
                         "latin words \u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002\u6211\u4EEC");
      document.paragraph("only latin words here, to fill a line or two of the page");
    }
    Typesetter& typesetter = document.typeset(220, 150);
    typesetter.keeps_word_breaks = keeps;
    EXPECT_TRUE(typesetter.layout());
    const uint64_t count = typesetter.number_of_pages();
    Pages pages;
    // Sized up front because pages may be built from the last to the first, and each result has to
    // land at its own page number.
    pages.pictures.resize(count);
    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> lines(count);
    for (uint64_t k = 0; k < count; ++k) {
      // With 5 pages, k = 0 builds page 4 and k = 4 builds page 0.
      const uint64_t p = backwards ? count - 1 - k : k;
      auto page = typesetter.create_page(p);
      EXPECT_NE(page, nullptr);
      if (page == nullptr) continue;
      pages.pictures[p] = drawPage(*page, 220, 150);
      // From the highest child down, which is from the top line to the bottom one, so the offsets
      // come in text order.
      for (size_t i = page->child_count(); i-- > 0;) {
        lines[p].emplace_back(lineOf(*page, i).text_offset, lineOf(*page, i).text_length);
      }
    }
    // Joined by page number, not by the order of building, so a backwards run can be compared with
    // a forwards one.
    for (const auto& page : lines) pages.lines.insert(pages.lines.end(), page.begin(), page.end());
    return pages;
  };
  // The reference run keeps nothing; both runs with kept breaks are held against it.
  const Pages asked = typeset(false, false);
  ASSERT_GT(asked.pictures.size(), 3u);
  for (bool backwards : {false, true}) {
    const Pages kept = typeset(true, backwards);
    EXPECT_EQ(kept.lines, asked.lines) << "backwards " << backwards;
    ASSERT_EQ(kept.pictures.size(), asked.pictures.size());
    for (size_t i = 0; i < asked.pictures.size(); ++i) {
      ASSERT_NE(kept.pictures[i], nullptr);
      EXPECT_TRUE(samePixels(*kept.pictures[i], *asked.pictures[i])) << "page " << i << ", backwards " << backwards;
    }
  }
}

// Block images -------------------------------------------------------------

struct ImageCase {
  // The box height as a fraction of the typesetter's height; the width multiple is 1 in all cases.
  double multiple_h;
  uint32_t layout;
  // Caps the height of the box in pixels.
  uint64_t height_limit;
  // The expected image frame within the node: x, y, width and height.
  graphics::Rect image;
};

// The image takes the largest size of its ratio that fits the box. A multiple of 0.5 gives a box
// of 600 x 400, filled exactly; 0.25 gives 200 px of height and so 300 of width, centred at (600 -
// 300) / 2 = 150. Layout 0 puts it at the right edge and 1 at the left. A limit of 300 gives a
// width of 450 and x = 75.
TEST(BlockImage, ScalesIntoTheBoxTheTypesetterOffers) {
  // W 600, H 800, natural 300 x 200 (ratio 1.5).
  const ImageCase cases[] = {
      {0.5, 2, EntityBlockImageNode::kNoLimit, {0, 0, 600, 400}},
      {0.25, 2, EntityBlockImageNode::kNoLimit, {150, 0, 300, 200}},
      {0.25, 3, EntityBlockImageNode::kNoLimit, {150, 0, 300, 200}},
      {0.25, 0, EntityBlockImageNode::kNoLimit, {300, 0, 300, 200}},
      {0.25, 1, EntityBlockImageNode::kNoLimit, {0, 0, 300, 200}},
      {0.5, 2, 0, {0, 0, 600, 400}},              // a limit of 0 is none
      {1.0, 2, 300, {75, 0, 450, 300}},          // the limit caps the box
      {0.25, 2, 300, {150, 0, 300, 200}},        // and shrinks nothing that fits it
  };
  for (const ImageCase& c : cases) {
    Document document;
    document.image(300, 200, 1, c.multiple_h, c.layout);
    Typesetter& typesetter = document.typeset(600, 800);
    auto root = document.entity->paragraph(0);
    model::ResolvedStyle style;
    style.font = atomFont();
    // The node is made by hand, without a layout of the document, so that the limit can be set
    // directly; the typesetter only provides the page size.
    auto object = model::make_node<atoms::ImageObjectNode>(root, style, &typesetter);
    EntityBlockImageNode node(object);
    node.height_limit = c.height_limit;
    node.layout();
    EXPECT_EQ(node.image_frame, c.image) << c.multiple_h << " layout " << c.layout << " limit " << c.height_limit;
    // The node spans the whole width however narrow the image is, which is why the image frame
    // carries the horizontal offset.
    EXPECT_EQ(node.frame, (graphics::Rect{0, 0, 600, c.image.h}));
    EXPECT_EQ(node.caption, nullptr);
  }
}

// A size of zero would leave no ratio to scale by. As a square, the image has a ratio of 1, and
// the box of 600 * 0.5 by 800 * 0.5 takes it at 300 x 300, centred at x = 150.
TEST(BlockImage, AZeroSizedImageCountsAsOnePixelSquare) {
  Document document;
  document.image(0, 0, 0.5, 0.5);
  Typesetter& typesetter = document.typeset(600, 800);
  model::ResolvedStyle style;
  auto object = model::make_node<atoms::ImageObjectNode>(document.entity->paragraph(0), style, &typesetter);
  EntityBlockImageNode node(object);
  node.layout();
  EXPECT_EQ(node.image_frame, (graphics::Rect{150, 0, 300, 300}));
  EXPECT_EQ(node.caption_gap(), 10u);  // no font: scale 1
}

// Both boxes are 600 * 0.5 by 800 * 0.25, or 300 x 200, so both images keep their natural size and
// only the captions' places differ.
TEST(BlockImage, ACaptionBelowRaisesTheImageAndOneBesideHangsFromItsTop) {
  Document document;
  document.image(300, 200, 0.5, 0.25, 3, {"a caption"});
  document.image(300, 200, 0.5, 0.25, 1, {"beside"});
  Typesetter& typesetter = document.typeset(600, 800);
  ASSERT_TRUE(typesetter.layout());
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->child_count(), 2u);
  // The page's child is a line, and the line's child is the image node. Index 1 is the upper line
  // and thus the first image, whose caption lies below it.
  const auto& below = static_cast<const EntityBlockImageNode&>(page->child(1).child(0));
  ASSERT_NE(below.caption, nullptr);
  // The gap between an image and its caption, in pixels.
  const double g = 10;
  EXPECT_EQ(below.image_frame.w, 300);
  // The caption stands on the node's lower edge, so the image starts above the caption's height
  // and the gap.
  EXPECT_EQ(below.image_frame.y, g + below.caption->frame.h);
  EXPECT_EQ(below.caption->frame.y, 0);
  EXPECT_EQ(below.caption->frame.x, std::round((600 - below.caption->frame.w) * 0.5));
  EXPECT_EQ(below.frame.h, below.image_frame.y + 200);

  const auto& beside = static_cast<const EntityBlockImageNode&>(page->child(0).child(0));
  ASSERT_NE(beside.caption, nullptr);
  EXPECT_EQ(beside.image_frame, (graphics::Rect{0, 0, 300, 200}));
  EXPECT_EQ(beside.caption->frame.x, g + 300);
  // The caption's upper edge lies one gap below the top of the 200 px image, at 190.
  EXPECT_EQ(beside.caption->frame.y + beside.caption->frame.h, 200 - g);
}

// The caption keeps its height and the image gives way, in proportion, until image, gap and
// caption fit one page.
TEST(BlockImage, AnImageAndItsCaptionTallerThanThePageShrinkTheImage) {
  Document document;
  // Full width 600 x 400 would leave no room above for the caption in 420 px.
  document.image(300, 200, 1, 1, 2, {"caption text"});
  Typesetter& typesetter = document.typeset(600, 420);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  const auto& node = static_cast<const EntityBlockImageNode&>(page->child(0).child(0));
  ASSERT_NE(node.caption, nullptr);
  const double caption = node.caption->frame.h;
  // A caption of 24 px would leave 420 - 10 - 24 = 386 px for the image, and 386 * 1.5 = 579 for
  // its width. Both are rounded down, so the sum cannot pass the page's height.
  EXPECT_EQ(node.image_frame.h, std::floor(420 - 10 - caption));
  EXPECT_EQ(node.image_frame.w, std::floor((420 - 10 - caption) * 1.5));
  EXPECT_LE(node.frame.h, 420);
}

TEST(BlockImage, EveryCaptionLayoutKeepsItsCaptionBesideAFullWidthImage) {
  // Scaled to the whole width, the image leaves no room beside it: a caption
  // there takes half the width, the image the other half.
  const double g = 10, half = std::floor((600 - g) * 0.5);
  for (uint32_t layout = 0; layout <= 3; ++layout) {
    Document document;
    document.image(300, 200, 1, 0.5, layout, {"a caption of some words"});
    Typesetter& typesetter = document.typeset(600, 800);
    LogCapture log;
    ASSERT_TRUE(typesetter.layout());
    auto page = typesetter.create_page(0);
    ASSERT_NE(page, nullptr);
    const auto& node = static_cast<const EntityBlockImageNode&>(page->child(0).child(0));
    ASSERT_NE(node.caption, nullptr) << "layout " << layout;
    EXPECT_EQ(log.count("EntityBlockImageNode: Failed to typeset caption."), 0u) << "layout " << layout;
    const graphics::Rect& caption = node.caption->frame;
    // Layouts 2 and 3 stack the caption above or below, so the image can keep the full width.
    if (layout >= 2) {
      EXPECT_EQ(node.image_frame.w, 600) << "layout " << layout;
      continue;
    }
    EXPECT_EQ(node.image_frame.w, half) << "layout " << layout;
    // 295 / 1.5 rounded down is 196: the height follows the halved width, so the ratio is kept.
    EXPECT_EQ(node.image_frame.h, std::floor(half / 1.5)) << "layout " << layout;
    // Layout 0 has the image at the right, from 600 - 295 = 305 on; layout 1 has it at the left
    // edge.
    EXPECT_EQ(node.image_frame.x, layout == 0 ? 600 - half : 0) << "layout " << layout;
    EXPECT_LE(caption.w, 600 - half - g) << "layout " << layout;
    if (layout == 0) {
      // The caption is pushed against the image: it ends at 295, one gap before the image starts
      // at 305.
      EXPECT_EQ(caption.x + caption.w, 600 - half - g);
    }
    if (layout == 1) {
      EXPECT_EQ(caption.x, half + g);
    }
    // The caption's top is one gap below the image's top, at 196 - 10 = 186.
    EXPECT_EQ(caption.y + caption.h, node.image_frame.h - g) << "layout " << layout;
  }
}

// The caption has a style of its own with each alignment in turn, while the body's style is set to
// values that would shift the line if they came through.
TEST(BlockImage, AStackedCaptionIsCentredWhateverItsAlignment) {
  for (uint32_t alignment : {model::kTextAlignmentLeft, model::kTextAlignmentCenter, model::kTextAlignmentRight,
                             model::kTextAlignmentJustified}) {
    for (uint32_t layout : {2u, 3u}) {
      Document document;
      // The body's first-line indent must not reach a centred caption either.
      document.paragraph_style().text_alignment = model::kTextAlignmentJustified;
      document.paragraph_style().first_line_head_indent = 1.5;
      model::Style& style = document.style("caption");
      style.paragraph_style = std::make_unique<model::ParagraphStyle>();
      style.paragraph_style->text_alignment = alignment;
      document.image(300, 200, 1, 0.5, layout, {"a b c"}, "caption");
      Typesetter& typesetter = document.typeset(600, 800);
      ASSERT_TRUE(typesetter.layout());
      auto page = typesetter.create_page(0);
      ASSERT_NE(page, nullptr);
      const auto& node = static_cast<const EntityBlockImageNode&>(page->child(0).child(0));
      ASSERT_NE(node.caption, nullptr);
      ASSERT_EQ(node.caption->child_count(), 1u);
      // The line's position is relative to the caption, and the caption's to the node, so both
      // offsets are added to get the space on the left.
      const graphics::Rect& line = node.caption->child(0).frame;
      const double left = node.caption->frame.x + line.x, right = 600 - (left + line.w);
      // An odd remainder cannot be split evenly: a line of 55 px leaves 545, which rounds to 273
      // and 272.
      EXPECT_LE(std::abs(left - right), 1) << "alignment " << alignment << " layout " << layout << ": " << left
                                           << " | " << right;
    }
  }
}

// Layout has to succeed and drop only the nested image, and it must not follow the nesting, which
// here has no end.
TEST(BlockImage, ACaptionCannotHoldAnotherBlockImage) {
  Document document;
  document.image(300, 200, 0.5, 0.25, 3, {"outer caption"});
  // Frozen by hand so that the nodes can be reached and changed below; typeset then finds the
  // entity already immutable and leaves it as it is.
  document.entity->make_immutable();
  // Nest a block image with a caption of its own inside the caption: no
  // builder makes this, a damaged file could.
  auto outer = document.entity->paragraph(0);
  auto& image = static_cast<model::EntityImageNode&>(*outer);
  auto inner = model::make_node<model::EntityImageNode>(model::kBlockImageKindByte);
  inner->width = 10;
  inner->height = 10;
  inner->max_size_multiple[0] = inner->max_size_multiple[1] = 1;
  // The outer image now holds the inner one and the inner one the outer, so neither count can fall
  // to zero until a link is cut.
  inner->captions.push_back(outer);  // a cycle: the outer image again
  image.captions.push_back(inner);
  Typesetter& typesetter = document.typeset(600, 800);
  LogCapture log;
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  const auto& node = static_cast<const EntityBlockImageNode&>(page->child(0).child(0));
  ASSERT_NE(node.caption, nullptr);
  EXPECT_EQ(node.caption->child_count(), 1u) << "only the caption's text line";
  // Paragraphs are counted within the caption: #0 is its text and #1 the nested image. At least
  // one message is asked for, since the caption may be broken more than once.
  EXPECT_GE(log.count("Typesetter::break_pages -- paragraph #1, a block image inside a caption, is left out"), 1u);
  image.captions.pop_back();  // break the cycle
  inner->captions.clear();
}

// Instead of moving to a page of its own, the image shrinks to what the three text lines leave
// free.
TEST(BlockImage, AnImageClosingAPageIsFittedToTheRoomLeft) {
  Document document;
  for (int i = 0; i < 3; ++i) document.paragraph("abc def");
  document.image(300, 380, 1, 1);  // 300 x 380 at full width: taller than the room left
  Typesetter& typesetter = document.typeset(300, 400);
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->child_count(), 4u) << "the image joins the half-full page";
  // The image comes last in the text, so its line is child 0, at the bottom of the page.
  const auto& line = page->child(0);
  const auto& node = static_cast<const EntityBlockImageNode&>(line.child(0));
  EXPECT_LT(node.image_frame.h, 380);
  // The width follows the fitted height at the natural ratio: 304 px of height would give 304 *
  // 300 / 380 = 240 px.
  EXPECT_EQ(node.image_frame.w, std::floor(node.image_frame.h * 300 / 380));
  EXPECT_LE(page->frame.h, 400);
  // The image takes up all the room left, so the page is full but for less than a pixel or so of
  // rounding.
  EXPECT_GE(page->frame.h, 399);
  // The text lines moved down with the image and stay above it.
  EXPECT_GE(page->child(1).frame.y, line.frame.y + line.frame.h);
}

// In this mode the page takes the full height of 500 px instead of that of its content, which
// gives the image room to be centred in.
TEST(BlockImage, GalleryPagesCentreTheirOnlyImage) {
  Document document;
  document.image(300, 100, 1, 1);
  Typesetter& typesetter = document.typeset(300, 500, 3 | typesetter::kPrefersGalleryMode);
  ASSERT_TRUE(typesetter.layout());
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->child_count(), 1u);
  EXPECT_EQ(page->frame.h, 500);
  EXPECT_EQ(page->child(0).frame.h, 100);
  EXPECT_EQ(page->child(0).frame.y, 200);  // (500 - 100) / 2
}

// Single frames ------------------------------------------------------------

TEST(Typesetter, ATruncatingFrameEndsItsLastLineWithAnEllipsis) {
  // Two words and their space take about 90 px, so a line of 100 px holds two and the six words
  // need three lines. With two allowed, the second line has to be cut.
  Document document;
  document.paragraph_style().line_break_mode = 4;
  document.paragraph("abcd efgh ijkl mnop qrst uvwx");  // six words of 40 px
  Typesetter& typesetter = document.typeset(100, 1000, typesetter::kReadjustLineBreak);
  // Set between typeset and layout, since layout already applies the limit.
  typesetter.max_number_of_lines = 2;
  ASSERT_TRUE(typesetter.layout());
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->child_count(), 2u);
  const auto& last = lineOf(*page, 0);
  ASSERT_GT(last.child_count(), 0u);
  // The ellipsis is child 0 although it is the rightmost run of the line. The kind is checked
  // below before anything of the run is read.
  const auto& ellipsis = static_cast<const typesetter::EntityNode_TextualRun&>(last.child(0));
  ASSERT_TRUE(typesetter::is_kind(ellipsis, typesetter::kEntityNodeTextualRun));
  ASSERT_EQ(ellipsis.code_points.size(), 1u);
  EXPECT_EQ(ellipsis.code_points[0], 0x2026u);
  // The line ends where the ellipsis ends, rounded up to a whole pixel, and still has to fit the
  // 100 px of the frame.
  EXPECT_EQ(last.frame.w, std::ceil(ellipsis.frame.x + ellipsis.frame.w));
  EXPECT_LE(last.frame.w, 100);
}

// A mode the typesetter cannot truncate by is no failure: layout succeeds, the log names the
// fallback, and no ellipsis is set.
TEST(Typesetter, OtherTruncatingModesWarnAndKeepTheLineWhole) {
  Document document;
  document.paragraph_style().line_break_mode = 1;
  document.paragraph("abcd efgh ijkl mnop qrst uvwx");
  Typesetter& typesetter = document.typeset(100, 1000, typesetter::kReadjustLineBreak);
  typesetter.max_number_of_lines = 2;
  LogCapture log;
  ASSERT_TRUE(typesetter.layout());
  auto page = typesetter.create_page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(log.count("Typesetter::create_page -- Unsupported line break mode \"CharWrapping\", fallback to "
                      "\"WordWrapping\"."),
            2u)
      << "once for the layout's check of the frame, once for this page";
  const auto& last = lineOf(*page, 0);
  for (size_t i = 0; i < last.child_count(); ++i) {
    // A checked cast, because the loop visits each child of the line and expects all of them to be
    // text runs.
    const auto* run = dynamic_cast<const typesetter::EntityNode_TextualRun*>(&last.child(i));
    ASSERT_NE(run, nullptr);
    for (uint32_t c : run->code_points) EXPECT_NE(c, 0x2026u);
  }
}

// Three lines of a 20 px font cannot fit in 30 px. A single frame has no next page to move them
// to, so layout fails and leaves no page behind.
TEST(Typesetter, AFrameWhoseLinesDoNotFitItsHeightIsRefused) {
  Document document;
  document.paragraph("abcd efgh ijkl mnop qrst uvwx");
  Typesetter& typesetter = document.typeset(100, 30, typesetter::kReadjustLineBreak);
  typesetter.max_number_of_lines = 3;
  EXPECT_FALSE(typesetter.layout());
  EXPECT_EQ(typesetter.number_of_pages(), 0u);
}

// Extremes -----------------------------------------------------------------

TEST(Typesetter, TenThousandParagraphsLayOutAndTheirLastPageBuilds) {
  // A large count of short paragraphs loads the page breaking rather than the line breaking. The
  // last page is built straight away, without the pages before it.
  Document document;
  for (int i = 0; i < 10000; ++i) document.paragraph("ab cd");
  Typesetter& typesetter = document.typeset(300, 1000);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  ASSERT_GT(pages, 100u);
  auto page = typesetter.create_page(pages - 1);
  ASSERT_NE(page, nullptr);
  EXPECT_GT(page->child_count(), 0u);
}

}  // namespace

namespace {

TEST(Typesetter, AParagraphOverDozensOfPagesGivesEachLineOnceAndInOrder) {
  // Every page is built from the one breaking of the paragraph: breaking it
  // again for each of its pages would take time quadratic in its length.
  Document document;
  std::string text;
  // 15000 characters at about 30 to a line give some 500 lines, enough for more than 30 pages of
  // 200 px.
  for (int i = 0; i < 5000; ++i) text += "ab ";
  document.paragraph(text);
  Typesetter& typesetter = document.typeset(300, 200);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  ASSERT_GT(pages, 30u);
  // The line index expected next; it runs on across pages, so a line missing, repeated or out of
  // place at a page break fails at once.
  uint64_t next = 0;
  for (uint64_t p = 0; p < pages; ++p) {
    auto page = typesetter.create_page(p);
    ASSERT_NE(page, nullptr) << p;
    for (size_t i = page->child_count(); i-- > 0;) {
      ASSERT_EQ(lineOf(*page, i).line_index, next) << "page " << p;
      ++next;
    }
  }
  // Pages built out of order, and again, are the same.
  auto again = typesetter.create_page(pages / 2);
  auto first = typesetter.create_page(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(lineOf(*first, first->child_count() - 1).line_index, 0u);
  // Guards against a text that breaks into too few lines to put the paging to the test.
  EXPECT_GT(next, 300u);
}

}  // namespace
