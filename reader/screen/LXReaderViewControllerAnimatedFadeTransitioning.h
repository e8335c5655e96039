#pragma once

#include "ui/controllers/ZKAnimatedTransitioning.h"

// Fades the coming view in over the going one, the same both ways, in the
// base's default duration.
class LXReaderViewControllerAnimatedFadeTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;
};
