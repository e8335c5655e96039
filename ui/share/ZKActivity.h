#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

class ZKActivity;

// How an item's preparation for an activity went; the sheet acts on it.
using ZKActivityPreparationResult = uint64_t;
enum : ZKActivityPreparationResult {
  ZKActivityPreparationResultReady = 0,
  // The item is still working (a sign-in prompt, an authorisation) and calls
  // back later with Ready or Impossible. Valid only as an immediate answer.
  ZKActivityPreparationResultPending = 1,
  ZKActivityPreparationResultImpossible = 2,
};
using ZKActivityPreparationHandler = std::function<void(ZKActivityPreparationResult result)>;

// The activity types item sources compare against; each value is its own name.
inline constexpr const char* ZKActivityTypePostToHalvik = "ZKActivityTypePostToHalvik";
inline constexpr const char* ZKActivityTypePostToSinaWeibo = "ZKActivityTypePostToSinaWeibo";
inline constexpr const char* ZKActivityTypePostToWeChatMoments = "ZKActivityTypePostToWeChatMoments";
inline constexpr const char* ZKActivityTypePostToWeChat = "ZKActivityTypePostToWeChat";
inline constexpr const char* ZKActivityTypeCopyToPasteboard = "ZKActivityTypeCopyToPasteboard";

// The thing being shared: an activity hands it all real work. Each default
// body stands for "not implemented": the item takes no activity, needs no
// preparation, has no controller, and performing ends the activity unsuccessfully.
class ZKActivityItemSource : public NSObject {
 public:
  // Asked when the sheet is made and again before preparing.
  virtual bool canPerformActivity(const ZKActivity& /*activity*/) const { return false; }
  // Ready or Impossible at once, or Pending and later exactly one call of
  // `completion` on the main thread with Ready or Impossible.
  virtual ZKActivityPreparationResult prepareForActivity(ZKActivity& /*activity*/,
                                                         ZKActivityPreparationHandler /*completion*/) {
    return ZKActivityPreparationResultReady;
  }
  // A compose sheet the share sheet presents once it is gone, or nullptr.
  virtual Ref<UIViewController> activityViewControllerForActivity(ZKActivity& /*activity*/) { return nullptr; }
  // Carries the activity out without a controller and ends it.
  virtual void performActivity(ZKActivity& activity);
};

// Told when an activity it observes finishes.
class ZKActivityObserving {
 public:
  virtual ~ZKActivityObserving() = default;
  virtual void activityDidFinish(ZKActivity& activity, bool completed) = 0;
};

// One sharing target of the share sheet. It does nothing by itself: it lets
// its single item source say whether it applies and prepare, then hands out
// the item's controller or asks the item to perform. Main thread only.
class ZKActivity : public NSObject {
 public:
  ZKActivity(const ZKActivity&) = delete;
  ZKActivity& operator=(const ZKActivity&) = delete;

  // "" for an activity without a type; such an activity is never excluded.
  virtual std::string activityType() const { return ""; }
  virtual std::string activityTitle() const = 0;
  virtual Ref<UIImage> activityImage() const = 0;

  // Exactly one item, an item source that takes this activity.
  bool canPerformWithActivityItems(const std::vector<Ref<NSObject>>& items) const;
  // Lets the item prepare; Pending means `completion` follows. The callback
  // holds this activity and the item weakly: once either is gone it does nothing.
  // A value other than Ready, Pending or Impossible here, or other than Ready
  // or Impossible later, is a programming error and stops the process.
  ZKActivityPreparationResult prepareWithActivityItems(const std::vector<Ref<NSObject>>& items,
                                                       ZKActivityPreparationHandler completion);
  // The prepared item's controller for this activity, or nullptr.
  Ref<UIViewController> activityViewController();
  // Asks the prepared item to perform; without one the activity ends at once, unsuccessfully.
  void performActivity();
  // Drops the prepared item (the activity can be prepared again), then tells
  // the observers, in the order they were added.
  void activityDidFinish(bool completed);

  // The share sheet that last prepared this activity, while it lives.
  Ref<UIViewController> sheet() const { return sheet_.lock(); }
  void setSheet(Weak<UIViewController> sheet) { sheet_ = std::move(sheet); }

  // The item that prepared successfully and has not finished yet.
  const Ref<ZKActivityItemSource>& preparedActivityItemSource() const { return prepared_; }

  // Held weakly; those that adopt ZKActivityObserving are told of the end.
  // Changes are announced to key-value observers of "observers".
  std::vector<Ref<NSObject>> observers() const;
  void addActivityObserver(const Ref<NSObject>& observer);
  void removeActivityObserver(const Ref<NSObject>& observer);
  Value valueForKey(const std::string& key) const override;

 protected:
  ZKActivity() = default;

 private:
  Ref<ZKActivityItemSource> prepared_;
  std::vector<Weak<NSObject>> observers_;
  Weak<UIViewController> sheet_;
};

// The five vendor activities, in the order the sheet offers them.
class ZKPostToHalvikActivity : public ZKActivity {
 public:
  std::string activityType() const override { return ZKActivityTypePostToHalvik; }
  std::string activityTitle() const override;
  Ref<UIImage> activityImage() const override;
};

class ZKPostToSinaWeiboActivity : public ZKActivity {
 public:
  std::string activityType() const override { return ZKActivityTypePostToSinaWeibo; }
  std::string activityTitle() const override;
  Ref<UIImage> activityImage() const override;
};

class ZKPostToWeChatActivity : public ZKActivity {
 public:
  std::string activityType() const override { return ZKActivityTypePostToWeChat; }
  std::string activityTitle() const override;
  Ref<UIImage> activityImage() const override;
};

class ZKPostToWeChatMomentsActivity : public ZKPostToWeChatActivity {
 public:
  std::string activityType() const override { return ZKActivityTypePostToWeChatMoments; }
  std::string activityTitle() const override;
  Ref<UIImage> activityImage() const override;
};

class ZKCopyToPasteboardActivity : public ZKActivity {
 public:
  std::string activityType() const override { return ZKActivityTypeCopyToPasteboard; }
  std::string activityTitle() const override;
  // A template: the sheet tints it.
  Ref<UIImage> activityImage() const override;
};

// The vendor activities as the sheet lists them.
class ZKVendorActivities {
 public:
  ZKVendorActivities() = delete;
  using Maker = std::function<Ref<ZKActivity>()>;
  // Halvik, Weibo, WeChat moments, WeChat, copy link.
  static const std::vector<std::string>& vendorActivityTypes();
  static const std::map<std::string, Maker>& dictionaryOfClassesForVendorActivities();
  // New instances on every call, in the order of vendorActivityTypes.
  static std::vector<Ref<ZKActivity>> instantiatedVendorActivities();
};

// The kit's own texts: the "Zorakit" table of the main bundle, "" when a key is missing.
std::string zk_kitLocalizedString(const std::string& key);
