#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <typeindex>
#include <vector>

#include "platform/foundation/NSObject.h"

class LXReaderContext;
class LXReaderRequest;

// The same values for a request and its operation.
enum LXReaderRequestState : uint64_t {
  LXReaderRequestStateRunning = 0,  // from creation
  LXReaderRequestStateCompleted = 1,
  LXReaderRequestStateCancelled = 2,
  LXReaderRequestStateFailed = 3,
};

// Hears how a request ended, once, on the main thread. Every method is optional.
class LXReaderRequestObserver {
 public:
  virtual ~LXReaderRequestObserver() = default;
  virtual void readerRequestDidComplete(LXReaderRequest&) {}
  virtual void readerRequestDidCancel(LXReaderRequest&) {}
  virtual void readerRequestDidFail(LXReaderRequest&) {}
};

// The work of one request: asynchronous, started by its request on the next
// main run-loop turn after the request was made, ended by setting an end state
// from any thread. A concrete request has its own operation.
class LXReaderRequestOperation : public NSObject {
 public:
  explicit LXReaderRequestOperation(const Ref<LXReaderRequest>& request);

  // Starts the work; every concrete operation overrides it without calling this one.
  virtual void start();
  // Marks a running operation cancelled (state 2); a finished one ignores it.
  virtual void cancel();
  // Also true once the request has gone: the operation then cancels itself.
  bool isCancelled();
  bool isExecuting() const { return state() == LXReaderRequestStateRunning; }
  bool isFinished() const { return !isExecuting(); }

  LXReaderRequestState state() const { return static_cast<LXReaderRequestState>(state_.load()); }
  // Tells the request (and through it the observers, on main) of a new state.
  void setState(LXReaderRequestState state);
  // nullptr once the request has gone.
  Ref<LXReaderRequest> request() const { return request_.lock(); }

 private:
  Weak<LXReaderRequest> request_;
  std::atomic<uint64_t> state_{LXReaderRequestStateRunning};
  std::atomic<bool> cancelled_{false};
};

// An observable, asynchronous question about the open publication, bound to
// one reader context and owning one operation. It never restarts: asking again
// means making a new request. Observers are held weakly and told of each end
// state at most once, on the main thread. Made, observed and dropped on main.
class LXReaderRequest : public NSObject {
 public:
  // Makes the request of class R with its operation and schedules the start.
  template <class R, class... Arguments>
  static Ref<R> create(const Ref<LXReaderContext>& context, Arguments&&... arguments) {
    auto request = std::make_shared<R>(context, std::forward<Arguments>(arguments)...);
    request->setUp();
    return request;
  }

  explicit LXReaderRequest(const Ref<LXReaderContext>& context);
  ~LXReaderRequest() override;

  Ref<LXReaderContext> context() const { return context_.lock(); }
  const Ref<LXReaderRequestOperation>& operation() const { return operation_; }
  LXReaderRequestState state() const { return operation_ ? operation_->state() : LXReaderRequestStateRunning; }
  // The observers still alive.
  std::vector<Ref<LXReaderRequestObserver>> requestObservers() const;
  size_t numberOfRequestObservers() const { return requestObservers().size(); }

  // An observer is in at most one request of a class: adding it here takes it
  // off another request of this class.
  void addRequestObserver(const Ref<LXReaderRequestObserver>& observer);
  void removeRequestObserver(const Ref<LXReaderRequestObserver>& observer);

  // Tells every observer of the state once.
  void invokeRequestObserversForState(LXReaderRequestState state);
  void invokeRequestObservers() { invokeRequestObserversForState(state()); }
  // Concrete requests send their typed callbacks first, then call this one.
  virtual void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state);

  // What the coordinator hears, on main: a state change, an observer count change.
  void setCoordinatorHooks(std::function<void()> stateDidChange, std::function<void()> observerCountDidChange);

 protected:
  // The request's operation; the base one cannot start.
  virtual Ref<LXReaderRequestOperation> makeOperation();

 private:
  friend class LXReaderRequestOperation;
  void setUp();
  // From the operation, on any thread: moves the consequences to main and waits.
  void stateDidChange();
  void observerCountDidChange();
  // The concrete class, taken once made (a destructor sees only the base).
  std::type_index requestClass() const { return requestClass_; }

  Weak<LXReaderContext> context_;
  std::type_index requestClass_{typeid(LXReaderRequest)};
  Ref<LXReaderRequestOperation> operation_;
  struct Entry {
    const void* identity;
    Weak<LXReaderRequestObserver> observer;
  };
  std::vector<Entry> observers_;
  uint64_t invokedStates_ = 0;  // bit n: the observers were told of state n
  std::function<void()> coordinatorStateHook_;
  std::function<void()> coordinatorCountHook_;
};

// Runs the block on the main thread and returns when it has run.
void LXReaderRunOnMainAndWait(const std::function<void()>& block);
// Runs the block on a later turn of the main run loop.
void LXReaderRunOnNextMainTurn(std::function<void()> block);
