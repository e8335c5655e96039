#include "engine/typesetter/PageBreaking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/Style.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;

// A vertical list written as words: "b14" a line box of 14, "g2" glue of 2,
// "g0+10" glue with a stretch of 10, "g5-5" glue of 5 with a shrink of 5,
// "p1000" a penalty.
std::vector<VerticalItem> items_of(const std::string& text) {
  std::vector<VerticalItem> items;
  std::istringstream words(text);
  std::string word;
  uint64_t line = 0;
  while (words >> word) {
    const int64_t number = std::stoll(word.substr(1));
    if (word[0] == 'b') items.push_back(VerticalItem::line_box(0, line++, 0, 1, number));
    if (word[0] == 'p') items.push_back(VerticalItem::penalty(number));
    if (word[0] == 'g') {
      VerticalItem glue = VerticalItem::glue(number);
      if (auto plus = word.find('+'); plus != std::string::npos) glue.stretch = std::stoll(word.substr(plus + 1));
      if (auto minus = word.find('-', 1); minus != std::string::npos) glue.shrink = std::stoll(word.substr(minus + 1));
      items.push_back(glue);
    }
  }
  return items;
}

// Each page as "first+count" item indexes.
std::vector<std::string> pages_of(const InMemoryPageList& list) {
  std::vector<std::string> pages;
  for (uint64_t i = 0; i < list.number_of_pages(); ++i) {
    const PageRecord page = list.page_at(i);
    pages.push_back(std::to_string(page.first - list.items.data()) + "+" + std::to_string(page.count));
  }
  return pages;
}

bool break_list(InMemoryPageList& list, const std::string& text, uint64_t height) {
  list.items = items_of(text);
  return break_into_pages({list.items.data(), list.items.size(), height}, list);
}

using Pages = std::vector<std::string>;

TEST(PageBreakingTest, PagesEndWhereTheNextSegmentNoLongerFits) {
  struct Case {
    const char* what;
    const char* items;
    uint64_t height;
    Pages pages;
  } cases[] = {
      // Lines of 16 on a page of 50: three lines make 48 > 25 and the fourth would overflow.
      {"full pages", "g2 b14 g2 b14 g2 b14 g2 b14 g2 b14 p-1000", 50, {"1+5", "7+4"}},
      // A segment of 120 after 40 (at most half full) joins the page, which overflows.
      {"half-page rule, at most half full", "b40 g0 b120 g0 b10 p-1000", 100, {"0+3", "4+2"}},
      // After 60 (more than half full) it starts a new page.
      {"half-page rule, more than half full", "b60 g0 b120 g0 b10 p-1000", 100, {"0+1", "2+1", "4+2"}},
      // Leading glue and penalties of a page are dropped, trailing glue too.
      {"discardable edges", "b50 g5 p0 g5 b50 g5 p-1000", 50, {"0+1", "4+1"}},
      // Two consecutive forced breaks make no empty page.
      {"empty forced page", "b10 p-1000 p-1000 b10 p-1000", 100, {"0+2", "3+2"}},
      // A page never ends at a penalty of 1000 or inside a run of boxes.
      {"unbreakable run", "b30 b30 p1000 g0 b30 g0 b30 p-1000", 70, {"0+5", "6+2"}},
      // The final forced break never makes a page alone.
      {"final break alone", "b100 g5 g5 p-1000", 100, {"0+1"}},
      // Gallery mode: everything between forced breaks on one page.
      {"gallery", "b900 g0 b900 g0 b900 p-1000 b900 g0 b900 p-1000", kGalleryPageHeight, {"0+6", "6+4"}},
  };
  for (const Case& c : cases) {
    InMemoryPageList list;
    ASSERT_TRUE(break_list(list, c.items, c.height)) << c.what;
    EXPECT_EQ(pages_of(list), c.pages) << c.what;
  }
}

// Page of 100, lines of 16 (glue 2, box 14). Five lines of one paragraph
// make 80; the next paragraph's first line would fit at 96, alone at the
// bottom. Without orphans the penalty of 1000 after it removes that
// breakpoint, and the whole paragraph moves on.
TEST(PageBreakingTest, TheOrphanPenaltyMovesAParagraphToTheNextPage) {
  const std::string first = "g2 b14 g2 b14 g2 b14 g2 b14 g2 b14 ";
  InMemoryPageList allowed;
  ASSERT_TRUE(break_list(allowed, first + "g2 b14 g2 b14 g2 b14 p-1000", 100));
  EXPECT_EQ(pages_of(allowed), (Pages{"1+11", "13+4"}));
  InMemoryPageList orphans;
  ASSERT_TRUE(break_list(orphans, first + "g2 b14 p1000 g2 b14 g2 b14 p-1000", 100));
  EXPECT_EQ(pages_of(orphans), (Pages{"1+9", "11+7"}));
}

TEST(PageBreakingTest, AListWithoutBreakpointsFails) {
  for (const char* text : {"p-1000", "", "b10 b10 b10"}) {
    InMemoryPageList list;
    EXPECT_FALSE(break_list(list, text, 100)) << text;
    EXPECT_EQ(list.number_of_pages(), 0u);
  }
  InMemoryPageList list;
  list.items = items_of("b10 g0 b10");
  list.items[1].kind = VerticalItemKind(7);
  EXPECT_DEATH(break_into_pages({list.items.data(), list.items.size(), 100}, list), "");
}

// Pages set by hand over one list: [first, count] per page.
void set_pages(InMemoryPageList& list, const std::string& items, const std::vector<std::pair<uint64_t, uint64_t>>& pages) {
  list.items = items_of(items);
  for (const auto& [first, count] : pages) list.pages.push_back({list.items.data() + first, count});
}

