#pragma once

#include <functional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSObject.h"

// Delayed performs named by target and selector, so that a later caller can
// take back every pending one (performSelector:withObject:afterDelay: and
// cancelPreviousPerformRequestsWithTarget:selector:). The block runs on the
// main run loop, in the default mode, at the first turn once the delay passed
// on the clock; the target is held until then. Main thread only.
void NSObjectPerformSelectorAfterDelay(const Ref<NSObject>& target, const std::string& selector, double delaySeconds,
                                       std::function<void()> block);
// Cancels every pending perform of the selector aimed at the target.
void NSObjectCancelPreviousPerformRequests(const NSObject* target, const std::string& selector);
// The number of performs still pending for the target and selector.
size_t NSObjectNumberOfPendingPerformRequests(const NSObject* target, const std::string& selector);
