#pragma once

#include "library/LXPurchasedEditView.h"
#include "library/LXPurchasedPageTransitioning.h"
#include "platform/uikit/UIViewController.h"
#include "shell/root/LXScreenCapabilities.h"

// The batch download screen's way in from the purchased screen and back: its
// toolbar turns into the editing one (only "Cancel").
class _LXPurchasedEditViewController_AnimatedTransitioning : public LXPurchasedPageTransitioning {
 public:
  using LXPurchasedPageTransitioning::LXPurchasedPageTransitioning;
  static Ref<_LXPurchasedEditViewController_AnimatedTransitioning> forwardTransitioning() {
    return ZKAnimatedTransitioning::forwardTransitioning<_LXPurchasedEditViewController_AnimatedTransitioning>();
  }
  static Ref<_LXPurchasedEditViewController_AnimatedTransitioning> inverseTransitioning() {
    return ZKAnimatedTransitioning::inverseTransitioning<_LXPurchasedEditViewController_AnimatedTransitioning>();
  }

 protected:
  uint64_t pushedStatus() const override { return LXPurchasedToolbarStatusEditing; }
};

// Batch download: the user picks purchased works in the page and they go on
// the shelf, after which the screen pops with "Download Started". Loads its
// list when it comes on screen until a first page has answered. Main thread only.
class LXPurchasedEditViewController : public UIViewController,
                                      public LXPurchasedEditViewDelegate,
                                      public LXNavigationTransitionProviding,
                                      public LXPurchasedPushedScreen {
 public:
  static constexpr const char* kClassName = "LXPurchasedEditViewController";

  static Ref<LXPurchasedEditViewController> initWithNibName(
      LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext());
  LXPurchasedEditViewController() = default;

  const Ref<LXPurchasedEditView>& purchasedEditView() const { return purchasedEditView_; }
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override {
    return key == "purchasedEditView" ? Ref<NSObject>(purchasedEditView_) : UIViewController::objectValueForKey(key);
  }
  std::string className() const override { return kClassName; }
  LXPurchasedToolbar& pushedToolbar() override { return *purchasedEditView_->toolbar(); }

  // --- LXPurchasedEditViewDelegate
  void purchasedEditViewDidInitiateDownloading(LXPurchasedEditView& view,
                                               const LXOwnedListPageDriver::DownloadOutcome& outcome) override;
  void purchasedEditViewDidClickToolbarCancellationButton(LXPurchasedEditView& view, UIButton& button) override;
  bool purchasedEditViewShouldStartLoadURL(LXPurchasedEditView& view, const std::string& url,
                                           UIWebViewNavigationType type) override;

  // --- LXNavigationTransitionProviding
  Ref<UIViewControllerAnimatedTransitioning> lx_navigationControllerAnimationController(
      UINavigationController& navigation, UINavigationControllerOperation operation, UIViewController& from,
      UIViewController& to) override;
  bool lx_interactivePopGestureRecognizerShouldBegin() override { return false; }

 private:
  void setUp(LXPurchasedLibraryRequests requests);

  Ref<LXPurchasedEditView> purchasedEditView_;
};
