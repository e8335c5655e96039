/*
 * Shows a list of actions as a centred alert, a bottom sheet or a popover, and reports the single
 * choice. Adding content only records it and marks the layout stale; build lays the views out for
 * a given width when the presentation asks for a frame or a preferred size, and leaves the
 * resulting height in builtHeight_. Button taps, titles and popover outside taps that find an
 * enabled cancel action lead to choose, which records the action, runs the will-dismiss handler,
 * starts the dismissal and calls the action's handler from its completion. Alerts and phone sheets
 * get a dimmed backdrop from their own presentation controller, and one animator serves both
 * directions.
 */
#include "platform/uikit/UIAlertController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kAlertWidth = 270;
constexpr double kCornerRadius = 13;
constexpr double kSidePadding = 16;
constexpr double kAlertHeaderPadding = 20;
constexpr double kSheetHeaderPadding = 14;
constexpr double kTitleMessageGap = 4;
constexpr double kFieldHeight = 26;
constexpr double kFieldGap = 8;
constexpr double kAlertRowHeight = 44;
constexpr double kSheetRowHeight = 57;
constexpr double kSideBySideTitleMargin = 4;
constexpr double kSheetMargin = 8;
constexpr double kSheetMaximumWidth = 480;
constexpr double kPopoverWidth = 304;
constexpr double kHairline = 0.5;
constexpr double kTransitionSeconds = 0.25;
constexpr double kLongestHeaderShare = 0.5;

Ref<UIColor> cardColor() { return UIColor::colorWithWhite(0.97, 1); }
Ref<UIColor> hairlineColor() { return UIColor::colorWithWhite(0.8, 1); }
Ref<UIColor> actionColor() { return UIColor::colorWithRed(0, 0.478, 1, 1); }
Ref<UIColor> destructiveColor() { return UIColor::colorWithRed(1, 0.231, 0.188, 1); }

void warnAlertMisuse(const char* message) { std::fprintf(stderr, "UIAlertController: %s\n", message); }

// A dimmed screen under the alert; a tap on it cancels a sheet.
class AlertPresentation : public UIPresentationController {
 public:
  AlertPresentation(const Ref<UIAlertController>& alert, const Ref<UIViewController>& presenting)
      : UIPresentationController(alert, presenting), alert_(alert) {}

  // Asking for the frame also lays out the alert, since its height is known only after build has
  // run for the container's width. The rectangle is zero when the container or the alert is gone.
  CGRect frameOfPresentedViewInContainerView() const override {
    Ref<UIView> container = containerView();
    Ref<UIAlertController> alert = alert_.lock();
    return container && alert ? alert->frameInContainerBounds(container->bounds()) : CGRectZero;
  }
  void presentationTransitionWillBegin() override {
    Ref<UIView> container = containerView();
    if (!container) return;
    dimming_ = UIView::create(container->bounds());
    dimming_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    dimming_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Held weakly because the closure lives in the view tree through the recognizer; a strong
    // reference would keep the alert alive for as long as the dimming view.
    Weak<UIAlertController> weak = alert_;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget("cancel", [weak](UIGestureRecognizer& g) {
      Ref<UIAlertController> alert = weak.lock();
      if (!alert || g.state() != UIGestureRecognizerStateEnded) return;
      // An alert ignores taps beside its card and waits for one of its buttons; this way out is
      // for sheets.
      if (alert->preferredStyle() != UIAlertControllerStyleActionSheet) return;
      for (const Ref<UIAlertAction>& a : alert->actions())
        if (a->style() == UIAlertActionStyleCancel) alert->selectActionWithTitle(a->title());
    });
    dimming_->addGestureRecognizer(tap);
    container->addSubview(dimming_);
  }
  // The dimming view leaves on either of two ends: a presentation that was cancelled, here, or a
  // dismissal that completed, below. A cancelled dismissal keeps it, because the sheet is still
  // up.
  void presentationTransitionDidEnd(bool completed) override {
    if (!completed) removeDimming();
  }
  void dismissalTransitionDidEnd(bool completed) override {
    if (completed) removeDimming();
  }
  // Faded in and out by the animator, with the alert.
  const Ref<UIView>& dimmingView() const { return dimming_; }

