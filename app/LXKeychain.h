#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/StorageFault.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

// Short strings (session tokens) kept as generic-password items of the key store,
// under one service name and one access group qualified with the bundle seed
// identifier. Failures are not reported: reads give nullopt, failed writes leave
// the store as it was. Item data never reaches a log.
class LXKeychain : public NSObject {
 public:
  static Ref<LXKeychain> initWithServiceName(const std::string& serviceName,
                                             const std::optional<std::string>& accessGroup);

  const std::string& serviceName() const { return serviceName_; }
  void setServiceName(const std::string& serviceName) { serviceName_ = serviceName; }
  const std::optional<std::string>& accessGroup() const { return accessGroup_; }
  // Stores "<bundle seed>.<group>"; without a seed (or a group) items carry no group.
  void setAccessGroup(const std::optional<std::string>& group);

  // The stored string; nullopt for a missing item, and also when the key store
  // could not be read, or is damaged, which `unreadable` and `damaged` then tell apart.
  std::optional<std::string> stringForKey(const std::string& key, bool* unreadable = nullptr,
                                          bool* damaged = nullptr) const;
  // Updates the item when it exists, else adds it; nullopt removes it. Why
  // the key store did not take the string (none when it did).
  StorageFault setString(const std::optional<std::string>& string, const std::string& key);
  void removeStringForKey(const std::string& key);
  // Class, service, account and (when set) access group of the item under `key`.
  Value makeQueryForKey(const std::string& key) const;

  // The seed prefixed to every access group of the app, found through a probe item
  // (account "bundleSeedID", service ""), made on first use.
  static std::optional<std::string> bundleSeedID();

 private:
  std::string serviceName_;
  std::optional<std::string> accessGroup_;
};
