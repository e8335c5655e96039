#pragma once

#include <mutex>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"

namespace veltrix::utility {

// One destination of the engine logger. A level of 8 or more (or below 0) is a
// programming error and stops the process through the fatal path.
class LogSink : public RefCountedObject {
 public:
  virtual void write(int level, const char* text) = 0;
};

// Whole lines "YYYY-MM-DD HH:MM:SS  LEVEL  thread-label  text" on a descriptor
// duplicated at construction, coloured by level on a known terminal.
class FileDescriptorLogSink : public LogSink {
 public:
  explicit FileDescriptorLogSink(int fd);
  ~FileDescriptorLogSink() override;
  void write(int level, const char* text) override;
  bool uses_colour() const { return colour_; }

 private:
  int fd_;
  bool colour_;
  std::mutex mutex_;  // keeps lines of different threads whole
};

// The descriptor sink on standard error. Only warnings and worse reach the
// terminal: notices, information and debugging lines go to the system log and
// the log file alone, so that a normal run prints nothing.
class ConsoleLogSink : public FileDescriptorLogSink {
 public:
  static constexpr int kQuietestLevel = 4;
  ConsoleLogSink();
  void write(int level, const char* text) override;
};

// A log file named by the local time of its creation ("2026-01-31-235959.log") in
// the user's private log directory (log_directory_path).
class FileLogSink : public LogSink {
 public:
  // Null when the directory or the file cannot be made safely.
  static IntrusivePtr<FileLogSink> create();
  void write(int level, const char* text) override;
  const char* path() const { return path_; }

 private:
  FileLogSink(IntrusivePtr<FileDescriptorLogSink> inner, char* path);
  ~FileLogSink() override;
  IntrusivePtr<FileDescriptorLogSink> inner_;
  char* path_;
};

// The system log (syslog(3)) at the engine's own levels, which are the system log's.
class SystemLogSink : public LogSink {
 public:
  void write(int level, const char* text) override;
};

// "VeltrixLogs" in the temporary directory, made 0700 on first use; null when it
// cannot be made, is not a directory of this user, or is reached through a link.
const char* log_directory_path();

}  // namespace veltrix::utility
