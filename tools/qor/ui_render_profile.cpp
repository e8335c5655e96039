// The account profile for `qor ui-render`: the screen with a reader's name
// and picture (or nobody's), the nickname editor and the avatar prompt over it.
#include "account/avatar/LXEditAvatarController.h"
#include "account/profile/LXAccountProfileRows.h"
#include "account/profile/LXAccountProfileViewController.h"
#include "account/profile/LXEditNicknameViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationController.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"

namespace {

// Handed out through keepAlive so that the clock and the navigation stack outlive the function.
// Members are destroyed in reverse order, so the stack is released while the manual clock is still
// in place.
struct ProfileDemoState {
  ScopedManualClock clock;
  Ref<UINavigationController> navigation;
};

// A made-up portrait: a face in a disc over a warm backdrop.
Ref<UIImage> profileDemoPortrait() {
  // An opaque bitmap of 160 points at scale 2, so 320 pixels a side. Being opaque, it needs the
  // backdrop fill below to cover all of it.
  UIGraphicsBeginImageContextWithOptions({160, 160}, true, 2);
  CGContext& context = *UIGraphicsGetCurrentContext();
  UIColor::colorWithRed(0.96, 0.78, 0.55, 1)->setFill();
  context.fillRect(CGRectMake(0, 0, 160, 160));
  UIColor::colorWithRed(0.36, 0.52, 0.6, 1)->setFill();
  // The ellipse spans y 100 to 210 and is cut off at the lower edge, 160, which leaves a pair of
  // shoulders. The face drawn next spans y 30 to 100 and so ends where they begin.
  context.fillEllipseInRect(CGRectMake(20, 100, 120, 110));
  UIColor::colorWithRed(0.99, 0.88, 0.76, 1)->setFill();
  context.fillEllipseInRect(CGRectMake(50, 30, 60, 70));
  // The image has to be taken while the context is still current, before the call that ends it.
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// Advances the clock in small steps and empties the main queue after each, so that work set off by
// one step can schedule more before the next. A single jump would run through the whole time
// before any such follow-up got its turn.
void settleProfileDemo(ManualClock& clock, double seconds) {
  // Repeated subtraction of 0.05 leaves a rounding remainder; the small threshold keeps that from
  // counting as one more step. A last step shorter than 0.05 is cut to what is left.
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    clock.advance(std::min(0.05, left));
    pumpMainUntilIdle();
  }
}

}  // namespace

Ref<UIWindow> profileScreenDemo(const std::string& demo, bool dark, bool anonymous, std::shared_ptr<void>& keepAlive,
                                std::string& error) {
  ZKKitInstall();
  auto state = std::make_shared<ProfileDemoState>();
  // Shared with the caller before any screen is built, so the state also survives the early return
  // for an unknown name.
  keepAlive = state;
  ManualClock& clock = state->clock.clock();
  Ref<UIWindow> window = UIWindow::create();
  state->navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  state->navigation->setNavigationBarHidden(true);
  window->setRootViewController(state->navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  auto profile = std::make_shared<LXAccountProfileViewController>();
  profile->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  state->navigation->pushViewController(profile, false);
  settleProfileDemo(clock, 0.6);
  // Filled in only after the push has settled, so that work run during those 0.6 seconds can't
  // overwrite the name or picture. An anonymous demo keeps what the screen shows by itself.
  if (!anonymous) {
    // The demo has no server: the reader's row is filled as a refresh would.
    profile->nicknameView()->nicknameLabel()->setText("reader");
    profile->avatarView()->avatarImageView()->setImage(profileDemoPortrait());
  }

  if (demo == "edit-nickname") {
    auto editor = LXEditNicknameViewController::initWithNickname(std::string("reader"));
    editor->setThemeStyle(profile->themeStyle());
    profile->presentViewController(editor, true);
    settleProfileDemo(clock, 0.8);
    // Ends editing once the presentation has settled, which makes the text field give up first
    // responder and its caret.
    editor->view()->endEditing(true);
  } else if (demo == "avatar-sheet" || demo == "avatar-popover") {
    // Both names send the same tap on the editing button; nothing here chooses between a sheet and
    // a popover.
    profile->avatarView()->editingButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settleProfileDemo(clock, 0.8);
  } else if (demo != "profile") {
    error = "unknown profile screen";
    return nullptr;
  }
  window->layoutIfNeeded();
  return window;
}
