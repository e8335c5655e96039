/*
 * Tests key-value observing on NSObject with small observed classes and observers that record what
 * they hear. A setter wraps its assignment in changeValueForKey; observers registered for that
 * key, for a key derived from it or for a key path through it are then called with a change
 * record, and the tests compare what was recorded. Further tests cover removal during delivery,
 * the end of either object's life and changes from several threads at once.
 */
#include "platform/foundation/KeyValueObserving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSObject.h"

namespace {

// Three derived properties in a chain, as a reachability object has them.
class Reachability : public NSObject {
 public:
  void setReachabilityStatus(int status) {
    // The assignment belongs inside the lambda, because the old value is read before it runs and
    // the new one after it.
    changeValueForKey("reachabilityStatus", [&] { status_ = status; });
  }
  // Announces the dependent key by hand around the base key, as some setters do.
  void setStatusAnnouncingReachable(int status) {
    willChangeValueForKey("reachable");
    setReachabilityStatus(status);
    didChangeValueForKey("reachable");
  }
  // Status 2 makes both derived keys true and status 1 only reachable, so going from 2 to 1
  // changes reachableViaWiFi while reachable stays true.
  bool reachableViaWiFi() const { return status_ == 2; }
  bool reachable() const { return reachableViaWiFi() || status_ == 1; }

  Value valueForKey(const std::string& key) const override {
    if (key == "reachabilityStatus") return status_;
    if (key == "reachableViaWiFi") return reachableViaWiFi();
    if (key == "reachable") return reachable();
    return NSObject::valueForKey(key);
  }
  // Tells the observing code which changes count as changes of a derived key; without an entry
  // here a change of the status would not reach observers of reachable.
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override {
    if (key == "reachable") return {"reachableViaWiFi", "reachabilityStatus"};
    if (key == "reachableViaWiFi") return {"reachabilityStatus"};
    return NSObject::keyPathsForValuesAffectingValueForKey(key);
  }

 private:
  int status_ = 0;
};

class Operation : public NSObject {
 public:
  void setState(int state) {
    changeValueForKey("state", [&] { state_.store(state); });
  }
  Value valueForKey(const std::string& key) const override {
    if (key == "state") return state_.load();
    return NSObject::valueForKey(key);
  }

 private:
  // Atomic because the threaded test sets it from two threads while values are read for the change
  // records.
  std::atomic<int> state_{0};
};

class Holder : public NSObject {
 public:
  void setOperation(Ref<Operation> operation) {
    changeValueForKey("_operation", [&] { operation_ = std::move(operation); });
  }
  // Hands out the object itself so that a key path can step into it: for _operation.state this
  // gives the operation, whose valueForKey then gives the state.
  Ref<NSObject> objectValueForKey(const std::string& key) const override {
    if (key == "_operation") return operation_;
    return NSObject::objectValueForKey(key);
  }
  // "busy" is derived from the state of whichever operation is held.
  Value valueForKey(const std::string& key) const override {
    if (key == "busy") return operation_ && operation_->valueForKey("state") == Value(1);
    return NSObject::valueForKey(key);
  }
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override {
    if (key == "busy") return {"_operation.state"};
    return NSObject::keyPathsForValuesAffectingValueForKey(key);
  }

 private:
  Ref<Operation> operation_;
};

// Writes each change as a line: "<path> [prior] [old=<v>] [new=<v>]".
class Recorder : public NSObject {
 public:
  std::vector<std::string> lines;
  std::vector<void*> contexts;
  std::function<void()> onChange;

  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord& change,
                              void* context) override {
    std::string line = keyPath;
    if (change.isPrior) line += " prior";
    // The values are read only when their flags say they are present, which keeps an absent value
    // apart from one that is null.
    if (change.hasOld) line += " old=" + change.oldValue.description();
    if (change.hasNew) line += " new=" + change.newValue.description();
    lines.push_back(line);
    contexts.push_back(context);
    if (onChange) onChange();
  }
};

class Counter : public NSObject {
 public:
  // Atomic since setState runs on two threads at once and the notices may arrive on either;
  // Recorder's plain vectors would not do there.
  std::atomic<int> heard{0};
  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    heard.fetch_add(1);
  }
};

using Lines = std::vector<std::string>;