 private:
  void removeDimming() {
    if (dimming_) dimming_->removeFromSuperview();
    dimming_ = nullptr;
  }
  Weak<UIAlertController> alert_;
  Ref<UIView> dimming_;
};

// An alert fades in and out; a phone's sheet rises from the bottom and sinks.
class AlertAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  double transitionDuration(UIViewControllerContextTransitioning&) override { return kTransitionSeconds; }
  void animateTransition(UIViewControllerContextTransitioning& context) override {
    Ref<UIViewController> to = context.viewControllerForKey(UITransitionContextToViewControllerKey);
    Ref<UIViewController> from = context.viewControllerForKey(UITransitionContextFromViewControllerKey);
    bool presenting = dynamic_cast<UIAlertController*>(to.get()) != nullptr;
    auto* alert = static_cast<UIAlertController*>(presenting ? to.get() : from.get());
    Ref<UIView> view = alert->view();
    // A popover is an action sheet too, but it has no bottom edge to rise from, so it fades like
    // an alert.
    bool slides = alert->preferredStyle() == UIAlertControllerStyleActionSheet && !alert->presentsAsPopover();
    CGRect shown = presenting ? context.finalFrameForViewController(alert) : view->frame();
    // The hidden frame keeps the size and x and puts the top at the container's bottom edge. In a
    // container 844 high, a sheet shown at y 636 starts from y 844. Without a container, the
    // sheet's own bottom edge is used.
    double below = context.containerView() ? context.containerView()->bounds().size.height : CGRectGetMaxY(shown);
    CGRect hidden = CGRectMake(shown.origin.x, below, shown.size.width, shown.size.height);
    // For a popover the cast gives null, as its presentation controller is of another class, so no
    // dimming view is animated.
    auto* presentation = dynamic_cast<AlertPresentation*>(alert->presentationController().get());
    Ref<UIView> dimming = presentation ? presentation->dimmingView() : nullptr;
    // The final state for either direction, shared by the animated and immediate paths. Everything
    // is captured by value so the closure doesn't depend on this call's locals.
    auto end = [=] {
      if (slides) view->setFrame(presenting ? shown : hidden);
      else view->setAlpha(presenting ? 1 : 0);
      if (dimming) dimming->setAlpha(presenting ? 1 : 0);
    };
    if (!context.isAnimated()) {
      end();
      return context.completeTransition(true);
    }
    // A presentation needs its starting state set before the animation begins. A dismissal starts
    // from what is already on screen.
    if (presenting) {
      if (slides) view->setFrame(hidden);
      else view->setAlpha(0);
      if (dimming) dimming->setAlpha(0);
    }
    // The context arrives by reference, so a counted reference is taken to keep it alive until the
    // completion block has reported the result. A transition cancelled meanwhile is reported as
    // not completed.
    Ref<UIViewControllerContextTransitioning> keep = context.selfAs<UIViewControllerContextTransitioning>();
    UIView::animateWithDuration(kTransitionSeconds, 0, UIViewAnimationOptionCurveEaseOut, end,
                                [keep](bool) { keep->completeTransition(!keep->transitionWasCancelled()); });
  }
};

class AlertTransitions : public UIViewControllerTransitioningDelegate {
 public:
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController&, UIViewController&,
                                                                                       UIViewController&) override {
    return animator_;
  }
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(UIViewController&) override {
    return animator_;
  }

 private:
  // The animator has no state of its own, so one instance can serve presenting and dismissing
  // alike.
  Ref<AlertAnimator> animator_ = std::make_shared<AlertAnimator>();
};

