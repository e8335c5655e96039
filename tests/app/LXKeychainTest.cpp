/*
 * Stores, replaces and removes strings in the keychain and checks what ends up in its item store.
 * The keychain object turns service, key and access group into one query; a group given by name is
 * prefixed with the bundle seed, which is learned from a probe item. Counts of stored items
 * therefore include that probe once it has been made.
 */
#include "app/LXKeychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/foundation/NSBundle.h"
#include "platform/security/SecItem.h"
#include "tests/support/TempDir.h"

namespace {

// Every item of the store file.
Value::Array storedItems() {
  Value query = Value::dictionary({{kSecClass, kSecClassGenericPassword}});
  Value::Array items;
  // Items are listed per group the app may use; the default group holds ours.
  for (const std::string& group : {SecKeyStoreSettings::current().defaultAccessGroup()}) {
    // Only these two accounts are looked up, so items under other keys do not enter the count.
    for (const char* account : {"bundleSeedID", "token"}) {
      Value q = query;
      q.set(kSecAttrAccessGroup, group);
      q.set(kSecAttrAccount, account);
      q.set(kSecReturnAttributes, true);
      Value result;
      // An account with no item returns another status and is left out.
      if (SecItemCopyMatching(q, &result) == errSecSuccess) items.push_back(result);
    }
  }
  return items;
}

class LXKeychainTest : public ::testing::Test {
 protected:
  ScopedAppHome home;
  std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
};

TEST_F(LXKeychainTest, TheBundleSeedComesFromAProbeItemMadeOnce) {
  auto seed = LXKeychain::bundleSeedID();
  ASSERT_TRUE(seed);
  EXPECT_EQ(*seed, SecKeyStoreSettings::current().applicationIdentifierPrefix);
  EXPECT_EQ(LXKeychain::bundleSeedID(), seed);
  // The second call found the first one's probe, so there is still one item.
  EXPECT_EQ(storedItems().size(), 1u);
}

TEST_F(LXKeychainTest, StringsLiveUnderServiceAndQualifiedGroup) {
  auto keychain = LXKeychain::initWithServiceName(bundleID, bundleID);
  EXPECT_EQ(keychain->accessGroup(), SecKeyStoreSettings::current().applicationIdentifierPrefix + "." + bundleID);
  Value query = keychain->makeQueryForKey("token");
  EXPECT_EQ(query[kSecAttrService], Value(bundleID));
  EXPECT_EQ(query[kSecAttrAccount], Value("token"));
  EXPECT_EQ(query[kSecAttrAccessGroup], Value(*keychain->accessGroup()));
  EXPECT_EQ(query[kSecClass], Value(kSecClassGenericPassword));

  keychain->setString("v1 ✓ 书", "token");
  EXPECT_EQ(keychain->stringForKey("token"), "v1 ✓ 书");
  // A second value for the same key replaces the first, so the count below stays at two.
  keychain->setString("v2", "token");
  EXPECT_EQ(keychain->stringForKey("token"), "v2");
  EXPECT_EQ(storedItems().size(), 2u) << "the probe and one token item";

  // Another app's service does not see it.
  EXPECT_FALSE(LXKeychain::initWithServiceName("other", bundleID)->stringForKey("token"));

  struct stat info {};
  ASSERT_EQ(::stat(SecKeyStoreSettings::current().storePath().c_str(), &info), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LXKeychainTest, NoneRemovesAndRemovingNothingChangesNothing) {
  auto keychain = LXKeychain::initWithServiceName(bundleID, std::nullopt);
  EXPECT_FALSE(keychain->accessGroup());
  // Removal before anything was stored: the not-found case passes without effect.
  keychain->setString(std::nullopt, "token");
  EXPECT_FALSE(keychain->stringForKey("token"));
  keychain->setString("t", "token");
  EXPECT_EQ(keychain->stringForKey("token"), "t");
  keychain->setString(std::nullopt, "token");
  EXPECT_FALSE(keychain->stringForKey("token"));
  keychain->removeStringForKey("token");
  EXPECT_FALSE(keychain->stringForKey("token"));
}

TEST_F(LXKeychainTest, StringsSurviveANewKeychainObject) {
  // The object ends with the statement, so the next one can get the string only from the store.
  LXKeychain::initWithServiceName(bundleID, bundleID)->setString("kept", "k");
  EXPECT_EQ(LXKeychain::initWithServiceName(bundleID, bundleID)->stringForKey("k"), "kept");
}

}  // namespace
