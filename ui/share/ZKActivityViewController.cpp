/*
 * Runs the share sheet from choosing which activities to offer to starting the selected one.
 * Creation filters the candidates, loading the view builds the sheet, and a tap passes through
 * preparation, dismissal and launch in that order. Phones show a panel sliding over a dimmed
 * background, with the animation at the end of the code; tablets use a popover. Two flags, one for
 * a pending preparation and one for a sheet that is closing, are checked before any selection or
 * cancellation. Callbacks that may come late hold the sheet weakly and do nothing once it is gone,
 * except where a popover's dismissal must keep it alive.
 */
#include "ui/share/ZKActivityViewController.h"

#include <algorithm>
#include <limits>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKActionsInhibitor.h"

namespace {

bool zk_activitySheetOnPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// Preparation results come from the activities, so a value outside the three known ones ends here.
// As it never returns, callers need no code after it.
[[noreturn]] void zk_unrecognizedPreparationResult(ZKActivityPreparationResult result) {
  ZKFatal("Unrecognized preparation result value %lu.", static_cast<unsigned long>(result));
}

}  // namespace

Ref<ZKActivityViewController> ZKActivityViewController::create(std::vector<Ref<NSObject>> items) {
  return create(std::move(items), std::nullopt, std::nullopt);
}

Ref<ZKActivityViewController> ZKActivityViewController::create(std::vector<Ref<NSObject>> items,
                                                               std::optional<std::string> activityTitle,
                                                               std::optional<std::string> activityDescription) {
  return create(std::move(items), std::move(activityTitle), std::move(activityDescription), std::nullopt, {}, {});
}

