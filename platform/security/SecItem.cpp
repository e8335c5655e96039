/*
 * Keeps password items in one property-list file and answers add, copy, update and delete on it.
 * Each call takes a snapshot of the settings in an Access, locks the store's path, reads the whole
 * item array and works on it in memory. A change then writes the whole array back, holding the
 * lock from its read to its write so that no other change slips in between. The settings and the
 * record of a damaged file are process-wide and share one mutex.
 */
#include "platform/security/SecItem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/StorageFault.h"

namespace {

// Guards both storedSettings and damagedFileKeptAside. It is not recursive, so code that holds it
// must not call SecKeyStoreSettings::current().
std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

SecKeyStoreSettings& storedSettings() {
  static SecKeyStoreSettings settings;
  return settings;
}

// The type is stored and can be queried but is no part of the identity: two items that differ only
// in type are duplicates.
const char* const kIdentityKeys[] = {kSecAttrAccessGroup, kSecAttrService, kSecAttrAccount};
const char* const kAttributeKeys[] = {kSecClass, kSecAttrAccessGroup, kSecAttrService, kSecAttrAccount, kSecAttrType};

// The store a change set aside as damaged, and where it went.
std::pair<std::string, std::string>& damagedFileKeptAside() {
  static std::pair<std::string, std::string> paths;
  return paths;
}

enum class StoreRead { read, unreadable, damaged };

// The store's items: unreadable when the file cannot be read, damaged when
// what it holds is no store (garbage, cut short, empty).
StoreRead readItems(const std::string& path, Value::Array& items) {
  // Cleared first, so a failed read leaves no items of an earlier one.
  items.clear();
  // A missing file is an empty store, which lets the first add create it. Any other failure must
  // not pass for empty, or a change would write over items it could not see.
  if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT ? StoreRead::read : StoreRead::unreadable;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return StoreRead::unreadable;
  Value store = NSPropertyListSerialization::propertyListWithData(Data(std::move(bytes)));
  // An empty "items" array is still a sound store; only an absent one or another kind of value
  // counts as damage.
  if (!store["items"].isArray()) return StoreRead::damaged;
  for (const Value& item : store["items"].arrayItems())
    if (item.isDictionary()) items.push_back(item);
  return StoreRead::read;
}

// For a change: a damaged store goes aside, nothing of it lost, and the change
// starts a sound one; false when the store cannot be read or set aside.
bool readItemsToChange(const std::string& path, Value::Array& items) {
  switch (readItems(path, items)) {
    case StoreRead::read:
      return true;
    case StoreRead::unreadable:
      return false;
    case StoreRead::damaged:
      break;
  }
  const std::string aside = keepDamagedFileAside(path);
  // Going on without the copy would let the coming write replace the damaged file. On success
  // `items` is still empty, as readItems reports damage before it adds any item.
  if (aside.empty()) return false;
  syslog(LOG_ERR, "key store: %s is damaged; it is kept as %s", path.c_str(), aside.c_str());
  std::lock_guard<std::mutex> lock(settingsMutex());
  damagedFileKeptAside() = {path, aside};
  return true;
}

bool writeItems(const std::string& path, const Value::Array& items) {
  Value store;
  store.set("items", Value(items));
  Data bytes = NSPropertyListSerialization::dataWithPropertyList(store, NSPropertyListBinaryFormat_v1_0);
  // No bytes means the store could not be serialized; stopping here leaves the old file as it was.
  if (bytes.size() == 0) return false;
  if (writeFileAtomically(path, bytes.bytes(), bytes.size(), 0600)) return true;
  // Saved at once, because syslog may change errno.
  const int error = errno;
  syslog(LOG_ERR, "key store: cannot write %s: %s", path.c_str(), std::strerror(error));
  // The caller names the cause from it.
  errno = error;
  return false;
}

// Absent and non-string attributes both read as "", so an item without a service has the same
// identity as one whose service is "".
std::string stringAttribute(const Value& dictionary, const char* key) {
  const std::string* text = dictionary[key].stringIf();
  return text ? *text : std::string();
}

// The members are initialized in the order they are declared, so `settings` must stay first: the
// other two are derived from it. A setCurrent during a call changes neither its path nor its
// groups.
struct Access {
  SecKeyStoreSettings settings = SecKeyStoreSettings::current();
  std::string path = settings.storePath();
  std::string defaultGroup = settings.defaultAccessGroup();

