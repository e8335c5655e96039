/*
 * Keeps archived values in a LevelDB directory, or in a memory copy of one. Opening is a loop that
 * waits for a held lock, reads every entry once to prove it, and repairs at most once. Reads,
 * writes and removals then go through db_ and give no value or a failure once it is closed.
 * LevelDB's statuses pass through classify, so failed opens and failed writes are reported in the
 * same kinds.
 */
#include "app/LXLevelDB.h"

#include <cerrno>
#include <cstring>
#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/helpers/memenv.h>
#include <leveldb/options.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/LXValueArchive.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr unsigned kErrorLevel = 3;

// Keys go into log lines; bytes that are not text are shown in hexadecimal.
std::string keyForLog(std::string_view key) {
  if (isValidUtf8(key)) return std::string(key);
  return "<" + Data(key).hexString() + ">";
}

leveldb::Slice slice(std::string_view bytes) { return leveldb::Slice(bytes.data(), bytes.size()); }

// Atomic because the setter may run while another thread opens a store. An open reads it once at
// its start, so a change reaches later opens only.
std::atomic<double> busyWaitSeconds{LXLevelDB::kDefaultBusyWait};

// leveldb reports its failures as text: a lock it cannot take names the lock
// file, and a system error carries the system's own message.
LXLevelDBOpenFailure classify(const leveldb::Status& status) {
  std::string text = status.ToString();
  // The order of these tests matters. Corruption comes first, so no wording inside its message can
  // turn it into another kind.
  if (status.IsCorruption()) return LXLevelDBOpenFailure::damaged;
  // Looked for before the lock prefix, so a lock that fails for want of space is reported at once
  // instead of being waited for.
  if (text.find(std::strerror(ENOSPC)) != std::string::npos || text.find(std::strerror(EDQUOT)) != std::string::npos)
    return LXLevelDBOpenFailure::diskFull;
  // The prefix must stand at the very start: "IO error: lock /a/LOCK: ..." is busy, while a path
  // that merely contains "lock" is not. It is tested before the permission errors because POSIX
  // lets a held lock be refused with EACCES.
  if (status.IsIOError() && text.find("IO error: lock ") == 0) return LXLevelDBOpenFailure::busy;
  for (int error : {EROFS, EACCES, EPERM, EIO})
    if (status.IsIOError() && text.find(std::strerror(error)) != std::string::npos) return LXLevelDBOpenFailure::notWritable;
  return LXLevelDBOpenFailure::other;
}

}  // namespace

// make_shared needs a public constructor; the private Passkey type steers callers to the factory
// methods.
LXLevelDB::LXLevelDB(Passkey, std::string path) : path_(std::move(path)) {}

LXLevelDB::~LXLevelDB() { _closeDatabase(); }

double LXLevelDB::busyWait() { return busyWaitSeconds.load(); }

void LXLevelDB::setBusyWait(double seconds) { busyWaitSeconds.store(seconds); }

