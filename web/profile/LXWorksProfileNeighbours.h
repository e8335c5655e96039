#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/LXNeighbours.h"
#include "platform/uikit/UIViewController.h"

// Services of later layers that the works pages call, found through
// LXNeighbours by class name. Each default records what it was asked and
// answers as the real service does when all goes well, so the pages run end
// to end before those layers land.

// The offer to sign in before an action that needs an account.
class LXSignInOffer : public NSObject {
 public:
  static constexpr const char* kClassName = "LXSignInOffer";
  static Ref<LXSignInOffer> shared();
  // Runs `action` once the user may do it; the default runs it at once.
  virtual void detectUserType(UIViewController& from, const std::string& actionTitle, std::function<void()> action);
  std::vector<std::string> actionTitles() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> actionTitles_;
};

// The store's cart.
class LXStoreCartManager : public NSObject {
 public:
  static constexpr const char* kClassName = "LXStoreCartManager";
  // The error message, or nullopt on success; on the main queue.
  using Completion = std::function<void(const std::optional<std::string>& errorMessage)>;
  static Ref<LXStoreCartManager> shared();
  // The default keeps the ids and answers success on the main queue.
  virtual void addCartItemWithPublicationID(uint64_t publicationID, Completion completion);
  virtual void removeCartItemWithPublicationID(uint64_t publicationID, Completion completion);
  std::vector<uint64_t> items() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint64_t> items_;
};

// Makes the purchase sheet of a works; the default is a placeholder screen
// named "LXPurchaseViewController". `didFinish` runs after a purchase.
class LXPurchaseSheetMaker : public NSObject {
 public:
  static constexpr const char* kClassName = "LXPurchaseViewController";
  static Ref<LXPurchaseSheetMaker> shared();
  virtual Ref<UIViewController> purchaseSheet(uint64_t worksID, std::function<void()> didFinish);
};

// A screen of another layer by class name: the registered one, else a
// placeholder that shows the name.
Ref<UIViewController> lx_screenOrPlaceholder(const std::string& className);
