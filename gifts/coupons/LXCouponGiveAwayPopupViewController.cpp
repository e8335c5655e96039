/*
 * Presents a coupon picture as a card that drops in over a dimmed screen and can be dragged,
 * snapped back or thrown away. Two mechanisms run side by side: a dynamic animator moves the card,
 * while the animated transition fades the background and adds or removes the view. Snaps and drags
 * clear the animator's old behaviours before adding their own, so that two never pull at the card
 * together. A throw leaves a weak reference to its behaviour, which tells the dismissal to let the
 * card fly on instead of snapping it downwards.
 */
#include "gifts/coupons/LXCouponGiveAwayPopupViewController.h"

#include <cmath>
#include <limits>

#include "account/LXAccountFormControls.h"
#include "app/LXNeighbours.h"
#include "gifts/coupons/LXCouponListViewController.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIScreen.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kDimmingAlpha = 0.5;
constexpr double kPictureCornerRadius = 5;
constexpr double kShadowRadius = 2;
// The negative height moves the shadow up, so it shows above the top edge of its view.
constexpr CGSize kShadowOffset{0, -3};
// Used for the entry and the exit. A card let go after a short drag returns with the snap
// behaviour's own damping instead.
constexpr double kSnapDamping = 0.5;
constexpr double kThrowAngularResistance = 1.25;
// In UIKit a magnitude of 1 is an acceleration of 1000 points per second squared, so a thrown card
// gains about 700 points per second downwards in each second of flight.
constexpr double kThrowGravityMagnitude = 0.7;

constexpr uint32_t kPictureBackgroundLight = 0xE4ECEE;
constexpr uint32_t kPictureBackgroundDark = 0x222222;
constexpr uint32_t kCancellationBackgroundDark = 0x343535;
constexpr uint32_t kCancellationBorderDark = 0x222222;

double cancellationButtonSide() { return zk_deviceClassValue(35, 37); }
double confirmationButtonHeight() { return zk_deviceClassValue(45, 47); }

Ref<UIColor> shadowColor(bool dark) {
  return dark ? UIColor::colorWithRed(0, 0, 0, 0.2) : UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2);
}

Ref<UIImage> closeImage() { return UIImage::imageNamed("ic_close"); }

CGPoint centreOf(CGRect rect) { return {CGRectGetMidX(rect), CGRectGetMidY(rect)}; }

// Prepares a view that exists only for its shadow. It takes no touches, so the card's hit test
// passes over it. The opacity is full because the shadow colour already carries an alpha of 0.2.
void castShadow(UIView& caster) {
  caster.setUserInteractionEnabled(false);
  CALayer& layer = *caster.layer();
  layer.setShadowOpacity(1);
  layer.setShadowOffset(kShadowOffset);
  layer.setShadowRadius(kShadowRadius);
}

// The casters have no content of their own to cast a shadow, so the path gives the shadow its
// shape. It is made from the layer's current bounds and corner radius, and both must be settled
// before the call.
void setRoundedShadowPath(UIView& caster) {
  CALayer& layer = *caster.layer();
  CGPath path;
  path.addRoundedRect(layer.bounds(), layer.cornerRadius(), layer.cornerRadius());
  layer.setShadowPath(path);
}

}  // namespace

// --- The card and its buttons

UIView* _LXCouponGiveAwayViewController_ContentView::hitTest(CGPoint point, UIEvent* event) {
  // Goes from the frontmost child to the back and compares with the children's frames, not with
  // the card's bounds. That keeps the whole close button tappable, including the part that stands
  // out past the corner, where UIView's own test would refuse the point. The picture takes no
  // touches by default, so a point on it falls through to the card itself.
  const std::vector<Ref<UIView>> children = subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    UIView& child = **it;
    if (child.isUserInteractionEnabled() && !child.isHidden() &&
        child.alpha() >= std::numeric_limits<double>::epsilon() && CGRectContainsPoint(child.frame(), point))
      return &child;
  }
  return UIView::hitTest(point, event);
}

