/*
 * Shows the welcome screen and its intro, then leaves once a user exists. viewDidLoad sets the
 * starting state: the logo centred on the background, with the background, version and buttons
 * transparent and the prompt's header turned away. The first viewDidAppear raises the logo to the
 * header's height, and introDidRise then flips one into the other while the buttons fade in.
 * Sign-in is checked after the rise and on later appearances, and both checks, like a dismissal,
 * end in leave, which picks the way out.
 */
#include "shell/root/LXWelcomeViewController.h"

#include <cmath>

#include "app/LXAppContext.h"
#include "foundation/ZKResourceBundle.h"
#include "platform/uikit/CATransform3D.h"
#include "platform/uikit/UIColor.h"
#include "shell/root/LXDisplayVersionString.h"
#include "shell/root/LXRootViewController.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Takes components from 0 to 255 and gives an opaque colour; 136 becomes 136 / 255, about 0.53.
Ref<UIColor> rgb(double red, double green, double blue) {
  return UIColor::colorWithRed(red / 255, green / 255, blue / 255, 1);
}

CATransform3D perspective() {
  CATransform3D transform = CATransform3DIdentity;
  // Equals -1 / 1000: the eye sits 1000 points in front of the layer plane, so the near edge of a
  // turning layer looks larger than the far one.
  transform.m34 = -0.001;
  return transform;
}

}  // namespace

LXWelcomeViewController::LXWelcomeViewController() { setModalPresentationStyle(UIModalPresentationFullScreen); }

double LXWelcomeViewController::versionFontSize() { return zk_deviceClassValue(10, 11); }
double LXWelcomeViewController::versionGap() { return zk_deviceClassValue(24, 26); }

void LXWelcomeViewController::viewDidLoad() {
  LXCommonSignInOrRegisterPromptViewController::viewDidLoad();
  UIView& root = *view();

  // A missing image leaves this null, and the height constraint below then falls back to 0.
  auto background = std::dynamic_pointer_cast<UIImage>(
      ZKResourceBundle::imageNamed("launch-bg", "png", "LXSlicedLaunchImages", className()));
  backgroundImageView_ = UIImageView::create(background);
  backgroundImageView_->setAlpha(0);
  backgroundImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(backgroundImageView_);

  logoImageView_ = UIImageView::create(UIImage::imageNamed("launch-logo"));
  logoImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The logo gets a container of its own so that the perspective set on its superlayer bends the
  // logo alone, not the whole screen. The container is pinned to the logo's edges, which keeps the
  // vanishing point at the logo's centre.
  auto logoContainer = UIView::create(CGRectZero);
  logoContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
  logoContainer->addSubview(logoImageView_);
  root.addSubview(logoContainer);

  versionLabel_ = UILabel::create();
  versionLabel_->setText(lx_displayVersionString(*NSBundle::mainBundle()).value_or(""));
  versionLabel_->setFont(zk_systemFontOfSize(versionFontSize()));
  versionLabel_->setTextColor(rgb(108, 143, 155));
  versionLabel_->setTextAlignment(NSTextAlignmentCenter);
  versionLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  versionLabel_->setAlpha(0);
  versionLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(versionLabel_);

  const Ref<LXSignInOrRegisterPromptView>& prompt = signInOrRegisterPromptView();
  prompt->setSignInAnonymouslyButtonHidden(false);
  // Transparent until the flip; UIKit sends no touches to a view with alpha 0, so the buttons
  // cannot be tapped during the rise.
  prompt->contentView()->setAlpha(0);
  // The base class has already added the prompt with a flexible frame. Here it is added again,
  // above the background and logo, and its resizing mask is dropped so that the constraints below
  // alone place it.
  prompt->removeFromSuperview();
  prompt->setAutoresizingMask(0);
  prompt->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(prompt);

  UIView& bg = *backgroundImageView_;
  UIView& logo = *logoImageView_;
  UIView& container = *logoContainer;
  // Kept in a member because viewDidAppear replaces this pair; the other constraints stay for the
  // life of the view. The version label hangs from the logo and so rises with it.
  logoImageViewConstraints_ = {
      zk_centerXAnchor(logo)->constraintEqualToAnchor(zk_centerXAnchor(bg)),
      zk_centerYAnchor(logo)->constraintEqualToAnchor(zk_centerYAnchor(bg)),
  };
  std::vector<Ref<NSLayoutConstraint>> constraints = {
      zk_leadingAnchor(bg)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bg)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_bottomAnchor(bg)->constraintEqualToAnchor(zk_bottomLayoutGuide(*this)->bottomAnchor()),
      zk_heightAnchor(bg)->constraintEqualToConstant(background ? background->size().height : 0),
      zk_leadingAnchor(container)->constraintEqualToAnchor(zk_leadingAnchor(logo)),
      zk_trailingAnchor(container)->constraintEqualToAnchor(zk_trailingAnchor(logo)),
      zk_topAnchor(container)->constraintEqualToAnchor(zk_topAnchor(logo)),
      zk_bottomAnchor(container)->constraintEqualToAnchor(zk_bottomAnchor(logo)),
      zk_centerXAnchor(*versionLabel_)->constraintEqualToAnchor(zk_centerXAnchor(logo)),
      zk_topAnchor(*versionLabel_)->constraintEqualToAnchor(zk_bottomAnchor(logo), versionGap()),
      // The prompt fills the screen: its buttons centre in it and its illustration stands on its bottom.
      zk_leadingAnchor(*prompt)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*prompt)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*prompt)->constraintEqualToAnchor(zk_topAnchor(root)),
      zk_bottomAnchor(*prompt)->constraintEqualToAnchor(zk_bottomAnchor(root)),
  };
  constraints.insert(constraints.end(), logoImageViewConstraints_.begin(), logoImageViewConstraints_.end());
  zk_activateConstraints(constraints);

  // The logo turns away as the header, turned away at first, turns to face the user.
  CALayer& logoLayer = *logoImageView_->layer();
  CALayer& headerLayer = *prompt->headerView()->layer();
  // With one-sided layers the back of each is invisible. The header starts half a turn away and is
  // hidden; as both turn, they stand edge-on at a quarter turn, and there the logo vanishes and
  // the header appears.
  logoLayer.setDoubleSided(false);
  headerLayer.setDoubleSided(false);
  headerLayer.setTransform(CATransform3DMakeRotation(-M_PI, 0, 1, 0));
  for (CALayer* layer : {&logoLayer, &headerLayer}) {
    if (CALayer* superlayer = layer->superlayer()) {
      // The perspective goes on the superlayer because a sublayer transform affects children, not
      // the layer itself. The raised z position keeps the half that swings backwards in front of
      // the neighbouring layers.
      superlayer->setZPosition(1000);
      superlayer->setSublayerTransform(perspective());
    }
  }
}

