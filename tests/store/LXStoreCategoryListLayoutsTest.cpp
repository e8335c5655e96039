/*
 * Checks the frames that two collection view layouts give to cells and hairlines: a list of
 * first-level rows, and a second-level grid of two columns under one full-width row.
 * StoreCategoryLayoutBench puts a layout into a real collection view with a given width and item
 * count, and the tests then ask the layout itself for frames, so no cell has to be drawn. Both
 * layouts have a compact style, set by number, with other heights and gaps. The device profile
 * matters because a hairline is one device pixel, half a point on the phones used here.
 */
#include "store/categories/LXStoreCategoryListLayouts.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UICollectionView.h"

namespace {

// Supplies a number of items and plain cells. The cell comes from the "cell" identifier, which the
// bench registers before it sets this source.
class StoreCategoryLayoutItems : public UICollectionViewDataSource {
 public:
  explicit StoreCategoryLayoutItems(int64_t count) : count_(count) {}
  int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return count_; }
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath indexPath) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", indexPath);
  }

 private:
  int64_t count_;
};

// A collection view W wide laid out with `layout` over `count` items.
struct StoreCategoryLayoutBench {
  // Ends with a reload, so a layout given its style beforehand can be measured at once; a later
  // change of style needs another reload.
  StoreCategoryLayoutBench(Ref<UICollectionViewLayout> layout, double width, int64_t count)
      : items(std::make_shared<StoreCategoryLayoutItems>(count)),
        view(UICollectionView::create(CGRectMake(0, 0, width, 400), std::move(layout))) {
    view->registerClass([] { return std::make_shared<UICollectionViewCell>(); }, "cell");
    view->setDataSource(items);
    view->reloadData();
  }
  CGRect cell(int64_t item) const {
    return view->collectionViewLayout()->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0))->frame();
  }
  CGRect line(int64_t item) const {
    auto attributes =
        view->collectionViewLayout()->layoutAttributesForDecorationViewOfKind("", NSIndexPath::indexPathForItem(item, 0));
    // A hairline that does not exist becomes a rectangle with negative sides, which matches none
    // of the expected frames and so fails the comparison instead of reading through null.
    return attributes ? attributes->frame() : CGRectMake(-1, -1, -1, -1);
  }
  CGSize contentSize() const { return view->collectionViewLayout()->collectionViewContentSize(); }

  // Held here because a collection view in UIKit does not own its data source.
  Ref<StoreCategoryLayoutItems> items;
  Ref<UICollectionView> view;
};

void expectStoreCategoryRect(CGRect actual, CGRect expected, const char* what) {
  EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x) << what;
  EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y) << what;
  EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width) << what;
  EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height) << what;
}

TEST(LXStoreCategoryListLayoutsTest, FirstLevelRowsCarryOnePixelHairlines) {
  ScopedDeviceProfile phone("iphone-4");
  auto layout = _LXStoreCategoryListView_CollectionViewLayout::init();
  StoreCategoryLayoutBench bench(layout, 96, 3);
  expectStoreCategoryRect(bench.cell(0), CGRectMake(0, 0, 96, 55), "row 0");
  // A row of 55 and a hairline of 0.5 make a step of 55.5, so row 2 starts at 111.
  expectStoreCategoryRect(bench.cell(1), CGRectMake(0, 55.5, 96, 55), "row 1");
  expectStoreCategoryRect(bench.cell(2), CGRectMake(0, 111, 96, 55), "row 2");
  expectStoreCategoryRect(bench.line(0), CGRectMake(0, 55, 83, 0.5), "hairline 0");
  expectStoreCategoryRect(bench.line(1), CGRectMake(0, 110.5, 83, 0.5), "hairline 1");
  expectStoreCategoryRect(bench.line(2), CGRectMake(0, 166, 83, 0.5), "hairline 2");
  // The last row has its hairline too: 3 × 55.5 = 166.5.
  EXPECT_DOUBLE_EQ(bench.contentSize().height, 166.5);
  auto styled = std::dynamic_pointer_cast<_LXStoreCategoryListView_CollectionViewLayoutAttributes>(
      layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->style(), 0u);
  // The copy the collection view keeps carries the style too.
  auto copied = std::dynamic_pointer_cast<_LXStoreCategoryListView_CollectionViewLayoutAttributes>(styled->copy());
  ASSERT_TRUE(copied);

  // The compact style: rows of 45 without gaps or hairlines, each item told the style.
  layout->setStyle(1);
  bench.view->reloadData();
  // 2 × 45 = 90, with nothing between the rows, and three rows end at 135.
  expectStoreCategoryRect(bench.cell(2), CGRectMake(0, 90, 96, 45), "compact row 2");
  EXPECT_DOUBLE_EQ(bench.contentSize().height, 135);
  EXPECT_EQ(layout->layoutAttributesForDecorationViewOfKind("", NSIndexPath::indexPathForItem(0, 0)), nullptr);
  for (const auto& attributes : layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 96, 400))) {
    EXPECT_EQ(attributes->representedElementCategory(), UICollectionElementCategoryCell);
    auto compact = std::dynamic_pointer_cast<_LXStoreCategoryListView_CollectionViewLayoutAttributes>(attributes);
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->style(), 1u);
  }
}

