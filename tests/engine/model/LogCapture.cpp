/*
 * Finds the log file through the default logger, remembers its size at construction, and on each
 * query rereads what was appended since. With no file sink, or a file that cannot be opened, the
 * result is empty.
 */
#include "LogCapture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/base/LogSink.h"
#include "engine/base/Logger.h"
#include "platform/foundation/CompilerWorkarounds.h"

LogCapture::LogCapture() {
  auto* logger = veltrix::utility::Logger::default_logger();
  for (const auto& sink : logger->sinks()) {
    if (auto* file = dynamic_cast<veltrix::utility::FileLogSink*>(sink.get())) path_ = file->path();
  }
  std::ifstream in(path_, std::ios::binary | std::ios::ate);
  if (in) offset_ = static_cast<long>(in.tellg());
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> result;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return result;
  in.seekg(offset_);
  // Bracket and colon enclose the number, so process 12 does not match lines of 412 or 123.
  std::string own = "[" + std::to_string(::getpid()) + ":";
  std::string line;
  while (std::getline(in, line)) {
    size_t label = line.find(own);
    if (label == std::string::npos) continue;
    // "…[PID:TID(THREAD)] <Level>: message"
    size_t level = line.find(")] <", label);
    // Searching on from the label finds the first ">: ", so the same characters inside a message
    // do no harm; the 3 below skips them.
    size_t end_of_level = level == std::string::npos ? level : line.find(">: ", level);
    if (end_of_level == std::string::npos) continue;
    result.push_back(line.substr(end_of_level + 3));
  }
  return result;
}
QOR_END_IGNORING_GCC_BUG_105651

size_t LogCapture::count(const std::string& text) const {
  size_t n = 0;
  for (const auto& message : messages()) n += message == text;
  return n;
}

size_t LogCapture::count_prefix(const std::string& prefix) const {
  size_t n = 0;
  for (const auto& message : messages()) n += message.rfind(prefix, 0) == 0;
  return n;
}
