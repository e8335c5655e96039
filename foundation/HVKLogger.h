#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>

#include "platform/foundation/NSObject.h"

class HVKLoggerTSD;

// The app's one logger: every warning and fatal message of the app, the kit and
// the shared libraries goes through the shared instance. A message goes to the
// system log, to standard error and to every registered log file. Levels are
// the system log's: 0 emergency … 7 debug.
class HVKLogger : public NSObject {
 public:
  // The shared instance: enabled, all levels, one default file per launch.
  static Ref<HVKLogger> sharedLogger();

  // Disabled, mask 255, no files.
  HVKLogger();
  ~HVKLogger() override;

  // Both switches may be turned while other threads log; a message logged at
  // the same time sees the old or the new setting.
  bool isEnabled() const { return enabled_.load(std::memory_order_relaxed); }
  void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  // Bit L lets level L through (L taken modulo 32).
  uint64_t loggingMask() const { return loggingMask_.load(std::memory_order_relaxed); }
  void setLoggingMask(uint64_t mask) { loggingMask_.store(mask, std::memory_order_relaxed); }

  void logWithLevel(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // With no argument list the format is written as it stands, percent signs included.
  void logWithLevelArguments(unsigned level, const char* format, va_list* arguments);
  // The same to the system log and the files alone, for reports too long for
  // a terminal (a failed request's headers and reply).
  void logToFilesWithLevel(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // "<temporary directory>/Logs"
  std::string directoryPathForDefaultFile() const;
  // Adds "<yyyy-MM-dd-HHmmss>.log" in the default directory.
  void addDefaultFile();
  void addFileWithPath(const std::string& path);
  void removeFileWithPath(const std::string& path);
  // Empties every registered file (the files are made again, empty, under the
  // same names) and removes everything else in the default directory.
  void clearLogs();
  // The registered log files, sorted.
  std::vector<std::string> filePaths() const;

 private:
  friend class HVKLoggerTSD;
  HVKLoggerTSD* tsd();
  // Thread-exit destructor of a thread's client.
  static void destroyThreadClient(void* client);
  void write(unsigned level, const std::string& message, HVKLoggerTSD* client, bool toStandardError = true);

  std::atomic<bool> enabled_{false};
  std::atomic<uint64_t> loggingMask_{255};
  std::string facility_;
  pthread_key_t threadKey_;
  // Guards the file table, the clients and every write.
  mutable std::mutex mutex_;
  std::map<std::string, int> fileHandles_;
  std::set<HVKLoggerTSD*> clients_;
};

// One thread's client of the logger: the sender name it writes under.
class HVKLoggerTSD {
 public:
  HVKLoggerTSD(HVKLogger* logger, std::string facility);
  HVKLogger* logger() const { return logger_; }
  // "<process>[<pid>:<thread id in hex>(<thread name, queue label or id>)]"
  const std::string& clientIdentifier() const { return identifier_; }

 private:
  HVKLogger* logger_;
  std::string facility_;
  std::string identifier_;
};
