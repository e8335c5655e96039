/*
 * Wraps system calls for file status, directories and temporary names, and edits paths as plain
 * text. Failures come back as false, an empty path or a default status, without the system's error
 * code. create_directories ties the parts together: split_path cuts the path, append_path rebuilds
 * it piece by piece, and path_status tells which pieces to create.
 */
#include "engine/base/FileSystem.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/foundation/AppHome.h"

namespace veltrix::utility {

namespace {

uint32_t permissions_of(mode_t mode) {
  static const struct {
    mode_t mode;
    uint32_t bit;
  } kBits[] = {
      {S_IRUSR, owner_read},     {S_IWUSR, owner_write},  {S_IXUSR, owner_execute},
      {S_IRGRP, group_read},     {S_IWGRP, group_write},  {S_IXGRP, group_execute},
      {S_IROTH, others_read},    {S_IWOTH, others_write}, {S_IXOTH, others_execute},
      {S_ISUID, set_user_id},    {S_ISGID, set_group_id},
  };
  uint32_t permissions = 0;
  for (const auto& entry : kBits)
    if (mode & entry.mode) permissions |= entry.bit;
  return permissions;
}

FileType type_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileType::regular;
    case S_IFDIR: return FileType::directory;
    case S_IFLNK: return FileType::symbolic_link;
    case S_IFBLK: return FileType::block_device;
    case S_IFCHR: return FileType::character_device;
    case S_IFIFO: return FileType::fifo;
    case S_IFSOCK: return FileType::socket;
    default: return FileType::not_found;
  }
}

}  // namespace

FileStatus path_status(const FilePath& path, bool follow_links) {
  FileStatus status;
  if (path.empty()) return status;
  struct stat info;
  // lstat describes a link itself. is_directory and exists use it, so a link to a directory is not
  // a directory, while a dangling link exists.
  int result = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return status;
  FileType type = type_of(info.st_mode);
  if (type == FileType::not_found) return status;
  status.permissions = permissions_of(info.st_mode);
  status.type = type;
  status.access_time = info.st_atim.tv_sec;
  status.modification_time = info.st_mtim.tv_sec;
  status.size = static_cast<uint64_t>(info.st_size);
  return status;
}

bool is_directory(const FilePath& path) { return path_status(path, false).type == FileType::directory; }

bool exists(const FilePath& path) { return path_status(path, false).type != FileType::not_found; }

// The process's umask narrows 0777. An existing directory makes mkdir fail, so the result is
// false.
bool create_directory(const FilePath& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool create_directories(const FilePath& path) {
  if (path.empty()) return false;
  FilePath accumulated;
  for (const PathComponent& component : split_path(path)) {
    append_path(accumulated, FilePath(component.view()));
    // Empty components come from doubled or trailing slashes and add nothing to the path.
    if (component.empty()) continue;
    if (path_status(accumulated, false).type == FileType::not_found && ::mkdir(accumulated.c_str(), 0777) != 0)
      return false;
  }
  return true;
}

void append_path(FilePath& base, const FilePath& more) {
  if (more.empty()) return;
  if (base.empty()) {
    base = more;
    return;
  }
  // Leaves one slash at the joint: "a/" and "/b" give "a/b", and "/" and "a" give "/a". An
  // absolute second path is joined below the first, not put in its place.
  if (base.view().back() == '/') base.truncate(base.size() - 1);
  if (more.view().front() != '/') base.append("/");
  base.append(more.view());
}

PathComponents split_path(const FilePath& path) {
  PathComponents components;
  std::string_view rest = path.view();
  if (rest.empty()) return components;
  if (rest.front() == '/') {
    // The root becomes a component of its own: "/a//b/" splits into "/", "a", "", "b" and "".
    components.emplace_back().append("/");
    rest.remove_prefix(1);
  }
  for (;;) {
    size_t slash = rest.find('/');
    components.emplace_back().append(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return components;
}

FilePath file_name(const FilePath& path) {
  // Trailing empty components are dropped, so "a/b/" gives "b" and "/" gives "/".
  PathComponents components = split_path(path);
  while (!components.empty() && components.back().empty()) components.pop_back();
  if (components.empty()) return FilePath();
  return FilePath(components.back().view());
}

FilePath current_path() {
  char buffer[1025];
  // A working directory longer than 1,024 bytes does not fit with its NUL, and the result is
  // empty.
  if (!::getcwd(buffer, sizeof buffer)) return FilePath();
  return FilePath(buffer);
}

FilePath temp_directory_path() { return FilePath(NSTemporaryDirectory()); }

// Makes a name only; it neither creates the file nor looks for one. Each '%' becomes a random
// hexadecimal digit, so eight of them carry 32 random bits.
FilePath unique_path(const char* pattern) {
  if (!pattern || !*pattern) return FilePath();
  FilePath name(pattern);
  char* bytes = name.data();
  unsigned char random[64];
  // Starts as if used up, so the first '%' fetches random bytes and the 65th fetches again.
  size_t used = sizeof random;
  for (size_t i = 0; i < name.size(); ++i) {
    if (bytes[i] != '%') continue;
    if (used == sizeof random) {
      if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return FilePath();
      used = 0;
    }
    bytes[i] = "0123456789abcdef"[random[used++] & 15];
  }
  FilePath result = temp_directory_path();
  append_path(result, name);
  return result;
}

}  // namespace veltrix::utility
