// Touch delivery: touches and events, the responder defaults, the view's
// recognizers and the window's sendEvent.
#include <algorithm>

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A count rather than a flag, so a sendEvent nested in a handler does not end the outer dispatch
// early.
int& dispatchDepth() {
  static int depth = 0;
  return depth;
}

bool contains(const std::vector<Ref<UITouch>>& touches, const UITouch* touch) {
  return std::any_of(touches.begin(), touches.end(), [&](const Ref<UITouch>& t) { return t.get() == touch; });
}

}  // namespace

bool isDispatchingTouches() { return dispatchDepth() > 0; }

namespace {
// Counted apart from dispatch, as tracking can last across several events.
int& trackingDepth() {
  static int depth = 0;
  return depth;
}
}  // namespace

RunLoopMode currentEventRunLoopMode() { return trackingDepth() > 0 ? UITrackingRunLoopMode : kRunLoopDefaultMode; }

void enterTrackingMode() {
  // The static initializer runs once, on the first call. As a common mode, tracking also serves
  // what is scheduled for the common modes.
  static const bool registered = [] {
    RunLoop::main()->addCommonMode(UITrackingRunLoopMode);
    return true;
  }();
  (void)registered;
  ++trackingDepth();
}

void leaveTrackingMode() {
  // Stopping at zero keeps an unmatched leave from cancelling out the next enter.
  if (trackingDepth() > 0) --trackingDepth();
}

// --- UITouch ---

void UITouch::setWindow(UIWindow* window) { window_ = window ? window->weakSelfAs<UIWindow>() : Weak<UIWindow>(); }
// Held weakly, so a touch does not keep its view alive; null clears it.
void UITouch::setView(UIView* view) { view_ = view ? view->weakSelfAs<UIView>() : Weak<UIView>(); }

void UITouch::moveTo(CGPoint windowPoint) {
  // The old location must be saved before it is overwritten.
  previous_ = location_;
  location_ = windowPoint;
}

CGPoint UITouch::locationInView(const UIView* view) const {
  // Locations are stored in window coordinates, which a null view returns unconverted.
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
  return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

// Recognizers that have been destroyed since the touch began are skipped.
std::vector<Ref<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
  std::vector<Ref<UIGestureRecognizer>> out;
  for (const auto& w : recognizers_)
    if (auto r = w.lock()) out.push_back(r);
  return out;
}

// --- UIEvent ---

std::vector<Ref<UITouch>> UIEvent::touchesForView(const UIView* view) const {
  std::vector<Ref<UITouch>> out;
  for (const auto& t : touches_)
    if (t->view() == view) out.push_back(t);
  return out;
}

std::vector<Ref<UITouch>> UIEvent::touchesForWindow(const UIWindow* window) const {
  std::vector<Ref<UITouch>> out;
  for (const auto& t : touches_)
    if (t->window() == window) out.push_back(t);
  return out;
}

std::vector<Ref<UITouch>> UIEvent::touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const {
  std::vector<Ref<UITouch>> out;
  // Goes by the touches the recognizer holds now, not by the list stored in the touch.
  for (const auto& t : touches_)
    if (contains(recognizer->touches(), t.get())) out.push_back(t);
  return out;
}

// --- UIResponder ---

void UIResponder::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  // The default hands touches up the responder chain until a responder overrides this; at the end
  // of the chain they are dropped.
  if (UIResponder* next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  if (UIResponder* next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  if (UIResponder* next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  if (UIResponder* next = nextResponder()) next->touchesCancelled(touches, event);
}

// --- UIView ---

void UIView::addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
  requireMainThread("UIView::addGestureRecognizer");
  if (!recognizer) return;
  // A recognizer belongs to one view at a time. The old view lets go first, because its removal
  // attaches the recognizer to null and would otherwise undo the new attachment.
  if (UIView* old = recognizer->view(); old && old != this) old->removeGestureRecognizer(recognizer.get());
  // Adding the same recognizer again to this view changes nothing.
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
  gestureRecognizers_.push_back(recognizer);
  recognizer->attachToView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
  requireMainThread("UIView::removeGestureRecognizer");
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                         [&](const Ref<UIGestureRecognizer>& r) { return r.get() == recognizer; });
  if (it == gestureRecognizers_.end()) return;
  // Erasing may drop the list's last reference, so this one keeps the recognizer alive for the
  // detach below.
  Ref<UIGestureRecognizer> removed = *it;
  gestureRecognizers_.erase(it);
  removed->attachToView(nullptr);
}

// --- UIWindow ---