_LXCouponGiveAwayViewController_CancellationButton::_LXCouponGiveAwayViewController_CancellationButton()
    : UIButton(CGRectZero) {
  // The background image is a plain rectangle; clipping cuts it to the rounded corners set during
  // layout.
  setClipsToBounds(true);
}

// The constraints give this button only a centre, so its size comes from here. Without it the
// button would shrink to fit its glyph.
CGSize _LXCouponGiveAwayViewController_CancellationButton::intrinsicContentSize() const {
  return {cancellationButtonSide(), cancellationButtonSide()};
}

void _LXCouponGiveAwayViewController_CancellationButton::layoutSubviews() {
  UIButton::layoutSubviews();
  const double scale = UIScreen::mainScreen()->scale();
  // Worked out at each layout because it depends on the final height.
  const double radius = zk_capsuleCornerRadius(bounds().size.height, scale);
  zk_actionsInhibitor(*layer())->perform([radius, scale](CALayer& layer) {
    layer.setCornerRadius(radius);
    // One device pixel: at a scale of 3 the border is a third of a point wide.
    layer.setBorderWidth(1 / scale);
  });
}

void _LXCouponGiveAwayViewController_CancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIImage> background =
      zk_solidColorImageWithColor(dark ? LXAccountColorWithRGB(kCancellationBackgroundDark) : zk_whiteColor());
  // Both states get the same background, so a press shows only in the colour of the glyph.
  setBackgroundImage(background, UIControlStateNormal);
  setBackgroundImage(background, UIControlStateHighlighted);
  if (Ref<UIImage> glyph = closeImage()) {
    setImage(zk_tintedImageUsingColor(glyph, zk_blueColor()), UIControlStateNormal);
    setImage(zk_tintedImageUsingColor(glyph, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  }
  const ::CGColor border = (dark ? LXAccountColorWithRGB(kCancellationBorderDark) : zk_lightGrayColor())->CGColor();
  zk_actionsInhibitor(*layer())->perform([border](CALayer& layer) { layer.setBorderColor(border); });
}

// --- The popup

void LXCouponGiveAwayPopupViewController::initWithImage(const Ref<UIImage>& image) {
  LXCouponGiveAwayViewController::initWithImage(image);
  // With the custom style UIKit asks the transitioning delegate for the animations and leaves the
  // presenting screen in place, which is what shows through the dimmed background.
  setModalPresentationStyle(UIModalPresentationCustom);
  setTransitioningDelegate(selfAs<LXCouponGiveAwayPopupViewController>());
}

void LXCouponGiveAwayPopupViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  // Kept even when the view is not loaded yet: _themeStyleDidChange then returns early, and
  // viewDidLoad calls it again at its end.
  themeStyle_ = style;
  _themeStyleDidChange();
}

UIStatusBarStyle LXCouponGiveAwayPopupViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXCouponGiveAwayPopupViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  _themeStyleDidChange();
}

void LXCouponGiveAwayPopupViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<UIView>& root = view();
  root->setBackgroundColor(UIColor::clearColor());

  _backgroundView = UIView::create();
  _backgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(_backgroundView);

  // Unlike its subviews, the card keeps its autoresizing translation and gets no constraints. The
  // animator and the entry place it by its centre, and constraints on that position would pull it
  // back at the next layout.
  _contentView = std::make_shared<_LXCouponGiveAwayViewController_ContentView>(
      CGRectMake(0, 0, kCardSize.width, kCardSize.height));
  // Not rasterized: the platform's rasterizing clips to the card, and the
  // close button stands out past its corner.
  root->addSubview(_contentView);

  // The shadow needs a view of its own: the picture clips to its rounded corners, and clipping
  // would cut off its shadow too. The order of adding is the order of drawing, so this one must
  // come before the picture.
  _imageViewShadowOverlayView = UIView::create();
  _imageViewShadowOverlayView->setTranslatesAutoresizingMaskIntoConstraints(false);
  castShadow(*_imageViewShadowOverlayView);
  _imageViewShadowOverlayView->layer()->setCornerRadius(kPictureCornerRadius);
  _contentView->addSubview(_imageViewShadowOverlayView);

  // Also added before the picture, which therefore hides the part of this shadow that would fall
  // on it. The shadow shows only around the corner where the button stands out.
  _cancellationButtonShadowOverlayView = UIView::create();
  _cancellationButtonShadowOverlayView->setTranslatesAutoresizingMaskIntoConstraints(false);
  castShadow(*_cancellationButtonShadowOverlayView);
  _contentView->addSubview(_cancellationButtonShadowOverlayView);

  _imageView = UIImageView::create(image());
  _imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Aspect fill lets an image of other proportions run over the edges, so the clipping crops it as
  // well as rounding the corners.
  _imageView->setClipsToBounds(true);
  _imageView->setContentMode(UIViewContentModeScaleAspectFill);
  _imageView->layer()->setCornerRadius(kPictureCornerRadius);
  _contentView->addSubview(_imageView);

  // The controller owns the views and the views own these handlers, so a strong reference here
  // would keep the popup alive for ever.
  Weak<LXCouponGiveAwayPopupViewController> weak = weakSelfAs<LXCouponGiveAwayPopupViewController>();
  const Ref<UIResponder> target = selfAs<UIResponder>();
  _cancellationButton = std::make_shared<_LXCouponGiveAwayViewController_CancellationButton>();
  _cancellationButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  UIAccessibilitySetLabel(*_cancellationButton, lx_localizedString("Close"));
  _cancellationButton->addTarget(target, "_didClickCancellationButton:withEvent:", UIControlEventTouchUpInside,
                                 [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->_didClickCancellationButton();
                                 });
  _contentView->addSubview(_cancellationButton);

  _confirmationButton = std::make_shared<LXAccountPrimaryButton>(
      "_LXCouponGiveAwayViewController_ConfirmationButton", "LXCouponGiveAwayViewController.confirmationButton.title");
  _confirmationButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _confirmationButton->addTarget(target, "_didClickConfirmationButton:withEvent:", UIControlEventTouchUpInside,
                                 [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->_didClickConfirmationButton();
                                 });
  _contentView->addSubview(_confirmationButton);

  const CGSize card = _contentView->bounds().size;
  const Ref<UIImage> glyph = closeImage();
  // The close button is centred half a glyph inwards from the picture's top trailing corner. A
  // 12-point glyph puts the centre 6 points in from both edges, so a 35-point button reaches 11.5
  // points past them. Without a glyph the centre sits on the corner itself.
  const CGSize glyphSize = glyph ? glyph->size() : CGSizeZero;
  const double inset = LXLayoutConstants::sharedConstants()->pageInset();
  // Activated only after all the views were added, because constraints need a common ancestor.
  // Each shadow view copies the size and centre of the view it belongs to, so it follows without
  // any layout code.
  NSLayoutConstraint::activateConstraints({
      _backgroundView->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
      _backgroundView->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
      _backgroundView->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
      _backgroundView->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
      _imageViewShadowOverlayView->widthAnchor()->constraintEqualToAnchor(_imageView->widthAnchor()),
      _imageViewShadowOverlayView->heightAnchor()->constraintEqualToAnchor(_imageView->heightAnchor()),
      _imageViewShadowOverlayView->centerXAnchor()->constraintEqualToAnchor(_imageView->centerXAnchor()),
      _imageViewShadowOverlayView->centerYAnchor()->constraintEqualToAnchor(_imageView->centerYAnchor()),
      _cancellationButtonShadowOverlayView->widthAnchor()->constraintEqualToAnchor(_cancellationButton->widthAnchor()),
      _cancellationButtonShadowOverlayView->heightAnchor()->constraintEqualToAnchor(_cancellationButton->heightAnchor()),
      _cancellationButtonShadowOverlayView->centerXAnchor()->constraintEqualToAnchor(_cancellationButton->centerXAnchor()),
      _cancellationButtonShadowOverlayView->centerYAnchor()->constraintEqualToAnchor(_cancellationButton->centerYAnchor()),
      _imageView->widthAnchor()->constraintEqualToConstant(card.width),
      _imageView->heightAnchor()->constraintEqualToConstant(card.height),
      _imageView->centerXAnchor()->constraintEqualToAnchor(_contentView->centerXAnchor()),
      _imageView->centerYAnchor()->constraintEqualToAnchor(_contentView->centerYAnchor()),
      _cancellationButton->centerXAnchor()->constraintEqualToAnchor(_imageView->trailingAnchor(),
                                                                    -std::round(glyphSize.width * 0.5)),
      _cancellationButton->centerYAnchor()->constraintEqualToAnchor(_imageView->topAnchor(),
                                                                    std::round(glyphSize.height * 0.5)),
      _confirmationButton->leadingAnchor()->constraintEqualToAnchor(_imageView->leadingAnchor(), inset),
      _confirmationButton->trailingAnchor()->constraintEqualToAnchor(_imageView->trailingAnchor(), -inset),
      _confirmationButton->bottomAnchor()->constraintEqualToAnchor(_imageView->bottomAnchor(), -inset),
      _confirmationButton->heightAnchor()->constraintEqualToConstant(confirmationButtonHeight()),
  });

  // The recogniser sits on the background, which is a sibling of the card, so taps on the card do
  // not reach it and do not close the popup.
  _backgroundViewTapGestureRecognizer = std::make_shared<UITapGestureRecognizer>();
  _backgroundViewTapGestureRecognizer->setCancelsTouchesInView(false);
  _backgroundViewTapGestureRecognizer->setDelegate(selfAs<LXCouponGiveAwayPopupViewController>());
  _backgroundViewTapGestureRecognizer->addTarget("_handleBackgroundViewTapGestureRecognizer:",
                                                 [weak](UIGestureRecognizer& recognizer) {
                                                   auto self = weak.lock();
                                                   if (self && recognizer.state() == UIGestureRecognizerStateEnded)
                                                     self->dismissViewControllerAnimated(true);
                                                 });
  _backgroundView->addGestureRecognizer(_backgroundViewTapGestureRecognizer);

  _contentViewPanGestureRecognizer = std::make_shared<UIPanGestureRecognizer>();
  _contentViewPanGestureRecognizer->setCancelsTouchesInView(false);
  _contentViewPanGestureRecognizer->setDelegate(selfAs<LXCouponGiveAwayPopupViewController>());
  _contentViewPanGestureRecognizer->addTarget("_handleContentViewPanGestureRecognizer:",
                                              [weak](UIGestureRecognizer& recognizer) {
                                                if (auto self = weak.lock())
                                                  self->_handleContentViewPanGestureRecognizer(
                                                      static_cast<UIPanGestureRecognizer&>(recognizer));
                                              });
  _contentView->addGestureRecognizer(_contentViewPanGestureRecognizer);

  // Behaviours work in the coordinates of this reference view, so the points given to them, such
  // as the pan's locations, must be measured in the root view.
  _dynamicAnimator = UIDynamicAnimator::create(root);
  // Comes last because it colours views made above.
  _themeStyleDidChange();
}

void LXCouponGiveAwayPopupViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!_contentView) return;
  // A shadow path does not follow its layer's size, so both paths are made anew after each layout.
  zk_actionsInhibitor(*_imageViewShadowOverlayView->layer())->perform([this](CALayer&) {
    setRoundedShadowPath(*_imageViewShadowOverlayView);
  });
  zk_actionsInhibitor(*_cancellationButtonShadowOverlayView->layer())->perform([this](CALayer& layer) {
    // The radius has to be set first, since the path is built from it.
    layer.setCornerRadius(std::round(layer.bounds().size.height * 0.5));
    setRoundedShadowPath(*_cancellationButtonShadowOverlayView);
  });
}

void LXCouponGiveAwayPopupViewController::_themeStyleDidChange() {
  if (!isViewLoaded() || !_contentView) return;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  // The dimming is part of the colour, which leaves the view's own alpha free for the fade: at
  // alpha 1 the screen behind is darkened by half.
  _backgroundView->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(kDimmingAlpha));
  _contentView->setBackgroundColor(UIColor::clearColor());
  const ::CGColor shadow = shadowColor(dark)->CGColor();
  for (const Ref<UIView>& caster : {_imageViewShadowOverlayView, _cancellationButtonShadowOverlayView})
    zk_actionsInhibitor(*caster->layer())->perform([shadow](CALayer& layer) { layer.setShadowColor(shadow); });
  // Seen where the image is missing or transparent.
  _imageView->setBackgroundColor(LXAccountColorWithRGB(dark ? kPictureBackgroundDark : kPictureBackgroundLight));
}

