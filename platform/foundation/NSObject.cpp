#include "platform/foundation/NSObject.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace {

// One lock for all observation bookkeeping. Nothing outside this file runs
// under it (no property reads, no callbacks, no object destruction), so it
// never nests with the app's own locks.
std::mutex& observationLock() {
  static auto* lock = new std::mutex;  // outlives objects destroyed at exit
  return *lock;
}

std::pair<std::string_view, std::string_view> splitFirstKey(std::string_view keyPath) {
  size_t dot = keyPath.find('.');
  if (dot == std::string_view::npos) return {keyPath, {}};
  return {keyPath.substr(0, dot), keyPath.substr(dot + 1)};
}

void readKeyPath(const NSObject* object, std::string_view keyPath, Value* value, Ref<NSObject>* result) {
  Ref<NSObject> hold;
  for (;;) {
    auto [key, rest] = splitFirstKey(keyPath);
    std::string name(key);
    if (rest.empty()) {
      if (value) *value = object->valueForKey(name);
      if (result) *result = object->objectValueForKey(name);
      return;
    }
    hold = object->objectValueForKey(name);
    if (!hold) return;
    object = hold.get();
    keyPath = rest;
  }
}

}  // namespace

// The header declares KeyValueObservationTable for the whole program, and it
// holds observations: their types need linkage too, so they are not in this
// file's anonymous namespace.
namespace nsobject_kvo {

// A reference to an object that may or may not be owned by a Ref: owned
// objects are reached through their weak reference, so a dead one is skipped;
// others (only ever the observed object itself) by address.
struct ObjectHandle {
  Weak<NSObject> weak;
  NSObject* raw = nullptr;
  bool owned = false;

  static ObjectHandle of(NSObject* object) {
    ObjectHandle h;
    h.raw = object;
    h.weak = object->weak_from_this();
    h.owned = !h.weak.expired();
    return h;
  }
  // The object, kept alive by `hold` when owned; nullptr when it died.
  NSObject* get(Ref<NSObject>& hold) const {
    if (!owned) return raw;
    hold = weak.lock();
    return hold.get();
  }
};

struct Trigger {
  ObjectHandle object;
  std::string key;
};

struct Observation {
  ObjectHandle root;
  std::string keyPath;
  NSKeyValueObservingOptions options = 0;
  void* context = nullptr;
  ObjectHandle observer;
  std::atomic<bool> removed{false};
  // The path goes through object-valued properties, so the objects it watches
  // change with the values along it.
  bool followsObjects = false;
  // Where this observation is registered; guarded by the observation lock.
  std::vector<Trigger> triggers;
};

}  // namespace nsobject_kvo

namespace {

using nsobject_kvo::ObjectHandle;
using nsobject_kvo::Observation;
using nsobject_kvo::Trigger;

struct PlannedTrigger {
  Ref<NSObject> hold;  // keeps the object alive until the trigger is installed
  NSObject* object;
  std::string key;
};

// Every (object, key) whose change changes `keyPath` of `object`: the first key,
// the keys it depends on (recursively), and the rest of the path on the object
// the first key holds.
void planTriggers(NSObject* object, const Ref<NSObject>& hold, std::string_view keyPath,
                  std::vector<PlannedTrigger>& out, std::set<std::pair<const NSObject*, std::string>>& seen,
                  bool& followsObjects) {
  if (!seen.emplace(object, std::string(keyPath)).second) return;  // dependency cycles
  auto [key, rest] = splitFirstKey(keyPath);
  std::string name(key);
  out.push_back({hold, object, name});
  for (const std::string& dependency : object->keyPathsForValuesAffectingValueForKey(name)) {
    planTriggers(object, hold, dependency, out, seen, followsObjects);
  }
  if (rest.empty()) return;
  followsObjects = true;
  if (Ref<NSObject> next = object->objectValueForKey(name)) {
    planTriggers(next.get(), next, rest, out, seen, followsObjects);
  }
}

struct PendingObservation {
  Ref<Observation> observation;
  Ref<NSObject> rootHold;
  NSObject* root = nullptr;
  Value oldValue;
  Ref<NSObject> oldObject;
};

struct PendingChange {
  const NSObject* object;
  std::string key;
  std::vector<PendingObservation> observations;
};

// The will-change announcements of this thread awaiting their did-change.
thread_local std::vector<PendingChange> pendingChanges;

bool isPending(const Observation* observation) {
  for (const PendingChange& change : pendingChanges) {
    for (const PendingObservation& p : change.observations) {
      if (p.observation.get() == observation) return true;
    }
  }
  return false;
}

void deliver(const Observation& observation, NSObject* root, const NSKeyValueChangeRecord& change) {
  if (observation.removed.load()) return;
  Ref<NSObject> hold;
  NSObject* observer = observation.observer.get(hold);
  if (!observer) return;
  observer->observeValueForKeyPath(observation.keyPath, root, change, observation.context);
}

std::atomic<uint64_t> nextDeallocationToken{1};

}  // namespace

