/*
 * Checks both directions of text selection on a laid-out page: a point becomes a start and an end
 * location, and two locations become rectangles. Most tests fill a Laid with paragraphs, images or
 * a formula, lay it out, aim a session at a known character and compare the locations or
 * rectangles that come back. Content has to be added before the layout, and a page has to exist
 * before a point or a rectangle is asked for. Laid calls the C++ functions directly, while the
 * VTTextSelection tests near the end go through the flat VTLayoutEngine functions. Page geometry
 * is in pixels and session points and result rectangles are in page points, so the backing scale
 * divides on the way in and multiplies on the way back.
 */
#include "engine/api/TextSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "engine/api/VTTextSelection.h"
#include "engine/typesetter/PageQueries.h"
#include "tests/engine/api/LayoutEngineFixture.h"
#include "tests/engine/api/SelectionTestSupport.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

// Locations compare and print in the checks below.
static bool operator==(VTTextLocation a, VTTextLocation b) {
  // Both operators stand at global scope, next to the type, because gtest's templates find them by
  // argument-dependent lookup. Moved into the unnamed namespace below, they would not be found
  // from there.
  return a.paragraph_index == b.paragraph_index && a.character_index == b.character_index;
}
// Lets a failed check print a location as "(0, 5)"; without it gtest prints the raw bytes of the
// struct.
static std::ostream& operator<<(std::ostream& out, VTTextLocation l) {
  return out << "(" << l.paragraph_index << ", " << l.character_index << ")";
}

namespace {

using namespace veltrix;
using typesetter::EntityNode_Page;
using typesetter::EntityNode_TextualLine;
using typesetter_test::Document;
using selection_test::lineOf;
using selection_test::pointAt;

using PageNode = utility::IntrusivePtr<EntityNode_Page>;
using Info = std::unique_ptr<VTTextSelectionMnemonicInfo, decltype(&std::free)>;

// Serves two purposes: the block_id expected on the rectangles of plain paragraphs, and an index
// that lies beyond any text in the stale cases.
constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr const char* kStale = "VTLayoutEngine: Text location is out-of-range.";
constexpr const char* kForeign = "VTLayoutEngine: Page does not belong to the layout's entity.";

// A laid-out document and one of its pages at a backing scale.
struct Laid {
  // Width and height reach the typesetter unchanged, as pixels. The scale is not applied to them,
  // so Laid(400, 600, 2) is a page of 200 by 300 points.
  explicit Laid(uint64_t width = 400, uint64_t height = 600, double scale = 1) : scale(scale) {
    w = width;
    h = height;
  }
  // Returns void because the ASSERT macros leave a function with a plain return. Tests that need
  // the number of pages before they choose one typeset on their own and set the page field
  // themselves.
  void layOut(uint64_t page_index = 0) {
    typesetter::Typesetter& typesetter = document.typeset(w, h);
    ASSERT_TRUE(typesetter.layout());
    page = typesetter.create_page(page_index);
    ASSERT_NE(page, nullptr);
  }
  // Built on each call, so it carries whichever page a test last stored in the page field.
  api::SelectionPage selectionPage() const { return {page, scale}; }

  // A session whose point lies on the character, in page points.
  VTTextSelectionSession at(uint64_t paragraph, uint64_t relative, uint32_t granularity, uint32_t phase = 0,
                            uint32_t affinity = 0) const {
    // pointAt answers in pixels and the session wants page points, hence the division: a pixel x
    // of 90 at scale 2 becomes 45.
    const graphics::Point point = pointAt(*document.entity, *page, paragraph, relative);
    // Zeroed, so both locations start as (0, 0). A test that continues a selection has to copy the
    // earlier locations in before it calls update.
    VTTextSelectionSession session{};
    session.granularity = granularity;
    session.phase = phase;
    session.affinity = affinity;
    session.point.x = point.x / scale;
    session.point.y = point.y / scale;
    return session;
  }
  // The session is input and output: granularity, phase, affinity and point are read, and a
  // successful call writes the two locations into it.
  bool update(VTTextSelectionSession& session) {
    return api::update_text_selection(*document.entity, selectionPage(), session);
  }
  Info mnemonic(VTTextLocation first, VTTextLocation last, uint32_t kind = VTTextSelectionMnemonicBackground) {
    // The result is one block released with std::free. A null result gives an empty Info, which
    // tests as false and never calls the deleter.
    return {api::create_text_selection_mnemonic_info(*document.entity, selectionPage(), first, last, kind),
            &std::free};
  }
  Info firstLines(uint32_t kind = VTTextSelectionMnemonicBackground) {
    return {api::create_first_lines_mnemonic_info(*document.entity, selectionPage(), kind), &std::free};
  }

