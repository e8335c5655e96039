/*
 * Both functions pass their variable arguments on as a pointer to a va_list and differ just in the
 * level; va_end follows once the logger returns.
 */
#include "reader/core/chapter/LXReaderQorWarning.h"

#include <cstdarg>

#include "foundation/HVKLogger.h"

void LXReaderQorLogWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  HVKLogger::sharedLogger()->logWithLevelArguments(4, format, &arguments);
  va_end(arguments);
}

void LXReaderQorLogDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  HVKLogger::sharedLogger()->logWithLevelArguments(7, format, &arguments);
  va_end(arguments);
}
