/*
 * Turns the activity picked in a share sheet into either a compose screen or a web page message
 * about one works. Whatever neither path takes goes on to the base class.
 */
#include "web/profile/LXWorksProfileActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "data/LXWorks.h"
#include "ui/share/ZKActivity.h"
#include "web/router/LXRoutePlaceholderViewController.h"

std::string LXWorksProfileActivityItemSource::worksPageURL() const {
  return LXWorks::storeWebURLWithPath("/ebook/" + std::to_string(works_.worksID) + "/");
}

Ref<UIViewController> LXWorksProfileActivityItemSource::activityViewControllerForActivity(ZKActivity& activity) {
  // Both answers pair up: an activity that gets no compose screen here can still be handled by
  // performActivity.
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  const std::string type = activity.activityType();
  static constexpr const char* kClass = "LXWorksShareViewController";
  static constexpr const char* kInitializer = "initWithActivity:worksID:";
  Value arguments = Value::dictionary({{"activity", type},
                                       {"worksID", Value(works_.worksID)},
                                       {"themeStyle", Value(static_cast<uint64_t>(themeStyle()))}});
  return lx_routeScreenOrPlaceholder(kClass, kInitializer, arguments);
}

void LXWorksProfileActivityItemSource::performActivity(ZKActivity& activity) {
  // The builder lambda supplies the WeChat request, while the page address goes in separately for
  // the activities that need just a link.
  const bool done = performWebpageActivity(activity, worksPageURL(), [this](LXWeixinShareManager& weixin) {
    LXWeixinWorks shown = works_.weixin;
    // The fallback title is set on a copy, so works_ keeps its empty WeChat title.
    if (shown.title.empty()) shown.title = works_.title;
    // The message links where the copy does.
    shown.webpageURL = worksPageURL();
    return weixin.worksRequest(shown, abstract_);
  });
  if (!done) LXActivityItemSource::performActivity(activity);
}
