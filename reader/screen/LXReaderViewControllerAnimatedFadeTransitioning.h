#pragma once

#include <functional>

#include "ui/controllers/ZKAnimatedTransitioning.h"

// Fades the coming view in over the going one, the same both ways, in the
// base's default duration.
class LXReaderViewControllerAnimatedFadeTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;

  // What ends the fade, and the reader's rise as well: a cancelled transition
  // takes the coming view away again, a finished one the going view; then the
  // transition completes. Nothing once the transition is gone.
  static std::function<void(bool)> removingCompletion(Weak<ZKAnimatedTransitioning> transition, Ref<UIView> from,
                                                      Ref<UIView> to);
};
