/*
 * Runs a sharing target from the check that it applies to its end, leaving the work to the single
 * item source. An item that prepares with Ready, at once or later, is held in `prepared_`;
 * activityViewController and performActivity work only from there, so preparation has to come
 * first. Finishing clears that field and tells the weakly held observers. The rest supplies the
 * vendor activities with their texts, images and order, and looks up the kit's localized strings.
 */
#include "ui/share/ZKActivity.h"

#include <algorithm>

#include "foundation/ZKFatal.h"
#include "platform/foundation/NSBundle.h"

namespace {

// The one item source among `items`, or nullptr when there is not exactly one.
Ref<ZKActivityItemSource> zk_soleActivityItemSource(const std::vector<Ref<NSObject>>& items) {
  // No items or two items give nullptr, and so does a single object that is not an item source,
  // through the failed cast.
  if (items.size() != 1) return nullptr;
  return std::dynamic_pointer_cast<ZKActivityItemSource>(items[0]);
}

// AlwaysOriginal keeps the colours of the image, while AlwaysTemplate uses only its shape and
// takes the tint. A name without an image gives nullptr.
Ref<UIImage> zk_vendorActivityImage(const char* name, UIImageRenderingMode mode) {
  Ref<UIImage> image = UIImage::imageNamed(name);
  return image ? image->imageWithRenderingMode(mode) : nullptr;
}

}  // namespace

std::string zk_kitLocalizedString(const std::string& key) {
  // The bundle answers a missing key with the key itself unless given a default: this one stands for "none".
  static constexpr const char* kMissing = "\x01ZKMissingKitText";
  // Passing a default of its own tells a missing key from a text that happens to equal its key:
  // the first becomes "", the second is returned as it is.
  std::string text = NSBundle::mainBundle()->localizedStringForKey(key, kMissing, "Zorakit");
  return text == kMissing ? std::string() : text;
}

void ZKActivityItemSource::performActivity(ZKActivity& activity) { activity.activityDidFinish(false); }

bool ZKActivity::canPerformWithActivityItems(const std::vector<Ref<NSObject>>& items) const {
  Ref<ZKActivityItemSource> item = zk_soleActivityItemSource(items);
  return item && item->canPerformActivity(*this);
}

ZKActivityPreparationResult ZKActivity::prepareWithActivityItems(const std::vector<Ref<NSObject>>& items,
                                                                 ZKActivityPreparationHandler completion) {
  Ref<ZKActivityItemSource> item = zk_soleActivityItemSource(items);
  // The sheet never offers such an activity: canPerformWithActivityItems refuses the same items.
  if (!item) return ZKActivityPreparationResultReady;
  // Asked again here because the answer may have changed since the sheet was made.
  if (!item->canPerformActivity(*this)) return ZKActivityPreparationResultImpossible;
  // Weak references let the item store the callback without keeping itself or the activity alive
  // through it.
  Weak<ZKActivity> weakActivity = weakSelfAs<ZKActivity>();
  Weak<ZKActivityItemSource> weakItem = item;
  const ZKActivityPreparationResult result = item->prepareForActivity(
      *this, [weakActivity, weakItem, completion = std::move(completion)](ZKActivityPreparationResult value) {
        Ref<ZKActivity> activity = weakActivity.lock();
        Ref<ZKActivityItemSource> source = weakItem.lock();
        if (!activity || !source) return;
        // The item is stored before `completion` runs, so the completion can ask for the
        // controller or perform straight away. Impossible leaves `prepared_` as it was but is
        // still passed on.
        if (value == ZKActivityPreparationResultReady) {
          activity->prepared_ = source;
        } else if (value != ZKActivityPreparationResultImpossible) {
          // Pending ends here as well: it is valid as an immediate result, not as a late one.
          ZKFatal("Unrecognized preparation result value %lu.", static_cast<unsigned long>(value));
        }
        if (completion) completion(value);
      });
  // Any other immediate answer is the caller's to judge.
  if (result == ZKActivityPreparationResultReady) prepared_ = item;
  // An immediate result is only returned; this method does not call `completion` for it. After
  // Pending, `prepared_` is set once the callback brings Ready.
  return result;
}

Ref<UIViewController> ZKActivity::activityViewController() {
  // The local reference keeps the item alive during the call, even if the activity finishes inside
  // it.
  Ref<ZKActivityItemSource> item = prepared_;
  return item ? item->activityViewControllerForActivity(*this) : nullptr;
}

void ZKActivity::performActivity() {
  // The item may finish (and so be dropped) inside the call: keep it for its length.
  Ref<ZKActivityItemSource> item = prepared_;
  if (!item) return activityDidFinish(false);
  item->performActivity(*this);
}

void ZKActivity::activityDidFinish(bool completed) {
  // Cleared before the observers are told, so one that prepares the activity again from its
  // callback does not lose the new item.
  prepared_.reset();
  // observers() returns a separate list of strong references, so observers may add or remove
  // themselves, or be released elsewhere, while the loop runs. Those that do not adopt
  // ZKActivityObserving are skipped.
  for (const Ref<NSObject>& observer : observers())
    if (auto* observing = dynamic_cast<ZKActivityObserving*>(observer.get()))
      observing->activityDidFinish(*this, completed);
}

