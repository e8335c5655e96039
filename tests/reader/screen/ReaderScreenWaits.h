#pragma once

#include <atomic>
#include <memory>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/screen/LXReaderViewController.h"

// Lets every render job end; the page views they hold go back to main. False
// when they did not end in time.
inline bool drainReaderRendering() {
  // Shared with the barrier, which may pass after a wait that gave up.
  auto drained = std::make_shared<std::atomic<bool>>(false);
  LXReaderContext::renderingQueue()->barrierAsync([drained] { *drained = true; });
  const bool ended = pumpMainUntil([&] { return drained->load(); }, 60);
  pumpMainUntilIdle();
  return ended;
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
