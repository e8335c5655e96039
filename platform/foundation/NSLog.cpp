/*
 * Formats each message into one string, then hands it to the installed handler or prints it to
 * stderr with time, process and thread. Formatting happens before the mutex is taken; the mutex is
 * then held through the handler call or the output. A handler must therefore not call NSLog or
 * NSLogSetHandler itself, because the mutex is not recursive.
 */
#include "platform/foundation/NSLog.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex logMutex;
NSLogHandler logHandler;
}  // namespace

std::string stringWithFormatArguments(const char* format, va_list arguments) {
  va_list copy;
  // Measuring uses up an argument list, so it works on a copy. For "%d-%s" with 7 and "ab" the
  // length is 4, the buffer 5 with its terminating zero, and the resize drops that zero.
  va_copy(copy, arguments);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

void NSLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = stringWithFormatArguments(format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(logMutex);
  if (logHandler) {
    logHandler(line);
    return;
  }
  // In the one format of the program's log lines: "Dec 31 19:20:00 qor[PID:TID(THREAD)] <Notice>: text".
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  char thread[64] = {};
  // A thread without a name shows its id in decimal here, while the field before it is
  // hexadecimal: id 4660 prints as 1234(4660).
  if (pthread_getname_np(pthread_self(), thread, sizeof thread) != 0 || !*thread)
    std::snprintf(thread, sizeof thread, "%ld", static_cast<long>(::gettid()));
  std::fprintf(stderr, "%s %s[%d:%lx(%s)] <Notice>: %s\n", stamp, program_invocation_short_name,
               static_cast<int>(::getpid()), static_cast<long>(::gettid()), thread, line.c_str());
}

NSLogHandler NSLogSetHandler(NSLogHandler handler) {
  std::lock_guard<std::mutex> lock(logMutex);
  NSLogHandler previous = std::move(logHandler);
  logHandler = std::move(handler);
  return previous;
}