Ref<UILabel> headerLabel(const std::string& text, const Ref<UIFont>& font, const Ref<UIColor>& color, double width) {
  // A message longer than half the screen is cut, so the buttons stay on it.
  double most = std::floor(UIScreen::mainScreen()->bounds().size.height * kLongestHeaderShare);
  // Text past twice what the cut can show (lines of the narrowest glyphs) is
  // never seen; setting it would only make a long unbroken run slow to wrap.
  const double points = std::max(font->pointSize(), 1.0);
  // Counts bytes as lines times glyphs per line, doubled, taking a glyph as a fifth of the font
  // size wide. With a 17 point font, a width of 238 and a cut at 400, that is 2 * 24.5 * 71, about
  // 3483 bytes.
  const size_t shown = static_cast<size_t>(2 * (most / points + 1) * (width / (0.2 * points) + 1));
  size_t end = text.size();
  if (end > shown) {
    // The limit may fall inside a UTF-8 character. Bytes of the form 10xxxxxx continue one, so the
    // loop below steps back to a lead byte, which substr then leaves out along with the rest,
    // keeping the text valid.
    end = shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  Ref<UILabel> label = UILabel::create();
  label->setText(end == text.size() ? text : text.substr(0, end));
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setNumberOfLines(0);
  // The huge height leaves the wrapped text unbounded, so the label reports its natural height; it
  // is rounded up to avoid shaving the last line and then capped at the cut. The y of 0 is
  // provisional: build shifts the label into place.
  CGSize size = label->sizeThatFits({width, 1e6});
  label->setFrame(CGRectMake(kSidePadding, 0, width, std::min(std::ceil(size.height), most)));
  return label;
}

Ref<UIView> hairline(CGRect frame) {
  Ref<UIView> line = UIView::create(frame);
  line->setBackgroundColor(hairlineColor());
  return line;
}

}  // namespace

// --- Actions -------------------------------------------------------------------------

Ref<UIAlertAction> UIAlertAction::actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler) {
  auto action = std::make_shared<UIAlertAction>();
  action->title_ = std::move(title);
  action->style_ = style;
  action->handler_ = std::move(handler);
  return action;
}

// The button follows through the change handler without a rebuild. An action that has not been
// added to an alert has no handler and just stores the value.
void UIAlertAction::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (changed_) changed_();
}

// --- The alert -------------------------------------------------------------------------

Ref<UIAlertController> UIAlertController::alertControllerWithTitle(std::string title, std::string message,
                                                                   UIAlertControllerStyle style) {
  auto alert = std::make_shared<UIAlertController>();
  alert->setTitle(std::move(title));
  alert->message_ = std::move(message);
  alert->style_ = style;
  alert->setModalPresentationStyle(UIModalPresentationCustom);
  // Kept in a member so the delegate lives as long as the alert, whatever kind of reference the
  // setter holds.
  alert->transitions_ = std::make_shared<AlertTransitions>();
  alert->setTransitioningDelegate(alert->transitions_);
  return alert;
}

void UIAlertController::setMessage(std::string message) {
  message_ = std::move(message);
  // No real width equals -1, so the next build cannot take its early return and lays everything
  // out again. Until something calls build, the views keep the old content.
  builtWidth_ = -1;
}

void UIAlertController::addAction(const Ref<UIAlertAction>& action) {
  if (!action) return;
  // The side-by-side layout in build relies on this limit: with two actions and at most one
  // cancel, there is always another action to pair it with.
  if (action->style() == UIAlertActionStyleCancel &&
      std::any_of(actions_.begin(), actions_.end(), [](const Ref<UIAlertAction>& a) { return a->style() == UIAlertActionStyleCancel; })) {
    warnAlertMisuse("an alert holds one cancel action at most");
    return;
  }
  actions_.push_back(action);
  // The alert owns the action and the action owns this closure, so a strong reference to either
  // would form a cycle and neither would be freed. The action is therefore only a raw pointer,
  // used to find its button.
  Weak<UIAlertController> weak = weakSelfAs<UIAlertController>();
  const UIAlertAction* identity = action.get();
  action->setChangeHandler([weak, identity] {
    Ref<UIAlertController> alert = weak.lock();
    if (!alert) return;
    for (auto& [a, button] : alert->buttons_)
      if (a == identity) button->setEnabled(identity->isEnabled());
  });
  builtWidth_ = -1;
}

