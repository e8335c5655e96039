#pragma once

#include <functional>

#include "platform/dispatch/RunLoop.h"

// Runs turns of the main run loop (in the mode given) until `condition` holds or
// `wallSecondsCap` seconds of real time passed (four times that in a ThreadSanitizer
// build); returns whether the condition holds.
// Call on the main thread. This is how tests wait for work that hops to the main queue.
bool pumpMainUntil(const std::function<bool()>& condition, double wallSecondsCap = 10.0,
                   const RunLoopMode& mode = kRunLoopDefaultMode);
// Runs turns of the main run loop until a turn finds nothing ready; returns how many
// turns ran something. Use after advancing a manual clock.
int pumpMainUntilIdle(const RunLoopMode& mode = kRunLoopDefaultMode);