  Document document;
  // Null until layOut or the test itself stores a page.
  PageNode page;
  // The page size in pixels, kept so that a test calling typeset itself passes the size it was
  // constructed with.
  uint64_t w, h;
  // Pixels per page point.
  double scale;
};

// One rule fits all five cases: the start is the last boundary before the character, or 0 if there
// is none, and the end is the first boundary after it. Offset 5 shows both parts strictly applied:
// 5 is itself a boundary, yet the answer is 0 to 6.
TEST(TextSelection, WordsOfHelloWorldAtEachWordAndAtTheSpace) {
  Laid t;
  t.document.paragraph("hello world");
  t.layOut();
  // Word boundaries are 0, 5, 6 and 11.
  struct Case {
    uint64_t offset, start, end;
  } const cases[] = {
      {0, 0, 5},   // no boundary before the first character: the word that ends after it
      {2, 0, 5},   // inside the first word
      {5, 0, 6},   // the space joins the word before it
      {6, 5, 11},  // the last boundary before the second word's first character is 5
      {7, 6, 11},  // inside the second word
  };
  for (const Case& c : cases) {
    // The default phase 0 begins a selection, so the point decides both ends and the zeroed
    // locations play no part.
    VTTextSelectionSession session = t.at(0, c.offset, VTTextSelectionGranularityWord);
    ASSERT_TRUE(t.update(session)) << c.offset;
    EXPECT_EQ(session.start_location, (VTTextLocation{0, c.start})) << c.offset;
    EXPECT_EQ(session.end_location, (VTTextLocation{0, c.end})) << c.offset;
  }
}

TEST(TextSelection, APointRightOfTheLastCharacterSelectsTheLastWord) {
  Laid t;
  t.document.paragraph("hello world");
  t.layOut();
  const auto& line = lineOf(*t.page, 0);
  VTTextSelectionSession session{};
  session.granularity = VTTextSelectionGranularityWord;
  // The frame is in pixels, but the scale is 1 here, so it can be used as page points without a
  // division. The nearest character is the last one, at 10, whose neighbouring boundaries are 6
  // and 11.
  session.point.x = line.frame.x + line.frame.w + 50;
  session.point.y = line.frame.y + line.frame.h / 2;
  ASSERT_TRUE(t.update(session));
  EXPECT_EQ(session.start_location, (VTTextLocation{0, 6}));
  EXPECT_EQ(session.end_location, (VTTextLocation{0, 11}));
}

// In this text 'three' starts at 8 and 'four' at 14, so character 9 lies inside 'three' and
// character 15 inside 'four'.
TEST(TextSelection, PhasesMoveOneEndAndEndingPutsThemInOrder) {
  Laid t(400, 600, 2);
  t.document.paragraph("one two three four five");
  t.layOut();
  VTTextSelectionSession session = t.at(0, 9, VTTextSelectionGranularityCharacter);
  ASSERT_TRUE(t.update(session));
  EXPECT_EQ(session.start_location, (VTTextLocation{0, 9})) << "a caret at the character";
  EXPECT_EQ(session.end_location, (VTTextLocation{0, 9}));

  // Backward affinity moves only the start, here past the end: left reversed
  // while moving; ending swaps them.
  struct Step {
    // The steps run in order and each starts from the result of the one before. The first moves
    // the start from 9 to 15, past the end at 9. The second moves it to the word boundary 14 and,
    // because the phase is the ending one, returns 9 and 14 in order.
    uint32_t granularity, phase;
    VTTextLocation start, end;
  } const steps[] = {
      {VTTextSelectionGranularityCharacter, VTTextSelectionPhaseChanged, {0, 15}, {0, 9}},
      {VTTextSelectionGranularityWord, VTTextSelectionPhaseEnded, {0, 9}, {0, 14}},  // 'four' starts at 14
  };
  for (const Step& step : steps) {
    VTTextSelectionSession next = t.at(0, 15, step.granularity, step.phase, VTTextSelectionAffinityBackward);
    // The end that does not move is taken from the session, so the earlier locations must be put
    // in; with the zeros from at() the fixed end would be 0 instead of 9.
    next.start_location = session.start_location;
    next.end_location = session.end_location;
    ASSERT_TRUE(t.update(next));
    EXPECT_EQ(next.start_location, step.start) << step.phase;
    EXPECT_EQ(next.end_location, step.end) << step.phase;
    session = next;
  }
}

TEST(TextSelection, NoCharacterUnderThePointLeavesTheSessionUnchanged) {
  Laid t;
  // An image without a caption is a paragraph without characters, so no point on this page can
  // resolve to one.
  t.document.image(200, 100, 1, 1);
  t.layOut();
  VTTextSelectionSession session{};
  // A value that is neither zero nor a location in this document, so any write by the failing call
  // would show.
  session.start_location = {4, 4};
  session.point.x = 10;
  session.point.y = 10;
  EXPECT_FALSE(t.update(session));
  EXPECT_EQ(session.start_location, (VTTextLocation{4, 4}));
}

TEST(TextSelection, ACharacterSelectionOnAFormulaTakesTheWholeFormula) {
  Laid t;
  const std::u16string text = u"area ", formula = u"x^2";
  // Built on the entity directly, because the formula has to sit inside the paragraph, between its
  // begin and end calls, after the plain text.
  t.document.entity->begin_paragraph(nullptr, model::kNone);
  t.document.entity->append_inline_text(nullptr, false, text.data(), text.size());
  t.document.entity->append_inline_latex(nullptr, formula.data(), formula.size());
  t.document.entity->end_paragraph();
  t.layOut();
  const auto& line = lineOf(*t.page, 0);
  VTTextSelectionSession session{};
  // One pixel inside the right end of the line, which falls on the formula as the last thing in
  // it. The session's granularity stays 0.
  session.point = {line.frame.x + line.frame.w - 1, line.frame.y + line.frame.h / 2};
  ASSERT_TRUE(t.update(session));
  // The formula counts with the characters of its source: "area " fills 0 to 4 and "x^2" fills 5
  // to 7, so the range is 5 to 8. Plain text would give a caret with equal ends.
  EXPECT_EQ(session.start_location, (VTTextLocation{0, 5}));
  EXPECT_EQ(session.end_location, (VTTextLocation{0, 8}));
}

TEST(TextSelection, PointsFarOffOrNotANumberFindAnEndOrNothing) {
  Laid t;
  t.document.paragraph("hello world");
  t.layOut();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // 1e308 is finite but close to the largest double, about 1.8e308, so merely doubling it gives
  // infinity. The mixed pairs put the NaN in one coordinate at a time.
  const double points[][2] = {{-inf, -inf}, {inf, inf}, {nan, nan}, {nan, 10}, {10, nan}, {-1e308, 1e308}};
  for (const auto& point : points) {
    VTTextSelectionSession session{};
    session.granularity = VTTextSelectionGranularityWord;
    session.point = {point[0], point[1]};
    // Finding nothing is as acceptable as finding an end. If a range is returned, it has to stay
    // inside the only paragraph and its 11 characters.
    if (t.update(session)) {
      EXPECT_EQ(session.start_location.paragraph_index, 0u);
      EXPECT_LE(session.end_location.character_index, 11u);
    }
  }
}

TEST(TextSelectionDeathTest, ABeginningWithBackwardAffinityStops) {
  Laid t;
  t.document.paragraph("hello world");
  t.layOut();
  // The last two arguments are phase 0, the beginning, and affinity 1, backward. At the beginning
  // there is no earlier selection whose end could be moved.
  VTTextSelectionSession session = t.at(0, 2, VTTextSelectionGranularityWord, 0, 1);
  EXPECT_DEATH(t.update(session), "");
}

// Five one-line paragraphs "paragraph N".
void fiveParagraphs(Laid& t) {
  // Each text is 11 characters, for example "paragraph 3", and fits on one line at the default
  // width. Tests therefore expect one rectangle for each paragraph and line_index 0.
  for (int i = 0; i < 5; ++i) t.document.paragraph("paragraph " + std::to_string(i));
  t.layOut();
}

TEST(TextSelection, ARangeEndingAtAParagraphStartCoversTheParagraphsBeforeIt) {
  Laid t;
  fiveParagraphs(t);
  // The later location is passed first. Once ordered, the range ends at character 0 of paragraph
  // 3, which covers nothing there, so the end falls back to the end of paragraph 2.
  Info info = t.mnemonic({3, 0}, {1, 0});  // either order
  ASSERT_TRUE(info);
  ASSERT_EQ(info->rect_count, 2u) << "paragraphs 1 and 2 only";
  // Rectangles give their range in characters of the whole document, not of the paragraph, so the
  // expected values come from the paragraphs' own ranges.
  const auto p1 = t.document.entity->character_range_for_paragraph(1);
  const auto p2 = t.document.entity->character_range_for_paragraph(2);
  for (uint64_t i = 0; i < info->rect_count; ++i) {
    const VTTextSelectionMnemonicRect& r = info->rects[i];
    EXPECT_EQ(r.paragraph_index, 1 + i) << "top line first";
    EXPECT_EQ(r.line_index, 0u);
    EXPECT_EQ(r.block_id, kAllOnes);
    EXPECT_EQ(r.range_location, p1.location) << "every entry carries the whole range";
    EXPECT_EQ(r.range_length, p2.end() - p1.location);
  }
  EXPECT_GT(info->rects[0].rect.y, info->rects[1].rect.y) << "y grows upward";
  // Both flags are set because both ends of the range lie on this page. A range that begins and
  // ends on other pages has both clear, as in the megabyte test.
  EXPECT_TRUE(info->includes_start_rect);
  EXPECT_TRUE(info->includes_end_rect);
}

TEST(TextSelection, ARangeStartingAtAParagraphEndBeginsWithTheNextOne) {
  Laid t;
  fiveParagraphs(t);
  const uint64_t length = t.document.entity->character_range_for_paragraph(1).length;
  // An offset equal to the length is a valid position after the last character. Nothing of
  // paragraph 1 remains behind it, so the range becomes (2, 0) to (2, 4), which is 4 characters.
  Info info = t.mnemonic({1, length}, {2, 4});
  ASSERT_TRUE(info);
  ASSERT_EQ(info->rect_count, 1u);
  EXPECT_EQ(info->rects[0].paragraph_index, 2u);
  EXPECT_EQ(info->rects[0].range_location, t.document.entity->character_range_for_paragraph(2).location);
  EXPECT_EQ(info->rects[0].range_length, 4u);

  // At the end of the last paragraph, and ending at the start of the first, nothing is left.
  const uint64_t last = t.document.entity->character_range_for_paragraph(4).length;
  EXPECT_FALSE(t.mnemonic({4, last}, {4, last}));
  EXPECT_FALSE(t.mnemonic({0, 0}, {0, 0}));
}

// Images without captions have no characters, so the search for a neighbour
// with text finds none before the first or after the last of them.
TEST(TextSelection, ARangeReachingImagesAtTheDocumentsEdgesCoversTheTextBetween) {
  Laid lead;
  // The images are paragraphs 0 and 1, which makes the text paragraph 2.
  lead.document.image(100, 40, 1, 1);
  lead.document.image(100, 40, 1, 1);
  lead.document.paragraph("abc def");
  lead.layOut();
  const uint64_t text = lead.document.entity->character_range_for_paragraph(2).location;
  // The start lies in an image and moves forward over both to the text; "abc" up to offset 3
  // leaves 3 characters.
  Info first = lead.mnemonic({0, 0}, {2, 3});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->rect_count, 1u);
  EXPECT_EQ(first->rects[0].paragraph_index, 2u);
  EXPECT_EQ(first->rects[0].range_location, text);
  EXPECT_EQ(first->rects[0].range_length, 3u);

