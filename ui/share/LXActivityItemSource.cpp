/*
 * Decides which share activities an item offers, holds a post back until the account it needs is
 * signed in, and does the copying and WeChat sending that web page items have in common.
 * prepareForActivity answers Ready, Impossible or Pending; after Pending the final answer comes
 * through the completion, called from an alert button or from a notification. Only one sign-in
 * path runs for an activity, chosen by its type. A web page item hands its work to
 * performWebpageActivity, which ends the activity itself whenever it returns true, so the caller
 * carries on only after false.
 */
#include "ui/share/LXActivityItemSource.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/ZKActivity.h"
#include "ui/share/ZKActivityViewController.h"

namespace {

constexpr const char* kWeiboUnauthorizedAlertTitle = "LXActivityItemSource.sinaWeiboUnauthorizedAlert.title";
constexpr const char* kWeiboUnauthorizedAlertMessage = "LXActivityItemSource.sinaWeiboUnauthorizedAlert.message";
constexpr const char* kWeiboUnauthorizedAlertSignIn =
    "LXActivityItemSource.sinaWeiboUnauthorizedAlert.signInButtonTitle";
constexpr const char* kWeiboUnauthorizedAlertCancel =
    "LXActivityItemSource.sinaWeiboUnauthorizedAlert.cancelButtonTitle";
constexpr const char* kWeiboAuthenticationCompletedStatus =
    "LXActivityItemSource.sinaWeiboAuthenticationCompletedStatus.title";

// The prompt's two closing notices.
constexpr const char* kPromptDismissedAfterSignIn =
    "LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification";
constexpr const char* kPromptCancelled = "LXSignInOrRegisterPromptViewControllerDidCancelNotification";

// Both observers of one prompt: the first notice ends the wait and removes
// both, so that a later prompt's notice never reaches this one.
struct SignInPromptWait {
  // A null token also means that the wait is over; the observer blocks test their own token before
  // they act.
  Ref<NSObject> dismissed;
  Ref<NSObject> cancelled;
  // The blocks capture this object while it holds their tokens, so clearing the tokens also lets
  // go of that mutual hold. A second call finds both null and removes nothing.
  void stop() {
    Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
    if (dismissed) center->removeObserver(dismissed.get());
    if (cancelled) center->removeObserver(cancelled.get());
    dismissed = cancelled = nullptr;
  }
};

// A share sheet is asked directly, because in a popover it can be on screen with no presenting
// screen. Any other screen counts as shown for as long as something presents it.
bool isStillShown(UIViewController& screen) {
  if (auto* sheet = dynamic_cast<ZKActivityViewController*>(&screen)) return sheet->isShown();
  return screen.presentingViewController() != nullptr;
}

}  // namespace

Ref<LXShareSignInPrompter> LXShareSignInPrompter::shared() {
  if (LXNeighbours::isRegistered(kClassName))
    if (auto prompter = LXNeighbours::shared<LXShareSignInPrompter>(kClassName)) return prompter;
  LXNeighbours::noteStandInAnswered(kClassName);
  static const Ref<LXShareSignInPrompter> fallback = std::make_shared<LXShareSignInPrompter>();
  return fallback;
}

bool LXActivityItemSource::canPerformActivity(const ZKActivity& activity) const {
  const std::string type = activity.activityType();
  if (type == ZKActivityTypePostToWeChat || type == ZKActivityTypePostToWeChatMoments) {
    // A missing manager counts as WeChat not being installed.
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    return weixin && weixin->isWeixinInstalled();
  }
  return type == ZKActivityTypePostToHalvik || type == ZKActivityTypePostToSinaWeibo ||
         type == ZKActivityTypeCopyToPasteboard;
}

// When this returns Ready or Impossible the completion is not called, so the caller must act on
// the returned value. After Pending the answer comes from the completion, which can run before
// this method has even returned: that happens when there is no screen to show the Weibo alert on.
ZKActivityPreparationResult LXActivityItemSource::prepareForActivity(ZKActivity& activity,
                                                                     ZKActivityPreparationHandler completion) {
  if (activity.activityType() == ZKActivityTypePostToHalvik) {
    // No user at all is as anonymous as an anonymous one; 255 (not loaded yet) goes ahead.
    const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
    if (user && user->type() != LXUser::kTypeAnonymous) return ZKActivityPreparationResultReady;
    return runSignInPrompt(activity.sheet(), std::move(completion));
  }
  if (activity.activityType() != ZKActivityTypePostToSinaWeibo) return ZKActivityPreparationResultReady;
  Ref<LXWeiboShareManager> weibo = LXWeiboShareManager::sharedManager();
  // Without a manager there is no binding to ask for, so the activity goes ahead just as it does
  // when Weibo is already bound.
  if (!weibo || weibo->isAuthenticated()) return ZKActivityPreparationResultReady;
  runWeiboAuthorizationPrompt(std::move(completion));
  return ZKActivityPreparationResultPending;
}

