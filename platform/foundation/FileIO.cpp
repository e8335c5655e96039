#include "platform/foundation/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/StorageFault.h"

namespace {

// Every program writes through here: a write past the file-size limit then
// fails with EFBIG and is told as a storage fault instead of ending the
// process.
[[maybe_unused]] const bool kFileSizeLimitIsAFault = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;

}  // namespace

bool writeAll(int fd, const void* bytes, size_t length) {
  auto p = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// Read from /proc rather than by setting and restoring umask, which would race
// with files other threads create meanwhile.
mode_t processUmask() {
  static const mode_t mask = [] {
    std::vector<uint8_t> status;
    if (readWholeFile("/proc/self/status", status)) {
      std::string text(status.begin(), status.end());
      auto at = text.find("Umask:");
      if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(text.c_str() + at + 6, nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  out = std::move(bytes);
  return true;
}

bool writeWholeFile(const std::string& path, const void* bytes, size_t length, int mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes, length);
  return ::close(fd) == 0 && ok;
}

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLength = 6;
// Between the file's name and the random letters of its temporary.
constexpr std::string_view kTemporaryMark = ".tmp-";
// A temporary this old whose writer holds no lock on it was left by a writer
// that died; a live writer locks its file at once and holds it to the rename.
constexpr time_t kLeftoverAge = 60;

bool isRandomSuffix(std::string_view text) {
  if (text.size() != kRandomLength) return false;
  for (char c : text)
    if (std::string_view(kLetters).find(c) == std::string_view::npos) return false;
  return true;
}

// "<name>.tmp-XXXXXX", and the "<name>.XXXXXX" of earlier versions where
// "<name>" lies beside it and the letters mix cases or digits, as no
// extension of ours does ("sqlite", "backup"). A pending "<name>.new" is
// itself renamed away once taken, so its temporaries need no sibling.
bool isTemporaryName(const std::string& directory, const std::string& name) {
  if (name.size() <= kTemporaryMark.size() + kRandomLength) return false;
  std::string_view suffix = std::string_view(name).substr(name.size() - kRandomLength);
  if (!isRandomSuffix(suffix)) return false;
  std::string_view stem = std::string_view(name).substr(0, name.size() - kRandomLength);
  if (stem.ends_with(kTemporaryMark)) return true;
  if (!stem.ends_with('.') || stem.size() < 2) return false;
  bool lower = false, other = false;
  for (char c : suffix) (c >= 'a' && c <= 'z' ? lower : other) = true;
  if (!lower || !other) return false;
  const std::string_view file = stem.substr(0, stem.size() - 1);
  if (file.ends_with(".new")) return true;
  struct stat sibling {};
  std::string target = directory + "/" + std::string(file);
  return ::lstat(target.c_str(), &sibling) == 0 && S_ISREG(sibling.st_mode);
}

void removeLeftover(const std::string& path, time_t now) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime > now - kLeftoverAge) return;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  ::close(fd);
}

// The first write into a directory in this process clears what killed writers
// left there.
void removeLeftoverTemporaries(const std::string& directory) {
  static std::mutex mutex;
  static std::unordered_set<std::string> swept;
  {
    std::lock_guard lock(mutex);
    if (!swept.insert(directory).second) return;
  }
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (isTemporaryName(directory, name)) leftovers.push_back(directory + "/" + name);
  }
  ::closedir(dir);
  const time_t now = ::time(nullptr);
  for (const std::string& path : leftovers) removeLeftover(path, now);
}

}  // namespace

bool isSpecialFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
         !S_ISLNK(info.st_mode);
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t length, int mode, bool flush) {
  if (isSpecialFile(path)) return writeWholeFile(path, bytes, length, mode);
  const size_t slash = path.rfind('/');
  removeLeftoverTemporaries(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  // A unique name made here rather than by mkstemp: its descriptor then comes
  // from an open(2) every thread checker sees, so a reused descriptor number
  // is not mistaken for one shared between threads.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + std::string(kTemporaryMark);
    for (size_t i = 0; i < kRandomLength; ++i) temp += kLetters[arc4random_uniform(sizeof kLetters - 1)];
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // Held while the file is written: a sweep of the directory leaves a locked
  // file alone (and one written a moment ago, as this is until its rename).
  ::flock(fd, LOCK_EX | LOCK_NB);
  // The file is made 0600; give it the mode a plain create would have.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode) & ~processUmask()) == 0 &&
            writeAll(fd, bytes, length) && (!flush || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

FileLock::FileLock(const std::string& filePath, bool exclusive) {
  const std::string lockPath = filePath + ".lock";
  if (exclusive) {
    const size_t slash = filePath.rfind('/');
    if (slash != std::string::npos && slash > 0)
      NSFileManager::defaultManager()->createDirectoryAtPath(filePath.substr(0, slash), true);
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } else {
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      unlocked_ = errno == ENOENT || storageFaultOfErrno(errno) != StorageFault::none;
      return;
    }
  }
  if (fd_ < 0) return;
  while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) {
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      errno = error;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string keepDamagedFileAside(const std::string& path) {
  const std::string stem = path + ".damaged-" + std::to_string(static_cast<long long>(::time(nullptr)));
  // A file set aside earlier in the same second is no less the user's.
  std::string aside = stem;
  struct stat existing {};
  for (int n = 2; ::lstat(aside.c_str(), &existing) == 0; ++n) aside = stem + "-" + std::to_string(n);
  return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}
