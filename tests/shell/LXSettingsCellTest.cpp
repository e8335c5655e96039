/*
 * Checks the settings cells by placing them in a real window and reading the frames that layout
 * gives them. place() sizes a cell to 375 x 44 and runs layout twice, and the tests then change
 * row position, switch value or badge number and compare the outcome. Cells are reused by the
 * table, so several tests send one cell through many states or call prepareForReuse() and check
 * that nothing of the old row remains.
 */
#include "shell/settings/LXSettingsCell.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Gives each test a window on a fixed phone profile and a manual clock, so the frames do not
// depend on the machine the tests run on.
class LXSettingsCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->makeKeyAndVisible();
  }
  // The cell laid out in a window at 375 x 44.
  template <class C>
  void place(const Ref<C>& cell) {
    cell->setFrame({{0, 0}, {375, 44}});
    window->addSubview(cell);
    window->layoutIfNeeded();
    // The content view takes the new width in the cell's own layout; the
    // lines constrained to it follow in the next pass.
    cell->contentView()->setNeedsUpdateConstraints();
    // Marks both constraints and layout as stale. Without that the second pass could find nothing
    // to do and leave the separators at their old width.
    cell->contentView()->setNeedsLayout();
    window->layoutIfNeeded();
  }
  // A line counts as shown when it exists and sits in a view, so one never made and one taken out
  // both give false.
  static bool shown(ZKSeparatorView* view) { return view && view->superview(); }

  // Members are built in this order and destroyed in reverse, so the profile and the clock are in
  // place before the window and outlast it.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
};

TEST_F(LXSettingsCellTest, SeparatorsFollowThePositionInTheSection) {
  // The inset bottom line starts at 15 and is 375 - 15 = 360 wide, and a last row gets the full
  // 375. The order takes the line from inset to full width and back again, which would reveal a
  // constraint left over from an earlier position.
  struct Case {
    const char* sentence;
    bool first, last;
    bool top;
    double bottomX, bottomWidth;
  } cases[] = {
      {"a new cell: no top line, an inset bottom line", false, false, false, 15, 360},
      {"a one-row section: both lines, the bottom one full width", true, true, true, 0, 375},
      {"a last row: full-width bottom line only", false, true, false, 0, 375},
      {"a first row of several: top line, inset bottom line", true, false, true, 15, 360},
  };
  // One cell moves through every position, as a reused one would.
  auto cell = LXButtonSettingsCell::create();
  place(cell);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    cell->setFirstRowInSection(c.first);
    cell->setLastRowInSection(c.last);
    window->layoutIfNeeded();
    EXPECT_EQ(shown(cell->topSeparatorView()), c.top);
    if (c.top) {
      EXPECT_EQ(cell->topSeparatorView()->frame().origin.y, 0);
      EXPECT_EQ(cell->topSeparatorView()->frame().size.width, 375);
    }
    ASSERT_TRUE(shown(cell->bottomSeparatorView()));
    CGRect bottom = cell->bottomSeparatorView()->frame();
    EXPECT_DOUBLE_EQ(bottom.origin.x, c.bottomX);
    EXPECT_DOUBLE_EQ(bottom.size.width, c.bottomWidth);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bottom), cell->contentView()->bounds().size.height);
  }
}

TEST_F(LXSettingsCellTest, TheSwitchSitsRightAndAReusedOneIsOff) {
  auto cell = LXSwitchSettingsCell::create();
  place(cell);
  CGRect frame = cell->switchControl()->frame();
  EXPECT_DOUBLE_EQ(frame.size.width, 51);
  // The right edge is 13 inside the content view: at a width of 375 it lies at 362, and the 51
  // wide switch starts at 311.
  EXPECT_DOUBLE_EQ(CGRectGetMaxX(frame), cell->contentView()->bounds().size.width - 13);
  EXPECT_DOUBLE_EQ(frame.origin.y, (cell->contentView()->bounds().size.height - 31) / 2);
  EXPECT_TRUE(UIColorsEqual(cell->switchControl()->onTintColor(), zk_greenColor()));
  cell->setValue(Value(true));
  EXPECT_TRUE(cell->value().asBool());
  // Reuse must turn the switch off, or the next row would show the value of the one before it.
  cell->prepareForReuse();
  EXPECT_FALSE(cell->switchControl()->isOn());
  EXPECT_FALSE(cell->value().asBool());
}

TEST_F(LXSettingsCellTest, ASwitchChangeReachesTheDelegateOnlyWhenThereIsOne) {
  struct Delegate : LXSettingsCellDelegate {
    void settingsCellDidChangeValue(LXSettingsCell& cell) override { values.push_back(cell.value().asBool()); }
    std::vector<bool> values;
  };
  auto cell = LXSwitchSettingsCell::create();
  place(cell);
  cell->switchControl()->setOn(true);
  cell->switchControl()->sendActionsForControlEvents(UIControlEventValueChanged);  // no delegate: dropped
  auto delegate = std::make_shared<Delegate>();
  cell->setDelegate(delegate);
  cell->switchControl()->setOn(false);
  cell->switchControl()->sendActionsForControlEvents(UIControlEventValueChanged);
  // One entry for two changes: the change sent before there was a delegate is neither stored nor
  // delivered later.
  EXPECT_EQ(delegate->values, std::vector<bool>{false});
}

TEST_F(LXSettingsCellTest, TheBadgeIsCappedPlacedAndGoneOnReuse) {
  auto cell = LXButtonSettingsCell::create();
  place(cell);
  cell->setUnreadBadgeNumber(0);
  EXPECT_EQ(cell->unreadBadgeView(), nullptr);  // 0 makes no badge
  struct Case {
    // The text stops at 999, so 1000 and a number near the integer limit read the same.
    uint64_t number;
    std::string text;
  } cases[] = {{1, "1"}, {999, "999"}, {1000, "999"}, {UINT64_MAX - 1, "999"}};
  for (const auto& c : cases) {
    cell->setUnreadBadgeNumber(c.number);
    window->layoutIfNeeded();
    auto* badge = cell->unreadBadgeView();
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->badgeText(), c.text);
    // The size is the same for "1" and "999", so the badge keeps its place: its right edge at 362
    // and, being 30 wide, its left at 332.
    EXPECT_EQ(badge->frame().size, (CGSize{30, 16}));
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(badge->frame()), cell->contentView()->bounds().size.width - 13);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(badge->frame()), cell->contentView()->bounds().size.height / 2);
  }
  cell->prepareForReuse();
  EXPECT_EQ(cell->unreadBadgeNumber(), 0u);
  // Reuse hides the badge and keeps the view, while a cell that never had a number has none. Code
  // asking whether a badge shows must test for both.
  EXPECT_TRUE(cell->unreadBadgeView()->isHidden());
}

}  // namespace