TEST(KeyValueObserving, OptionsDeliverInitialPriorOldAndNewInOrder) {
  struct Case {
    const char* name;
    NSKeyValueObservingOptions options;
    Lines expected;
  } cases[] = {
      {"no options: a bare notice per change", 0, {"state"}},
      {"new", NSKeyValueObservingOptionNew, {"state new=1"}},
      {"old and new", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, {"state old=0 new=1"}},
      {"initial with new reports the current value at once",
       NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
       {"state new=0", "state new=1"}},
      {"initial without new is a bare notice", NSKeyValueObservingOptionInitial, {"state", "state"}},
      {"prior comes before the change, with the old value only",
       NSKeyValueObservingOptionPrior | NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
       {"state prior old=0", "state old=0 new=1"}},
      {"everything", 0xF, {"state new=0", "state prior old=0", "state old=0 new=1"}},
  };
  for (const Case& c : cases) {
    auto operation = std::make_shared<Operation>();
    auto recorder = std::make_shared<Recorder>();
    // With the initial option the first line is written during this call, before setState, and so
    // shows state 0.
    operation->addObserver(recorder.get(), "state", c.options, nullptr);
    operation->setState(1);
    EXPECT_EQ(recorder->lines, c.expected) << c.name;
  }
}

TEST(KeyValueObserving, DependentKeysFollowAChainOfDependencies) {
  auto reachability = std::make_shared<Reachability>();
  auto recorder = std::make_shared<Recorder>();
  auto options = NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew;
  reachability->addObserver(recorder.get(), "reachable", options, nullptr);
  reachability->addObserver(recorder.get(), "reachableViaWiFi", options, nullptr);

  reachability->setReachabilityStatus(2);
  // "reachable" depends on the status twice (directly and through
  // "reachableViaWiFi"), yet hears of the change once.
  EXPECT_EQ(recorder->lines, (Lines{"reachable old=false new=true", "reachableViaWiFi old=false new=true"}));

  recorder->lines.clear();
  // From 2 to 1: the inner change reports reachableViaWiFi, but reachable is still open and waits
  // for didChangeValueForKey. It is then reported as true to true, so an unchanged value does not
  // hold back the notice.
  reachability->setStatusAnnouncingReachable(1);
  EXPECT_EQ(recorder->lines, (Lines{"reachableViaWiFi old=true new=false", "reachable old=true new=true"}))
      << "nested announcements of one change notify once, at the outermost end";
}

TEST(KeyValueObserving, KeyPathFollowsTheObjectHeldByAProperty) {
  auto holder = std::make_shared<Holder>();
  auto first = std::make_shared<Operation>();
  auto second = std::make_shared<Operation>();
  second->setState(7);
  holder->setOperation(first);
  auto recorder = std::make_shared<Recorder>();
  holder->addObserver(recorder.get(), "_operation.state", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                      nullptr);

  first->setState(3);
  holder->setOperation(second);
  first->setState(4);  // no longer on the path
  second->setState(8);
  // Clearing the held object is a change of the path's value too, from 8 to null; after it
  // second's own changes go unheard.
  holder->setOperation(nullptr);
  second->setState(9);

  EXPECT_EQ(recorder->lines, (Lines{"_operation.state old=0 new=3", "_operation.state old=3 new=7", "_operation.state old=7 new=8",
                                    "_operation.state old=8 new=null"}));
  EXPECT_EQ(holder->valueForKeyPath("_operation.state"), Value());
  holder->setOperation(second);
  EXPECT_EQ(holder->valueForKeyPath("_operation.state"), Value(9));
  EXPECT_EQ(holder->objectValueForKeyPath("_operation"), second);
}

TEST(KeyValueObserving, DependencyOnAKeyPathFollowsTheHeldObject) {
  auto holder = std::make_shared<Holder>();
  auto first = std::make_shared<Operation>();
  auto second = std::make_shared<Operation>();
  holder->setOperation(first);
  auto recorder = std::make_shared<Recorder>();
  holder->addObserver(recorder.get(), "busy", NSKeyValueObservingOptionNew, nullptr);

  first->setState(1);
  // second is still in state 0, so swapping the operation alone turns busy from true to false.
  holder->setOperation(second);
  first->setState(0);  // no longer held
  second->setState(1);
  EXPECT_EQ(recorder->lines, (Lines{"busy new=true", "busy new=false", "busy new=true"}));
}

