// Unpacking a ZKZipFileArchive into a directory.
//
// Archives are downloaded, so an entry may not leave the destination: names are
// split into components and walked from the destination one directory at a
// time with O_NOFOLLOW, which refuses absolute names, ".." and any path through
// a symbolic link (one the archive made earlier included); links may only
// point inside the destination; modes keep their permission bits only.
// Devices, FIFOs and sockets are never made.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/HVKLogger.h"
#include "foundation/ZKZipFileArchive.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Unicode.h"

namespace {

constexpr size_t kCopyBufferSize = 4096;
// No link target the system accepts is longer.
constexpr size_t kMaximumLinkTargetLength = 4096;

HVKLogger& logger() { return *HVKLogger::sharedLogger(); }

// Closes a descriptor when it goes out of scope.
class ScopedDescriptor {
 public:
  explicit ScopedDescriptor(int fd = -1) : fd_(fd) {}
  ~ScopedDescriptor() { reset(); }
  ScopedDescriptor(ScopedDescriptor&& other) noexcept : fd_(other.release()) {}
  ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The name's components without empty and "." ones; false for an absolute
// name, one with a ".." component, or one with a zero byte (which the system
// would read as the end of a shorter name).
bool splitEntryName(const std::string& name, std::vector<std::string>& components) {
  if (!name.empty() && name[0] == '/') return false;
  if (name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string component = name.substr(start, end - start);
    if (component == "..") return false;
    if (!component.empty() && component != ".") components.push_back(std::move(component));
    start = end + 1;
  }
  return true;
}

std::string joinPath(const std::string& base, const std::vector<std::string>& components, size_t count) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += components[i];
  }
  return path;
}

// Whether a link `depth` directories below the destination with this target
// resolves inside the destination: ".." may only lead the target (a ".."
// after a component could climb out of a link), and never above the
// destination; absolute targets leave it by definition.
bool linkTargetStaysInside(const std::string& target, size_t depth) {
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
  size_t up = 0;
  bool descended = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string_view component(target.data() + start, end - start);
    if (component == "..") {
      if (descended || ++up > depth) return false;
    } else if (!component.empty() && component != ".") {
      descended = true;
    }
    start = end + 1;
  }
  return true;
}

