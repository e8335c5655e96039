/*
 * Presents the choice between camera and library, as a sheet that slides up from the bottom or as
 * a popover. Both wire the buttons of the same prompt view and report through tellChoice, but the
 * sheet waits until its dismissal has finished while the popover reports as soon as it starts to
 * close. The sheet acts as its own transitioning delegate, and one animator class moves its panel
 * in both directions by swapping a single vertical constraint. The sheet lives through its
 * presentation, whereas the popover controller holds itself until it is dismissed.
 */
#include "account/avatar/LXEditAvatarPromptPresentation.h"

#include "account/avatar/LXEditAvatarPromptView.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIView.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kEditAvatarDimmingAlpha = 0.5;
constexpr double kEditAvatarPanelAlpha = 0.95;
// The four UIKit arrow directions added together, 1 + 2 + 4 + 8, so the popover may sit on
// whichever side has room.
constexpr uint64_t kEditAvatarPopoverArrowDirections = 15;

// Shared by the sheet and the popover, so that both panels let the same 5 percent of what lies
// behind them through.
Ref<UIColor> editAvatarPanelColor(ZKThemeStyle style) {
  return (style == ZKThemeStyleDark ? zk_darkBackgroundColor() : zk_lightBackgroundColor())
      ->colorWithAlphaComponent(kEditAvatarPanelAlpha);
}

}  // namespace

void _LXEditAvatarPromptPresentationController::tellChoice(Choice choice, UIButton& button, UIEvent* event) {
  // The prompt may go as it dismisses: the editor and the delegate are held for the call.
  Ref<LXEditAvatarController> keep = _editAvatarController;
  Ref<_LXEditAvatarPromptPresentationControllerDelegate> delegate = _delegate.lock();
  // With the delegate gone the choice is dropped without a word.
  if (!delegate) return;
  if (choice == Choice::Camera)
    delegate->editAvatarPromptPresentationControllerDidClickCameraButton(*this, button, event);
  else
    delegate->editAvatarPromptPresentationControllerDidClickLibraryButton(*this, button, event);
}

// --- Sheet

Ref<_LXEditAvatarPromptSheetPresentationController> _LXEditAvatarPromptSheetPresentationController::create() {
  auto sheet = std::make_shared<_LXEditAvatarPromptSheetPresentationController>();
  sheet->setTransitioningDelegate(sheet);
  // The custom style keeps the presenting screen's view in place, so it stays visible behind the
  // dimming, and it lets the transitioning delegate supply the animation.
  sheet->setModalPresentationStyle(UIModalPresentationCustom);
  return sheet;
}

void _LXEditAvatarPromptSheetPresentationController::presentFromViewController(const Ref<UIViewController>& from,
                                                                               const Ref<UIView>&,
                                                                               const Ref<UIView>&, bool animated) {
  // The two views matter only to a popover. Without a presenting screen nothing is shown, and the
  // sheet goes when its last reference does.
  if (from) from->presentViewController(selfAs<UIViewController>(), animated);
}

void _LXEditAvatarPromptSheetPresentationController::setThemeStyle(ZKThemeStyle style) {
  if (style == _themeStyle) return;
  _themeStyle = style;
  themeStyleDidChange();
}

