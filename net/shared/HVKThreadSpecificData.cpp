#include "net/shared/HVKThreadSpecificData.h"

#include <mutex>
#include <unordered_set>

struct HVKThreadSpecificData::Slot {
  const HVKThreadSpecificData* owner;
  Value::Dictionary dictionary;
};

namespace {

// Every live slot of every storage. A slot is freed by whoever takes it out of
// this set first: its thread ending, or its storage going away. Without it the
// dictionaries of threads still running would leak when a storage is destroyed.
struct LiveSlots {
  std::mutex mutex;
  std::unordered_set<HVKThreadSpecificData::Slot*> slots;

  static LiveSlots& shared() {
    static auto* live = new LiveSlots();
    return *live;
  }
};

void releaseSlot(void* pointer) {
  auto* slot = static_cast<HVKThreadSpecificData::Slot*>(pointer);
  auto& live = LiveSlots::shared();
  {
    std::lock_guard<std::mutex> lock(live.mutex);
    if (live.slots.erase(slot) == 0) return;
  }
  delete slot;
}

}  // namespace

HVKThreadSpecificData::HVKThreadSpecificData() { pthread_key_create(&key_, releaseSlot); }

HVKThreadSpecificData::~HVKThreadSpecificData() {
  pthread_key_delete(key_);
  auto& live = LiveSlots::shared();
  std::lock_guard<std::mutex> lock(live.mutex);
  for (auto it = live.slots.begin(); it != live.slots.end();) {
    if ((*it)->owner != this) {
      ++it;
      continue;
    }
    delete *it;
    it = live.slots.erase(it);
  }
}

HVKThreadSpecificData& HVKThreadSpecificData::sharedData() {
  static auto* shared = new HVKThreadSpecificData();
  return *shared;
}

HVKThreadSpecificData::Slot& HVKThreadSpecificData::slot() {
  if (auto* existing = static_cast<Slot*>(pthread_getspecific(key_))) return *existing;
  auto* made = new Slot{this, {}};
  {
    auto& live = LiveSlots::shared();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.slots.insert(made);
  }
  pthread_setspecific(key_, made);
  return *made;
}

Value HVKThreadSpecificData::objectForKey(const std::string& key) {
  auto& dictionary = slot().dictionary;
  auto it = dictionary.find(key);
  return it == dictionary.end() ? Value() : it->second;
}

void HVKThreadSpecificData::setObject(Value value, const std::string& key) {
  auto& dictionary = slot().dictionary;
  if (value.isNull()) {
    dictionary.erase(key);
  } else {
    dictionary.insert_or_assign(key, std::move(value));
  }
}
