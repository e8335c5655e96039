/*
 * Keeps strings as generic-password items. Every item operation starts from the query of
 * makeQueryForKey, so reads, writes and removals address the same item as long as service and
 * group stay unchanged. Writes first read the key to choose between update and add.
 */
#include "app/LXKeychain.h"

#include <cerrno>

#include "platform/foundation/Unicode.h"
#include "platform/security/SecItem.h"

Ref<LXKeychain> LXKeychain::initWithServiceName(const std::string& serviceName,
                                                const std::optional<std::string>& accessGroup) {
  auto keychain = std::make_shared<LXKeychain>();
  keychain->setServiceName(serviceName);
  keychain->setAccessGroup(accessGroup);
  return keychain;
}

void LXKeychain::setAccessGroup(const std::optional<std::string>& group) {
  // Cleared before the seed lookup, so a failed lookup leaves no group rather than the previous
  // one.
  accessGroup_.reset();
  if (!group) return;
  if (auto seed = bundleSeedID()) accessGroup_ = *seed + "." + *group;
}

Value LXKeychain::makeQueryForKey(const std::string& key) const {
  Value query;
  query.set(kSecClass, kSecClassGenericPassword);
  query.set(kSecAttrService, serviceName_);
  query.set(kSecAttrAccount, key);
  if (accessGroup_) query.set(kSecAttrAccessGroup, *accessGroup_);
  return query;
}

std::optional<std::string> LXKeychain::stringForKey(const std::string& key, bool* unreadable, bool* damaged) const {
  Value query = makeQueryForKey(key);
  query.set(kSecReturnData, true);
  Value result;
  int32_t status = SecItemCopyMatching(query, &result);
  if (unreadable) *unreadable = status == errSecIO;
  // A damaged store another read of this process set aside lost the item too.
  if (damaged)
    *damaged = status == errSecDecode || (status == errSecItemNotFound && !SecKeyStoreDamagedFileKeptAside().empty());
  if (status != errSecSuccess || !result.isData()) return std::nullopt;
  std::string text = result.data().toString();
  // Bytes that are not UTF-8 read as nullopt with neither flag set.
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

StorageFault LXKeychain::setString(const std::optional<std::string>& string, const std::string& key) {
  if (!string) {
    removeStringForKey(key);
    return StorageFault::none;
  }
  Value data = Value(Data(*string));
  int32_t status = errSecSuccess;
  if (stringForKey(key)) {
    Value changes;
    changes.set(kSecValueData, data);
    status = SecItemUpdate(makeQueryForKey(key), changes);
  } else {
    Value attributes = makeQueryForKey(key);
    attributes.set(kSecValueData, data);
    status = SecItemAdd(attributes, nullptr);
  }
  if (status == errSecSuccess) return StorageFault::none;
  // errno is consulted only for an I/O status. Any other failure, or an errno that maps to no
  // fault, becomes notWritable, so a failed write never reports none.
  const StorageFault fault = status == errSecIO ? storageFaultOfErrno(errno) : StorageFault::none;
  return fault == StorageFault::none ? StorageFault::notWritable : fault;
}

void LXKeychain::removeStringForKey(const std::string& key) { SecItemDelete(makeQueryForKey(key)); }

std::optional<std::string> LXKeychain::bundleSeedID() {
  Value query;
  query.set(kSecClass, kSecClassGenericPassword);
  query.set(kSecAttrAccount, "bundleSeedID");
  query.set(kSecAttrService, "");
  query.set(kSecReturnAttributes, true);
  Value result;
  int32_t status = SecItemCopyMatching(query, &result);
  // The probe item is added with the search query itself; its request for attributes makes the add
  // fill `result` as a search would, and both paths go on alike.
  if (status == errSecItemNotFound) status = SecItemAdd(query, &result);
  if (status != errSecSuccess) return std::nullopt;
  const std::string* group = result[kSecAttrAccessGroup].stringIf();
  if (!group || group->empty()) return std::nullopt;
  // "ABCDE.shared" gives "ABCDE". Without a dot, find returns npos and the whole group is taken.
  return group->substr(0, group->find('.'));
}
