/*
 * Lets an object observe key paths of other objects and withdraws the registrations when its
 * controller goes away. A controller files its observations by observed object and key path, while
 * one shared trampoline is what gets registered, with the observation's address as context. A
 * change reaches the trampoline, is looked up by that address and passes through invoke and call
 * to a block, an action or the observer's own method. Tables change under a lock; registering,
 * unregistering and callbacks run after its release. The zk_ functions keep one lazily made
 * controller per receiver in a global table.
 */
#include "foundation/ZKKVOController.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"

namespace {

// The null check must come before typeid, which throws for a dereferenced null pointer of a
// polymorphic type. Text longer than the buffer is cut off by snprintf.
std::string describeObject(const NSObject* object) {
  char text[160];
  std::snprintf(text, sizeof text, "<%s: %p>", object ? typeid(*object).name() : "null", static_cast<const void*>(object));
  return text;
}

}  // namespace

// One observation of one key path of one object. The controller's sets own it;
// the trampoline only points at it, and the platform knows it as the context.
class ZKKVOControllerObservation {
 public:
  // Selects which payload call delivers to. Probe is the initial value and drops every change, so
  // makeObservation must set another kind before the observation is registered.
  enum class Kind { Probe, Block, Action, Context };

  ZKKVOControllerObservation(const Weak<ZKKVOController>& controller, std::string keyPath,
                             NSKeyValueObservingOptions options)
      : owningController(controller), keyPath(std::move(keyPath)), options(options) {}

  std::string description() const { return "<ZKKVOControllerObservation keyPath: \"" + keyPath + "\">"; }
  // Runs the callback for one change, on the main thread when the controller asks.
  void invoke(NSObject* object, const NSKeyValueChangeRecord& change);

  // Weak because the controller owns its observations through its sets; a strong reference back
  // would keep both alive forever.
  const Weak<ZKKVOController> owningController;
  // Serves as the key in the controller's set and again when unregistering, so it has to stay the
  // same from observe to cancel.
  const std::string keyPath;
  const NSKeyValueObservingOptions options;
  Kind kind = Kind::Probe;
  // Just the payload that matches kind is filled in; call reads no other.
  ZKKVOBlock block;
  std::optional<ZKKVOAction> action;
  // The caller's own context, handed to the observer unchanged. It is not the context the platform
  // sees, which is this observation's address.
  void* context = nullptr;

 private:
  void call(NSObject* object, const NSKeyValueChangeRecord& change);
};

namespace {

// The one registered observer of every controller's observations.
class ZKKVOControllerTrampoline : public NSObject {
 public:
  static ZKKVOControllerTrampoline* sharedTrampoline() {
    // Never destroyed: observations may end during exit.
    static auto* trampoline = new Ref<ZKKVOControllerTrampoline>(std::make_shared<ZKKVOControllerTrampoline>());
    return trampoline->get();
  }

  void observeObject(NSObject* object, const Ref<ZKKVOControllerObservation>& observation) {
    {
      ZKHandoffLockGuard guard(_handoffLock);
      _hashTable[observation.get()] = observation;
    }
    // Known before registering, so a change during registration (the initial one) finds it.
    object->addObserver(this, observation->keyPath, observation->options, observation.get());
  }

  // `object` may be nullptr when it is gone: its registrations ended with it.
  void cancelObservingObject(NSObject* object, const std::vector<Ref<ZKKVOControllerObservation>>& observations) {
    {
      // Forgetting the observations before unregistering makes a change that arrives in between
      // find nothing. A change already past its lookup holds a strong reference and still runs its
      // callback; cancelling does not wait for it.
      ZKHandoffLockGuard guard(_handoffLock);
      for (const auto& o : observations) _hashTable.erase(o.get());
    }
    if (!object) return;
    for (const auto& o : observations) object->removeObserver(this, o->keyPath, o.get());
  }