void LXWelcomeViewController::themeStyleDidChange() {
  LXCommonSignInOrRegisterPromptViewController::themeStyleDidChange();
  // Runs before each appearance, through the base class's viewWillAppear; the colour is the same
  // for every theme style.
  view()->setBackgroundColor(rgb(136, 171, 182));
}

void LXWelcomeViewController::viewDidAppear(bool animated) {
  LXCommonSignInOrRegisterPromptViewController::viewDidAppear(animated);
  // The intro plays once. When the screen appears again, for example after a screen presented over
  // it closes, only the sign-in check runs.
  if (appeared_) {
    leaveIfSignedIn();
    return;
  }
  appeared_ = true;
  const Ref<LXSignInOrRegisterPromptView>& prompt = signInOrRegisterPromptView();
  // The old pair must go first, or the logo would have two different vertical centres to satisfy.
  // The new one puts it level with the header, so the later flip happens in place.
  zk_deactivateConstraints(logoImageViewConstraints_);
  logoImageViewConstraints_ = {
      zk_centerXAnchor(*logoImageView_)->constraintEqualToAnchor(zk_centerXAnchor(*backgroundImageView_)),
      zk_centerYAnchor(*logoImageView_)->constraintEqualToAnchor(zk_centerYAnchor(*prompt->headerView())),
  };
  zk_activateConstraints(logoImageViewConstraints_);
  Weak<LXWelcomeViewController> weak = weakSelfAs<LXWelcomeViewController>();
  UIView::animateWithDuration(
      kRiseDuration,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The constraints changed outside the animation; forcing layout inside it is what makes
        // the logo glide instead of jump.
        self->view()->layoutIfNeeded();
        self->backgroundImageView_->setAlpha(1);
        self->versionLabel_->setAlpha(1);
      },
      [weak](bool finished) {
        if (auto self = weak.lock()) self->introDidRise(finished);
      });
}

void LXWelcomeViewController::introDidRise(bool finished) {
  // A user may have been signed in while the logo rose; the buttons are then never revealed.
  if (LXAppContext::sharedContext()->user()) return leave(true);
  Weak<LXWelcomeViewController> weak = weakSelfAs<LXWelcomeViewController>();
  // An interrupted rise uses duration 0, so the screen goes straight to its final state and the
  // buttons still become visible.
  UIView::animateWithDuration(finished ? kFlipDuration : 0, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const Ref<LXSignInOrRegisterPromptView>& prompt = self->signInOrRegisterPromptView();
    self->logoImageView_->layer()->setTransform(CATransform3DMakeRotation(M_PI, 0, 1, 0));
    prompt->headerView()->layer()->setTransform(CATransform3DIdentity);
    prompt->contentView()->setAlpha(1);
  });
}

void LXWelcomeViewController::leaveIfSignedIn() {
  if (LXAppContext::sharedContext()->user()) leave(true);
}

// The root of welcome mode leaves it for the tabs. One opened by its address
// over the tabs (a signed-in user's link) goes the way it came instead, or
// nothing would take it away.
void LXWelcomeViewController::leave(bool animated) {
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  if (!root) return;
  UINavigationController* navigation = navigationController();
  // Comparing the navigation controllers tells whether this screen belongs to welcome mode itself
  // or was opened elsewhere.
  if (navigation && navigation == root->welcomeNavControllerIfMade().get())
    return root->dismissWelcomeViewControllerAnimated(animated);
  // A stack of [other, this] pops back to other. With this screen first in its stack, or with no
  // stack, it is dismissed if it was presented. That call names the base class on purpose: the
  // override below would come back to leave and recurse without end.
  if (navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().front().get() != this)
    navigation->popViewControllerAnimated(animated);
  else if (presentingViewController())
    LXCommonSignInOrRegisterPromptViewController::dismissViewControllerAnimated(animated);
}

// Sends dismissals, including the base class's dismissAfterOwnSignIn, through leave, so that they
// take the same way out as the sign-in checks. The completion may be empty; otherwise it runs as
// soon as leave returns.
void LXWelcomeViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  leave(animated);
  if (completion) completion();
}
