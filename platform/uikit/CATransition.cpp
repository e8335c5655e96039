/*
 * Runs a transition by keeping a picture of the layer from the moment it is added and, on each
 * apply, handing it with the progress to the presentation layer.
 */
#include "platform/uikit/CATransition.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

Ref<CAAnimation> CATransition::copy() const {
  auto a = std::make_shared<CATransition>();
  copyTimingTo(*a);
  a->type_ = type_;
  a->subtype_ = subtype_;
  a->startProgress_ = startProgress_;
  a->endProgress_ = endProgress_;
  a->before_ = before_;
  return a;
}

void CATransition::addedToLayer(CALayer& layer) {
  before_ = layer.renderPicture(std::max(1.0, UIScreen::mainScreen()->scale()));
}

void CATransition::apply(CALayer& presentation, const CALayer&, double fraction, double) const {
  // With start 0.2 and end 0.6, fraction 0.25 gives 0.3.
  double start = std::clamp(startProgress_, 0.0, 1.0), end = std::clamp(endProgress_, 0.0, 1.0);
  presentation.setTransitionFrame(CALayer::TransitionFrame{before_, type_, subtype_, start + (end - start) * fraction});
}
