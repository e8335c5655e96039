#pragma once

#include "ui/controllers/ZKAnimatedTransitioning.h"

// The reader rises from below the screen while the screen under it tilts
// back, shrinks and dims; dismissing, the reader sinks and the screen under
// it comes forward again.
class LXReaderViewControllerAnimatedReaderTransitioning : public ZKAnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.6;

  explicit LXReaderViewControllerAnimatedReaderTransitioning(ZKAnimatedTransitioningMode mode);
  void animate() override;

 private:
  void present();
  void dismiss();
};
