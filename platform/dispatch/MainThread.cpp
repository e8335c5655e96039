/*
 * Compares thread id and process id once per thread, then remembers the answer.
 */
#include "platform/dispatch/MainThread.h"

#include <unistd.h>

bool isMainThread() {
  thread_local const bool isMain = gettid() == getpid();
  return isMain;
}
