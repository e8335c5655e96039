/*
 * Checks the segmented control's layout, selection, touch handling and drawing. Most tests go
 * through placed(), which puts a control into a fresh window, sets its style and items and lays it
 * out, so that frames can be read straight away. Animations and simulated taps run on a manual
 * clock, so a test steps past an animation instead of waiting for it. The drawing test needs no
 * window: drawn() renders a single cell into an image, and pixel() and argb() bring the result and
 * the theme colours into the same ARGB form for comparison.
 */
#include "ui/controls/ZKSegmentedControl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/ZKKitInstall.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The image is null, so these cells show a title alone. Each call makes new item objects.
std::vector<Ref<ZKSegmentedControlItem>> makeItems(size_t count) {
  std::vector<Ref<ZKSegmentedControlItem>> items;
  for (size_t i = 0; i < count; ++i) items.push_back(ZKSegmentedControlItem::itemWithImage(nullptr, "Tab " + std::to_string(i)));
  return items;
}

class RecordingSegmentedControlDelegate : public ZKSegmentedControlDelegate {
 public:
  std::vector<std::string> calls;
  void segmentedControlDidSelectItem(ZKSegmentedControl& c, ZKSegmentedControlItem& item, uint64_t i,
                                     UIEvent*) override {
    // The control must already report the new selection when it calls the delegate, so a handler
    // can read selectedItem() and get the item it was passed.
    EXPECT_EQ(c.selectedItem().get(), &item);
    calls.push_back("didSelect " + std::to_string(i));
  }
  void segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t i,
                                            UIEvent*) override {
    calls.push_back("didSelectCurrent " + std::to_string(i));
  }
};

// ARGB of a pixel of the image.
uint32_t pixel(const Ref<UIImage>& image, double x, double y) {
  // Coordinates are in points: they are multiplied by the image's scale and truncated. At scale 2,
  // x = 45.25 gives 90.5 and so column 90. Aiming a quarter point past a pixel's edge keeps the
  // lookup inside that pixel.
  const double s = image->scale();
  return image->CGImage()->pixelAt(static_cast<size_t>(x * s), static_cast<size_t>(y * s));
}

uint32_t argb(const Ref<UIColor>& color) {
  const CGColor c = color->CGColor();
  // Components run from 0 to 1 and are rounded to the nearest byte, not cut off: 0.5 gives 127.5
  // and so 128.
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  return byte(c.alpha) << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

// Members are destroyed in reverse order, so the fixture lets go of its window while the manual
// clock and the device profile are still in place.
class ZKSegmentedControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }

  Ref<ZKSegmentedControl> placed(size_t count, uint64_t style, double width = 320) {
    // A second call in the same test replaces window_, so later layout calls and taps through
    // window_ reach only the newest control.
    window_ = UIWindow::create();
    window_->makeKeyAndVisible();
    auto control = ZKSegmentedControl::create();
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    window_->addSubview(control);
    // No constraint gives a height. It has to come from the control itself, and the height checks
    // in the tests depend on that.
    zk_activateConstraints({
        zk_topAnchor(*control)->constraintEqualToAnchor(zk_topAnchor(*window_)),
        zk_leadingAnchor(*control)->constraintEqualToAnchor(zk_leadingAnchor(*window_)),
        zk_widthAnchor(*control)->constraintEqualToConstant(width),
    });
    control->setStyle(style);
    control->setItems(makeItems(count));
    window_->layoutIfNeeded();
    return control;
  }

  Ref<UIImage> drawn(_ZKSegmentedControlItemButton& cell) {
    // drawRect paints into the current image context, so the context must be open before the call
    // and may be closed only after the image has been taken from it.
    UIGraphicsBeginImageContextWithOptions(cell.bounds().size, true, 2);
    cell.drawRect(cell.bounds());
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
  }

  ScopedDeviceProfile phone_{"iphone-4"};
  ScopedManualClock clock_;
  Ref<UIWindow> window_;
};

