#pragma once

#include <functional>
#include <map>
#include <typeindex>

#include "reader/core/context/LXReaderContext.h"
#include "reader/core/requests/LXReaderRequest.h"

// The reader context's keeper of one live request per request class, so that
// views asking the same question of the same publication share one server
// call. A request is made when its first observer comes, and dropped when it
// ends or loses its last observer; the next observer then starts a new one.
// Main thread only.
class LXReaderRequestCoordinator : public NSObject {
 public:
  static Ref<LXReaderRequestCoordinator> initWithContext(const Ref<LXReaderContext>& context);
  explicit LXReaderRequestCoordinator(const Ref<LXReaderContext>& context) : context_(context) {}
  ~LXReaderRequestCoordinator() override;

  Ref<LXReaderContext> context() const { return context_.lock(); }

  template <class R>
  void addRequestObserver(const Ref<LXReaderRequestObserver>& observer) {
    addRequestObserver(observer, typeid(R), [](const Ref<LXReaderContext>& context) -> Ref<LXReaderRequest> {
      return LXReaderRequest::create<R>(context);
    });
  }
  template <class R>
  void removeRequestObserver(const Ref<LXReaderRequestObserver>& observer) {
    removeRequestObserver(observer, typeid(R));
  }
  // The live request of class R, or nullptr.
  template <class R>
  Ref<R> requestOfClass() const {
    auto found = requests_.find(typeid(R));
    return found == requests_.end() ? nullptr : std::static_pointer_cast<R>(found->second);
  }

  // An observer that calls the block once, at the request's first end state,
  // and is kept alive until then.
  template <class R>
  Ref<LXReaderRequestObserver> addRequestObserverUsingBlock(std::function<void(LXReaderRequest&)> block) {
    Ref<LXReaderRequestObserver> observer = makeBlockObserver(std::move(block));
    addRequestObserver<R>(observer);
    return observer;
  }

 private:
  using Factory = std::function<Ref<LXReaderRequest>(const Ref<LXReaderContext>&)>;
  void addRequestObserver(const Ref<LXReaderRequestObserver>& observer, std::type_index requestClass,
                          const Factory& make);
  void removeRequestObserver(const Ref<LXReaderRequestObserver>& observer, std::type_index requestClass);
  void finalizeRequest(std::type_index requestClass, const Ref<LXReaderRequest>& request);
  static Ref<LXReaderRequestObserver> makeBlockObserver(std::function<void(LXReaderRequest&)> block);

  Weak<LXReaderContext> context_;
  std::map<std::type_index, Ref<LXReaderRequest>> requests_;
};
