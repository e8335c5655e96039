/*
 * Makes the shelf's works contexts through a replaceable maker kept under a mutex, and retires a
 * context once and for good.
 */
#include "data/LXWorksContextProvider.h"

#include <mutex>

void LXLocalWorksContext::setObsoleted(bool obsoleted) {
  // Once obsolete, always obsolete: the shelf has forgotten this context.
  if (!obsoleted || obsoleted_.exchange(true, std::memory_order_acq_rel)) return;
  didBecomeObsolete();
}

namespace {

std::mutex& makerMutex() {
  static std::mutex mutex;
  return mutex;
}

LXWorksContextProvider::Maker& registeredMaker() {
  static LXWorksContextProvider::Maker maker;
  return maker;
}

}  // namespace

void LXWorksContextProvider::registerMaker(Maker maker) {
  std::lock_guard lock(makerMutex());
  registeredMaker() = std::move(maker);
}

Ref<LXLocalWorksContext> LXWorksContextProvider::makeContext(uint64_t worksID) {
  Maker maker;
  {
    std::lock_guard lock(makerMutex());
    // Copied so that the maker runs unlocked and may itself call registerMaker or makeContext.
    maker = registeredMaker();
  }
  if (maker) {
    if (Ref<LXLocalWorksContext> context = maker(worksID)) return context;
  }
  return std::make_shared<LXLocalWorksContext>(worksID);
}