  // The context is used purely as a lookup key and never dereferenced, so a late change carrying a
  // freed observation's address does no harm here. Changes without an object or context go to the
  // base class.
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override {
    if (!object || !context) return NSObject::observeValueForKeyPath(keyPath, object, change, context);
    Ref<ZKKVOControllerObservation> observation;
    {
      ZKHandoffLockGuard guard(_handoffLock);
      auto it = _hashTable.find(context);
      // The strong reference taken here keeps the observation alive through invoke even if it is
      // cancelled meanwhile. The lock is released first, so a callback may itself observe or
      // cancel.
      if (it != _hashTable.end()) observation = it->second.lock();
    }
    // A cancelled or freed observation drops the change.
    if (observation) observation->invoke(object, change);
  }

 private:
  ZKHandoffLock _handoffLock{0};
  // Weak values leave ownership with the controllers' sets: an observation lives on here only for
  // the length of a delivery.
  std::unordered_map<const void*, Weak<ZKKVOControllerObservation>> _hashTable;
};

// The format must contain exactly one %s, because subject is the sole argument passed for it.
void logWarning(const char* format, const std::string& subject) {
  HVKLogger::sharedLogger()->logWithLevel(4, format, subject.c_str());
}

}  // namespace

void ZKKVOControllerObservation::invoke(NSObject* object, const NSKeyValueChangeRecord& change) {
  Ref<ZKKVOController> controller = owningController.lock();
  // With the controller gone its options are unknown, and the change is delivered on the current
  // thread.
  bool onMain = controller && (controller->options() & ZKKVOControllerOptionInvokesOnMainThread);
  // A change already on the main thread is delivered directly, since waiting there for the main
  // queue would block the thread that has to run the work.
  if (!onMain || isMainThread()) return call(object, change);
  // Capturing by reference relies on sync: object and change belong to the caller's frame, which
  // stays in place until the callback has finished.
  DispatchQueue::main()->sync([&] { call(object, change); });
}

void ZKKVOControllerObservation::call(NSObject* object, const NSKeyValueChangeRecord& change) {
  Ref<ZKKVOController> controller = owningController.lock();
  NSObject* observer = nullptr;
  // Declared at function level so that an observer owned by a Ref cannot die before the callback
  // returns.
  Ref<NSObject> hold;
  if (controller) hold = controller->observerForCallback(&observer);
  switch (kind) {
    case Kind::Block:
      // A block runs even when the observer is gone and then gets nullptr for it; the Context and
      // Action cases need an observer and drop the change without one.
      if (block) block(observer, object, keyPath, change);
      return;
    case Kind::Context:
      if (observer) observer->observeValueForKeyPath(keyPath, object, change, context);
      return;
    case Kind::Action:
      if (observer && action) action->call(observer, change, object, keyPath);
      return;
    case Kind::Probe:
      return;
  }
}

// --- ZKKVOController ---------------------------------------------------------

ZKKVOController::ZKKVOController(NSObject* observer, ZKKVOControllerOptions options)
    : _unsafeUnretainedObserver(observer),
      _observer(observer ? observer->weak_from_this() : Weak<NSObject>()),
      observerOwned_(!_observer.expired()),
      options_(options) {}

// Weak references to the controller have expired by now, so a change delivered during this
// cancellation gets no observer from it.
ZKKVOController::~ZKKVOController() { cancelObservingAllObjects(); }

// Yields nullptr for an observer that was never owned by a Ref, although callbacks still receive
// that one through observerForCallback.
Ref<NSObject> ZKKVOController::observer() const { return _observer.lock(); }

// Gives the callback its pointer through raw and returns the reference that keeps it alive.
// observerOwned_, fixed at construction, separates an observer that has died, where both are
// nullptr, from one never owned by a Ref, where raw is set and the result is nullptr.
Ref<NSObject> ZKKVOController::observerForCallback(NSObject** raw) const {
  // An observer not owned by a Ref lives as long as its controller.
  if (observerOwned_) {
    Ref<NSObject> strong = _observer.lock();
    *raw = strong.get();
    return strong;
  }
  *raw = _unsafeUnretainedObserver;
  return nullptr;
}

// Resolves an entry to a usable pointer: the retained object, the bare address if no Ref ever
// owned it, or a weak object locked into hold. The caller must keep hold for as long as it uses
// the pointer; nullptr means the object has died.
NSObject* ZKKVOController::ObservedObject::get(const NSObject* address, Ref<NSObject>& hold) const {
  if (strong) return strong.get();
  if (!owned) return const_cast<NSObject*>(address);
  hold = weak.lock();
  return hold.get();
}

