#include "app/LXKeychain.h"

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

std::optional<std::string> LXKeychain::stringForKey(const std::string& key, bool* unreadable) const {
  Value query = makeQueryForKey(key);
  query.set(kSecReturnData, true);
  Value result;
  int32_t status = SecItemCopyMatching(query, &result);
  if (unreadable) *unreadable = status == errSecIO;
  if (status != errSecSuccess || !result.isData()) return std::nullopt;
  std::string text = result.data().toString();
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

void LXKeychain::setString(const std::optional<std::string>& string, const std::string& key) {
  if (!string) {
    removeStringForKey(key);
    return;
  }
  Value data = Value(Data(*string));
  if (stringForKey(key)) {
    Value changes;
    changes.set(kSecValueData, data);
    SecItemUpdate(makeQueryForKey(key), changes);
    return;
  }
  Value attributes = makeQueryForKey(key);
  attributes.set(kSecValueData, data);
  SecItemAdd(attributes, nullptr);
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
  if (status == errSecItemNotFound) status = SecItemAdd(query, &result);
  if (status != errSecSuccess) return std::nullopt;
  const std::string* group = result[kSecAttrAccessGroup].stringIf();
  if (!group || group->empty()) return std::nullopt;
  return group->substr(0, group->find('.'));
}
