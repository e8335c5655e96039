/*
 * Places one alert bar under the top bar of a screen and takes it away again. A window
 * presentation picks the front screen, derives an offset from that screen's own bar and hands over
 * to presentInViewController, which pins the bar with constraints and springs it in. When the
 * spring finishes, the dismissal timer starts if enabled. The timer and the dismiss button both go
 * through dismissAndInform, while dismissAnimated by itself tells no delegate. Visibility is read
 * from the bar's superview, so the bar counts as visible until a fade has ended and removed it.
 */
#include "ui/alerts/LXReaderAlertController.h"

#include <cmath>
#include <limits>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "ui/alerts/LXAlertBarPlacement.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// The bar hangs this far in from the sides and below the screen's bar.
constexpr double kSideMargin = 13;
constexpr double kTopGap = 10;

// How far the controller's own top bar reaches below the top of its view,
// less its top layout guide: where a bar presented over it belongs.
double offsetBelow(UIViewController& front, UIView& bar) {
  const Ref<UIView>& view = front.view();
  Ref<_ZKLayoutSupport> guide = zk_topLayoutGuide(front);
  view->layoutIfNeeded();
  CGRect frame = bar.superview() ? bar.superview()->convertRectToView(bar.frame(), view.get()) : bar.frame();
  // The guide's length is taken off here because presentInViewController adds it back. A bar
  // ending at 64 under a guide of 20 gives 44, and the alert later lands at 44 + 10 + 20 = 74.
  return CGRectGetMaxY(frame) - CGRectGetMinY(view->bounds()) - guide->length();
}

bool isZero(CGSize size) { return size.width == 0 && size.height == 0; }

// Takes the bar out with the placing constraints its superview holds for it,
// so that the next presentation starts from none.
void removeBar(UIView& bar) {
  Ref<UIView> superview = bar.superview();
  if (!superview) return;
  std::vector<Ref<NSLayoutConstraint>> placing;
  // Matches are gathered first, since deactivating a constraint takes it off the view whose list
  // is being walked. The constraints among the bar's own subviews are not touched.
  for (const Ref<NSLayoutConstraint>& constraint : superview->constraints())
    if (constraint->firstItem().view().get() == &bar || constraint->secondItem().view().get() == &bar)
      placing.push_back(constraint);
  zk_deactivateConstraints(placing);
  bar.removeFromSuperview();
}

}  // namespace

void LXReaderAlertController::setUp() {
  // Making the bar goes through a virtual call and selfAs, so it cannot be done in the
  // constructor: there the subclass part and the owning pointer do not exist yet.
  alertView_ = makeAlertView();
  alertView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  alertView_->setDelegate(selfAs<LXReaderAlertController>());
  setStyle(LXReaderAlertControllerStyleDark);
}

LXReaderAlertController::~LXReaderAlertController() {
  if (automaticDismissalTimer_) automaticDismissalTimer_->invalidate();
}

LXReaderAlertControllerStyle LXReaderAlertController::style() const {
  LXReaderAlertViewStyle viewStyle = alertView_->style();
  if (viewStyle > 2) ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(viewStyle));
  // The two scales mirror each other around 1: view style 2 reads as dark (0), 1 as light (1) and
  // 0 as green (2).
  return 2 - viewStyle;
}

void LXReaderAlertController::setStyle(LXReaderAlertControllerStyle style) {
  // The type is unsigned, so the check must come before the subtraction: 2 - 3 would wrap to a
  // huge value.
  if (style > 2) ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
  alertView_->setStyle(2 - style);
}

bool LXReaderAlertController::showsDismissButton() const {
  return alertView_->options() & LXReaderAlertViewOptionShowsDismissButton;
}

void LXReaderAlertController::setShowsDismissButton(bool shows) {
  LXReaderAlertViewOptions options = alertView_->options();
  // Changes one bit and leaves the others as they are, so clickability and opacity survive.
  alertView_->setOptions(shows ? options | LXReaderAlertViewOptionShowsDismissButton
                               : options & ~LXReaderAlertViewOptionShowsDismissButton);
}

bool LXReaderAlertController::isClickable() const { return alertView_->options() & LXReaderAlertViewOptionClickable; }

void LXReaderAlertController::setClickable(bool clickable) {
  LXReaderAlertViewOptions options = alertView_->options();
  alertView_->setOptions(clickable ? options | LXReaderAlertViewOptionClickable
                                   : options & ~LXReaderAlertViewOptionClickable);
}

