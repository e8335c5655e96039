/*
 * Checks where a flow layout puts items, headers and footers, and how many cells the collection
 * view keeps while it scrolls. Source plays both data source and delegate: a test fills its
 * widths, and sometimes its heights, then calls the fixture's frameOf, which runs layout and reads
 * the frame back from the layout object. An empty optional from the delegate hands the choice back
 * to the layout's own properties. Section 1 has its own inset and item spacing in Source, so the
 * numbers expected for a second section must take them into account.
 */
#include "platform/uikit/UICollectionViewFlowLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/dispatch/PumpMain.h"

namespace {

// Sections of items whose widths the test chooses; headers and footers from
// the collection view's pools.
class Source : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
 public:
  int64_t numberOfSectionsInCollectionView(UICollectionView&) override { return int64_t(widths.size()); }
  int64_t numberOfItemsInSection(UICollectionView&, int64_t section) override {
    return int64_t(widths[size_t(section)].size());
  }
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath p) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", p);
  }
  Ref<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView& view, const std::string& kind,
                                                                  NSIndexPath p) override {
    ++supplementaryAsks[kind];
    return view.dequeueReusableSupplementaryViewOfKind(kind, "band", p);
  }
  std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, NSIndexPath p) override {
    if (!answerSizes) return std::nullopt;
    // Heights are looked up by item alone, so sections share one list: with {20, 30, 20, 20}, item
    // 1 is 30 points high in section 0 and in section 1 alike. A non-empty list must cover the
    // longest section, or the index runs past its end.
    return CGSizeMake(widths[size_t(p.section)][size_t(p.item)], heights.empty() ? 20 : heights[size_t(p.item)]);
  }
  std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, int64_t s) override {
    // Answering for section 1 alone lets section 0 show the layout's own values in the same run.
    // The two 13-point sides leave 200 - 26 = 174 points for the lines of section 1.
    if (s == 1) return UIEdgeInsetsMake(2, 13, 4, 13);
    return std::nullopt;
  }
  std::optional<double> minimumInteritemSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                                 int64_t s) override {
    if (s == 1) return 5.0;
    return std::nullopt;
  }

  std::vector<std::vector<double>> widths;
  std::vector<double> heights;
  // When false, item sizes come from the layout's itemSize, and widths serves only to count
  // sections and items.
  bool answerSizes = true;
  std::map<std::string, int> supplementaryAsks;
};

// The view is 200 points wide and 300 high, with 10 points between items and 8 between lines; the
// expected frames below are worked out from these numbers.
class UICollectionViewFlowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout->setMinimumInteritemSpacing(10);
    layout->setMinimumLineSpacing(8);
    view->registerClass([] { return std::make_shared<UICollectionViewCell>(); }, "cell");
    for (const char* kind : {UICollectionElementKindSectionHeader, UICollectionElementKindSectionFooter})
      view->registerClassForSupplementaryViewOfKind([] { return std::make_shared<UICollectionReusableView>(); }, kind,
                                                    "band");
    view->setDataSource(source);
    view->setDelegate(source);
  }
  CGRect frameOf(NSIndexPath p) {
    // Tests change widths, insets or the view's size just before they call this, so layout has to
    // run first or the attributes could describe an earlier arrangement. A path without attributes
    // yields CGRectNull, which equals none of the expected frames.
    view->layoutIfNeeded();
    auto a = layout->layoutAttributesForItemAtIndexPath(p);
    return a ? a->frame() : CGRectNull;
  }

  // Declared before the view because members are initialised in order of declaration and create()
  // is given the layout.
  Ref<UICollectionViewFlowLayout> layout = std::make_shared<UICollectionViewFlowLayout>();
  Ref<UICollectionView> view = UICollectionView::create(CGRectMake(0, 0, 200, 300), layout);
  Ref<Source> source = std::make_shared<Source>();
};

