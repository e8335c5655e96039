/*
 * Checks a session storage that keeps its tokens in the keychain and its user id and objects in an
 * on-disk store named after its identifier. Tokens work at any time, whereas the store is opened
 * by activation and deleted, together with the tokens, by deactivation. Snapshots are taken from a
 * storage and must then live apart from it. Each test runs in a temporary app home, and two
 * storages made with the same identifier stand for two runs of the app.
 */
#include "app/LXPersistantAPISessionStorage.h"

#include <gtest/gtest.h>

#include "app/LXKeychain.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "tests/support/TempDir.h"

namespace {

bool storeExists(const std::string& path) { return NSFileManager::defaultManager()->fileExistsAtPath(path); }

// Members are initialised in the order they are declared, so home has to stay first: root is built
// from its path.
class LXPersistantAPISessionStorageTest : public ::testing::Test {
 protected:
  ScopedAppHome home;
  std::string root = home.path() + "/Documents/sessions";
  Ref<LXKeychain> keychain = LXKeychain::initWithServiceName(NSBundle::mainBundle()->bundleIdentifier(),
                                                             NSBundle::mainBundle()->bundleIdentifier());
  // Without an identifier the storage names itself. All storages of a test share one keychain and
  // root, so the identifier alone keeps their data apart.
  Ref<LXPersistantAPISessionStorage> make(const std::optional<std::string>& identifier = std::nullopt) {
    return LXPersistantAPISessionStorage::initWithKeychain(keychain, root, identifier);
  }
};

TEST_F(LXPersistantAPISessionStorageTest, ANewStorageIsNamedByAUUIDAndKeepsItsTokensUnderIt) {
  auto storage = make();
  const std::string id = storage->identifier();
  // A UUID in text form has 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_TRUE(NSUUID::fromString(id));
  EXPECT_EQ(storage->levelDBPath(), root + "/" + id);
  EXPECT_FALSE(storage->isActive());
  EXPECT_FALSE(storeExists(storage->levelDBPath())) << "nothing opens before activation";

  storage->setAccessToken("access-1");
  storage->setRefreshToken("refresh-1");
  // The keychain key is the identifier, a colon and the token's name, and it is written although
  // the storage was never activated.
  EXPECT_EQ(keychain->stringForKey(id + ":access_token"), "access-1");
  EXPECT_EQ(keychain->stringForKey(id + ":refresh_token"), "refresh-1");
  EXPECT_NE(make()->identifier(), id);
}

TEST_F(LXPersistantAPISessionStorageTest, AnInactiveStorageAnswersTokensButNoUserOrObjects) {
  {
    // The first storage is destroyed while still active, as when the app quits. Deactivating it
    // would delete the data that the second one is meant to find.
    auto storage = make("S1");
    storage->setActive(true);
    storage->setUserID(42);
    storage->setObject(Value("password"), "method");
    storage->setAccessToken("a");
  }
  auto storage = make("S1");
  EXPECT_EQ(storage->accessToken(), "a");
  EXPECT_EQ(storage->userID(), 0u);
  EXPECT_FALSE(storage->objectForKey("method"));
  // Both writes are made while inactive and must vanish without an error: after activation the
  // user is still 42, not 5, and the new key is missing.
  storage->setObject(Value(1), "dropped");
  storage->setUserID(5);
  storage->setActive(true);
  EXPECT_EQ(storage->userID(), 42u) << "the store of the earlier run";
  EXPECT_EQ(*storage->objectForKey("method"), Value("password"));
  EXPECT_FALSE(storage->objectForKey("dropped"));
}

TEST_F(LXPersistantAPISessionStorageTest, DeactivationDeletesTokensAndTheStoreAndReactivationStartsEmpty) {
  auto storage = make("S2");
  storage->setActive(true);
  storage->setUserID(7);
  storage->setObject(Value("x"), "k");
  storage->setAccessToken("a");
  storage->setRefreshToken("r");
  ASSERT_TRUE(storeExists(storage->levelDBPath()));
  storage->setActive(false);
  EXPECT_FALSE(storage->isActive());
  EXPECT_FALSE(storeExists(storage->levelDBPath()));
  EXPECT_FALSE(keychain->stringForKey("S2:access_token"));
  EXPECT_FALSE(keychain->stringForKey("S2:refresh_token"));
  EXPECT_EQ(storage->userID(), 0u);
  // The identifier outlives deactivation, so the same storage can be activated again, now with a
  // new and empty store.
  EXPECT_EQ(storage->identifier(), "S2");
  storage->setActive(true);
  EXPECT_EQ(storage->userID(), 0u);
  EXPECT_FALSE(storage->objectForKey("k"));
}

TEST_F(LXPersistantAPISessionStorageTest, UserIDZeroRemovesTheStoredKey) {
  auto storage = make("S3");
  storage->setActive(true);
  // One more than the largest signed 64-bit integer, so the id survives only if it is stored and
  // read as unsigned.
  storage->setUserID(uint64_t{1} << 63);
  EXPECT_EQ(storage->userID(), uint64_t{1} << 63);
  ASSERT_TRUE(storage->objectForKey("user_id"));
  EXPECT_TRUE(storage->objectForKey("user_id")->isUInt());
  // Zero stands for no user: the key is removed instead of holding a 0, and a missing key reads
  // back as 0.
  storage->setUserID(0);
  EXPECT_FALSE(storage->objectForKey("user_id"));
  EXPECT_EQ(storage->userID(), 0u);
}

TEST_F(LXPersistantAPISessionStorageTest, AnActiveSnapshotAnswersEverythingAndNeverWritesToDisk) {
  auto storage = make("S4");
  storage->setActive(true);
  storage->setUserID(9);
  storage->setAccessToken("a");
  storage->setRefreshToken("r");
  storage->setObject(Value::dictionary({{"$class", "LXUser"}, {"id", uint64_t{9}}}), "user");
  storage->setObject(Value(2), "method");

  auto snapshot = storage->snapshot();
  EXPECT_EQ(snapshot->identifier(), "S4");
  EXPECT_TRUE(snapshot->isActive());
  EXPECT_EQ(snapshot->userID(), 9u);
  EXPECT_EQ(snapshot->accessToken(), "a");
  EXPECT_EQ(snapshot->refreshToken(), "r");
  EXPECT_EQ((*snapshot->objectForKey("user"))["$class"], Value("LXUser"));
  EXPECT_EQ(*snapshot->objectForKey("method"), Value(2));

  // Changes the snapshot in every way that would alter the original, up to deactivation, which on
  // the storage itself would delete the tokens and the store.
  snapshot->setObject(Value(3), "method");
  snapshot->setAccessToken("changed");
  snapshot->setActive(false);
  EXPECT_EQ(*storage->objectForKey("method"), Value(2));
  EXPECT_EQ(storage->accessToken(), "a");
  EXPECT_TRUE(storeExists(storage->levelDBPath()));
}

TEST_F(LXPersistantAPISessionStorageTest, AnInactiveSnapshotKeepsTheIdentifierOnly) {
  auto storage = make("S5");
  storage->setAccessToken("a");
  auto snapshot = storage->snapshot();
  EXPECT_EQ(snapshot->identifier(), "S5");
  EXPECT_FALSE(snapshot->isActive());
  // The storage still answers this token while inactive, but its snapshot does not carry it over.
  EXPECT_FALSE(snapshot->accessToken());
  EXPECT_FALSE(snapshot->refreshToken());
  EXPECT_EQ(snapshot->userID(), 0u);
  EXPECT_FALSE(snapshot->supplementaryStorage());
  EXPECT_EQ(storage->accessToken(), "a") << "the snapshot leaves the keychain alone";
}

TEST_F(LXPersistantAPISessionStorageTest, AnIdentifierNeverNamesADirectoryOutsideItsOwn) {
  // A slash becomes %2F, so an identifier is always one path component, and a leading dot becomes
  // %2E, so it is never "." or "..". Later dots may stay. The percent sign is escaped too, which
  // keeps names distinct: an identifier spelled "%00" would give "%2500" and not clash with the
  // empty one.
  struct Case {
    const char* identifier;
    const char* directory;
  } cases[] = {
      {"", "%00"},
      {".", "%2E"},
      {"..", "%2E."},
      {"../../Library", "%2E.%2F..%2FLibrary"},
      {"a/b", "a%2Fb"},
      {"100%", "100%25"},
      {"plain-ID_1", "plain-ID_1"},
  };
  for (const Case& c : cases) EXPECT_EQ(sessionStoreDirectoryName(c.identifier), c.directory) << c.identifier;

  auto victim = make("victim");
  victim->setActive(true);
  victim->setUserID(1);
  // Unescaped, an empty identifier would make the store path the root itself, and deactivating
  // would take the victim's store along.
  auto hostile = make("");
  hostile->setActive(true);
  hostile->setActive(false);
  EXPECT_TRUE(storeExists(victim->levelDBPath())) << "an empty identifier deletes only its own store";
  EXPECT_EQ(victim->userID(), 1u);
  // With an empty identifier the key has neither prefix nor colon.
  EXPECT_EQ(hostile->lx_makeKeyWithString("access_token"), "access_token");
}

TEST_F(LXPersistantAPISessionStorageTest, AStoreThatCannotOpenLeavesAnActiveStorageWithoutObjects) {
  // A plain file in place of the root keeps the store's directory from being created.
  writeTextFile(home.path() + "/blocked", "a file where the root should be");
  auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain, home.path() + "/blocked", "S6");
  storage->setActive(true);
  // Activation holds even without a store. Writes are then dropped and reads find nothing, so
  // callers cannot take isActive as proof that objects are kept.
  EXPECT_TRUE(storage->isActive());
  storage->setObject(Value(1), "k");
  EXPECT_FALSE(storage->objectForKey("k"));
  EXPECT_EQ(storage->userID(), 0u);
}

}  // namespace
