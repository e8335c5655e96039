/*
 * Turns a moment in time into layer property values for basic, spring, keyframe and grouped
 * animations. progressAt maps seconds since the begin to a fraction and the seconds into the pass,
 * or to nothing; apply takes both, works out a value and writes it to the presentation layer,
 * reading the model layer only as a base. The apply methods are const and keep no running state,
 * so a result depends just on the animation's settings, the model and the time given. Copying goes
 * up a chain of copy helpers, one per class level, so a new field belongs in the helper of its own
 * level.
 */
#include "platform/uikit/CAAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/CALayer.h"

namespace {

double lerp(double a, double b, double f) { return a + (b - a) * f; }

// Two affine transforms are blended by their parts, so a rotation turns at full size; blending the
// matrix elements would shrink the content halfway through.
CATransform3D interpolateTransforms(const CATransform3D& a, const CATransform3D& b, double f) {
  if (CATransform3DIsAffine(a) && CATransform3DIsAffine(b)) {
    CAAffineDecomposition da = CAAffineDecompose(CATransform3DGetAffineTransform(a));
    CAAffineDecomposition db = CAAffineDecompose(CATransform3DGetAffineTransform(b));
    // Turn the short way round.
    double delta = std::remainder(db.rotation - da.rotation, 2 * M_PI);
    // The remainder keeps delta within half a turn either way. In degrees, going from 170 to -170
    // has a raw difference of -340 but a delta of 20, so the angle runs on to 190 rather than back
    // through 0.
    return CATransform3DMakeAffineTransform(CAAffineCompose(
        {lerp(da.scaleX, db.scaleX, f), lerp(da.scaleY, db.scaleY, f), da.rotation + delta * f,
         lerp(da.translationX, db.translationX, f), lerp(da.translationY, db.translationY, f)}));
  }
  CATransform3D r;
  // Walks the matrix as 16 consecutive doubles, which relies on m11 being the first member and on
  // the others following it without gaps.
  const double* pa = &a.m11;
  const double* pb = &b.m11;
  double* pr = &r.m11;
  for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], f);
  return r;
}

}  // namespace

// The fraction is not clamped: a spring passes values above 1 to overshoot, so 1.1 between 0 and
// 100 gives 110. Two none values fall through to the last line and stay none.
CAAnimationValue CAAnimationValueInterpolate(const CAAnimationValue& a, const CAAnimationValue& b, double f) {
  if (a.index() != b.index()) return a;
  if (auto x = std::get_if<double>(&a)) return lerp(*x, std::get<double>(b), f);
  if (auto p = std::get_if<CGPoint>(&a)) {
    CGPoint q = std::get<CGPoint>(b);
    return CGPoint{lerp(p->x, q.x, f), lerp(p->y, q.y, f)};
  }
  if (auto s = std::get_if<CGSize>(&a)) {
    CGSize t = std::get<CGSize>(b);
    return CGSize{lerp(s->width, t.width, f), lerp(s->height, t.height, f)};
  }
  if (auto r = std::get_if<CGRect>(&a)) {
    CGRect q = std::get<CGRect>(b);
    return CGRectMake(lerp(r->origin.x, q.origin.x, f), lerp(r->origin.y, q.origin.y, f),
                      lerp(r->size.width, q.size.width, f), lerp(r->size.height, q.size.height, f));
  }
  if (auto t = std::get_if<CATransform3D>(&a)) return interpolateTransforms(*t, std::get<CATransform3D>(b), f);
  if (auto c = std::get_if<CGColor>(&a)) {
    CGColor d = std::get<CGColor>(b);
    return CGColor{lerp(c->red, d.red, f), lerp(c->green, d.green, f), lerp(c->blue, d.blue, f),
                   lerp(c->alpha, d.alpha, f)};
  }
  return a;
}

CAAnimationValue CAAnimationValueAdd(const CAAnimationValue& a, const CAAnimationValue& b) {
  if (a.index() != b.index()) return a;
  if (auto x = std::get_if<double>(&a)) return *x + std::get<double>(b);
  if (auto p = std::get_if<CGPoint>(&a)) {
    CGPoint q = std::get<CGPoint>(b);
    return CGPoint{p->x + q.x, p->y + q.y};
  }
  if (auto s = std::get_if<CGSize>(&a)) {
    CGSize t = std::get<CGSize>(b);
    return CGSize{s->width + t.width, s->height + t.height};
  }
  if (auto r = std::get_if<CGRect>(&a)) {
    CGRect q = std::get<CGRect>(b);
    return CGRectMake(r->origin.x + q.origin.x, r->origin.y + q.origin.y, r->size.width + q.size.width,
                      r->size.height + q.size.height);
  }
  // Concatenation depends on order: b's transform comes first and a's second, so swapping the
  // operands changes the result.
  if (auto t = std::get_if<CATransform3D>(&a)) return CATransform3DConcat(std::get<CATransform3D>(b), *t);
  if (auto c = std::get_if<CGColor>(&a)) {
    CGColor d = std::get<CGColor>(b);
    return CGColor{c->red + d.red, c->green + d.green, c->blue + d.blue, c->alpha + d.alpha};
  }
  return a;
}

