#pragma once

#include "platform/dispatch/MainThread.h"

// The slow path of requireMainThread: logs "<method> called off the main thread"
// and aborts.
[[noreturn]] void stopOffMainThread(const char* method);

// Views, layers, controllers and gestures belong to the main thread. A call from
// any other thread logs the method's name and stops the process before it
// touches anything, so a stray background call fails loudly instead of racing
// the main thread over the tree. `method` names the caller, e.g. "UIView::setFrame".
inline void requireMainThread(const char* method) {
  if (isMainThread()) [[likely]]
    return;
  stopOffMainThread(method);
}
