#include "platform/foundation/NSLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex logMutex;
NSLogHandler logHandler;
}  // namespace

std::string stringWithFormatArguments(const char* format, va_list arguments) {
  va_list copy;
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
  std::fprintf(stderr, "qor[%d] %s\n", static_cast<int>(::getpid()), line.c_str());
}

NSLogHandler NSLogSetHandler(NSLogHandler handler) {
  std::lock_guard<std::mutex> lock(logMutex);
  NSLogHandler previous = std::move(logHandler);
  logHandler = std::move(handler);
  return previous;
}