  Laid trail;
  trail.document.paragraph("abc def");
  trail.document.image(100, 40, 1, 1);
  trail.document.image(100, 40, 1, 1);
  trail.layOut();
  // The end moves back over both images to the end of the text at 7. From 1 to 7 are 6 characters.
  Info last = trail.mnemonic({0, 1}, {2, 0});
  ASSERT_TRUE(last);
  ASSERT_EQ(last->rect_count, 1u);
  EXPECT_EQ(last->rects[0].paragraph_index, 0u);
  EXPECT_EQ(last->rects[0].range_location, 1u);
  EXPECT_EQ(last->rects[0].range_length, 6u);
}

TEST(TextSelection, ARangeOverSeveralLinesGivesOneRectangleALineInWholePixels) {
  Laid t(300, 600, 2);
  t.document.paragraph("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron");
  t.layOut();
  // The children of a page are its lines from the bottom up, so the last child is the top line and
  // child 0 the bottom one.
  const size_t lines = t.page->child_count();
  ASSERT_GE(lines, 3u);
  const auto& top = lineOf(*t.page, lines - 1);
  const auto& second = lineOf(*t.page, lines - 2);
  const auto& third = lineOf(*t.page, lines - 3);
  // From inside the top line to inside the third.
  const uint64_t from = top.text_offset + 2, to = third.text_offset + 3;
  for (uint32_t kind : {VTTextSelectionMnemonicUnderline, VTTextSelectionMnemonicBackground}) {
    Info info = t.mnemonic({0, from}, {0, to}, kind);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->rect_count, 3u);
    EXPECT_TRUE(info->includes_start_rect);
    EXPECT_TRUE(info->includes_end_rect);
    const EntityNode_TextualLine* expected[] = {&top, &second, &third};
    for (uint64_t i = 0; i < 3; ++i) {
      const VTTextSelectionMnemonicRect& r = info->rects[i];
      EXPECT_EQ(r.line_index, expected[i]->line_index);
      // Rectangles are in points, and at scale 2 whole pixels are multiples of 0.5. A value of
      // 10.5 doubles to 21 and leaves no remainder, while 10.3 doubles to 20.6 and fails.
      for (double v : {r.rect.x, r.rect.y, r.rect.width, r.rect.height}) EXPECT_EQ(std::fmod(v * 2, 1.0), 0.0) << "whole pixels at scale 2";
      EXPECT_GT(r.rect.width, 0);
      EXPECT_GT(r.rect.height, 0);
      // On its own line: nearer its middle than a line's height.
      const double middle = (r.rect.y + r.rect.height / 2) * 2;
      // The middle was doubled to bring it from points back to pixels, the unit of the line's
      // frame.
      EXPECT_LT(std::abs(middle - (expected[i]->frame.y + expected[i]->frame.h / 2)), expected[i]->frame.h);
    }
    EXPECT_GT(info->rects[0].rect.x, info->rects[1].rect.x) << "the first rectangle starts inside its line";
    EXPECT_LT(info->rects[2].rect.width, info->rects[1].rect.width) << "the last one ends inside its line";
    if (kind == VTTextSelectionMnemonicUnderline) {
      // In points: at scale 2 the bar may be at most 4 pixels high.
      EXPECT_LE(info->rects[0].rect.height, 2.0) << "a thin bar";
    }
  }
}

