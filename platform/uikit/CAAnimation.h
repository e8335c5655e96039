#pragma once

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransform3D.h"

class CAAnimation;
class CALayer;

// A value an animation moves a layer property through; monostate is "none".
using CAAnimationValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CATransform3D, CGColor>;

// a + (b - a) f, componentwise; transforms through their scale, rotation and
// translation when both are affine. `a` when the kinds differ.
CAAnimationValue CAAnimationValueInterpolate(const CAAnimationValue& a, const CAAnimationValue& b, double f);
// a + b (transforms concatenated); `a` when the kinds differ.
CAAnimationValue CAAnimationValueAdd(const CAAnimationValue& a, const CAAnimationValue& b);

inline constexpr const char* kCAFillModeRemoved = "removed";
inline constexpr const char* kCAFillModeForwards = "forwards";
inline constexpr const char* kCAFillModeBackwards = "backwards";
inline constexpr const char* kCAFillModeBoth = "both";

inline constexpr const char* kCAAnimationLinear = "linear";
inline constexpr const char* kCAAnimationDiscrete = "discrete";
inline constexpr const char* kCAAnimationPaced = "paced";

class CAAnimationDelegate {
 public:
  virtual ~CAAnimationDelegate() = default;
  virtual void animationDidStart(CAAnimation& /*animation*/) {}
  // `finished` is false when the animation was removed before its end.
  virtual void animationDidStop(CAAnimation& /*animation*/, bool /*finished*/) {}
};

// The timing of an animation: when it starts in its layer's time, how long one
// pass lasts, how it repeats, and what it leaves before and after.
class CAAnimation : public NSObject {
 public:
  // A copy of the animation; layers keep copies, so a caller may reuse its object.
  virtual Ref<CAAnimation> copy() const = 0;
  // Sets the layer's presentation values for `fraction` (0...1, after the timing
  // function) at `localTime` seconds into the pass. `model` holds the model values.
  virtual void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const = 0;
  // The key paths the animation changes.
  virtual std::vector<std::string> animatedKeyPaths() const = 0;
  // Called on the layer's own copy as it is added, before it runs.
  virtual void addedToLayer(CALayer& /*layer*/) {}

  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  // Start in the layer's time; 0 means "when added".
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double t) { timeOffset_ = t; }
  double speed() const { return speed_; }
  void setSpeed(double s) { speed_ = s; }
  // Passes to run (fractions allowed); HUGE_VAL for ever; 0 means one.
  double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double c) { repeatCount_ = c; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool a) { autoreverses_ = a; }
  const std::string& fillMode() const { return fillMode_; }
  void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
  const Ref<CAMediaTimingFunction>& timingFunction() const { return timingFunction_; }
  void setTimingFunction(Ref<CAMediaTimingFunction> f) { timingFunction_ = std::move(f); }
  // Held strongly, as the animation's owner expects to be told of its end.
  const Ref<CAAnimationDelegate>& delegate() const { return delegate_; }
  void setDelegate(Ref<CAAnimationDelegate> d) { delegate_ = std::move(d); }

  // Length of one pass (a default of 0.25 s when unset), and of all passes.
  double effectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }
  double activeDuration() const;
  // The fraction (timing function applied) and the time into the pass at
  // `time` seconds since the begin, or nothing when the animation has no
  // effect then (before its begin without backwards fill, after its end
  // without forwards fill).
  std::optional<std::pair<double, double>> progressAt(double time) const;

 protected:
  void copyTimingTo(CAAnimation& other) const;

 private:
  double duration_ = 0;
  double beginTime_ = 0;
  double timeOffset_ = 0;
  double speed_ = 1;
  double repeatCount_ = 0;
  bool autoreverses_ = false;
  std::string fillMode_ = kCAFillModeRemoved;
  bool removedOnCompletion_ = true;
  Ref<CAMediaTimingFunction> timingFunction_;
  Ref<CAAnimationDelegate> delegate_;
};

// An animation of one key path of the layer.
class CAPropertyAnimation : public CAAnimation {
 public:
  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  // Adds the animated value to the model value instead of replacing it.
  bool isAdditive() const { return additive_; }
  void setAdditive(bool a) { additive_ = a; }
  std::vector<std::string> animatedKeyPaths() const override { return {keyPath_}; }

