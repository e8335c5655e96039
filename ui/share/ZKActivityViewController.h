#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIPopoverController.h"
#include "ui/look/ZKThemeStyle.h"

// The kit's share sheet: the kit's activities for the items (share items of
// LXActivityItemSource) and none of the system's. On a tablet it comes with a
// popover controller to show it in; elsewhere it is presented.
class ZKActivityViewController : public UIActivityViewController {
 public:
  static Ref<ZKActivityViewController> create(std::vector<Ref<NSObject>> items);
  std::string className() const override { return "ZKActivityViewController"; }

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }
  // nullptr on a phone, and once an activity was chosen or the sheet cancelled.
  const Ref<UIPopoverController>& popoverController() const { return popoverController_; }
  // Who presents an activity's compose sheet when the sheet was shown in its
  // popover (a popover has no presenting controller).
  void setActivityPresenter(const Ref<UIViewController>& presenter) { activityPresenter_ = presenter; }
  // Told the chosen activity type ("" for none) and whether it completed.
  void setCompletionHandler(std::function<void(const std::string& type, bool completed)> handler) {
    completion_ = std::move(handler);
  }

 protected:
  Ref<UIViewController> activityPresenter() override;
  void activityWasChosen(const std::string& type) override;

 private:
  void closePopover();

  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
  Ref<UIPopoverController> popoverController_;
  Weak<UIViewController> activityPresenter_;
  std::function<void(const std::string&, bool)> completion_;
};