// --- CAAnimation -----------------------------------------------------------------

double CAAnimation::activeDuration() const {
  // With a 2 s pass, a repeat count of 1.5 and autoreverse, this gives 2 * 1.5 * 2 = 6 s. Zero and
  // negative counts run once.
  double passes = repeatCount_ > 0 ? repeatCount_ : 1;
  if (std::isinf(passes)) return HUGE_VAL;
  return effectiveDuration() * passes * (autoreverses_ ? 2 : 1);
}

std::optional<std::pair<double, double>> CAAnimation::progressAt(double time) const {
  double active = activeDuration();
  bool backwards = fillMode_ == kCAFillModeBackwards || fillMode_ == kCAFillModeBoth;
  bool forwards = fillMode_ == kCAFillModeForwards || fillMode_ == kCAFillModeBoth;
  // Outside the active span the time is pinned to the nearer edge if the fill mode covers that
  // side; otherwise the animation has no effect.
  if (time < 0) {
    if (!backwards) return std::nullopt;
    time = 0;
  }
  if (time >= active) {
    if (!forwards) return std::nullopt;
    time = active;
  }
  double d = effectiveDuration();
  double cycle = d * (autoreverses_ ? 2 : 1);
  double into = std::fmod(time, cycle);
  // Without this, fmod would wrap the end back to the start. A 1 s pass run twice and filled
  // forwards is pinned to time 2, where fmod gives 0; taking the whole cycle yields fraction 1.
  // With autoreverse the fold below turns it into 0, back at the start. A count of 1.5 without
  // autoreverse rests at 0.5.
  if (time > 0 && into == 0 && time >= active) into = cycle;  // the very end of the last pass
  if (autoreverses_ && into > d) into = cycle - into;
  double fraction = std::clamp(into / d, 0.0, 1.0);
  // Applied after the fold, so the return leg retraces the same curve. The seconds returned beside
  // the fraction stay uncurved.
  if (timingFunction_) fraction = timingFunction_->solve(fraction);
  return std::make_pair(fraction, into);
}

// The timing function and delegate are shared with the copy, not duplicated.
void CAAnimation::copyTimingTo(CAAnimation& o) const {
  o.duration_ = duration_;
  o.beginTime_ = beginTime_;
  o.timeOffset_ = timeOffset_;
  o.speed_ = speed_;
  o.repeatCount_ = repeatCount_;
  o.autoreverses_ = autoreverses_;
  o.fillMode_ = fillMode_;
  o.removedOnCompletion_ = removedOnCompletion_;
  o.timingFunction_ = timingFunction_;
  o.delegate_ = delegate_;
}

void CAPropertyAnimation::copyPropertyTo(CAPropertyAnimation& o) const {
  copyTimingTo(o);
  o.keyPath_ = keyPath_;
  o.additive_ = additive_;
}

void CAPropertyAnimation::setResult(CALayer& presentation, const CALayer& model, const CAAnimationValue& value) const {
  // The base comes from the model, not the presentation, so applying the animation frame after
  // frame does not pile the value up.
  if (additive_) presentation.setValueForAnimationKeyPath(keyPath_, CAAnimationValueAdd(model.valueForAnimationKeyPath(keyPath_), value));
  else presentation.setValueForAnimationKeyPath(keyPath_, value);
}

// --- CABasicAnimation ------------------------------------------------------------

Ref<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath) {
  auto a = std::make_shared<CABasicAnimation>();
  a->setKeyPath(keyPath);
  return a;
}

void CABasicAnimation::copyBasicTo(CABasicAnimation& o) const {
  copyPropertyTo(o);
  o.from_ = from_;
  o.to_ = to_;
  o.by_ = by_;
}

Ref<CAAnimation> CABasicAnimation::copy() const {
  auto a = std::make_shared<CABasicAnimation>();
  copyBasicTo(*a);
  return a;
}