void _LXEditAvatarPromptSheetPresentationController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const Ref<UIView>& root = view();
  root->setBackgroundColor(UIColor::clearColor());

  _backgroundView = UIView::create();
  _backgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(_backgroundView);
  // The recogniser sits on the dimming view alone. The panel is a sibling added later and so lies
  // above it, which keeps taps on the panel from closing the sheet.
  _backgroundViewTapGestureRecognizer = std::make_shared<UITapGestureRecognizer>();
  _backgroundViewTapGestureRecognizer->setCancelsTouchesInView(false);
  Weak<_LXEditAvatarPromptSheetPresentationController> weak =
      weakSelfAs<_LXEditAvatarPromptSheetPresentationController>();
  _backgroundViewTapGestureRecognizer->addTarget(
      "_handleBackgroundViewTapGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
        auto self = weak.lock();
        // Acts on the end of a tap and passes no choice, so this closes the sheet and tells the
        // delegate nothing.
        if (self && recognizer.state() == UIGestureRecognizerStateEnded)
          self->dismissThenTell(std::nullopt, nullptr, nullptr);
      });
  _backgroundView->addGestureRecognizer(_backgroundViewTapGestureRecognizer);

  _contentView = UIView::create();
  _contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _contentView->layer()->setShadowOpacity(1);
  // A negative height throws the shadow upwards, onto the content above the panel.
  _contentView->layer()->setShadowOffset({0, -3});
  _contentView->layer()->setShadowRadius(2);
  root->addSubview(_contentView);

  _editAvatarPromptView = _LXEditAvatarPromptView::create();
  _editAvatarPromptView->setTranslatesAutoresizingMaskIntoConstraints(false);
  _contentView->addSubview(_editAvatarPromptView);
  // Kept in a member because the animator replaces it to move the panel. It starts in the shown
  // position, and the other constraints never change.
  _contentViewVerticalConstraint = _contentView->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor());
  NSLayoutConstraint::activateConstraints({
      _backgroundView->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
      _backgroundView->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
      _backgroundView->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
      _backgroundView->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
      _contentView->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
      _contentView->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
      _contentViewVerticalConstraint,
      _editAvatarPromptView->leadingAnchor()->constraintEqualToAnchor(_contentView->leadingAnchor()),
      _editAvatarPromptView->trailingAnchor()->constraintEqualToAnchor(_contentView->trailingAnchor()),
      _editAvatarPromptView->topAnchor()->constraintEqualToAnchor(_contentView->topAnchor()),
      _editAvatarPromptView->bottomAnchor()->constraintEqualToAnchor(_contentView->bottomAnchor()),
  });

  // A button the prompt view does not have is passed over. The actions hold the sheet weakly,
  // since its own views own the buttons.
  const auto target = [&](UIButton* button, const char* action, std::optional<Choice> choice) {
    if (!button) return;
    button->addTarget(selfAs<UIResponder>(), action, UIControlEventTouchUpInside,
                      [weak, choice](UIResponder&, NSObject* sender, UIEvent* event) {
                        auto self = weak.lock();
                        if (!self) return;
                        self->dismissThenTell(choice, dynamic_cast<UIButton*>(sender), event);
                      });
  };
  target(_editAvatarPromptView->cameraButton().get(), "_didClickCameraButton:withEvent:", Choice::Camera);
  target(_editAvatarPromptView->libraryButton().get(), "_didClickLibraryButton:withEvent:", Choice::Library);
  // Cancelling takes the same path as the other two, with no choice to report.
  target(_editAvatarPromptView->cancellationButton().get(), "_didClickCancellationButton:withEvent:", std::nullopt);
  // A style set before the view existed applies now.
  themeStyleDidChange();
}

void _LXEditAvatarPromptSheetPresentationController::dismissThenTell(std::optional<Choice> choice, UIButton* button,
                                                                     UIEvent*) {
  auto self = selfAs<_LXEditAvatarPromptSheetPresentationController>();
  // Set only when there are both a choice and a button, so a single null check below covers a
  // cancel, a background tap and a sender that is not a button.
  Ref<UIButton> tapped = choice && button ? button->selfAs<UIButton>() : nullptr;
  // The choice is told once the sheet has gone, so that whatever the delegate
  // presents next finds the screen free.
  std::function<void()> tell = [self, choice, tapped] {
    // The captured reference keeps the sheet alive through the dismissal. The event is replaced by
    // null, as the touch is long over when this runs.
    if (tapped) self->tellChoice(*choice, *tapped, nullptr);
  };
  Ref<UIViewController> presenting = presentingViewController();
  // A sheet that is not presented has nothing to wait for, so the choice is told at once.
  if (!presenting) {
    tell();
    return;
  }
  presenting->dismissViewControllerAnimated(true, std::move(tell));
}

