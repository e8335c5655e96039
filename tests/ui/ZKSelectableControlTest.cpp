/*
 * Checks the grid and list layouts of the selectable control, its selection rules and its talk
 * with the delegate. Tests that depend on geometry or touches choose a device profile and then
 * call placed(), which lays the control out across a new window; tests of selection made in code
 * use a bare control with no window. Taps are sent through a touch driver at window points, and a
 * recording delegate keeps the order of the calls and gives the answers that a test has set.
 */
#include "ui/controls/ZKSelectableControl.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/ZKKitInstall.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Titles repeat from call to call, but the item objects are new each time. The selection test
// relies on this to tell the same list from one that merely looks the same.
std::vector<Ref<ZKSelectableControlItem>> makeSelectableItems(size_t count) {
  std::vector<Ref<ZKSelectableControlItem>> items;
  for (size_t i = 0; i < count; ++i) items.push_back(ZKSelectableControlItem::itemWithTitle("Item " + std::to_string(i)));
  return items;
}

// Writes down every call; answers as told.
class RecordingSelectableControlDelegate : public ZKSelectableControlDelegate {
 public:
  // By default the delegate agrees to selecting and deselecting and leaves clicks on selected
  // items to the control.
  bool shouldSelect = true, shouldDeselect = true, takesSelectedClicks = false;
  std::vector<std::string> calls;

  bool selectableControlShouldSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t i, UIEvent*) override {
    calls.push_back("shouldSelect " + std::to_string(i));
    return shouldSelect;
  }
  void selectableControlDidSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t i, UIEvent*) override {
    calls.push_back("didSelect " + std::to_string(i));
  }
  bool selectableControlDidClickSelectedItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t i,
                                             UIEvent*) override {
    // A declined click is not recorded, so the expected calls for an ordinary deselection begin
    // with shouldDeselect.
    if (takesSelectedClicks) calls.push_back("didClickSelected " + std::to_string(i));
    return takesSelectedClicks;
  }
  bool selectableControlShouldDeselectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t i,
                                           UIEvent*) override {
    calls.push_back("shouldDeselect " + std::to_string(i));
    return shouldDeselect;
  }
  void selectableControlDidDeselectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t i, UIEvent*) override {
    calls.push_back("didDeselect " + std::to_string(i));
  }
};

// No device profile is set here. A test that checks metrics must create its own before calling
// placed(), because the window's width and the control's insets and heights depend on it.
class ZKSelectableControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }

  // A control across the top of the window, its height its own.
  Ref<ZKSelectableControl> placed(size_t count, uint64_t style) {
    window_ = UIWindow::create();
    window_->makeKeyAndVisible();
    auto control = ZKSelectableControl::create();
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    window_->addSubview(control);
    zk_activateConstraints({
        zk_topAnchor(*control)->constraintEqualToAnchor(zk_topAnchor(*window_)),
        zk_leadingAnchor(*control)->constraintEqualToAnchor(zk_leadingAnchor(*window_)),
        zk_trailingAnchor(*control)->constraintEqualToAnchor(zk_trailingAnchor(*window_)),
    });
    control->setStyle(style);
    control->setItems(makeSelectableItems(count));
    window_->layoutIfNeeded();
    return control;
  }

  // A button's frame is relative to its superview, while the touch driver works with window
  // points, so the centre is converted from the button's own coordinates.
  CGPoint centreInWindow(const UIView& view) const {
    return view.convertPointToView({view.bounds().size.width / 2, view.bounds().size.height / 2}, window_.get());
  }

  ScopedManualClock clock_;
  Ref<UIWindow> window_;
};

TEST_F(ZKSelectableControlTest, GridOfFourInTwoColumns) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto control = placed(4, ZKSelectableControlStyleGrid);
  EXPECT_EQ(control->frame().size, (CGSize{375, 17 + 39 + 12 + 39 + 17}));
  // Insets of 15 and a gap of 7 leave (375 - 30 - 7) / 2 = 169 for each column, so the second
  // starts at 15 + 169 + 7 = 191. The second row starts at 17 + 39 + 12 = 68. Items fill a row
  // before moving down.
  const CGRect expected[] = {{{15, 17}, {169, 39}}, {{191, 17}, {169, 39}}, {{15, 68}, {169, 39}}, {{191, 68}, {169, 39}}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(control->itemButtons()[i]->frame(), expected[i]) << i;
  EXPECT_TRUE(control->itemSeparators().empty());
  const auto& button = *control->itemButtons()[0];
  EXPECT_EQ(button.layer()->cornerRadius(), 20);  // 19.5 rounded to the point
  EXPECT_EQ(button.layer()->borderWidth(), 0.5);
  EXPECT_EQ(button.layer()->borderColor(), zk_lightGrayColor()->CGColor());
  // The check disc sits centred in the right end cap.
  EXPECT_EQ(button.selectionIndicatorImageView()->frame(), CGRectMake(169 - 39 + 8.5, 8.5, 22, 22));
  // Half of the 22 point side, which makes the indicator a full circle.
  EXPECT_EQ(button.selectionIndicatorImageView()->layer()->cornerRadius(), 11);
}