TEST_F(ZKSegmentedControlTest, EqualCellsWithHairlines) {
  auto fresh = ZKSegmentedControl::create();
  EXPECT_EQ(fresh->indexOfSelectedItem(), ZKSegmentedControl::kNoIndex);
  EXPECT_EQ(fresh->selectedItem(), nullptr);

  // Frames land on device pixels: a width that divides evenly.
  auto control = placed(3, ZKSegmentedControlStyleDefault, 301);
  EXPECT_EQ(control->frame().size.height, 37);
  ASSERT_EQ(control->itemSeparators().size(), 2u);
  // Two hairlines of 0.5 take 1 point from 301, which leaves 300 / 3 = 100 for each cell. The
  // cells start at 0, 100.5 and 201, and the first hairline fills the gap at 100.
  const double cell = (301 - 2 * 0.5) / 3;
  for (size_t i = 0; i < 3; ++i) {
    const CGRect frame = control->itemButtons()[i]->frame();
    EXPECT_DOUBLE_EQ(frame.size.width, cell) << i;
    EXPECT_DOUBLE_EQ(frame.origin.x, i * (cell + 0.5)) << i;
    EXPECT_EQ(control->itemButtons()[i]->isLeftmostItem(), i == 0);
    EXPECT_EQ(control->itemButtons()[i]->isRightmostItem(), i == 2);
  }
  EXPECT_DOUBLE_EQ(control->itemSeparators()[0]->frame().origin.x, cell);
  EXPECT_EQ(control->itemSeparators()[0]->frame().size, (CGSize{0.5, 37}));
  EXPECT_TRUE(control->itemBottomSeparators().empty());
  EXPECT_EQ(control->itemSelectionIndicator(), nullptr);

  // A lone cell is both ends at once, so it must carry both flags.
  auto one = placed(1, ZKSegmentedControlStyleCompact);
  EXPECT_EQ(one->frame().size.height, 30);
  EXPECT_TRUE(one->itemButtons()[0]->isLeftmostItem());
  EXPECT_TRUE(one->itemButtons()[0]->isRightmostItem());
}

TEST_F(ZKSegmentedControlTest, TabsSitOnHairlinesWithTheBarUnderTheSelection) {
  auto control = placed(4, ZKSegmentedControlStyleTabs);
  EXPECT_EQ(control->frame().size.height, 42);
  ASSERT_EQ(control->itemBottomSeparators().size(), 4u);
  const auto& indicator = control->itemSelectionIndicator();
  ASSERT_TRUE(indicator);
  EXPECT_TRUE(indicator->isHidden());
  // The last subview is drawn on top, so the bar is not covered by cells or hairlines.
  EXPECT_EQ(control->subviews().back(), indicator);
  // The hairline takes the last 0.5 of the 42 points, and the cell stops where it begins, at 41.5.
  EXPECT_EQ(control->itemBottomSeparators()[1]->frame().origin.y, 41.5);
  EXPECT_EQ(control->itemButtons()[1]->frame().size.height, 41.5);

  // The first selection shows the bar at once, later ones slide it.
  control->setIndexOfSelectedItem(1, true);
  window_->layoutIfNeeded();
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_TRUE(indicator->layer()->animationKeys().empty());
  EXPECT_EQ(indicator->frame().size.width, control->itemButtons()[1]->frame().size.width);
  EXPECT_EQ(indicator->frame().size.height, 2);
  EXPECT_EQ(indicator->center().x, CGRectGetMidX(control->itemButtons()[1]->frame()));
  // The centre is already at its final place right after the call, while the slide is still
  // attached to the layer. Position checks therefore need no waiting, but checks for a finished
  // slide do.
  control->setIndexOfSelectedItem(3, true);
  EXPECT_FALSE(indicator->layer()->animationKeys().empty());
  EXPECT_EQ(indicator->center().x, CGRectGetMidX(control->itemButtons()[3]->frame()));
  // The clock has to move before the queue is pumped: pumping then handles the end of the
  // animation, which takes its key off the layer.
  clock_.advance(ZKSegmentedControl::kSelectionDuration);
  pumpMainUntilIdle();
  EXPECT_TRUE(indicator->layer()->animationKeys().empty());

  // Clearing the selection hides the bar and also resets the button that was selected.
  control->setIndexOfSelectedItem(ZKSegmentedControl::kNoIndex);
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(control->itemButtons()[3]->isSelected());
}

