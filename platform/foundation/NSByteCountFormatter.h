#pragma once

#include <cstdint>
#include <string>

enum class NSByteCountFormatterCountStyle {
  File,    // units of 1000 bytes, as file sizes are shown
  Memory,  // units of 1024 bytes
};

// Byte counts as people read them: "1 byte", "900 bytes", "922 KB", "2.1 MB",
// "1.07 GB". Kilobytes show no fraction, megabytes one digit, larger units two;
// trailing zeros are dropped ("2 MB"); nothing is "Zero KB".
class NSByteCountFormatter {
 public:
  NSByteCountFormatter() = delete;
  static std::string stringFromByteCount(int64_t byteCount,
                                         NSByteCountFormatterCountStyle style = NSByteCountFormatterCountStyle::File);
};
