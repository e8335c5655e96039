/*
 * Exercises key-value observation through a controller that an observer either gets on demand from
 * the zk_ functions or that a test builds directly with chosen options. A test registers an
 * observer on a counter, changes the counter through its setters, and checks which callbacks ran
 * and with what arguments. Ownership is checked through shared_ptr use counts, and refused or
 * pointless requests through text the shared logger writes to a temporary file. The last tests
 * bring in threads: delivery on the main thread, then registration and cancelling while other
 * threads change the observed values.
 */
#include "foundation/ZKKVOController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/support/TempDir.h"

namespace {

// An object with one observable property, "count", safe to change from any thread.
class Counter : public NSObject {
 public:
  void setCount(int64_t count) {
    // The lock covers just the assignment inside the callback. valueForKey takes the same
    // non-recursive mutex, so holding it around the whole of changeValueForKey would deadlock as
    // soon as a change record or an observer reads the value on this thread.
    changeValueForKey("count", [&] {
      std::lock_guard lock(mutex_);
      count_ = count;
    });
  }
  void setLabel(const std::string& label) {
    changeValueForKey("label", [&] {
      std::lock_guard lock(mutex_);
      label_ = label;
    });
  }
  // Supplies the values that end up in change records, so a new property needs a branch here as
  // well as a setter. An unknown key yields an empty Value instead of an error.
  Value valueForKey(const std::string& key) const override {
    std::lock_guard lock(mutex_);
    if (key == "count") return count_;
    if (key == "label") return label_;
    return {};
  }

 private:
  mutable std::mutex mutex_;
  int64_t count_ = 0;
  std::string label_;
};

// An observer with action methods of every arity and its own observation method.
class Watcher : public Counter {
 public:
  void noArguments() { log.push_back("0"); }
  void withChange(const NSKeyValueChangeRecord& change) { log.push_back("1:" + change.newValue.description()); }
  void withChangeAndObject(const NSKeyValueChangeRecord&, NSObject* object) {
    log.push_back(std::string("2:") + (object == expectedObject ? "object" : "?"));
  }
  void withAll(const NSKeyValueChangeRecord&, NSObject*, const std::string& keyPath) { log.push_back("3:" + keyPath); }
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&,
                              void* context) override {
    // A wrong context shows up as a trailing question mark: "context:count" for &kContext,
    // "context:count?" for another pointer. Comparing log entries therefore checks the context
    // too.
    log.push_back("context:" + keyPath + (context == &kContext ? "" : "?"));
  }

  // The address serves as the context; the value is not read.
  static inline int kContext = 0;
  NSObject* expectedObject = nullptr;
  std::vector<std::string> log;
};

// Collects warnings of the shared logger in a file of the test's app home.
struct KVOWarningCapture {
  // Must stay ahead of file, whose initializer calls home.path(). Members are destroyed in reverse
  // order after the destructor body, so the logger lets go of the file before the home goes away.
  ScopedAppHome home;
  std::string file = home.path() + "/kvo.log";
  KVOWarningCapture() { HVKLogger::sharedLogger()->addFileWithPath(file); }
  ~KVOWarningCapture() { HVKLogger::sharedLogger()->removeFileWithPath(file); }
  std::string text() const { return readTextFile(file); }
};

constexpr NSKeyValueObservingOptions kNewAndOld = NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld;

}  // namespace

TEST(KVOController, BlockReceivesObserverObjectKeyPathAndChange) {
  auto watcher = std::make_shared<Watcher>();
  auto counter = std::make_shared<Counter>();
  std::vector<std::string> seen;
  zk_observeObject(watcher.get(), counter.get(), "count", kNewAndOld,
                   [&](NSObject* observer, NSObject* object, const std::string& keyPath, const NSKeyValueChangeRecord& c) {
                     EXPECT_EQ(observer, watcher.get());
                     EXPECT_EQ(object, counter.get());
                     seen.push_back(keyPath + " " + c.oldValue.description() + "->" + c.newValue.description());
                   });
  counter->setCount(3);
  // Changes a property that was not registered, so seen must still hold a single entry afterwards.
  counter->setLabel("ignored");
  EXPECT_EQ(seen, std::vector<std::string>{"count 0->3"});
}