TEST_F(UICollectionViewFlowLayoutTest, LinesSpreadTheRoomLeftBetweenTheirItems) {
  // 60 + 10 + 60 + 10 + 60 = 200 fits; the fourth starts a line of its own, centred.
  source->widths = {{60, 60, 60, 50}, {50, 50}};
  source->heights = {20, 30, 20, 20};
  struct Case {
    NSIndexPath path;
    CGRect frame;
  } cases[] = {
      {{0, 0}, CGRectMake(0, 5, 60, 20)},  // centred on the 30-point line
      {{0, 1}, CGRectMake(70, 0, 60, 30)},
      {{0, 2}, CGRectMake(140, 5, 60, 20)},
      {{0, 3}, CGRectMake(75, 38, 50, 20)},  // after 8 points of line spacing
      // Section 1 answers its own inset and spacing: two items spread over 174 points.
      {{1, 0}, CGRectMake(13, 65, 50, 20)},
      {{1, 1}, CGRectMake(137, 60, 50, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path.section << "/" << c.path.item);
    EXPECT_TRUE(CGRectEqualToRect(frameOf(c.path), c.frame)) << NSStringFromCGRect(frameOf(c.path));
  }
  // Section 0 ends at 30 + 8 + 20 = 58. Section 1 adds its top inset of 2, one 30-point line and
  // its bottom inset of 4, which makes 94.
  EXPECT_TRUE(CGSizeEqualToSize(layout->collectionViewContentSize(), CGSizeMake(200, 94)));
}

TEST_F(UICollectionViewFlowLayoutTest, LinesFillTheWidthBetweenTheContentInsets) {
  // 200 less 20 and 20 leaves 160: two items of 60 to a line, spread apart.
  view->setContentInset(UIEdgeInsetsMake(0, 20, 0, 20));
  source->widths = {{60, 60, 60}};
  // Frames are in content coordinates, so the first item stays at x = 0, not 20. The second ends
  // flush with the right edge, 160 - 60 = 100. Three items would need 3 × 60 + 2 × 10 = 200
  // points, so the third drops to y = 20 + 8 = 28.
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 0}), CGRectMake(0, 0, 60, 20))) << NSStringFromCGRect(frameOf({0, 0}));
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 1}), CGRectMake(100, 0, 60, 20))) << NSStringFromCGRect(frameOf({0, 1}));
  EXPECT_EQ(frameOf({0, 2}).origin.y, 28);
  EXPECT_EQ(layout->collectionViewContentSize().width, 160);
}

TEST_F(UICollectionViewFlowLayoutTest, HeadersAndFootersSpanTheWidthAndComeFromTheDataSource) {
  source->widths = {{50, 50, 50}, {50}};
  // The width given here is 0, yet the header's frame below is 200 wide: for these bands only the
  // height of the reference size counts.
  layout->setHeaderReferenceSize({0, 30});
  layout->setFooterReferenceSize({0, 12});
  view->layoutIfNeeded();
  auto header = layout->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, {1, 0});
  ASSERT_TRUE(header);
  // 30 header + 20 line + 12 footer, then the second section's header.
  EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(0, 62, 200, 30)));
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 0}), CGRectMake(0, 30, 50, 20)));
  // The header of section 1 ends at 62 + 30 = 92, and the top inset of 2 puts the item at 94. A
  // lone item is centred between the side insets: 13 + (174 - 50) / 2 = 75. The header itself
  // ignores those insets.
  EXPECT_TRUE(CGRectEqualToRect(frameOf({1, 0}), CGRectMake(75, 94, 50, 20)));
  UICollectionReusableView* shown = view->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, {1, 0});
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(CGRectEqualToRect(shown->frame(), header->frame()));
  EXPECT_EQ(view->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionFooter).size(), 2u);
  // An unknown kind and a section past the last both give null, so callers must test the result
  // before they use it.
  EXPECT_EQ(layout->layoutAttributesForSupplementaryViewOfKind("other", {0, 0}), nullptr);
  EXPECT_EQ(layout->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, {2, 0}), nullptr);
}