  bool allows(const std::string& group) const {
    if (group == defaultGroup) return true;
    for (const std::string& allowed : settings.accessGroups)
      if (allowed == group) return true;
    return false;
  }

  // Whether the stored item answers the query: every attribute the query names is
  // equal, and the item's group is one this app may see.
  bool matches(const Value& item, const Value& query) const {
    // Tested before the query's own attributes, so a query that names no group, or one outside the
    // app's groups, passes over foreign items as if they were not there.
    if (!allows(stringAttribute(item, kSecAttrAccessGroup))) return false;
    for (const char* key : kAttributeKeys) {
      const Value* wanted = query.find(key);
      if (!wanted) continue;
      const Value* have = item.find(key);
      // An attribute the item lacks equals only a wanted "". For an item without a type, a query
      // for type "" matches and one for type "a" does not.
      if (have ? !(*have == *wanted) : !(wanted->isString() && wanted->string().empty())) return false;
    }
    return true;
  }
};

bool sameIdentity(const Value& a, const Value& b) {
  for (const char* key : kIdentityKeys)
    if (stringAttribute(a, key) != stringAttribute(b, key)) return false;
  return true;
}

// Each of the four item calls starts with this test, so a wrong class is refused before the file
// is touched.
bool isGenericPassword(const Value& query) {
  return query.isDictionary() && query[kSecClass] == Value(kSecClassGenericPassword);
}

// Data alone comes back bare, as empty Data when the item has none. Any other combination gives a
// dictionary, even when neither flag is set, which SecItemCopyMatching allows and SecItemAdd rules
// out with wantsAnswer.
Value answer(const Value& item, const Value& query) {
  bool wantsData = query[kSecReturnData].asBool();
  bool wantsAttributes = query[kSecReturnAttributes].asBool();
  if (wantsData && !wantsAttributes) return item[kSecValueData].isData() ? item[kSecValueData] : Value(Data());
  Value attributes;
  for (const char* key : kAttributeKeys)
    if (const Value* value = item.find(key)) attributes.set(key, *value);
  if (wantsData) attributes.set(kSecValueData, item[kSecValueData]);
  return attributes;
}

bool wantsAnswer(const Value& query) { return query[kSecReturnData].asBool() || query[kSecReturnAttributes].asBool(); }

}  // namespace

std::string SecKeyStoreDamagedFileKeptAside() {
  // Worked out before the lock is taken, since current() takes the same mutex. A record made for
  // another store path answers "".
  const std::string store = SecKeyStoreSettings::current().storePath();
  std::lock_guard<std::mutex> lock(settingsMutex());
  const auto& [damaged, aside] = damagedFileKeptAside();
  return damaged == store ? aside : std::string();
}

SecKeyStoreSettings SecKeyStoreSettings::current() {
  std::lock_guard<std::mutex> lock(settingsMutex());
  return storedSettings();
}

void SecKeyStoreSettings::setCurrent(const SecKeyStoreSettings& settings) {
  std::lock_guard<std::mutex> lock(settingsMutex());
  storedSettings() = settings;
}

std::string SecKeyStoreSettings::storePath() const {
  return path.empty() ? libraryDirectory() + "/Keychains/keystore.plist" : path;
}

std::string SecKeyStoreSettings::defaultAccessGroup() const {
  return applicationIdentifierPrefix + "." + NSBundle::mainBundle()->bundleIdentifier();
}