// --- Transitions

Ref<UIViewControllerAnimatedTransitioning> LXCouponGiveAwayPopupViewController::animationControllerForPresentedController(
    UIViewController&, UIViewController&, UIViewController&) {
  // Presenting and dismissing share one transition class; its mode tells animate which way it
  // runs.
  return ZKAnimatedTransitioning::forwardTransitioning<
      _LXCouponGiveAwayViewController_CoverVerticalAnimatedTransitioning>();
}

Ref<UIViewControllerAnimatedTransitioning> LXCouponGiveAwayPopupViewController::animationControllerForDismissedController(
    UIViewController&) {
  return ZKAnimatedTransitioning::inverseTransitioning<
      _LXCouponGiveAwayViewController_CoverVerticalAnimatedTransitioning>();
}

void _LXCouponGiveAwayViewController_CoverVerticalAnimatedTransitioning::animate() {
  // The popup is the incoming controller when presented and the outgoing one when dismissed.
  const bool forward = mode() == ZKAnimatedTransitioningModeForward;
  auto popup = std::dynamic_pointer_cast<LXCouponGiveAwayPopupViewController>(forward ? toViewController()
                                                                                      : fromViewController());
  // The transition must be completed even with nothing to animate, or UIKit would go on waiting
  // for it.
  if (!popup) {
    completeTransition();
    return;
  }
  popup->animateTransition(*this);
}