TEST(LXStoreCategoryListLayoutsTest, ColumnWidthSnapsToWholePixelsHalvesAwayFromZero) {
  // 2 × 0.5 × 224.5 = 224.5 rounds up to 225 device pixels.
  EXPECT_DOUBLE_EQ(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::columnWidth(225, 2), 112.5);
  // The hairline of half a point comes off first: 2 × 0.5 × 223.5 = 223.5 rounds up to 224 pixels,
  // which is 112 points.
  EXPECT_DOUBLE_EQ(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::columnWidth(224, 2), 112);
  // At three pixels a point the hairline is a third of a point: 3 × 0.5 × 99.667 = 149.5 rounds up
  // to 150 pixels, or 50 points.
  EXPECT_DOUBLE_EQ(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::columnWidth(100, 3), 50);
  // At one pixel a point the hairline is a whole point, and (225 - 1) / 2 = 112 needs no rounding.
  EXPECT_DOUBLE_EQ(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::columnWidth(225, 1), 112);
}

TEST(LXStoreCategoryListLayoutsTest, SecondLevelGridUnderTheAggregateRow) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto layout = _LXStoreCategoryListView_SecondLevelCollectionViewLayout::init();
  StoreCategoryLayoutBench bench(layout, 225, 5);
  expectStoreCategoryRect(bench.cell(0), CGRectMake(0, 0, 225, 52), "aggregate");
  expectStoreCategoryRect(bench.line(0), CGRectMake(0, 52, 225, 0.5), "aggregate hairline");
  expectStoreCategoryRect(bench.cell(1), CGRectMake(0, 52.5, 112.5, 62), "left 1");
  // Which hairline an item has depends on its place: item 0 has the one under the full-width row,
  // a left cell the upright one beside it, and a right cell the one under its row.
  expectStoreCategoryRect(bench.line(1), CGRectMake(112.5, 52.5, 0.5, 62), "middle hairline");
  // The right column takes what is left, 225 - 112.5 - 0.5 = 112, so rounding can make it narrower
  // than the left one.
  expectStoreCategoryRect(bench.cell(2), CGRectMake(113, 52.5, 112, 62), "right 1");
  expectStoreCategoryRect(bench.line(2), CGRectMake(0, 114.5, 225, 0.5), "row hairline");
  expectStoreCategoryRect(bench.cell(3), CGRectMake(0, 115, 112.5, 62), "left 2");
  expectStoreCategoryRect(bench.cell(4), CGRectMake(113, 115, 112, 62), "right 2");
  // Row 2 ends at 115 + 62 = 177, and the hairline under its right cell adds 0.5.
  EXPECT_DOUBLE_EQ(bench.contentSize().height, 177.5);

  // An even count ends on a left cell, which then closes the content.
  StoreCategoryLayoutBench even(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::init(), 225, 2);
  // 52.5 + 62 = 114.5: without a right cell there is no hairline under the row to add.
  EXPECT_DOUBLE_EQ(even.contentSize().height, 114.5);
}

TEST(LXStoreCategoryListLayoutsTest, CompactSecondLevelIsOneInsetColumn) {
  ScopedDeviceProfile phone("iphone-4");
  auto layout = _LXStoreCategoryListView_SecondLevelCollectionViewLayout::init();
  // Set before the bench is built, whose reload then lays the items out in this style.
  layout->setStyle(1);
  StoreCategoryLayoutBench bench(layout, 200, 3);
  // An inset of 13 on both sides leaves 200 - 26 = 174.
  expectStoreCategoryRect(bench.cell(0), CGRectMake(13, 0, 174, 50), "aggregate");
  expectStoreCategoryRect(bench.line(0), CGRectMake(13, 50, 174, 1), "two-pixel hairline");
  expectStoreCategoryRect(bench.cell(1), CGRectMake(13, 51, 174, 50), "row 1");
  expectStoreCategoryRect(bench.cell(2), CGRectMake(13, 101.5, 174, 50), "row 2");
  // Row 1 starts at 50 + 1 = 51, and each later step is 50.5. Row 2 thus ends at 151.5, and its
  // own hairline brings the height to 152.
  EXPECT_DOUBLE_EQ(bench.contentSize().height, 152);
}

TEST(LXStoreCategoryListLayoutsTest, EmptySectionsAndRectQueries) {
  ScopedDeviceProfile phone("iphone-4");
  StoreCategoryLayoutBench empty(_LXStoreCategoryListView_SecondLevelCollectionViewLayout::init(), 120, 0);
  // Even with no items the content is as wide as the view; the height is 0 and no hairline is left
  // over from the missing first row.
  EXPECT_DOUBLE_EQ(empty.contentSize().width, 120);
  EXPECT_DOUBLE_EQ(empty.contentSize().height, 0);
  EXPECT_TRUE(empty.view->collectionViewLayout()->layoutAttributesForElementsInRect(CGRectMake(0, 0, 120, 400)).empty());

  // Cells first in item order, then the hairlines, of what the rectangle meets.
  StoreCategoryLayoutBench rows(_LXStoreCategoryListView_CollectionViewLayout::init(), 96, 3);
  // The rectangle runs from y 60 to 115. Row 0 and its hairline end at 55.5, above it. Row 1 (55.5
  // to 110.5), its hairline (110.5 to 111) and row 2 (from 111) meet it, while hairline 2 at 166
  // lies below.
  auto found = rows.view->collectionViewLayout()->layoutAttributesForElementsInRect(CGRectMake(0, 60, 96, 55));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->indexPath().item, 1);
  EXPECT_EQ(found[1]->indexPath().item, 2);
  EXPECT_EQ(found[2]->representedElementCategory(), UICollectionElementCategoryDecorationView);
  EXPECT_EQ(found[2]->indexPath().item, 1);
  // A negative index puts the hairlines behind the cells, whose default is 0.
  EXPECT_EQ(found[2]->zIndex(), -1);
}

}  // namespace