class KeyValueObservationTable {
 public:
  // Observations of this object, in registration order.
  std::vector<Ref<Observation>> registrations;
  // Observations (of this or other objects) that a change of the key affects.
  std::map<std::string, std::vector<Ref<Observation>>, std::less<>> triggers;
  std::vector<std::pair<uint64_t, std::function<void()>>> deallocationHandlers;

  // Both under the observation lock.
  static KeyValueObservationTable& of(NSObject* object) {
    KeyValueObservationTable* table = object->observationTable_.load(std::memory_order_acquire);
    if (!table) {
      table = new KeyValueObservationTable;
      object->observationTable_.store(table, std::memory_order_release);
    }
    return *table;
  }
  static KeyValueObservationTable* find(const NSObject* object) {
    return object->observationTable_.load(std::memory_order_acquire);
  }
  static KeyValueObservationTable* detach(NSObject* object) {
    return object->observationTable_.exchange(nullptr, std::memory_order_acq_rel);
  }

  static void install(const Ref<Observation>& observation, const std::vector<PlannedTrigger>& planned) {
    for (const PlannedTrigger& p : planned) {
      of(p.object).triggers[p.key].push_back(observation);
      observation->triggers.push_back({ObjectHandle::of(p.object), p.key});
    }
  }

  // Objects reached here are kept in `keepAlive` so that none is destroyed
  // under the lock.
  static void uninstall(Observation& observation, std::vector<Ref<NSObject>>& keepAlive) {
    for (const Trigger& trigger : observation.triggers) {
      Ref<NSObject> hold;
      NSObject* object = trigger.object.get(hold);
      if (!object) continue;
      if (hold) keepAlive.push_back(std::move(hold));
      KeyValueObservationTable* table = find(object);
      if (!table) continue;
      auto it = table->triggers.find(trigger.key);
      if (it == table->triggers.end()) continue;
      auto& list = it->second;
      auto found = std::find_if(list.begin(), list.end(), [&](const Ref<Observation>& o) { return o.get() == &observation; });
      if (found != list.end()) list.erase(found);
      if (list.empty()) table->triggers.erase(it);
    }
    observation.triggers.clear();
  }
};

// --- Reading properties ------------------------------------------------------

Value NSObject::valueForKey(const std::string&) const { return {}; }

Ref<NSObject> NSObject::objectValueForKey(const std::string&) const { return nullptr; }

std::vector<std::string> NSObject::keyPathsForValuesAffectingValueForKey(const std::string&) const { return {}; }

Value NSObject::valueForKeyPath(std::string_view keyPath) const {
  Value value;
  readKeyPath(this, keyPath, &value, nullptr);
  return value;
}

Ref<NSObject> NSObject::objectValueForKeyPath(std::string_view keyPath) const {
  Ref<NSObject> object;
  readKeyPath(this, keyPath, nullptr, &object);
  return object;
}

// --- Observing ---------------------------------------------------------------

void NSObject::observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) {}

void NSObject::addObserver(NSObject* observer, std::string_view keyPath, NSKeyValueObservingOptions options,
                           void* context) {
  if (!observer || keyPath.empty()) return;
  auto observation = std::make_shared<Observation>();
  observation->root = ObjectHandle::of(this);
  observation->keyPath = std::string(keyPath);
  observation->options = options;
  observation->context = context;
  observation->observer = ObjectHandle::of(observer);

  std::vector<PlannedTrigger> planned;
  std::set<std::pair<const NSObject*, std::string>> seen;
  bool followsObjects = false;
  planTriggers(this, observation->root.weak.lock(), keyPath, planned, seen, followsObjects);
  observation->followsObjects = followsObjects;
  {
    std::lock_guard lock(observationLock());
    KeyValueObservationTable::of(this).registrations.push_back(observation);
    KeyValueObservationTable::install(observation, planned);
  }
  if (options & NSKeyValueObservingOptionInitial) {
    NSKeyValueChangeRecord change;
    if (options & NSKeyValueObservingOptionNew) {
      change.hasNew = true;
      readKeyPath(this, keyPath, &change.newValue, &change.newObject);
    }
    deliver(*observation, this, change);
  }
}

bool NSObject::removeObserver(NSObject* observer, std::string_view keyPath, void* context) {
  std::vector<Ref<NSObject>> keepAlive;
  Ref<Observation> removed;
  std::lock_guard lock(observationLock());
  KeyValueObservationTable* table = KeyValueObservationTable::find(this);
  if (!table) return false;
  auto& registrations = table->registrations;
  for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
    Observation& o = **it;
    if (o.observer.raw != observer || o.keyPath != keyPath) continue;
    if (context && o.context != context) continue;
    o.removed.store(true);
    KeyValueObservationTable::uninstall(o, keepAlive);
    removed = std::move(*it);
    registrations.erase(std::next(it).base());
    return true;
  }
  return false;
}

bool NSObject::removeObserver(NSObject* observer, std::string_view keyPath) {
  return removeObserver(observer, keyPath, nullptr);
}