// Offers vendor activities first and application ones after, both in their given order. Null,
// excluded and unable ones are dropped. Returns nullptr when nothing is left, so callers must
// check the result.
Ref<ZKActivityViewController> ZKActivityViewController::create(
    std::vector<Ref<NSObject>> items, std::optional<std::string> activityTitle,
    std::optional<std::string> activityDescription, std::optional<std::vector<Ref<ZKActivity>>> vendorActivities,
    std::vector<Ref<ZKActivity>> applicationActivities, std::vector<std::string> excludedActivityTypes) {
  auto sheet = std::make_shared<ZKActivityViewController>();
  sheet->items_ = std::move(items);
  sheet->title_ = std::move(activityTitle);
  sheet->description_ = std::move(activityDescription);
  // No value means the standard vendor activities; an empty list is a value and means none at all.
  sheet->vendorActivities_ =
      vendorActivities ? std::move(*vendorActivities) : ZKVendorActivities::instantiatedVendorActivities();
  sheet->applicationActivities_ = std::move(applicationActivities);
  sheet->excludedTypes_ = std::move(excludedActivityTypes);

  std::vector<Ref<ZKActivity>> candidates = sheet->vendorActivities_;
  candidates.insert(candidates.end(), sheet->applicationActivities_.begin(), sheet->applicationActivities_.end());
  // Comes first because the filters below dereference each entry.
  std::erase(candidates, nullptr);
  if (!sheet->excludedTypes_.empty()) {
    const auto& excluded = sheet->excludedTypes_;
    // Walks backwards so that an erase moves only entries already visited. For 3 candidates the
    // body sees 2, 1, 0, and for none it does not run, without the unsigned index wrapping.
    for (size_t i = candidates.size(); i-- > 0;) {
      const std::string type = candidates[i]->activityType();
      // An activity without a type cannot be excluded, even by an empty string in the list.
      if (!type.empty() && std::find(excluded.begin(), excluded.end(), type) != excluded.end())
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Asked last, so excluded activities are not questioned. The items are read from the sheet
  // because the parameter has already been moved from.
  std::erase_if(candidates, [&](const Ref<ZKActivity>& activity) {
    return !activity->canPerformWithActivityItems(sheet->items_);
  });
  if (candidates.empty()) return nullptr;
  sheet->availableActivities_ = std::move(candidates);

  if (!zk_activitySheetOnPad()) {
    // The custom style leaves the presenter's view in place under the dimmed background, and the
    // sheet itself supplies the animations. A tablet needs neither, as it shows the sheet in a
    // popover.
    sheet->setModalPresentationStyle(UIModalPresentationCustom);
    sheet->setTransitioningDelegate(sheet);
  }
  return sheet;
}

// Same order and length as the offered activities; one without a type contributes an empty string.
std::vector<std::string> ZKActivityViewController::availableActivityTypes() const {
  std::vector<std::string> types;
  for (const Ref<ZKActivity>& activity : availableActivities_) types.push_back(activity->activityType());
  return types;
}

// On phones the root holds two siblings, the dimmed background and the panel with the activity
// view. On a tablet the activity view fills the root directly, and backgroundView_ and
// contentView_ stay null, which later methods test for.
void ZKActivityViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<UIView>& root = view();
  const bool pad = zk_activitySheetOnPad();
  if (!pad) {
    root->setBackgroundColor(UIColor::clearColor());
    backgroundView_ = UIView::create();
    backgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(backgroundView_);
    backgroundTap_ = std::make_shared<UITapGestureRecognizer>();
    backgroundTap_->setCancelsTouchesInView(false);
    // The sheet owns the recognizer and the recognizer owns this block, so a strong reference
    // would keep the sheet alive for good.
    Weak<ZKActivityViewController> weakSheet = weakSelfAs<ZKActivityViewController>();
    backgroundTap_->addTarget("handleBackgroundViewTap", [weakSheet](UIGestureRecognizer& recognizer) {
      Ref<ZKActivityViewController> sheet = weakSheet.lock();
      if (sheet && recognizer.state() == UIGestureRecognizerStateEnded) sheet->handleBackgroundViewTap();
    });
    // Attached to the background and not to the root, so a tap on the panel does not close the
    // sheet.
    backgroundView_->addGestureRecognizer(backgroundTap_);

    contentView_ = UIView::create();
    contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView_->layer()->setShadowOpacity(1);
    // A negative height throws the shadow upwards, over the content above the panel's top edge.
    contentView_->layer()->setShadowOffset({0, -3});
    contentView_->layer()->setShadowRadius(2);
    root->addSubview(contentView_);
    // Kept in a member because the transition replaces it to move the panel off and onto the
    // screen.
    verticalConstraint_ = contentView_->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor());
    NSLayoutConstraint::activateConstraints({
        backgroundView_->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
        backgroundView_->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
        backgroundView_->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
        backgroundView_->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
        contentView_->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
        contentView_->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
        verticalConstraint_,
    });
  }

  activityView_ = _ZKActivityView::create();
  activityView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // A missing title or description becomes an empty string, for which the activity view makes no
  // label.
  activityView_->setActivityTitle(title_.value_or(""));
  activityView_->setActivityDescription(description_.value_or(""));
  activityView_->activityListView()->setDelegate(selfAs<ZKActivityViewController>());
  activityView_->activityListView()->setActivities(availableActivities_);
  if (const Ref<_ZKActivityCancellationButton>& cancel = activityView_->cancellationButton()) {
    Weak<ZKActivityViewController> weakSheet = weakSelfAs<ZKActivityViewController>();
    cancel->addTarget(selfAs<ZKActivityViewController>(), "didClickCancellationButton", UIControlEventTouchUpInside,
                      [weakSheet](UIResponder&, NSObject*, UIEvent*) {
                        if (Ref<ZKActivityViewController> sheet = weakSheet.lock()) sheet->didClickCancellationButton();
                      });
  }
  const Ref<UIView>& holder = pad ? root : contentView_;
  holder->addSubview(activityView_);
  NSLayoutConstraint::activateConstraints({
      activityView_->topAnchor()->constraintEqualToAnchor(holder->topAnchor()),
      activityView_->bottomAnchor()->constraintEqualToAnchor(holder->bottomAnchor()),
      activityView_->leadingAnchor()->constraintEqualToAnchor(holder->leadingAnchor()),
      activityView_->trailingAnchor()->constraintEqualToAnchor(holder->trailingAnchor()),
  });
  // Measured only now, because the title, the description and the activities set above decide the
  // height.
  const CGSize preferred = activityView_->preferredContentSize();
  if (pad) {
    setPreferredContentSize(preferred);
  } else {
    // Phones fix the panel's height here and let the vertical constraint move it as a block; a
    // popover takes its size from the preferred content size.
    contentView_->heightAnchor()->constraintEqualToConstant(preferred.height)->setActive(true);
  }
  // A style set before the view existed is applied now as well as on presentation.
  themeStyleDidChange();
}

