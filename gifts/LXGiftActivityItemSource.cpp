/*
 * Shares a gift or gift pack by its web address, falling back to LXActivityItemSource for whatever
 * it does not handle itself. The two subclasses supply webURL(), and that value gates the special
 * cases: without it no activity is offered and the base class takes over. The flag given at
 * construction tells the compose sheet and the WeChat request which kind of gift info_ describes.
 */
#include "gifts/LXGiftActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "data/LXWorks.h"
#include "foundation/ZKStringUtilities.h"
#include "gifts/LXGiftPostToViewController.h"
#include "web/router/LXBlockRoutes.h"

namespace {

// Null for info that is no dictionary, so webURL() then yields nullopt.
const std::string* stringAt(const Value& info, std::string_view key) {
  return info.isDictionary() ? info[key].stringIf() : nullptr;
}

}  // namespace

bool _LXGiftSharingItemSource::canPerformActivity(const ZKActivity& activity) const {
  return webURL() && LXActivityItemSource::canPerformActivity(activity);
}

Ref<UIViewController> _LXGiftSharingItemSource::activityViewControllerForActivity(ZKActivity& activity) {
  // When no sheet comes back, control falls through to the base class's own controller.
  if (isComposeActivity(activity) && webURL()) {
    if (auto sheet = LXGiftPostToViewController::initWithActivity(activity.selfAs<ZKActivity>(), giftPack_, info_))
      return sheet;
  }
  return LXActivityItemSource::activityViewControllerForActivity(activity);
}

void _LXGiftSharingItemSource::performActivity(ZKActivity& activity) {
  std::optional<std::string> url = webURL();
  if (!url) return LXActivityItemSource::performActivity(activity);
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) {
    // The status is light whatever the page's style.
    const ZKThemeStyle style = themeStyle();
    setThemeStyle(ZKThemeStyleLight);
    copyLinkAndFinish(activity, *url);
    // Put back right after the copy, so the light style lasts for that one call.
    setThemeStyle(style);
    return;
  }
  // Zero means that the activity is no WeChat one and goes on to the base class.
  if (uint64_t destination = weixinDestination(activity)) {
    auto manager = LXWeixinShareManager::sharedManager();
    manager->tweetShareRequest(manager->sharingRequestForGiftPack(giftPack_, info_), destination);
    // Reported as done once the request is handed over; the outcome of the share is not awaited.
    activity.activityDidFinish(true);
    return;
  }
  LXActivityItemSource::performActivity(activity);
}

std::optional<std::string> _LXGiftPackActivityItemSource::webURL() const {
  const std::string* code = stringAt(info(), "hash_code");
  // The code is checked before it becomes part of a path, so a malformed one never reaches an
  // address.
  if (!code || !LXBlockRoutes::isGiftPackCode(*code)) return std::nullopt;
  return LXWorks::storeWebURLWithPath("/gift/pack/" + zk_stringByAddingPercentEncoding(*code));
}

std::optional<std::string> _LXGiftActivityItemSource::webURL() const {
  const std::string* uuid = stringAt(info(), "uuid");
  if (!uuid || !LXBlockRoutes::isGiftUUID(*uuid)) return std::nullopt;
  return LXWorks::storeWebURLWithPath("/gift/" + zk_stringByAddingPercentEncoding(*uuid));
}