// Call with _handoffLock held, and use the result only while holding it, since another thread may
// remove the set afterwards. objectForEntry is read only when a new entry is made, so callers that
// pass create as false may give nullptr.
ZKKVOController::ObservationSet* ZKKVOController::setFor(const NSObject* object, bool create, NSObject* objectForEntry) {
  if (object == _unsafeUnretainedObserver) {
    // The observer's own observations stay out of the map, which would retain
    // the observer that owns this controller.
    if (!_cyclicObservations && create) _cyclicObservations = std::make_unique<ObservationSet>();
    return _cyclicObservations.get();
  }
  auto it = _mapTable.find(object);
  // Only an entry that was owned, is not retained and has expired counts as dead. An object
  // without a Ref also has an expired weak pointer, and owned keeps its entry from being thrown
  // away here.
  if (it != _mapTable.end() && it->second.owned && !it->second.strong && it->second.weak.expired()) {
    // A weakly held object died (its registrations with it); a new object may
    // since live at its address.
    _mapTable.erase(it);
    it = _mapTable.end();
  }
  if (it != _mapTable.end()) return &it->second.observations;
  if (!create) return nullptr;
  ObservedObject entry;
  entry.weak = objectForEntry->weak_from_this();
  entry.owned = !entry.weak.expired();
  if (entry.owned && (options_ & ZKKVOControllerOptionRetainsObservedObjects)) entry.strong = entry.weak.lock();
  // The pointer survives later insertions, because an unordered_map does not move its elements
  // when it rehashes.
  return &_mapTable.emplace(object, std::move(entry)).first->second.observations;
}

// Frees the set itself, so a pointer obtained from setFor dangles afterwards. The lock must be
// held here too.
void ZKKVOController::removeSetFor(const NSObject* object) {
  if (object == _unsafeUnretainedObserver)
    _cyclicObservations.reset();
  else
    _mapTable.erase(object);
}

// The first observation of a key path wins: observing "title" twice on one object with two blocks
// keeps the first block, logs a warning and discards the second.
void ZKKVOController::observe(NSObject* object, Ref<ZKKVOControllerObservation> observation) {
  if (!object) return;
  Ref<ZKKVOControllerObservation> existing;
  {
    ZKHandoffLockGuard guard(_handoffLock);
    ObservationSet* set = setFor(object, true, object);
    auto it = set->find(observation->keyPath);
    if (it != set->end())
      existing = it->second;
    else
      set->emplace(observation->keyPath, observation);
  }
  if (existing) return logWarning("Observation \"%s\" already exists.", existing->description());
  // Registered outside the lock because an initial change can run the callback at once, and that
  // callback may use this controller again.
  ZKKVOControllerTrampoline::sharedTrampoline()->observeObject(object, observation);
}

namespace {

// Sets only the kind. The caller must add the matching payload before calling observe, as the
// first change may arrive during registration.
Ref<ZKKVOControllerObservation> makeObservation(const Weak<ZKKVOController>& controller, const std::string& keyPath,
                                                NSKeyValueObservingOptions options,
                                                ZKKVOControllerObservation::Kind kind) {
  auto observation = std::make_shared<ZKKVOControllerObservation>(controller, keyPath, options);
  observation->kind = kind;
  return observation;
}

}  // namespace

void ZKKVOController::observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options,
                                    ZKKVOBlock block) {
  auto o = makeObservation(weakSelfAs<ZKKVOController>(), keyPath, options, ZKKVOControllerObservation::Kind::Block);
  o->block = std::move(block);
  observe(object, std::move(o));
}

void ZKKVOController::observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options,
                                    ZKKVOAction action) {
  auto o = makeObservation(weakSelfAs<ZKKVOController>(), keyPath, options, ZKKVOControllerObservation::Kind::Action);
  o->action = std::move(action);
  observe(object, std::move(o));
}