TEST(KVOController, ActionsReceiveAsManyArgumentsAsTheyTake) {
  auto watcher = std::make_shared<Watcher>();
  // One counter per handler, because a second observation of "count" on the same object would be
  // refused.
  auto a = std::make_shared<Counter>(), b = std::make_shared<Counter>(), c = std::make_shared<Counter>(),
       d = std::make_shared<Counter>();
  // Has to be set before c changes, or withChangeAndObject would log "2:?".
  watcher->expectedObject = c.get();
  zk_observeObject(watcher.get(), a.get(), "count", NSKeyValueObservingOptionNew, &Watcher::noArguments);
  zk_observeObject(watcher.get(), b.get(), "count", NSKeyValueObservingOptionNew, &Watcher::withChange);
  zk_observeObject(watcher.get(), c.get(), "count", NSKeyValueObservingOptionNew, &Watcher::withChangeAndObject);
  zk_observeObject(watcher.get(), d.get(), "count", NSKeyValueObservingOptionNew, &Watcher::withAll);
  a->setCount(1);
  b->setCount(2);
  c->setCount(3);
  d->setCount(4);
  // Entries follow the order of the setter calls. "1:2" means the one-argument handler saw the new
  // value 2. The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"0", "1:2", "2:object", "3:count"}));
}

TEST(KVOController, ContextGoesToTheObserversOwnMethod) {
  auto watcher = std::make_shared<Watcher>();
  auto counter = std::make_shared<Counter>();
  // Passing a context pointer in place of a block or method routes changes to
  // observeValueForKeyPath. The log below follows the order of changes, label first, not the order
  // of this list.
  zk_observeObject(watcher.get(), counter.get(), std::vector<std::string>{"count", "label"}, 0, &Watcher::kContext);
  counter->setLabel("x");
  counter->setCount(1);
  EXPECT_EQ(watcher->log, (std::vector<std::string>{"context:label", "context:count"}));
}

TEST(KVOController, SecondObservationOfAKeyPathIsRefused) {
  KVOWarningCapture capture;
  auto watcher = std::make_shared<Watcher>();
  auto counter = std::make_shared<Counter>();
  int blockCalls = 0;
  zk_observeObject(watcher.get(), counter.get(), "count", 0,
                   [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++blockCalls; });
  // Same object and key path with a different action still counts as a duplicate. The first
  // registration stays in force, so the block runs once and noArguments never does.
  zk_observeObject(watcher.get(), counter.get(), "count", 0, &Watcher::noArguments);
  counter->setCount(1);
  EXPECT_EQ(blockCalls, 1);
  EXPECT_TRUE(watcher->log.empty());
  EXPECT_NE(capture.text().find("Observation \"<ZKKVOControllerObservation keyPath: \"count\">\" already exists."),
            std::string::npos)
      << capture.text();
}

TEST(KVOController, CancelByKeyPathEndsItAndReleasesTheObjectWithItsLastKeyPath) {
  KVOWarningCapture capture;
  auto watcher = std::make_shared<Watcher>();
  auto counter = std::make_shared<Counter>();
  int calls = 0;
  auto count = [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++calls; };
  zk_observeObject(watcher.get(), counter.get(), std::vector<std::string>{"count", "label"}, 0, count);
  // One reference is the local variable, the other the controller's. Observing two key paths adds
  // one reference for the object, not one per key path.
  EXPECT_EQ(counter.use_count(), 2);  // held strongly by default

  zk_cancelObservingObject(watcher.get(), counter.get(), "count");
  counter->setCount(1);
  EXPECT_EQ(calls, 0);
  // "label" is still observed, so the controller keeps its reference.
  EXPECT_EQ(counter.use_count(), 2);
  // Cancelling a key path that was not observed logs a warning and leaves the "label" observation
  // working, as the next change shows.
  zk_cancelObservingObject(watcher.get(), counter.get(), "never");
  EXPECT_NE(capture.text().find("Observation \"<ZKKVOControllerObservation keyPath: \"never\">\" does not exist."),
            std::string::npos);

  counter->setLabel("still observed");
  EXPECT_EQ(calls, 1);
  zk_cancelObservingObject(watcher.get(), counter.get(), "label");
  EXPECT_EQ(counter.use_count(), 1);
  counter->setLabel("no longer");
  EXPECT_EQ(calls, 1);

  // Nothing is left to cancel for this object, which is logged as well. The word "for" in the
  // expected text sets this message apart from the earlier one about a key path.
  zk_cancelObservingObject(watcher.get(), counter.get());
  EXPECT_NE(capture.text().find("Observation for \"<"), std::string::npos);
}