std::pair<CAAnimationValue, CAAnimationValue> CABasicAnimation::ends(const CALayer& model) const {
  auto none = [](const CAAnimationValue& v) { return std::holds_alternative<std::monostate>(v); };
  // An additive animation gets no current value here, because setResult adds the model value later
  // and it would count twice.
  CAAnimationValue current = isAdditive() ? CAAnimationValue{} : model.valueForAnimationKeyPath(keyPath());
  // The order of these tests sets the precedence: with all three values given, from and to win and
  // by is ignored.
  if (!none(from_) && !none(to_)) return {from_, to_};
  if (!none(from_) && !none(by_)) return {from_, CAAnimationValueAdd(from_, by_)};
  if (!none(by_) && !none(to_)) {
    // to - by, for the kinds whose difference is plain arithmetic.
    CAAnimationValue negated = CAAnimationValueInterpolate(by_, by_, 0);
    std::visit(
        [](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, double>) v = -v;
          else if constexpr (std::is_same_v<T, CGPoint>) v = {-v.x, -v.y};
          else if constexpr (std::is_same_v<T, CGSize>) v = {-v.width, -v.height};
        },
        negated);
    // With to at 100 and by at 30, the start is 70.
    return {CAAnimationValueAdd(to_, negated), to_};
  }
  if (!none(from_)) return {from_, current};
  if (!none(to_)) return {current, to_};
  if (!none(by_)) return {current, CAAnimationValueAdd(current, by_)};
  return {current, current};
}

// The ends are resolved on each call, so a missing end follows the model if it changes during the
// run.
void CABasicAnimation::apply(CALayer& presentation, const CALayer& model, double fraction, double) const {
  auto [from, to] = ends(model);
  CAAnimationValue value = CAAnimationValueInterpolate(from, to, fraction);
  // A start that is none stays none through the interpolation, and the presentation is then left
  // as it was.
  if (!std::holds_alternative<std::monostate>(value)) setResult(presentation, model, value);
}

// --- CASpringAnimation ---------------------------------------------------------

Ref<CASpringAnimation> CASpringAnimation::animationWithKeyPath(const std::string& keyPath) {
  auto a = std::make_shared<CASpringAnimation>();
  a->setKeyPath(keyPath);
  return a;
}

Ref<CAAnimation> CASpringAnimation::copy() const {
  auto a = std::make_shared<CASpringAnimation>();
  copyBasicTo(*a);
  a->mass_ = mass_;
  a->stiffness_ = stiffness_;
  a->damping_ = damping_;
  a->initialVelocity_ = initialVelocity_;
  return a;
}

// Solves the damped oscillator m x'' + c x' + k x = 0 from x = -1 with the initial velocity, so
// the position starts at 0 and tends to 1 when damped. Mass and stiffness must be positive to
// divide by, hence the fallback to 1.
double CASpringAnimation::positionAt(double t) const {
  double m = mass_ > 0 ? mass_ : 1, k = stiffness_ > 0 ? stiffness_ : 1, c = std::max(0.0, damping_);
  double w0 = std::sqrt(k / m);
  double zeta = c / (2 * std::sqrt(k * m));
  double x0 = -1;  // displacement from the end, in units of the change
  double v0 = initialVelocity_;
  double x;
  // The defaults (mass 1, stiffness 100, damping 10) give w0 = 10 and zeta = 0.5, so the spring
  // overshoots, peaking near 1.16 after about 0.36 s. Critical damping needs its own branch since
  // wd and s would both be 0 there, and the other formulas divide by them.
  if (zeta < 1) {
    double wd = w0 * std::sqrt(1 - zeta * zeta);
    x = std::exp(-zeta * w0 * t) * (x0 * std::cos(wd * t) + (v0 + zeta * w0 * x0) / wd * std::sin(wd * t));
  } else if (zeta == 1) {
    x = std::exp(-w0 * t) * (x0 + (v0 + w0 * x0) * t);
  } else {
    double s = w0 * std::sqrt(zeta * zeta - 1);
    double r1 = -zeta * w0 + s, r2 = -zeta * w0 - s;
    double c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
    x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
  }
  return 1 + x;
}

double CASpringAnimation::settlingDuration() const {
  // Step through time until the motion stays within 0.1% of the end for a while.
  const double step = 1.0 / 120;
  double settledSince = -1;
  for (double t = 0; t < 60; t += step) {
    if (std::fabs(positionAt(t) - 1) < 0.001) {
      // A springy motion crosses the end at speed, so one close sample proves nothing. It must
      // stay close for over 0.1 s, and the start of that stretch is returned; leaving the band
      // restarts the wait. The search gives up at 60 s.
      if (settledSince < 0) settledSince = t;
      if (t - settledSince > 0.1) return settledSince;
    } else {
      settledSince = -1;
    }
  }
  return 60;
}