TEST(TextSelection, FirstLinesTakeThePagesTopLineAndEveryParagraphStart) {
  // Low and narrow, so that sixty words run past the first page and page 1 opens in the middle of
  // paragraph 0.
  Laid t(300, 100);
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  t.document.paragraph(words);
  t.document.paragraph("alpha beta");
  typesetter::Typesetter& typesetter = t.document.typeset(t.w, t.h);
  ASSERT_TRUE(typesetter.layout());
  ASSERT_GE(typesetter.number_of_pages(), 2u);
  t.page = typesetter.create_page(1);
  ASSERT_NE(t.page, nullptr);
  const auto& top = lineOf(*t.page, t.page->child_count() - 1);
  ASSERT_EQ(top.paragraph_index, 0u);
  ASSERT_GT(top.line_index, 0u) << "the page continues the first paragraph";
  uint64_t expected = 1;  // the top line
  // The loop stops before the last child, the top line, which the initial 1 already counts. A top
  // line that also started a paragraph would otherwise be counted twice.
  for (size_t i = 0; i + 1 < t.page->child_count(); ++i) expected += lineOf(*t.page, i).line_index == 0;
  Info info = t.firstLines();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect_count, expected);
  EXPECT_EQ(info->rects[0].line_index, top.line_index);
  // Here the first entry carries the range of its own line, whereas the entries of a selection all
  // carry the range of the whole selection.
  EXPECT_EQ(info->rects[0].range_location, top.text_range.location);
  EXPECT_EQ(info->rects[0].range_length, top.text_range.length);
  for (uint64_t i = 1; i < info->rect_count; ++i) EXPECT_EQ(info->rects[i].line_index, 0u);
  EXPECT_TRUE(info->includes_start_rect);
  EXPECT_TRUE(info->includes_end_rect);
}

