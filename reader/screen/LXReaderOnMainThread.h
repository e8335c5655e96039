#pragma once

#include <functional>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"

// Runs the block on the main thread: at once when already there, else sent
// to the main queue and waited for. The rendering side's way to touch views.
inline void LXReaderPerformOnMainThread(const std::function<void()>& block) {
  if (isMainThread())
    block();
  else
    DispatchQueue::main()->sync(block);
}