void CASpringAnimation::apply(CALayer& presentation, const CALayer& model, double fraction, double localTime) const {
  auto [from, to] = ends(model);
  // The spring runs on time; at the very end it rests exactly at the end value.
  double position = fraction >= 1 ? 1 : positionAt(localTime);
  // The position can pass 1, which carries the value beyond the end and back.
  CAAnimationValue value = CAAnimationValueInterpolate(from, to, position);
  if (!std::holds_alternative<std::monostate>(value)) setResult(presentation, model, value);
}

// --- CAKeyframeAnimation ------------------------------------------------------

Ref<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(const std::string& keyPath) {
  auto a = std::make_shared<CAKeyframeAnimation>();
  a->setKeyPath(keyPath);
  return a;
}

Ref<CAAnimation> CAKeyframeAnimation::copy() const {
  auto a = std::make_shared<CAKeyframeAnimation>();
  copyPropertyTo(*a);
  a->values_ = values_;
  a->keyTimes_ = keyTimes_;
  a->timingFunctions_ = timingFunctions_;
  a->calculationMode_ = calculationMode_;
  return a;
}

void CAKeyframeAnimation::apply(CALayer& presentation, const CALayer& model, double fraction, double) const {
  if (values_.empty()) return;
  // Returning here also keeps the even spacing below from dividing by zero.
  if (values_.size() == 1) return setResult(presentation, model, values_[0]);
  std::vector<double> times = keyTimes_;
  // A list of the wrong length is dropped as a whole: five values then sit at 0, 0.25, 0.5, 0.75
  // and 1.
  if (times.size() != values_.size()) {
    times.clear();
    for (size_t i = 0; i < values_.size(); ++i) times.push_back(double(i) / double(values_.size() - 1));
  }
  // Stops at the last pair, so segment + 1 stays a valid index even at fraction 1. With those five
  // times, 0.6 lands in segment 2 and local becomes (0.6 - 0.5) / 0.25 = 0.4.
  size_t segment = 0;
  while (segment + 2 < times.size() && fraction >= times[segment + 1]) ++segment;
  if (calculationMode_ == kCAAnimationDiscrete) {
    // Searches anew because the index may reach the last value, which segment cannot. Three evenly
    // spread values show the last one only at fraction 1.
    size_t index = 0;
    while (index + 1 < times.size() && fraction >= times[index + 1]) ++index;
    return setResult(presentation, model, values_[index]);
  }
  double span = times[segment + 1] - times[segment];
  // Two equal key times make a jump straight to the later value. The clamp holds the first or last
  // value when the fraction lies outside the key times.
  double local = span > 0 ? std::clamp((fraction - times[segment]) / span, 0.0, 1.0) : 1;
  if (segment < timingFunctions_.size() && timingFunctions_[segment]) local = timingFunctions_[segment]->solve(local);
  setResult(presentation, model, CAAnimationValueInterpolate(values_[segment], values_[segment + 1], local));
}

// --- CAAnimationGroup -----------------------------------------------------------

Ref<CAAnimationGroup> CAAnimationGroup::animation() { return std::make_shared<CAAnimationGroup>(); }

Ref<CAAnimation> CAAnimationGroup::copy() const {
  auto a = std::make_shared<CAAnimationGroup>();
  copyTimingTo(*a);
  // Children are copied too, so later changes to the originals do not reach the copy.
  for (const Ref<CAAnimation>& child : animations_) a->animations_.push_back(child->copy());
  return a;
}

// Children run on the group's seconds, not its fraction, so the group's timing function does not
// bend them. They also see no time beyond one group pass, which is 0.25 s if no duration is set.
void CAAnimationGroup::apply(CALayer& presentation, const CALayer& model, double, double localTime) const {
  for (const Ref<CAAnimation>& child : animations_) {
    // A child's begin time counts from the start of the group's pass. At 2 s, a child beginning at
    // 0.5 with speed 2 is at (2 - 0.5) * 2 = 3 s. Later children overwrite earlier ones on the
    // same key path.
    if (auto progress = child->progressAt((localTime - child->beginTime()) * child->speed() + child->timeOffset())) {
      child->apply(presentation, model, progress->first, progress->second);
    }
  }
}

// Nested groups are flattened by the recursion, and a path that two children animate is listed
// twice.
std::vector<std::string> CAAnimationGroup::animatedKeyPaths() const {
  std::vector<std::string> keys;
  for (const Ref<CAAnimation>& child : animations_) {
    for (std::string& k : child->animatedKeyPaths()) keys.push_back(std::move(k));
  }
  return keys;
}