// The shadow follows an explicit path, which does not grow with the layer, so it is renewed after
// every layout. A tablet has no panel and leaves early.
void ZKActivityViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!contentView_) return;
  CGPath path;
  path.addRect(contentView_->layer()->bounds());
  zk_actionsInhibitor(*contentView_->layer())->perform([&](CALayer& layer) { layer.setShadowPath(path); });
}

void ZKActivityViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  themeStyleDidChange();
}

UIStatusBarStyle ZKActivityViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

bool ZKActivityViewController::prefersStatusBarHidden() const {
  // The presenter stays visible behind the sheet on phones, so its choice is kept and the status
  // bar does not appear or vanish as the sheet opens.
  if (!zk_activitySheetOnPad())
    if (Ref<UIViewController> presenting = presentingViewController()) return presenting->prefersStatusBarHidden();
  return UIViewController::prefersStatusBarHidden();
}

// Before the view is loaded this only stores the style; viewDidLoad() applies it.
void ZKActivityViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void ZKActivityViewController::themeStyleDidChange() {
  // Asking for view() would load it, so a style change on an unloaded sheet has to stop here.
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  // A root of its own with no style does not hear the hook from zk_setThemeStyle: tell it.
  zk_invalidateThemeStyle(*view());
  // preferredStatusBarStyle() depends on the style, and UIKit asks for it again only when told.
  setNeedsStatusBarAppearanceUpdate();
  if (backgroundView_) backgroundView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
  if (contentView_) {
    Ref<UIColor> shadow = themeStyle_ == ZKThemeStyleDark ? UIColor::colorWithWhite(0, 0.2)
                                                          : UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2);
    zk_actionsInhibitor(*contentView_->layer())->perform([&](CALayer& layer) { layer.setShadowColor(shadow->CGColor()); });
  }
  // Comes after the style has been applied, since the activity view's background is the source.
  // That colour is partly transparent, so the popover gets it with alpha 1.
  if (popoverController_ && activityView_ && activityView_->backgroundColor())
    popoverController_->setBackgroundColor(activityView_->backgroundColor()->colorWithAlphaComponent(1));
}

bool ZKActivityViewController::isShown() const {
  return presentingViewController() || (popoverController_ && popoverController_->isPopoverVisible());
}

// Returns nullptr on phones. On a tablet, repeated calls give the same popover until it is
// dismissed.
Ref<UIPopoverController> ZKActivityViewController::popoverController() {
  if (!zk_activitySheetOnPad()) return nullptr;
  // The view is loaded first so that the preferred size and the background colour exist when the
  // popover is made.
  zk_loadViewIfNeeded(*this);
  if (!popoverController_) {
    // The popover holds the sheet and the sheet holds the popover. Clearing popoverController_ on
    // dismissal is what breaks this cycle.
    popoverController_ = UIPopoverController::createWithContentViewController(selfAs<ZKActivityViewController>());
    if (activityView_ && activityView_->backgroundColor())
      popoverController_->setBackgroundColor(activityView_->backgroundColor()->colorWithAlphaComponent(1));
    Weak<ZKActivityViewController> weakSheet = weakSelfAs<ZKActivityViewController>();
    // A tap outside closes the popover: no activity runs, and the next request makes a new one.
    popoverController_->setDidDismissHandler([weakSheet](UIPopoverController& popover) {
      Ref<ZKActivityViewController> sheet = weakSheet.lock();
      // The comparison keeps a late message from an old popover from clearing a newer one.
      if (sheet && sheet->popoverController_.get() == &popover) sheet->popoverController_.reset();
    });
  }
  return popoverController_;
}

// Guards all ways to choose or cancel. launching_ is set when the sheet starts to close and is not
// cleared here, so later taps on that sheet are ignored.
bool ZKActivityViewController::acceptsSelections() const { return isViewLoaded() && !pending_ && !launching_; }

// Takes the same path as a tap, for the first offered activity of this type. True means the
// selection was passed on; the activity may still turn out to be impossible or be waiting for its
// preparation.
bool ZKActivityViewController::performActivityOfType(const std::string& type) {
  if (!acceptsSelections()) return false;
  for (const Ref<ZKActivity>& activity : availableActivities_) {
    if (activity->activityType() != type) continue;
    activityListViewDidSelectActivity(*activityView_->activityListView(), *activity);
    return true;
  }
  return false;
}

