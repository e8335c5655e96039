/*
 * Shows the about screen in a window and checks its lines, spacing, copy menu and rating button
 * through the views' frames and texts. The fixture can register a web-templates neighbour of a
 * chosen version; that has to happen before show() builds the controller, so that the screen finds
 * it. Touches run on the fixture's manual clock, and pending work is settled before anything is
 * read. A derived fixture runs the same screen on a tablet profile.
 */
#include "shell/settings/LXAboutViewController.h"

#include "ShellFixture.h"
#include "platform/uikit/UIMenuController.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITouchDriver.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Reports a fixed version, with nullopt for no package, and builds predictable URLs, so a test can
// compare the loaded URL as a whole.
class TemplatesOfVersion : public LXWebTemplatesManagerNeighbour {
 public:
  explicit TemplatesOfVersion(std::optional<std::string> version) : version_(std::move(version)) {}
  std::optional<std::string> version() const override { return version_; }
  std::string URLForResource(const std::string& name, const std::string& extension) const override {
    return "file:///templates/" + name + "." + extension;
  }

 private:
  std::optional<std::string> version_;
};

class LXAboutViewControllerTest : public ShellTest {
 protected:
  // The menu controller is shared by the process, so a menu left up would be seen by the next
  // test. The screen leaves the window and is released before the base fixture is torn down.
  void TearDown() override {
    UIMenuController::sharedMenuController()->setMenuVisible(false);
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    ShellTest::TearDown();
  }
  void useTemplates(std::optional<std::string> version) {
    // The factory keeps its own copy of the version because it may run after this call has
    // returned.
    LXNeighbours::registerClass(LXWebTemplatesManagerNeighbour::kClassName,
                                [version] { return std::make_shared<TemplatesOfVersion>(version); });
  }
  void show() {
    screen = LXAboutViewController::create();
    screenWindow->setRootViewController(screen);
    screenWindow->makeKeyAndVisible();
    screenWindow->layoutIfNeeded();
    settle();
  }
  // A long press at a point of the screen's view.
  void longPress(CGPoint point) {
    // The driver takes window coordinates, so the point is converted from the screen's view first.
    // The 0.8 seconds pass on the manual clock, not in real time.
    UITouchDriver(screenWindow, clock.clock()).hold(screen->view()->convertPointToView(point, screenWindow.get()), 0.8);
    settle();
  }

  Ref<UIWindow> screenWindow = UIWindow::create();
  Ref<LXAboutViewController> screen;
};