TEST_F(ZKSelectableControlTest, OddGridLeavesTheLastRightCellEmpty) {
  ScopedDeviceProfile phone("iphone-4");
  auto control = placed(3, ZKSelectableControlStyleGrid);
  // Three items need two rows, so the height is that of four. This profile has smaller metrics
  // than the 4.7 inch one: 15 and 37 in place of 17 and 39.
  EXPECT_EQ(control->frame().size.height, 15 + 37 + 10 + 37 + 15);
  // The third item opens the second row: x is the side inset of 13 and y is 15 + 37 + 10 = 62.
  EXPECT_EQ(control->itemButtons()[2]->frame().origin, (CGPoint{13, 62}));
}

TEST_F(ZKSelectableControlTest, ListOfThreeWithHairlines) {
  ScopedDeviceProfile phone("iphone-4");
  auto control = placed(3, ZKSelectableControlStyleList);
  EXPECT_EQ(control->frame().size.height, 3 * 45 + 2 * 0.5);
  ASSERT_EQ(control->itemSeparators().size(), 2u);
  // Hairlines span the full 320 points while rows are inset by 13 on both sides, 320 - 26 = 294.
  // The first row ends at 45 and the hairline takes 0.5, so the second row starts at 45.5.
  EXPECT_EQ(control->itemSeparators()[0]->frame(), CGRectMake(0, 45, 320, 0.5));
  EXPECT_EQ(control->itemButtons()[1]->frame(), CGRectMake(13, 45.5, 294, 45));
  EXPECT_EQ(control->itemButtons()[1]->layer()->borderWidth(), 0);
  EXPECT_EQ(control->itemButtons()[1]->layer()->cornerRadius(), 0);
  ASSERT_EQ(control->itemSeparators()[0]->separatorColors().size(), 1u);

  // Back to the grid and to the list again.
  control->setStyle(ZKSelectableControlStyleGrid);
  // The hairlines go as soon as the style changes, before any layout pass.
  EXPECT_TRUE(control->itemSeparators().empty());
  window_->layoutIfNeeded();
  EXPECT_EQ(control->frame().size.height, 15 + 37 + 10 + 37 + 15);
  zk_setThemeStyle(*control, ZKThemeStyleDark);
  // The theme changed while the grid had no hairlines, so there was nothing to recolour then. The
  // new ones must pick up the dark colour when they are created, and this is checked before the
  // next layout.
  control->setStyle(ZKSelectableControlStyleList);
  ASSERT_EQ(control->itemSeparators().size(), 2u);
  // Coloured at once, in the dark colour.
  const auto* colour = std::get_if<Ref<UIColor>>(&control->itemSeparators()[1]->separatorColors().at(0));
  // get_if gives null when the entry holds something other than a plain colour, so the test has to
  // stop here before the pointer is read.
  ASSERT_TRUE(colour);
  EXPECT_EQ((*colour)->CGColor(), (CGColor{23 / 255.0, 23 / 255.0, 23 / 255.0, 1}));
  window_->layoutIfNeeded();
  EXPECT_EQ(control->frame().size.height, 136);
}