// mkdir -p for the destination itself, which the caller chose.
bool createDirectories(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !createDirectories(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

timespec timespecOf(Date date) {
  double seconds = date.timeIntervalSince1970();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  if (ts.tv_nsec < 0) ts.tv_nsec = 0;
  return ts;
}

void setModificationDate(int fd, Date date) {
  timespec times[2] = {{0, UTIME_OMIT}, timespecOf(date)};
  ::futimens(fd, times);
}

// The mode an entry is unpacked with. Archivers that do not write a Unix file
// type (Python's zipfile writes the permissions alone, others 0 or a host we
// cannot read) still mean a plain file, or a directory when the name ends in
// "/"; without permissions such entries get the usual defaults, and such a
// directory may be searched by whoever may read it.
uint16_t unpackingMode(const ZKZipFileArchiveEntry& entry, const std::string& name) {
  uint16_t mode = entry.fileMode();
  if (mode & 0xF000) return mode;
  bool directory = !name.empty() && name.back() == '/';
  uint16_t permissions = mode & 07777;
  if (permissions == 0) permissions = directory ? 0755 : 0644;
  if (directory) permissions |= (permissions & 0444) >> 2;
  return static_cast<uint16_t>((directory ? 0x4000 : 0x8000) | permissions);
}

// Opens a stream for extraction; false (logged, the stream closed) when it
// does not open.
bool openEntryStream(const ZKZipFileArchiveEntry& entry, Ref<NSInputStream>& stream) {
  stream = entry.stream();
  if (stream) {
    stream->open();
    NSStreamStatus status = stream->streamStatus();
    if (status == NSStreamStatusOpening || status == NSStreamStatusOpen) return true;
    if (status != NSStreamStatusNotOpen && status != NSStreamStatusClosed) stream->close();
  }
  logger().logWithLevel(3, "Failed to open input stream for zip entry \"%s\".", entry.description().c_str());
  return false;
}

class Extraction {
 public:
  Extraction(std::string destination, int destinationFd) : destination_(std::move(destination)), root_(destinationFd) {}

  bool extract(const ZKZipFileArchiveEntry& entry) {
    std::optional<std::string> name = entry.filename();
    if (!name) {
      logger().logWithLevel(3, "Zip entry \"%s\" has a name that does not decode.", entry.description().c_str());
      return false;
    }
    std::vector<std::string> components;
    if (!splitEntryName(*name, components)) {
      logger().logWithLevel(
          3, "Refusing zip entry \"%s\", whose name is absolute, climbs out with \"..\" or holds a zero byte.",
          name->c_str());
      return false;
    }
    uint16_t mode = unpackingMode(entry, *name);
    bool directory = (mode & 0xF000) == 0x4000;
    if (components.empty()) {
      if (directory) return true;  // the destination itself
      logger().logWithLevel(3, "Refusing zip entry \"%s\", which has no file name.", name->c_str());
      return false;
    }
    size_t parentCount = directory ? components.size() : components.size() - 1;
    ScopedDescriptor parent = ensureDirectories(entry, mode, components, parentCount, directory);
    if (parent.get() < 0) return false;
    if (directory) return true;

    std::string path = joinPath(destination_, components, components.size());
    switch (mode & 0xF000) {
      case 0x8000:
        return extractFile(entry, mode, parent.get(), components.back(), path);
      case 0xA000:
        return extractLink(entry, parent.get(), components.back(), path, parentCount);
      default:
        logger().logWithLevel(3, "Unsupported file \"%s\" with type %d.", name->c_str(), mode & 0xF000);
        return false;
    }
  }

 private:
  // Walks (and makes) the first `count` components below the destination
  // without following links; the descriptor of the last one, or -1 (logged).
  ScopedDescriptor ensureDirectories(const ZKZipFileArchiveEntry& entry, uint16_t mode,
                                     const std::vector<std::string>& components, size_t count, bool directoryEntry) {
    ScopedDescriptor current(::dup(root_));
    std::vector<ScopedDescriptor> created;
    for (size_t i = 0; i < count; ++i) {
      std::string path = joinPath(destination_, components, i + 1);
      bool made = ::mkdirat(current.get(), components[i].c_str(), 0700) == 0;
      if (!made && errno != EEXIST) {
        logCreateDirectoryFailure(path, errno);
        return ScopedDescriptor();
      }
      int fd = ::openat(current.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        int error = errno;
        struct stat st {};
        if (::fstatat(current.get(), components[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
          logger().logWithLevel(3, "Refusing to write through the symbolic link \"%s\".", path.c_str());
        } else {
          logCreateDirectoryFailure(path, error);
        }
        return ScopedDescriptor();
      }
      if (made) {
        // Parents made for files get the defaults; a directory entry's
        // own directories get its attributes once the walk is done, so
        // a mode without search bits cannot block the walk.
        if (directoryEntry)
          created.emplace_back(::dup(fd));
        else
          ::fchmod(fd, 0755);
      }
      current.reset(fd);
    }
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      ::fchmod(it->get(), mode & 0777);
      setModificationDate(it->get(), entry.lastModifiedDate());
    }
    return current;
  }

  void logCreateDirectoryFailure(const std::string& path, int error) {
    logger().logWithLevel(3, "Failed to create directory at \"%s\", due to \"%s\".", path.c_str(),
                          std::strerror(error));
  }

  bool extractFile(const ZKZipFileArchiveEntry& entry, uint16_t mode, int parent, const std::string& leaf,
                   const std::string& path) {
    mode_t permissions = mode & 0777;
    // O_NONBLOCK keeps a planted FIFO from blocking the open; it is refused below.
    ScopedDescriptor file(::openat(parent, leaf.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, permissions));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      logger().logWithLevel(3, "Failed to open file to write at \"%s\".", path.c_str());
      return false;
    }
    ::fcntl(file.get(), F_SETFL, 0);
    off_t size = static_cast<off_t>(entry.decompressedSize());
    if (size > 0) ::posix_fallocate(file.get(), 0, size);
    ::ftruncate(file.get(), size);
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Ref<NSInputStream> stream;
    if (!openEntryStream(entry, stream)) return false;
    uint8_t buffer[kCopyBufferSize];
    int64_t count;
    while ((count = stream->read(buffer, sizeof buffer)) > 0) {
      if (!writeAll(file.get(), buffer, static_cast<size_t>(count))) {
        int error = errno;
        stream->close();
        logger().logWithLevel(3, "Failed to write to file at \"%s\", due to \"%s\".", path.c_str(),
                              std::strerror(error));
        return false;
      }
    }
    stream->close();
    if (count < 0) {
      logger().logWithLevel(3, "Failed to read from input stream for zip entry \"%s\".", entry.description().c_str());
      return false;
    }
    ::fchmod(file.get(), permissions);
    setModificationDate(file.get(), entry.lastModifiedDate());
    return true;
  }

  bool extractLink(const ZKZipFileArchiveEntry& entry, int parent, const std::string& leaf, const std::string& path,
                   size_t depth) {
    Ref<NSInputStream> stream;
    if (!openEntryStream(entry, stream)) return false;
    std::string target;
    uint8_t buffer[kCopyBufferSize];
    int64_t count;
    while ((count = stream->read(buffer, sizeof buffer)) > 0 && target.size() <= kMaximumLinkTargetLength) {
      target.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
    }
    stream->close();
    if (count < 0 || target.empty() || target.size() > kMaximumLinkTargetLength || !isValidUtf8(target)) {
      logger().logWithLevel(3, "Invalid data read from input stream for zip entry \"%s\".",
                            entry.description().c_str());
      return false;
    }
    if (!linkTargetStaysInside(target, depth)) {
      logger().logWithLevel(3, "Refusing the symbolic link \"%s\" to \"%s\", which leaves the destination.",
                            path.c_str(), target.c_str());
      return false;
    }
    if (::symlinkat(target.c_str(), parent, leaf.c_str()) != 0) {
      logger().logWithLevel(3, "Failed to create symbolic link from \"%s\" to \"%s\", due to \"%s\".", target.c_str(),
                            path.c_str(), std::strerror(errno));
      return false;
    }
    return true;
  }

  std::string destination_;
  int root_;
};

}  // namespace

bool ZKZipFileArchive::unzipToDirectory(const std::string& destination) const {
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    logger().logWithLevel(3, "\"%s\" exists where it is not a directory.", destination.c_str());
    return false;
  }
  // The declared sizes bound what the entry streams deliver, so checking
  // their sum first stops a zip bomb before anything is written.
  uint64_t declared = 0;
  for (const Ref<ZKZipFileArchiveEntry>& entry : entries_) {
    uint64_t size = entry->decompressedSize();
    if (size > maximumUnzippedEntrySize_) {
      logger().logWithLevel(
          3, "Refusing to unzip entry \"%s\" of %llu bytes into \"%s\", more than the limit of %llu bytes an entry.",
          entry->filename().value_or("").c_str(), static_cast<unsigned long long>(size), destination.c_str(),
          static_cast<unsigned long long>(maximumUnzippedEntrySize_));
      return false;
    }
    declared += size;
  }
  if (declared > maximumUnzippedSize_) {
    logger().logWithLevel(3, "Refusing to unzip %llu bytes into \"%s\", more than the limit of %llu bytes.",
                          static_cast<unsigned long long>(declared), destination.c_str(),
                          static_cast<unsigned long long>(maximumUnzippedSize_));
    return false;
  }
  if (!createDirectories(destination)) {
    logger().logWithLevel(3, "Failed to create directory at \"%s\", due to \"%s\".", destination.c_str(),
                          std::strerror(errno));
    return false;
  }
  ScopedDescriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    logger().logWithLevel(3, "Failed to create directory at \"%s\", due to \"%s\".", destination.c_str(),
                          std::strerror(errno));
    return false;
  }
  Extraction extraction(destination, root.get());
  for (const Ref<ZKZipFileArchiveEntry>& entry : entries_) {
    if (!extraction.extract(*entry)) return false;
  }
  return true;
}

bool ZKZipFileArchive::unzipContentsOfFile(const std::string& path, const std::string& destination) {
  Ref<ZKZipFileArchive> archive = archiveWithContentsOfFile(path);
  return archive && archive->unzipToDirectory(destination);
}
