#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/SecureRandom.h"  // errSecSuccess
#include "platform/foundation/Value.h"

// The key store: generic-password items kept in one file per device user.
// Queries and attributes are dictionary Values keyed by the constants below.
// An item is identified by its class, access group, service and account (service
// and account are "" when not given). Item data is never logged.

inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassGenericPassword = "genp";
inline constexpr const char* kSecAttrAccessGroup = "agrp";
inline constexpr const char* kSecAttrService = "svce";
inline constexpr const char* kSecAttrAccount = "acct";
inline constexpr const char* kSecAttrType = "type";
inline constexpr const char* kSecValueData = "v_Data";
inline constexpr const char* kSecReturnData = "r_Data";
inline constexpr const char* kSecReturnAttributes = "r_Attributes";

inline constexpr int32_t errSecParam = -50;
inline constexpr int32_t errSecIO = -36;
inline constexpr int32_t errSecDuplicateItem = -25299;
inline constexpr int32_t errSecItemNotFound = -25300;
inline constexpr int32_t errSecMissingEntitlement = -34018;
// The store file holds no store (garbage, cut short, empty).
inline constexpr int32_t errSecDecode = -26275;

// Where the store lives and which access groups this app may use.
struct SecKeyStoreSettings {
  // The store file; "" means APP_HOME/Library/Keychains/keystore.plist. Two app
  // bundles share items by naming the same file.
  std::string path;
  // The developer prefix in front of every access group of the app.
  std::string applicationIdentifierPrefix = "QOR7H4LV1K";
  // The groups the app may read and write, besides its default group
  // "<prefix>.<main bundle identifier>", where items without a group land.
  std::vector<std::string> accessGroups = {"QOR7H4LV1K.com.halvik.HVKSharedUDID"};

  static SecKeyStoreSettings current();
  static void setCurrent(const SecKeyStoreSettings& settings);
  // The store file after defaults are applied.
  std::string storePath() const;
  // "<prefix>.<main bundle identifier>".
  std::string defaultAccessGroup() const;
};

// errSecIO: the store could not be read or written; after a failed write errno
// tells why (no space, a read-only storage). A damaged store file answers reads
// with errSecDecode; a change sets it aside ("<file>.damaged-<time>") and makes
// a sound store.

// Where a change of this process set the current store aside as damaged, ""
// when none did: the items missing since were lost with it.
std::string SecKeyStoreDamagedFileKeptAside();

// Adds the item; with kSecReturnData or kSecReturnAttributes the stored item is
// answered in `result` as SecItemCopyMatching would. errSecDuplicateItem when an
// item with the same identity exists; errSecMissingEntitlement for a group the
// app may not use.
int32_t SecItemAdd(const Value& attributes, Value* result);
// The first matching item: its data (kSecReturnData), its attributes
// (kSecReturnAttributes), or both in one dictionary (data under kSecValueData).
int32_t SecItemCopyMatching(const Value& query, Value* result);
// Applies the attributes (kSecValueData among them) to every matching item.
int32_t SecItemUpdate(const Value& query, const Value& attributesToUpdate);
// Removes every matching item.
int32_t SecItemDelete(const Value& query);