TEST_F(ZKSelectableControlTest, ItemsAndSelection) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto control = ZKSelectableControl::create();
  // The list is kept so that the very same items can be set a second time below.
  auto items = makeSelectableItems(3);
  control->setItems(items);
  control->selectItemAtIndex(0, false);
  // With single selection, the default, selecting 2 drops 0, both in the index set and on the
  // button.
  control->selectItemAtIndex(2, false);
  EXPECT_EQ(control->indexesForSelectedItems(), (std::set<uint64_t>{2}));
  EXPECT_FALSE(control->itemButtons()[0]->isSelected());
  EXPECT_FALSE(control->itemButtons()[2]->selectionIndicatorImageView()->isHidden());
  EXPECT_EQ(control->itemButtons()[2]->layer()->borderWidth(), 1);  // two pixels
  // Turning on multiple selection keeps what is selected, so adding 0 gives {0, 2}.
  control->setAllowsMultipleSelection(true);
  control->selectItemAtIndex(0, false);
  EXPECT_EQ(control->indexesForSelectedItems(), (std::set<uint64_t>{0, 2}));
  // The same list keeps the selection; another clears it.
  control->setItems(items);
  EXPECT_EQ(control->indexesForSelectedItems().size(), 2u);
  // kNoIndex clears the whole selection, also when several items are selected.
  control->selectItemAtIndex(ZKSelectableControl::kNoIndex, false);
  EXPECT_TRUE(control->indexesForSelectedItems().empty());
  control->selectItemAtIndex(1, false);
  // These items have the same titles as the old ones, yet the selection is cleared: matching
  // titles do not make it the same list.
  control->setItems(makeSelectableItems(3));
  EXPECT_TRUE(control->indexesForSelectedItems().empty());
  control->setAllowsSelection(false);
  // With selection switched off, calls from code are refused too, not only taps.
  control->selectItemAtIndex(1, false);
  EXPECT_TRUE(control->indexesForSelectedItems().empty());
  control->setItems({});
  EXPECT_TRUE(control->items().empty());
  EXPECT_TRUE(control->itemButtons().empty());
}

TEST_F(ZKSelectableControlTest, IndexesPastTheItemsAreLoggedAndIgnored) {
  auto control = ZKSelectableControl::create();
  control->setItems(makeSelectableItems(2));
  control->selectItemAtIndex(1, false);
  ScopedLogCapture log;
  control->selectItemAtIndex(2, false);
  control->deselectItemAtIndex(7, false);
  // An index this large must not be taken for kNoIndex, which would clear the selection; item 1
  // has to stay selected.
  control->selectItemAtIndex(NSNotFound - 1, false);
  EXPECT_EQ(control->indexesForSelectedItems(), (std::set<uint64_t>{1}));
  EXPECT_TRUE(log.contains("selectItemAtIndex: index 2 is outside the 2 items."));
  EXPECT_TRUE(log.contains("deselectItemAtIndex: index 7 is outside the 2 items."));
}

TEST_F(ZKSelectableControlTest, ThousandItemsSingleSelection) {
  auto control = ZKSelectableControl::create();
  control->setItems(makeSelectableItems(1000));
  // Each call replaces the selection before it, so after indexes 0 to 998 only 998 is left.
  for (uint64_t i = 0; i < 999; ++i) control->selectItemAtIndex(i, false);
  EXPECT_EQ(control->indexesForSelectedItems(), (std::set<uint64_t>{998}));
  size_t selected = 0;
  // Counts the buttons' own flags as well, since a button that was not reset would not show up in
  // the index set.
  for (const auto& button : control->itemButtons()) selected += button->isSelected();
  EXPECT_EQ(selected, 1u);
}

TEST_F(ZKSelectableControlTest, TapsAndTheDelegate) {
  // Each row gives the state before one tap, the delegate's answers, and the exact calls and
  // selection expected after it. Two results are easy to miss: dropping the other item in single
  // selection sends no deselect call, and the delegate is asked even when selection is not
  // allowed.
  struct Row {
    const char* what;
    std::set<uint64_t> selectedBefore;
    bool allowsSelection, multiple, shouldSelect, shouldDeselect, takesSelectedClicks;
    uint64_t tapped;
    std::vector<std::string> calls;
    std::set<uint64_t> selectedAfter;
  } rows[] = {
      {"a tap selects and tells", {}, true, false, true, true, false, 1, {"shouldSelect 1", "didSelect 1"}, {1}},
      {"single selection drops the other silently", {0}, true, false, true, true, false, 1,
       {"shouldSelect 1", "didSelect 1"}, {1}},
      {"multiple selection keeps the other", {0}, true, true, true, true, false, 1, {"shouldSelect 1", "didSelect 1"},
       {0, 1}},
      {"refused selection", {}, true, false, false, true, false, 1, {"shouldSelect 1"}, {}},
      {"selection not allowed: asked, nothing selected", {}, false, false, true, true, false, 1, {"shouldSelect 1"}, {}},
      {"a tap on a selected item deselects", {1}, true, false, true, true, false, 1,
       {"shouldDeselect 1", "didDeselect 1"}, {}},
      {"refused deselection", {1}, true, false, true, false, false, 1, {"shouldDeselect 1"}, {1}},
      {"a delegate taking clicks on selected items", {1}, true, false, true, true, true, 1, {"didClickSelected 1"}, {1}},
  };
  ScopedDeviceProfile phone("iphone-4.7");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto control = placed(3, ZKSelectableControlStyleGrid);
    auto recorder = std::make_shared<RecordingSelectableControlDelegate>();
    recorder->shouldSelect = row.shouldSelect;
    recorder->shouldDeselect = row.shouldDeselect;
    recorder->takesSelectedClicks = row.takesSelectedClicks;
    // Multiple selection is on while the starting state is built, so a row may list several
    // indexes. The row's own settings follow, and allowsSelection has to come after the selecting,
    // because a control with selection off refuses it.
    control->setAllowsMultipleSelection(true);
    for (uint64_t i : row.selectedBefore) control->selectItemAtIndex(i, false);
    control->setAllowsMultipleSelection(row.multiple);
    control->setAllowsSelection(row.allowsSelection);
    // The delegate is attached last, so nothing from the setup can end up in the recorded calls.
    control->setDelegate(recorder);
    // The driver is made anew for each row because placed() has just replaced the window.
    UITouchDriver touches(window_, clock_.clock());
    touches.tap(centreInWindow(*control->itemButtons()[row.tapped]));
    pumpMainUntilIdle();
    EXPECT_EQ(recorder->calls, row.calls);
    EXPECT_EQ(control->indexesForSelectedItems(), row.selectedAfter);
  }
}

