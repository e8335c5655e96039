/*
 * Formats a message once and hands the same text to each sink in list order. log only wraps its
 * arguments for logv, which tests the level mask first, so a masked line costs no formatting.
 * format_into does the work for both buffer sizes. The mask and the list are set during
 * construction and only read afterwards.
 */
#include "engine/base/Logger.h"

#include <cstdio>
#include <utility>

namespace veltrix::utility {

namespace {

template <size_t N>
void format_into(SmallBuffer<char, N>& output, const char* format, va_list arguments) {
  size_t maximum = 128;
  for (;;) {
    output.clear();
    output.reserve(maximum);
    output.resize(maximum);
    // vsnprintf uses up the list it is given, and a second pass may need the arguments again, so
    // each pass works on a copy.
    va_list copy;
    va_copy(copy, arguments);
    int written = std::vsnprintf(output.data(), maximum, format, copy);
    va_end(copy);
    if (written < 0) {
      output[0] = '\0';
      output.resize(0);
      return;
    }
    if (static_cast<size_t>(written) < maximum) {
      output.resize(static_cast<size_t>(written));  // the NUL stays just past the end
      return;
    }
    // vsnprintf returns the full length without the NUL: a text of 200 characters fails at 128,
    // and the second pass, with 201, holds it.
    maximum = static_cast<size_t>(written) + 1;
  }
}

}  // namespace

void format_string(SmallBuffer<char, 128>& output, const char* format, va_list arguments) {
  format_into(output, format, arguments);
}
void format_string(SmallBuffer<char, 16>& output, const char* format, va_list arguments) {
  format_into(output, format, arguments);
}
void format_string(SmallBuffer<char, 128>& output, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_into(output, format, arguments);
  va_end(arguments);
}
void format_string(SmallBuffer<char, 16>& output, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_into(output, format, arguments);
  va_end(arguments);
}

const char* log_level_name(int level) {
  static const char* const kNames[] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
  return level >= 0 && level < 8 ? kNames[level] : nullptr;
}

Logger* Logger::default_logger() {
  // Never destroyed: threads may still log while the process exits.
  static Logger* const logger = new Logger(true, true, true);
  return logger;
}

Logger::Logger(bool system_log, bool console, bool log_file) {
  if (system_log) sinks_.push_back(make_intrusive<SystemLogSink>());
  if (console) sinks_.push_back(make_intrusive<ConsoleLogSink>());
  if (log_file) {
    if (IntrusivePtr<FileLogSink> file = FileLogSink::create()) sinks_.push_back(std::move(file));
  }
}

Logger::Logger(uint32_t level_mask, SinkList sinks) : level_mask_(level_mask), sinks_(std::move(sinks)) {}

void Logger::log(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logv(level, format, arguments);
  va_end(arguments);
}

void Logger::logv(int level, const char* format, va_list arguments) {
  // The remainder keeps the shift below 32, also for a negative level. With mask 255, level 8
  // tests bit 8 and is dropped, while level 32 tests bit 0 and goes on to the sinks.
  if (!(level_mask_ & (1u << (static_cast<unsigned>(level) % 32)))) return;
  SmallBuffer<char, 128> text;
  format_string(text, format, arguments);
  for (const IntrusivePtr<LogSink>& sink : sinks_) sink->write(level, text.data());
}

}  // namespace veltrix::utility
