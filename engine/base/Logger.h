#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/LogSink.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::utility {

// The engine's one process-wide logger: a mask of levels (0 emergency … 7 debug)
// and an ordered list of sinks, both fixed once made. Any thread may log; the
// logger holds no lock, each sink keeps its own lines whole.
class Logger {
 public:
  using SinkList = SmallBuffer<IntrusivePtr<LogSink>, 16>;

  // The process-wide logger with the system log, standard error and a log file;
  // made on first use and never destroyed.
  static Logger* default_logger();

  // Mask 255 and, in this order, the sinks asked for (the file sink only when
  // its file could be opened).
  Logger(bool system_log, bool console, bool log_file);
  // A logger with a mask and sinks of the caller's choosing.
  Logger(uint32_t level_mask, SinkList sinks);
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Formats printf-style and hands the text to every sink, unless bit
  // (level mod 32) of the mask is clear. Engine code passes "%s" and a message
  // that begins with its component name ("hyphenate: …").
  void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void logv(int level, const char* format, va_list arguments);

  uint32_t level_mask() const { return level_mask_; }
  const SinkList& sinks() const { return sinks_; }

 private:
  uint32_t level_mask_ = 255;
  SinkList sinks_;
};

// Names of the levels 0 to 7 ("EMERGENCY" … "DEBUG"); null for any other value.
const char* log_level_name(int level);

// printf-style formatting into a character buffer (no terminating NUL counted in
// its size; one is kept after the text).
void format_string(SmallBuffer<char, 128>& output, const char* format, va_list arguments);
void format_string(SmallBuffer<char, 16>& output, const char* format, va_list arguments);
void format_string(SmallBuffer<char, 128>& output, const char* format, ...) __attribute__((format(printf, 2, 3)));
void format_string(SmallBuffer<char, 16>& output, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace veltrix::utility