// Stored annotations and synced progress may name text the chapter no longer has.
TEST(TextSelection, StaleLocationsAnswerNothingAndLog) {
  Laid t;
  fiveParagraphs(t);
  // The length itself is still a valid position, so length + 1 is the first one that is stale: 11
  // passes and 12 does not.
  const uint64_t length = t.document.entity->character_range_for_paragraph(2).length;
  struct Case {
    const char* what;
    // The all-ones offsets also cover wrap-around: added to a paragraph's location of 11 they give
    // 10, which would look valid to a check made after the addition.
    VTTextLocation first, last;
  } const cases[] = {
      {"a paragraph past the end", {1, 0}, {5, 3}},
      {"both past the end", {9, 0}, {kAllOnes, kAllOnes}},
      {"an end character past its paragraph", {1, 0}, {2, length + 1}},
      {"a start character past its paragraph", {2, length + 1}, {3, 2}},
      {"an end character of all ones", {0, 0}, {1, kAllOnes}},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count belongs to one call. One message is expected even
    // where both locations are stale.
    LogCapture log;
    EXPECT_FALSE(t.mnemonic(c.first, c.last)) << c.what;
    EXPECT_EQ(log.count(kStale), 1u) << c.what;
  }
  Info whole = t.mnemonic({2, length}, {2, length});
  EXPECT_FALSE(whole) << "at the end of its paragraph is no stale location";
}

