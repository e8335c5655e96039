#pragma once

#include <string>

#include "foundation/HVKLogger.h"
#include "tests/support/TempDir.h"

// Collects what the shared logger writes while it lives. Header-only, so that
// suites below the utility kit never link the logger.
class ScopedLogCapture {
 public:
  ScopedLogCapture() { HVKLogger::sharedLogger()->addFileWithPath(dir_.file("capture.log")); }
  ~ScopedLogCapture() { HVKLogger::sharedLogger()->removeFileWithPath(dir_.file("capture.log")); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::string text() const { return readTextFile(dir_.file("capture.log")); }
  bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

 private:
  TempDir dir_;
};
