/*
 * Formats a fatal message, passes it to an optional hook and the logger, then aborts the process.
 */
#include "foundation/ZKFatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSLog.h"

namespace {

std::mutex& hookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const std::string&)>& fatalLogHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

void ZKSetFatalLogHook(std::function<void(const std::string& message)> hook) {
  std::lock_guard lock(hookMutex());
  fatalLogHook() = std::move(hook);
}

void ZKFatal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = "!!! ZKFatal: " + stringWithFormatArguments(format, arguments);
  va_end(arguments);

  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(hookMutex());
    // The hook is copied under the lock but called outside it, so it may itself call
    // ZKSetFatalLogHook without deadlock.
    hook = fatalLogHook();
  }
  if (hook) hook(message);
  // Passing the message through "%s" keeps percent signs in it from being read as format
  // directives.
  HVKLogger::sharedLogger()->logWithLevel(2, "%s", message.c_str());
  std::abort();
}