std::vector<int64_t> glue_heights(const InMemoryPageList& list) {
  std::vector<int64_t> heights;
  for (const VerticalItem& item : list.items)
    if (item.kind == VerticalItemKind::Glue) heights.push_back(item.height);
  return heights;
}

// Full pages of 980, 985 and 985 on a page of 1000 with a threshold of 30:
// the target is 985. The 980 page's glue (stretch 10 and 30) grows by 5 in
// all, split 1.25 and 3.75 and rounded; the 900 page is too far off; a page
// of 990 with shrink comes down; a one-item page is never touched.
TEST(PageBreakingTest, BalancingEvensNearlyFullPagesToTheCommonHeight) {
  InMemoryPageList list;
  set_pages(list,
            "b490 g0+10 b480 g10+30 "  // 0-3: 980
            "b490 g5 b490 "            // 4-6: 985
            "b985 "                    // 7: 985, one item
            "b450 g0+10 b450 "         // 8-10: 900
            "b490 g10-20 b490",        // 11-13: 990, shrinkable
            {{0, 4}, {4, 3}, {7, 1}, {8, 3}, {11, 3}});
  balance_page_heights(1000, 30.0, list);
  EXPECT_EQ(glue_heights(list), (std::vector<int64_t>{1, 14, 5, 0, 5}));
}

// Equally common heights: the first full page in page order decides, so the
// same pages always balance the same way.
TEST(PageBreakingTest, EquallyCommonHeightsAreDecidedByPageOrder) {
  for (const bool reversed : {false, true}) {
    InMemoryPageList list;
    const std::string a = "b490 g5 b490 ", b = "b490 g0 b490 ";  // 985, 980
    set_pages(list, (reversed ? b + a : a + b) + "b480 g0+10 b490", {{0, 3}, {3, 3}, {6, 3}});
    balance_page_heights(1000, 30.0, list);
    EXPECT_EQ(list.items[7].height, reversed ? 10 : 15) << reversed;
  }
}

TEST(PageBreakingTest, BalancingWithoutFullPagesAimsAtThePageHeight) {
  InMemoryPageList list;
  set_pages(list, "b400 g0+10 b400 b10 g0 b10", {{0, 3}, {3, 3}});
  balance_page_heights(1000, 30.0, list);  // neither page is within 30 of 1000
  EXPECT_EQ(glue_heights(list), (std::vector<int64_t>{0, 0}));
  InMemoryPageList taller;  // a page taller than the height is not full
  set_pages(taller, "b1100 g0 b10 b480 g0+10 b490", {{0, 3}, {3, 3}});
  balance_page_heights(1000, 30.0, taller);
  EXPECT_EQ(glue_heights(taller), (std::vector<int64_t>{0, 30}));
  InMemoryPageList none;
  balance_page_heights(1000, 30.0, none);
}

// Page heights above the largest signed 64-bit number, with a threshold as
// large (a sheet's enormous minimum line height): a page far below the height
// grows its glue to the most its height holds. The height used to wrap to a
// negative target, which left such pages as they were.
TEST(PageBreakingTest, BalancingTowardsAnEnormousHeightHoldsTheGlueAtItsLimit) {
  const struct {
    uint64_t page_height;
    double threshold;
    int64_t glue;
  } cases[] = {
      {(uint64_t(3) << 62) + 25, double(uint64_t(3) << 62), INT32_MAX},
      {UINT64_MAX, 0x1p64, INT32_MAX},
      {(uint64_t(1) << 62) + 25, 0x1p62, INT32_MAX},
      {(uint64_t(1) << 62) + 25, 0x1p61, 5},  // too far off to balance
  };
  for (const auto& c : cases) {
    InMemoryPageList list;
    set_pages(list, "b10 g5+10 b10", {{0, 3}});
    balance_page_heights(c.page_height, c.threshold, list);
    EXPECT_EQ(glue_heights(list), std::vector<int64_t>{c.glue}) << c.page_height;
  }
}

TEST(PageBreakingTest, TheThresholdIsOneLineOfTheMinimumLineHeight) {
  model::StyleRef style = model::create_last_resort_style();
  style->font = typesetter_test::testFont();
  const double line_height = style->font->sized_face(0).metrics().line_height;
  style->paragraph_style->min_line_height_multiple = 2;
  EXPECT_DOUBLE_EQ(balancing_threshold(*style), 2 * line_height);
  style->paragraph_style->min_line_height_multiple = -3;  // an absolute length in points
  EXPECT_DOUBLE_EQ(balancing_threshold(*style), 3.0);
  style->font.reset();
  LogCapture log;
  EXPECT_DEATH(balancing_threshold(*style), "");
}

// 100,000 paragraphs of three lines: one pass each over the list.
TEST(PageBreakingTest, AHundredThousandParagraphsBreakAndBalance) {
  InMemoryPageList list;
  for (uint64_t p = 0; p < 100000; ++p) {
    list.items.push_back(VerticalItem::glue(6, 2));
    for (uint64_t k = 0; k < 3; ++k) {
      if (k > 0) list.items.push_back(VerticalItem::glue(2));
      list.items.push_back(VerticalItem::line_box(p, k, 0, 1, 14));
    }
  }
  list.items.push_back(VerticalItem::penalty(atoms::kForcedBreakPenalty));
  ASSERT_TRUE(break_into_pages({list.items.data(), list.items.size(), 1000}, list));
  EXPECT_GT(list.number_of_pages(), 5000u);
  balance_page_heights(1000, 21.8, list);
  // Every item reaches a page, in order.
  const VerticalItem* next = list.items.data();
  for (uint64_t i = 0; i < list.number_of_pages(); ++i) {
    const PageRecord page = list.page_at(i);
    ASSERT_GE(page.first, next);
    next = page.first + page.count;
  }
}

}  // namespace