void LXReaderAlertController::setAutomaticDismissalTimerEnabled(bool enabled) {
  if (enabled == automaticDismissalTimerEnabled_) return;
  automaticDismissalTimerEnabled_ = enabled;
  if (!enabled) {
    // Invalidating also breaks the cycle of controller, timer and the timer's block, which holds
    // the controller.
    if (automaticDismissalTimer_) automaticDismissalTimer_->invalidate();
    automaticDismissalTimer_ = nullptr;
  } else if (isVisible()) {
    // Enabling does not start a timer for a bar that is already up; the flag is read when a
    // presentation's spring finishes.
    HVKLogger::sharedLogger()->logWithLevel(4, "Attempted to schedule automatic dismissal timer for a visible alert.");
  }
}

void LXReaderAlertController::setAutomaticDismissalTimerDuration(double seconds) {
  if (std::fabs(seconds - automaticDismissalTimerDuration_) < std::numeric_limits<double>::epsilon()) return;
  automaticDismissalTimerDuration_ = seconds;
  if (automaticDismissalTimer_ && automaticDismissalTimer_->isValid())
    HVKLogger::sharedLogger()->logWithLevel(
        4, "Attempted to mutate the duration of a scheduled automatic dismissal timer.");
}

void LXReaderAlertController::scheduleAutomaticDismissalTimer() {
  // Stops an earlier timer so that it cannot dismiss the bar ahead of the new one.
  if (automaticDismissalTimer_) automaticDismissalTimer_->invalidate();
  // The timer holds the controller until it fires or is invalidated.
  Ref<LXReaderAlertController> self = selfAs<LXReaderAlertController>();
  automaticDismissalTimer_ =
      NSTimer::create(automaticDismissalTimerDuration_, false, [self](const Ref<NSTimer>& timer) {
        // A fired timer lets the controller go, even when the bar was hidden by then.
        if (self->automaticDismissalTimer_ == timer) self->automaticDismissalTimer_ = nullptr;
        if (self->isVisible()) self->dismissAndInform();
      });
  // The common modes let the timer fire while the user is scrolling, when the run loop leaves its
  // default mode.
  RunLoop::main()->addTimer(automaticDismissalTimer_, kRunLoopCommonModes);
}

void LXReaderAlertController::setOffset(CGSize offset) {
  if (offset == offset_) return;
  if (Ref<UIView> superview = alertView_->superview()) {
    for (const Ref<NSLayoutConstraint>& constraint : superview->constraints()) {
      // Finds the top-to-top constraint that presentInViewController made; the side constraints
      // and the starting one use other attributes.
      if (constraint->firstItem().view() == alertView_ && constraint->firstAttribute() == NSLayoutAttributeTop &&
          constraint->secondItem().view() == superview && constraint->secondAttribute() == NSLayoutAttributeTop) {
        // The constant also holds the gap and the guide's length, so it is shifted by the
        // difference instead of being replaced: going from offset 44 to 64 turns 74 into 94.
        constraint->setConstant(constraint->constant() + offset.height - offset_.height);
        break;
      }
    }
  }
  offset_ = offset;
}

bool LXReaderAlertController::presentInWindow(const Ref<UIWindow>& given, CGSize offset, bool animated,
                                              Completion completion) {
  Ref<UIWindow> window = given ? given : UIApplication::sharedApplication()->keyWindow();
  Ref<UIViewController> root = window ? window->rootViewController() : nullptr;
  if (!root) {
    // Any message of the progress display can get here; it shows nothing.
    HVKLogger::sharedLogger()->logWithLevel(3, "Invalid window.");
    return false;
  }
  Ref<UIViewController> front = zk_farthestDescendantViewController(*root);
  Ref<UIViewController> target = front ? front : root;
  // A caller's own offset wins; the screen is asked for its bar only when both width and height
  // are zero.
  if (front && isZero(offset)) {
    if (auto* placement = dynamic_cast<LXAlertBarPlacement*>(front.get())) {
      if (Ref<ZKSeparatorView> separator = placement->alertBarTitleBarSeparatorView())
        offset.height = offsetBelow(*front, *separator);
      // Still zero when the screen has no separator, or when the separator's computed offset is
      // itself 0; the top bar is tried in both cases.
      if (isZero(offset)) {
        if (Ref<UIView> bar = placement->alertBarTopBarView()) offset.height = offsetBelow(*front, *bar);
      }
    }
  }
  if (dynamic_cast<LXAlertBarPassThrough*>(target.get())) {
    // Without an ancestor the target stays the sheet itself, so the bar is still shown.
    if (Ref<UIViewController> below = zk_ancestorViewController(*target)) target = below;
  }
  presentInViewController(target, offset, animated, std::move(completion));
  return true;
}