void UIWindow::sendEvent(UIEvent* event) {
  requireMainThread("UIWindow::sendEvent");
  if (!event) return;
  // A handler may release the window, so it is kept alive until delivery ends.
  Ref<UIWindow> keep = selfAs<UIWindow>();
  ++dispatchDepth();
  const auto& touches = event->allTouches();

  for (const auto& touch : touches) {
    // Only a new touch is hit-tested. Later phases stay with the view and recognizers chosen here,
    // even when the finger moves outside that view.
    if (touch->phase() != UITouchPhaseBegan) continue;
    touch->setWindow(this);
    UIView* hit = hitTest(convertPointFromView(touch->locationInView(nullptr), nullptr), event);
    touch->setView(hit);
    std::vector<Weak<UIGestureRecognizer>> recognizers;
    // Walking up from the hit view lets ancestors' recognizers join in, with the innermost view's
    // first.
    for (UIView* v = hit; v; v = v->superview().get())
      for (const auto& r : v->gestureRecognizers())
        if (r->acceptsTouch(*touch)) recognizers.push_back(r);
    touch->setGestureRecognizers(std::move(recognizers));
  }

  // Recognizers first, each with its touches of each phase, in the order the touches name them.
  std::vector<Ref<UIGestureRecognizer>> involved;
  for (const auto& touch : touches)
    for (const auto& r : touch->gestureRecognizers())
      if (std::find(involved.begin(), involved.end(), r) == involved.end()) involved.push_back(r);
  auto phaseTouches = [&](const UIGestureRecognizer& r, UITouchPhase phase) {
    std::vector<Ref<UITouch>> out;
    for (const auto& t : touches)
      if (t->phase() == phase && contains(r.touches(), t.get())) out.push_back(t);
    return out;
  };
  // Asked anew before each call, because an earlier callback may have finished the gesture: one
  // that fails in touchesBegan gets no touchesMoved from the same event.
  auto tracking = [](const UIGestureRecognizer& r) {
    return r.state() == UIGestureRecognizerStatePossible || r.state() == UIGestureRecognizerStateBegan ||
           r.state() == UIGestureRecognizerStateChanged;
  };
  for (const auto& r : involved) {
    if (auto began = phaseTouches(*r, UITouchPhaseBegan); !began.empty() && tracking(*r)) r->touchesBegan(began, event);
    if (auto moved = phaseTouches(*r, UITouchPhaseMoved); !moved.empty() && tracking(*r)) r->touchesMoved(moved, event);
    if (auto ended = phaseTouches(*r, UITouchPhaseEnded); !ended.empty()) {
      if (tracking(*r)) r->touchesEnded(ended, event);
      // Touches are released even if the recognizer had already finished and was not told of the
      // end.
      r->releaseTouches(ended);
    }
    if (auto cancelled = phaseTouches(*r, UITouchPhaseCancelled); !cancelled.empty()) {
      if (tracking(*r)) r->touchesCancelled(cancelled, event);
      // A continuous gesture still under way after touchesCancelled is moved to cancelled, so it
      // cannot stay open without its touches.
      if (r->state() == UIGestureRecognizerStateBegan || r->state() == UIGestureRecognizerStateChanged)
        r->setState(UIGestureRecognizerStateCancelled);
      r->releaseTouches(cancelled);
    }
  }

  // Then the views, grouped by view and phase.
  for (UITouchPhase phase : {UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseEnded, UITouchPhaseCancelled}) {
    // Two fingers lifted from one view make a single touchesEnded with both touches; on two views
    // they make two calls. The strong view references last through the callbacks of this phase.
    std::vector<std::pair<Ref<UIView>, std::vector<Ref<UITouch>>>> byView;
    for (const auto& touch : touches) {
      UIView* view = touch->view();
      // Checked after the recognizers have run, so their effect on delivery already counts for
      // this event.
      if (touch->phase() != phase || !view || !touch->isDeliveredToView()) continue;
      // A view that never received the beginning of a touch is not sent its later phases.
      if (phase != UITouchPhaseBegan && !touch->viewBegan()) continue;
      auto it = std::find_if(byView.begin(), byView.end(), [&](const auto& e) { return e.first.get() == view; });
      if (it == byView.end()) {
        byView.push_back({view->selfAs<UIView>(), {touch}});
      } else {
        it->second.push_back(touch);
      }
    }
    for (auto& [view, group] : byView) {
      switch (phase) {
        case UITouchPhaseBegan:
          for (const auto& t : group) t->setViewBegan(true);
          view->touchesBegan(group, event);
          break;
        case UITouchPhaseMoved:
          view->touchesMoved(group, event);
          break;
        case UITouchPhaseEnded:
          view->touchesEnded(group, event);
          break;
        // Cancelled is the one phase of the loop left for this case.
        default:
          view->touchesCancelled(group, event);
          break;
      }
    }
  }

  // The count drops before the resets, so isDispatchingTouches() is already false there unless an
  // outer sendEvent is running.
  --dispatchDepth();
  // Resetting waits until the views are served, so finished states remain readable during their
  // callbacks.
  for (const auto& r : involved) r->resetIfFinished();
}