int32_t SecItemAdd(const Value& attributes, Value* result) {
  if (!isGenericPassword(attributes)) return errSecParam;
  Access access;
  Value item;
  // Only the known attributes are copied, so flags such as kSecReturnData never reach the file.
  for (const char* key : kAttributeKeys)
    if (const Value* value = attributes.find(key)) item.set(key, *value);
  // The defaults are written into the item itself, so later queries for the default group or for
  // "" find it by plain equality.
  if (!item[kSecAttrAccessGroup].isString()) item.set(kSecAttrAccessGroup, access.defaultGroup);
  if (!item[kSecAttrService].isString()) item.set(kSecAttrService, "");
  if (!item[kSecAttrAccount].isString()) item.set(kSecAttrAccount, "");
  if (const Value* data = attributes.find(kSecValueData)) {
    if (!data->isData()) return errSecParam;
    item.set(kSecValueData, *data);
  }
  // Comes after the default group is filled in, since the group must be a string by now.
  if (!access.allows(item[kSecAttrAccessGroup].string())) return errSecMissingEntitlement;

  FileLock lock(access.path, true);
  Value::Array items;
  if (!lock.held() || !readItemsToChange(access.path, items)) return errSecIO;
  for (const Value& existing : items)
    if (sameIdentity(existing, item)) return errSecDuplicateItem;
  items.push_back(item);
  if (!writeItems(access.path, items)) return errSecIO;
  // `result` is set only once the item is on disk; on a failure it keeps its old value.
  if (result && wantsAnswer(attributes)) *result = answer(item, attributes);
  return errSecSuccess;
}

int32_t SecItemCopyMatching(const Value& query, Value* result) {
  if (!isGenericPassword(query)) return errSecParam;
  Access access;
  FileLock lock(access.path, false);
  Value::Array items;
  if (!lock.held()) return errSecIO;
  // A damaged store is reported but stays in place; only the calls that change the store move it
  // aside.
  if (StoreRead read = readItems(access.path, items); read != StoreRead::read)
    return read == StoreRead::damaged ? errSecDecode : errSecIO;
  for (const Value& item : items) {
    if (!access.matches(item, query)) continue;
    // A null `result` makes the call a plain test for existence.
    if (result) *result = answer(item, query);
    return errSecSuccess;
  }
  return errSecItemNotFound;
}

int32_t SecItemUpdate(const Value& query, const Value& attributesToUpdate) {
  if (!isGenericPassword(query) || !attributesToUpdate.isDictionary()) return errSecParam;
  const Value* data = attributesToUpdate.find(kSecValueData);
  if (data && !data->isData()) return errSecParam;
  Access access;
  if (const std::string* group = attributesToUpdate[kSecAttrAccessGroup].stringIf(); group && !access.allows(*group))
    return errSecMissingEntitlement;
  FileLock lock(access.path, true);
  Value::Array items;
  if (!lock.held() || !readItemsToChange(access.path, items)) return errSecIO;
  bool found = false;
  // An item is matched before its own attributes change, so a query by account still finds the
  // item whose account it renames.
  for (Value& item : items) {
    if (!access.matches(item, query)) continue;
    found = true;
    // The class is skipped, so an update cannot turn an item into another class.
    for (const char* key : kAttributeKeys)
      if (const Value* value = attributesToUpdate.find(key); value && std::strcmp(key, kSecClass) != 0) item.set(key, *value);
    if (data) item.set(kSecValueData, *data);
  }
  if (!found) return errSecItemNotFound;
  // Checked over the whole array after the changes, because one update can give several items the
  // same identity. If accounts "a" and "b" of one service both become "c", the second insert fails
  // and the file stays unwritten.
  std::set<std::tuple<std::string, std::string, std::string>> identities;
  for (const Value& item : items) {
    auto identity = std::make_tuple(stringAttribute(item, kSecAttrAccessGroup), stringAttribute(item, kSecAttrService),
                                    stringAttribute(item, kSecAttrAccount));
    if (!identities.insert(std::move(identity)).second) return errSecDuplicateItem;
  }
  return writeItems(access.path, items) ? errSecSuccess : errSecIO;
}

int32_t SecItemDelete(const Value& query) {
  if (!isGenericPassword(query)) return errSecParam;
  Access access;
  FileLock lock(access.path, true);
  Value::Array items;
  if (!lock.held() || !readItemsToChange(access.path, items)) return errSecIO;
  size_t before = items.size();
  std::erase_if(items, [&](const Value& item) { return access.matches(item, query); });
  // An unchanged size means nothing matched, and the file is not rewritten.
  if (items.size() == before) return errSecItemNotFound;
  return writeItems(access.path, items) ? errSecSuccess : errSecIO;
}
