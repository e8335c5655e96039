/*
 * Declares the search screen and the animation that brings it in and out. The controller owns the
 * search view, acts as its delegate and hands that view's toolbar to the page transition. The
 * transition class only sets the choices its base asks for: the toolbar status to take and whether
 * the search field gets the focus.
 */
#pragma once

#include "library/LXPurchasedSearchView.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIViewController.h"
#include "shell/root/LXScreenCapabilities.h"
#include "library/LXPurchasedPageTransitioning.h"

// The search screen's way in from the purchased screen and back: its toolbar
// turns into the search field, which takes the keyboard once the push ends.
class _LXPurchasedSearchViewController_AnimatedTransitioning : public LXPurchasedPageTransitioning {
 public:
  using LXPurchasedPageTransitioning::LXPurchasedPageTransitioning;
  // Both factories name this class as the template argument, so the object made carries the two
  // overrides below.
  static Ref<_LXPurchasedSearchViewController_AnimatedTransitioning> forwardTransitioning() {
    return ZKAnimatedTransitioning::forwardTransitioning<_LXPurchasedSearchViewController_AnimatedTransitioning>();
  }
  static Ref<_LXPurchasedSearchViewController_AnimatedTransitioning> inverseTransitioning() {
    return ZKAnimatedTransitioning::inverseTransitioning<_LXPurchasedSearchViewController_AnimatedTransitioning>();
  }

 protected:
  uint64_t pushedStatus() const override { return LXPurchasedToolbarStatusSearching; }
  bool focusesSearchBarAfterPush() const override { return true; }
};

// The search over the purchased works, pushed by the purchased screen for
// each search; only "Cancel" leaves it. Its bottom follows the keyboard.
// Main thread only.
class LXPurchasedSearchViewController : public UIViewController,
                                        public LXPurchasedSearchViewDelegate,
                                        public LXNavigationTransitionProviding,
                                        public LXPurchasedPushedScreen {
 public:
  static constexpr const char* kClassName = "LXPurchasedSearchViewController";

  // The way to get a usable screen: the default constructor alone leaves the members null. The
  // default argument is evaluated anew on each call.
  static Ref<LXPurchasedSearchViewController> initWithNibName(
      LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext());
  LXPurchasedSearchViewController() = default;
  ~LXPurchasedSearchViewController() override;

  const Ref<LXPurchasedSearchView>& purchasedSearchView() const { return purchasedSearchView_; }
  const Ref<NSLayoutConstraint>& bottomLayoutConstraint() const { return bottomLayoutConstraint_; }
  // Answers one key itself and leaves the rest to the base class.
  Ref<NSObject> objectValueForKey(const std::string& key) const override {
    return key == "purchasedSearchView" ? Ref<NSObject>(purchasedSearchView_) : UIViewController::objectValueForKey(key);
  }
  std::string className() const override { return kClassName; }
  // Dereferences the search view, so it may be called only after initWithNibName has built the
  // screen.
  LXPurchasedToolbar& pushedToolbar() override { return *purchasedSearchView_->toolbar(); }

  // --- LXPurchasedSearchViewDelegate
  void purchasedSearchViewDidClickToolbarCancellationButton(LXPurchasedSearchView& view, UIButton& button) override;
  bool purchasedSearchViewShouldStartLoadURL(LXPurchasedSearchView& view, const std::string& url,
                                             UIWebViewNavigationType type) override;

  // --- LXNavigationTransitionProviding
  Ref<UIViewControllerAnimatedTransitioning> lx_navigationControllerAnimationController(
      UINavigationController& navigation, UINavigationControllerOperation operation, UIViewController& from,
      UIViewController& to) override;
  // Refuses the edge swipe, which would otherwise pop the screen without the toolbar's button.
  bool lx_interactivePopGestureRecognizerShouldBegin() override { return false; }

  // The keyboard's frame change (public for tests).
  void keyboardWillChangeFrame(const NSNotification& notification);

 private:
  void setUp(LXPurchasedLibraryRequests requests);

  // Null until setUp; afterwards shared with the root view that shows it.
  Ref<LXPurchasedSearchView> purchasedSearchView_;
  // Its constant is zero or negative: minus the height that the keyboard covers.
  Ref<NSLayoutConstraint> bottomLayoutConstraint_;
  // Token of the keyboard observer, needed to unregister in the destructor.
  Ref<NSObject> keyboardObservation_;
};
