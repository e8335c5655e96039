/*
 * Holds one process-wide factory behind a mutex and runs it on request.
 */
#include "app/LXUserRuntime.h"

#include <mutex>

namespace {

std::mutex makerMutex;

LXUserRuntime::Maker& registeredMaker() {
  static LXUserRuntime::Maker maker;
  return maker;
}

}  // namespace

void LXUserRuntime::registerMaker(Maker maker) {
  std::lock_guard lock(makerMutex);
  registeredMaker() = std::move(maker);
}

Ref<LXUserRuntime> LXUserRuntime::make(const Ref<LXAppContext>& context) {
  // Copied under the lock but called after its release, so a maker may itself call back into this
  // class without deadlocking.
  Maker maker;
  {
    std::lock_guard lock(makerMutex);
    maker = registeredMaker();
  }
  return maker ? maker(context) : nullptr;
}
