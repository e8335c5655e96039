#include "ui/share/ZKActivity.h"

#include "platform/foundation/NSBundle.h"
#include "ui/share/LXActivityItemSource.h"

std::vector<Ref<UIActivity>> ZKActivity::kitActivities() {
  const std::pair<const char*, const char*> kinds[] = {
      {ZKActivityTypePostToHalvik, "Halvik"},
      {ZKActivityTypePostToSinaWeibo, "Weibo"},
      {ZKActivityTypePostToWeChat, "WeChat"},
      {ZKActivityTypePostToWeChatMoments, "Moments"},
      {ZKActivityTypeCopyToPasteboard, "Copy Link"},
  };
  std::vector<Ref<UIActivity>> activities;
  for (const auto& [type, title] : kinds)
    activities.push_back(std::make_shared<ZKActivity>(type, NSBundle::mainBundle()->localizedStringForKey(title, "")));
  return activities;
}

Ref<LXActivityItemSource> ZKActivity::itemAmong(const std::vector<Ref<NSObject>>& items) {
  for (const Ref<NSObject>& item : items)
    if (auto source = std::dynamic_pointer_cast<LXActivityItemSource>(item)) return source;
  return nullptr;
}

bool ZKActivity::canPerformWithActivityItems(const std::vector<Ref<NSObject>>& items) const {
  Ref<LXActivityItemSource> item = itemAmong(items);
  return item && item->canPerformActivity(*this);
}

void ZKActivity::prepareWithActivityItems(const std::vector<Ref<NSObject>>& items) { item_ = itemAmong(items); }

Ref<UIViewController> ZKActivity::activityViewController() {
  return item_ ? item_->activityViewControllerForActivity(*this) : nullptr;
}

void ZKActivity::performActivity() {
  if (!item_) return activityDidFinish(false);
  // The item may be the only owner of what it finishes with; keep it for the call.
  Ref<LXActivityItemSource> item = item_;
  item->performActivity(*this);
}
