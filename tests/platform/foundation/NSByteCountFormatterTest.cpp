/*
 * Checks the text given for byte counts in the default file style and in the memory style.
 */
#include "platform/foundation/NSByteCountFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(NSByteCountFormatter, FileSizesReadAsPeopleReadThem) {
  // File sizes divide by 1000 and memory sizes by 1024, so 921600 is 922 KB or 900 KB. Rounding
  // can move up a unit: 999999 becomes 1 MB, not 1000 KB. The minimum has no positive int64_t
  // counterpart.
  struct Case {
    int64_t bytes;
    const char* file;
    const char* memory;
  } cases[] = {
      {0, "Zero KB", "Zero KB"},
      {1, "1 byte", "1 byte"},
      {999, "999 bytes", "999 bytes"},
      {1000, "1 KB", "1 KB"},
      {921600, "922 KB", "900 KB"},
      {999499, "999 KB", "976 KB"},
      {999999, "1 MB", "977 KB"},
      {1048576, "1 MB", "1 MB"},
      {2097152, "2.1 MB", "2 MB"},
      {1073741824, "1.07 GB", "1 GB"},
      {-2097152, "-2.1 MB", "-2 MB"},
      {std::numeric_limits<int64_t>::max(), "9.22 EB", "8 EB"},
      {std::numeric_limits<int64_t>::min(), "-9.22 EB", "-8 EB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NSByteCountFormatter::stringFromByteCount(c.bytes), c.file) << c.bytes;
    EXPECT_EQ(NSByteCountFormatter::stringFromByteCount(c.bytes, NSByteCountFormatterCountStyle::Memory), c.memory)
        << c.bytes;
  }
}

}  // namespace