void LXCouponGiveAwayPopupViewController::animateTransition(ZKAnimatedTransitioning& transition) {
  const bool forward = transition.mode() == ZKAnimatedTransitioningModeForward;
  Weak<ZKAnimatedTransitioning> weakTransition = transition.weakSelfAs<ZKAnimatedTransitioning>();
  Weak<LXCouponGiveAwayPopupViewController> weak = weakSelfAs<LXCouponGiveAwayPopupViewController>();
  const Ref<UIView>& root = view();
  Ref<UIView> container = transition.containerView();
  if (forward) {
    container->addSubview(root);
    root->setFrame(container->bounds());
    _backgroundView->setAlpha(0);
    // Settles the layout before the card is placed and the movement starts, so it does not happen
    // in the middle of the fade.
    root->layoutIfNeeded();
    // Just above the screen.
    _contentView->setCenter({CGRectGetMidX(root->bounds()), -std::round(_contentView->bounds().size.height * 0.5)});
  }
  // Only the background is animated here. The animator moves the card at its own pace, so the
  // transition ends with the fade, whether or not the card has come to rest.
  UIView::animateWithDuration(
      transition.duration(), 0,
      UIViewAnimationOptionBeginFromCurrentState |
          (forward ? UIViewAnimationOptionCurveEaseIn : UIViewAnimationOptionCurveEaseOut),
      [weak, forward] {
        if (auto self = weak.lock()) self->_backgroundView->setAlpha(forward ? 1 : 0);
      },
      [weak, weakTransition, root, forward](bool) {
        // The block holds the transition weakly; if it is gone, there is nothing left to complete.
        Ref<ZKAnimatedTransitioning> transition = weakTransition.lock();
        if (!transition) return;
        auto self = weak.lock();
        const bool cancelled = transition->isTransitionCancelled();
        // True when the popup should no longer be on screen: a presentation that was cancelled or
        // a dismissal that went through.
        if (self && (forward ? cancelled : !cancelled)) {
          // Gone: nothing left to move.
          self->_dynamicAnimator->removeAllBehaviors();
          root->removeFromSuperview();
        } else if (self && !forward) {
          // A dismissal that was called off: the exit movement stops and the background is fully
          // dimmed again.
          self->_dynamicAnimator->removeAllBehaviors();
          self->_backgroundView->setAlpha(1);
        }
        // Reported last, when the view has already been removed or restored.
        transition->completeTransition();
      });
  // The card enters from above and snaps to the middle. On leaving, its target lies half its
  // height below the bottom edge: on a screen 667 high, a card of 300 goes to a centre of 817,
  // which puts its top at 667, just out of sight.
  const CGRect bounds = root->bounds();
  if (forward) {
    snapCardTo(centreOf(bounds), kSnapDamping);
  } else if (!_dynamicItemBehavior.lock()) {
    // A thrown card keeps its flight; any other drops out below.
    snapCardTo({CGRectGetMidX(bounds), CGRectGetMaxY(bounds) + std::round(_contentView->bounds().size.height * 0.5)},
               kSnapDamping);
  }
}

void LXCouponGiveAwayPopupViewController::snapCardTo(CGPoint point, std::optional<double> damping) {
  // Whatever moved the card before, a snap or a drag, would pull against the new snap.
  _dynamicAnimator->removeAllBehaviors();
  auto snap = std::make_shared<UISnapBehavior>(_contentView, point);
  // Without a value the behaviour keeps its own default damping.
  if (damping) snap->setDamping(*damping);
  _dynamicAnimator->addBehavior(snap);
}

// --- Dragging and throwing

bool LXCouponGiveAwayPopupViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  // Only the card's pan is restricted; the background tap may begin at any time.
  if (&recognizer != _contentViewPanGestureRecognizer.get()) return true;
  // A drag may not start on a button, so a slightly moving finger still counts as a click there.
  // The card's hit test returns its direct child, so the button itself comes back and the cast is
  // enough.
  UIView* hit = _contentView->hitTest(recognizer.locationInView(_contentView.get()), nullptr);
  return dynamic_cast<UIButton*>(hit) == nullptr;
}

void LXCouponGiveAwayPopupViewController::_handleContentViewPanGestureRecognizer(UIPanGestureRecognizer& recognizer) {
  const UIView* root = view().get();
  const CGPoint location = recognizer.locationInView(root);
  switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan: {
      // Stops the entry or a return snap, so the card can be caught while it is moving.
      _dynamicAnimator->removeAllBehaviors();
      const CGPoint centre = centreOf(_contentView->frame());
      // The card hangs from the touched point, not from its centre. A touch at (200, 300) on a
      // card centred at (160, 240) gives an offset of (40, 60), and moving the finger makes the
      // card swing around it.
      _attachmentBehavior = ZKAttachmentBehavior::create(
          _contentView, UIOffset{location.x - centre.x, location.y - centre.y}, location);
      _dynamicAnimator->addBehavior(_attachmentBehavior);
      break;
    }
    case UIGestureRecognizerStateChanged:
      if (_attachmentBehavior) _attachmentBehavior->setAnchorPoint(location);
      break;
    case UIGestureRecognizerStateEnded: {
      // Read before the attachment is let go, since the spin of the drag is carried over into the
      // throw.
      const double angularVelocity = _attachmentBehavior ? _attachmentBehavior->angularVelocity() : 0;
      _attachmentBehavior = nullptr;
      _dynamicAnimator->removeAllBehaviors();
      const CGPoint translation = recognizer.translationInView(root);
      // The distance from the start of the drag decides, in any direction and whatever the speed:
      // a translation of (30, 40) counts as 50 points. The limit grows with the width of the
      // screen. A shorter drag sends the card back to the middle.
      if (std::hypot(translation.x, translation.y) >= kThrowDistanceRatio * root->bounds().size.width)
        throwCard(recognizer.velocityInView(root), angularVelocity);
      else
        snapCardTo(centreOf(root->bounds()), std::nullopt);
      break;
    }
    // Without an attachment no drag had taken hold, and the card is left to whatever is moving it.
    case UIGestureRecognizerStateCancelled:
    case UIGestureRecognizerStateFailed:
      // An interrupted drag would leave the card hanging on its last anchor.
      if (_attachmentBehavior) {
        _attachmentBehavior = nullptr;
        snapCardTo(centreOf(root->bounds()), std::nullopt);
      }
      break;
    default:
      break;
  }
}

