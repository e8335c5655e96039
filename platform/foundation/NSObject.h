#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/KeyValueObserving.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

class KeyValueObservationTable;

// Base of the app's, the kit's and the platform's reference-counted classes.
// Objects are always owned through Ref<T>, so an object can hand out strong and
// weak references to itself.
//
// Every object can be observed: a class announces changes of its observable
// properties with willChangeValueForKey/didChangeValueForKey (or
// changeValueForKey around the assignment) and exposes their values through
// valueForKey (loose values) and objectValueForKey (object-valued properties,
// which dotted key paths follow). Observers are called on the changing thread.
// An object that nobody observes pays one pointer and one load per announcement.
class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  virtual ~NSObject();
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  // A strong reference to this object as its own class; only valid while some
  // Ref already owns it.
  template <class T>
  Ref<T> selfAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  Weak<T> weakSelfAs() {
    return selfAs<T>();
  }

  // --- Reading properties by name -------------------------------------------

  // The value of an observable property; null for unknown keys.
  virtual Value valueForKey(const std::string& key) const;
  // The object held by an object-valued property; nullptr for unknown keys.
  virtual Ref<NSObject> objectValueForKey(const std::string& key) const;
  // Keys (or dotted key paths of this object) whose changes change `key` too,
  // such as "fractionCompleted" following "completedUnitCount". Dependencies
  // chain: a key listed here may have dependencies of its own.
  virtual std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const;

  // valueForKey / objectValueForKey at the end of a dotted path through
  // object-valued properties; null when an object on the way is missing.
  Value valueForKeyPath(std::string_view keyPath) const;
  Ref<NSObject> objectValueForKeyPath(std::string_view keyPath) const;

  // --- Announcing changes ---------------------------------------------------

  // Brackets one change of `key` on the calling thread; pairs may nest.
  void willChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key);
  // Runs `change` (the assignment) between the two announcements.
  template <class F>
  void changeValueForKey(std::string_view key, F&& change) {
    willChangeValueForKey(key);
    std::forward<F>(change)();
    didChangeValueForKey(key);
  }

  // --- Observing ------------------------------------------------------------

  // Registers `observer` for changes of `keyPath` of this object. The observer
  // is not retained: when it is owned by a Ref it is held weakly and a dead
  // observer is skipped, otherwise it must unregister before it goes. The
  // registration ends when this object dies.
  void addObserver(NSObject* observer, std::string_view keyPath, NSKeyValueObservingOptions options,
                   void* context);
  // Removes the most recent matching registration; false when there is none.
  // Safe inside an observer callback: a removed registration is not called again.
  bool removeObserver(NSObject* observer, std::string_view keyPath, void* context);
  // The same, whatever the context.
  bool removeObserver(NSObject* observer, std::string_view keyPath);

  // Called for each change of a key path this object observes. `object` is the
  // observed object.
  virtual void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                      const NSKeyValueChangeRecord& change, void* context);

  // --- Lifetime -------------------------------------------------------------

  // Calls `handler` when this object is destroyed (after its subclasses are
  // gone, so the handler must not touch it), on the destroying thread. Returns
  // a token for removeDeallocationHandler.
  uint64_t addDeallocationHandler(std::function<void()> handler);
  void removeDeallocationHandler(uint64_t token);

 private:
  friend class KeyValueObservationTable;
  // Created on the first registration; guarded by the observation lock.
  std::atomic<KeyValueObservationTable*> observationTable_{nullptr};
};
