#pragma once

#include <cstdint>

#include "engine/base/FilePath.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::utility {

enum class FileType : uint32_t {
  regular = 0,
  directory = 1,
  symbolic_link = 2,
  block_device = 3,
  character_device = 4,
  fifo = 5,
  socket = 6,
  not_found = 7,  // also: the status failed, or a kind outside this list
};

// Permission bits, owner in the low bits (the reverse of the POSIX mode order).
enum FilePermission : uint32_t {
  owner_read = 1u << 0,
  owner_write = 1u << 1,
  owner_execute = 1u << 2,
  group_read = 1u << 3,
  group_write = 1u << 4,
  group_execute = 1u << 5,
  others_read = 1u << 6,
  others_write = 1u << 7,
  others_execute = 1u << 8,
  set_user_id = 1u << 9,
  set_group_id = 1u << 10,
};

struct FileStatus {
  uint32_t permissions = 0;
  FileType type = FileType::not_found;
  int64_t access_time = 0;        // seconds since the epoch
  int64_t modification_time = 0;  // seconds since the epoch
  uint64_t size = 0;
};

using PathComponent = SmallBuffer<char, 16>;
using PathComponents = SmallBuffer<PathComponent, 16>;

// Status of the path (of a link's target when following links); type not_found
// and all else 0 for an empty path or a failing stat.
FileStatus path_status(const FilePath& path, bool follow_links);
// A directory itself, not a link to one.
bool is_directory(const FilePath& path);
// Anything at the path, a dangling link included.
bool exists(const FilePath& path);
// mkdir with mode 0777 (less the umask).
bool create_directory(const FilePath& path);
// mkdir -p; false when a missing component cannot be made.
bool create_directories(const FilePath& path);
// Joins in place with one "/" between: /tmp/ + a = /tmp/a, a + /b = a/b, / + a = /a.
void append_path(FilePath& base, const FilePath& more);
// "/" first for an absolute path, then every stretch between slashes, empty ones
// included (a//b gives a, "", b; a/b/ gives a, b, "").
PathComponents split_path(const FilePath& path);
// The last non-empty component ("/" for "/", b for a/b/); empty when none.
FilePath file_name(const FilePath& path);
// The working directory; empty when unknown.
FilePath current_path();
// The process's temporary directory (in the app's home, private to the user).
FilePath temp_directory_path();
// The temporary directory joined with the pattern, each "%" replaced by a random
// lowercase hexadecimal digit. The name is not reserved; empty for an empty pattern.
FilePath unique_path(const char* pattern);

}  // namespace veltrix::utility