void LXReaderAlertController::presentInViewController(const Ref<UIViewController>& controller, CGSize offset,
                                                      bool /*animated*/, Completion completion) {
  requireMainThread("LXReaderAlertController::presentInViewController");
  // A bar that is already up starts afresh. Its old placing constraints would clash with the new
  // ones, and a fade cut short must not remove the bar later, which is why the completions check
  // finished.
  if (isVisible()) {
    alertView_->layer()->removeAllAnimations();
    removeBar(*alertView_);
  }
  const Ref<UIView>& view = controller->view();
  // Made before the layout below, so that its length is known after it.
  const Ref<UILayoutGuide>& topGuide = controller->topLayoutGuide();
  alertView_->setAlpha(0);
  view->addSubview(alertView_);
  // Puts the bar's bottom on the view's top edge, so it starts just above the visible area.
  Ref<NSLayoutConstraint> start = zk_bottomAnchor(*alertView_)->constraintEqualToAnchor(zk_topAnchor(*view));
  zk_activateConstraints({
      zk_leadingAnchor(*alertView_)->constraintEqualToAnchor(zk_leadingAnchor(*view), kSideMargin),
      zk_trailingAnchor(*alertView_)->constraintEqualToAnchor(zk_trailingAnchor(*view), -kSideMargin),
      start,
  });
  // Fixes that starting frame now. Without this pass the spring would have no position above the
  // screen to start from.
  view->layoutIfNeeded();
  // Has to go before the top constraint is added, as the two ask for different vertical positions.
  zk_setActive(start, false);

  offset_ = offset;
  double top = offset.height + kTopGap + topGuide->length();
  zk_setActive(zk_topAnchor(*alertView_)->constraintEqualToAnchor(zk_topAnchor(*view), top), true);
  view->setNeedsLayout();

  Ref<LXReaderAlertView> bar = alertView_;
  Weak<LXReaderAlertController> weak = weakSelfAs<LXReaderAlertController>();
  UIView::animateWithDurationUsingSpring(
      0.5, 0, 0.6, 0.4, 0,
      [bar] {
        bar->setAlpha(1);
        // The new top constraint takes effect in this layout, inside the animation block, and that
        // is what makes the bar move.
        if (Ref<UIView> superview = bar->superview()) superview->layoutIfNeeded();
      },
      [weak, completion = std::move(completion)](bool finished) {
        // An interrupted spring starts no timer and skips the caller's completion.
        if (!finished) return;
        // The controller is held weakly, so the animation does not keep it alive. The completion
        // below runs even if it has gone.
        Ref<LXReaderAlertController> self = weak.lock();
        if (self && self->automaticDismissalTimerEnabled_) self->scheduleAutomaticDismissalTimer();
        if (completion) completion();
      });
}

void LXReaderAlertController::dismissAnimated(bool /*animated*/, Completion completion) {
  requireMainThread("LXReaderAlertController::dismissAnimated");
  if (!isVisible()) return;
  // Stopped before the fade so that it cannot fire halfway and begin a second dismissal.
  if (automaticDismissalTimer_) automaticDismissalTimer_->invalidate();
  automaticDismissalTimer_ = nullptr;
  // The block holds the bar and not the controller, so the bar is still removed if the controller
  // is destroyed during the fade.
  Ref<LXReaderAlertView> bar = alertView_;
  UIView::animateWithDuration(
      0.5, 0, 0, [bar] { bar->setAlpha(0); },
      [bar, completion = std::move(completion)](bool finished) {
        if (!finished) return;
        removeBar(*bar);
        // Restored after the removal, so the bar does not flash back into view.
        bar->setAlpha(1);
        if (completion) completion();
      });
}

void LXReaderAlertController::dismissAndInform() {
  Weak<LXReaderAlertController> weak = weakSelfAs<LXReaderAlertController>();
  // The delegate hears of it when the fade has finished and the bar is out, and not at all if the
  // fade was interrupted or the controller has gone.
  dismissAnimated(true, [weak] {
    Ref<LXReaderAlertController> self = weak.lock();
    if (!self) return;
    if (Ref<LXReaderAlertControllerDelegate> d = self->delegate()) d->readerAlertControllerDidDismiss(*self);
  });
}

void LXReaderAlertController::readerAlertViewDidClickDismissButton(LXReaderAlertView& /*view*/) { dismissAndInform(); }

// A tap is reported and nothing more; the bar stays up unless the delegate dismisses it.
void LXReaderAlertController::readerAlertViewDidClick(LXReaderAlertView& /*view*/) {
  if (Ref<LXReaderAlertControllerDelegate> d = delegate()) d->readerAlertControllerDidClick(*this);
}
