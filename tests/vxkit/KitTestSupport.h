#pragma once

#include <string>

#include "tests/support/TempDir.h"

// Collects the shared logger's lines from construction on.
class KitLog {
 public:
  KitLog();
  ~KitLog();
  KitLog(const KitLog&) = delete;
  KitLog& operator=(const KitLog&) = delete;
  // Lines that contain the text.
  size_t count(const std::string& text) const;
  std::string text() const;

 private:
  TempDir dir_;
  std::string path_;
};