Ref<LXLevelDB> LXLevelDB::initWithPath(const std::string& path, LXLevelDBOpenFailure* failure) {
  if (failure) *failure = LXLevelDBOpenFailure::none;
  auto store = std::make_shared<LXLevelDB>(Passkey{}, path);
  auto* logger = HVKLogger::sharedLogger().get();
  std::string parent = stringByDeletingLastPathComponent(path);
  if (!parent.empty() && !NSFileManager::defaultManager()->createDirectoryAtPath(parent, true)) {
    logger->logWithLevel(kErrorLevel, "Failed to create intermediate directories at \"%s\".", parent.c_str());
    if (failure) *failure = errno == ENOSPC || errno == EDQUOT ? LXLevelDBOpenFailure::diskFull : LXLevelDBOpenFailure::other;
    return nullptr;
  }
  leveldb::Options options;
  options.create_if_missing = true;
  options.compression = leveldb::kNoCompression;
  // Fixed before the loop and taken from the steady clock, so neither retries, a repair nor a
  // change of the system time extends the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(busyWait());
  bool repaired = false;
  // Each pass returns, sleeps or repairs. The deadline bounds the sleeps and `repaired` bounds the
  // repairs, so the loop ends. A bad table, for example, opens, fails the check, is repaired and
  // is opened again on the second pass.
  for (;;) {
    leveldb::DB* db = nullptr;
    leveldb::Status status = leveldb::DB::Open(options, path, &db);
    if (status.ok()) {
      // Opening reads no table: a damaged one would only show as a failed read
      // of the user id, taken for no user. The store is a few entries; check them all.
      leveldb::ReadOptions verify;
      verify.verify_checksums = true;
      std::unique_ptr<leveldb::Iterator> entries(db->NewIterator(verify));
      // The body is empty because stepping alone makes LevelDB read the blocks and compare their
      // checksums.
      for (entries->SeekToFirst(); entries->Valid(); entries->Next()) {
      }
      // Valid() turns false both at the end and on an error; only the status tells them apart.
      leveldb::Status verified = entries->status();
      // LevelDB requires iterators to be gone before their database is deleted.
      entries.reset();
      // After a repair the store is accepted even if the check fails again, so what can still be
      // read stays usable; wasRepaired() tells the owner.
      if (verified.ok() || repaired) {
        store->db_.reset(db);
        store->repaired_ = repaired;
        return store;
      }
      // Closing releases the lock, which the next pass must take again in this same process.
      delete db;
      // A table that cannot be read back is damage, whatever the library calls it.
      status = leveldb::Status::Corruption(verified.ToString());
    }
    LXLevelDBOpenFailure kind = classify(status);
    // Another process holds the store only while it runs one command.
    if (kind == LXLevelDBOpenFailure::busy && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (kind == LXLevelDBOpenFailure::damaged && !repaired) {
      logger->logWithLevel(kErrorLevel, "Repairing LevelDB database at \"%s\", due to \"%s\".", path.c_str(),
                           status.ToString().c_str());
      // Set before the repair, whose result is not looked at: the next open decides whether it
      // helped. A second damaged result falls through to the failure below.
      repaired = true;
      leveldb::RepairDB(path, options);
      continue;
    }
    logger->logWithLevel(kErrorLevel, "Failed to open LevelDB database at \"%s\", due to \"%s\".", path.c_str(),
                         status.ToString().c_str());
    if (failure) *failure = kind;
    return nullptr;
  }
}

Ref<LXLevelDB> LXLevelDB::initMemoryCopyWithPath(const std::string& path) {
  auto store = std::make_shared<LXLevelDB>(Passkey{}, path);
  // The copy uses the same path inside the memory environment, so the database opened below finds
  // the files under the names they have on disk.
  store->memoryEnv_.reset(leveldb::NewMemEnv(leveldb::Env::Default()));
  leveldb::Env* env = store->memoryEnv_.get();
  env->CreateDir(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    // The lock belongs to the files on disk; the copy has its own.
    if (!entry.is_regular_file(error) || entry.path().filename() == "LOCK") continue;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(entry.path().string(), bytes)) return nullptr;
    leveldb::Slice contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!leveldb::WriteStringToFile(env, contents, path + "/" + entry.path().filename().string()).ok()) return nullptr;
  }
  // A directory that cannot be listed gives a loop without passes and leaves `error` set; this
  // keeps it from being taken for an empty store.
  if (error) return nullptr;
  // create_if_missing keeps its default of false, so a directory without a database fails to open
  // instead of becoming a new, empty store.
  leveldb::Options options;
  options.env = env;
  options.compression = leveldb::kNoCompression;
  leveldb::DB* db = nullptr;
  leveldb::Status status = leveldb::DB::Open(options, path, &db);
  if (!status.ok()) {
    HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Failed to read LevelDB database at \"%s\", due to \"%s\".",
                                            path.c_str(), status.ToString().c_str());
    return nullptr;
  }
  store->db_.reset(db);
  return store;
}

