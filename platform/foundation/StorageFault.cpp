#include "platform/foundation/StorageFault.h"

#include <cerrno>

StorageFault storageFaultOfErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StorageFault::diskFull;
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

const char* describeStorageFault(StorageFault fault) {
  switch (fault) {
    case StorageFault::none:
      return "";
    case StorageFault::diskFull:
      return "the disk is full";
    case StorageFault::notWritable:
      return "the storage cannot be written";
    case StorageFault::busy:
      return "another process holds the storage";
  }
  return "";
}