void _LXEditAvatarPromptSheetPresentationController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Applied when the sheet is entering, and not when it merely comes back into view from under
  // another screen.
  if (isBeingPresented() || isMovingToParentViewController()) themeStyleDidChange();
}

void _LXEditAvatarPromptSheetPresentationController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  // A layout pass may come before viewDidLoad has built the panel.
  if (!_contentView) return;
  CGPath path;
  // A shadow path does not follow its layer's size, so it is rebuilt after each layout. It uses
  // bounds, not the frame, because the path is in the layer's own coordinates.
  path.addRect(_contentView->layer()->bounds());
  zk_actionsInhibitor(*_contentView->layer())->perform([&](CALayer& layer) { layer.setShadowPath(path); });
}

UIStatusBarStyle _LXEditAvatarPromptSheetPresentationController::preferredStatusBarStyle() const {
  return _themeStyle == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void _LXEditAvatarPromptSheetPresentationController::themeStyleDidChange() {
  // The loaded check has to come first: asking for view() would load it. Until the panel exists
  // the style is just stored, and viewDidLoad ends with a call to this method.
  if (!isViewLoaded() || !_contentView) return;
  zk_setThemeStyle(*view(), _themeStyle);
  setNeedsStatusBarAppearanceUpdate();
  _backgroundView->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(kEditAvatarDimmingAlpha));
  const bool dark = _themeStyle == ZKThemeStyleDark;
  // The alpha of 0.2 is the shadow's real strength; the layer's opacity is kept at 0 or 1 and
  // serves as a switch.
  const ::CGColor shadow = dark ? UIColor::colorWithRed(0, 0, 0, 0.2)->CGColor()
                                : UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2)->CGColor();
  zk_actionsInhibitor(*_contentView->layer())->perform([shadow](CALayer& layer) { layer.setShadowColor(shadow); });
  _contentView->setBackgroundColor(editAvatarPanelColor(_themeStyle));
}

void _LXEditAvatarPromptSheetPresentationController::replaceContentViewVerticalConstraint(
    const Ref<NSLayoutConstraint>& constraint) {
  // The old constraint goes before the new one comes. Active together, "bottom on bottom" and "top
  // on bottom" could be met only by a panel of zero height. A null constraint leaves the panel
  // with no vertical one.
  if (_contentViewVerticalConstraint) _contentViewVerticalConstraint->setActive(false);
  _contentViewVerticalConstraint = constraint;
  if (_contentViewVerticalConstraint) _contentViewVerticalConstraint->setActive(true);
}

// Presenting runs the animator forwards and dismissing runs the same class in reverse, so a change
// to the movement applies to both.
Ref<UIViewControllerAnimatedTransitioning>
_LXEditAvatarPromptSheetPresentationController::animationControllerForPresentedController(UIViewController&,
                                                                                          UIViewController&,
                                                                                          UIViewController&) {
  return ZKAnimatedTransitioning::forwardTransitioning<
      _LXEditAvatarPromptSheetPresentationControllerAnimatedTransitioning>();
}

Ref<UIViewControllerAnimatedTransitioning>
_LXEditAvatarPromptSheetPresentationController::animationControllerForDismissedController(UIViewController&) {
  return ZKAnimatedTransitioning::inverseTransitioning<
      _LXEditAvatarPromptSheetPresentationControllerAnimatedTransitioning>();
}

namespace {

// The panel just below the bottom edge (hidden) or on it (shown).
void placeEditAvatarPromptPanel(_LXEditAvatarPromptSheetPresentationController& sheet, bool shown) {
  const Ref<UIView>& root = sheet.view();
  const Ref<UIView>& panel = sheet.contentView();
  // With a root 800 points high and a panel of 200, the hidden panel's top is at 800, just out of
  // sight, and the shown panel's bottom is at 800, which puts its top at 600.
  sheet.replaceContentViewVerticalConstraint(shown ? panel->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor())
                                                   : panel->topAnchor()->constraintEqualToAnchor(root->bottomAnchor()));
  sheet.backgroundView()->setAlpha(shown ? 1 : 0);
  // The shadow reaches above the panel, so a hidden panel would still show a dark line along the
  // bottom edge if it were left on.
  panel->layer()->setShadowOpacity(shown ? 1 : 0);
  // Forces the new frames now. Inside an animation block this is what makes the panel slide;
  // without it the move would wait for the next layout pass, outside the animation.
  root->layoutIfNeeded();
}

}  // namespace

