#include "platform/uikit/MainThreadGuard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSLog.h"

void stopOffMainThread(const char* method) {
  NSLog("%s called off the main thread (thread %d)", method, static_cast<int>(gettid()));
  // The log may be redirected; the reason must still reach whoever sees the crash.
  std::fprintf(stderr, "fatal: %s called off the main thread\n", method);
  std::abort();
}
