// Sections, their headers and footers, separators, measured rows, editing
// controls and the section index of a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A cell as tall as its tag says, for measured rows.
class TallCell : public UITableViewCell {
 public:
  // The height repeats every five tags: 20, 30, 40, 50, 60, then 20 again, so tag 7 gives 40. The
  // tag must be set before the cell is measured.
  CGSize sizeThatFits(CGSize size) const override { return {size.width, 20 + double(tag() % 5) * 10}; }
};

// Serves as both data source and delegate, answering from plain members that a test fills in
// before layout or reload. rows sets the number of sections, and headers and footers are indexed
// by section without a check, so both need at least as many entries as rows.
class Sections : public UITableViewDataSource, public UITableViewDelegate {
 public:
  std::vector<int64_t> rows{2, 3, 1};
  std::vector<std::string> headers{"Alpha", "", "Gamma"};
  std::vector<std::string> footers{"", "", "The end"};
  std::vector<std::string> index;
  std::vector<std::string> log;
  std::function<UITableViewCellEditingStyle(NSIndexPath)> style;
  std::function<bool(NSIndexPath)> editable;
  // Counts the cells the table asked for; tests set it back to 0 to measure one step.
  int cellRequests = 0;

  int64_t numberOfSectionsInTableView(UITableView&) override { return int64_t(rows.size()); }
  int64_t numberOfRowsInSection(UITableView&, int64_t s) override { return rows[size_t(s)]; }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath p) override {
    ++cellRequests;
    auto cell = table.dequeueReusableCellWithIdentifier("row", p);
    // The tag is the row within its section, and setting it on each request also replaces the tag
    // a reused cell brought along.
    cell->setTag(p.item);
    return cell;
  }
  std::string titleForHeaderInSection(UITableView&, int64_t s) override { return headers[size_t(s)]; }
  std::string titleForFooterInSection(UITableView&, int64_t s) override { return footers[size_t(s)]; }
  std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return index; }
  // With no function set, every row can be edited, and the style below falls back to delete.
  bool canEditRowAtIndexPath(UITableView&, NSIndexPath p) override { return !editable || editable(p); }
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView&, NSIndexPath p) override {
    return style ? style(p) : UITableViewCellEditingStyleDelete;
  }
  void commitEditingStyle(UITableView&, UITableViewCellEditingStyle s, NSIndexPath p) override {
    // Entries read "insert 0.2": the action, then section and row.
    log.push_back(std::string(s == UITableViewCellEditingStyleInsert ? "insert " : "delete ") + std::to_string(p.section) +
                  "." + std::to_string(p.item));
  }
};

class UITableViewSectionsTest : public ::testing::Test {
 public:
  void SetUp() override { window->makeKeyAndVisible(); }
  void TearDown() override { pumpMainUntilIdle(); }

  // Without a cell maker the table gets plain cells. The "row" identifier must be registered
  // before layout, since the source dequeues by that name, and the table has to be in the window
  // for taps to reach it.
  Ref<UITableView> makeTable(UITableViewStyle style, std::function<Ref<UITableViewCell>()> cell = nullptr) {
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), style);
    table->registerClass(cell ? cell : [] { return UITableViewCell::create(); }, "row");
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    return table;
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<Sections> source = std::make_shared<Sections>();
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(UITableViewSectionsTest, GeometryOfSectionsHeadersAndFooters) {
  struct Case {
    const char* sentence;
    UITableViewStyle style;
    bool tableViews;  // a 50-point table header and a 30-point table footer
    // Rows are 44 high. Plain: 28 + 2 * 44 = 116, then 3 * 44 more gives 248, and 28 + 44 + 28
    // ends at 348. Grouped: untitled headers and footers take 18, so the second section starts at
    // 28 + 88 + 18 = 134 and the third at 134 + 18 + 132 + 18 = 302.
    std::vector<double> headerTops, headerHeights, footerHeights;
    double firstRowTop, contentHeight;
  } cases[] = {
      {"plain: titled sections get a header, the others none", UITableViewStylePlain, false, {0, 116, 248}, {28, 0, 28},
       {0, 0, 28}, 28, 348},
      {"the table's own header and footer views frame the sections", UITableViewStylePlain, true, {50, 166, 298},
       {28, 0, 28}, {0, 0, 28}, 78, 428},
      {"grouped: untitled sections still leave a gap", UITableViewStyleGrouped, false, {0, 134, 302}, {28, 18, 28},
       {18, 18, 28}, 28, 402},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    auto table = makeTable(c.style);
    if (c.tableViews) {
      // Only the heights enter the expected numbers: 50 moves the sections down, and 50 + 30 turns
      // 348 into 428.
      table->setTableHeaderView(UIView::create(CGRectMake(0, 0, 10, 50)));
      table->setTableFooterView(UIView::create(CGRectMake(0, 0, 10, 30)));
    }
    table->layoutIfNeeded();
    for (int64_t s = 0; s < 3; ++s) {
      EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(s).origin.y, c.headerTops[size_t(s)]) << s;
      EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(s).size.height, c.headerHeights[size_t(s)]) << s;
      EXPECT_DOUBLE_EQ(table->rectForFooterInSection(s).size.height, c.footerHeights[size_t(s)]) << s;
    }
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y, c.firstRowTop);
    EXPECT_DOUBLE_EQ(table->contentSize().height, c.contentHeight);
    if (c.tableViews) {
      EXPECT_DOUBLE_EQ(table->tableFooterView()->frame().origin.y, c.contentHeight - 30);
    }
    // A point on a header is on no row.
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, c.headerTops[0] + 5}).has_value());
    EXPECT_EQ(table->indexPathForRowAtPoint({10, c.firstRowTop + 5}), (NSIndexPath{0, 0}));
    // Each case builds its own table, so the old one leaves the window before the next is added.
    table->removeFromSuperview();
  }
}

