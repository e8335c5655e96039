#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NSObject.h"

class ZKKVOControllerObservation;

// Controller options (bits).
using ZKKVOControllerOptions = uint64_t;
// Observed objects are held strongly; without it, weakly.
inline constexpr ZKKVOControllerOptions ZKKVOControllerOptionRetainsObservedObjects = 1;
// Every callback runs on the main thread: at once when the change happens there,
// else synchronously through the main queue while the changing thread waits. A
// main thread that waits for such a worker must keep its run loop turning
// (pumpMainUntil) or run the work itself (a sync dispatch to a background queue
// runs on the calling thread); blocking it outright would deadlock.
inline constexpr ZKKVOControllerOptions ZKKVOControllerOptionInvokesOnMainThread = 2;

// A callback as a block: (observer, observed object, key path, change). The
// observer is nullptr once it is gone.
using ZKKVOBlock = std::function<void(NSObject* observer, NSObject* object, const std::string& keyPath,
                                      const NSKeyValueChangeRecord& change)>;

// A callback as an action method of the observer's class, taking nothing; the
// change; the change and the object; or the change, the object and the key path.
// It is called only while the observer lives and is of that class.
struct ZKKVOAction {
  std::function<void(NSObject* observer, const NSKeyValueChangeRecord& change, NSObject* object,
                     const std::string& keyPath)>
      call;

  template <class C>
  ZKKVOAction(void (C::*method)()) : call(bind<C>(method, [](C* o, auto m, auto&, auto*, auto&) { (o->*m)(); })) {}
  template <class C>
  ZKKVOAction(void (C::*method)(const NSKeyValueChangeRecord&))
      : call(bind<C>(method, [](C* o, auto m, auto& change, auto*, auto&) { (o->*m)(change); })) {}
  template <class C>
  ZKKVOAction(void (C::*method)(const NSKeyValueChangeRecord&, NSObject*))
      : call(bind<C>(method, [](C* o, auto m, auto& change, auto* object, auto&) { (o->*m)(change, object); })) {}
  template <class C>
  ZKKVOAction(void (C::*method)(const NSKeyValueChangeRecord&, NSObject*, const std::string&))
      : call(bind<C>(method, [](C* o, auto m, auto& change, auto* object, auto& keyPath) {
          (o->*m)(change, object, keyPath);
        })) {}

 private:
  template <class C, class M, class Invoke>
  static auto bind(M method, Invoke invoke) {
    return [method, invoke](NSObject* observer, const NSKeyValueChangeRecord& change, NSObject* object,
                            const std::string& keyPath) {
      if (C* typed = dynamic_cast<C*>(observer)) invoke(typed, method, change, object, keyPath);
    };
  }
};

// Key-value observation owned by the observer. One shared trampoline is the only
// observer registered with the observed objects; each change goes to a block, an
// action of the observer, or the observer's own observeValueForKeyPath with a
// context. When the controller goes, every observation it made is removed, so
// registrations never need balancing by hand. One observation per observed
// object and key path: a second one is refused with a warning. Made with
// std::make_shared; the observer may be any object, owned by a Ref or not.
class ZKKVOController : public NSObject {
 public:
  explicit ZKKVOController(NSObject* observer,
                           ZKKVOControllerOptions options = ZKKVOControllerOptionRetainsObservedObjects);
  ~ZKKVOController() override;

  // The observer, or nullptr once it is gone.
  Ref<NSObject> observer() const;
  ZKKVOControllerOptions options() const { return options_; }

