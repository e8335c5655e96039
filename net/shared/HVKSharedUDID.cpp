#include "net/shared/HVKSharedUDID.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "net/shared/HVKDigest.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SecureRandom.h"
#include "platform/security/SecItem.h"
#include "platform/uikit/UIDevice.h"

namespace {

constexpr const char* kSharedGroupSuffix = "com.halvik.HVKSharedUDID";
constexpr const char* kAppAccount = "HVKSharedUDID";
constexpr const char* kMakerAccount = "com.halvik.apps.HVKSharedUDID";

// One identifier's process-wide state: the value is published through `ready`,
// so readers after the first determination take no lock.
struct Slot {
  std::mutex mutex;
  std::string value;
  std::atomic<bool> ready{false};

  template <typename Determine>
  std::string get(Determine determine) {
    if (ready.load(std::memory_order_acquire)) return value;
    std::lock_guard<std::mutex> lock(mutex);
    if (!ready.load(std::memory_order_relaxed)) {
      value = determine();
      ready.store(true, std::memory_order_release);
    }
    return value;
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex);
    ready.store(false, std::memory_order_release);
  }
};

Slot& appSlot() {
  static Slot slot;
  return slot;
}

Slot& makerSlot() {
  static Slot slot;
  return slot;
}

// The developer prefix, found from the group the probe item lands in.
std::optional<std::string> bundleSeedID() {
  Value query = Value::dictionary({{kSecClass, kSecClassGenericPassword},
                                   {kSecAttrAccount, "bundleSeedID"},
                                   {kSecAttrService, ""},
                                   {kSecReturnAttributes, true}});
  Value attributes;
  int32_t status = SecItemCopyMatching(query, &attributes);
  if (status == errSecItemNotFound) status = SecItemAdd(query, &attributes);
  const std::string* group = attributes[kSecAttrAccessGroup].stringIf();
  if (status != errSecSuccess || !group) return std::nullopt;
  return group->substr(0, group->find('.'));
}

// Without a prefix the group starts with a dot, which names no real group, so
// every read and store fails and the process works with a fresh identifier.
std::string sharedKeychainAccessGroup() { return bundleSeedID().value_or("") + "." + kSharedGroupSuffix; }

Value commonQuery(const char* account) {
  return Value::dictionary({{kSecClass, kSecClassGenericPassword},
                            {kSecAttrAccessGroup, sharedKeychainAccessGroup()},
                            {kSecAttrType, "group"},
                            {kSecAttrAccount, account}});
}

std::optional<std::string> readIdentifier(Value query) {
  query.set(kSecReturnData, true);
  Value data;
  if (SecItemCopyMatching(query, &data) != errSecSuccess || !data.isData()) return std::nullopt;
  return std::string(data.data().view());
}

bool storeIdentifier(Value query, const std::string& identifier) {
  query.set(kSecValueData, Data(identifier));
  return SecItemAdd(query, nullptr) == errSecSuccess;
}

std::string generateFreshIdentifier() {
  std::string digest = hvk_md5(NSUUID().UUIDString());
  char random[9];
  std::snprintf(random, sizeof random, "%08" PRIx32, arc4random());
  return digest + random;
}

Value appQuery() {
  Value query = commonQuery(kAppAccount);
  query.set(kSecAttrService, NSBundle::mainBundle()->bundleIdentifier());
  return query;
}

std::string determine(const Value& query) {
  if (std::optional<std::string> stored = readIdentifier(query)) return *stored;
  std::string fresh = generateFreshIdentifier();
  storeIdentifier(query, fresh);  // a failed store keeps the identifier for this process only
  return fresh;
}

}  // namespace

std::string HVKSharedUDID::sharedUDID() {
  return appSlot().get([] { return determine(appQuery()); });
}

std::string HVKSharedUDID::sharedUDIDForHalvikApplications() {
  return makerSlot().get([] { return determine(commonQuery(kMakerAccount)); });
}

std::optional<std::string> HVKSharedUDID::identifierForVendor() {
  std::optional<NSUUID> identifier = UIDevice::currentDevice()->identifierForVendor();
  if (!identifier) return std::nullopt;
  return identifier->UUIDString();
}

void HVKSharedUDID::resetCachedIdentifiersForTesting() {
  appSlot().reset();
  makerSlot().reset();
}
