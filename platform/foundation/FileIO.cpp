#include "platform/foundation/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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

bool writeFileAtomically(const std::string& path, const void* bytes, size_t length, int mode, bool flush) {
  // A unique name made here rather than by mkstemp: its descriptor then comes
  // from an open(2) every thread checker sees, so a reused descriptor number
  // is not mistaken for one shared between threads.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".";
    for (int i = 0; i < 6; ++i) temp += kLetters[arc4random_uniform(sizeof kLetters - 1)];
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The file is made 0600; give it the mode a plain create would have.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode) & ~processUmask()) == 0 &&
            writeAll(fd, bytes, length) && (!flush || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}