void _LXEditAvatarPromptSheetPresentationControllerAnimatedTransitioning::animate() {
  const bool forward = mode() == ZKAnimatedTransitioningModeForward;
  // The sheet is the arriving screen when presenting and the leaving one when dismissing.
  auto sheet = std::dynamic_pointer_cast<_LXEditAvatarPromptSheetPresentationController>(
      forward ? toViewController() : fromViewController());
  if (!sheet || !sheet->contentView()) {
    // A transition that is never completed leaves UIKit waiting, so it is finished even when there
    // is nothing to move.
    completeTransition();
    return;
  }
  Weak<ZKAnimatedTransitioning> weakSelf = weakSelfAs<ZKAnimatedTransitioning>();
  Weak<_LXEditAvatarPromptSheetPresentationController> weakSheet = sheet;
  // Held strongly for the completion, so the view can still be taken out of the container if the
  // sheet itself has gone.
  Ref<UIView> sheetView = sheet->view();
  if (forward) {
    // When presenting, the view is not yet in the container and needs a starting position below
    // the edge. When dismissing, it is already there and shown.
    containerView()->addSubview(sheetView);
    placeEditAvatarPromptPanel(*sheet, false);
  }
  // An unanimated presentation or dismissal still comes through here: it moves at once.
  const double seconds = transitionContext_ && !transitionContext_->isAnimated() ? 0 : duration();
  UIView::animateWithDuration(
      seconds, 0, 0,
      [weakSelf, weakSheet, forward] {
        auto self = weakSelf.lock();
        auto sheet = weakSheet.lock();
        if (self && sheet) placeEditAvatarPromptPanel(*sheet, forward);
      },
      [weakSelf, weakSheet, sheetView, forward](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The view stays after a completed presentation and is removed after a cancelled one. A
        // completed dismissal removes it, and a cancelled one puts the panel back on the edge, as
        // the animation had moved it away.
        const bool cancelled = self->isTransitionCancelled();
        if (forward) {
          if (cancelled) sheetView->removeFromSuperview();
        } else if (!cancelled) {
          sheetView->removeFromSuperview();
        } else if (auto sheet = weakSheet.lock()) {
          placeEditAvatarPromptPanel(*sheet, true);
        }
        // Comes last, so that UIKit finds the views in their final state when it ends the
        // transition and runs the completions that wait for it.
        self->completeTransition();
      });
}

// --- Popover