TEST_F(ZKSegmentedControlTest, StyleChangeToTabsShowsAnExistingSelection) {
  auto control = placed(3, ZKSegmentedControlStyleDefault);
  // The default style has no bar, so this selection is made before there is anything to show it.
  // The switch to tabs must create the bar and place it over cell 2 from the stored index alone.
  control->setIndexOfSelectedItem(2);
  control->setStyle(ZKSegmentedControlStyleTabs);
  window_->layoutIfNeeded();
  ASSERT_TRUE(control->itemSelectionIndicator());
  EXPECT_FALSE(control->itemSelectionIndicator()->isHidden());
  EXPECT_EQ(control->itemSelectionIndicator()->center().x, CGRectGetMidX(control->itemButtons()[2]->frame()));
  EXPECT_EQ(control->indexOfSelectedItem(), 2u);
  ASSERT_EQ(control->itemBottomSeparators().size(), 3u);
  EXPECT_EQ(control->itemBottomSeparators()[0]->separatorColors().size(), 1u);
  control->setStyle(ZKSegmentedControlStyleCompact);
  EXPECT_EQ(control->itemSelectionIndicator(), nullptr);
  EXPECT_TRUE(control->itemBottomSeparators().empty());
}

TEST_F(ZKSegmentedControlTest, InteractiveTransitionFollowsAndSnaps) {
  auto control = placed(4, ZKSegmentedControlStyleTabs);
  control->setIndexOfSelectedItem(0);
  window_->layoutIfNeeded();
  const auto& indicator = control->itemSelectionIndicator();
  // A width of 80 gives round numbers. The centre runs from 80 / 2 = 40 at the left end to 320 -
  // 40 = 280 at the right, so x = 40 + 240 * p, and p = 0.5 gives 160.
  indicator->setBounds(CGRectMake(0, 0, 80, 2));
  control->beginInteractiveTransition();
  // Only x may follow the transition; the height of the centre is noted here and must stay the
  // same for each step.
  const double y = indicator->center().y;
  struct Row {
    double p, x;
  } rows[] = {{0.5, 160}, {0, 40}, {1, 280}};
  for (const Row& row : rows) {
    control->continueInteractiveTransitionWithPercentComplete(row.p);
    EXPECT_EQ(indicator->center(), (CGPoint{row.x, y})) << row.p;
  }
  control->continueInteractiveTransitionWithPercentComplete(0.6);  // centre 184: over the third cell
  // Ending selects the cell under the bar's centre: 40 + 240 * 0.6 = 184, and the third cell
  // begins at about 160.
  control->endInteractiveTransition();
  EXPECT_EQ(control->indexOfSelectedItem(), 2u);
}

TEST_F(ZKSegmentedControlTest, Taps) {
  auto control = placed(3, ZKSegmentedControlStyleTabs);
  auto recorder = std::make_shared<RecordingSegmentedControlDelegate>();
  control->setDelegate(recorder);
  control->setIndexOfSelectedItem(0);
  EXPECT_TRUE(recorder->calls.empty());  // code never tells the delegate
  window_->layoutIfNeeded();
  UITouchDriver touches(window_, clock_.clock());
  // Button frames are in the control's coordinates. They serve as window points here because
  // placed() pins the control to the window's top leading corner.
  auto centre = [&](size_t i) {
    const CGRect f = control->itemButtons()[i]->frame();
    return CGPoint{CGRectGetMidX(f), CGRectGetMidY(f)};
  };
  // Cell 0 is already selected, so this tap takes the other callback and leaves the selection as
  // it is.
  touches.tap(centre(0));
  touches.tap(centre(2));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"didSelectCurrent 0", "didSelect 2"}));
  EXPECT_EQ(control->indexOfSelectedItem(), 2u);
  EXPECT_TRUE(control->itemButtons()[2]->isSelected());
  EXPECT_FALSE(control->itemButtons()[0]->isSelected());
}