TEST(KeyValueObserving, RemovalInsideACallbackIsSafe) {
  auto operation = std::make_shared<Operation>();
  auto first = std::make_shared<Recorder>();
  auto second = std::make_shared<Recorder>();
  operation->addObserver(first.get(), "state", 0, nullptr);
  operation->addObserver(second.get(), "state", 0, nullptr);
  // The first observer removes the second and itself while the change is delivered.
  first->onChange = [&] {
    // second was registered after first and has not been called when it is removed, so it must
    // hear nothing, though this change had already begun.
    EXPECT_TRUE(operation->removeObserver(second.get(), "state"));
    EXPECT_TRUE(operation->removeObserver(first.get(), "state"));
  };
  operation->setState(1);
  operation->setState(2);
  EXPECT_EQ(first->lines.size(), 1u);
  EXPECT_TRUE(second->lines.empty());
  EXPECT_FALSE(operation->removeObserver(first.get(), "state"));
}

TEST(KeyValueObserving, RemovalMatchesTheContext) {
  auto operation = std::make_shared<Operation>();
  auto recorder = std::make_shared<Recorder>();
  // Contexts are told apart by address; the equal values of a and b play no part.
  int a = 0, b = 0;
  operation->addObserver(recorder.get(), "state", 0, &a);
  operation->addObserver(recorder.get(), "state", 0, &b);
  // Takes away only the registration made with &a, though observer and key are the same for both.
  // A second try finds nothing and returns false.
  EXPECT_TRUE(operation->removeObserver(recorder.get(), "state", &a));
  EXPECT_FALSE(operation->removeObserver(recorder.get(), "state", &a));
  operation->setState(1);
  EXPECT_EQ(recorder->contexts, (std::vector<void*>{&b}));
}

TEST(KeyValueObserving, ObservationsEndWithTheObservedObject) {
  auto holder = std::make_shared<Holder>();
  auto operation = std::make_shared<Operation>();
  holder->setOperation(operation);
  auto recorder = std::make_shared<Recorder>();
  holder->addObserver(recorder.get(), "_operation.state", 0, nullptr);
  bool holderGone = false;
  holder->addDeallocationHandler([&] { holderGone = true; });
  uint64_t cancelled = operation->addDeallocationHandler([] { ADD_FAILURE() << "removed handler ran"; });
  operation->removeDeallocationHandler(cancelled);

  // Drops the last reference to the holder. The operation lives on because the test holds its own
  // reference, so the next change does happen.
  holder.reset();
  EXPECT_TRUE(holderGone);
  operation->setState(5);  // the path's watch on the operation went with the holder
  EXPECT_TRUE(recorder->lines.empty());
}

TEST(KeyValueObserving, ADeadObserverIsSkipped) {
  auto operation = std::make_shared<Operation>();
  auto recorder = std::make_shared<Recorder>();
  operation->addObserver(recorder.get(), "state", 0, nullptr);
  recorder.reset();
  operation->setState(1);  // would touch freed memory if the observer were called
}

TEST(KeyValueObserving, ChangesOnManyThreadsWhileObserversComeAndGo) {
  auto operation = std::make_shared<Operation>();
  auto stable = std::make_shared<Counter>();
  operation->addObserver(stable.get(), "state", NSKeyValueObservingOptionNew, nullptr);

  constexpr int kChanges = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      // Both threads store the same numbers and may repeat a value, yet each call counts as a
      // change.
      for (int i = 0; i < kChanges; ++i) operation->setState(i);
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kChanges; ++i) {
      // Freed at the end of each turn, right after its removal, while the other threads may still
      // be delivering a change.
      auto transient = std::make_shared<Counter>();
      operation->addObserver(transient.get(), "state", NSKeyValueObservingOptionOld, nullptr);
      operation->removeObserver(transient.get(), "state");
    }
  });
  for (auto& t : threads) t.join();
  // Read after the joins, when no setter is still running: 2 threads times 500 calls must give
  // 1000 notices, whatever the third thread added and removed meanwhile.
  EXPECT_EQ(stable->heard.load(), 2 * kChanges);
}

}  // namespace