Ref<_LXEditAvatarPromptPopoverPresentationController> _LXEditAvatarPromptPopoverPresentationController::create() {
  auto prompt = std::make_shared<_LXEditAvatarPromptPopoverPresentationController>();
  prompt->_editAvatarPromptView = _LXEditAvatarPromptView::create();
  auto content = std::make_shared<UIViewController>();
  content->setView(prompt->_editAvatarPromptView);
  const double width = zk_deviceClassValue(320, 322);
  // The width is required (priority 1000) and the height is weak (50), so the view keeps the width
  // and takes the height its content needs. The result becomes the popover's content size.
  const double height = prompt->_editAvatarPromptView->systemLayoutSizeFittingSize({width, 0}, 1000, 50).height;
  content->setPreferredContentSize({width, height});
  prompt->_popover = UIPopoverController::createWithContentViewController(content);

  Weak<_LXEditAvatarPromptPopoverPresentationController> weak = prompt;
  // Runs when the user closes the popover by tapping outside it, and releases the hold that kept
  // this object alive. The capture is weak because this object owns the popover.
  prompt->_popover->setDidDismissHandler([weak](UIPopoverController&) {
    if (auto self = weak.lock()) self->_selfHold.reset();
  });
  // The panel's view is the target: a nil target goes to the first responder,
  // and with none (the usual case once the nickname editor has gone) the
  // choice would never arrive and the popover stay up.
  const auto target = [&](UIButton* button, const char* action, Choice choice) {
    if (!button) return;
    button->addTarget(prompt->_editAvatarPromptView, action, UIControlEventTouchUpInside,
                      [weak, choice](UIResponder&, NSObject* sender, UIEvent* event) {
                        auto self = weak.lock();
                        auto* tapped = dynamic_cast<UIButton*>(sender);
                        if (!self || !tapped) return;
                        // The strong reference taken above outlives the hold that this call drops,
                        // so the choice can still be told. The popover is already closing at that
                        // point, and whatever the delegate presents does not wait for the end of
                        // its animation.
                        self->dismissPopoverAnimated(true);
                        self->tellChoice(choice, *tapped, event);
                      });
  };
  target(prompt->_editAvatarPromptView->cameraButton().get(), "_didClickCameraButton:withEvent:", Choice::Camera);
  target(prompt->_editAvatarPromptView->libraryButton().get(), "_didClickLibraryButton:withEvent:", Choice::Library);
  // Nothing else is sure to keep the prompt: it is not a presented screen, and the editor refers
  // to it weakly. The hold ends in the dismiss handler or in dismissPopoverAnimated.
  prompt->_selfHold = prompt;
  return prompt;
}

void _LXEditAvatarPromptPopoverPresentationController::presentFromViewController(const Ref<UIViewController>&,
                                                                                 const Ref<UIView>& sourceView,
                                                                                 const Ref<UIView>& containerView,
                                                                                 bool animated) {
  // Applied here without a comparison, because setThemeStyle returns early for a style equal to
  // the current one and may have coloured nothing so far.
  themeStyleDidChange();
  // Remembered for later repositioning, and looked up weakly there, so the prompt does not keep
  // the presenting screen's views alive.
  _sourceView = sourceView;
  _containerView = containerView;
  if (!sourceView || !containerView) return;
  // The source's frame is in its superview's coordinates and is read here as the container's, so
  // the popover points at the right place when the source sits directly in the container.
  _popover->presentPopoverFromRect(sourceView->frame(), containerView, kEditAvatarPopoverArrowDirections, animated);
}

void _LXEditAvatarPromptPopoverPresentationController::setThemeStyle(ZKThemeStyle style) {
  if (style == _themeStyle) return;
  _themeStyle = style;
  themeStyleDidChange();
}

void _LXEditAvatarPromptPopoverPresentationController::themeStyleDidChange() {
  // Needs no loaded check, unlike the sheet's version, as create() has made both the view and the
  // popover before anyone can call this.
  zk_setThemeStyle(*_editAvatarPromptView, _themeStyle);
  _popover->setBackgroundColor(editAvatarPanelColor(_themeStyle));
}

void _LXEditAvatarPromptPopoverPresentationController::dismissPopoverAnimated(bool animated) {
  // A copy, not a move: it keeps this object alive until the method returns, even if the dismissal
  // or the reset below drops the other references.
  auto keep = _selfHold;
  _popover->dismissPopoverAnimated(animated);
  // UIKit reports a dismissal by the user but not one made from code, so the hold is released here
  // too. Releasing it twice does no harm.
  _selfHold.reset();
}

// The frame is read afresh, so after a rotation the popover follows the source to its new place.
// If either view has gone, both arguments keep the values they came with.
void _LXEditAvatarPromptPopoverPresentationController::popoverControllerWillRepositionPopoverToRect(
    CGRect& rect, Ref<UIView>& view) const {
  Ref<UIView> source = _sourceView.lock();
  Ref<UIView> container = _containerView.lock();
  if (!source || !container) return;
  rect = source->frame();
  view = container;
}