TEST_F(UITableViewSectionsTest, TitledHeadersShowAndStickToTheTop) {
  // Twelve rows make section 0 end at 28 + 12 * 44 = 556, long enough for its header to stick and
  // then be pushed out.
  source->rows = {12, 12, 1};
  auto table = makeTable(UITableViewStylePlain);
  table->layoutIfNeeded();
  auto* header = dynamic_cast<UITableViewHeaderFooterView*>(table->headerViewForSection(0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->textLabel()->text(), "Alpha");
  EXPECT_EQ(table->headerViewForSection(1), nullptr);  // no title: no view
  struct Case {
    double offset;
    // The header follows the offset until its bottom meets the section's end. At 540 it is held at
    // 556 - 28 = 528, so 12 points of it are above the visible top.
    double headerY;
  } cases[] = {{100, 100}, {540, 28 + 12 * 44 - 28}, {0, 0}};  // pushed up by the section's end at 556
  for (const auto& c : cases) {
    // The header is checked without a layout call in between, so setting the offset must place it
    // at once.
    table->setContentOffset({0, c.offset});
    ASSERT_NE(table->headerViewForSection(0), nullptr) << c.offset;
    EXPECT_DOUBLE_EQ(table->headerViewForSection(0)->frame().origin.y, c.headerY) << c.offset;
  }
  // Far down, section 0's header goes back to the pool and comes back on return.
  table->setContentOffset({0, 700});
  EXPECT_EQ(table->headerViewForSection(0), nullptr);
  table->setContentOffset({0, 0});
  EXPECT_NE(table->headerViewForSection(0), nullptr);
}

// A reload may put other rows in every section (a notes screen's other tab):
// each shown header and footer is asked for again, none kept from before.
TEST_F(UITableViewSectionsTest, AReloadAsksForEveryHeaderAndFooterAgain) {
  auto table = makeTable(UITableViewStylePlain);
  table->layoutIfNeeded();
  // Gives "(none)" for a missing view or one of another type, so a failure prints a readable text
  // instead of reading through a null pointer.
  auto title = [&](UIView* view) {
    auto* titled = dynamic_cast<UITableViewHeaderFooterView*>(view);
    return titled ? titled->textLabel()->text() : std::string("(none)");
  };
  ASSERT_EQ(title(table->headerViewForSection(0)), "Alpha");
  ASSERT_EQ(title(table->footerViewForSection(2)), "The end");
  // Section 1 had no title before, so this reload must also create a header where there was none.
  source->headers = {"Chapter Two", "Chapter Three", "Gamma"};
  source->footers = {"", "", "Later"};
  table->reloadData();
  EXPECT_EQ(title(table->headerViewForSection(0)), "Chapter Two");
  EXPECT_EQ(title(table->headerViewForSection(1)), "Chapter Three");
  EXPECT_EQ(title(table->footerViewForSection(2)), "Later");
  // A section that lost its title shows no header at all.
  source->headers = {"", "Chapter Three", "Gamma"};
  table->reloadData();
  EXPECT_EQ(table->headerViewForSection(0), nullptr);
  EXPECT_EQ(title(table->headerViewForSection(1)), "Chapter Three");
}

TEST_F(UITableViewSectionsTest, SeparatorsUnderEveryRowButASectionsLast) {
  auto table = makeTable(UITableViewStylePlain);
  table->setSeparatorInset({0, 20, 0, 10});
  table->layoutIfNeeded();
  // Sections of 2, 3 and 1 rows give one line fewer than their rows.
  std::vector<CGRect> lines = table->visibleSeparatorFrames();
  ASSERT_EQ(lines.size(), 3u);  // 1 + 2 + 0
  double hairline = 1 / table->contentScaleFactor();
  // The line lies inside row 0 at its bottom edge, below the 28-point header. One pixel at scale 2
  // is 0.5 points, and the insets leave 320 - 20 - 10 = 290.
  EXPECT_EQ(lines[0], CGRectMake(20, 28 + 44 - hairline, 290, hairline));
  table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  EXPECT_TRUE(table->visibleSeparatorFrames().empty());
}

TEST_F(UITableViewSectionsTest, EstimatedRowsAreMeasuredWhenShown) {
  // One untitled section, so row positions are sums of row heights with no header in them.
  source->rows = {2000};
  source->headers = {""};
  source->footers = {""};
  auto table = makeTable(UITableViewStylePlain, [] { return std::make_shared<TallCell>(); });
  table->setRowHeight(UITableViewAutomaticDimension);
  table->setEstimatedRowHeight(44);
  table->layoutIfNeeded();
  // Rows 0-4 measure 20, 30, 40, 50, 60 points.
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 30);
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 4}).origin.y, 20 + 30 + 40 + 50);
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 1500}).size.height, 44);  // still a guess
  // Showing the top of 2000 rows must not ask for cells far beyond the screen.
  EXPECT_LT(source->cellRequests, 40);
  for (const auto& cell : table->visibleCells()) {
    auto path = table->indexPathForCell(cell.get());
    ASSERT_TRUE(path);
    EXPECT_DOUBLE_EQ(cell->frame().size.height, 20 + double(path->item % 5) * 10);
  }
  table->scrollToRowAtIndexPath({0, 1500}, UITableViewScrollPositionTop, false);
  table->layoutIfNeeded();
  // 1500 is a multiple of five, so once shown the row measures 20 instead of the guessed 44.
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 1500}).size.height, 20);

  // Without an estimate every row is measured at reload.
  source->cellRequests = 0;
  table->setEstimatedRowHeight(0);
  table->layoutIfNeeded();
  EXPECT_GE(source->cellRequests, 2000);
  // 2000 rows are 400 rounds of five heights that add up to 200, which makes 80000 points.
  EXPECT_DOUBLE_EQ(table->contentSize().height, 400.0 * (20 + 30 + 40 + 50 + 60));
}

