#include "ui/share/LXActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/ZKActivity.h"

namespace {

constexpr const char* kWeiboUnauthorizedAlertTitle = "LXActivityItemSource.sinaWeiboUnauthorizedAlert.title";
constexpr const char* kWeiboUnauthorizedAlertMessage = "LXActivityItemSource.sinaWeiboUnauthorizedAlert.message";
constexpr const char* kWeiboUnauthorizedAlertSignIn =
    "LXActivityItemSource.sinaWeiboUnauthorizedAlert.signInButtonTitle";
constexpr const char* kWeiboUnauthorizedAlertCancel =
    "LXActivityItemSource.sinaWeiboUnauthorizedAlert.cancelButtonTitle";
constexpr CGSize kWeixinThumbnailSize = {200, 200};
constexpr const char* kWeiboAuthenticationCompletedStatus =
    "LXActivityItemSource.sinaWeiboAuthenticationCompletedStatus.title";

}  // namespace

bool LXActivityItemSource::canPerformActivity(const ZKActivity& activity) const {
  const std::string type = activity.activityType();
  if (type == ZKActivityTypePostToWeChat || type == ZKActivityTypePostToWeChatMoments) {
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    return weixin && weixin->isWeixinInstalled();
  }
  return type == ZKActivityTypePostToHalvik || type == ZKActivityTypePostToSinaWeibo ||
         type == ZKActivityTypeCopyToPasteboard;
}

ZKActivityPreparationResult LXActivityItemSource::prepareForActivity(ZKActivity& activity,
                                                                     ZKActivityPreparationHandler completion) {
  if (activity.activityType() != ZKActivityTypePostToSinaWeibo) return ZKActivityPreparationResultReady;
  Ref<LXWeiboShareManager> weibo = LXWeiboShareManager::sharedManager();
  if (!weibo || weibo->isAuthenticated()) return ZKActivityPreparationResultReady;
  runWeiboAuthorizationPrompt(std::move(completion));
  return ZKActivityPreparationResultPending;
}

void LXActivityItemSource::runWeiboAuthorizationPrompt(ZKActivityPreparationHandler completion) {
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
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(kWeiboUnauthorizedAlertCancel),
                                                  UIAlertActionStyleCancel, [completion](UIAlertAction&) {
                                                    if (completion) completion(ZKActivityPreparationResultImpossible);
                                                  }));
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

Ref<UIViewController> LXActivityItemSource::activityViewControllerForActivity(ZKActivity&) { return nullptr; }

void LXActivityItemSource::performActivity(ZKActivity& activity) { activity.activityDidFinish(false); }

bool LXActivityItemSource::isComposeActivity(const ZKActivity& activity) {
  const std::string type = activity.activityType();
  return type == ZKActivityTypePostToHalvik || type == ZKActivityTypePostToSinaWeibo;
}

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

bool LXActivityItemSource::performWebpageActivity(ZKActivity& activity, const LXWeixinRequest& page) const {
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) {
    copyLinkAndFinish(activity, page.webpageURL);
    return true;
  }
  const uint64_t destination = weixinDestination(activity);
  if (!destination) return false;
  // The page's picture is its link card's thumbnail, never a picture message of its own.
  auto request = std::make_shared<LXWeixinShareRequest>(
      LXWeixinRequest{page.title, page.description, page.webpageURL, nullptr});
  if (page.image) request->thumbnail = zk_aspectFitImageConstrainedToSize(page.image, kWeixinThumbnailSize);
  LXWeixinShareManager::sharedManager()->tweetShareRequest(request, destination);
  activity.activityDidFinish(true);
  return true;
}