std::vector<Ref<NSObject>> ZKActivity::observers() const {
  std::vector<Ref<NSObject>> live;
  // Expired entries are passed over but stay in `observers_`, since this method is const; the next
  // successful add clears them out.
  for (const Weak<NSObject>& observer : observers_)
    if (Ref<NSObject> object = observer.lock()) live.push_back(std::move(object));
  return live;
}

void ZKActivity::addActivityObserver(const Ref<NSObject>& observer) {
  if (!observer) return;
  // Adding an observer twice keeps its first place in the order and announces no change.
  for (const Weak<NSObject>& existing : observers_)
    if (existing.lock() == observer) return;
  changeValueForKey("observers", [&] {
    // Both the clean-up and the insertion happen inside the announced change.
    std::erase_if(observers_, [](const Weak<NSObject>& existing) { return existing.expired(); });
    observers_.push_back(observer);
  });
}

void ZKActivity::removeActivityObserver(const Ref<NSObject>& observer) {
  auto held = std::find_if(observers_.begin(), observers_.end(),
                           [&](const Weak<NSObject>& existing) { return existing.lock() == observer; });
  // Removing an observer that was never added announces nothing.
  if (held == observers_.end()) return;
  changeValueForKey("observers", [&] { observers_.erase(held); });
}

Value ZKActivity::valueForKey(const std::string& key) const {
  // Answers the number of live observers, not the list: with three added and one since released,
  // the value is 2.
  if (key == "observers") return Value(static_cast<uint64_t>(observers().size()));
  return NSObject::valueForKey(key);
}

std::string ZKPostToHalvikActivity::activityTitle() const {
  return zk_kitLocalizedString("ZKPostToHalvikActivity.activityTitle");
}
Ref<UIImage> ZKPostToHalvikActivity::activityImage() const {
  return zk_vendorActivityImage("ic_halvik_broadcast", UIImageRenderingModeAlwaysOriginal);
}

std::string ZKPostToSinaWeiboActivity::activityTitle() const {
  return zk_kitLocalizedString("ZKPostToSinaWeiboActivity.activityTitle");
}
Ref<UIImage> ZKPostToSinaWeiboActivity::activityImage() const {
  return zk_vendorActivityImage("ic_sina_weibo", UIImageRenderingModeAlwaysOriginal);
}

std::string ZKPostToWeChatActivity::activityTitle() const {
  return zk_kitLocalizedString("ZKPostToWeChatActivity.activityTitle");
}
Ref<UIImage> ZKPostToWeChatActivity::activityImage() const {
  return zk_vendorActivityImage("ic_wechat", UIImageRenderingModeAlwaysOriginal);
}

// This class derives from the WeChat activity, so a cast to that type matches both; activityType()
// tells them apart.
std::string ZKPostToWeChatMomentsActivity::activityTitle() const {
  return zk_kitLocalizedString("ZKPostToWeChatMomentsActivity.activityTitle");
}
Ref<UIImage> ZKPostToWeChatMomentsActivity::activityImage() const {
  return zk_vendorActivityImage("ic_wechat_moments", UIImageRenderingModeAlwaysOriginal);
}

std::string ZKCopyToPasteboardActivity::activityTitle() const {
  return zk_kitLocalizedString("ZKCopyToPasteboardActivity.activityTitle");
}
Ref<UIImage> ZKCopyToPasteboardActivity::activityImage() const {
  return zk_vendorActivityImage("ic_link", UIImageRenderingModeAlwaysTemplate);
}

// This list sets the order of the activities. A new one needs an entry here and a maker in the
// dictionary below.
const std::vector<std::string>& ZKVendorActivities::vendorActivityTypes() {
  static const std::vector<std::string> types = {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                                 ZKActivityTypePostToWeChatMoments, ZKActivityTypePostToWeChat,
                                                 ZKActivityTypeCopyToPasteboard};
  return types;
}

// The map sorts by key, which would put the pasteboard activity first, so it serves for lookup and
// not for order.
const std::map<std::string, ZKVendorActivities::Maker>& ZKVendorActivities::dictionaryOfClassesForVendorActivities() {
  static const std::map<std::string, Maker> classes = {
      {ZKActivityTypePostToHalvik, [] { return Ref<ZKActivity>(std::make_shared<ZKPostToHalvikActivity>()); }},
      {ZKActivityTypePostToSinaWeibo, [] { return Ref<ZKActivity>(std::make_shared<ZKPostToSinaWeiboActivity>()); }},
      {ZKActivityTypePostToWeChatMoments,
       [] { return Ref<ZKActivity>(std::make_shared<ZKPostToWeChatMomentsActivity>()); }},
      {ZKActivityTypePostToWeChat, [] { return Ref<ZKActivity>(std::make_shared<ZKPostToWeChatActivity>()); }},
      {ZKActivityTypeCopyToPasteboard,
       [] { return Ref<ZKActivity>(std::make_shared<ZKCopyToPasteboardActivity>()); }},
  };
  return classes;
}

std::vector<Ref<ZKActivity>> ZKVendorActivities::instantiatedVendorActivities() {
  std::vector<Ref<ZKActivity>> activities;
  const auto& classes = dictionaryOfClassesForVendorActivities();
  for (const std::string& type : vendorActivityTypes()) {
    auto maker = classes.find(type);
    // A type without a maker is left out, not added as a null activity.
    if (maker != classes.end()) activities.push_back(maker->second());
  }
  return activities;
}
