// The settings panel over the reader: shown and hidden, and its choices
// handed to the context, whose invalidations redraw or relayout the pages.
#include <cfloat>

#include "foundation/ZKFatal.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

// Seconds for an animated slide on a phone. An unanimated change makes the same animation call
// with a duration of 0, so the final frame and alpha are set in one place.
constexpr double kSettingsViewSlideSeconds = 0.3;
// The panel's width in its tablet popover.
constexpr double kSettingsPopoverWidth = 320;
// Up or down only, so the popover opens below or above the settings button and not beside it.
constexpr uint64_t kSettingsPopoverArrowDirections = UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown;

bool isPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

// Visibility is read from the views, with no flag to keep in step. On a phone the hidden frame
// passes the edge test too, as it lies even lower: in an 800-point root a 200-point panel ends at
// 800 when shown and at 1000 when hidden. Alpha tells the two apart, so a hide must bring it to 0.
bool LXReaderViewController::showsSettingsView() const {
  if (!readerSettingsView_) return false;
  if (isPad()) return readerSettingsViewPopoverController_ && readerSettingsViewPopoverController_->isPopoverVisible();
  // On a phone the panel lies in the root view.
  Ref<UIView> root = readerSettingsView_->superview();
  return root && CGRectGetMaxY(readerSettingsView_->frame()) >= CGRectGetMaxY(root->bounds()) &&
         readerSettingsView_->alpha() >= DBL_EPSILON;
}

// Asking for the state already in force returns at once, before the view is loaded. Past that
// check the call is a real toggle, which both branches rely on when they treat a missing panel as
// fatal.
void LXReaderViewController::setShowsSettingsView(bool shows, bool animated) {
  if (shows == showsSettingsView()) return;
  loadViewIfNeeded();
  // Themes can be chosen unless the context has a specific one; with no context they can. The same
  // flag sizes the panel and configures it, so both uses must get the same value.
  const bool allowsStyleSelection = !context_ || !context_->hasSpecificThemeStyleType();
  const double height = LXReaderScreenNeighbours::settingsViewPreferredHeight(allowsStyleSelection);
  if (isPad()) {
    if (shows) {
      showSettingsViewInPopover(height, allowsStyleSelection);
      return;
    }
    // A hide gets here only when the popover was reported visible, which needs both members set.
    if (!readerSettingsView_ || !readerSettingsViewPopoverController_)
      ZKFatal("Invalid state when toggling settings view.");
    Ref<UIPopoverController> popover = readerSettingsViewPopoverController_;
    popover->dismissPopoverAnimated(true);
    // Dismissed in code, the popover says nothing: the screen tells itself on the next turn.
    Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
    // The timer holds the popover strongly, so the identity check in the callback compares a live
    // object even if the screen has let go of it. The common modes let it fire while a scroll is
    // being tracked.
    RunLoop::main()->addTimer(NSTimer::create(0, false,
                                              [weak, popover](const Ref<NSTimer>&) {
                                                if (Ref<LXReaderViewController> self = weak.lock())
                                                  self->popoverControllerDidDismissPopover(*popover);
                                              }),
                              kRunLoopCommonModes);
    return;
  }
  setShowsSettingsViewOnPhone(shows, animated, height, allowsStyleSelection);
}

// Seeds a new panel from the context and the screen's brightness. The delegate is set last, so
// nothing done to the panel here can come back to this screen as a user's choice.
Ref<LXReaderSettingsViewInterface> LXReaderViewController::makeSettingsView(CGRect frame, bool allowsStyleSelection) {
  Ref<LXReaderSettingsViewInterface> panel = LXReaderScreenNeighbours::makeSettingsView(frame);
  if (context_) {
    panel->setStyle(context_->themeStyleType());
    panel->setFontSize(context_->contentStyleType());
  }
  panel->setBrightness(static_cast<float>(UIScreen::mainScreen()->brightness()));
  panel->setAllowsStyleSelection(allowsStyleSelection);
  panel->setDelegate(selfAs<LXReaderViewController>());
  return panel;
}

void LXReaderViewController::showSettingsViewInPopover(double height, bool allowsStyleSelection) {
  // A popover still fading out is left to finish; its callback finds it is no longer ours.
  readerSettingsView_ = makeSettingsView(CGRectMake(0, 0, kSettingsPopoverWidth, height), allowsStyleSelection);
  readerSettingsView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  Ref<UIViewController> content = std::make_shared<UIViewController>();
  content->setView(readerSettingsView_);
  // Replacing the stored popover is what disowns an earlier one: its late dismissal no longer
  // matches and cannot clear the new panel.
  readerSettingsViewPopoverController_ = UIPopoverController::createWithContentViewController(content);
  readerSettingsViewPopoverController_->setPopoverContentSize(readerSettingsView_->frame().size);
  // UIKit paints the popover's arrow with this colour too, so the arrow matches the panel.
  readerSettingsViewPopoverController_->setBackgroundColor(readerSettingsView_->backgroundColor());
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  // The screen owns the popover and the popover owns this handler; a strong reference here would
  // close a cycle and keep all of them alive.
  readerSettingsViewPopoverController_->setDidDismissHandler([weak](UIPopoverController& popover) {
    if (Ref<LXReaderViewController> self = weak.lock()) self->popoverControllerDidDismissPopover(popover);
  });
  // The panel is worth the motion even when the caller asked for none.
  readerSettingsViewPopoverController_->presentPopoverFromRect(settingsButtonFrameInRootView(), view(),
                                                               kSettingsPopoverArrowDirections, true);
}

