/*
 * Runs a collection view on a hand-written layout and checks placing, hit testing, reuse,
 * selection and deletion. GridLayout builds its attributes in prepareLayout and answers later
 * queries from those arrays; the attributes carry a style that StyledCell takes over when they are
 * applied to it. SelectionLoggingSource supplies the item count and the cells and logs selection
 * changes. The fixture puts the collection view at the window's origin and lays it out once, so
 * while it is unscrolled a touch point in the window is the same point in the content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

// Attributes that carry a style to the views, as app layouts do.
class StyledAttributes : public UICollectionViewLayoutAttributes {
 public:
  // A copy made through the base class must still be a StyledAttributes. Without this override the
  // style would be lost, and the cast in StyledCell would read a member that is not there.
  Ref<UICollectionViewLayoutAttributes> copy() const override {
    auto a = std::make_shared<StyledAttributes>();
    copyInto(*a);
    a->style = style;
    return a;
  }
  int64_t style = 0;
};

class StyledCell : public UICollectionViewCell {
 public:
  void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) override {
    UICollectionViewCell::applyLayoutAttributes(attributes);
    // The cast is unchecked. It holds because GridLayout creates its cell attributes as
    // StyledAttributes; a layout that uses plain attributes cannot be paired with this cell.
    style = static_cast<const StyledAttributes&>(attributes).style;
  }
  // Starts at -1, a value the layout does not use here, so reading 0 in a test proves that
  // attributes were applied.
  int64_t style = -1;
};

// Two columns of 100 × 50 cells with a one-point hairline under each, and every
// fifth item a wide banner drawn over its neighbour (z index 1).
class GridLayout : public UICollectionViewLayout {
 public:
  GridLayout() {
    // The decoration class is registered with the layout, not with the collection view, under the
    // same name that prepareLayout gives as the kind.
    registerClass([] { return std::make_shared<UICollectionReusableView>(); }, "hairline");
  }
  void prepareLayout() override {
    // Counted so that a test can tell a real preparation from a mere change of scroll offset.
    ++preparations;
    cells.clear();
    lines.clear();
    int64_t n = collectionView()->numberOfItemsInSection(0);
    for (int64_t i = 0; i < n; ++i) {
      auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath<StyledAttributes>({0, i});
      double x = double(i % 2) * 100, y = double(i / 2) * 51;
      // Items 0, 10, 20 and so on start at x = 0 and reach to 150, over half of the right-hand
      // neighbour. Items 5, 15 and so on start at x = 100 and run to 250, past the 200-point
      // content width.
      a->setFrame(CGRectMake(x, y, i % 5 == 0 ? 150 : 100, 50));
      a->setZIndex(i % 5 == 0 ? 1 : 0);
      a->style = style;
      cells.push_back(a);
      auto line = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind<StyledAttributes>("hairline", {0, i});
      line->setFrame(CGRectMake(x, y + 50, 100, 1));
      line->setZIndex(-1);
      lines.push_back(line);
    }
    // Rounds up so that an odd last item still gets a row: 39 items give 40 / 2 = 20 rows, or 1020
    // points, the same as 40 items.
    height = double((n + 1) / 2) * 51;
  }
  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override {
    std::vector<Ref<UICollectionViewLayoutAttributes>> out;
    // Rows are 51 high: look only at the rows the rectangle crosses.
    int64_t first = std::max<int64_t>(0, int64_t(CGRectGetMinY(rect) / 51) * 2);
    int64_t last = std::min<int64_t>(int64_t(cells.size()), (int64_t(CGRectGetMaxY(rect) / 51) + 1) * 2);
    for (int64_t i = first; i < last; ++i)
      if (CGRectIntersectsRect(cells[i]->frame(), rect)) out.push_back(cells[i]);
    for (int64_t i = first; i < last; ++i)
      if (CGRectIntersectsRect(lines[i]->frame(), rect)) out.push_back(lines[i]);
    return out;
  }
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath p) const override {
    return p.item >= 0 && p.item < int64_t(cells.size()) ? cells[p.item] : nullptr;
  }
  CGSize collectionViewContentSize() const override { return {200, height}; }
  void setStyle(int64_t s) {
    // Setting the same style again must not invalidate, or it would cost a needless preparation. A
    // real change reaches the cells at the next layout, when prepareLayout stamps the new style on
    // fresh attributes.
    if (s == style) return;
    style = s;
    invalidateLayout();
  }

  int64_t style = 0;
  int preparations = 0;
  double height = 0;
  std::vector<Ref<StyledAttributes>> cells;
  std::vector<Ref<StyledAttributes>> lines;
};

class SelectionLoggingSource : public UICollectionViewDataSource, public UICollectionViewDelegate {
 public:
  int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return count; }
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath p) override {
    auto cell = view.dequeueReusableCellWithReuseIdentifier("cell", p);
    // Set on each request, because a dequeued cell may come from the pool with another item's tag.
    cell->setTag(p.item);
    return cell;
  }
  bool shouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath p) override { return p.item != 3; }
  void didSelectItemAtIndexPath(UICollectionView&, NSIndexPath p) override { log.push_back("select " + std::to_string(p.item)); }
  void didDeselectItemAtIndexPath(UICollectionView&, NSIndexPath p) override {
    log.push_back("deselect " + std::to_string(p.item));
  }
  int64_t count = 40;
  std::vector<std::string> log;
};

class UICollectionViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    collection->registerClass([] { return std::make_shared<StyledCell>(); }, "cell");
    collection->setDataSource(source);
    collection->setDelegate(source);
    window->addSubview(collection);
    collection->layoutIfNeeded();
  }
  // Runs the work still queued on the main queue while the fixture's members exist, since they are
  // destroyed only after TearDown.
  void TearDown() override { pumpMainUntilIdle(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<GridLayout> layout = std::make_shared<GridLayout>();
  // 204 points are exactly four rows of 51, hence the eight cells expected at the top. The layout
  // is declared earlier because create() is given it.
  Ref<UICollectionView> collection = UICollectionView::create(CGRectMake(0, 0, 200, 204), layout);
  Ref<SelectionLoggingSource> source = std::make_shared<SelectionLoggingSource>();
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(UICollectionViewTest, CustomLayoutPlacesCellsAndDecorationsWithTheirAttributes) {
  EXPECT_EQ(collection->contentSize().height, 20 * 51);
  ASSERT_EQ(collection->visibleCells().size(), 8u);  // four rows of two
  EXPECT_EQ(collection->visibleDecorationViews().size(), 8u);
  UICollectionViewCell* cell = collection->cellForItemAtIndexPath({0, 3});
  EXPECT_EQ(cell->frame(), CGRectMake(100, 51, 100, 50));
  EXPECT_EQ(static_cast<StyledCell*>(cell)->style, 0);
  EXPECT_EQ(collection->visibleDecorationViews()[0]->frame(), CGRectMake(0, 50, 100, 1));
  EXPECT_EQ(collection->visibleDecorationViews()[0]->reuseIdentifier(), "hairline");
  layout->setStyle(2);
  collection->layoutIfNeeded();
  EXPECT_EQ(static_cast<StyledCell*>(collection->cellForItemAtIndexPath({0, 3}))->style, 2);
}

TEST_F(UICollectionViewTest, HitTestingFollowsTheLayoutAndZIndex) {
  struct Case {
    CGPoint point;
    std::optional<NSIndexPath> item;
  } cases[] = {
      {{10, 10}, NSIndexPath{0, 0}},
      {{120, 10}, NSIndexPath{0, 0}},  // the wide banner lies over item 1
      {{180, 10}, NSIndexPath{0, 1}},
      {{120, 60}, NSIndexPath{0, 3}},
      {{50, 50.5}, std::nullopt},  // a hairline is no item
      {{10, 20 * 51 + 5}, std::nullopt},
      {{-1, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(NSStringFromCGPoint(c.point));
    EXPECT_EQ(collection->indexPathForItemAtPoint(c.point), c.item);
  }
}

TEST_F(UICollectionViewTest, ScrollingReusesAndKeepsOnlyVisibleViews) {
  source->count = 20000;
  collection->reloadData();
  size_t most = 0;
  for (double y = 0; y <= collection->maximumContentOffset().y; y += 173) {
    collection->setContentOffset({0, y});
    most = std::max(most, collection->visibleCells().size() + collection->visibleDecorationViews().size() +
                              collection->pooledViewCount());
  }
  // At most five rows can meet a 204-point window, which is ten cells plus their hairlines. The
  // rest of the allowance is for pooled views, so a pool that grew with scrolling would soon
  // exceed it.
  EXPECT_LE(most, 40u);
  // One preparation comes from the layout in SetUp and one from reloadData.
  EXPECT_EQ(layout->preparations, 2);  // scrolling does not prepare again
}

TEST_F(UICollectionViewTest, TapsSelectThroughTheDelegate) {
  driver.tap({50, 25});
  // The refusal leaves the earlier selection alone: item 0 is deselected only when the next tap
  // selects item 2, and its entry comes before the new selection.
  driver.tap({150, 60});  // item 3 refuses
  driver.tap({50, 60});
  EXPECT_EQ(source->log, (std::vector<std::string>{"select 0", "deselect 0", "select 2"}));
  EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 2})->isSelected());
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 2}}));
}

TEST_F(UICollectionViewTest, DeletedItemsFadeOut) {
  // Held strongly so that the cell can still be examined after the collection view has dropped it.
  Ref<UICollectionViewCell> doomed = collection->visibleCells()[1];
  // The data source has to give the new count before the deletion is announced, because the layout
  // asks for it again when it prepares.
  source->count = 39;
  collection->deleteItemsAtIndexPaths({{0, 1}});
  // Alpha is 0 at once while the cell is still a subview; it leaves the hierarchy only as the
  // clock runs. Meanwhile it no longer counts as visible, and the eight cells are those of the new
  // arrangement.
  EXPECT_EQ(doomed->alpha(), 0);
  EXPECT_EQ(doomed->superview().get(), collection.get());
  EXPECT_EQ(collection->visibleCells().size(), 8u);
  driver.wait(0.3);
  EXPECT_EQ(doomed->superview(), nullptr);
  EXPECT_EQ(collection->contentSize().height, 20 * 51);
}

}  // namespace
