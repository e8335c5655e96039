#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "data/LXWorksContextProvider.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/sqlite/DBDatabase.h"

// What the bookmark and annotation stores share: the works, the database, a
// serial update queue on which batches run, the weakly held data sources and the
// two flags of the bootstrap and the running batch.
template <class DataSource>
class LXLocalNoteStore : public NSObject {
 public:
  uint64_t worksID() const { return worksID_; }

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

  // Whether the database is still the file the store was made on. A store held
  // past its user's runtime answers nothing rather than the next user's rows.
  bool isCurrent() const { return database_.isOpen() && database_.generation() == generation_; }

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

  // The one store of a works in `map` while someone holds it, else a new one.
  template <class Store>
  static Ref<Store> sharedStore(std::map<std::pair<const DBDatabase*, uint64_t>, Weak<Store>>& map,
                                ZKHandoffLock& lock, uint64_t worksID, DBDatabase& database) {
    ZKHandoffLockGuard guard(lock);
    Weak<Store>& slot = map[{&database, worksID}];
    if (Ref<Store> live = slot.lock(); live && live->isCurrent()) return live;
    auto store = std::make_shared<Store>(worksID, database);
    slot = store;
    if (map.size() > 64) std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
    return store;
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
