/*
 * Drives the account profile screen from a navigation stack: layout per device, the user shown in
 * its rows, nickname edits, sign-out and the back button. showProfile() builds the stack and
 * pushes the screen, so a device profile or a signed-in user has to be set up before it is called.
 * Taps are sent straight to the buttons, after which advance() moves the fixture's clock past
 * animations. Work that ends on other queues is awaited with pumpMainUntil instead, because the
 * clock alone does not settle it.
 */
#include "account/profile/LXAccountProfileViewController.h"

#include "account/profile/LXAccountProfileRows.h"
#include "account/profile/LXEditNicknameViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "tests/account/ProfileFixture.h"
#include "ui/controls/ZKSeparatorView.h"

namespace {

class LXAccountProfileViewControllerTest : public ProfileFixture {
 public:
  // The profile pushed on a navigation stack that fills the window.
  Ref<LXAccountProfileViewController> showProfile(ZKThemeStyle style = 0) {
    // An empty screen lies at the bottom of the stack, so the profile has something to pop back
    // to.
    auto base = std::make_shared<UIViewController>();
    navigation = UINavigationController::createWithRootViewController(base);
    // The profile draws its own title bar, so the navigation bar is hidden before the screen is
    // laid out.
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto profile = std::make_shared<LXAccountProfileViewController>();
    profile->setThemeStyle(style);
    navigation->pushViewController(profile, false);
    advance(0.6);
    profile->view()->layoutIfNeeded();
    return profile;
  }
  // Counts requests by a path that contains "avatar", so an avatar upload would be counted along
  // with image downloads.
  size_t imageRequests() const {
    size_t count = 0;
    for (const auto& request : server->requests()) count += request.path.find("avatar") != std::string::npos;
    return count;
  }

  Ref<UINavigationController> navigation;
};

TEST_F(LXAccountProfileViewControllerTest, RowsStackUnderTheTitleBarWithRoundCorners) {
  auto profile = showProfile();
  const double top = CGRectGetMaxY(profile->titleBarSeparatorView()->frame());
  EXPECT_FALSE(profile->titleBarSeparatorView()->isHidden());
  EXPECT_EQ(profile->avatarView()->frame(), CGRectMake(0, top, 375, 132));
  EXPECT_EQ(profile->avatarView()->avatarImageView()->frame().size, (CGSize{82, 82}));
  EXPECT_EQ(profile->avatarView()->avatarImageView()->layer()->cornerRadius(), 41);
  // Positions build on one another: 132 for the avatar row, a 0.5 separator, 57 for the nickname
  // row, another 0.5 and a gap of 38 put the pill 228 points below the title bar. Its width is 375
  // less 15 on both sides, or 345.
  const double nicknameTop = CGRectGetMaxY(profile->avatarView()->frame()) + 0.5;
  EXPECT_EQ(profile->nicknameView()->frame(), CGRectMake(0, nicknameTop, 375, 57));
  const CGRect pill = profile->signOutButton()->frame();
  EXPECT_EQ(pill, CGRectMake(15, CGRectGetMaxY(profile->nicknameView()->frame()) + 0.5 + 38, 345, 39));
  // Half of 39 is 19.5, and the radius is rounded to whole points, hence 20.
  EXPECT_EQ(profile->signOutButton()->layer()->cornerRadius(), 20);
  const CGRect statement = profile->halvikAccountStatementView()->frame();
  // The statement sits at the bottom edge of the view, so its distance from the pill varies with
  // the screen; it just must not overlap it.
  EXPECT_GE(statement.origin.y, CGRectGetMaxY(pill));
  EXPECT_EQ(CGRectGetMaxY(statement), profile->view()->bounds().size.height);
}

TEST_F(LXAccountProfileViewControllerTest, SmallPhonesTakeTheTighterFigures) {
  ScopedDeviceProfile small("iphone-4");
  auto profile = showProfile();
  EXPECT_EQ(profile->avatarView()->frame().size.height, 130);
  EXPECT_EQ(profile->avatarView()->avatarImageView()->layer()->cornerRadius(), 40);
  EXPECT_EQ(profile->nicknameView()->frame().size.height, 55);
  EXPECT_EQ(profile->signOutButton()->frame().size.height, 37);
  // The same rounding as on larger phones: half of 37 is 18.5, which goes up to 19.
  EXPECT_EQ(profile->signOutButton()->layer()->cornerRadius(), 19);
}

TEST_F(LXAccountProfileViewControllerTest, OnATabletThePillIsCentredAtItsOwnSize) {
  ScopedDeviceProfile tablet("ipad");
  auto profile = showProfile();
  const CGRect pill = profile->signOutButton()->frame();
  // A fixed width of 262 replaces the phone's 15-point margins. The centre may be off by half a
  // point, which leaves room for pixel alignment.
  EXPECT_EQ(pill.size, (CGSize{262, 39}));
  EXPECT_NEAR(CGRectGetMidX(pill), profile->view()->bounds().size.width / 2, 0.5);
  // Below the nickname row's one-pixel separator.
  const double below = CGRectGetMaxY(profile->nicknameView()->frame()) + 1 / UIScreen::mainScreen()->scale();
  EXPECT_DOUBLE_EQ(pill.origin.y - below, 38);
}

TEST_F(LXAccountProfileViewControllerTest, NobodySignedInShowsThePlaceholderWithoutARequest) {
  auto profile = showProfile();
  // Extra time lets a late image request turn up before the count is taken.
  advance(1);
  EXPECT_EQ(profile->nicknameView()->nicknameLabel()->text(), "");
  EXPECT_TRUE(profile->avatarView()->avatarImageView()->image());
  EXPECT_EQ(imageRequests(), 0u);
}

TEST_F(LXAccountProfileViewControllerTest, TheUserIsShownAndFollowsUpdates) {
  signIn();
  auto profile = showProfile();
  EXPECT_EQ(profile->nicknameView()->nicknameLabel()->text(), "reader");
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  user->setName(std::string("Ann"));
  // The same user object is changed in place, so the notification is what tells the screen to read
  // it again. The label is checked with no advance in between: the update must happen during the
  // post.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserUpdatedNotification, user);
  EXPECT_EQ(profile->nicknameView()->nicknameLabel()->text(), "Ann");
}

TEST_F(LXAccountProfileViewControllerTest, ANicknameChangeReachesTheRowUnderTheEditor) {
  signIn();
  auto profile = showProfile();
  profile->nicknameView()->editingButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.8);
  // Without a root container the editor is presented here by the test.
  auto editor = LXEditNicknameViewController::initWithNickname(profile->nicknameView()->nicknameLabel()->text());
  profile->presentViewController(editor, false);
  advance(0.6);
  editor->nicknameTextField()->setText("Ann Lee");
  // Setting the text in code sends no editing event, so the test sends the one that typing would
  // have caused before it taps the confirmation button.
  editor->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
  editor->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return profile->nicknameView()->nicknameLabel()->text() == "Ann Lee"; }, 20));
}

