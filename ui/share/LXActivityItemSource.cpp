#include "ui/share/LXActivityItemSource.h"

#include "app/LXNeighbours.h"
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