TEST(TextSelection, APageOfAnotherLayoutAnswersNothingAndLogs) {
  Laid big;
  fiveParagraphs(big);
  Laid small;
  small.document.paragraph("one line");
  small.layOut();
  // The big document's page handed to the small document's entity.
  api::SelectionPage foreign{big.page, 1};
  // Located with the big document's entity and page, so the point is on a real character and only
  // the mismatch with the small entity can make the call fail.
  const graphics::Point point = pointAt(*big.document.entity, *big.page, 4, 2);
  VTTextSelectionSession session{};
  session.point.x = point.x;
  session.point.y = point.y;
  LogCapture log;
  EXPECT_FALSE(api::update_text_selection(*small.document.entity, foreign, session));
  EXPECT_EQ(api::create_text_selection_mnemonic_info(*small.document.entity, foreign, {0, 0}, {0, 3}, 1), nullptr);
  EXPECT_EQ(api::create_first_lines_mnemonic_info(*small.document.entity, foreign, 1), nullptr);
  // One message from each of the three calls above.
  EXPECT_EQ(log.count(kForeign), 3u);
}

TEST(TextSelectionDeathTest, AnotherMnemonicKindStops) {
  Laid t;
  fiveParagraphs(t);
  // Both locations exist in the document, which leaves the kind 2 as the only reason to stop.
  EXPECT_DEATH(t.mnemonic({0, 0}, {1, 3}, 2), "");
}

