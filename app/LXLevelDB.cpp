#include "app/LXLevelDB.h"

#include <leveldb/db.h>
#include <leveldb/options.h>

#include "app/LXValueArchive.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/Unicode.h"

namespace {

constexpr unsigned kErrorLevel = 3;

// Keys go into log lines; bytes that are not text are shown in hexadecimal.
std::string keyForLog(std::string_view key) {
  if (isValidUtf8(key)) return std::string(key);
  return "<" + Data(key).hexString() + ">";
}

leveldb::Slice slice(std::string_view bytes) { return leveldb::Slice(bytes.data(), bytes.size()); }

}  // namespace

LXLevelDB::LXLevelDB(Passkey, std::string path) : path_(std::move(path)) {}

LXLevelDB::~LXLevelDB() { _closeDatabase(); }

Ref<LXLevelDB> LXLevelDB::initWithPath(const std::string& path) {
  auto store = std::make_shared<LXLevelDB>(Passkey{}, path);
  auto* logger = HVKLogger::sharedLogger().get();
  std::string parent = stringByDeletingLastPathComponent(path);
  if (!parent.empty() && !NSFileManager::defaultManager()->createDirectoryAtPath(parent, true)) {
    logger->logWithLevel(kErrorLevel, "Failed to create intermediate directories at \"%s\".", parent.c_str());
    return nullptr;
  }
  leveldb::Options options;
  options.create_if_missing = true;
  options.compression = leveldb::kNoCompression;
  leveldb::DB* db = nullptr;
  leveldb::Status status = leveldb::DB::Open(options, path, &db);
  if (!status.ok()) {
    logger->logWithLevel(kErrorLevel, "Failed to open LevelDB database at \"%s\", due to \"%s\".", path.c_str(),
                         status.ToString().c_str());
    return nullptr;
  }
  store->db_.reset(db);
  return store;
}

std::optional<Value> LXLevelDB::objectForKey(std::string_view key) const {
  if (!db_) return std::nullopt;
  std::string bytes;
  leveldb::Status status = db_->Get(leveldb::ReadOptions(), slice(key), &bytes);
  if (status.IsNotFound()) return std::nullopt;
  auto* logger = HVKLogger::sharedLogger().get();
  if (!status.ok()) {
    logger->logWithLevel(kErrorLevel, "Failed to retrieve value for key \"%s\", due to \"%s\".",
                         keyForLog(key).c_str(), status.ToString().c_str());
    return std::nullopt;
  }
  auto value = unarchiveValue(Data(bytes));
  if (!value) logger->logWithLevel(kErrorLevel, "Failed to retrieve value for key \"%s\".", keyForLog(key).c_str());
  return value;
}

void LXLevelDB::setObject(const Value& value, std::string_view key) {
  auto* logger = HVKLogger::sharedLogger().get();
  auto archive = archiveValue(value);
  if (!archive) {
    // The message keeps its spelling: log readers search for it.
    logger->logWithLevel(kErrorLevel, "Faield to archive object \"%s\".", describeValueForLog(value).c_str());
    return;
  }
  if (!db_) return;
  leveldb::Status status = db_->Put(leveldb::WriteOptions(), slice(key), slice(archive->view()));
  if (!status.ok()) {
    logger->logWithLevel(kErrorLevel, "Failed to set value \"%s\" for key \"%s\", due to \"%s\".",
                         describeValueForLog(value).c_str(), keyForLog(key).c_str(), status.ToString().c_str());
  }
}

void LXLevelDB::removeObjectForKey(std::string_view key) {
  if (!db_) return;
  leveldb::Status status = db_->Delete(leveldb::WriteOptions(), slice(key));
  if (!status.ok() && !status.IsNotFound()) {
    HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Failed to remove value for key \"%s\", due to \"%s\".",
                                            keyForLog(key).c_str(), status.ToString().c_str());
  }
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
    std::string_view keyBytes(iterator->key().data(), iterator->key().size());
    auto value = unarchiveValue(Data(iterator->value().data(), iterator->value().size()));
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

void LXLevelDB::deleteDatabase() {
  _closeDatabase();
  NSFileManager::defaultManager()->removeItemAtPath(path_);
}

void LXLevelDB::_closeDatabase() { db_.reset(); }