void UIAlertController::setPreferredAction(const Ref<UIAlertAction>& action) {
  // An action must be added before it can be preferred; otherwise the call changes nothing. Null
  // passes and clears the preference, which gives the bold face back to the cancel action.
  if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return;
  preferred_ = action;
  builtWidth_ = -1;
}

void UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure) {
  if (style_ != UIAlertControllerStyleAlert) {
    warnAlertMisuse("text fields are for alerts, not action sheets");
    return;
  }
  Ref<UITextField> field = UITextField::create(CGRectMake(0, 0, kAlertWidth - 2 * kSidePadding, kFieldHeight));
  field->setFont(UIFont::systemFontOfSize(13));
  field->setBackgroundColor(UIColor::whiteColor());
  field->layer()->setBorderWidth(kHairline);
  field->layer()->setBorderColor(UIColor::colorWithWhite(0.7, 1)->CGColor());
  // Stored before it is configured, so the callback already finds the field in textFields(). The
  // frame above is provisional, as build places the field each time.
  textFields_.push_back(field);
  if (configure) configure(*field);
  builtWidth_ = -1;
}

bool UIAlertController::selectActionWithTitle(const std::string& title) {
  requireMainThread("UIAlertController::selectActionWithTitle");
  for (const Ref<UIAlertAction>& action : actions_) {
    // A disabled action does not end the search, so a later enabled one with the same title can
    // still be found. Once a choice has been made, a match gives false and nothing runs.
    if (action->title() != title || !action->isEnabled()) continue;
    if (chosen_) return false;
    choose(action);
    return true;
  }
  return false;
}

bool UIAlertController::selectActionInWindow(const UIWindow& window, const std::string& title) {
  std::vector<Ref<UIViewController>> chain;
  for (Ref<UIViewController> c = window.rootViewController(); c; c = c->presentedViewController()) chain.push_back(c);
  // The chain runs from the root outwards, so it is searched from the back. Only the first alert
  // met is asked: if it lacks the title the result is false, even if an alert beneath it has one.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (auto* alert = dynamic_cast<UIAlertController*>(it->get())) return alert->selectActionWithTitle(title);
  }
  return false;
}

void UIAlertController::choose(const Ref<UIAlertAction>& action) {
  requireMainThread("UIAlertController::choose");
  // Button taps and the popover's outside tap come here directly, so the checks made in
  // selectActionWithTitle are needed here as well.
  if (chosen_ || !action->isEnabled()) return;
  // Recorded before any outside code runs, so a second tap during the dismissal, or a choice made
  // from within the will-dismiss handler, is ignored.
  chosen_ = action;
  // The will-dismiss handler or the dismissal may drop the last outside reference to the alert;
  // this one keeps it valid to the end of the method. The completion holds the action itself, so
  // its handler can run even if the alert is gone.
  Ref<UIAlertController> keep = selfAs<UIAlertController>();
  willDismiss();
  dismissViewControllerAnimated(true, [action] {
    if (action->handler()) action->handler()(*action);
  });
}

void UIAlertController::willDismiss() {
  // Moved out and cleared before the call, so the handler runs once even if it leads back here,
  // and it may set a new handler without destroying the one running.
  std::function<void()> handler = std::move(willDismiss_);
  willDismiss_ = nullptr;
  if (handler) handler();
}

Ref<UIButton> UIAlertController::buttonForAction(const UIAlertAction* action) {
  for (auto& [a, button] : buttons_)
    if (a == action) return button;
  return nullptr;
}

