/*
 * Puts a thin SQLite VFS in front of the default one and makes it the default while a
 * FaultySQLiteStorage lives. Each file SQLite opens is a pair: our handle, whose method table
 * points here, and the real layer's handle behind it. Opens, deletes, writes, truncates and syncs
 * look at the current fault first, then either answer an error code or forward to the real handle.
 * The fault and both layers are globals shared by all connections, so only one object may live at
 * a time, and it must exist before the connections it is to affect are opened.
 */
#include "tests/support/FaultySQLiteStorage.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

using Fault = FaultySQLiteStorage::Fault;

// Atomic, since a test may set the fault on one thread while a connection does its file work on
// another.
std::atomic<Fault> currentFault{Fault::none};
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs;

// Our file, with the real layer's file right behind it.
struct FaultyFile {
  // Must stay the first member: SQLite knows the file only as a sqlite3_file*, and the casts here
  // rely on both addresses being the same.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file)->real; }

// SQLITE_OK is 0, so callers can test the result as a condition and forward only when it is zero.
int writeFault() {
  switch (currentFault.load()) {
    case Fault::diskFull:
      return SQLITE_FULL;
    case Fault::readOnly:
      return SQLITE_READONLY;
    case Fault::ioError:
      return SQLITE_IOERR_WRITE;
    case Fault::none:
      break;
  }
  return SQLITE_OK;
}

int fileClose(sqlite3_file* file) {
  sqlite3_file* inner = real(file);
  // An inner file without a method table was never opened, so there is nothing to close.
  return inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
}
int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (int rc = writeFault()) return rc;
  return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  // Shares the write faults but gives the I/O error its truncate code; a full disk still answers
  // SQLITE_FULL.
  if (int rc = writeFault()) return rc == SQLITE_IOERR_WRITE ? SQLITE_IOERR_TRUNCATE : rc;
  return real(file)->pMethods->xTruncate(real(file), size);
}
int fileSync(sqlite3_file* file, int flags) {
  // Only ioError fails a sync; under diskFull and readOnly it reaches the real file.
  if (currentFault.load() == Fault::ioError) return SQLITE_IOERR_FSYNC;
  return real(file)->pMethods->xSync(real(file), flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); }
int fileLock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int fileUnlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int fileCheckReservedLock(sqlite3_file* file, int* out) {
  return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int fileControl(sqlite3_file* file, int op, void* arg) { return real(file)->pMethods->xFileControl(real(file), op, arg); }
int fileSectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int fileDeviceCharacteristics(sqlite3_file* file) {
  return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// Version 1: no shared memory and no mapping, so only the rollback journal is
// used and every write passes through fileWrite.
const sqlite3_io_methods kMethods = [] {
  sqlite3_io_methods methods{};
  methods.iVersion = 1;
  methods.xClose = fileClose;
  methods.xRead = fileRead;
  methods.xWrite = fileWrite;
  methods.xTruncate = fileTruncate;
  methods.xSync = fileSync;
  methods.xFileSize = fileSize;
  methods.xLock = fileLock;
  methods.xUnlock = fileUnlock;
  methods.xCheckReservedLock = fileCheckReservedLock;
  methods.xFileControl = fileControl;
  methods.xSectorSize = fileSectorSize;
  methods.xDeviceCharacteristics = fileDeviceCharacteristics;
  return methods;
}();

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* ours = reinterpret_cast<FaultyFile*>(file);
  // SQLite calls xClose after a failed open if the method table is set, so it stays null until the
  // real open has succeeded.
  ours->base.pMethods = nullptr;
  // The real handle starts at the first byte past ours, in the room that szOsFile reserves.
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  std::memset(ours->real, 0, static_cast<size_t>(realVfs->szOsFile));
  if (currentFault.load() == Fault::readOnly && (flags & SQLITE_OPEN_READWRITE)) {
    // A read-only file: the database opens for reading, nothing else opens.
    if (!(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
    // A main database asked for with READWRITE and CREATE is opened READONLY, while a journal
    // asked for with the same flags has already answered SQLITE_CANTOPEN. Opens without READWRITE
    // pass unchanged.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  int rc = realVfs->xOpen(realVfs, name, ours->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  ours->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (currentFault.load() == Fault::readOnly) return SQLITE_IOERR_DELETE;
  return realVfs->xDelete(realVfs, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return realVfs->xAccess(realVfs, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return realVfs->xFullPathname(realVfs, name, size, out);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return realVfs->xRandomness(realVfs, size, out); }
int vfsSleep(sqlite3_vfs*, int microseconds) { return realVfs->xSleep(realVfs, microseconds); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
  return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, size, out) : 0;
}

}  // namespace

FaultySQLiteStorage::FaultySQLiteStorage() {
  // Looked up before ours is registered; afterwards the default would be our own layer, and
  // forwarding would call itself.
  realVfs = sqlite3_vfs_find(nullptr);
  std::memset(&faultyVfs, 0, sizeof faultyVfs);
  faultyVfs.iVersion = 1;
  // SQLite allocates this many bytes per open file: with a 16-byte FaultyFile and a real handle of
  // 120, it would be 136.
  faultyVfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + realVfs->szOsFile;
  faultyVfs.mxPathname = realVfs->mxPathname;
  faultyVfs.zName = "qor-faulty";
  faultyVfs.xOpen = vfsOpen;
  faultyVfs.xDelete = vfsDelete;
  faultyVfs.xAccess = vfsAccess;
  faultyVfs.xFullPathname = vfsFullPathname;
  faultyVfs.xRandomness = vfsRandomness;
  faultyVfs.xSleep = vfsSleep;
  faultyVfs.xCurrentTime = vfsCurrentTime;
  faultyVfs.xGetLastError = vfsGetLastError;
  currentFault = Fault::none;
  sqlite3_vfs_register(&faultyVfs, 1);
}

FaultySQLiteStorage::~FaultySQLiteStorage() {
  currentFault = Fault::none;
  sqlite3_vfs_unregister(&faultyVfs);
  // Registering again with 1 makes the real layer the default explicitly, whatever else is
  // registered.
  sqlite3_vfs_register(realVfs, 1);
}

// A file already open meets the fault at its next write. One opened under readOnly keeps its
// read-only handle even after the fault is cleared.
void FaultySQLiteStorage::setFault(Fault fault) { currentFault = fault; }

const char* describeFault(FaultySQLiteStorage::Fault fault) {
  switch (fault) {
    case Fault::none:
      return "none";
    case Fault::diskFull:
      return "disk full";
    case Fault::readOnly:
      return "read-only file";
    case Fault::ioError:
      return "I/O error";
  }
  // Reached only by a value outside the enum.
  return "";
}
