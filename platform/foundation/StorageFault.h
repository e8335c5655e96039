#pragma once

// Why the device's storage refused a write, in the one wording every screen
// and command uses for it.
enum class StorageFault {
  none,
  diskFull,     // no space (or quota) left
  notWritable,  // a read-only file or mount, a permission, an I/O error
  notReadable,  // a file whose permissions refuse even a read
  busy,         // another process holds the file
};

// The fault an errno of a failed write stands for; none for an errno that
// says nothing about the storage (a missing file, a bad argument).
StorageFault storageFaultOfErrno(int error);
// notReadable when the permissions of `path` refuse this process a read of
// it; none when it reads (or is missing, which is no refusal).
StorageFault readRefusalOfFile(const char* path);
// "the disk is full", "the storage cannot be written", "the storage cannot be
// read", "another process holds the storage"; "" for none.
const char* describeStorageFault(StorageFault fault);
