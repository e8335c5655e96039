#pragma once

#include <cstdarg>
#include <functional>
#include <string>

// The plain system log: one line to stderr per call, printf-style. Callable
// from any thread.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style text of the arguments ("" when the format cannot be used).
std::string stringWithFormatArguments(const char* format, va_list arguments);

// Sends every line to `handler` instead of stderr (nullptr: back to stderr);
// returns the previous handler. Tests read the log through it.
using NSLogHandler = std::function<void(const std::string& line)>;
NSLogHandler NSLogSetHandler(NSLogHandler handler);
