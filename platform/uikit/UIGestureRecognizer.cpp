#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/uikit/UIView.h"

namespace {

// The recognizers engaged with touches now: those tracking a touch, waiting for
// a failure or between the taps of a multi-tap. One screen, so one arena.
std::vector<Weak<UIGestureRecognizer>>& arena() {
  static std::vector<Weak<UIGestureRecognizer>> recognizers;
  return recognizers;
}

std::vector<Ref<UIGestureRecognizer>> engaged() {
  std::vector<Ref<UIGestureRecognizer>> out;
  auto& all = arena();
  all.erase(std::remove_if(all.begin(), all.end(), [](const Weak<UIGestureRecognizer>& w) { return w.expired(); }),
            all.end());
  for (const auto& w : all) out.push_back(w.lock());
  return out;
}

bool isEngaged(const UIGestureRecognizer* recognizer) {
  for (const auto& w : arena())
    if (w.lock().get() == recognizer) return true;
  return false;
}

void leaveArena(const UIGestureRecognizer* recognizer) {
  auto& all = arena();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const Weak<UIGestureRecognizer>& w) {
                             auto r = w.lock();
                             return !r || r.get() == recognizer;
                           }),
            all.end());
}

bool isTerminal(UIGestureRecognizerState s) {
  return s == UIGestureRecognizerStateEnded || s == UIGestureRecognizerStateCancelled ||
         s == UIGestureRecognizerStateFailed;
}

}  // namespace

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::attachToView(UIView* view) {
  view_ = view ? view->weakSelfAs<UIView>() : Weak<UIView>();
}

void UIGestureRecognizer::addTarget(const Ref<NSObject>& target, const std::string& action, Handler handler) {
  requireMainThread("UIGestureRecognizer::addTarget");
  for (const auto& t : targets_)
    if (t.identity == target.get() && t.action == action) return;
  targets_.push_back({target, target.get(), action, std::move(handler)});
}

void UIGestureRecognizer::removeTarget(const NSObject* target, const std::string& action) {
  requireMainThread("UIGestureRecognizer::removeTarget");
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [&](const Target& t) {
                                  return (!target || t.identity == target) && (action.empty() || t.action == action);
                                }),
                 targets_.end());
}

void UIGestureRecognizer::sendActions() {
  // A target may remove targets (or itself) while being called.
  std::vector<Target> targets = targets_;
  Ref<UIGestureRecognizer> keep = selfAs<UIGestureRecognizer>();
  for (const auto& t : targets) {
    Ref<NSObject> object = t.target.lock();
    if (t.identity && !object) continue;
    if (t.handler) t.handler(*this);
  }
}

void UIGestureRecognizer::setEnabled(bool enabled) {
  requireMainThread("UIGestureRecognizer::setEnabled");
  enabled_ = enabled;
  if (enabled) return;
  if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged) {
    apply(UIGestureRecognizerStateCancelled);
  } else if (state_ == UIGestureRecognizerStatePossible && isEngaged(this)) {
    pendingState_ = UIGestureRecognizerStatePossible;
    apply(UIGestureRecognizerStateFailed);
  }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const Ref<UIGestureRecognizer>& other) {
  if (!other || other.get() == this) return;
  requiredToFail_.push_back(other);
  other->dependents_.push_back(weakSelfAs<UIGestureRecognizer>());
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
  if (touches_.empty()) return CGPointZero;
  double x = 0, y = 0;
  for (const auto& t : touches_) {
    CGPoint p = t->locationInView(view);
    x += p.x;
    y += p.y;
  }
  return {x / touches_.size(), y / touches_.size()};
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
  if (index >= touches_.size()) return CGPointZero;
  return touches_[index]->locationInView(view);
}

void UIGestureRecognizer::touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent*) {}
void UIGestureRecognizer::touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) {}
void UIGestureRecognizer::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {}
void UIGestureRecognizer::reset() {}

bool UIGestureRecognizer::acceptsTouch(UITouch& touch) {
  if (!enabled_ || isTerminal(state_)) return false;
  if (UIGestureRecognizerDelegate* d = delegate(); d && !d->shouldReceiveTouch(*this, touch)) return false;
  touches_.push_back(touch.selfAs<UITouch>());
  if (!isEngaged(this)) arena().push_back(weakSelfAs<UIGestureRecognizer>());
  return true;
}

void UIGestureRecognizer::releaseTouches(const std::vector<Ref<UITouch>>& touches) {
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [&](const Ref<UITouch>& t) {
                                  return std::find(touches.begin(), touches.end(), t) != touches.end();
                                }),
                 touches_.end());
}

void UIGestureRecognizer::resetIfFinished() {
  if (!isTerminal(state_) || !touches_.empty()) return;
  Ref<UIGestureRecognizer> keep = selfAs<UIGestureRecognizer>();
  state_ = UIGestureRecognizerStatePossible;
  pendingState_ = UIGestureRecognizerStatePossible;
  leaveArena(this);
  reset();
}