TEST_F(UICollectionViewFlowLayoutTest, TheLayoutsOwnValuesServeWhereTheDelegateIsSilent) {
  source->widths = {{0, 0, 0, 0, 0}};
  source->answerSizes = false;
  layout->setItemSize({90, 40});
  layout->setSectionInset(UIEdgeInsetsMake(10, 5, 10, 5));
  // Two 90-point items a line in 190 points: lines of 2, 2 and a centred 1.
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 1}), CGRectMake(105, 10, 90, 40)));
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 4}), CGRectMake(55, 106, 90, 40)));
  EXPECT_DOUBLE_EQ(layout->collectionViewContentSize().height, 156);
  // A new width breaks the lines again.
  view->setFrame(CGRectMake(0, 0, 300, 300));
  // 300 - 10 = 290 points hold three items, 3 × 90 + 2 × 10, so item 2 moves up to the first line
  // at x = 5 + 2 × 100 = 205.
  EXPECT_TRUE(CGRectEqualToRect(frameOf({0, 2}), CGRectMake(205, 10, 90, 40)));
}

TEST_F(UICollectionViewFlowLayoutTest, ScrollingAHundredThousandItemsKeepsOnlyWhatShows) {
  source->widths = {std::vector<double>(100000, 40)};
  view->layoutIfNeeded();
  // Four items a line (40 × 4 + 3 × 10 ≤ 200), 28 points a line.
  EXPECT_DOUBLE_EQ(layout->collectionViewContentSize().height, 25000 * 20 + 24999 * 8);
  // A step of 997 is no multiple of the 28-point line pitch, so successive stops cut the lines at
  // different heights.
  for (double y = 0; y < 20000; y += 997) {
    view->setContentOffset({0, y});
    view->layoutIfNeeded();
    // 300 / 28 is integer division and gives 10. Two more lines allow for those cut by the top and
    // bottom edges, so the limit is 4 × 12 = 48 cells, whatever the number of items.
    EXPECT_LE(view->visibleCells().size(), size_t(4 * (300 / 28 + 2)));
  }
  auto inRect = layout->layoutAttributesForElementsInRect(CGRectMake(0, 280, 200, 20));
  ASSERT_FALSE(inRect.empty());
  for (const auto& a : inRect) EXPECT_TRUE(CGRectIntersectsRect(a->frame(), CGRectMake(0, 280, 200, 20.0001)));
  // Callers may change what they get; the layout keeps its own.
  inRect.front()->setFrame(CGRectZero);
  EXPECT_FALSE(CGRectEqualToRect(layout->layoutAttributesForElementsInRect(CGRectMake(0, 280, 200, 20)).front()->frame(),
                                 CGRectZero));
}

TEST_F(UICollectionViewFlowLayoutTest, HostileSizesNeitherCrashNorOverlapLines) {
  // In order: wider than any line, negative, not a number, and ordinary. Comparisons with NaN are
  // false, so a plain test for width < 0 would let it into the running x position and spoil the
  // frames that follow.
  source->widths = {{1e9, -5, std::nan(""), 10}};
  view->layoutIfNeeded();
  // Too wide: alone on its line from the left inset; nonsense sizes count as empty.
  EXPECT_DOUBLE_EQ(frameOf({0, 0}).origin.x, 0);
  EXPECT_DOUBLE_EQ(frameOf({0, 1}).size.width, 0);
  EXPECT_DOUBLE_EQ(frameOf({0, 2}).size.width, 0);
  // Even an empty item may not share the line of the oversized one: its top must lie at or below
  // that item's bottom edge.
  EXPECT_GE(frameOf({0, 1}).origin.y, CGRectGetMaxY(frameOf({0, 0})));
}

}  // namespace
