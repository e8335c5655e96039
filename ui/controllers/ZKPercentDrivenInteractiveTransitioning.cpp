/*
 * Drives a transition's layer time by hand. Starting runs the paired transitioning's animations
 * and stops the container's clock; updates then turn a fraction into a time offset. Finish and
 * cancel first tell the context, then start a display link whose ticks carry the offset to one
 * end, after which thawContainer restarts the clock and the transitioning hears the outcome. The
 * context must be stored before any other step, because the container view is reached through it.
 */
#include "ui/controllers/ZKPercentDrivenInteractiveTransitioning.h"

#include <cmath>
#include <limits>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

ZKPercentDrivenInteractiveTransitioning::ZKPercentDrivenInteractiveTransitioning(
    const Ref<ZKAnimatedTransitioning>& animatedTransitioning)
    : ZKTransitionContextAccessors("ZKPercentDrivenInteractiveTransitioning"),
      animatedTransitioning_(animatedTransitioning) {}

ZKPercentDrivenInteractiveTransitioning::~ZKPercentDrivenInteractiveTransitioning() {
  if (displayLink_) displayLink_->invalidate();
}

double ZKPercentDrivenInteractiveTransitioning::duration() const {
  Ref<ZKAnimatedTransitioning> animated = animatedTransitioning();
  return animated ? animated->duration() : 0;
}

Value ZKPercentDrivenInteractiveTransitioning::valueForKey(const std::string& key) const {
  if (key == "duration") return duration();
  return NSObject::valueForKey(key);
}

Ref<NSObject> ZKPercentDrivenInteractiveTransitioning::objectValueForKey(const std::string& key) const {
  if (key == "_animatedTransitioning") return animatedTransitioning();
  return NSObject::objectValueForKey(key);
}

std::vector<std::string> ZKPercentDrivenInteractiveTransitioning::keyPathsForValuesAffectingValueForKey(
    const std::string& key) const {
  // Observers of "duration" are served through this path: objectValueForKey resolves
  // "_animatedTransitioning", whose own setDuration announces the change.
  if (key == "duration") return {"_animatedTransitioning.duration"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}

Ref<UIViewControllerContextTransitioning> ZKPercentDrivenInteractiveTransitioning::transitionContext() const {
  return context("transitionContext").selfAs<UIViewControllerContextTransitioning>();
}

void ZKPercentDrivenInteractiveTransitioning::startInteractiveTransition(UIViewControllerContextTransitioning& context) {
  transitionContext_ = context.selfAs<UIViewControllerContextTransitioning>();
  startInteractiveTransition();
}

void ZKPercentDrivenInteractiveTransitioning::startInteractiveTransition() {
  UIViewControllerContextTransitioning& c = context("startInteractiveTransition");
  // Passing the context on also stores it in the animated transitioning, whose accessors its
  // animate method may need.
  if (Ref<ZKAnimatedTransitioning> animated = animatedTransitioning()) animated->animateTransition(c);
  c.containerView()->layer()->setSpeed(0);
  setPercentComplete(0);
}

void ZKPercentDrivenInteractiveTransitioning::updateInteractiveTransition(double percentComplete) {
  context("updateInteractiveTransition").updateInteractiveTransition(percentComplete);
  setPercentComplete(percentComplete);
}

void ZKPercentDrivenInteractiveTransitioning::finishInteractiveTransition() {
  context("finishInteractiveTransition").finishInteractiveTransition();
  startDisplayLink();
}

void ZKPercentDrivenInteractiveTransitioning::cancelInteractiveTransition() {
  // The context has to know first: displayLinkDidFire asks it on each tick whether the transition
  // was cancelled, and takes the direction from that.
  context("cancelInteractiveTransition").cancelInteractiveTransition();
  startDisplayLink();
}

void ZKPercentDrivenInteractiveTransitioning::setPercentComplete(double percentComplete) {
  // NaN would pass through both the comparison below and std::clamp, and end up as the layer's
  // time offset.
  if (std::isnan(percentComplete)) return;
  if (std::fabs(percentComplete_ - percentComplete) < std::numeric_limits<double>::epsilon()) return;
  percentComplete_ = std::clamp(percentComplete, 0.0, 1.0);
  // With the layer's speed at 0 its local time is the offset itself: a fraction of 0.4 of a 0.25 s
  // transition shows the animations as they stand at 0.1 s.
  containerView()->layer()->setTimeOffset(percentComplete_ * duration());
}

void ZKPercentDrivenInteractiveTransitioning::startDisplayLink() {
  // Two live links would each move the offset, doubling the speed of completion.
  if (displayLink_) displayLink_->invalidate();
  // The link holds the driver until it is invalidated, so a gesture's owner
  // may let go of the driver while the transition runs out.
  Ref<ZKPercentDrivenInteractiveTransitioning> self = selfAs<ZKPercentDrivenInteractiveTransitioning>();
  displayLink_ = CADisplayLink::displayLinkWithTarget([self](CADisplayLink& link) { self->displayLinkDidFire(link); });
  // The common modes keep the link firing while the run loop is tracking a touch, for example
  // during scrolling.
  displayLink_->addToRunLoop(RunLoop::main(), kRunLoopCommonModes);
}

void ZKPercentDrivenInteractiveTransitioning::displayLinkDidFire(CADisplayLink& link) {
  Ref<ZKAnimatedTransitioning> animated = animatedTransitioning();
  const bool cancelled = isTransitionCancelled();
  if (!animated) {
    // Nobody is left to end the transition; the container at least runs again.
    thawContainer(false);
    return;
  }
  const double step = link.duration() * completionSpeed_ * (cancelled ? -1 : 1);
  const Ref<CALayer>& layer = containerView()->layer();
  // From 0.125 s of 0.25 s at 60 frames a second and speed 1, seven steps of about 0.0167 s reach
  // 0.242 s; the eighth would give 0.258 s and ends the completion. Cancelled, the eighth step
  // would fall below 0. The offset outside the range is not written, so the layer stands at the
  // last one inside.
  const double offset = layer->timeOffset() + step;
  if (offset >= 0 && offset <= duration()) {
    layer->setTimeOffset(offset);
    return;
  }
  // This may release the last hold on the driver, so the line after it uses local variables and no
  // members.
  thawContainer(!cancelled);
  animated->interactiveAnimationDidStop(!cancelled);
}

void ZKPercentDrivenInteractiveTransitioning::thawContainer(bool resumeClock) {
  // Moving the link out makes displayLink() null from here on, while the local keeps the link
  // alive until it is invalidated.
  Ref<CADisplayLink> link = std::move(displayLink_);
  const Ref<CALayer>& layer = containerView()->layer();
  // The speed goes back first so that the clock conversion below reads a
  // running layer: the layer then goes on from the offset it stands at.
  layer->setSpeed(1);
  if (resumeClock) {
    const double pausedTime = layer->timeOffset();
    layer->setTimeOffset(0);
    layer->setBeginTime(0);
    // The begin time is set so that local time continues from the pause: if the parent's clock
    // reads 100 s and the layer stood at 0.24 s, it becomes 99.76 s, and 100 - 99.76 gives 0.24
    // again. Offset and begin time are zeroed beforehand because the conversion would otherwise
    // include their old values.
    layer->setBeginTime(layer->convertTimeFromLayer(CACurrentMediaTime(), nullptr) - pausedTime);
  }
  // Last: invalidating releases the link's hold on this object.
  link->invalidate();
}
