/*
 * Turns property changes made on views inside an animation block into layer animations. An opened
 * block goes on a per-thread stack; while it is there, animateLayerChange applies each change to
 * the layer at once and records its old and new value in the innermost block. When the block
 * closes it leaves the stack, and startBlock builds one animation per recorded change and hands
 * them to the layers with a shared completion counter. Closure blocks open and close within one
 * call, while old-style blocks stay open from beginAnimations to commitAnimations, so they live on
 * the heap.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIHookSlot.h"
#include "platform/uikit/UIView.h"

namespace {

// The completion of one animation block: called once every animation it
// started has ended, with whether they all finished.
struct BlockCompletion : CAAnimationDelegate {
  std::function<void(bool)> completion;
  int pending = 0;
  bool allFinished = true;

  void animationDidStop(CAAnimation&, bool finished) override {
    allFinished = allFinished && finished;
    // The completion is moved out before the call, so it runs at most once and may itself start
    // new blocks. With three animations of which one is cut short, the third stop brings pending
    // to 0 and reports false.
    if (--pending == 0 && completion) {
      auto call = std::move(completion);
      completion = nullptr;
      call(allFinished);
    }
  }
};

// One property of one layer within a block. `from` is fixed by the first change and `to` follows
// the latest one. The layer is held weakly, so a block doesn't keep it alive.
struct Change {
  Weak<CALayer> layer;
  std::string keyPath;
  CAAnimationValue from;
  CAAnimationValue to;
  // Keyframe blocks: the value at each stage boundary, as (relative time, value).
  std::vector<std::pair<double, CAAnimationValue>> stops;
};

enum class Kind { Curve, Spring, Keyframes };

// What a block collects before it starts. The damping ratio and velocity matter only to springs,
// the stage bounds only to keyframes; the default stage 0 to 1 makes a change outside any keyframe
// span the whole duration.
struct AnimationBlock {
  Kind kind = Kind::Curve;
  double duration = 0;
  double delay = 0;
  uint64_t options = 0;
  double dampingRatio = 1;
  double velocity = 0;
  std::vector<Change> changes;
  // The stage being recorded inside a keyframe block.
  double stageStart = 0;
  double stageEnd = 1;
};

// Innermost block last. The pointers don't own: a closure block lives on its caller's stack, an
// old-style one in openOldStyleBlocks, so each must be taken off here before it is destroyed.
thread_local std::vector<AnimationBlock*> openBlocks;
thread_local bool animationsEnabled = true;

Ref<CAMediaTimingFunction> curveFor(uint64_t options) {
  // The curve sits in bits 16 to 19 of the options and its values match UIViewAnimationCurve: 2 <<
  // 16 reads back as 2, ease out. Zero and unknown values give ease in and out.
  switch ((options >> 16) & 0xf) {
    case UIViewAnimationCurveEaseIn: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    case UIViewAnimationCurveEaseOut: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    case UIViewAnimationCurveLinear: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
    default: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
  }
}

Change* findChange(AnimationBlock& block, const CALayer* layer, const std::string& keyPath) {
  for (Change& c : block.changes) {
    // A layer that is gone locks to null and so can't match the live layer asked for.
    if (c.layer.lock().get() == layer && c.keyPath == keyPath) return &c;
  }
  return nullptr;
}

Ref<CAAnimation> makeAnimation(const AnimationBlock& block, const Change& change) {
  Ref<CAPropertyAnimation> animation;
  if (block.kind == Kind::Keyframes) {
    auto keyframes = CAKeyframeAnimation::animationWithKeyPath(change.keyPath);
    std::vector<CAAnimationValue> values{change.from};
    std::vector<double> times{0};
    for (const auto& [time, value] : change.stops) {
      // Key times must not run backwards, so a stop earlier than the one before it is pulled up to
      // that time.
      times.push_back(std::clamp(time, times.back(), 1.0));
      values.push_back(value);
    }
    // The last value is held to the end. Stops at 0.5 and 0.75 give times 0, 0.5, 0.75, 1, with
    // the last two values equal.
    if (times.back() < 1) {
      times.push_back(1);
      values.push_back(values.back());
    }
    keyframes->setValues(std::move(values));
    keyframes->setKeyTimes(std::move(times));
    // The calculation mode is a three-bit field: cubic (3) is not discrete (1).
    if ((block.options & (7 << 10)) == UIViewKeyframeAnimationOptionCalculationModeDiscrete) {
      keyframes->setCalculationMode(kCAAnimationDiscrete);
    }
    animation = keyframes;
  } else if (block.kind == Kind::Spring) {
    auto spring = CASpringAnimation::animationWithKeyPath(change.keyPath);
    // A spring that settles (to a thousandth) within the duration.
    double zeta = std::clamp(block.dampingRatio, 0.01, 10.0);
    // Below ratio 1 the swing fades as exp(-zeta * w0 * t), which this w0 brings to 1/1000 at t =
    // duration. For ratio 0.5 over 1 s, w0 is about 13.8, giving stiffness about 191 and damping
    // about 13.8, for a mass of 1. The lower bounds on zeta and duration keep the division finite.
    double w0 = std::log(1000.0) / (zeta * std::max(block.duration, 0.01));
    spring->setStiffness(w0 * w0);
    spring->setDamping(2 * zeta * w0);
    spring->setInitialVelocity(block.velocity);
    spring->setFromValue(change.from);
    spring->setToValue(change.to);
    animation = spring;
  } else {
    auto basic = CABasicAnimation::animationWithKeyPath(change.keyPath);
    basic->setFromValue(change.from);
    basic->setToValue(change.to);
    basic->setTimingFunction(curveFor(block.options));
    animation = basic;
  }
  animation->setDuration(block.duration);
  if (block.options & UIViewAnimationOptionRepeat) animation->setRepeatCount(HUGE_VAL);
  if (block.options & UIViewAnimationOptionAutoreverse) animation->setAutoreverses(true);
  // During a delay the layer shows where the animation starts.
  if (block.delay > 0) animation->setFillMode(kCAFillModeBackwards);
  return animation;
}

bool sameValue(const CAAnimationValue& a, const CAAnimationValue& b) { return a == b; }

void startBlock(AnimationBlock& block, std::function<void(bool)> completion);

void runBlock(AnimationBlock& block, const std::function<void()>& animations, std::function<void(bool)> completion) {
  // Changes made by a block nested in the closure go to that inner block, since only the top of
  // the stack records. This block is popped before it starts.
  openBlocks.push_back(&block);
  if (animations) animations();
  openBlocks.pop_back();
  startBlock(block, std::move(completion));
}

// An old-style block between its begin and its commit.
struct OpenOldStyleBlock {
  AnimationBlock block;
  std::optional<std::string> identifier;
  const void* context = nullptr;
  UIViewAnimationDidStopHandler didStop;
};

thread_local std::vector<std::unique_ptr<OpenOldStyleBlock>> openOldStyleBlocks;

UIHookSlot<UIViewAnimationBlockHooks>& animationBlockHooks() {
  static UIHookSlot<UIViewAnimationBlockHooks> slot;
  return slot;
}

OpenOldStyleBlock* innermostOldStyleBlock() {
  return openOldStyleBlocks.empty() ? nullptr : openOldStyleBlocks.back().get();
}

void beginOldStyleBlock(const std::optional<std::string>& identifier, const void* context) {
  auto open = std::make_unique<OpenOldStyleBlock>();
  open->block.duration = 0.2;
  open->identifier = identifier;
  open->context = context;
  // The block goes on both stacks: this one records changes, the other is where the setAnimation
  // setters look. Moving the unique_ptr leaves the block at the same address, so the raw pointer
  // stays valid.
  openBlocks.push_back(&open->block);
  openOldStyleBlocks.push_back(std::move(open));
}

void commitOldStyleBlock() {
  if (openOldStyleBlocks.empty()) return;
  std::unique_ptr<OpenOldStyleBlock> open = std::move(openOldStyleBlocks.back());
  openOldStyleBlocks.pop_back();
  // Blocks opened with a closure close before it returns, so this one is innermost.
  auto at = std::find(openBlocks.rbegin(), openBlocks.rend(), &open->block);
  // A reverse iterator's base() points one element past it, so stepping on once first yields the
  // forward iterator to the found element itself.
  if (at != openBlocks.rend()) openBlocks.erase(std::next(at).base());
  std::function<void(bool)> completion;
  if (open->didStop) {
    completion = [didStop = std::move(open->didStop), identifier = open->identifier,
                  context = open->context](bool finished) { didStop(identifier, finished, context); };
  }
  startBlock(open->block, std::move(completion));
}

// Starts what the block recorded. The animations take their values and settings from it here, so
// the block may be destroyed as soon as this returns.
void startBlock(AnimationBlock& block, std::function<void(bool)> completion) {
  auto group = std::make_shared<BlockCompletion>();
  group->completion = std::move(completion);
  std::vector<std::pair<Ref<CALayer>, Ref<CAAnimation>>> started;
  if (block.duration > 0) {
    for (const Change& change : block.changes) {
      Ref<CALayer> layer = change.layer.lock();
      if (!layer) continue;
      // Equal ends mean no movement, except with keyframes, where a value may go from 0 to 1 and
      // back to 0 within the block.
      if (block.kind != Kind::Keyframes && sameValue(change.from, change.to)) continue;
      Ref<CAAnimation> animation = makeAnimation(block, change);
      // The begin time is counted on the layer's own clock, hence localTime.
      if (block.delay > 0) animation->setBeginTime(layer->localTime() + block.delay);
      animation->setDelegate(group);
      started.push_back({layer, animation});
    }
  }
  // The full count is set before the first animation is added, so a stop reported early can't
  // bring it to zero while others are still to be added.
  group->pending = int(started.size());
  for (auto& [layer, animation] : started) layer->addAnimation(animation, animation->animatedKeyPaths().front());
  // With no animation there will be no stop to trigger the completion. This covers a zero
  // duration, an empty block and changes that led nowhere; all report true.
  if (started.empty() && group->completion) {
    // Nothing moves: done at the next main turn, never inside the call.
    DispatchQueue::main()->async([group] {
      if (group->completion) group->completion(true);
    });
  }
}

}  // namespace

void UIView::animateLayerChange(const std::string& keyPath, const std::function<void()>& change) {
  // With no open block, or with animations off, the change is applied and leaves no record.
  if (openBlocks.empty() || !animationsEnabled) {
    change();
    return;
  }
  AnimationBlock& block = *openBlocks.back();
  Change* existing = findChange(block, layer_.get(), keyPath);
  // The old value has to be read before change() overwrites it. With BeginFromCurrentState it
  // comes from the presentation layer, so a property still in motion continues from where it is
  // shown. A property already recorded keeps its first `from`: setting 10 and then 20 from 0
  // animates 0 to 20.
  CAAnimationValue before = existing ? CAAnimationValue{} : (block.options & UIViewAnimationOptionBeginFromCurrentState)
                                                                 ? layer_->presentationLayer()->valueForAnimationKeyPath(keyPath)
                                                                 : layer_->valueForAnimationKeyPath(keyPath);
  change();
  CAAnimationValue after = layer_->valueForAnimationKeyPath(keyPath);
  if (!existing) {
    block.changes.push_back({layer_, keyPath, before, after, {}});
    existing = &block.changes.back();
  }
  existing->to = after;
  if (block.kind == Kind::Keyframes) {
    // A second change in the same stage replaces that stage's end value instead of adding a stop.
    if (!existing->stops.empty() && existing->stops.back().first == block.stageEnd) {
      existing->stops.back().second = after;
    } else {
      // A stage that starts later than the last stop holds the old value until it begins.
      double lastTime = existing->stops.empty() ? 0 : existing->stops.back().first;
      CAAnimationValue lastValue = existing->stops.empty() ? existing->from : existing->stops.back().second;
      // For a first stage from 0.5 to 0.75, this adds (0.5, old value) and the next line (0.75,
      // new value), so nothing moves before 0.5. A stage starting right at the last stop needs no
      // holding stop.
      if (block.stageStart > lastTime) existing->stops.push_back({block.stageStart, lastValue});
      existing->stops.push_back({block.stageEnd, after});
    }
  }
}

void UIView::animateWithDuration(double duration, double delay, uint64_t options, const std::function<void()>& animations,
                                  std::function<void(bool)> completion) {
  AnimationBlock block;
  block.duration = std::max(0.0, duration);
  block.delay = std::max(0.0, delay);
  block.options = options;
  runBlock(block, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDurationUsingSpring(double duration, double delay, double dampingRatio, double velocity,
                                            uint64_t options, const std::function<void()>& animations,
                                            std::function<void(bool)> completion) {
  AnimationBlock block;
  block.kind = Kind::Spring;
  block.duration = std::max(0.0, duration);
  block.delay = std::max(0.0, delay);
  block.options = options;
  block.dampingRatio = dampingRatio;
  block.velocity = velocity;
  runBlock(block, animations, std::move(completion));
}

void UIView::animateKeyframesWithDuration(double duration, double delay, uint64_t options,
                                          const std::function<void()>& animations,
                                          std::function<void(bool)> completion) {
  AnimationBlock block;
  block.kind = Kind::Keyframes;
  block.duration = std::max(0.0, duration);
  block.delay = std::max(0.0, delay);
  block.options = options;
  runBlock(block, animations, std::move(completion));
}

void UIView::addKeyframeWithRelativeStartTime(double start, double relativeDuration,
                                              const std::function<void()>& animations) {
  // Outside a keyframe block the changes are made directly, and whichever block is innermost, if
  // there is one, records them as its own.
  if (openBlocks.empty() || openBlocks.back()->kind != Kind::Keyframes) {
    if (animations) animations();
    return;
  }
  AnimationBlock& block = *openBlocks.back();
  double savedStart = block.stageStart, savedEnd = block.stageEnd;
  block.stageStart = std::clamp(start, 0.0, 1.0);
  // A stage is cut off at the end of the block: start 0.8 with duration 0.5 gives 0.8 to 1. A
  // negative duration gives an empty stage at its start.
  block.stageEnd = std::clamp(start + relativeDuration, block.stageStart, 1.0);
  if (animations) animations();
  // Restoring the bounds lets stages nest; an inner stage's times are still fractions of the whole
  // block, not of the outer stage.
  block.stageStart = savedStart;
  block.stageEnd = savedEnd;
}

void UIView::beginAnimations(const std::optional<std::string>& identifier, const void* context) {
  const UIViewAnimationBlockHooks& hooks = animationBlockHooks().hook();
  if (hooks.beginAnimations) {
    // The closure refers to this call's parameters, so a hook has to run it before returning.
    hooks.beginAnimations(identifier, context, [&] { beginOldStyleBlock(identifier, context); });
  } else {
    beginOldStyleBlock(identifier, context);
  }
}

void UIView::commitAnimations() {
  const UIViewAnimationBlockHooks& hooks = animationBlockHooks().hook();
  if (hooks.commitAnimations) {
    hooks.commitAnimations([] { commitOldStyleBlock(); });
  } else {
    commitOldStyleBlock();
  }
}

void UIView::setAnimationDuration(double duration) {
  if (OpenOldStyleBlock* open = innermostOldStyleBlock()) open->block.duration = std::max(0.0, duration);
}

void UIView::setAnimationDelay(double delay) {
  if (OpenOldStyleBlock* open = innermostOldStyleBlock()) open->block.delay = std::max(0.0, delay);
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (OpenOldStyleBlock* open = innermostOldStyleBlock()) {
    // Only the four curve bits are replaced and the other options stay. Linear (3) is stored as 3
    // << 16, where curveFor reads it.
    open->block.options = (open->block.options & ~(uint64_t{0xf} << 16)) | (uint64_t(curve & 0xf) << 16);
  }
}

void UIView::setAnimationDidStopHandler(UIViewAnimationDidStopHandler handler) {
  if (OpenOldStyleBlock* open = innermostOldStyleBlock()) open->didStop = std::move(handler);
}

bool UIView::installAnimationBlockHooks(UIViewAnimationBlockHooks hooks) {
  return animationBlockHooks().install(std::move(hooks));
}

void UIView::performWithoutAnimation(const std::function<void()>& block) {
  // The earlier state is restored rather than set to true, so nested calls keep animations off
  // until the outermost ends. Animation blocks run inside record nothing while they are off, yet
  // their completions still come at the next main turn.
  bool saved = animationsEnabled;
  animationsEnabled = false;
  if (block) block();
  animationsEnabled = saved;
}

bool UIView::areAnimationsEnabled() { return animationsEnabled; }
// The switch is per thread and is checked when a change is made, so animations already started
// carry on.
void UIView::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
