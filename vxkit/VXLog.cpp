/*
 * Puts the kit's prefix before the format and hands the caller's arguments on as a va_list
 * pointer.
 */
#include "vxkit/VXLog.h"

#include <cstdarg>
#include <string>

#include "foundation/HVKLogger.h"

void VXLog(const char* format, ...) {
  std::string prefixed = std::string("--- VeltrixKit: ") + format;
  va_list arguments;
  va_start(arguments, format);
  HVKLogger::sharedLogger()->logWithLevelArguments(4, prefixed.c_str(), &arguments);
  va_end(arguments);
}