// Prepares the activity, then closes the sheet, then launches from the controller that remains.
// Each step starts in the callback of the one before.
void ZKActivityViewController::activityListViewDidSelectActivity(_ZKActivityListView&, ZKActivity& chosen) {
  // Touches are off while a preparation is pending; a tap can still be scripted then, or arrive while dismissing.
  if (!acceptsSelections()) return;
  // The activity may keep the handler for a long time, so neither the sheet nor the activity is
  // held by it; if either is gone, the chain ends quietly.
  Weak<ZKActivityViewController> weakSheet = weakSelfAs<ZKActivityViewController>();
  Weak<ZKActivity> weakActivity = chosen.weakSelfAs<ZKActivity>();
  prepareActivity(chosen, [weakSheet, weakActivity](ZKActivityPreparationResult result) {
    Ref<ZKActivityViewController> sheet = weakSheet.lock();
    Ref<ZKActivity> activity = weakActivity.lock();
    if (!sheet || !activity) return;
    // The sheet stays open and launching_ stays false, so another activity can be chosen.
    if (result == ZKActivityPreparationResultImpossible) return;
    if (result != ZKActivityPreparationResultReady) zk_unrecognizedPreparationResult(result);
    // From here on the sheet is going: further taps must not launch again.
    sheet->launching_ = true;
    // The launch waits for the dismissal to end, because the presenter cannot show another
    // controller while it is still removing this one.
    sheet->dismissActivityViewControllerAnimated(true, [weakSheet, weakActivity](const Ref<UIViewController>& presenter) {
      Ref<ZKActivityViewController> sheet = weakSheet.lock();
      Ref<ZKActivity> activity = weakActivity.lock();
      if (sheet && activity) sheet->launch(*activity, presenter);
    });
  });
}

// Brings both kinds of answer to the same handler: a final result returned at once is passed on
// directly, a pending one arrives later through the block. An activity must use one way or the
// other, or the handler would run twice.
void ZKActivityViewController::prepareActivity(ZKActivity& activity, ZKActivityPreparationHandler handler) {
  Weak<ZKActivityViewController> weakSheet = weakSelfAs<ZKActivityViewController>();
  // Set before the preparation starts, so the activity can already reach the sheet during it. The
  // reference is weak because the sheet owns its activities.
  activity.setSheet(weakSelfAs<UIViewController>());
  const ZKActivityPreparationResult result =
      activity.prepareWithActivityItems(items_, [weakSheet, handler](ZKActivityPreparationResult value) {
        Ref<ZKActivityViewController> sheet = weakSheet.lock();
        if (!sheet) return;
        if (value != ZKActivityPreparationResultReady && value != ZKActivityPreparationResultImpossible)
          zk_unrecognizedPreparationResult(value);
        // Unlocks the sheet before the handler runs: after an impossible result the sheet must be
        // ready for the next choice.
        sheet->pending_ = false;
        if (sheet->isViewLoaded()) sheet->view()->setUserInteractionEnabled(true);
        handler(value);
      });
  switch (result) {
    case ZKActivityPreparationResultPending:
      // Until the block is called, the flag refuses scripted selections and the disabled view
      // refuses touches, those on the cancel button included.
      pending_ = true;
      if (isViewLoaded()) view()->setUserInteractionEnabled(false);
      return;
    case ZKActivityPreparationResultReady:
    case ZKActivityPreparationResultImpossible:
      handler(result);
      return;
    default:
      zk_unrecognizedPreparationResult(result);
  }
}

// Runs after the sheet has been dismissed. The presenter is null when no suitable window was
// found.
void ZKActivityViewController::launch(ZKActivity& activity, const Ref<UIViewController>& presenter) {
  // Recorded before the outcome is known, so the list also contains activities that end
  // unperformed.
  performed_.push_back(activity.activityType());
  if (!presenter) {
    // Nothing on screen can show the activity's controller: end the activity rather than leave it holding its item.
    HVKLogger::sharedLogger()->logWithLevel(4, "No window to present the activity \"%s\" from; it ends unperformed.",
                                            activity.activityType().c_str());
    activity.activityDidFinish(false);
    return;
  }
  // An activity with its own controller is presented and does its work there; performActivity() is
  // only for those without one.
  if (Ref<UIViewController> controller = activity.activityViewController()) {
    presenter->presentViewController(controller, true);
  } else {
    activity.performActivity();
  }
}

