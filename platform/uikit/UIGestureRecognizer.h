#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIEvent.h"

class UIGestureRecognizer;
class UIView;

enum UIGestureRecognizerState : int64_t {
  UIGestureRecognizerStatePossible = 0,
  UIGestureRecognizerStateBegan = 1,
  UIGestureRecognizerStateChanged = 2,
  UIGestureRecognizerStateEnded = 3,
  UIGestureRecognizerStateCancelled = 4,
  UIGestureRecognizerStateFailed = 5,
  UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

// Optional answers that steer one recognizer; every default lets it go ahead alone.
class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  // Asked when the recognizer would leave the possible state; NO makes it fail.
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }
  // Whether both may recognize at once; either one's delegate saying YES is enough.
  virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& /*recognizer*/,
                                                                  UIGestureRecognizer& /*other*/) {
    return false;
  }
  // Asked at touch-down; NO keeps the touch from the recognizer.
  virtual bool shouldReceiveTouch(UIGestureRecognizer& /*recognizer*/, UITouch& /*touch*/) { return true; }
};

// Turns the touches of a view (and of the views below it) into one gesture and
// reports its states to its targets. Subclasses read touches through the four
// touch hooks and move `state`; the base arbitrates between recognizers
// (failure requirements, exclusivity, the delegate) and takes touches away from
// the view when one recognizes. Main thread only.
class UIGestureRecognizer : public NSObject {
 public:
  using Handler = std::function<void(UIGestureRecognizer&)>;
  // One target of the recognizer: an object (held weakly; nullptr for a bare
  // handler), the action's name, and what calling it does.
  struct Target {
    Weak<NSObject> target;
    const NSObject* identity = nullptr;
    std::string action;
    Handler handler;
  };

  UIGestureRecognizer() = default;
  ~UIGestureRecognizer() override;

  // Adds a target; the same target and action twice count once. A target object
  // that died is skipped.
  virtual void addTarget(const Ref<NSObject>& target, const std::string& action, Handler handler);
  // A target without an object, called until removed by its action name.
  void addTarget(const std::string& action, Handler handler) { addTarget(nullptr, action, std::move(handler)); }
  // Removes the target's action; an empty action removes every action of the
  // target and a nullptr target the action of every target.
  virtual void removeTarget(const NSObject* target, const std::string& action);
  const std::vector<Target>& targets() const { return targets_; }
  // Calls every target now, whatever the state.
  void sendActions();

  UIGestureRecognizerState state() const { return state_; }
  // For subclasses and their users: moves the state. Beginning (or recognizing a
  // discrete gesture) waits for failure requirements and asks the delegate.
  void setState(UIGestureRecognizerState state);
  bool isEnabled() const { return enabled_; }
  // Disabling cancels a running gesture.
  void setEnabled(bool enabled);
  UIView* view() const { return view_.lock().get(); }
  UIGestureRecognizerDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
  // Default YES: once recognized, the view's touches are cancelled.
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

  // This recognizer recognizes only after `other` failed; it fails when `other` recognizes.
  void requireGestureRecognizerToFail(const Ref<UIGestureRecognizer>& other);

  // The touches being tracked (down and not lifted).
  size_t numberOfTouches() const { return touches_.size(); }
  const std::vector<Ref<UITouch>>& touches() const { return touches_; }
  // The centroid of the tracked touches in `view`'s coordinates (the window's for nullptr).
  CGPoint locationInView(const UIView* view) const;
  CGPoint locationOfTouch(size_t index, const UIView* view) const;

  // --- Subclass hooks -------------------------------------------------------------
  // The dispatch adds touches to `touches()` before touchesBegan and removes them
  // after touchesEnded and touchesCancelled; the base hooks do nothing.
  virtual void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  virtual void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event);
  // Back to possible after a gesture ended, failed or was cancelled; subclasses
  // clear their own state here.
  virtual void reset();
  // Ends a continuous gesture as the touches go: failed if it never began, else
  // ended (or cancelled when `cancelled`).
  void endContinuousGesture(bool cancelled);
  // Whether this recognizer may keep `preventing` from recognizing; the base says yes.
  virtual bool canPreventGestureRecognizer(const UIGestureRecognizer& /*preventing*/) const { return true; }
  virtual bool canBePreventedByGestureRecognizer(const UIGestureRecognizer& /*preventing*/) const { return true; }

  // For views and the dispatch.
  void attachToView(UIView* view);
  // Takes a new touch unless disabled, finished or refused by the delegate.
  bool acceptsTouch(UITouch& touch);
  // Drops lifted or cancelled touches.
  void releaseTouches(const std::vector<Ref<UITouch>>& touches);
  // Terminal (ended, cancelled, failed) with no touch down: reset to possible.
  void resetIfFinished();
  // Whether the gesture is under way or recognized (not possible, failed or cancelled).
  bool isActive() const;
  // Whether a recognized state waits for failure requirements.
  bool isWaitingForFailures() const { return pendingState_ != UIGestureRecognizerStatePossible; }

 private:
  void apply(UIGestureRecognizerState state);
  void tryToRecognize(UIGestureRecognizerState state);
  bool mayRecognizeWith(UIGestureRecognizer& other);
  void failuresChanged();
  void cancelTouchesInView();

  std::vector<Target> targets_;
  UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
  UIGestureRecognizerState pendingState_ = UIGestureRecognizerStatePossible;
  Weak<UIView> view_;
  Weak<UIGestureRecognizerDelegate> delegate_;
  std::vector<Weak<UIGestureRecognizer>> requiredToFail_;
  std::vector<Weak<UIGestureRecognizer>> dependents_;
  std::vector<Ref<UITouch>> touches_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};
