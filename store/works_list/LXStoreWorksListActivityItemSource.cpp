/*
 * Turns a works list's parameters into a share item for a topic page and carries out the share
 * sheet's activities on it. The factory checks the parameters first, so an item exists only with a
 * complete address and title. Compose activities then get a screen from the first override, while
 * the copy and the webpage activities run in the second. Whatever neither handles goes to the base
 * class.
 */
#include "store/works_list/LXStoreWorksListActivityItemSource.h"

#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "platform/net/NSURL.h"
#include "store/works_list/LXStoreWorksListParameters.h"
#include "ui/LXLocalizedString.h"
#include "ui/share/ZKActivity.h"
#include "web/router/LXRoutePlaceholderViewController.h"

std::string LXStoreWorksListTopicURL(uint64_t topicID) {
  Ref<LXEnvProduction> env = LXEnvProduction::sharedEnv();
  // The default origin. With topic 42 the path added below is "/topic/42/", whichever origin is
  // chosen.
  std::string origin = "https://" + env->webDomain();
  // Pointed at one server, the domain is that server's host: keep its scheme and port.
  if (auto base = NSURL::URLWithString(env->webBaseURL()); base && base->host() == env->webDomain())
    origin = env->webBaseURL();
  return origin + "/topic/" + std::to_string(topicID) + "/";
}

Ref<_LXStoreWorksListTopicActivityItemSource> _LXStoreWorksListTopicActivityItemSource::initWithParameters(
    const Value& parameters) {
  const std::string* type = parameters["type"].stringIf();
  if (!type || *type != "topic") return nullptr;
  // The id is checked before the title, and either failure gives nullptr, so callers must test the
  // result. A missing or non-text description is no failure: it stays unset, while an empty string
  // is kept as a description.
  std::optional<uint64_t> topicID = LXStoreWorksListParameterID(parameters);
  if (!topicID) return nullptr;
  const std::string* title = parameters["title"].stringIf();
  if (!title || title->empty()) return nullptr;
  std::optional<std::string> description;
  if (const std::string* text = parameters["description"].stringIf()) description = *text;
  return std::make_shared<_LXStoreWorksListTopicActivityItemSource>(
      parameters, LXStoreWorksListTopicURL(*topicID),
      lx_localizedFormat("LXStoreWorksListViewController.topicActivityItemSource.topicTitle[topicTitle=%@]", *title),
      std::move(description));
}

Ref<UIViewController> _LXStoreWorksListTopicActivityItemSource::activityViewControllerForActivity(
    ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  // The keys follow the names in the initializer string below and have to stay in step with it.
  Value arguments = Value::dictionary({{"activity", activity.activityType()},
                                       {"URL", topicURL_},
                                       {"URLTitle", topicTitle_},
                                       {"themeStyle", Value(static_cast<uint64_t>(themeStyle()))}});
  return lx_routeScreenOrPlaceholder("LXShareURLViewController", "initWithActivity:URL:URLTitle:", arguments);
}

void _LXStoreWorksListTopicActivityItemSource::performActivity(ZKActivity& activity) {
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) {
    // The style is shared state of this item, so it is put back once the copy call returns.
    ZKThemeStyle style = themeStyle();
    setThemeStyle(ZKThemeStyleLight);
    copyLinkAndFinish(activity, topicURL_);
    setThemeStyle(style);
    return;
  }
  const bool done = performWebpageActivity(activity, topicURL_, [this](LXWeixinShareManager& weixin) {
    return weixin.sharingRequestForURL(topicURL_, topicTitle_, topicDescription_, nullptr);
  });
  // False means that the webpage helper did not take the activity, so the base class gets its
  // turn.
  if (!done) LXActivityItemSource::performActivity(activity);
}
