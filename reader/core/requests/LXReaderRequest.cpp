/*
 * Carries a one-shot request to its end state and reports that on the main thread. setUp makes the
 * operation and queues its start; a state set on the operation from any thread passes through
 * stateDidChange to the observers, then to the coordinator's hook. The request owns its operation,
 * which refers back weakly. A process-wide map under a mutex records which request of a class each
 * observer is in.
 */
#include "reader/core/requests/LXReaderRequest.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// Which request of a class each observer is in: the zeroing references that
// the observers carry, kept beside them. Entries of requests that are gone are
// dropped with their request.
using ObserverKey = std::pair<const void*, std::type_index>;

// Never destroyed: a request that something static still holds may end
// during the exit handlers, after a static map would be gone.
std::mutex& membershipMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The key pairs observer and class, so one observer can be in a rating and a cover request at
// once, but not in two cover requests. Hold membershipMutex while using the map.
std::map<ObserverKey, Weak<LXReaderRequest>>& memberships() {
  static auto* map = new std::map<ObserverKey, Weak<LXReaderRequest>>;
  return *map;
}

}  // namespace

void LXReaderRunOnMainAndWait(const std::function<void()>& block) {
  // A sync onto the main queue from the main thread would wait for itself forever.
  if (isMainThread())
    block();
  else
    DispatchQueue::main()->sync(block);
}

void LXReaderRunOnNextMainTurn(std::function<void()> block) { DispatchQueue::main()->async(std::move(block)); }

// --- Operation ----------------------------------------------------------------

LXReaderRequestOperation::LXReaderRequestOperation(const Ref<LXReaderRequest>& request) : request_(request) {}

void LXReaderRequestOperation::start() {
  LXReaderQorLogWarning("You must implement this sucker before using it!");
  std::abort();
}

void LXReaderRequestOperation::cancel() {
  if (isFinished() || cancelled_.exchange(true)) return;
  setState(LXReaderRequestStateCancelled);
}

bool LXReaderRequestOperation::isCancelled() {
  if (cancelled_.load()) return true;
  if (request()) return false;
  // cancel ignores an operation that has already ended, so the flag is read again: one that
  // completed before its request went still answers false.
  cancel();
  return cancelled_.load();
}

void LXReaderRequestOperation::setState(LXReaderRequestState state) {
  // The state is stored before the request is told, because the request reads it back to choose
  // the callback.
  if (state_.exchange(state) == state) return;
  if (Ref<LXReaderRequest> owner = request()) owner->stateDidChange();
}

// --- Request ------------------------------------------------------------------

LXReaderRequest::LXReaderRequest(const Ref<LXReaderContext>& context) : context_(context) {}

// Kept out of the constructor, where typeid and makeOperation would see only the base class.
void LXReaderRequest::setUp() {
  requestClass_ = typeid(*this);
  operation_ = makeOperation();
  // The creator adds its first observer before any work begins.
  LXReaderRunOnNextMainTurn([operation = operation_] { operation->start(); });
}

Ref<LXReaderRequestOperation> LXReaderRequest::makeOperation() {
  return std::make_shared<LXReaderRequestOperation>(selfAs<LXReaderRequest>());
}

LXReaderRequest::~LXReaderRequest() {
  {
    std::lock_guard lock(membershipMutex());
    for (const Entry& entry : observers_) {
      auto found = memberships().find({entry.identity, requestClass()});
      // Weak references to this request have expired by now. An entry that still locks belongs to
      // another request the observer has since joined, and must stay.
      if (found != memberships().end() && found->second.expired()) memberships().erase(found);
    }
  }
  // A running operation is cancelled on the next turn; nobody hears of it.
  if (operation_ && operation_->isExecuting())
    LXReaderRunOnNextMainTurn([operation = operation_] { operation->cancel(); });
}

