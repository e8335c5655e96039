/*
 * Fetches the credit balance through the session the registered provider returns, keeps the last
 * number and announces it. The reply handler stores the value before it posts, so an observer that
 * calls balance() finds a number there.
 */
#include "app/LXCreditManager.h"

#include "app/LXAPISession.h"
#include "app/LXNeighbours.h"
#include "platform/foundation/NSNotificationCenter.h"

Ref<LXCreditManager> LXCreditManager::defaultManager() {
  return LXNeighbours::shared<LXCreditManager>(kClassName);
}

void LXCreditManager::setSessionProvider(std::function<Ref<LXAPISession>()> provider) {
  std::lock_guard lock(mutex_);
  sessionProvider_ = std::move(provider);
}

std::optional<uint64_t> LXCreditManager::balance() const {
  std::lock_guard lock(mutex_);
  return balance_;
}

Ref<LXAPISession> LXCreditManager::currentSession() const {
  std::function<Ref<LXAPISession>()> provider;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the provider runs without the lock: std::mutex is not recursive, and a
    // provider calling back into this object would deadlock.
    provider = sessionProvider_;
  }
  return provider ? provider() : nullptr;
}

void LXCreditManager::refreshBalance() {
  Ref<LXAPISession> session = currentSession();
  if (!session) return;
  Weak<LXCreditManager> weakSelf = std::static_pointer_cast<LXCreditManager>(shared_from_this());
  session->GET(
      "credit", Value(),
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        const Value* left = reply.find("balance");
        // A reply without a numeric balance keeps the old value and posts nothing.
        if (!self || !left || !left->isNumber()) return;
        {
          // The lock ends with this block, before observers run.
          std::lock_guard lock(self->mutex_);
          self->balance_ = left->asUInt64();
        }
        NSNotificationCenter::defaultCenter()->postNotificationName(
            LXCreditManagerBalanceDidUpdateNotification, nullptr,
            Value::dictionary({{"balance", left->asUInt64()}}));
      },
      nullptr);
}
