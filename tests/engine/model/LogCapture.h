#pragma once

#include <string>
#include <vector>

// The engine's messages logged by this process from construction on, read back
// from the engine logger's file (other processes may share the file; their
// lines are left out).
class LogCapture {
 public:
  LogCapture();
  // Message texts, without time, level and thread label.
  std::vector<std::string> messages() const;
  // How many messages equal `text`.
  size_t count(const std::string& text) const;
  // How many messages begin with `prefix`.
  size_t count_prefix(const std::string& prefix) const;

 private:
  std::string path_;
  long offset_ = 0;
};