TEST_F(ZKSelectableControlTest, EqualItemsActOnTheFirst) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto control = placed(0, ZKSelectableControlStyleGrid);
  auto item = ZKSelectableControlItem::itemWithTitle("Same");
  // The same item object stands at both positions. A tap on the second button selects index 0, so
  // the result follows the item's first position and not the button that was touched.
  control->setItems({item, item});
  // The control was placed without items, so the new buttons need a layout pass before their
  // centres can be tapped.
  window_->layoutIfNeeded();
  UITouchDriver touches(window_, clock_.clock());
  touches.tap(centreInWindow(*control->itemButtons()[1]));
  EXPECT_EQ(control->indexesForSelectedItems(), (std::set<uint64_t>{0}));
}

TEST_F(ZKSelectableControlTest, HitAreaGrowsToFortyFourPoints) {
  ScopedDeviceProfile phone("iphone-4");
  auto control = placed(2, ZKSelectableControlStyleGrid);
  const auto& grid = *control->itemButtons()[0];
  ASSERT_EQ(grid.bounds().size.height, 37);
  // A height of 37 is 7 short of 44, or 3.5 on each side. The area has to reach 4 points above the
  // button, since y = -4 must hit and -4.5 must miss.
  EXPECT_TRUE(grid.pointInside({10, -4}, nullptr));
  EXPECT_TRUE(grid.pointInside({10, 40.5}, nullptr));
  EXPECT_FALSE(grid.pointInside({10, -4.5}, nullptr));
  EXPECT_FALSE(grid.pointInside({10, 41.5}, nullptr));
  auto list = placed(2, ZKSelectableControlStyleList);
  const auto& row = *list->itemButtons()[0];
  // List rows are 45 points high, already more than 44, so their touch area is not enlarged and
  // does not reach over the hairline next to them.
  EXPECT_FALSE(row.pointInside({10, -0.5}, nullptr));
  EXPECT_TRUE(row.pointInside({10, 0}, nullptr));
}

TEST_F(ZKSelectableControlTest, TitlesFollowTheItem) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto control = placed(1, ZKSelectableControlStyleGrid);
  const auto& button = *control->itemButtons()[0];
  EXPECT_EQ(button.titleLabel()->text(), "Item 0");
  // The colour is read from the label's attributed text at character 0, because the control
  // applies it as a text attribute.
  EXPECT_EQ(button.titleLabel()->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0),
            zk_blueColor());
  // Changing the item is enough: the button's label follows without setting the items again or
  // asking for layout.
  control->items()[0]->setAttributedTitle(NSAttributedString::create("Renamed"));
  EXPECT_EQ(button.titleLabel()->text(), "Renamed");
  // Selecting recolours the title that is showing. The new string was created without a colour of
  // its own, so the green comes from the control.
  control->selectItemAtIndex(0, false);
  EXPECT_EQ(button.titleLabel()->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0),
            zk_greenColor());
  control->items()[0]->setAttributedTitle(NSAttributedString::create(""));
  EXPECT_EQ(button.titleLabel()->text(), "");
}

}  // namespace
