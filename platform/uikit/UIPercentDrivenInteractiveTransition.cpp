#include "platform/uikit/UIPercentDrivenInteractiveTransition.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIView.h"

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(UIViewControllerContextTransitioning& context) {
  requireMainThread("UIPercentDrivenInteractiveTransition::startInteractiveTransition");
  if (context_) return;  // one transition at a time
  context_ = context.selfAs<UIViewControllerContextTransitioning>();
  ending_ = false;
  percent_ = 0;
  duration_ = context.transitionDuration();
  if (const Ref<UIView>& container = context.containerView()) {
    layer_ = container->layer();
    base_ = layer_->localTime();
    layer_->setSpeed(0);
    layer_->setTimeOffset(base_);
  }
  context.updateInteractiveTransition(0);
  // The animations begin at the frozen time, so the offset alone moves them.
  context.startAnimations();
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(double percent) {
  requireMainThread("UIPercentDrivenInteractiveTransition::updateInteractiveTransition");
  if (!context_ || ending_) return;
  percent_ = std::clamp(percent, 0.0, 1.0);
  context_->updateInteractiveTransition(percent_);
  setLayerPercent(percent_);
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
  requireMainThread("UIPercentDrivenInteractiveTransition::finishInteractiveTransition");
  if (!context_ || ending_) return;
  ending_ = true;
  context_->finishInteractiveTransition();
  runTo(1);
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
  requireMainThread("UIPercentDrivenInteractiveTransition::cancelInteractiveTransition");
  if (!context_ || ending_) return;
  ending_ = true;
  context_->cancelInteractiveTransition();
  runTo(0);
}

void UIPercentDrivenInteractiveTransition::setLayerPercent(double percent) {
  if (layer_) layer_->setTimeOffset(base_ + percent * duration_);
}

void UIPercentDrivenInteractiveTransition::runTo(double target) {
  Ref<UIPercentDrivenInteractiveTransition> self = selfAs<UIPercentDrivenInteractiveTransition>();
  // Frames may be late (the clock can jump): the pace follows the time that passed.
  auto last = std::make_shared<double>(CACurrentMediaTime());
  auto step = [self, target, last](CADisplayLink& link) {
    double elapsed = std::max(link.timestamp() - *last, 0.0);
    *last = link.timestamp();
    double delta = self->duration_ > 0 ? elapsed * self->completionSpeed_ / self->duration_ : 1;
    double next = target > self->percent_ ? std::min(target, self->percent_ + delta) : std::max(target, self->percent_ - delta);
    self->percent_ = next;
    self->setLayerPercent(next);
    if (next != target) return;
    link.invalidate();
    self->link_ = nullptr;
    self->resumeLayer();
  };
  link_ = CADisplayLink::displayLinkWithTarget(step);
  link_->addToRunLoop(RunLoop::main());
}

void UIPercentDrivenInteractiveTransition::resumeLayer() {
  Ref<UIViewControllerContextTransitioning> context = std::move(context_);
  context_ = nullptr;
  Ref<CALayer> layer = std::move(layer_);
  layer_ = nullptr;
  bool cancelled = context->transitionWasCancelled();
  if (layer) {
    // Animations that ran back to their start end unfinished, which tells their
    // completions to put the views back; the layer's time then runs on from
    // where it stood, so finished ones end at their own time.
    if (cancelled) layer->removeAllAnimationsInTree();
    double parentNow = layer->superlayer() ? layer->superlayer()->localTime() : CACurrentMediaTime();
    double offset = layer->timeOffset();
    layer->setSpeed(1);
    layer->setBeginTime(parentNow);
    layer->setTimeOffset(offset);
  }
  // A transition without animations on the layer ends here.
  if (!context->isComplete() && (!layer || cancelled)) {
    Ref<UIViewControllerContextTransitioning> keep = context;
    DispatchQueue::main()->async([keep, cancelled] { keep->completeTransition(!cancelled); });
  }
}
