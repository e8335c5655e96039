/*
 * Supplies the tests with fixture archives written by a Python script, the modification time
 * expected of their entries, and a capture of the shared logger's output. The first request for
 * either set of archives runs the script, and a function-local static keeps that directory for
 * later requests. A capture adds its own file to the logger and removes it when destroyed.
 */
#include "tests/foundation/ZipTestArchives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundation/HVKLogger.h"
#include "tests/support/TempDir.h"

namespace {

// A temporary directory filled by make_archives.py with these options.
std::unique_ptr<TempDir> makeArchives(const std::string& options) {
  auto dir = std::make_unique<TempDir>();
  std::string output;
  // The options run straight into the path, so a non-empty string has to end with a space, as
  // "--many " does.
  std::string command = "/usr/bin/python3 " + fixturePath("zip/make_archives.py") + " " + options + dir->path();
  int status = runCommand(command, &output, true);
  // The failure is recorded against the running test, yet the directory is still returned, so
  // callers get a path whose file may not exist.
  if (status != 0) ADD_FAILURE() << command << " failed: " << output;
  return dir;
}

}  // namespace

std::string zipTestArchive(const std::string& name) {
  static const std::unique_ptr<TempDir> directory = makeArchives("");
  return directory->file(name);
}

std::string zipTestArchiveWithManyEntries(const std::string& name) {
  static const std::unique_ptr<TempDir> directory = makeArchives("--many ");
  return directory->file(name);
}

const std::time_t kFixtureEntryTime = [] {
  std::tm tm{};
  tm.tm_year = 2021 - 1900;
  tm.tm_mon = 6 - 1;
  tm.tm_mday = 15;
  tm.tm_hour = 10;
  tm.tm_min = 30;
  tm.tm_sec = 24;
  // Leaves it to mktime to work out whether daylight saving applies, as the time is local.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}();

LogCapture::LogCapture() {
  static TempDir directory;
  static std::atomic<int> counter{0};
  // The counter gives each capture a file of its own, so captures do not see one another's earlier
  // lines.
  path_ = directory.file("log-" + std::to_string(counter++) + ".txt");
  HVKLogger::sharedLogger()->addFileWithPath(path_);
}

LogCapture::~LogCapture() { HVKLogger::sharedLogger()->removeFileWithPath(path_); }

std::string LogCapture::text() const { return readTextFile(path_); }
