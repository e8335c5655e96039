/*
 * Sorts errno values into a few storage faults and gives each its wording. Callers pass in the
 * errno of a failed write, while the read check makes its own attempt and looks at errno itself.
 */
#include "platform/foundation/StorageFault.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

StorageFault storageFaultOfErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StorageFault::diskFull;
    // Permission errors count as notWritable here because the errno comes from a write;
    // notReadable comes from readRefusalOfFile.
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
      return StorageFault::notWritable;
    case EWOULDBLOCK:
      return StorageFault::busy;
    default:
      return StorageFault::none;
  }
}

StorageFault readRefusalOfFile(const char* path) {
  // Really opening the file lets the kernel decide; errno is meaningful below only because this
  // open failed.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return StorageFault::none;
  }
  return errno == EACCES || errno == EPERM ? StorageFault::notReadable : StorageFault::none;
}

const char* describeStorageFault(StorageFault fault) {
  switch (fault) {
    case StorageFault::none:
      return "";
    case StorageFault::diskFull:
      return "the disk is full";
    case StorageFault::notWritable:
      return "the storage cannot be written";
    case StorageFault::notReadable:
      return "the storage cannot be read";
    case StorageFault::busy:
      return "another process holds the storage";
  }
  return "";
}