std::vector<Ref<LXReaderRequestObserver>> LXReaderRequest::requestObservers() const {
  std::vector<Ref<LXReaderRequestObserver>> alive;
  for (const Entry& entry : observers_)
    if (Ref<LXReaderRequestObserver> observer = entry.observer.lock()) alive.push_back(std::move(observer));
  return alive;
}

void LXReaderRequest::addRequestObserver(const Ref<LXReaderRequestObserver>& observer) {
  if (!observer) return;
  const void* identity = observer.get();
  // A dead observer's address can be reused by a new one, so an expired entry does not count as
  // present; it is erased further down.
  for (const Entry& entry : observers_)
    if (entry.identity == identity && !entry.observer.expired()) return;
  Ref<LXReaderRequest> previous;
  {
    std::lock_guard lock(membershipMutex());
    Weak<LXReaderRequest>& slot = memberships()[{identity, requestClass()}];
    previous = slot.lock();
    slot = selfAs<LXReaderRequest>();
  }
  // Called after the lock is released, since removeRequestObserver takes the same mutex. The slot
  // already names this request, so the removal there leaves it alone.
  if (previous && previous.get() != this) previous->removeRequestObserver(observer);
  std::erase_if(observers_, [&](const Entry& entry) { return entry.identity == identity; });
  observers_.push_back({identity, observer});
  observerCountDidChange();
}

void LXReaderRequest::removeRequestObserver(const Ref<LXReaderRequestObserver>& observer) {
  if (!observer) return;
  const void* identity = observer.get();
  auto found = std::find_if(observers_.begin(), observers_.end(), [&](const Entry& entry) {
    return entry.identity == identity && !entry.observer.expired();
  });
  if (found == observers_.end()) return;
  {
    std::lock_guard lock(membershipMutex());
    auto membership = memberships().find({identity, requestClass()});
    if (membership != memberships().end() && membership->second.lock().get() == this) memberships().erase(membership);
  }
  observers_.erase(found);
  observerCountDidChange();
}

void LXReaderRequest::invokeRequestObserversForState(LXReaderRequestState state) {
  // State 2 gives bit 4. The bit is set before the callbacks, so a nested or later call for the
  // same state tells nobody, not even observers added since.
  const uint64_t bit = uint64_t{1} << (state & 63);
  if (invokedStates_ & bit) return;
  invokedStates_ |= bit;
  // A snapshot: observers that leave during the callbacks do not disturb the pass.
  for (const Ref<LXReaderRequestObserver>& observer : requestObservers()) invokeRequestObserver(*observer, state);
}

void LXReaderRequest::invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) {
  switch (state) {
    case LXReaderRequestStateRunning:
      return;
    case LXReaderRequestStateCompleted:
      return observer.readerRequestDidComplete(*this);
    case LXReaderRequestStateCancelled:
      return observer.readerRequestDidCancel(*this);
    case LXReaderRequestStateFailed:
      return observer.readerRequestDidFail(*this);
  }
  ZKFatal("Unrecognized request state %lu.", static_cast<unsigned long>(state));
}

void LXReaderRequest::setCoordinatorHooks(std::function<void()> stateDidChange,
                                          std::function<void()> observerCountDidChange) {
  coordinatorStateHook_ = std::move(stateDidChange);
  coordinatorCountHook_ = std::move(observerCountDidChange);
}

void LXReaderRequest::stateDidChange() {
  // Keep this request alive while main hears of the change.
  Ref<LXReaderRequest> self = selfAs<LXReaderRequest>();
  // An operation's thread blocks here until the callbacks have run, so it must not hold a lock
  // they need.
  LXReaderRunOnMainAndWait([self] {
    self->invokeRequestObservers();
    // The hook is copied first, so it can replace the hooks while it runs.
    if (auto hook = self->coordinatorStateHook_) hook();
  });
}

void LXReaderRequest::observerCountDidChange() {
  if (auto hook = coordinatorCountHook_) hook();
}
