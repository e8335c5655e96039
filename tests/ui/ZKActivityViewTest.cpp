/*
 * Checks the sheet's contents without presenting the sheet: tile positions per device, the size
 * the grid asks for, touch areas, icon colours and labels. Layout depends on metrics taken from
 * the device profile, so a test sets up ScopedSheetDevice before it creates views. The grid turns
 * its width into a number of columns and fills them row by row. The iPhone 4 numbers follow from
 * tiles of 50 by 70 points and a least gap of 10.
 */
#include "ui/share/ZKActivityView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKThemeStyle.h"

namespace {

// Metrics follow the device profile the test picks.
class ScopedSheetDevice {
 public:
  // profile_ is constructed before this body runs, so the reset already happens under the new
  // device.
  explicit ScopedSheetDevice(const char* name) : profile_(name) { ZKActivitySheetMetrics::resetForTesting(); }
  ~ScopedSheetDevice() { ZKActivitySheetMetrics::resetForTesting(); }

 private:
  ScopedDeviceProfile profile_;
};

// count must not exceed the five vendor activities, because resize would fill the rest with null
// references. A smaller count keeps the first ones in vendor order.
std::vector<Ref<ZKActivity>> vendorActivities(size_t count) {
  std::vector<Ref<ZKActivity>> activities = ZKVendorActivities::instantiatedVendorActivities();
  activities.resize(count);
  return activities;
}

// The grid as the sheet sizes it on the device, laid out.
Ref<_ZKActivityListView> gridOnDevice(size_t tiles) {
  Ref<_ZKActivityView> view = _ZKActivityView::create();
  view->activityListView()->setActivities(vendorActivities(tiles));
  const CGSize preferred = view->preferredContentSize();
  // The grid gets its width from the enclosing view, so the frame is set before layout. That view
  // is released on return, but the grid keeps its tile frames.
  view->setFrame({{0, 0}, preferred});
  view->layoutIfNeeded();
  return view->activityListView();
}

std::vector<CGPoint> origins(const _ZKActivityListView& list) {
  std::vector<CGPoint> points;
  for (const auto& item : list.itemViews()) points.push_back(item->frame().origin);
  return points;
}

TEST(ZKActivityViewTest, TheGridFollowsTheDevice) {
  struct Row {
    const char* device;
    size_t tiles;
    double width;
    std::vector<CGPoint> origins;
  };
  // On iphone-4, four tiles take 200 of 250 points. The other 50 over three gaps is 16.67, cut to
  // 16.5 to stay on half points, so tiles start 66.5 apart and the fifth drops to 70 + 10 = 80.
  // Three tiles keep the gap of 10 and take 170, which leaves (250 - 170) / 2 = 40 on each side.
  const std::vector<Row> rows = {
      {"iphone-4", 5, 250, {{0, 0}, {66.5, 0}, {133, 0}, {199.5, 0}, {0, 80}}},
      {"iphone-5.5", 5, 340, {{0, 0}, {72, 0}, {144, 0}, {216, 0}, {288, 0}}},
      {"ipad", 5, 246, {{0, 0}, {97, 0}, {194, 0}, {0, 84}, {97, 84}}},
      // A single short row is centred.
      {"iphone-4", 3, 250, {{40, 0}, {100, 0}, {160, 0}}},
  };
  for (const Row& row : rows) {
    ScopedSheetDevice device(row.device);
    Ref<_ZKActivityListView> grid = gridOnDevice(row.tiles);
    EXPECT_EQ(grid->bounds().size.width, row.width) << row.device;
    EXPECT_EQ(origins(*grid), row.origins) << row.device << " " << row.tiles;
  }
}

TEST(ZKActivityViewTest, IntrinsicSizeCountsColumnsAndRows) {
  ScopedSheetDevice device("iphone-4");
  Ref<_ZKActivityListView> list = _ZKActivityListView::create();
  EXPECT_EQ(list->intrinsicContentSize(), CGSizeZero);
  list->setActivities(vendorActivities(5));
  list->setPreferredMaxLayoutWidth(250);
  // Five columns would need 290, so there are four: 4 * 50 + 3 * 10 = 230 wide and, in two rows, 2
  // * 70 + 10 = 150 high. At 100 not even two fit, which gives 5 * 70 + 4 * 10 = 390.
  EXPECT_EQ(list->intrinsicContentSize(), (CGSize{230, 150}));
  list->setPreferredMaxLayoutWidth(100);
  EXPECT_EQ(list->intrinsicContentSize(), (CGSize{50, 390}));
  // An empty list is stored as none and drops its tiles.
  list->setActivities({});
  EXPECT_TRUE(list->activities().empty());
  EXPECT_TRUE(list->itemViews().empty());
  EXPECT_EQ(list->intrinsicContentSize(), CGSizeZero);
}

TEST(ZKActivityViewTest, ANarrowOrNonFiniteGridStacksOneColumnWithFiniteFrames) {
  ScopedSheetDevice device("iphone-4");
  for (double width : {30.0, 0.0, -20.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    Ref<_ZKActivityListView> list = _ZKActivityListView::create({0, 0, 0, 600});
    list->setActivities(vendorActivities(5));
    CGRect frame = list->frame();
    frame.size.width = width;
    list->setFrame(frame);
    list->layoutSubviews();
    for (const auto& item : list->itemViews()) {
      EXPECT_TRUE(std::isfinite(item->frame().origin.x) && std::isfinite(item->frame().origin.y)) << width;
    }
    // Two columns need 50 + 10 + 50 = 110 points. Any smaller or non-finite width must give one
    // column, with the second tile at 80. The width 1e300 only has to yield finite positions.
    if (!std::isfinite(width) || width < 110) {
      EXPECT_EQ(list->itemViews()[1]->frame().origin.y, 80) << width;
    }
  }
}

TEST(ZKActivityViewTest, ASmallTileTakesTouchesUpTo44Points) {
  ScopedSheetDevice device("iphone-4");
  // Each side grows by (44 - 30) / 2 = 7, so touches count from -7 up to 37. The 50 by 70 tile is
  // already large enough and gains nothing.
  Ref<_ZKActivityListItemView> small = _ZKActivityListItemView::create({0, 0, 30, 30});
  EXPECT_TRUE(small->pointInside({-7, 15}, nullptr));
  EXPECT_TRUE(small->pointInside({36.9, 36.9}, nullptr));
  EXPECT_FALSE(small->pointInside({-7.5, 15}, nullptr));
  Ref<_ZKActivityListItemView> tile = _ZKActivityListItemView::create({0, 0, 50, 70});
  EXPECT_TRUE(tile->pointInside({0, 0}, nullptr));
  EXPECT_FALSE(tile->pointInside({-1, 10}, nullptr));
}

TEST(ZKActivityViewTest, TheCancelButtonIsACapsuleOnPixels) {
  ScopedSheetDevice device("iphone-4");
  Ref<_ZKActivityView> view = _ZKActivityView::create();
  ASSERT_NE(view->cancellationButton(), nullptr);
  EXPECT_EQ(view->cancellationButton()->intrinsicContentSize().height, 37);
  view->cancellationButton()->setFrame({0, 0, 250, 37});
  view->cancellationButton()->layoutSubviews();
  // Half the height, 37 / 2, rounds the ends fully. The border of 0.5 is one pixel at two pixels
  // per point.
  EXPECT_EQ(view->cancellationButton()->layer()->cornerRadius(), 18.5);
  EXPECT_EQ(view->cancellationButton()->layer()->borderWidth(), 0.5);
  EXPECT_EQ(view->cancellationButton()->currentTitle(), "Cancel");
  ScopedSheetDevice pad("ipad");
  EXPECT_EQ(_ZKActivityView::create()->cancellationButton(), nullptr);
}

// The first opaque pixel of a tile's icon.
std::optional<CGColor> opaqueColour(const Ref<UIImage>& image) {
  const CGImage& bitmap = *image->CGImage();
  for (size_t y = 0; y < bitmap.height(); ++y)
    for (size_t x = 0; x < bitmap.width(); ++x)
      if (CGColor c = bitmap.colorAt(x, y); c.alpha == 1) return c;
  return std::nullopt;
}

TEST(ZKActivityViewTest, CopyLinkIsTintedBlueAndTheOthersShowAsDrawn) {
  ScopedSheetDevice device("iphone-4.7");
  Ref<_ZKActivityListView> list = _ZKActivityListView::create();
  list->setActivities(vendorActivities(5));
  auto colourOf = [&](size_t index) { return opaqueColour(list->itemViews()[index]->imageView()->image()); };
  const std::optional<CGColor> link = colourOf(4);
  ASSERT_TRUE(link);
  EXPECT_EQ(std::lround(link->red * 255), 0x77);
  EXPECT_EQ(std::lround(link->green * 255), 0xA4);
  EXPECT_EQ(std::lround(link->blue * 255), 0xB3);
  const std::optional<CGColor> halvik = colourOf(0);
  ASSERT_TRUE(halvik);
  EXPECT_EQ(std::lround(halvik->red * 255), 0xFA);
  EXPECT_EQ(std::lround(halvik->green * 255), 0x59);
  // Pressed, the icon darkens under black at 0.15.
  const std::optional<CGColor> pressed = opaqueColour(list->itemViews()[0]->imageView()->highlightedImage());
  ASSERT_TRUE(pressed);
  // Only the direction is checked. Red 0xFA is 250, and black at 0.15 over it gives about 250 *
  // 0.85 = 212.
  EXPECT_LT(pressed->red, halvik->red);
}

TEST(ZKActivityViewTest, ATapThatEndsOnTheTileReportsItsActivity) {
  ScopedSheetDevice device("iphone-4.7");
  ScopedManualClock clock;
  class Delegate : public _ZKActivityListViewDelegate {
   public:
    void activityListViewDidSelectActivity(_ZKActivityListView&, ZKActivity& activity) override {
      chosen.push_back(activity.activityType());
    }
    std::vector<std::string> chosen;
  };
  auto delegate = std::make_shared<Delegate>();
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  Ref<_ZKActivityListView> list = _ZKActivityListView::create({20, 100, 300, 200});
  list->setActivities(vendorActivities(5));
  list->setDelegate(delegate);
  window->addSubview(list);
  window->layoutIfNeeded();
  UITouchDriver touch(window, clock.clock());
  const CGRect second = list->itemViews()[1]->frame();
  // Tile frames are in the list's coordinates, so the list's origin in the window, (20, 100), is
  // added.
  touch.tap({20 + CGRectGetMidX(second), 100 + CGRectGetMidY(second)});
  // Down on a tile and up far away chooses nothing.
  const CGRect first = list->itemViews()[0]->frame();
  // The list ends at y 300, so (300, 500) lies below it. The drag must add nothing to chosen and
  // must leave the tile without its highlight.
  touch.drag({20 + CGRectGetMidX(first), 100 + CGRectGetMidY(first)}, {300, 500});
  EXPECT_EQ(delegate->chosen, std::vector<std::string>{ZKActivityTypePostToSinaWeibo});
  EXPECT_FALSE(list->itemViews()[0]->imageView()->isHighlighted());
}

TEST(ZKActivityViewTest, LabelsComeAndGoWithTheirTexts) {
  ScopedSheetDevice device("iphone-4.7");
  Ref<_ZKActivityView> view = _ZKActivityView::create();
  view->setActivityDescription("A line about the book.");
  ASSERT_NE(view->activityDescriptionLabel(), nullptr);
  EXPECT_EQ(view->activityTitleLabel(), nullptr);
  view->setFrame({{0, 0}, view->preferredContentSize()});
  view->layoutIfNeeded();
  // The description is the first row and takes the label top inset.
  EXPECT_EQ(view->activityDescriptionLabel()->frame().origin.y, 20);
  view->setActivityDescription("");
  EXPECT_EQ(view->activityDescriptionLabel(), nullptr);
  view->setFrame({{0, 0}, view->preferredContentSize()});
  view->layoutIfNeeded();
  // With no label above it the grid is the first row and starts at 27, where the label started at
  // 20.
  EXPECT_EQ(view->activityListView()->frame().origin.y, 27);
  // Dark: the panel and the texts recolour.
  view->setActivityTitle("Share");
  zk_setThemeStyle(*view, ZKThemeStyleDark);
  EXPECT_EQ(view->backgroundColor()->CGColor().alpha, 0.95);
  EXPECT_EQ(std::lround(view->backgroundColor()->CGColor().red * 255), 44);
}

}  // namespace
