/*
 * Checks the error view, a picture above a refresh button: its size, the gap between the two on
 * each device, and its change between day and night looks. Sizes are read after a window's layout
 * pass, while picture and border must follow the parent's theme with no layout call. Each test
 * sets its device profile before it creates a window or view.
 */
#include "ui/controls/LXScreenErrorView.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

constexpr const char* kKey = "LXStoreCategoryListView.refreshButton.title";

class LXScreenErrorViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
};

// Added at no size, as the cart adds it before it places it, the view lays
// out without breaking a required constraint, and names its content's size.
TEST_F(LXScreenErrorViewTest, AnUnsizedViewBreaksNoConstraintAndKnowsItsSize) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto window = UIWindow::create();
  auto errorView = LXScreenErrorView::create(kKey);
  TempDir dir;
  const std::string path = dir.file("stderr");
  // Stderr is redirected at descriptor level, so a constraint complaint is caught whether it comes
  // through stdio or a direct write. The open is checked before the switch, so a failure there
  // leaves stderr as it was.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  // The duplicate keeps the real stderr reachable. Buffered text is flushed before the switch
  // back, or it would miss the file.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  window->addSubview(errorView);
  window->layoutIfNeeded();
  errorView->layoutIfNeeded();
  ::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(readTextFile(path), "");
  // The width is the button's. The height adds picture, gap and button: 60 + 39 + 39 = 138.
  EXPECT_EQ(errorView->intrinsicContentSize(), (CGSize{262, 60 + 39 + 39}));
}

// Centred in a screen as its owners do; the size comes from the content.
TEST_F(LXScreenErrorViewTest, ThePictureSitsOverTheButtonAtTheDevicesGap) {
  const struct {
    const char* device;
    double gap;
    CGSize button;
  } cases[] = {{"iphone-4.7", 39, {262, 39}}, {"iphone-4", 37, {260, 37}}, {"ipad", 39, {262, 39}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    ScopedDeviceProfile profile{c.device};
    auto window = UIWindow::create();
    auto screen = UIView::create(window->bounds());
    window->addSubview(screen);
    auto errorView = LXScreenErrorView::create(kKey);
    // Otherwise the view's empty frame would be turned into constraints that compete with the
    // centring ones.
    errorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->addSubview(errorView);
    // Only the centre is constrained, so width and height must come from the view's content.
    NSLayoutConstraint::activateConstraints({
        errorView->centerXAnchor()->constraintEqualToAnchor(screen->centerXAnchor()),
        errorView->centerYAnchor()->constraintEqualToAnchor(screen->centerYAnchor()),
    });
    window->layoutIfNeeded();

    const CGRect picture = errorView->mulloImageView()->frame();
    const CGRect button = errorView->refreshButton()->frame();
    // Picture and button frames are in the error view's coordinates, this one is in the screen's,
    // hence the different midpoints below.
    const CGRect view = errorView->frame();
    EXPECT_EQ(picture.size, (CGSize{72, 60}));
    EXPECT_EQ(button.size, c.button);
    EXPECT_EQ(picture.origin.y, 0);
    // On iphone-4 the button starts at 60 + 37 = 97 and the view is 97 + 37 = 134 high.
    EXPECT_EQ(button.origin.y, 60 + c.gap);
    EXPECT_EQ(view.size.height, 60 + c.gap + c.button.height);
    EXPECT_GE(view.size.width, c.button.width);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(picture), view.size.width / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(button), view.size.width / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(view), screen->bounds().size.width / 2);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(view), screen->bounds().size.height / 2);
    // Half of 39 is 19.5 and gives 20; half of 37 is 18.5 and gives 19.
    EXPECT_EQ(errorView->refreshButton()->layer()->cornerRadius(), std::round(c.button.height / 2));
  }
}

TEST_F(LXScreenErrorViewTest, ThePictureIsNightUnderADarkAncestorAndDayElsewhere) {
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto window = UIWindow::create();
  auto light = UIView::create({0, 0, 375, 300});
  auto dark = UIView::create({0, 300, 375, 300});
  zk_setThemeStyle(*dark, ZKThemeStyleDark);
  window->addSubview(light);
  window->addSubview(dark);
  auto errorView = LXScreenErrorView::create(kKey);
  // With no parent yet, the view shows the day picture.
  EXPECT_EQ(errorView->mulloImageView()->image(), UIImage::imageNamed("ic_mullo_scratch_wifi_day"));
  EXPECT_EQ(errorView->subviews().size(), 2u);
  EXPECT_EQ(errorView->refreshButton()->titleForState(UIControlStateNormal), "Reload categories");

  const struct {
    const char* what;
    Ref<UIView> parent;
    const char* picture;
    double border;
  } cases[] = {
      {"under a dark ancestor", dark, "ic_mullo_scratch_wifi_night", 34 / 255.0},
      {"moved under a light one", light, "ic_mullo_scratch_wifi_day", 0xDD / 255.0},
      {"the ancestor turns dark", light, "ic_mullo_scratch_wifi_night", 34 / 255.0},
  };
  // The rows depend on their order, since one error view passes through them all. The third names
  // the parent the view already has, so the loop darkens that parent instead of adding the view
  // again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (errorView->superview() == c.parent) zk_setThemeStyle(*c.parent, ZKThemeStyleDark);
    else c.parent->addSubview(errorView);
    EXPECT_EQ(errorView->mulloImageView()->image(), UIImage::imageNamed(c.picture));
    EXPECT_EQ(errorView->mulloImageView()->bounds().size, (CGSize{72, 60}));
    EXPECT_NEAR(errorView->refreshButton()->layer()->borderColor().red, c.border, 1e-9);
  }
}

}  // namespace