// Finds the front controller of the first visible window of normal level on the main screen. That
// window decides alone: if it has no root controller the answer is nullptr, and later windows are
// not tried.
Ref<UIViewController> ZKActivityViewController::activityPresenterOnScreen() {
  const Ref<UIScreen> main = UIScreen::mainScreen();
  for (const Ref<UIWindow>& window : UIApplication::sharedApplication()->windows()) {
    if (window->screen() != main || window->isHidden()) continue;
    // A fully transparent window is treated like a hidden one, since nothing presented in it could
    // be seen.
    if (window->alpha() < std::numeric_limits<double>::epsilon()) continue;
    if (window->windowLevel() != UIWindowLevelNormal) continue;
    Ref<UIViewController> root = window->rootViewController();
    if (!root) return nullptr;
    Ref<UIViewController> front = zk_farthestDescendantViewController(*root);
    if (!front) front = root;
    // A sheet in front may be on its way out, so its ancestor is preferred as presenter; without
    // one the sheet itself is returned.
    if (std::dynamic_pointer_cast<ZKActivityViewController>(front))
      if (Ref<UIViewController> ancestor = zk_ancestorViewController(*front)) front = ancestor;
    return front;
  }
  return nullptr;
}

// Handles a popover, a modal presentation, or neither. The handler may be null and otherwise gets
// the controller to present from, which can be null except after a modal dismissal.
void ZKActivityViewController::dismissActivityViewControllerAnimated(bool animated, PresenterHandler handler) {
  // The member is emptied before the dismissal starts, so isShown() and popoverController() no
  // longer see the closing popover.
  if (Ref<UIPopoverController> popover = std::move(popoverController_)) {
    popoverController_.reset();
    // The completion block has to be set before the dismissal adds its animations, as a
    // transaction waits only for those added after it. The presenter is looked up inside the
    // block, when the popover is gone.
    CATransaction::begin();
    // The popover held the sheet: it stays until the handler ran, or the activity it launches goes with it.
    CATransaction::setCompletionBlock([handler, sheet = selfAs<ZKActivityViewController>()] {
      if (handler) handler(activityPresenterOnScreen());
    });
    popover->dismissPopoverAnimated(animated);
    CATransaction::commit();
    return;
  }
  // Read before dismissing, since the link to the presenter is gone by the time the completion
  // runs; the block keeps the presenter itself.
  Ref<UIViewController> presenting = presentingViewController();
  if (!presenting) {
    if (handler) handler(activityPresenterOnScreen());
    return;
  }
  presenting->dismissViewControllerAnimated(animated, [presenting, handler] {
    if (handler) handler(presenting);
  });
}

void ZKActivityViewController::handleBackgroundViewTap() {
  if (!acceptsSelections()) return;
  // Set before dismissing, so a second tap during the animation does not dismiss again. With no
  // handler nothing is launched.
  launching_ = true;
  dismissActivityViewControllerAnimated(true, nullptr);
}

// Closes the sheet just as a tap on the background does, without running an activity.
void ZKActivityViewController::didClickCancellationButton() {
  if (!acceptsSelections()) return;
  launching_ = true;
  dismissActivityViewControllerAnimated(true, nullptr);
}

// The old constraint is switched off before the new one goes on: with both active the panel would
// be tied to two positions at once. Passing null leaves the panel without a vertical position.
void ZKActivityViewController::setContentViewVerticalLayoutConstraint(const Ref<NSLayoutConstraint>& constraint) {
  if (verticalConstraint_) verticalConstraint_->setActive(false);
  verticalConstraint_ = constraint;
  if (verticalConstraint_) verticalConstraint_->setActive(true);
}

// Returning nullptr leaves UIKit to its standard transition. Phones get one transition class for
// both directions, forward here and inverse for the dismissal.
Ref<UIViewControllerAnimatedTransitioning> ZKActivityViewController::animationControllerForPresentedController(
    UIViewController&, UIViewController&, UIViewController&) {
  if (zk_activitySheetOnPad()) return nullptr;
  return ZKAnimatedTransitioning::forwardTransitioning<_ZKActivityViewControllerCoverVerticalAnimatedTransitioning>();
}

