/*
 * Runs a table view of 320 by 440 points through scrolling, updates, touches and odd input, with
 * one object serving as both its data source and its delegate. The rows are plain numbers in that
 * source, and each cell carries its row's number as its tag, so a list of visible tags tells which
 * rows are on screen. A test changes the source first and then tells the table, by a reload, an
 * insertion or a deletion, so that the counts agree when the table asks again. Time stands on a
 * manual clock, and animations move on when the touch driver waits.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

// Rows numbered in a vector; heights from a function; every call logged.
class TableSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  int64_t numberOfSectionsInTableView(UITableView&) override { return int64_t(sections.size()); }
  // The section index is used unchecked, so the source relies on being asked about sections it has
  // counted itself.
  int64_t numberOfRowsInSection(UITableView&, int64_t s) override { return int64_t(sections[s].size()); }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath p) override {
    ++cellRequests;
    // The identifier must match the one registered in SetUp. The tag is written on every request
    // because a dequeued cell may have served another row before.
    auto cell = table.dequeueReusableCellWithIdentifier("row", p);
    cell->setTag(sections[p.section][p.item]);
    return cell;
  }
  double heightForRowAtIndexPath(UITableView& table, NSIndexPath p) override {
    // With no height function set, rows take the table's own height, which the tests count as 44.
    return height ? height(p) : table.rowHeight();
  }
  void didSelectRowAtIndexPath(UITableView&, NSIndexPath p) override { log.push_back("select " + name(p)); }
  void didDeselectRowAtIndexPath(UITableView&, NSIndexPath p) override { log.push_back("deselect " + name(p)); }
  void commitEditingStyle(UITableView&, UITableViewCellEditingStyle, NSIndexPath p) override {
    log.push_back("commit " + name(p));
  }
  std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView&, NSIndexPath p) override {
    // An empty list makes the table offer its own Delete button, and a tap on that ends in
    // commitEditingStyle instead of an action's handler.
    if (!withActions) return {};
    return {UITableViewRowAction::rowActionWithStyle(UITableViewRowActionStyleNormal, "Mark as read",
                                                     [this](UITableViewRowAction&, NSIndexPath q) {
                                                       // The path logged is the one handed over when the
                                                       // button is tapped, not the one the actions were
                                                       // asked for.
                                                       log.push_back("read " + name(q));
                                                     })};
    (void)p;
  }
  // Section and item joined by a dot, so row 2 of section 0 is logged as "0.2".
  static std::string name(NSIndexPath p) { return std::to_string(p.section) + "." + std::to_string(p.item); }

  std::vector<std::vector<int64_t>> sections;
  std::function<double(NSIndexPath)> height;
  std::vector<std::string> log;
  int cellRequests = 0;
  bool withActions = false;
};

class UITableViewTest : public ::testing::Test {
 public:
  // The rows and the cell class are in place before the table is laid out, since layout asks the
  // source for cells and the source dequeues them by "row". After the last call ten rows are on
  // screen, and the tests start from there.
  void SetUp() override {
    window->makeKeyAndVisible();
    source->sections = {rows(0, 30)};
    table->registerClass([] { return UITableViewCell::create(); }, "row");
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    table->layoutIfNeeded();
  }
  // Work still queued on the main queue runs here, while the window, table and source are alive;
  // the fixture's members are destroyed after this returns.
  void TearDown() override { pumpMainUntilIdle(); }

  static std::vector<int64_t> rows(int64_t from, int64_t count) {
    std::vector<int64_t> out;
    for (int64_t i = 0; i < count; ++i) out.push_back(from + i);
    return out;
  }
  std::vector<int64_t> visibleTags() const {
    std::vector<int64_t> out;
    for (const auto& c : table->visibleCells()) out.push_back(c->tag());
    return out;
  }

  // Members are built in this order and destroyed in reverse, so the manual clock is there before
  // the window, table and driver and outlasts them. The driver needs both the window and the clock
  // when it is built.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UITableView> table = UITableView::create(CGRectMake(0, 0, 320, 440));
  Ref<TableSource> source = std::make_shared<TableSource>();
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(UITableViewTest, OnlyVisibleRowsHaveCellsAndScrolledOnesAreReused) {
  EXPECT_EQ(table->contentSize().height, 30 * 44);
  EXPECT_EQ(visibleTags(), rows(0, 10));  // 440 / 44
  // Half a row down, the top half of row 10 comes in while the bottom half of row 0 still shows:
  // eleven rows.
  table->setContentOffset({0, 22});
  EXPECT_EQ(visibleTags(), rows(0, 11));
  table->setContentOffset({0, 440});
  EXPECT_EQ(visibleTags(), rows(10, 10));
  // Rows 0 to 9 gave up their cells and row 10 kept its own. Rows 11 to 19 needed nine, which
  // leaves one in the pool.
  EXPECT_EQ(table->pooledCellCount(), 1u);  // ten went away, nine were taken again
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 12})->frame().origin.y, 12 * 44);
  // Row 12 spans 528 up to 572, so 529 is just inside it. A row's lower edge is not part of it:
  // 1320, the end of row 29, gives no path.
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 12 * 44 + 1}), (NSIndexPath{0, 12}));
  EXPECT_FALSE(table->indexPathForRowAtPoint({5, 30 * 44}));
}

TEST_F(UITableViewTest, AHundredThousandRowsScrolledEndToEndKeepOnlyVisibleAndPooledCells) {
  source->sections = {rows(0, 100000)};
  source->height = [](NSIndexPath p) { return 30.0 + double(p.item % 3) * 10; };  // 30, 40, 50
  table->reloadData();
  size_t most = 0;
  // Stops a few screens apart: each brings a screen of rows the table has not
  // shown (every one of the 100,000 would only repeat the same work 10,000
  // times, minutes under the sanitizers on a busy machine).
  for (double y = 0; y <= table->maximumContentOffset().y; y += 1997) {
    // 1997 points is about four and a half screens, so no row seen at one stop is still visible at
    // the next.
    table->setContentOffset({0, y});
    most = std::max(most, table->visibleCells().size() + table->pooledCellCount());
  }
  // The loop's last stop is 3,997,994, short of the end, so the bottom has to be asked for by
  // itself.
  table->setContentOffset(table->maximumContentOffset());
  EXPECT_EQ(table->visibleCells().back()->tag(), 99999);
  // The division is in integers: 440 / 30 is 14, plus 2 for rows cut at the edges, doubled for the
  // pool, gives at most 32 cells.
  EXPECT_LE(most, 2u * (440 / 30 + 2));
  EXPECT_EQ(table->contentSize().height, 4000000 - 10);  // 33,334 × 30 + 33,333 × 40 + 33,333 × 50
}

TEST_F(UITableViewTest, SectionsAndReload) {
  // The empty middle section takes no height: section 2 begins right after two rows, at 88, and a
  // point at 90 falls in its first row.
  source->sections = {rows(100, 2), {}, rows(200, 3)};
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(1), 0);
  EXPECT_EQ(visibleTags(), (std::vector<int64_t>{100, 101, 200, 201, 202}));
  EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}).origin.y, 88);
  EXPECT_EQ(table->indexPathForRowAtPoint({1, 90}), (NSIndexPath{2, 0}));
  source->sections = {};
  table->reloadData();
  EXPECT_TRUE(table->visibleCells().empty());
  EXPECT_EQ(table->contentSize().height, 0);
}

TEST_F(UITableViewTest, FadeDeleteMovesTheRowsBelowUp) {
  // Holding the cell here lets the test look at it after the table has let it go.
  Ref<UITableViewCell> doomed = table->visibleCells()[2];
  // The source drops the row before the table is told, because the table's new row count must
  // match what the source then reports.
  source->sections[0].erase(source->sections[0].begin() + 2);
  table->deleteRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimationFade);
  EXPECT_EQ(doomed->alpha(), 0);  // the model at once; the layer fades on the clock
  // The fading cell stays in the table until the animation ends, although the path 0.2 already
  // belongs to the old row 3. For that time there are two cells at y 88, and visibleCells counts
  // just the ten live ones.
  EXPECT_EQ(doomed->superview().get(), table.get());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->tag(), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->frame().origin.y, 88);
  EXPECT_EQ(table->visibleCells().size(), 10u);
  driver.wait(UITableView::kRowAnimationDuration);
  EXPECT_EQ(doomed->superview(), nullptr);
  EXPECT_EQ(table->contentSize().height, 29 * 44);
}

TEST_F(UITableViewTest, InsertShiftsRowsAndSelection) {
  // The selection belongs to the row, not to the index: inserting at 1 moves selected row 3 to 4,
  // and its cell stays selected. Tag 9 drops off the bottom, as ten rows fill the view.
  table->selectRowAtIndexPath({0, 3}, false, UITableViewScrollPositionNone);
  source->sections[0].insert(source->sections[0].begin() + 1, 77);
  table->insertRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimationAutomatic);
  EXPECT_EQ(visibleTags(), (std::vector<int64_t>{0, 77, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 4}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 4})->isSelected());
}

// Each animation has its own starting picture for a row that ends at y 44. Fade and Automatic
// start transparent in place, Right and Left start opaque one table width (320) to that side, and
// Top and Bottom start transparent one row (44) above or below.
TEST_F(UITableViewTest, InsertedRowsComeInAsAskedWhileTheRowsBelowSlideDown) {
  struct Case {
    UITableViewRowAnimation animation;
    double startAlpha;  // of the new row, as drawn when the insertion begins
    CGPoint startOrigin;
  } cases[] = {
      {UITableViewRowAnimationFade, 0, {0, 44}},
      {UITableViewRowAnimationAutomatic, 0, {0, 44}},
      {UITableViewRowAnimationRight, 1, {320, 44}},
      {UITableViewRowAnimationLeft, 1, {-320, 44}},
      {UITableViewRowAnimationTop, 0, {0, 0}},
      {UITableViewRowAnimationBottom, 0, {0, 88}},
  };
  // The presentation layer holds what is on screen at this moment; the cell's own alpha and frame
  // already hold the final values.
  auto drawn = [](UITableViewCell* cell) { return cell->layer()->presentationLayer(); };
  auto drawnOrigin = [&](UITableViewCell* cell) {
    Ref<CALayer> p = drawn(cell);
    // A layer's position is its centre here, so half the size is taken off to get the top left
    // corner.
    return CGPointMake(p->position().x - p->bounds().size.width / 2, p->position().y - p->bounds().size.height / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    // Rows are set afresh for each case, or the 77 inserted by the case before would still be
    // there.
    source->sections = {rows(0, 30)};
    table->reloadData();
    table->layoutIfNeeded();
    source->sections[0].insert(source->sections[0].begin() + 1, 77);
    table->insertRowsAtIndexPaths({{0, 1}}, c.animation);
    UITableViewCell* added = table->cellForRowAtIndexPath({0, 1});
    UITableViewCell* below = table->cellForRowAtIndexPath({0, 2});
    // Both pointers are used below without a further check, so a missing cell has to end the test
    // here.
    ASSERT_TRUE(added && below);
    ASSERT_EQ(added->tag(), 77);
    // The model is final at once; the picture gets there on the clock.
    EXPECT_EQ(added->alpha(), 1);
    EXPECT_EQ(added->frame().origin.y, 44);
    EXPECT_EQ(below->frame().origin.y, 88);
    EXPECT_NEAR(drawn(added)->opacity(), c.startAlpha, 1e-9);
    EXPECT_NEAR(drawnOrigin(added).x, c.startOrigin.x, 1e-9);
    EXPECT_NEAR(drawnOrigin(added).y, c.startOrigin.y, 1e-9);
    EXPECT_NEAR(drawnOrigin(below).y, 44, 1e-9);  // where row 1 was
    // Halfway through, the row below must be strictly between its old place, 44, and its new one,
    // 88. No exact point is asked for, so the timing curve is free.
    driver.wait(UITableView::kRowAnimationDuration / 2);
    EXPECT_GT(drawnOrigin(below).y, 44);
    EXPECT_LT(drawnOrigin(below).y, 88);
    // With the half already waited this makes one and a half durations, well past the end, so the
    // final picture can be compared exactly.
    driver.wait(UITableView::kRowAnimationDuration);
    EXPECT_EQ(drawn(added)->opacity(), 1);
    EXPECT_EQ(drawnOrigin(added).x, 0);
    EXPECT_EQ(drawnOrigin(added).y, 44);
    EXPECT_EQ(drawnOrigin(below).y, 88);
  }
}

TEST_F(UITableViewTest, InsertWithoutAnimationAndAtTheExtremes) {
  source->sections[0].insert(source->sections[0].begin(), 77);
  table->insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationNone);
  // Without animation no visible cell may carry a layer animation, neither the new row nor those
  // pushed down.
  for (const auto& cell : table->visibleCells()) EXPECT_TRUE(cell->layer()->animationKeys().empty());
  // Ten thousand rows at once above what shows: the shown rows go down out of
  // sight and the table still shows the first rows.
  std::vector<NSIndexPath> many;
  // The paths count rows as they stand after the insertion, so 10,000 rows put in at the front are
  // items 0 to 9,999.
  for (int64_t i = 0; i < 10000; ++i) many.push_back({0, i});
  source->sections[0].insert(source->sections[0].begin(), 10000, 5);
  table->insertRowsAtIndexPaths(many, UITableViewRowAnimationFade);
  // The offset stays at the top, so all ten visible rows are new ones with tag 5. The 31 older
  // rows now start at 440,000.
  EXPECT_EQ(visibleTags(), (std::vector<int64_t>(10, 5)));
  driver.wait(UITableView::kRowAnimationDuration);
  EXPECT_EQ(table->contentSize().height, (10000 + 31) * 44);
}

TEST_F(UITableViewTest, TapsSelectAndDragsDoNot) {
  driver.tap({100, 44 * 2 + 10});
  driver.tap({100, 44 * 5 + 10});
  // The taps land at y 98, in row 2, and y 230, in row 5. The old row is deselected before the new
  // one is selected, and both calls reach the delegate.
  EXPECT_EQ(source->log, (std::vector<std::string>{"select 0.2", "deselect 0.2", "select 0.5"}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  source->log.clear();
  driver.drag({100, 300}, {100, 100}, 0.5, 20);
  // The long wait gives a late selection time to show up in the log as well.
  driver.wait(5);
  EXPECT_TRUE(source->log.empty());
  // A selected row scrolled away and back keeps its look.
  table->setContentOffset({0, 0});
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5})->isSelected());
}

TEST_F(UITableViewTest, SwipeLeftShowsRowActions) {
  struct Case {
    bool withActions;
    std::string expected;
    std::string title;
  } cases[] = {{true, "read 0.1", "Mark as read"}, {false, "commit 0.1", "Delete"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    source->withActions = c.withActions;
    source->log.clear();
    // The drag starts at y 64, inside row 1, and goes 150 left but just 2 down, so it counts as
    // sideways.
    driver.drag({300, 44 + 20}, {150, 44 + 22}, 0.2, 10);
    EXPECT_EQ(table->contentOffset().y, 0);  // a sideways drag does not scroll
    ASSERT_EQ(table->indexPathForRowShowingActions(), (NSIndexPath{0, 1}));
    ASSERT_EQ(table->rowActionButtons().size(), 1u);
    const Ref<UIControl>& shown = table->rowActionButtons()[0];
    CGRect button = shown->frame();
    // At the row's right end, as wide as its title needs and at least the standard width.
    auto* title = shown->subviews().empty() ? nullptr : dynamic_cast<UILabel*>(shown->subviews()[0].get());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), c.title);
    EXPECT_GE(button.size.width, 74);
    // A label with the same font and text, sized to fit, gives the width the title needs, whatever
    // the font measures here.
    auto fitted = UILabel::create();
    fitted->setFont(title->font());
    fitted->setText(title->text());
    fitted->sizeToFit();
    EXPECT_GE(button.size.width, fitted->bounds().size.width);
    EXPECT_EQ(button, CGRectMake(320 - button.size.width, 44, button.size.width, 44));
    // The content slides left by exactly the button's width, so the row uncovers the button and no
    // more.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->contentView()->frame().origin.x, -button.size.width);
    // One tap runs the action and closes the row, which also leaves the table ready for the next
    // case.
    driver.tap({CGRectGetMidX(button), CGRectGetMidY(button)});
    EXPECT_EQ(source->log, (std::vector<std::string>{c.expected}));
    EXPECT_FALSE(table->indexPathForRowShowingActions());
  }
  // A tap elsewhere only closes them.
  driver.drag({300, 44 + 20}, {150, 44 + 22}, 0.2, 10);
  source->log.clear();
  // This point lies in row 6, which a tap would otherwise select; the empty log shows that the tap
  // was used up by closing the actions.
  driver.tap({100, 300});
  EXPECT_FALSE(table->indexPathForRowShowingActions());
  EXPECT_TRUE(source->log.empty());
}

// Heights that are not a number, negative or huge, and paths outside the rows, must pass without a
// crash and without leaving a selection.
TEST_F(UITableViewTest, HostileCountsAndHeights) {
  source->sections = {rows(0, 5)};
  source->height = [](NSIndexPath p) { return p.item == 1 ? NAN : p.item == 2 ? -5.0 : 1e300; };
  table->reloadData();
  table->setContentOffset({0, 1e299});
  table->scrollToRowAtIndexPath({7, 7}, UITableViewScrollPositionTop, false);
  table->selectRowAtIndexPath({0, 99}, false, UITableViewScrollPositionNone);
  // The source keeps its five rows, because neither path names a row that exists and so there is
  // nothing to take out.
  table->deleteRowsAtIndexPaths({{0, 99}, {-1, 0}}, UITableViewRowAnimationFade);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  source->sections = {};
  table->reloadData();
  EXPECT_FALSE(table->indexPathForRowAtPoint({0, 0}));
}

}  // namespace
