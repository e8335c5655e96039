#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/ZKActivity.h"
#include "ui/share/ZKActivityView.h"

// The kit's share sheet: the activities that apply to one item, an optional
// title and description, and on a phone a cancel button. A phone slides it up
// over a dim; a tablet shows it in its popover. A chosen activity prepares
// through the item while the sheet waits; once ready the sheet goes, then
// presents the activity's controller on the front-most controller or lets the
// activity perform. Nothing is reported back to the caller.
class ZKActivityViewController : public UIViewController,
                                 public _ZKActivityListViewDelegate,
                                 public UIViewControllerTransitioningDelegate,
                                 public ZKPresentationHooks {
 public:
  // nullptr when no activity applies to the items. Nil vendor activities mean
  // the five vendor ones; an empty list means none.
  static Ref<ZKActivityViewController> create(std::vector<Ref<NSObject>> items);
  static Ref<ZKActivityViewController> create(std::vector<Ref<NSObject>> items,
                                              std::optional<std::string> activityTitle,
                                              std::optional<std::string> activityDescription);
  static Ref<ZKActivityViewController> create(std::vector<Ref<NSObject>> items,
                                              std::optional<std::string> activityTitle,
                                              std::optional<std::string> activityDescription,
                                              std::optional<std::vector<Ref<ZKActivity>>> vendorActivities,
                                              std::vector<Ref<ZKActivity>> applicationActivities,
                                              std::vector<std::string> excludedActivityTypes);
  // Made through create only.
  ZKActivityViewController() = default;
  ZKActivityViewController(const ZKActivityViewController&) = delete;
  std::string className() const override { return "ZKActivityViewController"; }

  const std::vector<Ref<NSObject>>& activityItems() const { return items_; }
  const std::optional<std::string>& activityTitle() const { return title_; }
  const std::optional<std::string>& activityDescription() const { return description_; }
  const std::vector<Ref<ZKActivity>>& vendorActivities() const { return vendorActivities_; }
  const std::vector<Ref<ZKActivity>>& applicationActivities() const { return applicationActivities_; }
  const std::vector<std::string>& excludedActivityTypes() const { return excludedTypes_; }
  const std::vector<Ref<ZKActivity>>& availableActivities() const { return availableActivities_; }
  std::vector<std::string> availableActivityTypes() const;

  // 0 (inherit) until set; a new value restyles the loaded sheet at once.
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // Tablet: the popover holding the sheet, made on first use and the same
  // until it is dismissed. Phone: nullptr.
  Ref<UIPopoverController> popoverController();
  // Presented, or showing in its popover.
  bool isShown() const;

  // Chooses an offered activity as a tap on its tile does; false when none of
  // that type is offered or the sheet takes no taps now.
  bool performActivityOfType(const std::string& type);
  // The types that were launched from this sheet, in order (at most one).
  const std::vector<std::string>& performedActivityTypes() const { return performed_; }
  // Whether the sheet takes taps: not while a preparation is pending, nor
  // once a ready activity dismisses it.
  bool acceptsSelections() const;

  const Ref<_ZKActivityView>& activityView() const { return activityView_; }
  // Phone only.
  const Ref<UIView>& backgroundView() const { return backgroundView_; }
  const Ref<UIView>& contentView() const { return contentView_; }
  const Ref<NSLayoutConstraint>& contentViewVerticalLayoutConstraint() const { return verticalConstraint_; }
  void setContentViewVerticalLayoutConstraint(const Ref<NSLayoutConstraint>& constraint);
  const Ref<UITapGestureRecognizer>& backgroundViewTapGestureRecognizer() const { return backgroundTap_; }

  // The front-most controller of the front-most visible normal-level window
  // of the main screen (a share sheet gives way to its ancestor), or nullptr.
  static Ref<UIViewController> activityPresenterOnScreen();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;

  void activityListViewDidSelectActivity(_ZKActivityListView& listView, ZKActivity& activity) override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController& presented,
                                                                                     UIViewController& presenting,
                                                                                     UIViewController& source) override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController& dismissed) override;

 private:
  using PresenterHandler = std::function<void(const Ref<UIViewController>& presenter)>;
  void themeStyleDidChange();
  void prepareActivity(ZKActivity& activity, ZKActivityPreparationHandler handler);
  void dismissActivityViewControllerAnimated(bool animated, PresenterHandler handler);
  void handleBackgroundViewTap();
  void didClickCancellationButton();
  void launch(ZKActivity& activity, const Ref<UIViewController>& presenter);

  std::vector<Ref<NSObject>> items_;
  std::optional<std::string> title_;
  std::optional<std::string> description_;
  std::vector<Ref<ZKActivity>> vendorActivities_;
  std::vector<Ref<ZKActivity>> applicationActivities_;
  std::vector<std::string> excludedTypes_;
  std::vector<Ref<ZKActivity>> availableActivities_;
  ZKThemeStyle themeStyle_ = ZKThemeStyleDefault;

  Ref<UIView> backgroundView_;
  Ref<UIView> contentView_;
  Ref<UITapGestureRecognizer> backgroundTap_;
  Ref<NSLayoutConstraint> verticalConstraint_;
  Ref<_ZKActivityView> activityView_;
  Ref<UIPopoverController> popoverController_;
  bool pending_ = false;
  bool launching_ = false;
  std::vector<std::string> performed_;
};

// The sheet's own slide from the bottom over the dim, and back.
class _ZKActivityViewControllerCoverVerticalAnimatedTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;
};
