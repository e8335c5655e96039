/*
 * Drives a target from a repeating timer on a run loop. Changing the loop, the pause state or a
 * running link's interval rebuilds the timer in schedule, which starts one only while the link is
 * valid, unpaused and its loop is alive.
 */
#include "platform/uikit/CADisplayLink.h"

#include "platform/uikit/CALayer.h"

Ref<CADisplayLink> CADisplayLink::displayLinkWithTarget(Target target) {
  auto link = std::make_shared<CADisplayLink>();
  link->target_ = std::move(target);
  return link;
}

void CADisplayLink::addToRunLoop(const Ref<RunLoop>& runLoop, const RunLoopMode& mode) {
  if (!valid_ || !runLoop) return;
  runLoop_ = runLoop;
  mode_ = mode;
  schedule();
}

void CADisplayLink::schedule() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  Ref<RunLoop> loop = runLoop_.lock();
  if (!loop || paused_ || !valid_) return;
  // The link owns the timer, so the timer's block holds the link weakly; a strong capture would
  // keep both alive in a cycle.
  Weak<CADisplayLink> weak = weakSelfAs<CADisplayLink>();
  timer_ = NSTimer::create(duration(), true, [weak](const Ref<NSTimer>&) {
    if (Ref<CADisplayLink> link = weak.lock()) link->frame();
  });
  loop->addTimer(timer_, mode_);
}

void CADisplayLink::frame() {
  timestamp_ = CACurrentMediaTime();
  if (target_) {
    Target target = target_;  // the target may invalidate the link
    target(*this);
  }
}

void CADisplayLink::invalidate() {
  valid_ = false;
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  target_ = nullptr;
}

void CADisplayLink::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  schedule();
}

void CADisplayLink::setFrameInterval(int64_t interval) {
  frameInterval_ = interval < 1 ? 1 : interval;
  if (timer_) schedule();
}