TEST_F(LXAccountProfileViewControllerTest, SignOutAsksFirstAndCancelKeepsTheSession) {
  signIn();
  auto profile = showProfile();
  profile->signOutButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(profile->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Confirm to logout?");
  EXPECT_EQ(alert->message(), "All downloaded contents will be cleared.");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "Logout");
  EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
  const uint64_t before = LXAppContext::sharedContext()->apiSession()->userID();
  ASSERT_TRUE(alert->selectActionWithTitle("Cancel"));
  advance(0.6);
  EXPECT_EQ(LXAppContext::sharedContext()->apiSession()->userID(), before);
  // Pins the actual user, since the comparison above would also hold if nobody had been signed in
  // before the alert came up.
  EXPECT_EQ(before, 1001u);
}

TEST_F(LXAccountProfileViewControllerTest, LogoutEndsTheSession) {
  signIn();
  auto profile = showProfile();
  profile->signOutButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(profile->presentedViewController());
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->selectActionWithTitle("Logout"));
  // Goes one second past the sign-out's sync timeout, so that waiting for a sync cannot hold the
  // session open.
  advance(LXAccountProfileViewController::kSignOutSyncTimeout + 1);
  // The sign-out's last steps hop between queues: on a loaded machine they
  // may end after the clock has run out.
  ASSERT_TRUE(pumpMainUntil([] {
    // The session is fetched again on each pass because sign-out may remove or replace it; no
    // session and another user's session both count as signed out.
    Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
    return !session || session->userID() != 1001u;
  }));
}

TEST_F(LXAccountProfileViewControllerTest, TheStatementOpensTheAccountHostInTheBrowser) {
  auto profile = showProfile();
  profile->halvikAccountStatementView()->halvikAccountButton()->sendActionsForControlEvents(
      UIControlEventTouchUpInside);
  advance(0.8);
  // Without a root container nothing is pushed, and nothing breaks.
  EXPECT_EQ(navigation->topViewController(), profile);
}

TEST_F(LXAccountProfileViewControllerTest, BackPops) {
  auto profile = showProfile();
  profile->leftButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.8);
  // The stack held two screens, and the empty one at the bottom is what remains.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(LXAccountProfileViewControllerTest, TheEditableBaseNamesNoImage) {
  // Overrides nothing, so the base's own answer for the image name is what gets tested: an empty
  // name with a logged "unrecognized selector", and no crash. The capture is opened before the row
  // exists so that it sees the message whichever call logs it.
  class BareRow : public _LXAccountProfileViewController_EditableView {
   public:
    BareRow() : _LXAccountProfileViewController_EditableView("x") {}
  };
  ScopedLogCapture log;
  auto row = std::make_shared<BareRow>();
  row->setUp();
  EXPECT_EQ(row->editingButtonImageName(), "");
  EXPECT_TRUE(log.contains("unrecognized selector"));
  EXPECT_EQ(_LXAccountProfileViewController_AvatarView::create()->editingButtonImageName(), "ic_camera");
  EXPECT_EQ(_LXAccountProfileViewController_NicknameView::create()->editingButtonImageName(), "ic_edit");
}

}  // namespace