bool UIAlertController::presentsAsPopover() const {
  return style_ == UIAlertControllerStyleActionSheet &&
         UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

Ref<UIPopoverPresentationController> UIAlertController::popoverPresentationController() {
  if (!presentsAsPopover()) return nullptr;
  // Created on first request and kept, so the source an app sets on it before presenting is still
  // there when presentationControllerForPresentation returns the same object.
  if (!popover_) {
    popover_ = std::make_shared<UIPopoverPresentationController>(selfAs<UIViewController>(), nullptr);
    Weak<UIAlertController> weak = weakSelfAs<UIAlertController>();
    // A tap outside is the cancel button, which a popover does not show.
    popover_->setOutsideTapHandler([weak] {
      Ref<UIAlertController> alert = weak.lock();
      if (!alert) return;
      for (const Ref<UIAlertAction>& a : alert->actions_)
        if (a->style() == UIAlertActionStyleCancel && a->isEnabled()) return alert->choose(a);
      // Reached when there is no enabled cancel action. The sheet still goes, but no action
      // handler runs and chosenAction() stays null. If a choice was already made, its dismissal is
      // under way and must not be started twice.
      if (alert->chosen_) return;
      alert->willDismiss();
      alert->dismissViewControllerAnimated(true);
    });
  }
  return popover_;
}

Ref<UIPresentationController> UIAlertController::presentationControllerForPresentation(UIViewController* presenting,
                                                                                       UIViewController*) {
  Ref<UIViewController> presenter = presenting ? presenting->selfAs<UIViewController>() : nullptr;
  if (presentsAsPopover()) {
    // The build must come first, since the preferred size uses the height it computes.
    build(kPopoverWidth);
    setPreferredContentSize({kPopoverWidth, builtHeight_});
    Ref<UIPopoverPresentationController> popover = popoverPresentationController();
    return popover;
  }
  return std::make_shared<AlertPresentation>(selfAs<UIAlertController>(), presenter);
}

CGRect UIAlertController::frameInContainerBounds(CGRect bounds) {
  if (style_ == UIAlertControllerStyleAlert) {
    build(kAlertWidth);
    return CGRectMake(std::round((bounds.size.width - kAlertWidth) / 2), std::round((bounds.size.height - builtHeight_) / 2),
                      kAlertWidth, builtHeight_);
  }
  // A sheet leaves 8 points at each side up to its maximum width. A container 390 wide gives 374
  // at x 8; one 1000 wide gives 480 at x 260. The build precedes the return because the y position
  // depends on builtHeight_.
  double width = std::min(bounds.size.width - 2 * kSheetMargin, kSheetMaximumWidth);
  build(width);
  return CGRectMake(std::round((bounds.size.width - width) / 2), bounds.size.height - kSheetMargin - builtHeight_, width,
                    builtHeight_);
}

void UIAlertController::loadView() {
  Ref<UIView> root = UIView::create(CGRectMake(0, 0, kAlertWidth, 100));
  // The view must be set before build, which calls view() itself and would otherwise find none.
  // The initial height of 100 is replaced there.
  setView(root);
  double width = style_ == UIAlertControllerStyleAlert ? kAlertWidth
                 : presentsAsPopover()                 ? kPopoverWidth
                                                       : kSheetMaximumWidth;
  build(width);
}

void UIAlertController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  if (!textFields_.empty()) textFields_.front()->becomeFirstResponder();
}

