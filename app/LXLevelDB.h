#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

namespace leveldb {
class DB;
class Env;
}

// One stored entry: the key is a string when its bytes are UTF-8, else data.
struct LXLevelDBEntry {
  Value key;
  Value value;
};

// Why a store could not be opened: the kinds differ in what the owner may do
// about them, and only `damaged` is helped by rebuilding.
enum class LXLevelDBOpenFailure {
  none,
  busy,      // another process holds the store's lock, past the wait
  diskFull,  // no space left to write the store's files
  notWritable,  // a read-only home, a permission, an I/O error
  damaged,   // the files are corrupt and repairing them did not help
  other,
};

// A small key-value store of archived values over one LevelDB directory. Keys
// are byte strings; values are archived Values (see LXValueArchive.h). Every
// failure is logged at level 3 and turns into no value or no change.
class LXLevelDB : public NSObject {
  struct Passkey {};

 public:
  // The store at `path`, made with its parent directories when missing; nullptr
  // (after a log line) when it cannot be opened, with the reason in `failure`.
  // A store locked by another process is tried again until the busy wait ends;
  // a corrupt one (its files, or a table whose checksums fail) is repaired once.
  static Ref<LXLevelDB> initWithPath(const std::string& path, LXLevelDBOpenFailure* failure = nullptr);
  // A copy in memory of the store at `path`, for a disk that takes no writes
  // (full or read-only): it reads what the store holds, and what is written
  // to it goes when it closes. nullptr when the store's files cannot be read.
  static Ref<LXLevelDB> initMemoryCopyWithPath(const std::string& path);
  // Whether this is such a copy: nothing written to it is kept.
  bool isMemoryCopy() const { return memoryEnv_ != nullptr; }
  static constexpr double kDefaultBusyWait = 10;
  // Seconds an open waits for another process to let go of the store; tests shorten it.
  static double busyWait();
  static void setBusyWait(double seconds);
  LXLevelDB(Passkey, std::string path);
  ~LXLevelDB() override;

  // The value, or nullopt when absent (no log) or unreadable (logged), which
  // `unreadable` then tells apart.
  std::optional<Value> objectForKey(std::string_view key, bool* unreadable = nullptr) const;
  // Stores the archived value; a value that cannot be archived changes nothing.
  // Why the store did not take it (none when it did), in the kinds of a failed open.
  LXLevelDBOpenFailure setObject(const Value& value, std::string_view key);
  LXLevelDBOpenFailure removeObjectForKey(std::string_view key);
  // Every readable entry, in key order.
  std::vector<LXLevelDBEntry> dictionaryRepresentation() const;
  // The entries whose keys are UTF-8, as one dictionary.
  Value::Dictionary stringKeyedDictionary() const;
  // Closes the database and removes its directory.
  void deleteDatabase();
  void _closeDatabase();
  bool isOpen() const { return db_ != nullptr; }
  // Whether opening had to repair the store: entries of a damaged table may be gone.
  bool wasRepaired() const { return repaired_; }

  const std::string& path() const { return path_; }
  void setPath(const std::string& path) { path_ = path; }

 private:
  // Before the database, which it outlives.
  std::unique_ptr<leveldb::Env> memoryEnv_;
  std::unique_ptr<leveldb::DB> db_;
  std::string path_;
  bool repaired_ = false;
};
