#include "tests/foundation/ZipTestArchives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundation/HVKLogger.h"
#include "tests/support/TempDir.h"

std::string zipTestArchive(const std::string& name) {
  static const std::unique_ptr<TempDir> directory = [] {
    auto dir = std::make_unique<TempDir>();
    std::string output;
    std::string command = "/usr/bin/python3 " + fixturePath("zip/make_archives.py") + " " + dir->path();
    int status = runCommand(command, &output, true);
    if (status != 0) ADD_FAILURE() << command << " failed: " << output;
    return dir;
  }();
  return directory->file(name);
}

LogCapture::LogCapture() {
  static TempDir directory;
  static std::atomic<int> counter{0};
  path_ = directory.file("log-" + std::to_string(counter++) + ".txt");
  HVKLogger::sharedLogger()->addFileWithPath(path_);
}

LogCapture::~LogCapture() { HVKLogger::sharedLogger()->removeFileWithPath(path_); }

std::string LogCapture::text() const { return readTextFile(path_); }
