/*
 * Appends each non-fatal error to a local file as one line of JSON. Log lines and the user's
 * identifier and name gather in memory as they are set, and recordError joins whatever is there at
 * that moment to the error it is given. One mutex covers both that memory and the file work, so
 * threads sharing a client write their reports one after another.
 */
#include "shell/app/LXCrashReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

// An error and the errors under it, innermost last.
Value errorValue(const Ref<NSError>& error) {
  Value chain = Value::Array();
  for (Ref<NSError> e = error; e; e = e->underlyingError())
    chain.append(Value::dictionary({{"domain", e->domain()}, {"code", e->code()}, {"user_info", e->userInfo()}}));
  return chain;
}

}  // namespace

std::string LXCrashReportFile::defaultPath() { return cachesDirectory() + "/CrashReports/non-fatal.jsonl"; }

LXCrashReportFile::LXCrashReportFile(std::string path) : path_(std::move(path)) {}

void LXCrashReportFile::recordError(const Ref<NSError>& error, const Value& additionalUserInfo) {
  if (!error) return;
  std::lock_guard lock(mutex_);
  Value logLines = Value::Array();
  for (const std::string& line : logLines_) logLines.append(line);
  const Value report = Value::dictionary({{"time", Clock::currentTime()},
                                          {"user_id", userIdentifier_},
                                          {"user_name", userName_},
                                          {"errors", errorValue(error)},
                                          {"additional_info", additionalUserInfo},
                                          {"log", logLines}});
  // A report that can't be serialised still leaves a line, an empty object, so the file stays one
  // JSON value per line.
  const std::string line = NSJSONSerialization::dataWithJSONObject(report).value_or("{}") + "\n";
  const std::string folder = path_.substr(0, path_.rfind('/'));
  if (!folder.empty()) NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
  struct stat kept {};
  // The new line counts towards the limit of 1,048,576 bytes: with 1,048,000 kept, a line of 576
  // bytes is still appended, one of 577 moves the file aside first. The rename replaces an earlier
  // ".1", so one older file is kept at most.
  if (::stat(path_.c_str(), &kept) == 0 && static_cast<size_t>(kept.st_size) + line.size() > kFileLimit)
    std::rename(path_.c_str(), (path_ + ".1").c_str());
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One appending write: a report is never split by another process's.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

void LXCrashReportFile::log(const std::string& line) {
  std::lock_guard lock(mutex_);
  logLines_.push_back(line);
  // The 65th line pushes out the first.
  if (logLines_.size() > kLogLines) logLines_.pop_front();
}

void LXCrashReportFile::setUserIdentifier(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  userIdentifier_ = identifier;
}

void LXCrashReportFile::setUserName(const std::string& name) {
  std::lock_guard lock(mutex_);
  userName_ = name;
}

void LXCrashReportFileInstall() {
  LXNeighbours::registerClass(LXCrashReporter::kClassName, [] { return std::make_shared<LXCrashReportFile>(); });
}