// Slides the panel between two frames of equal size, one resting on the root's bottom edge and one
// just below it. With bounds 667 high and a panel of 200, its top moves between 467 and 667.
void LXReaderViewController::setShowsSettingsViewOnPhone(bool shows, bool animated, double height,
                                                         bool allowsStyleSelection) {
  const CGRect b = view()->bounds();
  const CGRect shown = CGRectMake(CGRectGetMinX(b), CGRectGetMaxY(b) - height, b.size.width, height);
  const CGRect hidden = CGRectMake(CGRectGetMinX(b), CGRectGetMaxY(b), b.size.width, height);
  if (shows && !readerSettingsView_) {
    // A new panel starts below the edge and transparent, so that the first show has somewhere to
    // slide from.
    readerSettingsView_ = makeSettingsView(hidden, allowsStyleSelection);
    readerSettingsView_->setAlpha(0);
    // The flexible top margin keeps the panel on the bottom edge when the root view changes
    // height.
    readerSettingsView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(readerSettingsView_);
  }
  if (!readerSettingsView_) ZKFatal("Invalid state when toggling settings view.");
  // A show during the hide slides the same panel back: its pending removal
  // sees it shown again and keeps it.
  Ref<LXReaderSettingsViewInterface> panel = readerSettingsView_;
  Weak<LXReaderViewController> weak = weakSelfAs<LXReaderViewController>();
  // UIKit runs the animations block before this call returns, so it may capture locals by
  // reference. The completion can run later and needs its own copies, with the screen held weakly.
  UIView::animateWithDuration(
      animated ? kSettingsViewSlideSeconds : 0,
      [&] {
        if (shows) {
          panel->setFrame(shown);
          panel->setAlpha(1);
          setShowsControlCenter(false, animated);
        } else {
          panel->setFrame(hidden);
          panel->setAlpha(0);
        }
      },
      [weak, panel, shows](bool finished) {
        Ref<LXReaderViewController> self = weak.lock();
        // An interrupted hide leaves the transparent panel in place and still stored; the next
        // show reuses it instead of making another.
        if (!self || !finished || shows) return;
        if (self->readerSettingsView_ != panel || self->showsSettingsView()) return;
        panel->removeFromSuperview();
        self->readerSettingsView_ = nullptr;
      });
}

CGRect LXReaderViewController::settingsButtonFrameInRootView() {
  return readerControlCenter_->convertRectToView(readerControlCenter_->settingsButtonFrame(), view().get());
}

// Reached from the popover's own handler and from the timer after a dismissal in code. The first
// matching call clears both members, so a second one for the same popover matches nothing and does
// nothing.
void LXReaderViewController::popoverControllerDidDismissPopover(UIPopoverController& popover) {
  if (&popover != readerSettingsViewPopoverController_.get()) return;
  readerSettingsViewPopoverController_ = nullptr;
  readerSettingsView_ = nullptr;
}

// Gives the same anchor as the first presentation, worked out again from the button's present
// frame. Either out pointer may be null.
void LXReaderViewController::popoverControllerWillRepositionPopoverToRect(UIPopoverController&, CGRect* rect,
                                                                         UIView** view) {
  if (rect) *rect = settingsButtonFrameInRootView();
  if (view) *view = this->view().get();
}

void LXReaderViewController::controlCenterDidClickSettingsButton(LXReaderControlCenterInterface&) {
  setShowsSettingsView(true, true);
}

// --- The panel's choices

void LXReaderViewController::settingsViewDidChangeStyle(LXReaderSettingsViewInterface& view) {
  // A publication with its own theme, or the theme already in use, invalidates
  // nothing: nothing would enable the buttons again.
  if (!context_ || context_->hasSpecificThemeStyleType() ||
      static_cast<uint64_t>(context_->themeStyleType()) == view.style())
    return;
  // Disabled before the context is told: if the change enabled the buttons again before returning,
  // disabling them afterwards would leave them stuck.
  view.setButtonsEnabled(false);
  context_->setThemeStyleType(static_cast<LXReaderStyleThemeStyleType>(view.style()));
}

void LXReaderViewController::settingsViewDidChangeFontSize(LXReaderSettingsViewInterface& view) {
  // Picking the size in use must return before the buttons are disabled, for the same reason as
  // with the theme.
  if (!context_ || static_cast<uint64_t>(context_->contentStyleType()) == view.fontSize()) return;
  view.setButtonsEnabled(false);
  context_->setContentStyleType(static_cast<LXReaderStyleContentStyleType>(view.fontSize()));
}

void LXReaderViewController::settingsViewDidDragBrightnessKnob(LXReaderSettingsViewInterface& view) {
  UIScreen::mainScreen()->setBrightness(view.brightness());
}

// With no panel there is nothing to update, because makeSettingsView reads the brightness afresh.
void LXReaderViewController::screenBrightnessDidChange() {
  if (readerSettingsView_) readerSettingsView_->setBrightness(static_cast<float>(UIScreen::mainScreen()->brightness()));
}
