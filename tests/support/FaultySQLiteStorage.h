#pragma once

// A SQLite file layer that fails on demand, standing for a device whose
// storage fills up, turns read-only or starts failing. While one lives it is
// SQLite's default layer, so every connection the code under test opens goes
// through it; with no fault set it passes everything to the real layer.
class FaultySQLiteStorage {
 public:
  enum class Fault {
    none,
    diskFull,  // every write answers SQLITE_FULL
    readOnly,  // files open read-only; no journal can be made
    ioError,   // every write and sync answers an I/O error
  };

  FaultySQLiteStorage();
  ~FaultySQLiteStorage();
  FaultySQLiteStorage(const FaultySQLiteStorage&) = delete;
  FaultySQLiteStorage& operator=(const FaultySQLiteStorage&) = delete;

  // Takes effect for files opened and writes made from now on.
  void setFault(Fault fault);
};

// "disk full", "read-only file", "I/O error", "none".
const char* describeFault(FaultySQLiteStorage::Fault fault);
