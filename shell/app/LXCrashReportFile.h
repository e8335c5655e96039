#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "app/LXNeighbours.h"

// The crash-reporting client of this build. Nothing may leave the machine, so
// each non-fatal error is kept as one JSON line in the app's caches, with the
// user it happened to and the log lines that came before it. Calls come from
// any thread.
class LXCrashReportFile : public LXCrashReporter {
 public:
  // The log lines a report carries, the newest last.
  static constexpr size_t kLogLines = 64;
  // Past this size the file moves aside to "<path>.1" and starts anew.
  static constexpr size_t kFileLimit = 1 << 20;

  // The reports' file: "CrashReports/non-fatal.jsonl" under the app's caches.
  static std::string defaultPath();

  explicit LXCrashReportFile(std::string path = defaultPath());

  void recordError(const Ref<NSError>& error, const Value& additionalUserInfo) override;
  void log(const std::string& line) override;
  void setUserIdentifier(const std::string& identifier) override;
  void setUserName(const std::string& name) override;

  const std::string& path() const { return path_; }

 private:
  const std::string path_;
  std::mutex mutex_;
  std::deque<std::string> logLines_;
  std::string userIdentifier_;
  std::string userName_;
};

// Registers the client as "LXCrashReporter".
void LXCrashReportFileInstall();