Ref<UIViewControllerAnimatedTransitioning> ZKActivityViewController::animationControllerForDismissedController(
    UIViewController&) {
  if (zk_activitySheetOnPad()) return nullptr;
  return ZKAnimatedTransitioning::inverseTransitioning<_ZKActivityViewControllerCoverVerticalAnimatedTransitioning>();
}

// --- Transition -------------------------------------------------------------------

namespace {

// The panel below the screen (hidden) or at its bottom (shown).
void zk_placeActivitySheetPanel(ZKActivityViewController& sheet, bool shown) {
  const Ref<UIView>& root = sheet.view();
  const Ref<UIView>& panel = sheet.contentView();
  // Hidden means the panel's top lies on the root's bottom edge, so the whole panel is just below
  // the screen; shown means the two bottoms meet.
  sheet.setContentViewVerticalLayoutConstraint(shown ? panel->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor())
                                                     : panel->topAnchor()->constraintEqualToAnchor(root->bottomAnchor()));
  sheet.backgroundView()->setAlpha(shown ? 1 : 0);
  // The shadow reaches above the panel, so a hidden panel would still darken the lower edge of the
  // screen if it kept it.
  panel->layer()->setShadowOpacity(shown ? 1 : 0);
  // A changed constraint moves nothing until layout runs. Inside an animation block this call
  // makes the move animate; before it, it fixes the starting position.
  root->layoutIfNeeded();
}

}  // namespace

// Slides the panel up for a presentation and down for a dismissal, fading the background with it.
// Every path that still has its transition object ends in completeTransition(), without which
// UIKit would go on waiting.
void _ZKActivityViewControllerCoverVerticalAnimatedTransitioning::animate() {
  const bool forward = mode() == ZKAnimatedTransitioningModeForward;
  Ref<ZKActivityViewController> sheet =
      std::dynamic_pointer_cast<ZKActivityViewController>(forward ? toViewController() : fromViewController());
  Weak<ZKAnimatedTransitioning> weakSelf = weakSelfAs<ZKAnimatedTransitioning>();
  // Without a panel there is nothing to slide, so the transition is finished at once.
  if (!sheet || !sheet->contentView()) {
    completeTransition();
    return;
  }
  Ref<UIView> sheetView = sheet->view();
  if (forward) {
    containerView()->addSubview(sheetView);
    // Puts the panel below the screen first, so the animation has a start to move from. A
    // dismissal starts from where the panel already is.
    zk_placeActivitySheetPanel(*sheet, false);
  }
  const uint64_t options = UIViewAnimationOptionBeginFromCurrentState |
                           (forward ? UIViewAnimationOptionCurveEaseIn : UIViewAnimationOptionCurveEaseOut);
  Weak<ZKActivityViewController> weakSheet = sheet;
  // An unanimated presentation or dismissal still comes through here: it moves at once.
  const double seconds = transitionContext_ && !transitionContext_->isAnimated() ? 0 : duration();
  UIView::animateWithDuration(
      seconds, 0, options,
      [weakSelf, weakSheet, forward] {
        Ref<ZKAnimatedTransitioning> self = weakSelf.lock();
        Ref<ZKActivityViewController> sheet = weakSheet.lock();
        // Forward ends with the panel shown, inverse with it hidden, so the direction flag also
        // serves as the target state.
        if (self && sheet) zk_placeActivitySheetPanel(*sheet, forward);
      },
      [weakSelf, weakSheet, sheetView, forward](bool) {
        Ref<ZKAnimatedTransitioning> self = weakSelf.lock();
        if (!self) return;
        Ref<ZKActivityViewController> sheet = weakSheet.lock();
        // Four endings: a cancelled presentation and a finished dismissal take the view away, a
        // cancelled dismissal puts the panel back, and a finished presentation needs nothing. The
        // block holds the view itself, so it can be removed even if the sheet has gone.
        const bool cancelled = self->isTransitionCancelled();
        if (forward) {
          if (cancelled) sheetView->removeFromSuperview();
        } else if (!cancelled) {
          sheetView->removeFromSuperview();
        } else if (sheet) {
          zk_placeActivitySheetPanel(*sheet, true);
        }
        // Reported last, when the view hierarchy already matches the outcome.
        self->completeTransition();
      });
}