TEST_F(UITableViewSectionsTest, EditingControlsInsertAndDelete) {
  source->rows = {3};
  source->headers = {""};
  source->footers = {""};
  // Row 0 gets a minus, row 1 no control and row 2 a plus, so one table covers the three cases.
  source->editable = [](NSIndexPath p) { return p.item != 1; };
  source->style = [](NSIndexPath p) { return p.item == 2 ? UITableViewCellEditingStyleInsert : UITableViewCellEditingStyleDelete; };
  auto table = makeTable(UITableViewStylePlain);
  table->layoutIfNeeded();
  EXPECT_EQ(table->editingControlForRowAtIndexPath({0, 0}), nullptr);
  // The change is not animated, so controls and shifted content can be checked at once, without
  // moving the clock.
  table->setEditing(true, false);
  ASSERT_NE(table->editingControlForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->editingControlForRowAtIndexPath({0, 1}), nullptr);  // not editable
  ASSERT_NE(table->editingControlForRowAtIndexPath({0, 2}), nullptr);
  // The content of an editable row slides right to make room.
  EXPECT_DOUBLE_EQ(table->cellForRowAtIndexPath({0, 0})->contentView()->transform().tx, UITableView::kEditingControlWidth);
  EXPECT_DOUBLE_EQ(table->cellForRowAtIndexPath({0, 1})->contentView()->transform().tx, 0);

  // The section has no header, so row 2 starts at 88 and its middle is 22 lower. The plus commits
  // on this one tap.
  driver.tap({19, 2 * 44 + 22});  // the plus
  EXPECT_EQ(source->log, (std::vector<std::string>{"insert 0.2"}));
  clock.advance(1);
  driver.tap({19, 22});  // the minus reveals Delete
  ASSERT_EQ(table->indexPathForRowShowingActions(), (NSIndexPath{0, 0}));
  ASSERT_EQ(table->rowActionButtons().size(), 1u);
  // Row 0 lies at the top left of the window, so the button's frame is used as a window point
  // without conversion.
  CGRect button = table->rowActionButtons()[0]->frame();
  clock.advance(1);
  driver.tap({CGRectGetMidX(button), CGRectGetMidY(button)});
  EXPECT_EQ(source->log, (std::vector<std::string>{"insert 0.2", "delete 0.0"}));

  table->setEditing(false, false);
  EXPECT_EQ(table->editingControlForRowAtIndexPath({0, 0}), nullptr);
  // Leaving editing mode must also slide the content back.
  EXPECT_DOUBLE_EQ(table->cellForRowAtIndexPath({0, 2})->contentView()->transform().tx, 0);
}