void ZKKVOController::observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options,
                                    void* context) {
  auto o = makeObservation(weakSelfAs<ZKKVOController>(), keyPath, options, ZKKVOControllerObservation::Kind::Context);
  o->context = context;
  observe(object, std::move(o));
}

void ZKKVOController::observeObject(NSObject* object, const std::vector<std::string>& keyPaths,
                                    NSKeyValueObservingOptions options, const ZKKVOBlock& block) {
  // Each key path gets its own observation with its own copy of the block, so they can be
  // cancelled one by one. A path repeated in the list only causes a warning.
  for (const std::string& keyPath : keyPaths) observeObject(object, keyPath, options, block);
}

void ZKKVOController::observeObject(NSObject* object, const std::vector<std::string>& keyPaths,
                                    NSKeyValueObservingOptions options, const ZKKVOAction& action) {
  for (const std::string& keyPath : keyPaths) observeObject(object, keyPath, options, action);
}

void ZKKVOController::observeObject(NSObject* object, const std::vector<std::string>& keyPaths,
                                    NSKeyValueObservingOptions options, void* context) {
  for (const std::string& keyPath : keyPaths) observeObject(object, keyPath, options, context);
}

void ZKKVOController::cancelObservingObject(NSObject* object, const std::string& keyPath) {
  Ref<ZKKVOControllerObservation> stored;
  {
    ZKHandoffLockGuard guard(_handoffLock);
    ObservationSet* set = setFor(object, false, nullptr);
    if (set) {
      if (auto it = set->find(keyPath); it != set->end()) {
        // Moved out before the erase so the observation outlives its set entry; the trampoline
        // needs its address and key path below.
        stored = std::move(it->second);
        set->erase(it);
        // Removing the last key path drops the whole entry, and with it the strong reference to an
        // object this controller retained.
        if (set->empty()) removeSetFor(object);
      }
    }
  }
  if (!stored) {
    // A throwaway observation, never registered, built just to word the warning in the same form
    // as the duplicate warning in observe.
    return logWarning("Observation \"%s\" does not exist.",
                      ZKKVOControllerObservation(Weak<ZKKVOController>(), keyPath, 0).description());
  }
  ZKKVOControllerTrampoline::sharedTrampoline()->cancelObservingObject(object, {stored});
}

void ZKKVOController::cancelObservingObject(NSObject* object, const std::vector<std::string>& keyPaths) {
  for (const std::string& keyPath : keyPaths) cancelObservingObject(object, keyPath);
}

void ZKKVOController::cancelObservingObject(NSObject* object) {
  std::vector<Ref<ZKKVOControllerObservation>> observations;
  bool found = false;
  {
    ZKHandoffLockGuard guard(_handoffLock);
    if (ObservationSet* set = setFor(object, false, nullptr)) {
      found = true;
      // The references are copied first, since removeSetFor destroys the set and would otherwise
      // free the observations before they are unregistered.
      for (auto& [keyPath, o] : *set) observations.push_back(o);
      removeSetFor(object);
    }
  }
  if (!found || observations.empty()) return logWarning("Observation for \"%s\" does not exist.", describeObject(object));
  ZKKVOControllerTrampoline::sharedTrampoline()->cancelObservingObject(object, observations);
}

// Takes both stores away under the lock and unregisters from the local copies. A second call finds
// them empty and does nothing, without a warning, and the controller can observe again afterwards.
void ZKKVOController::cancelObservingAllObjects() {
  std::unique_ptr<ObservationSet> cyclic;
  std::unordered_map<const NSObject*, ObservedObject> map;
  {
    ZKHandoffLockGuard guard(_handoffLock);
    cyclic = std::move(_cyclicObservations);
    map.swap(_mapTable);
  }
  ZKKVOControllerTrampoline* trampoline = ZKKVOControllerTrampoline::sharedTrampoline();
  auto values = [](const ObservationSet& set) {
    std::vector<Ref<ZKKVOControllerObservation>> list;
    for (const auto& [keyPath, o] : set) list.push_back(o);
    return list;
  };
  if (cyclic && !cyclic->empty()) trampoline->cancelObservingObject(_unsafeUnretainedObserver, values(*cyclic));
  for (auto& [address, entry] : map) {
    if (entry.observations.empty()) continue;
    Ref<NSObject> hold;
    // For an object that has died, get returns nullptr and the trampoline merely forgets the
    // observations. A living one is kept alive by hold or by its entry while it is unregistered.
    trampoline->cancelObservingObject(entry.get(address, hold), values(entry.observations));
  }
}

