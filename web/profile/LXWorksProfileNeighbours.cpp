/*
 * Gives the profile its sign-in, cart and purchase services, taking a registered instance where
 * there is one and otherwise one lasting default per class. The default cart keeps its ids under a
 * lock and reports success later on the main queue, while the default sign-in offer runs its
 * action straight away.
 */
#include "web/profile/LXWorksProfileNeighbours.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "web/router/LXRoutePlaceholderViewController.h"

namespace {

template <class T>
Ref<T> sharedOrDefault(const char* className) {
  // The registry is asked on each call, so a service registered late takes over from a default
  // already in use.
  if (auto registered = LXNeighbours::shared<T>(className)) return registered;
  static Ref<T> fallback = std::make_shared<T>();
  return fallback;
}

}  // namespace

Ref<LXSignInOffer> LXSignInOffer::shared() { return sharedOrDefault<LXSignInOffer>(kClassName); }

void LXSignInOffer::detectUserType(UIViewController&, const std::string& actionTitle, std::function<void()> action) {
  {
    std::lock_guard lock(mutex_);
    actionTitles_.push_back(actionTitle);
  }
  // Run after the lock is released, since the action may come back to this object and the mutex is
  // not recursive.
  if (action) action();
}

std::vector<std::string> LXSignInOffer::actionTitles() const {
  std::lock_guard lock(mutex_);
  return actionTitles_;
}

Ref<LXStoreCartManager> LXStoreCartManager::shared() { return sharedOrDefault<LXStoreCartManager>(kClassName); }

void LXStoreCartManager::addCartItemWithPublicationID(uint64_t publicationID, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    // Adding an id twice keeps one entry and still answers success.
    if (std::find(items_.begin(), items_.end(), publicationID) == items_.end()) items_.push_back(publicationID);
  }
  // Even for a caller on the main queue, the answer comes after this method has returned.
  DispatchQueue::main()->async([completion] {
    if (completion) completion(std::nullopt);
  });
}

void LXStoreCartManager::removeCartItemWithPublicationID(uint64_t publicationID, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    items_.erase(std::remove(items_.begin(), items_.end(), publicationID), items_.end());
  }
  DispatchQueue::main()->async([completion] {
    if (completion) completion(std::nullopt);
  });
}

std::vector<uint64_t> LXStoreCartManager::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

Ref<LXPurchaseSheetMaker> LXPurchaseSheetMaker::shared() { return sharedOrDefault<LXPurchaseSheetMaker>(kClassName); }

Ref<UIViewController> LXPurchaseSheetMaker::purchaseSheet(uint64_t worksID, std::function<void()>) {
  return std::make_shared<LXRoutePlaceholderViewController>(
      kClassName, "initWithPurchasable:", Value::dictionary({{"worksID", Value(static_cast<unsigned long long>(worksID))}}));
}

Ref<UIViewController> lx_screenOrPlaceholder(const std::string& className) {
  if (auto screen = LXNeighbours::make<UIViewController>(className)) return screen;
  return std::make_shared<LXRoutePlaceholderViewController>(className);
}
