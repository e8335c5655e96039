#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "data/LXWorksContextProvider.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/sqlite/DBDatabase.h"

// A row as an upload read it. An edit made while the upload ran gives the row
// another update time, and the upload's outcome then leaves it alone.
struct LXNoteVersion {
  std::string UUID;
  Date updateTime;
};

// The strings (UUIDs, mostly) as values to bind, for lx_executeForEachRun and
// the other statements of the stores.
inline Value::Array lx_stringValues(const std::vector<std::string>& strings) {
  Value::Array out;
  out.reserve(strings.size());
  for (const auto& text : strings) out.emplace_back(text);
  return out;
}

// What the bookmark and annotation stores share: the works, the database, a
// serial update queue on which batches run, the weakly held data sources and the
// two flags of the bootstrap and the running batch.
template <class DataSource>
class LXLocalNoteStore : public NSObject {
 public:
  uint64_t worksID() const { return worksID_; }
  // Whether the database is still the file the store was made on. A store held
  // past its user's runtime answers nothing rather than the next user's rows.
  bool isCurrent() const { return database_.isOpen() && database_.generation() == generation_; }

  // Ignores nullptr.
  void addDataSource(const Ref<DataSource>& dataSource) {
    if (!dataSource) return;
    std::lock_guard lock(dataSourcesMutex_);
    std::erase_if(dataSources_, [](const auto& weak) { return weak.expired(); });
    dataSources_.push_back(dataSource);
  }
  // Any registered data source still alive, or nullptr.
  Ref<DataSource> dataSource() {
    std::lock_guard lock(dataSourcesMutex_);
    for (const auto& weak : dataSources_) {
      if (auto source = weak.lock()) return source;
    }
    return nullptr;
  }

 protected:
  LXLocalNoteStore(uint64_t worksID, DBDatabase& database, Ref<DispatchQueue> queue)
      : worksID_(worksID), database_(database), queue_(std::move(queue)), generation_(database.generation()) {}

  // Runs `work` on the queue as one batch; `announce` runs, still on the queue,
  // when the batch changed something.
  void batch(const std::function<void()>& work, const std::function<void()>& announce) {
    queue_->sync([&] {
      justUpdated_ = false;
      if (!isCurrent()) return;
      work();
      if (!justUpdated_) return;
      justUpdated_ = false;
      announce();
    });
  }

  // On the queue: marks the accepted rows synced and removes the gone ones, each
  // only while its update time is still the one the upload read. Returns the
  // UUIDs named, for reloading their live objects.
  std::vector<std::string> writeUploadOutcome(const std::string& table, const std::vector<LXNoteVersion>& accepted,
                                              const std::vector<LXNoteVersion>& gone) {
    std::vector<std::string> UUIDs;
    database_.inTransaction([&] {
      for (const auto& version : accepted) {
        database_.executeUpdate("UPDATE " + table + " SET synced = ? WHERE UUID = ? AND updateTime = ?",
                                {Value(true), Value(version.UUID), Value(version.updateTime)});
        UUIDs.push_back(version.UUID);
      }
      for (const auto& version : gone) {
        database_.executeUpdate("DELETE FROM " + table + " WHERE UUID = ? AND updateTime = ?",
                                {Value(version.UUID), Value(version.updateTime)});
        UUIDs.push_back(version.UUID);
      }
      return true;
    });
    return UUIDs;
  }

  const uint64_t worksID_;
  DBDatabase& database_;
  Ref<DispatchQueue> queue_;
  const uint64_t generation_;
  // On the queue.
  bool bootstrapped_ = false;
  bool justUpdated_ = false;

 private:
  std::mutex dataSourcesMutex_;
  std::vector<Weak<DataSource>> dataSources_;
};