void LXActivityItemSource::runWeiboAuthorizationPrompt(ZKActivityPreparationHandler completion) {
  // Held weakly so that an open alert or a running authorisation does not keep the item alive.
  Weak<LXActivityItemSource> weak = selfAs<LXActivityItemSource>();
  Ref<UIAlertController> alert =
      UIAlertController::alertControllerWithTitle(lx_localizedString(kWeiboUnauthorizedAlertTitle),
                                                  lx_localizedString(kWeiboUnauthorizedAlertMessage),
                                                  UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString(kWeiboUnauthorizedAlertSignIn), UIAlertActionStyleDefault,
      [weak, completion](UIAlertAction&) {
        LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleLight);
        LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion([weak, completion](bool success) {
          if (!weak.lock()) return;
          LXSimpleProgressHUD::dismiss();
          if (success) {
            LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString(kWeiboAuthenticationCompletedStatus),
                                                       ZKThemeStyleLight);
          }
          if (completion) completion(success ? ZKActivityPreparationResultReady : ZKActivityPreparationResultImpossible);
        });
      }));
  // The cancel handler needs nothing from the item and captures only the completion.
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(kWeiboUnauthorizedAlertCancel),
                                                  UIAlertActionStyleCancel, [completion](UIAlertAction&) {
                                                    if (completion) completion(ZKActivityPreparationResultImpossible);
                                                  }));
  // The alert goes on the deepest screen below the root, since a screen that already presents
  // another cannot present the alert too. The root itself is used when the search finds none.
  Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
  Ref<UIViewController> root = window ? window->rootViewController() : nullptr;
  Ref<UIViewController> top = root ? zk_farthestDescendantViewController(*root) : nullptr;
  if (!top) top = root;
  if (!top) {
    // Nothing to show the question on: the share cannot go ahead.
    if (completion) completion(ZKActivityPreparationResultImpossible);
    return;
  }
  top->presentViewController(alert, true, nullptr);
}

ZKActivityPreparationResult LXActivityItemSource::runSignInPrompt(const Ref<UIViewController>& sheet,
                                                                  ZKActivityPreparationHandler completion) {
  // The check for a top screen comes before anything is presented or observed, so an Impossible
  // answer leaves no observer behind. The sheet replaces the screen found only after that check
  // has passed.
  Ref<LXShareSignInPrompter> prompter = LXShareSignInPrompter::shared();
  Ref<UIViewController> top = prompter->topScreen();
  if (!top) return ZKActivityPreparationResultImpossible;
  // A tablet's share sheet shows in a popover, which no screen presents: the
  // sheet that asks is the screen on top all the same.
  if (sheet) top = sheet;
  prompter->presentPromptOver(*top);

  Weak<LXActivityItemSource> weakSelf = selfAs<LXActivityItemSource>();
  // A screen that has been released while the prompt was up counts as gone, which gives Impossible
  // even after a successful sign-in.
  Weak<UIViewController> weakTop = top;
  auto wait = std::make_shared<SignInPromptWait>();
  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  Ref<NSOperationQueue> main = NSOperationQueue::mainQueue();
  // Both blocks are delivered on the main queue, so they run one after the other and never race
  // over the shared wait.
  wait->dismissed = center->addObserverForName(
      kPromptDismissedAfterSignIn, nullptr, main, [wait, weakSelf, weakTop, completion](const Ref<NSNotification>&) {
        // stop() clears both tokens, so whichever notice comes second returns here and the
        // completion is called at most once.
        if (!wait->dismissed) return;
        wait->stop();
        if (!weakSelf.lock() || !completion) return;
        Ref<UIViewController> screen = weakTop.lock();
        completion(screen && isStillShown(*screen) ? ZKActivityPreparationResultReady
                                                   : ZKActivityPreparationResultImpossible);
      });
  wait->cancelled = center->addObserverForName(
      kPromptCancelled, nullptr, main, [wait, weakSelf, completion](const Ref<NSNotification>&) {
        if (!wait->cancelled) return;
        wait->stop();
        if (weakSelf.lock() && completion) completion(ZKActivityPreparationResultImpossible);
      });
  return ZKActivityPreparationResultPending;
}

Ref<UIViewController> LXActivityItemSource::activityViewControllerForActivity(ZKActivity&) { return nullptr; }

void LXActivityItemSource::performActivity(ZKActivity& activity) { activity.activityDidFinish(false); }

bool LXActivityItemSource::isComposeActivity(const ZKActivity& activity) {
  const std::string type = activity.activityType();
  return type == ZKActivityTypePostToHalvik || type == ZKActivityTypePostToSinaWeibo;
}

// Callers test the result as a yes or no, so both destination constants have to stay different
// from 0.
uint64_t LXActivityItemSource::weixinDestination(const ZKActivity& activity) {
  const std::string type = activity.activityType();
  if (type == ZKActivityTypePostToWeChatMoments) return LXWeixinShareManager::kDestinationMoments;
  if (type == ZKActivityTypePostToWeChat) return LXWeixinShareManager::kDestinationChat;
  return 0;
}

void LXActivityItemSource::copyLinkAndFinish(ZKActivity& activity, const std::string& url) const {
  UIPasteboard::generalPasteboard()->setURL(url);
  LXSimpleProgressHUD::showSuccessWithStatus(NSBundle::mainBundle()->localizedStringForKey("Copy succeeded", ""),
                                             themeStyle());
  activity.activityDidFinish(true);
}

// True means that the activity was handled and ended, not that it succeeded: a WeChat activity
// whose message could not be built ends with false and still returns true. On false the activity
// is untouched and the caller must end it.
bool LXActivityItemSource::performWebpageActivity(ZKActivity& activity, const std::string& url,
                                                  const WeixinMessageBuilder& message) const {
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) {
    copyLinkAndFinish(activity, url);
    return true;
  }
  const uint64_t destination = weixinDestination(activity);
  if (!destination) return false;
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  // Calling an empty std::function throws, so a missing builder is treated like one that built
  // nothing.
  Ref<LXWeixinShareRequest> request = message ? message(*weixin) : nullptr;
  if (!request) {
    activity.activityDidFinish(false);
    return true;
  }
  weixin->tweetShareRequest(request, destination);
  // Success here means that the request was handed over; no result of the send is waited for.
  activity.activityDidFinish(true);
  return true;
}