bool UIGestureRecognizer::isActive() const {
  return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged ||
         state_ == UIGestureRecognizerStateEnded;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
  if (state == UIGestureRecognizerStatePossible) {
    state_ = pendingState_ = UIGestureRecognizerStatePossible;
    return;
  }
  if (state_ == UIGestureRecognizerStatePossible) {
    bool waiting = isWaitingForFailures();
    switch (state) {
      case UIGestureRecognizerStateBegan:
      case UIGestureRecognizerStateChanged:
        if (!waiting) tryToRecognize(UIGestureRecognizerStateBegan);
        return;
      case UIGestureRecognizerStateEnded:
        // A continuous gesture that ended while it waited never began.
        if (waiting && pendingState_ == UIGestureRecognizerStateBegan) break;
        if (!waiting) tryToRecognize(UIGestureRecognizerStateEnded);
        return;
      default:
        break;
    }
    pendingState_ = UIGestureRecognizerStatePossible;
    apply(UIGestureRecognizerStateFailed);
    return;
  }
  if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged) {
    apply(state == UIGestureRecognizerStateFailed || state == UIGestureRecognizerStateBegan
              ? (state == UIGestureRecognizerStateBegan ? UIGestureRecognizerStateChanged
                                                        : UIGestureRecognizerStateCancelled)
              : state);
  }
  // Ended, cancelled and failed hold until the reset.
}

void UIGestureRecognizer::endContinuousGesture(bool cancelled) {
  if (state_ == UIGestureRecognizerStatePossible) {
    setState(UIGestureRecognizerStateFailed);
  } else {
    setState(cancelled ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateEnded);
  }
}

bool UIGestureRecognizer::mayRecognizeWith(UIGestureRecognizer& other) {
  if (UIGestureRecognizerDelegate* d = delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
    return true;
  if (UIGestureRecognizerDelegate* d = other.delegate(); d && d->shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this))
    return true;
  return false;
}

void UIGestureRecognizer::tryToRecognize(UIGestureRecognizerState state) {
  Ref<UIGestureRecognizer> keep = selfAs<UIGestureRecognizer>();
  for (const auto& w : requiredToFail_) {
    Ref<UIGestureRecognizer> required = w.lock();
    if (!required) continue;
    if (required->isActive()) {
      apply(UIGestureRecognizerStateFailed);
      return;
    }
    if (required->state_ == UIGestureRecognizerStatePossible && isEngaged(required.get())) {
      pendingState_ = state;
      return;
    }
  }
  pendingState_ = UIGestureRecognizerStatePossible;
  if (Ref<UIView> view = view_.lock(); view && !view->gestureRecognizerShouldBegin(*this)) {
    apply(UIGestureRecognizerStateFailed);
    return;
  }
  if (UIGestureRecognizerDelegate* d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
    apply(UIGestureRecognizerStateFailed);
    return;
  }
  std::vector<Ref<UIGestureRecognizer>> others = engaged();
  for (const auto& other : others) {
    if (other.get() == this || !other->isActive() || mayRecognizeWith(*other)) continue;
    if (other->canPreventGestureRecognizer(*this) && canBePreventedByGestureRecognizer(*other)) {
      apply(UIGestureRecognizerStateFailed);
      return;
    }
  }
  apply(state);
  for (const auto& other : others) {
    if (other.get() == this || other->state_ != UIGestureRecognizerStatePossible || mayRecognizeWith(*other)) continue;
    if (canPreventGestureRecognizer(*other) && other->canBePreventedByGestureRecognizer(*this)) {
      other->pendingState_ = UIGestureRecognizerStatePossible;
      other->apply(UIGestureRecognizerStateFailed);
    }
  }
  if (cancelsTouchesInView_) cancelTouchesInView();
}

void UIGestureRecognizer::apply(UIGestureRecognizerState state) {
  Ref<UIGestureRecognizer> keep = selfAs<UIGestureRecognizer>();
  state_ = state;
  if (state != UIGestureRecognizerStateFailed) sendActions();
  if (state == UIGestureRecognizerStateFailed || state == UIGestureRecognizerStateEnded ||
      state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateCancelled) {
    std::vector<Weak<UIGestureRecognizer>> dependents = dependents_;
    for (const auto& w : dependents)
      if (Ref<UIGestureRecognizer> d = w.lock()) d->failuresChanged();
  }
  // Outside touch delivery (a timer, a requirement failing later) nobody else resets it.
  if (!isDispatchingTouches()) resetIfFinished();
}

void UIGestureRecognizer::failuresChanged() {
  if (!isWaitingForFailures()) return;
  for (const auto& w : requiredToFail_) {
    Ref<UIGestureRecognizer> required = w.lock();
    if (!required) continue;
    if (required->isActive()) {
      pendingState_ = UIGestureRecognizerStatePossible;
      apply(UIGestureRecognizerStateFailed);
      return;
    }
    if (required->state_ == UIGestureRecognizerStatePossible && isEngaged(required.get())) return;
  }
  tryToRecognize(pendingState_);
}

void UIGestureRecognizer::cancelTouchesInView() {
  std::vector<std::pair<UIView*, std::vector<Ref<UITouch>>>> byView;
  for (const auto& touch : touches_) {
    if (!touch->isDeliveredToView()) continue;
    touch->setDeliveredToView(false);
    UIView* view = touch->view();
    if (!view || !touch->viewBegan()) continue;
    auto it = std::find_if(byView.begin(), byView.end(), [&](const auto& e) { return e.first == view; });
    if (it == byView.end()) {
      byView.push_back({view, {touch}});
    } else {
      it->second.push_back(touch);
    }
  }
  for (auto& [view, touches] : byView) {
    Ref<UIView> keep = view->selfAs<UIView>();
    UIEvent event(touches, touches.front()->timestamp());
    view->touchesCancelled(touches, &event);
  }
}
