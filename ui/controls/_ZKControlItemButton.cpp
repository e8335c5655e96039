/*
 * Turns touches into a highlighted flag and, on release, a call of the action. Hit testing, the
 * highlight of a moving touch and the check on release share hitArea, so they agree on where the
 * button ends. Subclasses hear of a flag through the did-change hooks, after the new value is
 * stored and not when a setter repeats the old one.
 */
#include "ui/controls/_ZKControlItemButton.h"

#include <cmath>
#include <limits>

#include "platform/uikit/UIEvent.h"

void _ZKControlItemButton::setSelected(bool selected, bool) {
  if (selected == selected_) return;
  selected_ = selected;
  selectedDidChange();
}

void _ZKControlItemButton::setHighlighted(bool highlighted, bool) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  highlightedDidChange();
}

CGRect _ZKControlItemButton::hitArea() const {
  const CGRect bounds = this->bounds();
  // A 30 by 50 cell gives dx = 14 / 2 = 7 and dy = 0, so it becomes 44 wide; at 31 wide, 6.5
  // rounds up to 7 and the area is 45 wide.
  const double dx = std::ceil(std::max(0.0, kMinimumHitSide - bounds.size.width) / 2);
  const double dy = std::ceil(std::max(0.0, kMinimumHitSide - bounds.size.height) / 2);
  if (dx <= std::numeric_limits<double>::epsilon() && dy <= std::numeric_limits<double>::epsilon()) return bounds;
  return CGRectInset(bounds, -dx, -dy);
}

bool _ZKControlItemButton::pointInside(CGPoint point, UIEvent*) const { return CGRectContainsPoint(hitArea(), point); }

bool _ZKControlItemButton::touchIsInside(const std::vector<Ref<UITouch>>& touches) const {
  return !touches.empty() && CGRectContainsPoint(hitArea(), touches.front()->locationInView(this));
}

void _ZKControlItemButton::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent*) { setHighlighted(true); }

void _ZKControlItemButton::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  setHighlighted(touchIsInside(touches));
}

void _ZKControlItemButton::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  setHighlighted(false);
  if (!touchIsInside(touches)) return;
  // The local Ref keeps the target alive while the action runs; with the target gone, the touch
  // ends without a call.
  Ref<NSObject> target = target_.lock();
  if (target && action_) action_(*target, *this, event);
}

void _ZKControlItemButton::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) { setHighlighted(false); }