Ref<UIButton> UIAlertController::makeButton(const Ref<UIAlertAction>& action) {
  Ref<UIButton> button = UIButton::create();
  button->setTitle(action->title(), UIControlStateNormal);
  button->setTitleColor(action->style() == UIAlertActionStyleDestructive ? destructiveColor() : actionColor(),
                        UIControlStateNormal);
  button->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
  // A preferred action takes the bold face away from cancel, so at most one of the two is
  // emphasised. The title measurement in build repeats this rule and must change with it, or
  // titles are measured in the wrong font.
  bool bold = preferred_ ? action == preferred_ : action->style() == UIAlertActionStyleCancel;
  double size = style_ == UIAlertControllerStyleAlert ? 17 : 20;
  button->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
  button->setEnabled(action->isEnabled());
  // The alert holds its buttons and the buttons hold this closure, so weak references avoid a
  // cycle. A tap that arrives after either object is gone does nothing.
  Weak<UIAlertController> weak = weakSelfAs<UIAlertController>();
  Weak<UIAlertAction> weakAction = action;
  button->addTarget(button, "choose", UIControlEventTouchUpInside, [weak, weakAction](UIResponder&, NSObject*, UIEvent*) {
    Ref<UIAlertController> alert = weak.lock();
    if (Ref<UIAlertAction> a = weakAction.lock(); alert && a) alert->choose(a);
  });
  // Records the pair for buttonForAction and the enabled-state updates. The raw key stays valid
  // because actions_ holds the action.
  buttons_.emplace_back(action.get(), button);
  return button;
}