std::optional<Value> LXLevelDB::objectForKey(std::string_view key, bool* unreadable) const {
  if (unreadable) *unreadable = false;
  if (!db_) return std::nullopt;
  std::string bytes;
  leveldb::Status status = db_->Get(leveldb::ReadOptions(), slice(key), &bytes);
  if (status.IsNotFound()) return std::nullopt;
  auto* logger = HVKLogger::sharedLogger().get();
  // Raised ahead of both failure returns and lowered again only once the value is decoded. A
  // missing key has already returned with false, as has a closed store.
  if (unreadable) *unreadable = true;
  if (!status.ok()) {
    logger->logWithLevel(kErrorLevel, "Failed to retrieve value for key \"%s\", due to \"%s\".",
                         keyForLog(key).c_str(), status.ToString().c_str());
    return std::nullopt;
  }
  auto value = unarchiveValue(Data(bytes));
  if (!value) {
    logger->logWithLevel(kErrorLevel, "Failed to retrieve value for key \"%s\".", keyForLog(key).c_str());
    return std::nullopt;
  }
  if (unreadable) *unreadable = false;
  return value;
}

LXLevelDBOpenFailure LXLevelDB::setObject(const Value& value, std::string_view key) {
  auto* logger = HVKLogger::sharedLogger().get();
  // Archiving comes before any write, so a value that cannot be archived leaves the old entry in
  // place.
  auto archive = archiveValue(value);
  if (!archive) {
    // The message keeps its spelling: log readers search for it.
    logger->logWithLevel(kErrorLevel, "Faield to archive object \"%s\".", describeValueForLog(value).c_str());
    return LXLevelDBOpenFailure::other;
  }
  if (!db_) return LXLevelDBOpenFailure::other;
  leveldb::Status status = db_->Put(leveldb::WriteOptions(), slice(key), slice(archive->view()));
  if (status.ok()) return LXLevelDBOpenFailure::none;
  logger->logWithLevel(kErrorLevel, "Failed to set value \"%s\" for key \"%s\", due to \"%s\".",
                       describeValueForLog(value).c_str(), keyForLog(key).c_str(), status.ToString().c_str());
  return classify(status);
}

LXLevelDBOpenFailure LXLevelDB::removeObjectForKey(std::string_view key) {
  if (!db_) return LXLevelDBOpenFailure::other;
  leveldb::Status status = db_->Delete(leveldb::WriteOptions(), slice(key));
  // Removing a key that is not there counts as success.
  if (status.ok() || status.IsNotFound()) return LXLevelDBOpenFailure::none;
  HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Failed to remove value for key \"%s\", due to \"%s\".",
                                          keyForLog(key).c_str(), status.ToString().c_str());
  return classify(status);
}

std::vector<LXLevelDBEntry> LXLevelDB::dictionaryRepresentation() const {
  std::vector<LXLevelDBEntry> entries;
  if (!db_) return entries;
  std::unique_ptr<leveldb::Iterator> iterator(db_->NewIterator(leveldb::ReadOptions()));
  if (!iterator) {
    HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Failed to create iterator.");
    return entries;
  }
  for (iterator->SeekToFirst(); iterator->Valid(); iterator->Next()) {
    // This view points into the iterator's memory, which is valid only until the next step, so the
    // entry is built within the same pass.
    std::string_view keyBytes(iterator->key().data(), iterator->key().size());
    auto value = unarchiveValue(Data(iterator->value().data(), iterator->value().size()));
    // An entry that cannot be decoded is left out, and the walk goes on with the next.
    if (!value) continue;
    Value key = isValidUtf8(keyBytes) ? Value(std::string(keyBytes)) : Value(Data(keyBytes));
    entries.push_back({std::move(key), std::move(*value)});
  }
  return entries;
}

Value::Dictionary LXLevelDB::stringKeyedDictionary() const {
  Value::Dictionary dictionary;
  for (auto& entry : dictionaryRepresentation()) {
    if (entry.key.isString()) dictionary.emplace(entry.key.string(), std::move(entry.value));
  }
  return dictionary;
}

// The database is closed first, so LevelDB holds no open files in the directory being removed.
// Afterwards isOpen() is false and reads give nullopt.
void LXLevelDB::deleteDatabase() {
  _closeDatabase();
  NSFileManager::defaultManager()->removeItemAtPath(path_);
}

// Calling it again changes nothing. The memory environment stays, so isMemoryCopy() still answers
// true for a closed copy.
void LXLevelDB::_closeDatabase() { db_.reset(); }

QOR_END_IGNORING_GCC_BUG_105651
