/*
 * Exercises the keychain calls against a store file: adding, finding, updating and deleting items,
 * access groups, file permissions, damaged stores and read-only disks. Queries are dictionaries
 * built by small helpers and passed to the SecItem functions, whose status codes are the main
 * thing checked. The process-wide store settings decide which file and which groups are used, so
 * tests that change them install new settings before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/foundation/FileIO.h"
#include "platform/security/SecItem.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

namespace {

class SecItemTest : public ::testing::Test {
 protected:
  // The settings are process-wide, so defaults are put back on both sides of a test; a path or
  // group list left behind would redirect the next one.
  void SetUp() override { SecKeyStoreSettings::setCurrent(SecKeyStoreSettings()); }
  void TearDown() override { SecKeyStoreSettings::setCurrent(SecKeyStoreSettings()); }

  // A null service leaves the attribute out altogether, while "" stores an attribute that is
  // present and empty. The group test relies on the difference.
  static Value item(const char* service, const char* account) {
    Value query = Value::dictionary({{kSecClass, kSecClassGenericPassword}, {kSecAttrAccount, account}});
    if (service) query.set(kSecAttrService, service);
    return query;
  }
  static Value withData(Value query, const std::string& text) {
    query.set(kSecValueData, Data(text));
    return query;
  }
  static std::string dataOf(Value query) {
    query.set(kSecReturnData, true);
    Value result;
    if (SecItemCopyMatching(query, &result) != errSecSuccess || !result.isData()) return "<none>";
    return std::string(reinterpret_cast<const char*>(result.data().bytes()), result.data().size());
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the whole
  // test.
  ScopedAppHome home;
};

TEST_F(SecItemTest, AddCopyUpdateDeleteWithTheirStatuses) {
  EXPECT_EQ(dataOf(item("svc", "a")), "<none>");
  EXPECT_EQ(SecItemAdd(withData(item("svc", "a"), "secret"), nullptr), errSecSuccess);
  // Class, service and account decide identity, not the data: a different secret is still a
  // duplicate, and the next line shows the first value was kept.
  EXPECT_EQ(SecItemAdd(withData(item("svc", "a"), "other"), nullptr), errSecDuplicateItem);
  EXPECT_EQ(dataOf(item("svc", "a")), "secret");
  EXPECT_EQ(dataOf(item("svc", "b")), "<none>");

  EXPECT_EQ(SecItemUpdate(item("svc", "a"), Value::dictionary({{kSecValueData, Data(std::string("new"))}})), errSecSuccess);
  EXPECT_EQ(dataOf(item("svc", "a")), "new");
  EXPECT_EQ(SecItemUpdate(item("svc", "b"), Value::dictionary({{kSecValueData, Data(std::string("x"))}})), errSecItemNotFound);

  // Renaming onto an existing identity is refused and changes nothing.
  ASSERT_EQ(SecItemAdd(withData(item("svc", "b"), "b"), nullptr), errSecSuccess);
  EXPECT_EQ(SecItemUpdate(item("svc", "b"), Value::dictionary({{kSecAttrAccount, "a"}})), errSecDuplicateItem);
  EXPECT_EQ(dataOf(item("svc", "b")), "b");

  EXPECT_EQ(SecItemDelete(item("svc", "a")), errSecSuccess);
  EXPECT_EQ(SecItemDelete(item("svc", "a")), errSecItemNotFound);
  EXPECT_EQ(dataOf(item("svc", "a")), "<none>");
  // Without a class the call is refused as a bad parameter, before any question of duplicates.
  EXPECT_EQ(SecItemAdd(Value::dictionary({{kSecAttrAccount, "no class"}}), nullptr), errSecParam);
}

TEST_F(SecItemTest, TheProbeLandsInTheDefaultGroupAndGroupsAreChecked) {
  SecKeyStoreSettings settings;
  settings.applicationIdentifierPrefix = "PFX123";
  settings.accessGroups = {"PFX123.shared"};
  SecKeyStoreSettings::setCurrent(settings);

  // The probe carries no data and asks for attributes. The same dictionary serves first as a query
  // that finds nothing, then as the item to add, then as a query that finds it.
  Value probe = item("", "bundleSeedID");
  probe.set(kSecReturnAttributes, true);
  Value attributes;
  EXPECT_EQ(SecItemCopyMatching(probe, &attributes), errSecItemNotFound);
  ASSERT_EQ(SecItemAdd(probe, &attributes), errSecSuccess);
  // No group was named, so the item goes to the one starting with the prefix "PFX123", which is
  // not in accessGroups; the listed "PFX123.shared" is not picked as the default.
  EXPECT_EQ(attributes[kSecAttrAccessGroup], Value("PFX123.com.halvik.Qor"));
  EXPECT_EQ(attributes[kSecAttrService], Value(""));
  EXPECT_EQ(SecItemCopyMatching(probe, &attributes), errSecSuccess);

  Value shared = withData(item(nullptr, "maker"), "v");
  shared.set(kSecAttrAccessGroup, "PFX123.shared");
  shared.set(kSecAttrType, "group");
  EXPECT_EQ(SecItemAdd(shared, nullptr), errSecSuccess);
  // Differs from the accepted item in its group alone, so the refusal can only come from the
  // group. Adding reports the missing entitlement, while dataOf shows just that nothing was read.
  Value foreign = shared;
  foreign.set(kSecAttrAccessGroup, "OTHER.shared");
  EXPECT_EQ(SecItemAdd(foreign, nullptr), errSecMissingEntitlement);
  EXPECT_EQ(dataOf(foreign), "<none>");
  // A query without a service finds the item stored without one.
  EXPECT_EQ(dataOf(item(nullptr, "maker")), "v");

  // A group taken away hides its items.
  settings.accessGroups.clear();
  SecKeyStoreSettings::setCurrent(settings);
  EXPECT_EQ(dataOf(item(nullptr, "maker")), "<none>");
}

TEST_F(SecItemTest, TheStoreIsAPrivateFileOthersCanShare) {
  TempDir shared;
  SecKeyStoreSettings settings;
  // The path lies in a directory of its own, outside the app home, so that a second home can name
  // the same file.
  settings.path = shared.file("store.plist");
  SecKeyStoreSettings::setCurrent(settings);
  ASSERT_EQ(SecItemAdd(withData(item("svc", "a"), "hidden value"), nullptr), errSecSuccess);

  struct stat info {};
  ASSERT_EQ(::stat(settings.path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds, leaving read and write for the
  // owner and nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Another app home naming the same file sees the item.
  ScopedAppHome otherHome;
  EXPECT_EQ(dataOf(item("svc", "a")), "hidden value");

  // A damaged store is told to reads; a change keeps it aside, whole, and
  // starts a sound store.
  for (const std::string& damage : {std::string("not a store"), std::string(), readTextFile(settings.path).substr(0, 20)}) {
    // The list of damages is built once, before the first pass overwrites the file, so the 20-byte
    // piece is cut from the sound store. The trace shows the length of the damage: 11, 0 or 20.
    SCOPED_TRACE(damage.size());
    writeTextFile(settings.path, damage);
    Value found;
    // An empty file counts as damaged too, unlike a missing file, which gives errSecItemNotFound
    // in the read-only test.
    EXPECT_EQ(SecItemCopyMatching(item("svc", "a"), &found), errSecDecode);
    // Reading must not repair or move the file; only the add below does.
    EXPECT_EQ(readTextFile(settings.path), damage);
    EXPECT_EQ(SecItemAdd(withData(item("svc", "b"), "x"), nullptr), errSecSuccess);
    EXPECT_EQ(dataOf(item("svc", "b")), "x");
    EXPECT_EQ(dataOf(item("svc", "a")), "<none>");
    std::vector<std::string> aside;
    // Files set aside are looked for beside the store, in the directory before the last slash of
    // its path.
    for (const auto& entry : std::filesystem::directory_iterator(settings.path.substr(0, settings.path.rfind('/'))))
      if (entry.path().string().rfind(settings.path + ".damaged-", 0) == 0) aside.push_back(entry.path().string());
    ASSERT_FALSE(aside.empty());
    bool kept = false;
    // The directory is shared by all three passes and may hold files from earlier ones, so one
    // file with exactly this pass's bytes is enough.
    for (const std::string& path : aside) kept = kept || readTextFile(path) == damage;
    EXPECT_TRUE(kept);
  }
}

// A read-only home still reads its items, and a change fails without harm.
TEST_F(SecItemTest, AReadOnlyStoreIsReadAndRefusesChanges) {
  SmallFileSystem disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  SecKeyStoreSettings settings;
  settings.path = disk.path() + "/Keychains/store.plist";
  SecKeyStoreSettings::setCurrent(settings);
  // The store has to be written while the disk still accepts changes; its bytes are kept to
  // compare with at the end.
  ASSERT_EQ(SecItemAdd(withData(item("svc", "a"), "token"), nullptr), errSecSuccess);
  const std::string before = readTextFile(settings.path);

  ASSERT_TRUE(disk.setReadOnly(true));
  EXPECT_EQ(dataOf(item("svc", "a")), "token");
  EXPECT_EQ(dataOf(item("svc", "b")), "<none>");
  // The item is new, so a lookup alone would not refuse it: errSecIO comes from the failed write.
  EXPECT_EQ(SecItemAdd(withData(item("svc", "b"), "x"), nullptr), errSecIO);
  EXPECT_EQ(SecItemDelete(item("svc", "a")), errSecIO);
  // A store never written: no lock file to open, and nothing found.
  settings.path = disk.path() + "/Other/store.plist";
  SecKeyStoreSettings::setCurrent(settings);
  Value found;
  EXPECT_EQ(SecItemCopyMatching(item("svc", "a"), &found), errSecItemNotFound);

  ASSERT_TRUE(disk.setReadOnly(false));
  settings.path = disk.path() + "/Keychains/store.plist";
  SecKeyStoreSettings::setCurrent(settings);
  // Comparing the bytes after the refused add and delete shows that neither left a partial write.
  EXPECT_EQ(readTextFile(settings.path), before);
  EXPECT_EQ(dataOf(item("svc", "a")), "token");
}

TEST_F(SecItemTest, OneQueryDeletesEveryMatch) {
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(SecItemAdd(withData(item("svc", std::to_string(i).c_str()), std::string(1000, 'x')), nullptr), errSecSuccess);
  EXPECT_EQ(dataOf(item("svc", "39")), std::string(1000, 'x'));
  // The query names no account, so it matches all 40 items rather than one. Item "39" was read
  // before and item "0" is read after, touching both ends of the set.
  EXPECT_EQ(SecItemDelete(Value::dictionary({{kSecClass, kSecClassGenericPassword}, {kSecAttrService, "svc"}})), errSecSuccess);
  EXPECT_EQ(dataOf(item("svc", "0")), "<none>");
}

}  // namespace