// The template line exists only for a version numerically above 0: "00" equals 0 and hides it,
// while "0.1" goes on after the equal first run and shows it. Without the line, the user ID moves
// up to 2 points below the version line, so no gap is left.
TEST_F(LXAboutViewControllerTest, TheTemplateLineShowsOnlyAboveZero) {
  struct Case {
    const char* sentence;
    std::optional<std::string> version;
    bool shown;
  } cases[] = {
      {"no package", std::nullopt, false},
      {"version 0", "0", false},
      {"version 00", "00", false},
      {"version 3", "3", true},
      {"version 0.1", "0.1", true},
      {"version 10 over 9", "10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    useTemplates(c.version);
    show();
    EXPECT_EQ(screen->webTemplatesVersionLabel() != nullptr, c.shown);
    const CGRect version = screen->versionLabel()->frame();
    const CGRect user = screen->userIDLabel()->frame();
    if (c.shown) {
      EXPECT_EQ(screen->webTemplatesVersionLabel()->text(), "Templates " + *c.version);
      EXPECT_NEAR(screen->webTemplatesVersionLabel()->frame().origin.y, CGRectGetMaxY(version) + 2, 0.01);
      EXPECT_NEAR(user.origin.y, CGRectGetMaxY(screen->webTemplatesVersionLabel()->frame()) + 2, 0.01);
    } else {
      EXPECT_NEAR(user.origin.y, CGRectGetMaxY(version) + 2, 0.01);
    }
    EXPECT_EQ(screen->acknowledgementsView()->loadedURL(), "file:///templates/acknowledgements.html");
  }
}

// Leading zeros do not count, so "000" is not greater than "0"; with equal runs the longer string
// wins, as "0.0" does over "0". A run of 100,000 nines fits no integer type and must still compare
// as greater.
TEST_F(LXAboutViewControllerTest, NumericOrderComparesDigitRunsAsNumbers) {
  EXPECT_TRUE(lx_numericallyGreater("10", "9"));
  EXPECT_FALSE(lx_numericallyGreater("0", "0"));
  EXPECT_FALSE(lx_numericallyGreater("000", "0"));
  EXPECT_TRUE(lx_numericallyGreater("0.0", "0"));
  EXPECT_FALSE(lx_numericallyGreater("", "0"));
  EXPECT_TRUE(lx_numericallyGreater(std::string(100000, '9'), "0"));
}

TEST_F(LXAboutViewControllerTest, TheUserIDLineShowsTheIDOrZero) {
  show();
  EXPECT_EQ(screen->userIDLabel()->text(), "User ID: 0");
  // The first screen is taken down before the sign-in, so the second show() builds a new one that
  // reads the ID afresh.
  screenWindow->setRootViewController(nullptr);
  signInAs(4242);
  show();
  EXPECT_EQ(screen->userIDLabel()->text(), "User ID: 4242");
  EXPECT_EQ(screen->titleLabel()->text(), "Qor");
  EXPECT_EQ(screen->titleLabel()->font()->pointSize(), 26);
  EXPECT_EQ(screen->userIDLabel()->font()->pointSize(), 13);
  EXPECT_NEAR(screen->ratingButton()->frame().size.width, 240, 0.01);
  EXPECT_NEAR(screen->ratingButton()->frame().size.height, 40, 0.01);
  EXPECT_EQ(screen->goBackButton()->frame().origin, (CGPoint{lx_currentLayoutConstants().pageInset(), 24}));
}

// The press is accepted in a band 44 points tall around the line's middle, which is 22 points to
// either side: 20 above the middle still opens the menu and 40 above does not.
TEST_F(LXAboutViewControllerTest, ALongPressOnTheIDLineOffersOnlyCopy) {
  signInAs(4242);
  show();
  auto menu = UIMenuController::sharedMenuController();
  const CGRect line = screen->userIDLabel()->frame();
  struct Case {
    const char* sentence;
    CGPoint point;
    bool menu;
  } cases[] = {
      {"on the line", {CGRectGetMidX(line), CGRectGetMidY(line)}, true},
      {"inside the 44-pt band above it", {CGRectGetMidX(line), CGRectGetMidY(line) - 20}, true},
      {"outside the band", {CGRectGetMidX(line), CGRectGetMidY(line) - 40}, false},
      {"on the acknowledgements", {CGRectGetMidX(screen->acknowledgementsView()->frame()),
                                   CGRectGetMidY(screen->acknowledgementsView()->frame())}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // Hides the menu of the case before, which would otherwise count as this one's.
    menu->setMenuVisible(false);
    longPress(c.point);
    EXPECT_EQ(menu->isMenuVisible(), c.menu);
    if (c.menu) {
      EXPECT_EQ(menu->visibleTitles(), std::vector<std::string>{"Copy User ID"});
    }
  }
  // A known text goes in first, so the check below passes only if the command really writes. What
  // it copies is the bare ID, without the "User ID: " in front.
  UIPasteboard::generalPasteboard()->setString("before");
  longPress({CGRectGetMidX(line), CGRectGetMidY(line)});
  ASSERT_TRUE(menu->performCommandWithTitle("Copy User ID"));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "4242");
}

TEST_F(LXAboutViewControllerTest, RatingOpensTheStorePage) {
  show();
  screen->ratingButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  auto requests = LXURLOpener::sharedOpener()->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "qor://app_store");
}

class LXAboutViewControllerTabletTest : public LXAboutViewControllerTest {
 protected:
  void SetUp() override {
    LXAboutViewControllerTest::SetUp();
    // The base fixture's window was created before the tablet profile below took effect, because
    // base members are constructed first. It is therefore replaced here.
    screenWindow = UIWindow::create();  // of the tablet's size
  }
  ScopedDeviceProfile tablet{"ipad"};
};

TEST_F(LXAboutViewControllerTabletTest, ATabletUsesTheLargeTitleAndMargins) {
  show();
  EXPECT_EQ(screen->titleLabel()->font()->pointSize(), 45);
  EXPECT_NEAR(screen->titleLabel()->frame().origin.y, CGRectGetMaxY(screen->logoImageView()->frame()) + 45, 0.01);
  EXPECT_NEAR(screen->separator()->frame().origin.y, CGRectGetMaxY(screen->ratingButton()->frame()) + 30, 0.01);
  // The logo starts no lower than a fifth of the view's height, with half a point allowed for
  // rounding.
  EXPECT_LE(screen->logoImageView()->frame().origin.y, screen->view()->bounds().size.height * 0.20 + 0.5);
}

}  // namespace