void UIAlertController::build(double width) {
  // Fetched before the width check on purpose: the first access runs loadView, which calls build
  // at a default width. If that width is the one wanted, the check below then ends this outer
  // call.
  const Ref<UIView>& root = view();
  if (builtWidth_ == width) return;
  builtWidth_ = width;
  // Iterates over a copy, since removing a view changes the list of subviews. Labels and buttons
  // are made anew, while the text fields survive in textFields_ and keep what was typed.
  for (const Ref<UIView>& sub : std::vector<Ref<UIView>>(root->subviews())) sub->removeFromSuperview();
  buttons_.clear();
  const bool alert = style_ == UIAlertControllerStyleAlert;
  const bool popover = presentsAsPopover();
  const double rowHeight = alert ? kAlertRowHeight : kSheetRowHeight;
  const double inner = width - 2 * kSidePadding;

  // The height is unknown until the rows are stacked, so the card starts at 0 and gets its final
  // frame below. From here y is the running bottom edge of the content.
  Ref<UIView> card = UIView::create(CGRectMake(0, 0, width, 0));
  card->setBackgroundColor(cardColor());
  card->layer()->setCornerRadius(popover ? 0 : kCornerRadius);
  card->setClipsToBounds(true);
  root->addSubview(card);

  double y = 0;
  if (!title().empty() || !message_.empty()) {
    const double padding = alert ? kAlertHeaderPadding : kSheetHeaderPadding;
    y += padding;
    Ref<UIColor> sheetText = UIColor::colorWithWhite(0.55, 1);
    if (!title().empty()) {
      Ref<UILabel> label = headerLabel(title(), alert ? UIFont::boldSystemFontOfSize(17) : UIFont::boldSystemFontOfSize(13),
                                       alert ? UIColor::blackColor() : sheetText, inner);
      label->setFrame(CGRectOffset(label->frame(), 0, y));
      card->addSubview(label);
      y = CGRectGetMaxY(label->frame());
    }
    if (!message_.empty()) {
      if (!title().empty()) y += kTitleMessageGap;
      Ref<UILabel> label = headerLabel(message_, UIFont::systemFontOfSize(13), alert ? UIColor::blackColor() : sheetText, inner);
      label->setFrame(CGRectOffset(label->frame(), 0, y));
      card->addSubview(label);
      y = CGRectGetMaxY(label->frame());
    }
    for (const Ref<UITextField>& field : textFields_) {
      y += kFieldGap;
      field->setFrame(CGRectMake(kSidePadding, y, inner, kFieldHeight));
      card->addSubview(field);
      y += kFieldHeight;
    }
    // Closes the header below its last label or field. In an alert with labels ending at y 70 and
    // one field, the field sits at 78 to 104 and the buttons start at 124.
    y += padding;
  } else if (!textFields_.empty()) {
    // Without a title or message the fields use the small gap above, between and below instead of
    // the header padding: two fields take 8 + 26 + 8 + 26 + 8 = 76 points.
    for (const Ref<UITextField>& field : textFields_) {
      y += kFieldGap;
      field->setFrame(CGRectMake(kSidePadding, y, inner, kFieldHeight));
      card->addSubview(field);
      y += kFieldHeight;
    }
    y += kFieldGap;
  }

  // Cancel last; a phone's sheet shows it apart, a popover not at all.
  std::vector<Ref<UIAlertAction>> rows;
  Ref<UIAlertAction> cancel;
  for (const Ref<UIAlertAction>& a : actions_) {
    if (a->style() == UIAlertActionStyleCancel) cancel = a;
    else rows.push_back(a);
  }
  // Text fields force the stacked layout, as does any number of actions other than two.
  bool sideBySide = alert && textFields_.empty() && actions_.size() == 2;
  const double half = std::floor(width / 2);
  // Two titles share a row only when each fits its half whole; else they stack.
  for (const Ref<UIAlertAction>& a : actions_) {
    if (!sideBySide) break;
    Ref<UILabel> measure = UILabel::create();
    measure->setText(a->title());
    bool bold = preferred_ ? a == preferred_ : a->style() == UIAlertActionStyleCancel;
    measure->setFont(bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
    measure->sizeToFit();
    // With an alert 270 wide each half is 135, so a title may be up to 127 wide with its two
    // margins of 4. One title that is too wide stacks both buttons.
    if (measure->bounds().size.width + 2 * kSideBySideTitleMargin > half) sideBySide = false;
  }
  if (sideBySide) {
    // Cancel goes on the left whatever the order of adding; without one, the two keep their order.
    std::vector<Ref<UIAlertAction>> pair = cancel ? std::vector<Ref<UIAlertAction>>{cancel, rows.front()} : rows;
    if (y > 0) card->addSubview(hairline(CGRectMake(0, y, width, kHairline)));
    for (size_t i = 0; i < 2; ++i) {
      Ref<UIButton> button = makeButton(pair[i]);
      // The right button takes what is left after rounding down, so an odd width leaves no gap at
      // the edge.
      button->setFrame(CGRectMake(i ? half : 0, y, i ? width - half : half, rowHeight));
      card->addSubview(button);
    }
    card->addSubview(hairline(CGRectMake(half, y, kHairline, rowHeight)));
    y += rowHeight;
  } else {
    // An alert's cancel joins the stack as the last row. For a sheet it stays out of rows and gets
    // its own card below, and in a popover no button is made for it, so buttonForAction gives
    // null.
    if (alert && cancel) rows.push_back(cancel);
    for (const Ref<UIAlertAction>& a : rows) {
      // The first row gets no line above it when there is no header.
      if (y > 0) card->addSubview(hairline(CGRectMake(0, y, width, kHairline)));
      Ref<UIButton> button = makeButton(a);
      button->setFrame(CGRectMake(0, y, width, rowHeight));
      card->addSubview(button);
      y += rowHeight;
    }
  }
  card->setFrame(CGRectMake(0, 0, width, y));
  double height = y;
  if (!alert && !popover && cancel) {
    Ref<UIView> cancelCard = UIView::create(CGRectMake(0, y + kSheetMargin, width, rowHeight));
    cancelCard->setBackgroundColor(UIColor::whiteColor());
    cancelCard->layer()->setCornerRadius(kCornerRadius);
    cancelCard->setClipsToBounds(true);
    Ref<UIButton> button = makeButton(cancel);
    button->setFrame(cancelCard->bounds());
    cancelCard->addSubview(button);
    root->addSubview(cancelCard);
    // The total includes the gap and the cancel card. A sheet with no header, two actions and a
    // cancel has a card of 114, the cancel card at 122 and a height of 179.
    height = CGRectGetMaxY(cancelCard->frame());
  }
  builtHeight_ = height;
  // A popover's root takes the card's colour to blend with it. Elsewhere the root has no
  // background, so the gap between a sheet's two cards shows what lies behind.
  root->setBackgroundColor(popover ? cardColor() : nullptr);
  // Only the size is changed here; the position belongs to the presentation and its animation.
  CGRect frame = root->frame();
  root->setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, height));
}
