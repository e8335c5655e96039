/*
 * Serves the share sheet from one page's stored address, title, description and image: compose
 * activities get a routed screen, the rest are first tried as a web page share.
 */
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "ui/share/ZKActivity.h"
#include "web/router/LXRoutePlaceholderViewController.h"

Ref<UIViewController> _LXSimpleWebBrowserURLActivityItemSource::activityViewControllerForActivity(
    ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  static constexpr const char* kClass = "LXShareURLViewController";
  static constexpr const char* kInitializer = "initWithActivity:URL:URLTitle:";
  // A missing title is still sent, as an empty Value, so the key is present either way.
  Value arguments = Value::dictionary({{"activity", activity.activityType()},
                                       {"URL", URL_},
                                       {"URLTitle", URLTitle_ ? Value(*URLTitle_) : Value()},
                                       {"themeStyle", Value(static_cast<uint64_t>(themeStyle()))}});
  return lx_routeScreenOrPlaceholder(kClass, kInitializer, arguments);
}

void _LXSimpleWebBrowserURLActivityItemSource::performActivity(ZKActivity& activity) {
  const bool done = performWebpageActivity(activity, URL_, [this](LXWeixinShareManager& weixin) {
    return weixin.sharingRequestForURL(URL_, URLTitle_, URLDescription_, URLImage_);
  });
  // The base acts only when performWebpageActivity reports false, so an activity already handled
  // is not performed again.
  if (!done) LXActivityItemSource::performActivity(activity);
}