void LXCouponGiveAwayPopupViewController::throwCard(CGPoint velocity, double angularVelocity) {
  auto item = std::make_shared<UIDynamicItemBehavior>(std::vector<Ref<UIView>>{_contentView});
  // The card leaves with the speed and spin it had under the finger, so the release shows no jump.
  item->addLinearVelocity(velocity, _contentView);
  item->addAngularVelocity(angularVelocity, _contentView);
  item->setAngularResistance(kThrowAngularResistance);
  Weak<LXCouponGiveAwayPopupViewController> weak = weakSelfAs<LXCouponGiveAwayPopupViewController>();
  // Runs at each step of the animator. The controller is held weakly because it owns the animator,
  // which in turn owns this behaviour and its action.
  item->setAction([weak] {
    auto self = weak.lock();
    if (!self || self->thrownCardDismissed_) return;
    // While any part of the card is still inside the view, the flight goes on and nothing is
    // dismissed.
    if (CGRectIntersectsRect(self->_contentView->frame(), self->view()->bounds())) return;
    // The card flies on through the dismissal: one dismissal is enough.
    self->thrownCardDismissed_ = true;
    self->dismissViewControllerAnimated(true);
  });
  // A weak reference: it lives as long as the animator keeps the behaviour. animateTransition
  // reads it to tell a throw from any other dismissal, so it is in place before the card starts to
  // fly.
  _dynamicItemBehavior = item;
  auto gravity = std::make_shared<UIGravityBehavior>(std::vector<Ref<UIView>>{_contentView});
  gravity->setMagnitude(kThrowGravityMagnitude);
  _dynamicAnimator->addBehavior(item);
  _dynamicAnimator->addBehavior(gravity);
}

// --- Buttons

void LXCouponGiveAwayPopupViewController::_didClickCancellationButton() { dismissViewControllerAnimated(true); }

void LXCouponGiveAwayPopupViewController::_didClickConfirmationButton() {
  Ref<LXCouponListViewController> list = LXCouponListViewController::initWithCouponListKind(LXCouponListKindAvailable);
  // The list takes over the popup's theme before it is shown.
  list->setThemeStyle(themeStyle_);
  // Looked up before the dismissal, while the popup is still in place. The completion holds the
  // root and the list but not the popup, so the push does not depend on the popup still existing.
  // Without a root the popup just closes.
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  dismissViewControllerAnimated(true, [root, list] {
    if (root) root->lx_pushViewController(list, true, nullptr);
  });
}

// The popup is registered under the class name of its base, so asking for that name gives this
// class. The factory only constructs it: initWithImage must still be called, as it supplies the
// picture and sets up the custom presentation.
void LXCouponGiveAwayRegisterNeighbours() {
  LXNeighbours::registerClass(LXCouponGiveAwayViewController::kClassName,
                              [] { return std::make_shared<LXCouponGiveAwayPopupViewController>(); });
}
