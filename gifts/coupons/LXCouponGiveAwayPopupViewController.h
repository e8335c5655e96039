#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDynamicAnimator.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "shell/app/LXShellNeighbours.h"
#include "ui/bars/ZKAttachmentBehavior.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"

class LXAccountPrimaryButton;

// The card: its buttons take touches in their whole frames, also where they
// stick out of it.
class _LXCouponGiveAwayViewController_ContentView : public UIView {
 public:
  using UIView::UIView;
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return "_LXCouponGiveAwayViewController_ContentView"; }
};

// The round close cross with a one-pixel border.
class _LXCouponGiveAwayViewController_CancellationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  _LXCouponGiveAwayViewController_CancellationButton();
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXCouponGiveAwayViewController_CancellationButton"; }
};

// The give-away popup the app shell presents after a plain launch: a 270 × 378
// card with the server's picture falls in over a dimmed screen and snaps to
// the centre; it can be dragged on a spring and flung off the screen, which
// dismisses the popup. Its confirmation opens the available coupons once the
// popup has gone. Main thread only.
class LXCouponGiveAwayPopupViewController : public LXCouponGiveAwayViewController,
                                            public UIViewControllerTransitioningDelegate,
                                            public UIGestureRecognizerDelegate,
                                            public ZKPresentationHooks {
 public:
  static constexpr CGSize kCardSize{270, 378};
  // How far, as a share of the screen's width, a drag must go to throw the card.
  static constexpr double kThrowDistanceRatio = 0.2;

  void initWithImage(const Ref<UIImage>& image) override;
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override;

  // nullptr until the view is loaded.
  const Ref<UIView>& backgroundView() const { return _backgroundView; }
  const Ref<_LXCouponGiveAwayViewController_ContentView>& contentView() const { return _contentView; }
  const Ref<UIImageView>& imageView() const { return _imageView; }
  const Ref<UIView>& imageViewShadowOverlayView() const { return _imageViewShadowOverlayView; }
  const Ref<UIView>& cancellationButtonShadowOverlayView() const { return _cancellationButtonShadowOverlayView; }
  const Ref<_LXCouponGiveAwayViewController_CancellationButton>& cancellationButton() const {
    return _cancellationButton;
  }
  const Ref<LXAccountPrimaryButton>& confirmationButton() const { return _confirmationButton; }
  const Ref<UIPanGestureRecognizer>& contentViewPanGestureRecognizer() const { return _contentViewPanGestureRecognizer; }
  const Ref<UIDynamicAnimator>& dynamicAnimator() const { return _dynamicAnimator; }
  // While the card is dragged; while it flies after a throw.
  const Ref<ZKAttachmentBehavior>& attachmentBehavior() const { return _attachmentBehavior; }
  Ref<UIDynamicItemBehavior> dynamicItemBehavior() const { return _dynamicItemBehavior.lock(); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  std::string className() const override { return kClassName; }

  // UIViewControllerTransitioningDelegate
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController& presented,
                                                                                   UIViewController& presenting,
                                                                                   UIViewController& source) override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController& dismissed) override;
  // UIGestureRecognizerDelegate
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

  void _handleContentViewPanGestureRecognizer(UIPanGestureRecognizer& recognizer);
  void _didClickCancellationButton();
  void _didClickConfirmationButton();
  // The transition's half in either direction; it completes `transition`.
  void animateTransition(ZKAnimatedTransitioning& transition);

 private:
  void _themeStyleDidChange();
  void snapCardTo(CGPoint point, std::optional<double> damping);
  void throwCard(CGPoint velocity, double angularVelocity);

  ZKThemeStyle themeStyle_ = 0;
  Ref<UIView> _backgroundView;
  Ref<_LXCouponGiveAwayViewController_ContentView> _contentView;
  Ref<UIView> _imageViewShadowOverlayView;
  Ref<UIView> _cancellationButtonShadowOverlayView;
  Ref<UIImageView> _imageView;
  Ref<_LXCouponGiveAwayViewController_CancellationButton> _cancellationButton;
  Ref<LXAccountPrimaryButton> _confirmationButton;
  Ref<UITapGestureRecognizer> _backgroundViewTapGestureRecognizer;
  Ref<UIPanGestureRecognizer> _contentViewPanGestureRecognizer;
  Ref<UIDynamicAnimator> _dynamicAnimator;
  Ref<ZKAttachmentBehavior> _attachmentBehavior;
  Weak<UIDynamicItemBehavior> _dynamicItemBehavior;
  bool thrownCardDismissed_ = false;
};

// The popup's presentation: the dim fades in as the card snaps in from above;
// the dismissal fades it out as the card drops out below (unless thrown).
class _LXCouponGiveAwayViewController_CoverVerticalAnimatedTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;
};

// Registers the popup under the give-away's class name.
void LXCouponGiveAwayRegisterNeighbours();
