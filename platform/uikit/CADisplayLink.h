#pragma once

#include <functional>

#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSObject.h"

// Calls its target once per frame of the screen, 60 times a second on the
// clock, while it is on a run loop and not paused.
class CADisplayLink : public NSObject {
 public:
  using Target = std::function<void(CADisplayLink& link)>;
  static constexpr double kFrameDuration = 1.0 / 60;

  // The target is held until invalidate.
  static Ref<CADisplayLink> displayLinkWithTarget(Target target);

  // Starts the frames on that run loop (the main one in the app) in the mode.
  void addToRunLoop(const Ref<RunLoop>& runLoop, const RunLoopMode& mode = kRunLoopCommonModes);
  // Stops for good and releases the target.
  void invalidate();

  bool isPaused() const { return paused_; }
  void setPaused(bool paused);
  // Frames between calls: 1 is every frame.
  int64_t frameInterval() const { return frameInterval_; }
  void setFrameInterval(int64_t interval);

  // The time of the last frame, the time between frames (1/60 times the
  // interval) and the time of the next one, all on the media clock.
  double timestamp() const { return timestamp_; }
  double duration() const { return kFrameDuration * double(frameInterval_); }
  double targetTimestamp() const { return timestamp_ + duration(); }

 private:
  void schedule();
  void frame();

  Target target_;
  Weak<RunLoop> runLoop_;
  RunLoopMode mode_;
  Ref<NSTimer> timer_;
  bool paused_ = false;
  bool valid_ = true;
  int64_t frameInterval_ = 1;
  double timestamp_ = 0;
};
