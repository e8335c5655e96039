#pragma once

#include <atomic>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/screen/LXReaderViewController.h"

// Lets every render job end; the page views they hold go back to main.
inline void drainReaderRendering() {
  std::atomic<bool> drained{false};
  LXReaderContext::renderingQueue()->barrierAsync([&] { drained = true; });
  pumpMainUntil([&] { return drained.load(); }, 60);
  pumpMainUntilIdle();
}

// Runs main and the clock until the screen's data is ready and no loading view is up.
inline bool waitUntilReaderIsReady(LXReaderViewController& controller, ManualClock& clock, double seconds = 120) {
  return pumpMainUntil(
      [&] {
        clock.advance(0.05);
        return !controller.loadingView() && controller.canSavePersistentExternalLocation();
      },
      seconds);
}
