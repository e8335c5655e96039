#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "ui/look/ZKThemeStyle.h"

// The capsule "reload" button of screens that can fail to load: "ic_refresh"
// (or another icon of the same design, such as the empty cart's "ic_store")
// beside the localised title of `titleKey` (the key itself when untranslated),
// blue on white, or on near-black in dark, with a one-pixel border. Its
// intrinsic size is the device's, whatever the title.
class LXScreenRefreshButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<LXScreenRefreshButton> create(const std::string& titleKey, CGRect frame = CGRectZero,
                                           std::string imageName = "ic_refresh");
  LXScreenRefreshButton(const std::string& titleKey, CGRect frame, std::string imageName = "ic_refresh");

  const std::string& titleKey() const { return titleKey_; }

  CGSize intrinsicContentSize() const override;
  // The corner radius is half the height, to the nearest point.
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXScreenRefreshButton"; }

 private:
  std::string titleKey_;
  std::string imageName_;
};