TEST_F(UITableViewSectionsTest, TheIndexJumpsToItsSection) {
  // Ten rows a section are enough to bring the last one to the top. It starts at 28 + 440 + 440 =
  // 908 and the content ends at 1404, so a 480-point table can scroll to 924. With much shorter
  // sections the scroll limit would come first.
  source->rows = {10, 10, 10};
  source->index = {"A", "B", "G"};
  auto table = makeTable(UITableViewStylePlain);
  table->layoutIfNeeded();
  UIControl* index = table->sectionIndexView();
  ASSERT_NE(index, nullptr);
  EXPECT_DOUBLE_EQ(index->frame().size.width, UITableView::kSectionIndexWidth);
  // Titles are stacked 14 points apart around the middle of the table.
  double middle = 240, line = 14;
  // With three titles the second is centred at 240 and the third one line lower, at 254.
  driver.tap({313, middle});  // "B"
  EXPECT_DOUBLE_EQ(table->contentOffset().y, table->rectForSection(1).origin.y);
  clock.advance(1);
  driver.tap({313, middle + line});  // "G"
  EXPECT_DOUBLE_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);
  // The index stays on screen as the table scrolls.
  EXPECT_DOUBLE_EQ(index->frame().origin.y, table->contentOffset().y);
  // An empty list makes the reload drop the index view. index is a raw pointer, so it is not used
  // from here on.
  source->index = {};
  table->reloadData();
  EXPECT_EQ(table->sectionIndexView(), nullptr);
}

}  // namespace

namespace {

// A hundred thousand measured rows in a thousand titled sections: reloading
// asks no cells beyond the screen, and jumping across the table measures only
// the rows it shows.
TEST_F(UITableViewSectionsTest, AHundredThousandMeasuredRows) {
  // The three vectors grow together because headers and footers are read by section number.
  source->rows.assign(1000, 100);
  source->headers.assign(1000, "Section");
  source->footers.assign(1000, "");
  source->index = {"A", "Z"};
  auto table = makeTable(UITableViewStylePlain, [] { return std::make_shared<TallCell>(); });
  table->setRowHeight(UITableViewAutomaticDimension);
  // The guess is below the true average of 40, so positions of rows not yet measured are off and a
  // jump has to cope with that.
  table->setEstimatedRowHeight(30);
  table->layoutIfNeeded();
  // Five rows measure 200 points together, so a 480-point screen shows about a dozen.
  EXPECT_LT(source->cellRequests, 40);
  // Jumps down to the middle, on to the last section and back up to the first, so both directions
  // are covered.
  for (int64_t section : {500, 999, 0}) {
    source->cellRequests = 0;
    table->scrollToRowAtIndexPath({section, 50}, UITableViewScrollPositionTop, false);
    table->layoutIfNeeded();
    EXPECT_LT(source->cellRequests, 80) << section;
    // Row 50 is far below its section's start, so the header is on screen only because it sticks
    // to the top.
    ASSERT_NE(table->headerViewForSection(section), nullptr) << section;
  }
  EXPECT_LE(table->visibleSeparatorFrames().size(), 40u);
}

}  // namespace
