#include "engine/base/TemporaryFileBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/base/PageBuffer.h"

namespace veltrix::utility {

namespace {

void warn(const std::ostringstream& message) { Logger::default_logger()->log(4, "%s", message.str().c_str()); }

}  // namespace

TemporaryFileBuffer::TemporaryFileBuffer(size_t size) { resize(size); }

TemporaryFileBuffer::~TemporaryFileBuffer() { resize(0); }

// The file gets no name that another process could guess or plant a link at:
// an anonymous O_TMPFILE where the file system has it, else an exclusively
// created random name that is unlinked at once.
bool TemporaryFileBuffer::open_backing_file() {
  FilePath directory = temp_directory_path();
  fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
  for (int attempt = 0; attempt < 16; ++attempt) {
    FilePath path = unique_path("%%%%-%%%%-%%%%-%%%%");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) {
      std::ostringstream message;
      message << "TemporaryFileBuffer: Failed to open file descriptor at " << path.c_str();
      warn(message);
      return false;
    }
    if (::unlink(path.c_str()) != 0) {
      std::ostringstream message;
      message << "TemporaryFileBuffer: Failed to unlink file at " << path.c_str();
      warn(message);
      close_backing_file();
      return false;
    }
    return true;
  }
  std::ostringstream message;
  message << "TemporaryFileBuffer: Failed to open file descriptor at " << directory.c_str();
  warn(message);
  return false;
}

void TemporaryFileBuffer::close_backing_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  address_ = nullptr;
}

bool TemporaryFileBuffer::resize(size_t requested) {
  size_t size = page_round(requested);
  if (size == size_) return true;
  if (size == 0) {
    if (address_) ::munmap(address_, size_);
    close_backing_file();
    return true;
  }
  if (fd_ < 0 && !open_backing_file()) return false;
  // Written and read once: no read-ahead, and the blocks reserved up front:
  // pages of a mapping the disk has no room for would fault when written. The
  // reservation comes first, so that a refusal leaves the contents mapped as
  // they were. A file system without the call is left to its sparse file.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
  if (size > size_ && ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    std::ostringstream message;
    message << "TemporaryFileBuffer: Failed to reserve " << size << " bytes for file descriptor #" << fd_;
    warn(message);
    return false;
  }
  if (address_) {
    if (::munmap(address_, size_) != 0) {
      std::ostringstream message;
      message << "TemporaryFileBuffer: Failed to unmap region for file descriptor #" << fd_ << ", " << size_
              << " bytes, mapped at " << address_;
      warn(message);
      return false;
    }
    size_ = 0;
    address_ = nullptr;
  }
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    std::ostringstream message;
    message << "TemporaryFileBuffer: Failed to truncate file descriptor #" << fd_ << " to " << size << " bytes";
    warn(message);
    close_backing_file();
    return false;
  }
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (address == MAP_FAILED) {
    std::ostringstream message;
    message << "TemporaryFileBuffer: Failed to map region for file descriptor #" << fd_ << ", " << size << " bytes";
    warn(message);
    close_backing_file();
    return false;
  }
  size_ = size;
  address_ = address;
  return true;
}

}  // namespace veltrix::utility
