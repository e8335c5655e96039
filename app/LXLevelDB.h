#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Value.h"

namespace leveldb {
class DB;
}

// One stored entry: the key is a string when its bytes are UTF-8, else data.
struct LXLevelDBEntry {
  Value key;
  Value value;
};

// A small key-value store of archived values over one LevelDB directory. Keys
// are byte strings; values are archived Values (see LXValueArchive.h). Every
// failure is logged at level 3 and turns into no value or no change.
class LXLevelDB : public NSObject {
  struct Passkey {};

 public:
  // The store at `path`, made with its parent directories when missing; nullptr
  // (after a log line) when it cannot be opened.
  static Ref<LXLevelDB> initWithPath(const std::string& path);
  LXLevelDB(Passkey, std::string path);
  ~LXLevelDB() override;

  // The value, or nullopt when absent (no log) or unreadable (logged).
  std::optional<Value> objectForKey(std::string_view key) const;
  // Stores the archived value; a value that cannot be archived changes nothing.
  void setObject(const Value& value, std::string_view key);
  void removeObjectForKey(std::string_view key);
  // Every readable entry, in key order.
  std::vector<LXLevelDBEntry> dictionaryRepresentation() const;
  // The entries whose keys are UTF-8, as one dictionary.
  Value::Dictionary stringKeyedDictionary() const;
  // Closes the database and removes its directory.
  void deleteDatabase();
  void _closeDatabase();
  bool isOpen() const { return db_ != nullptr; }

  const std::string& path() const { return path_; }
  void setPath(const std::string& path) { path_ = path; }

 private:
  std::unique_ptr<leveldb::DB> db_;
  std::string path_;
};