 protected:
  void copyPropertyTo(CAPropertyAnimation& other) const;
  // Sets `value` (added to the model value when additive).
  void setResult(CALayer& presentation, const CALayer& model, const CAAnimationValue& value) const;

 private:
  std::string keyPath_;
  bool additive_ = false;
};

// From one value to another; missing ends are the model value (or derived from byValue).
class CABasicAnimation : public CAPropertyAnimation {
 public:
  static Ref<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);
  Ref<CAAnimation> copy() const override;
  void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const override;

  const CAAnimationValue& fromValue() const { return from_; }
  void setFromValue(CAAnimationValue v) { from_ = std::move(v); }
  const CAAnimationValue& toValue() const { return to_; }
  void setToValue(CAAnimationValue v) { to_ = std::move(v); }
  const CAAnimationValue& byValue() const { return by_; }
  void setByValue(CAAnimationValue v) { by_ = std::move(v); }

 protected:
  // The two ends, resolved against the model.
  std::pair<CAAnimationValue, CAAnimationValue> ends(const CALayer& model) const;
  void copyBasicTo(CABasicAnimation& other) const;

 private:
  CAAnimationValue from_;
  CAAnimationValue to_;
  CAAnimationValue by_;
};

// A damped spring between the two ends; its own physics replaces the timing function.
class CASpringAnimation : public CABasicAnimation {
 public:
  static Ref<CASpringAnimation> animationWithKeyPath(const std::string& keyPath);
  Ref<CAAnimation> copy() const override;
  void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const override;

  double mass() const { return mass_; }
  void setMass(double m) { mass_ = m; }
  double stiffness() const { return stiffness_; }
  void setStiffness(double s) { stiffness_ = s; }
  double damping() const { return damping_; }
  void setDamping(double d) { damping_ = d; }
  // In distances per second, the distance being the whole change.
  double initialVelocity() const { return initialVelocity_; }
  void setInitialVelocity(double v) { initialVelocity_ = v; }
  // The time until the spring stays within 0.1% of its end.
  double settlingDuration() const;
  // The fraction of the change reached `time` seconds in.
  double positionAt(double time) const;

 private:
  double mass_ = 1;
  double stiffness_ = 100;
  double damping_ = 10;
  double initialVelocity_ = 0;
};

// Through a list of values at key times (0...1, evenly spread when not given).
class CAKeyframeAnimation : public CAPropertyAnimation {
 public:
  static Ref<CAKeyframeAnimation> animationWithKeyPath(const std::string& keyPath);
  Ref<CAAnimation> copy() const override;
  void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const override;

  const std::vector<CAAnimationValue>& values() const { return values_; }
  void setValues(std::vector<CAAnimationValue> v) { values_ = std::move(v); }
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
  // One per segment; linear where missing.
  const std::vector<Ref<CAMediaTimingFunction>>& timingFunctions() const { return timingFunctions_; }
  void setTimingFunctions(std::vector<Ref<CAMediaTimingFunction>> f) { timingFunctions_ = std::move(f); }
  // kCAAnimationLinear (also for paced and cubic) or kCAAnimationDiscrete.
  const std::string& calculationMode() const { return calculationMode_; }
  void setCalculationMode(std::string m) { calculationMode_ = std::move(m); }

 private:
  std::vector<CAAnimationValue> values_;
  std::vector<double> keyTimes_;
  std::vector<Ref<CAMediaTimingFunction>> timingFunctions_;
  std::string calculationMode_ = kCAAnimationLinear;
};

// Animations run together on the group's timing.
class CAAnimationGroup : public CAAnimation {
 public:
  static Ref<CAAnimationGroup> animation();
  Ref<CAAnimation> copy() const override;
  void apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const override;
  std::vector<std::string> animatedKeyPaths() const override;

  const std::vector<Ref<CAAnimation>>& animations() const { return animations_; }
  void setAnimations(std::vector<Ref<CAAnimation>> a) { animations_ = std::move(a); }

 private:
  std::vector<Ref<CAAnimation>> animations_;
};
