/*
 * Hands each observer to the stored request of its class, making and storing a request when the
 * class has none. A new request gets two hooks, one acting when it is no longer running and one
 * when it has no observers. Both end in finalizeRequest, which drops the map entry so that the
 * next observer gets a new request. Block observers take the same path, but a static set owns them
 * until they have fired.
 */
#include "reader/core/requests/LXReaderRequestCoordinator.h"

#include <mutex>
#include <set>

namespace {

// A generic observer that fires once; the shared set is what keeps it alive,
// since requests hold observers weakly.
class BlockRequestObserver : public LXReaderRequestObserver, public std::enable_shared_from_this<BlockRequestObserver> {
 public:
  explicit BlockRequestObserver(std::function<void(LXReaderRequest&)> block) : block_(std::move(block)) {}
  void readerRequestDidComplete(LXReaderRequest& request) override { fire(request); }
  void readerRequestDidCancel(LXReaderRequest& request) override { fire(request); }
  void readerRequestDidFail(LXReaderRequest& request) override { fire(request); }

  // One set for every coordinator in the process, with no lock of its own, so it relies on the
  // main thread rule.
  static std::set<Ref<BlockRequestObserver>>& live() {
    static std::set<Ref<BlockRequestObserver>> set;
    return set;
  }

 private:
  void fire(LXReaderRequest& request) {
    // An empty block is skipped, but the observer still leaves the set.
    if (block_) block_(request);
    // Released on a later turn, once the current pass of callbacks is over.
    LXReaderRunOnNextMainTurn([self = shared_from_this()] { live().erase(self); });
  }
  std::function<void(LXReaderRequest&)> block_;
};

}  // namespace

Ref<LXReaderRequestCoordinator> LXReaderRequestCoordinator::initWithContext(const Ref<LXReaderContext>& context) {
  return std::make_shared<LXReaderRequestCoordinator>(context);
}

LXReaderRequestCoordinator::~LXReaderRequestCoordinator() {
  // A request held elsewhere outlives the coordinator, so its hooks are taken away here.
  for (auto& [requestClass, request] : requests_) request->setCoordinatorHooks(nullptr, nullptr);
}

Ref<LXReaderRequestObserver> LXReaderRequestCoordinator::makeBlockObserver(std::function<void(LXReaderRequest&)> block) {
  auto observer = std::make_shared<BlockRequestObserver>(std::move(block));
  BlockRequestObserver::live().insert(observer);
  return observer;
}

void LXReaderRequestCoordinator::addRequestObserver(const Ref<LXReaderRequestObserver>& observer,
                                                    std::type_index requestClass, const Factory& make) {
  if (auto found = requests_.find(requestClass); found != requests_.end()) {
    found->second->addRequestObserver(observer);
    return;
  }
  Ref<LXReaderRequest> request = make(context());
  requests_[requestClass] = request;
  request->addRequestObserver(observer);
  // The map owns the request and the request keeps the hooks, so strong captures here would form
  // cycles that keep both objects alive.
  Weak<LXReaderRequestCoordinator> weakSelf = weakSelfAs<LXReaderRequestCoordinator>();
  Weak<LXReaderRequest> weakRequest = request;
  request->setCoordinatorHooks(
      [weakSelf, weakRequest, requestClass] {
        auto self = weakSelf.lock();
        auto live = weakRequest.lock();
        if (self && live && live->state() != LXReaderRequestStateRunning) self->finalizeRequest(requestClass, live);
      },
      [weakSelf, weakRequest, requestClass] {
        auto self = weakSelf.lock();
        auto live = weakRequest.lock();
        if (self && live && live->numberOfRequestObservers() == 0) self->finalizeRequest(requestClass, live);
      });
}

void LXReaderRequestCoordinator::removeRequestObserver(const Ref<LXReaderRequestObserver>& observer,
                                                       std::type_index requestClass) {
  auto found = requests_.find(requestClass);
  if (found == requests_.end()) return;
  // A strong copy, because the map entry behind `found` can be erased while the request is still
  // in use here.
  Ref<LXReaderRequest> request = found->second;
  const size_t before = request->numberOfRequestObservers();
  request->removeRequestObserver(observer);
  // Observers that went away without leaving are forgotten silently; a
  // request left with none ends here.
  if (request->numberOfRequestObservers() == before && before == 0) finalizeRequest(requestClass, request);
}

void LXReaderRequestCoordinator::finalizeRequest(std::type_index requestClass, const Ref<LXReaderRequest>& request) {
  auto found = requests_.find(requestClass);
  // The stored request must be this very one: a second call for the same request finds nothing to
  // do, and a late call for an old request leaves its successor in place.
  if (found == requests_.end() || found->second != request) return;
  requests_.erase(found);
  request->setCoordinatorHooks(nullptr, nullptr);
  // Kept alive until the current pass of callbacks has returned.
  LXReaderRunOnNextMainTurn([request] {});
}