// --- Announcing changes ------------------------------------------------------

void NSObject::willChangeValueForKey(std::string_view key) {
  KeyValueObservationTable* table = KeyValueObservationTable::find(this);
  if (!table) return;
  std::vector<Ref<Observation>> affected;
  {
    std::lock_guard lock(observationLock());
    table = KeyValueObservationTable::find(this);
    if (!table) return;
    auto it = table->triggers.find(key);
    if (it == table->triggers.end()) return;
    for (const Ref<Observation>& o : it->second) {
      // A dependency chain may reach one observation through several keys.
      if (!o->removed.load() && std::find(affected.begin(), affected.end(), o) == affected.end()) {
        affected.push_back(o);
      }
    }
  }
  PendingChange change{this, std::string(key), {}};
  for (Ref<Observation>& o : affected) {
    // An enclosing announcement on this thread already covers it: the observer
    // hears of the whole change once.
    if (isPending(o.get())) continue;
    PendingObservation p;
    p.root = o->root.get(p.rootHold);
    if (!p.root) continue;
    if (o->options & NSKeyValueObservingOptionOld) readKeyPath(p.root, o->keyPath, &p.oldValue, &p.oldObject);
    p.observation = std::move(o);
    change.observations.push_back(std::move(p));
  }
  if (change.observations.empty()) return;
  // Copied before the callbacks, which may announce changes of their own.
  std::vector<PendingObservation> priors;
  for (const PendingObservation& p : change.observations) {
    if (p.observation->options & NSKeyValueObservingOptionPrior) priors.push_back(p);
  }
  pendingChanges.push_back(std::move(change));
  for (const PendingObservation& p : priors) {
    NSKeyValueChangeRecord record;
    record.isPrior = true;
    if (p.observation->options & NSKeyValueObservingOptionOld) {
      record.hasOld = true;
      record.oldValue = p.oldValue;
      record.oldObject = p.oldObject;
    }
    deliver(*p.observation, p.root, record);
  }
}

void NSObject::didChangeValueForKey(std::string_view key) {
  if (pendingChanges.empty()) return;
  auto it = std::find_if(pendingChanges.rbegin(), pendingChanges.rend(),
                         [&](const PendingChange& c) { return c.object == this && c.key == key; });
  if (it == pendingChanges.rend()) return;
  PendingChange change = std::move(*it);
  pendingChanges.erase(std::next(it).base());

  for (PendingObservation& p : change.observations) {
    Observation& o = *p.observation;
    if (o.removed.load()) continue;
    if (o.followsObjects) {
      // The objects along the path may have been replaced: watch the new ones.
      std::vector<PlannedTrigger> planned;
      std::set<std::pair<const NSObject*, std::string>> seen;
      bool followsObjects = false;
      planTriggers(p.root, p.rootHold, o.keyPath, planned, seen, followsObjects);
      std::vector<Ref<NSObject>> keepAlive;
      std::lock_guard lock(observationLock());
      if (!o.removed.load()) {
        KeyValueObservationTable::uninstall(o, keepAlive);
        KeyValueObservationTable::install(p.observation, planned);
      }
    }
    NSKeyValueChangeRecord record;
    if (o.options & NSKeyValueObservingOptionOld) {
      record.hasOld = true;
      record.oldValue = std::move(p.oldValue);
      record.oldObject = std::move(p.oldObject);
    }
    if (o.options & NSKeyValueObservingOptionNew) {
      record.hasNew = true;
      readKeyPath(p.root, o.keyPath, &record.newValue, &record.newObject);
    }
    deliver(o, p.root, record);
  }
}

// --- Lifetime ----------------------------------------------------------------

uint64_t NSObject::addDeallocationHandler(std::function<void()> handler) {
  uint64_t token = nextDeallocationToken.fetch_add(1);
  std::lock_guard lock(observationLock());
  KeyValueObservationTable::of(this).deallocationHandlers.emplace_back(token, std::move(handler));
  return token;
}

void NSObject::removeDeallocationHandler(uint64_t token) {
  std::lock_guard lock(observationLock());
  KeyValueObservationTable* table = KeyValueObservationTable::find(this);
  if (!table) return;
  auto& handlers = table->deallocationHandlers;
  std::erase_if(handlers, [&](const auto& h) { return h.first == token; });
}

NSObject::~NSObject() {
  if (!KeyValueObservationTable::find(this)) return;
  std::unique_ptr<KeyValueObservationTable> table;
  std::vector<Ref<NSObject>> keepAlive;
  {
    std::lock_guard lock(observationLock());
    table.reset(KeyValueObservationTable::detach(this));
    if (!table) return;
    // Observations of this object end with it; their watches on the objects
    // along their paths go too.
    for (const Ref<Observation>& o : table->registrations) {
      o->removed.store(true);
      KeyValueObservationTable::uninstall(*o, keepAlive);
    }
  }
  for (auto& [token, handler] : table->deallocationHandlers) handler();
}
