/*
 * Mounts a size-limited tmpfs over a temporary directory and lets a test fill it, free it again
 * and switch it to read-only. The mount result stored by the constructor decides whether a remount
 * or an unmount is attempted, and fill and drain meet only in the file named filler.
 */
#include "tests/support/SmallFileSystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

SmallFileSystem::SmallFileSystem(const std::string& size) : size_(size) {
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void SmallFileSystem::drain() const { ::unlink((dir_.path() + "/filler").c_str()); }

bool SmallFileSystem::setReadOnly(bool readOnly) const {
  if (!mounted_) return false;
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, ("size=" + size_).c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  setReadOnly(false);
  // A lazy detach succeeds even while files are open; it precedes the removal of the directory by
  // dir_, destroyed after this body.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() const {
  int fd = ::open((dir_.path() + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  // Whole blocks first, then single bytes into the last partial block.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}
