#pragma once

#include <functional>
#include <string>

// The plain system log: one line to stderr per call, printf-style. Callable
// from any thread.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends every line to `handler` instead of stderr (nullptr: back to stderr);
// returns the previous handler. Tests read the log through it.
using NSLogHandler = std::function<void(const std::string& line)>;
NSLogHandler NSLogSetHandler(NSLogHandler handler);
