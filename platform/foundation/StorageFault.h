#pragma once

// Why the device's storage refused a write, in the one wording every screen
// and command uses for it.
enum class StorageFault {
  none,
  diskFull,     // no space (or quota) left
  notWritable,  // a read-only file or mount, a permission, an I/O error
  busy,         // another process holds the file
};

// The fault an errno of a failed write stands for; none for an errno that
// says nothing about the storage (a missing file, a bad argument).
StorageFault storageFaultOfErrno(int error);
// "the disk is full", "the storage cannot be written", "another process holds
// the storage"; "" for none.
const char* describeStorageFault(StorageFault fault);
