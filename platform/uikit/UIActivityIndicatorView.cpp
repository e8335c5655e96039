/*
 * Shows a spinner whose phase a repeating timer advances. Starting, stopping and moving between
 * windows all end in updateTimer(), which makes or drops the timer so that it exists just while
 * the view animates in a window. Each tick changes the phase and asks for a redraw, and drawRect()
 * hands the phase to the shared spinner drawing.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIGraphics.h"

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
  setOpaque(false);
  setFrame({{0, 0}, intrinsicContentSize()});
  // Matches the initial state: stopped, with hidesWhenStopped_ true.
  setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
  // The timer's block holds the view weakly, so a running timer does not keep the view from
  // getting here.
  if (timer_) timer_->invalidate();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  requireMainThread("UIActivityIndicatorView::setActivityIndicatorViewStyle");
  style_ = style;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

Ref<UIColor> UIActivityIndicatorView::color() const {
  if (color_) return color_;
  return style_ == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(Ref<UIColor> color) {
  requireMainThread("UIActivityIndicatorView::setColor");
  noteAppearancePropertySet("color");
  // Null brings back the colour that follows the style.
  color_ = std::move(color);
  setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  requireMainThread("UIActivityIndicatorView::setHidesWhenStopped");
  hidesWhenStopped_ = hides;
  // Applies at once to a stopped spinner: false shows it standing still, true hides it. A turning
  // one is left alone until it stops.
  if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
  requireMainThread("UIActivityIndicatorView::startAnimating");
  // Starts are not counted, so one stop ends any number of them.
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  updateTimer();
}

void UIActivityIndicatorView::stopAnimating() {
  requireMainThread("UIActivityIndicatorView::stopAnimating");
  if (!animating_) return;
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
  updateTimer();
}

void UIActivityIndicatorView::didMoveToWindow() { updateTimer(); }

// The spokes turn only while someone can see them.
void UIActivityIndicatorView::updateTimer() {
  bool wanted = animating_ && window();
  // Already in the wanted state; without this check a move from one window to another would
  // schedule a second timer over the first.
  if (wanted == bool(timer_)) return;
  if (!wanted) {
    timer_->invalidate();
    timer_ = nullptr;
    return;
  }
  Weak<UIActivityIndicatorView> weak = selfAs<UIActivityIndicatorView>();
  timer_ = NSTimer::scheduledTimer(kStepInterval, true, [weak](const Ref<NSTimer>&) {
    if (Ref<UIActivityIndicatorView> self = weak.lock()) {
      // Wraps from 11 to 0, a turn a second at twelve steps of 1/12 s. The phase is kept across a
      // stop, so the next start goes on from there.
      self->phase_ = (self->phase_ + 1) % 12;
      self->setNeedsDisplay();
    }
  });
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
  return style_ == UIActivityIndicatorViewStyleWhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

void UIActivityIndicatorView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGRect b = bounds();
  CGSize size = intrinsicContentSize();
  // Sized by the style, not the bounds: half the width is 10, or 18.5 for the large style, centred
  // in whatever frame the view has.
  uicontrol_drawing::drawSpinner(*context, {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2},
                                 size.width / 2, color()->CGColor(), phase_);
}
