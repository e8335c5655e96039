#include "platform/foundation/NSLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {
std::mutex logMutex;
NSLogHandler logHandler;
}  // namespace

void NSLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  std::string line(buffer.data());
  std::lock_guard<std::mutex> lock(logMutex);
  if (logHandler) {
    logHandler(line);
    return;
  }
  std::fprintf(stderr, "qor[%d] %s\n", static_cast<int>(::getpid()), line.c_str());
}

NSLogHandler NSLogSetHandler(NSLogHandler handler) {
  std::lock_guard<std::mutex> lock(logMutex);
  NSLogHandler previous = std::move(logHandler);
  logHandler = std::move(handler);
  return previous;
}