// A paragraph of a megabyte: one word lookup and one page's rectangles.
TEST(TextSelection, AMegabyteParagraphSelectsOnItsPages) {
  Laid t(600, 800);
  std::string text;
  while (text.size() < (1u << 20)) text += "lorem ipsum dolor sit amet ";
  // Each round adds 27 characters, so the text ends at 1,048,599. It is ASCII, so its size in
  // bytes is also its number of characters, which the range further down relies on.
  t.document.paragraph(text);
  typesetter::Typesetter& typesetter = t.document.typeset(t.w, t.h);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  ASSERT_GT(pages, 10u);
  // A middle page, so that a selection of the whole paragraph has both of its ends on other pages.
  t.page = typesetter.create_page(pages / 2);
  ASSERT_NE(t.page, nullptr);
  const auto& top = lineOf(*t.page, t.page->child_count() - 1);
  VTTextSelectionSession session = t.at(0, top.text_offset + 1, VTTextSelectionGranularityWord);
  ASSERT_TRUE(t.update(session));
  // The longest answer possible here is a five-letter word with one space joined to it, 6
  // characters. The subtraction is unsigned, so reversed locations would wrap to a huge number and
  // fail as well.
  EXPECT_LT(session.end_location.character_index - session.start_location.character_index, 8u);
  Info info = t.mnemonic({0, 0}, {0, text.size()});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect_count, t.page->child_count());
  EXPECT_FALSE(info->includes_start_rect);
  EXPECT_FALSE(info->includes_end_rect);
}

// A hundred thousand paragraphs: a selection over all of them on a middle page.
TEST(TextSelection, AHundredThousandParagraphsSelectOnAMiddlePage) {
  Laid t(400, 600);
  for (int p = 0; p < 100000; ++p) t.document.paragraph("ab cd");
  typesetter::Typesetter& typesetter = t.document.typeset(t.w, t.h);
  ASSERT_TRUE(typesetter.layout());
  const uint64_t pages = typesetter.number_of_pages();
  ASSERT_GT(pages, 100u);
  t.page = typesetter.create_page(pages / 2);
  ASSERT_NE(t.page, nullptr);
  // Paragraph 99999 is the last one, and 5 is the position after its last character.
  Info info = t.mnemonic({0, 0}, {99999, 5});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect_count, t.page->child_count());
  Info first = t.firstLines();
  ASSERT_TRUE(first);
  // Every paragraph is a single line, so every line on the page starts a paragraph and gets an
  // entry.
  EXPECT_EQ(first->rect_count, t.page->child_count());
  const uint64_t p = lineOf(*t.page, 0).paragraph_index;
  // The word boundaries of "ab cd" are 0, 2, 3 and 5, so character 4 lies between 3 and 5.
  VTTextSelectionSession session = t.at(p, 4, VTTextSelectionGranularityWord);
  ASSERT_TRUE(t.update(session));
  EXPECT_EQ(session.start_location, (VTTextLocation{p, 3}));
  EXPECT_EQ(session.end_location, (VTTextLocation{p, 5}));
}

