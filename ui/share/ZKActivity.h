#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIActivityViewController.h"

class LXActivityItemSource;

// The kit's own share activities.
inline constexpr const char* ZKActivityTypePostToHalvik = "ZKActivityTypePostToHalvik";
inline constexpr const char* ZKActivityTypePostToSinaWeibo = "ZKActivityTypePostToSinaWeibo";
inline constexpr const char* ZKActivityTypePostToWeChat = "ZKActivityTypePostToWeChat";
inline constexpr const char* ZKActivityTypePostToWeChatMoments = "ZKActivityTypePostToWeChatMoments";
inline constexpr const char* ZKActivityTypeCopyToPasteboard = "ZKActivityTypeCopyToPasteboard";

// One of the kit's activities on a share sheet. It does nothing itself: the
// sheet's share item says whether it applies, hands over a compose sheet for
// it, or performs it.
class ZKActivity : public UIActivity {
 public:
  ZKActivity(std::string type, std::string title) : type_(std::move(type)), title_(std::move(title)) {}
  // The five, in the order the sheet offers them, with their localised titles.
  static std::vector<Ref<UIActivity>> kitActivities();

  std::string activityType() const override { return type_; }
  std::string activityTitle() const override { return title_; }
  bool canPerformWithActivityItems(const std::vector<Ref<NSObject>>& items) const override;
  void prepareWithActivityItems(const std::vector<Ref<NSObject>>& items) override;
  Ref<UIViewController> activityViewController() override;
  void performActivity() override;

 private:
  static Ref<LXActivityItemSource> itemAmong(const std::vector<Ref<NSObject>>& items);

  std::string type_;
  std::string title_;
  Ref<LXActivityItemSource> item_;
};