TEST(KVOController, ObserverDestroyedTakesItsObservationsWithIt) {
  auto counter = std::make_shared<Counter>();
  int calls = 0;
  {
    auto watcher = std::make_shared<Watcher>();
    zk_observeObject(watcher.get(), counter.get(), "count", 0,
                     [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++calls; });
    counter->setCount(1);
    EXPECT_EQ(calls, 1);
    // The strong reference belongs to the observer's controller, so it must be gone once the inner
    // scope destroys the watcher.
    EXPECT_EQ(counter.use_count(), 2);
  }
  EXPECT_EQ(counter.use_count(), 1);
  counter->setCount(2);
  EXPECT_EQ(calls, 1);
}

TEST(KVOController, WeaklyHeldObjectMayGoWhileObserved) {
  auto watcher = std::make_shared<Watcher>();
  // Options of 0 leave out the strong hold that zk_observeObject gives by default, so the use
  // count stays at 1 below.
  auto controller = std::make_shared<ZKKVOController>(watcher.get(), 0);
  int calls = 0;
  auto count = [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++calls; };
  auto counter = std::make_shared<Counter>();
  controller->observeObject(counter.get(), "count", 0, count);
  EXPECT_EQ(counter.use_count(), 1);
  counter->setCount(1);
  counter.reset();  // its registrations end with it
  EXPECT_EQ(calls, 1);

  // A new object, perhaps at the same address, starts with no observations.
  auto next = std::make_shared<Counter>();
  controller->observeObject(next.get(), "count", 0, count);
  next->setCount(2);
  EXPECT_EQ(calls, 2);
  // Destroying the controller ends its observations even though the observer and the object live
  // on.
  controller.reset();
  next->setCount(3);
  EXPECT_EQ(calls, 2);
}

TEST(KVOController, ObserverMayObserveItselfWithoutKeepingItselfAlive) {
  Weak<Watcher> weak;
  {
    auto watcher = std::make_shared<Watcher>();
    weak = watcher;
    zk_observeObject(watcher.get(), watcher.get(), "count", NSKeyValueObservingOptionNew, &Watcher::withChange);
    watcher->setCount(9);
    EXPECT_EQ(watcher->log, std::vector<std::string>{"1:9"});
  }
  // Had the strong hold applied to the observer itself, watcher and controller would keep each
  // other alive and this would fail.
  EXPECT_TRUE(weak.expired());
}

TEST(KVOController, InitialChangeArrivesDuringRegistration) {
  auto watcher = std::make_shared<Watcher>();
  auto counter = std::make_shared<Counter>();
  // Set before registration and not changed again, so the "1:5" entry can come only from the
  // initial notification.
  counter->setCount(5);
  zk_observeObject(watcher.get(), counter.get(), "count", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
                   &Watcher::withChange);
  EXPECT_EQ(watcher->log, std::vector<std::string>{"1:5"});
}

TEST(KVOController, CancellingWithoutAControllerMakesNone) {
  auto bystander = std::make_shared<NSObject>();
  zk_cancelObservingAllObjects(bystander.get());
  zk_cancelObservingObject(bystander.get(), bystander.get(), "count");
  // Must be checked before the next line, since zk_KVOController creates the controller on first
  // use.
  EXPECT_EQ(zk_KVOControllerIfLoaded(bystander.get()), nullptr);
  EXPECT_NE(zk_KVOController(bystander.get()), nullptr);
  EXPECT_EQ(zk_KVOControllerIfLoaded(bystander.get()), zk_KVOController(bystander.get()));
}