// Through the flat interface: a laid-out engine at scale 2, a word picked on
// its page and the word's rectangles.
TEST(VTTextSelection, AWordAtAPointAndItsRectanglesThroughTheLayoutEngine) {
  using layout_engine_test::Held;
  layout_engine_test::Book book(2);
  book.paragraph("hello world").paragraph("second paragraph");
  Held<VTLayoutEngine> engine(book.engine(300, 400, 2));
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  Held<VTPage> page(VTLayoutEngineCreatePageAtIndex(engine, 0));
  ASSERT_NE(page.get(), nullptr);
  // Character 8 is the 'r' of "world". The result is in pixels and is halved below, because the
  // flat interface takes points too.
  const graphics::Point pixel = pointAt(engine->entity(), *page->node(), 0, 8);

  VTTextSelectionSession session{};
  session.granularity = VTTextSelectionGranularityWord;
  // The flat function takes the page from the session; the functions behind Laid receive it as a
  // separate argument.
  session.page = page;
  session.point = {pixel.x / 2, pixel.y / 2};
  ASSERT_TRUE(VTLayoutEngineUpdateTextSelection(engine, &session));
  EXPECT_EQ(session.start_location, (VTTextLocation{0, 6}));
  EXPECT_EQ(session.end_location, (VTTextLocation{0, 11}));

  // The two locations are passed as four plain numbers, paragraph before character: (0, 6) and (0,
  // 11).
  Info info(VTLayoutEngineCreateTextSelectionMnemonicInfo(engine, page, 0, 6, 0, 11, VTTextSelectionMnemonicBackground),
            &std::free);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->rect_count, 1u);
  const VTRect r = info->rects[0].rect;
  // Closes the circle: the rectangle made from the word's locations has to contain the point that
  // picked the word.
  EXPECT_LE(r.x, session.point.x);
  EXPECT_GE(r.x + r.width, session.point.x);
  EXPECT_LE(r.y, session.point.y);
  EXPECT_GE(r.y + r.height, session.point.y);
  EXPECT_EQ(info->rects[0].range_location, 6u);
  EXPECT_EQ(info->rects[0].range_length, 5u);

  Info first(VTLayoutEngineCreateFirstLinesMnemonicInfo(engine, page, VTTextSelectionMnemonicUnderline), &std::free);
  ASSERT_TRUE(first);
  // Both paragraphs fit on one line each. The top line is also the start of paragraph 0 and is
  // counted once.
  EXPECT_EQ(first->rect_count, 2u);

  LogCapture log;
  // The document has two paragraphs, so paragraph 7 is stale.
  EXPECT_EQ(VTLayoutEngineCreateTextSelectionMnemonicInfo(engine, page, 0, 0, 7, 0, 1), nullptr);
  EXPECT_EQ(log.count(kStale), 1u);
}

TEST(VTTextSelectionDeathTest, MissingSessionsAndPagesStop) {
  using layout_engine_test::Held;
  layout_engine_test::Book book;
  book.paragraph("hello world");
  Held<VTLayoutEngine> engine(book.engine(300, 400));
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  // Zeroed, so the session's page is null; the call after the next one passes no session at all.
  VTTextSelectionSession session{};
  EXPECT_DEATH(VTLayoutEngineUpdateTextSelection(engine, &session), "");
  EXPECT_DEATH(VTLayoutEngineUpdateTextSelection(engine, nullptr), "");
  EXPECT_DEATH(VTLayoutEngineCreateTextSelectionMnemonicInfo(engine, nullptr, 0, 0, 0, 1, 1), "");
  // An engine passed as a page is not null, so a null check alone would not stop it.
  EXPECT_DEATH(VTLayoutEngineCreateFirstLinesMnemonicInfo(engine, reinterpret_cast<VTPage*>(engine.get()), 1), "");
}

}  // namespace