  void observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options, ZKKVOBlock block);
  void observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options,
                     ZKKVOAction action);
  void observeObject(NSObject* object, const std::string& keyPath, NSKeyValueObservingOptions options, void* context);
  // The same for each key path, in order.
  void observeObject(NSObject* object, const std::vector<std::string>& keyPaths, NSKeyValueObservingOptions options,
                     const ZKKVOBlock& block);
  void observeObject(NSObject* object, const std::vector<std::string>& keyPaths, NSKeyValueObservingOptions options,
                     const ZKKVOAction& action);
  void observeObject(NSObject* object, const std::vector<std::string>& keyPaths, NSKeyValueObservingOptions options,
                     void* context);

  void cancelObservingObject(NSObject* object, const std::string& keyPath);
  void cancelObservingObject(NSObject* object, const std::vector<std::string>& keyPaths);
  // Every observation of one object.
  void cancelObservingObject(NSObject* object);
  void cancelObservingAllObjects();

 private:
  friend class ZKKVOControllerObservation;
  using ObservationSet = std::map<std::string, Ref<ZKKVOControllerObservation>, std::less<>>;
  // An observed object as the controller holds it: strongly, weakly, or (for an
  // object not owned by a Ref) by address only.
  struct ObservedObject {
    Ref<NSObject> strong;
    Weak<NSObject> weak;
    bool owned = false;
    ObservationSet observations;
    // The object when it is still there; `hold` keeps it alive meanwhile.
    NSObject* get(const NSObject* address, Ref<NSObject>& hold) const;
  };

  void observe(NSObject* object, Ref<ZKKVOControllerObservation> observation);
  // The set of the object (the observer's own set for the observer), or nullptr.
  // Under the lock.
  ObservationSet* setFor(const NSObject* object, bool create, NSObject* objectForEntry);
  void removeSetFor(const NSObject* object);
  // The observer to hand to callbacks: nullptr when gone.
  Ref<NSObject> observerForCallback(NSObject** raw) const;

  NSObject* const _unsafeUnretainedObserver;  // identity only
  const Weak<NSObject> _observer;
  const bool observerOwned_;
  const ZKKVOControllerOptions options_;

  ZKHandoffLock _handoffLock{0};  // guards the two tables below
  std::unique_ptr<ObservationSet> _cyclicObservations;
  std::unordered_map<const NSObject*, ObservedObject> _mapTable;
};

// A class that wants other controller options or its own controller class for
// its lazily made controller implements this.
class ZKKVOControllerCustomizing {
 public:
  virtual ~ZKKVOControllerCustomizing() = default;
  virtual ZKKVOControllerOptions zk_KVOControllerOptions() const { return ZKKVOControllerOptionRetainsObservedObjects; }
  virtual Ref<ZKKVOController> zk_makeKVOController(NSObject* observer, ZKKVOControllerOptions options) {
    return std::make_shared<ZKKVOController>(observer, options);
  }
};

// The receiver's controller, made on first use and kept until the receiver is
// destroyed (default options: observed objects held strongly).
Ref<ZKKVOController> zk_KVOController(NSObject* receiver);
// The controller if one was made, else nullptr; never makes one.
Ref<ZKKVOController> zk_KVOControllerIfLoaded(const NSObject* receiver);

// Shortcuts through the receiver's controller. The cancel forms make no controller.
template <class Callback>
void zk_observeObject(NSObject* receiver, NSObject* object, const std::string& keyPath,
                      NSKeyValueObservingOptions options, Callback&& callback) {
  zk_KVOController(receiver)->observeObject(object, keyPath, options, std::forward<Callback>(callback));
}
template <class Callback>
void zk_observeObject(NSObject* receiver, NSObject* object, const std::vector<std::string>& keyPaths,
                      NSKeyValueObservingOptions options, Callback&& callback) {
  zk_KVOController(receiver)->observeObject(object, keyPaths, options, std::forward<Callback>(callback));
}
void zk_cancelObservingObject(NSObject* receiver, NSObject* object, const std::string& keyPath);
void zk_cancelObservingObject(NSObject* receiver, NSObject* object, const std::vector<std::string>& keyPaths);
void zk_cancelObservingObject(NSObject* receiver, NSObject* object);
void zk_cancelObservingAllObjects(NSObject* receiver);