TEST(KVOController, CustomizedClassGetsItsOwnOptions) {
  struct WeakWatcher : Watcher, ZKKVOControllerCustomizing {
    ZKKVOControllerOptions zk_KVOControllerOptions() const override { return 0; }
  };
  auto watcher = std::make_shared<WeakWatcher>();
  auto counter = std::make_shared<Counter>();
  zk_observeObject(watcher.get(), counter.get(), "count", 0, &Watcher::noArguments);
  EXPECT_EQ(zk_KVOController(watcher.get())->options(), 0u);
  // With the class's options of 0 the counter is not retained; a plain Watcher would give 2 here.
  EXPECT_EQ(counter.use_count(), 1);
}

TEST(KVOController, MainThreadOptionCallsInPlaceOnTheMainThread) {
  ASSERT_TRUE(isMainThread());
  auto watcher = std::make_shared<Watcher>();
  auto controller = std::make_shared<ZKKVOController>(watcher.get(), ZKKVOControllerOptionInvokesOnMainThread);
  auto counter = std::make_shared<Counter>();
  int calls = 0;
  controller->observeObject(counter.get(), "count", 0,
                            [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++calls; });
  counter->setCount(1);
  EXPECT_EQ(calls, 1);  // before the setter returned, without a queue hop

  // Work the main thread hands to a background queue synchronously runs on the
  // main thread itself, so the callback does not wait for the main queue.
  DispatchQueue::createSerial("kvo.test")->sync([&] { counter->setCount(2); });
  EXPECT_EQ(calls, 2);
}

TEST(KVOController, MainThreadOptionHopsFromAWorkerWhileMainPumps) {
  auto watcher = std::make_shared<Watcher>();
  auto controller = std::make_shared<ZKKVOController>(watcher.get(), ZKKVOControllerOptionInvokesOnMainThread);
  auto counter = std::make_shared<Counter>();
  // Atomic because a callback that wrongly stayed on the worker would count there while the main
  // thread runs.
  std::atomic<int> onMain{0}, offMain{0};
  controller->observeObject(counter.get(), "count", 0,
                            [&](NSObject* observer, NSObject*, const std::string&, const NSKeyValueChangeRecord&) {
                              EXPECT_EQ(observer, watcher.get());
                              (isMainThread() ? onMain : offMain)++;
                            });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) counter->setCount(i);  // each waits for the main thread
    done = true;
  });
  // The main thread waits for the worker by turning its run loop, so the
  // worker's synchronous hops are served and nothing deadlocks.
  ASSERT_TRUE(pumpMainUntil([&] { return done.load(); }));
  // Joining comes after pumping: a main thread blocked in join could not serve the callbacks the
  // worker is waiting for.
  worker.join();
  EXPECT_EQ(onMain.load(), 3);
  EXPECT_EQ(offMain.load(), 0);
}

TEST(KVOController, ConcurrentChangesObservesAndCancels) {
  auto watcher = std::make_shared<Watcher>();
  auto counters = std::vector<Ref<Counter>>{std::make_shared<Counter>(), std::make_shared<Counter>()};
  std::atomic<int> calls{0};
  auto count = [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) { ++calls; };
  std::atomic<bool> stop{false};
  std::vector<std::thread> changers;
  for (const auto& counter : counters)
    changers.emplace_back([&, counter] {
      for (int i = 0; !stop; ++i) counter->setCount(i);
    });
  for (int round = 0; round < 200; ++round) {
    for (const auto& counter : counters) zk_observeObject(watcher.get(), counter.get(), "count", 0, count);
    // Even rounds cancel object by object, odd rounds all at once. Either way nothing stays
    // observed, so the next round's registrations are not refused as duplicates.
    if (round % 2) {
      zk_cancelObservingAllObjects(watcher.get());
    } else {
      for (const auto& counter : counters) zk_cancelObservingObject(watcher.get(), counter.get(), "count");
    }
  }
  stop = true;
  for (auto& t : changers) t.join();
  // Read after the joins, when no changer can still be inside a callback. The total depends on
  // timing, so the test checks just that one more change adds nothing.
  int before = calls.load();
  counters[0]->setCount(-1);
  EXPECT_EQ(calls.load(), before);
}
