/*
 * Turns touches into control events and sends them to the registered targets. The touch handlers
 * ignore touches while the control is disabled; otherwise they update the highlight, call the
 * tracking hooks and pass a mask of events to sendActions. That runs each registration whose own
 * mask overlaps it, through the shared application. tracking_ and touchInside_ carry the state
 * from one touch handler to the next.
 */
#include "platform/uikit/UIControl.h"

#include <algorithm>

Ref<UIControl> UIControl::create(CGRect frame) { return std::make_shared<UIControl>(frame); }

void UIControl::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The end and cancel handlers return early while disabled, so the highlight has to be dropped
  // here.
  if (!enabled) setHighlighted(false);
  setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

// The bits combine: a selected control under a finger reports both selected and highlighted.
uint64_t UIControl::state() const {
  uint64_t state = UIControlStateNormal;
  if (highlighted_) state |= UIControlStateHighlighted;
  if (!enabled_) state |= UIControlStateDisabled;
  if (selected_) state |= UIControlStateSelected;
  return state;
}

// Registering the same target and action again only adds events to the existing entry; the first
// call is kept and the new one dropped.
void UIControl::addTarget(const Ref<UIResponder>& target, const std::string& action, uint64_t events,
                          UIApplication::Action call) {
  if (!events || !call) return;
  for (auto& t : targets_) {
    if (t.identity == target.get() && t.action == action) {
      t.events |= events;
      return;
    }
  }
  targets_.push_back({target, target.get(), action, events, std::move(call)});
}

// A null target or empty action matches every registration. Only the given event bits are cleared,
// and an entry goes once none are left.
void UIControl::removeTarget(const UIResponder* target, const std::string& action, uint64_t events) {
  for (auto& t : targets_)
    if ((!target || t.identity == target) && (action.empty() || t.action == action)) t.events &= ~events;
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
                 targets_.end());
}

uint64_t UIControl::allControlEvents() const {
  uint64_t all = 0;
  for (const auto& t : targets_) all |= t.events;
  return all;
}

void UIControl::sendAction(const Target& target, UIEvent* event) {
  Ref<UIResponder> receiver = target.target.lock();
  // A registered target that died receives nothing; only a nil target means the first responder.
  if (target.identity && !receiver) return;
  UIApplication::sharedApplication()->sendAction(target.call, receiver.get(), this, event);
}

void UIControl::sendActions(uint64_t events, UIEvent* event) {
  // Keeps the control alive until the loop ends, even if an action releases the last other
  // reference.
  Ref<UIControl> keep = selfAs<UIControl>();
  std::vector<Target> targets = targets_;  // an action may change the registrations
  for (const auto& t : targets)
    if (t.events & events) sendAction(t, event);
}

bool UIControl::beginTrackingWithTouch(UITouch&, UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouch(UITouch&, UIEvent*) { return true; }
void UIControl::endTrackingWithTouch(UITouch*, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

void UIControl::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  // While one touch is tracked, further ones are ignored.
  if (!enabled_ || touches.empty() || tracking_) return;
  UITouch& touch = *touches.front();
  touchInside_ = true;
  // Returning false turns off the later tracking hooks, but the highlight and the events still
  // follow.
  tracking_ = beginTrackingWithTouch(touch, event);
  setHighlighted(true);
  uint64_t events = UIControlEventTouchDown;
  if (touch.tapCount() > 1) events |= UIControlEventTouchDownRepeat;
  sendActions(events, event);
}

void UIControl::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  if (!enabled_ || touches.empty()) return;
  UITouch& touch = *touches.front();
  bool wasInside = touchInside_;
  touchInside_ = pointInside(touch.locationInView(this), event);
  setHighlighted(touchInside_);
  // Once the hook returns false it is not called again for this touch, and neither is the end or
  // cancel hook.
  if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
  uint64_t events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
  // Crossing the edge adds to the drag event: moving out sends drag outside and drag exit in one
  // mask, so a target registered for both is called once.
  if (wasInside != touchInside_) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
  sendActions(events, event);
}

void UIControl::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  if (!enabled_ || touches.empty()) return;
  UITouch& touch = *touches.front();
  touchInside_ = pointInside(touch.locationInView(this), event);
  setHighlighted(false);
  if (tracking_) endTrackingWithTouch(&touch, event);
  tracking_ = false;
  // Sent after the highlight and tracking are cleared, so actions see the control at rest. The
  // touch's final position decides between inside and outside.
  sendActions(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
  touchInside_ = false;
}

void UIControl::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent* event) {
  if (!enabled_) return;
  setHighlighted(false);
  if (tracking_) cancelTrackingWithEvent(event);
  tracking_ = false;
  touchInside_ = false;
  sendActions(UIControlEventTouchCancel, event);
}