TEST_F(ZKSegmentedControlTest, IndexesAndItemsOutsideAreRefused) {
  auto control = placed(2, ZKSegmentedControlStyleTabs);
  control->setIndexOfSelectedItem(1);
  ScopedLogCapture log;
  // With two items the last valid index is 1, so 2 is the first one refused. A refusal is logged
  // and keeps the old selection.
  control->setIndexOfSelectedItem(2);
  control->setSelectedItem(ZKSegmentedControlItem::itemWithImage(nullptr, "stranger"));
  EXPECT_EQ(control->indexOfSelectedItem(), 1u);
  EXPECT_TRUE(log.contains("setIndexOfSelectedItem: index 2 is outside the 2 items."));
  EXPECT_TRUE(log.contains("setSelectedItem: the item is not one of the 2 items."));
  // Null is a valid argument that clears the selection, unlike an item the control does not hold.
  control->setSelectedItem(nullptr);
  EXPECT_EQ(control->indexOfSelectedItem(), ZKSegmentedControl::kNoIndex);
  control->setSelectedItem(control->items()[0]);
  EXPECT_EQ(control->indexOfSelectedItem(), 0u);
}

TEST_F(ZKSegmentedControlTest, CellDrawing) {
  auto cell = _ZKSegmentedControlItemButton::create(CGRectMake(0, 0, 100, 40));
  Ref<UIImage> background = drawn(*cell);
  EXPECT_EQ(pixel(background, 50, 20), argb(zk_lightBackgroundColor()));  // no item: the background only
  cell->setSelected(true);
  EXPECT_EQ(pixel(drawn(*cell), 50, 20), argb(zk_whiteColor()));
  cell->setSelected(false);

  Ref<UIImage> square = zk_solidColorImageWithSize({10, 10}, 2, UIColor::redColor());
  struct Row {
    const char* what;
    UIImageRenderingMode mode;
    bool selected;
    uint32_t colour;
  } rows[] = {
      {"automatic takes the content colour", UIImageRenderingModeAutomatic, false, argb(zk_blueColor())},
      {"template takes the content colour", UIImageRenderingModeAlwaysTemplate, true, argb(zk_greenColor())},
      {"original keeps its colour", UIImageRenderingModeAlwaysOriginal, false, 0xFFFF0000u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    cell->setItem(ZKSegmentedControlItem::itemWithImage(square->imageWithRenderingMode(row.mode), ""));
    cell->setSelected(row.selected);
    Ref<UIImage> image = drawn(*cell);
    // Centred: 45...55 by 15...25.
    EXPECT_EQ(pixel(image, 45.25, 15.25), row.colour);
    // The square covers pixel columns 90 to 109. x = 54.75 falls in column 109, the last inside,
    // while 44.75 and 55.25 fall in 89 and 110, just outside.
    EXPECT_EQ(pixel(image, 54.75, 24.75), row.colour);
    EXPECT_NE(pixel(image, 44.75, 20), row.colour);
    EXPECT_NE(pixel(image, 55.25, 20), row.colour);
  }

  // Image and title centred together, 5 points apart: the image moves left.
  cell->setSelected(false);
  auto item = ZKSegmentedControlItem::itemWithImage(square, "Ab");
  cell->setItem(item);
  Ref<UIImage> both = drawn(*cell);
  double imageLeft = -1;
  // Steps of half a point visit each pixel column once at scale 2. Blue is required both at mid
  // height and in the square's top row, so a column that is blue in only one of them does not
  // count as the image.
  for (double x = 0; x < 100; x += 0.5)
    if (pixel(both, x, 20) == argb(zk_blueColor()) && pixel(both, x, 15.25) == argb(zk_blueColor())) {
      imageLeft = x;
      break;
    }
  // -1 means that no such column was found, so this also fails when the image is missing. With a
  // title of width w the image starts at (100 - 10 - 5 - w) / 2, which is below 42.5 and so left
  // of 45.
  EXPECT_GT(imageLeft, 0);
  EXPECT_LT(imageLeft, 45);
  // A title change redraws (asks for display).
  item->setTitle("Longer title");
  EXPECT_NE(pixel(drawn(*cell), 50, 20), 0u);
}

}  // namespace
