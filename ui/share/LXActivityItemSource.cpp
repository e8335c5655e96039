#include "ui/share/LXActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIPasteboard.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/ZKActivity.h"

bool LXActivityItemSource::canPerformActivity(const ZKActivity& activity) const {
  const std::string type = activity.activityType();
  if (type == ZKActivityTypePostToWeChat || type == ZKActivityTypePostToWeChatMoments) {
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    return weixin && weixin->isWeixinInstalled();
  }
  return true;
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
  LXWeixinShareManager::sharedManager()->tweetRequest(page, destination);
  activity.activityDidFinish(true);
  return true;
}