// --- The lazily made controller of any object --------------------------------

namespace {

// Holds the owning reference to each controller. The controller does not retain its observer, so
// this table does not prolong the observer's life.
struct ControllerTable {
  std::mutex mutex;
  std::unordered_map<const NSObject*, Ref<ZKKVOController>> controllers;
};

ControllerTable& controllerTable() {
  static auto* table = new ControllerTable;  // objects may die during exit
  return *table;
}

Ref<ZKKVOController> loadedController(const NSObject* receiver) {
  ControllerTable& table = controllerTable();
  std::lock_guard lock(table.mutex);
  auto it = table.controllers.find(receiver);
  return it == table.controllers.end() ? nullptr : it->second;
}

}  // namespace

Ref<ZKKVOController> zk_KVOController(NSObject* receiver) {
  if (!receiver) return nullptr;
  // The per-object lock spans the check, the creation and the handler, so two threads asking first
  // at once share one controller and one handler. The table's mutex is taken only briefly, leaving
  // it free while the receiver's customizing methods run.
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(receiver));
  if (Ref<ZKKVOController> controller = loadedController(receiver)) return controller;
  auto* customizing = dynamic_cast<ZKKVOControllerCustomizing*>(receiver);
  ZKKVOControllerOptions options =
      customizing ? customizing->zk_KVOControllerOptions() : ZKKVOControllerOptionRetainsObservedObjects;
  Ref<ZKKVOController> controller = customizing ? customizing->zk_makeKVOController(receiver, options)
                                                : std::make_shared<ZKKVOController>(receiver, options);
  {
    ControllerTable& table = controllerTable();
    std::lock_guard lock(table.mutex);
    table.controllers[receiver] = controller;
  }
  // The controller lives exactly as long as its observer.
  receiver->addDeallocationHandler([receiver] {
    // The handler holds receiver as a plain address and uses it just as a table key; capturing a
    // Ref would stop the receiver from ever being deallocated.
    Ref<ZKKVOController> dying;
    {
      ControllerTable& table = controllerTable();
      std::lock_guard lock(table.mutex);
      auto it = table.controllers.find(receiver);
      if (it == table.controllers.end()) return;
      dying = std::move(it->second);
      table.controllers.erase(it);
    }
    // Released outside the table's lock: it cancels its observations now.
  });
  return controller;
}

// Never creates a controller. Taking the same per-object lock as zk_KVOController makes it wait
// for a creation in progress instead of missing it.
Ref<ZKKVOController> zk_KVOControllerIfLoaded(const NSObject* receiver) {
  if (!receiver) return nullptr;
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(receiver));
  return loadedController(receiver);
}

// A receiver that never had a controller has nothing to cancel, so this and the overloads below
// return without creating one or logging a warning.
void zk_cancelObservingObject(NSObject* receiver, NSObject* object, const std::string& keyPath) {
  if (Ref<ZKKVOController> controller = zk_KVOControllerIfLoaded(receiver)) controller->cancelObservingObject(object, keyPath);
}

void zk_cancelObservingObject(NSObject* receiver, NSObject* object, const std::vector<std::string>& keyPaths) {
  if (Ref<ZKKVOController> controller = zk_KVOControllerIfLoaded(receiver))
    controller->cancelObservingObject(object, keyPaths);
}

void zk_cancelObservingObject(NSObject* receiver, NSObject* object) {
  if (Ref<ZKKVOController> controller = zk_KVOControllerIfLoaded(receiver)) controller->cancelObservingObject(object);
}

// Only the observations go; the controller stays in the table, and zk_KVOController returns the
// same one next time.
void zk_cancelObservingAllObjects(NSObject* receiver) {
  if (Ref<ZKKVOController> controller = zk_KVOControllerIfLoaded(receiver)) controller->cancelObservingAllObjects();
}
