/*
 * Shows progress and results over the front window, either as one dimming overlay with a spinner
 * or as one-shot bars. The overlay is a single shared view that is faded rather than removed, so
 * later calls find it still attached and only raise it and fade it in again. Each new display
 * first goes through dismiss(), which keeps the overlay and older bars from piling up under it.
 * Bars are configured here, then handed to the window found by frontWindow(); their lifetime is
 * their own affair.
 */
#include "ui/alerts/LXSimpleProgressHUD.h"

#include <cmath>
#include <limits>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Serves both as the tolerance for an alpha of 1 and as the least alpha of a usable window, so a
// window at 0.01 still counts while one at 0 does not.
constexpr double kAlphaEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kFadeSeconds = 0.15;
// The spinner grows from this scale as the overlay fades in.
constexpr double kSpinnerRestingScale = 0.8;

}  // namespace

// --- The spinner ------------------------------------------------------------

void _LXSimpleProgressHUDActivityIndicatorView::applyAppearanceDefaults() {
  // The base defaults come first; the colours set below would otherwise be overwritten by them.
  LXReaderActivityIndicatorView::applyAppearanceDefaults();
  // Styles 0 and 1 are the two that zk_themeStyleDidChange() picks from, so the spinner stays
  // white whichever is chosen.
  for (uint64_t style : {0, 1}) {
    setImageTintColor(zk_whiteColor(), style);
    setStartColor(zk_whiteColor(), style);
    setEndColor(UIColor::clearColor(), style);
  }
}

// --- The overlay ------------------------------------------------------------

Ref<_LXSimpleProgressHUDView> _LXSimpleProgressHUDView::create(CGRect frame) {
  auto view = std::make_shared<_LXSimpleProgressHUDView>(frame);
  view->addSubview(view->activityIndicatorView_);
  // Only the centre is fixed; the size is left to the spinner itself.
  zk_activateConstraints({
      zk_centerXAnchor(*view->activityIndicatorView_)->constraintEqualToAnchor(zk_centerXAnchor(*view)),
      zk_centerYAnchor(*view->activityIndicatorView_)->constraintEqualToAnchor(zk_centerYAnchor(*view)),
  });
  return view;
}

_LXSimpleProgressHUDView::_LXSimpleProgressHUDView(CGRect frame)
    : UIView(frame), activityIndicatorView_(_LXSimpleProgressHUDActivityIndicatorView::create()) {
  // The overlay takes the window's touches while it shows.
  setUserInteractionEnabled(true);
  setOpaque(false);
  activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

const Ref<_LXSimpleProgressHUDView>& _LXSimpleProgressHUDView::sharedHUDView() {
  // The function-local static runs the lambda once, on first use. The reference is held on the
  // heap and not deleted, so the view is not torn down at process exit.
  static const Ref<_LXSimpleProgressHUDView>* shared = [] {
    Ref<_LXSimpleProgressHUDView> view = create();
    view->setAlpha(0);
    view->activityIndicatorView()->setTransform(CGAffineTransformMakeScale(kSpinnerRestingScale, kSpinnerRestingScale));
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return new Ref<_LXSimpleProgressHUDView>(std::move(view));
  }();
  return *shared;
}

// Both tests are needed: after a dismissal the overlay keeps its superview with alpha 0, and
// without a front window it can have alpha 1 with no superview.
bool _LXSimpleProgressHUDView::isVisible() const { return superview() && std::fabs(alpha() - 1) <= kAlphaEpsilon; }

void _LXSimpleProgressHUDView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(0.5));
  activityIndicatorView_->setStyle(zk_themeStyle(*this) == ZKThemeStyleDark ? 1 : 0);
}

// --- The display ------------------------------------------------------------

Ref<UIWindow> LXSimpleProgressHUD::frontWindow() {
  Ref<UIScreen> main = UIScreen::mainScreen();
  // The application lists its windows front to back.
  for (const Ref<UIWindow>& window : UIApplication::sharedApplication()->windows()) {
    // The first match wins, which makes it the frontmost one. Windows above the normal level, such
    // as those for alerts, are passed over.
    if (window->screen() == main && !window->isHidden() && window->alpha() >= kAlphaEpsilon &&
        window->windowLevel() == UIWindowLevelNormal)
      return window;
  }
  return nullptr;
}

void LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyle style) {
  const Ref<_LXSimpleProgressHUDView>& hud = _LXSimpleProgressHUDView::sharedHUDView();
  // A repeated call leaves the running overlay as it is, including the style it was first shown
  // with.
  if (hud->isVisible()) return;
  // The overlay is not visible at this point, so this call only clears the bars.
  dismiss();
  // Once attached, the overlay keeps its edge constraints, so raising it above views added since
  // is enough. Adding the constraints again on each show would pile up duplicates.
  if (Ref<UIView> superview = hud->superview()) {
    superview->bringSubviewToFront(hud.get());
  } else if (Ref<UIWindow> window = frontWindow()) {
    window->addSubview(hud);
    zk_activateConstraints({
        zk_leadingAnchor(*hud)->constraintEqualToAnchor(zk_leadingAnchor(*window)),
        zk_trailingAnchor(*hud)->constraintEqualToAnchor(zk_trailingAnchor(*window)),
        zk_topAnchor(*hud)->constraintEqualToAnchor(zk_topAnchor(*window)),
        zk_bottomAnchor(*hud)->constraintEqualToAnchor(zk_bottomAnchor(*window)),
    });
  }
  zk_setThemeStyle(*hud, style);
  hud->activityIndicatorView()->startAnimating();
  // Runs even when no window was found; the overlay then has no superview, isVisible() stays false
  // and the next call looks for a window again.
  UIView::animateWithDuration(kFadeSeconds, 0, UIViewAnimationOptionCurveEaseIn, [hud] {
    hud->setAlpha(1);
    hud->activityIndicatorView()->setTransform(CGAffineTransformIdentity);
  });
}

void LXSimpleProgressHUD::dismiss() {
  const Ref<_LXSimpleProgressHUDView>& hud = _LXSimpleProgressHUDView::sharedHUDView();
  if (hud->isVisible()) {
    UIView::animateWithDuration(
        kFadeSeconds, 0, UIViewAnimationOptionCurveEaseOut,
        [hud] {
          hud->setAlpha(0);
          hud->activityIndicatorView()->setTransform(
              CGAffineTransformMakeScale(kSpinnerRestingScale, kSpinnerRestingScale));
        },
        [hud](bool finished) {
          // An interrupted fade reports false, for instance when the overlay is shown again
          // meanwhile; stopping the spinner then would leave the new display with a still one.
          if (finished) hud->activityIndicatorView()->stopAnimating();
        });
  }
  // The loop runs over a copied list, so controllers leaving the set do not disturb it.
  for (const Ref<LXReaderOneShotAlertController>& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
    bar->dismissAnimated(true, nullptr);
}

void LXSimpleProgressHUD::showSuccessWithStatus(const std::string& status, ZKThemeStyle style) {
  Ref<UIImage> image = zk_tintedImageUsingColor(UIImage::imageNamed("ic_happy"), zk_greenColor());
  // The always-original mode keeps the green from being replaced by the tint colour of the view
  // that draws the image. A missing image gives a bar with text only.
  showSuccessOrErrorWithStatus(status, image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr,
                               style);
}

void LXSimpleProgressHUD::showErrorWithStatus(const std::string& status, ZKThemeStyle style) {
  Ref<UIImage> image = zk_tintedImageUsingColor(UIImage::imageNamed("ic_sad"), zk_redColor());
  showSuccessOrErrorWithStatus(status, image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr,
                               style);
}

void LXSimpleProgressHUD::showSuccessOrErrorWithStatus(const std::string& status, const Ref<UIImage>& image,
                                                       ZKThemeStyle style) {
  // Must come before the new bar is presented, or the new bar would be dismissed along with the
  // old ones.
  dismiss();
  // The factory has already made the bar dark; the style set below replaces that, giving light on
  // a dark screen and dark on the others.
  Ref<LXReaderOneShotAlertController> bar = LXReaderOneShotAlertController::informationalOneShotAlertController();
  bar->setImage(image);
  bar->setTitle(status);
  // The opposite look, so that the bar stands out against the screen.
  bar->setStyle(style == ZKThemeStyleDark ? LXReaderAlertControllerStyleLight : LXReaderAlertControllerStyleDark);
  presentOneShotAlertController(bar, true, nullptr);
}

void LXSimpleProgressHUD::showActivityWithStatus(const std::string& status, ZKThemeStyle /*style*/,
                                                 const Ref<UIImage>& image, std::function<void()> activityBlock) {
  dismiss();
  // The block is moved into the controller, which runs it on a tap, after starting the fade.
  Ref<LXReaderOneShotAlertController> bar =
      LXReaderOneShotAlertController::activityOneShotAlertControllerWithBlock(std::move(activityBlock));
  bar->setImage(image);
  bar->setTitle(status);
  presentOneShotAlertController(bar, true, nullptr);
}

bool LXSimpleProgressHUD::presentOneShotAlertController(const Ref<LXReaderOneShotAlertController>& controller,
                                                        bool animated, std::function<void()> completion) {
  Ref<UIWindow> window = frontWindow();
  // Without a front window the completion is dropped uncalled.
  if (!window) return false;
  return controller->presentInWindow(window, CGSizeZero, animated, std::move(completion));
}
