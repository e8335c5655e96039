/*
 * Exercises the life cycle of a session storage: objects are refused until setActive(true),
 * dropped again by setActive(false), and not carried into a snapshot. Credentials differ, since a
 * snapshot takes them along while deactivation clears them.
 */
#include "app/LXMemoryAPISessionStorage.h"

#include <gtest/gtest.h>

namespace {

TEST(LXMemoryAPISessionStorageTest, KeepsObjectsOnlyWhileActive) {
  auto storage = LXMemoryAPISessionStorage::init();
  // The caller gave no identifier, so only the length of the generated one can be checked.
  EXPECT_EQ(storage->identifier().size(), 36u);
  storage->setObject(Value(1), "k");
  EXPECT_FALSE(storage->objectForKey("k"));
  storage->setActive(true);
  storage->setObject(Value(1), "k");
  EXPECT_EQ(*storage->objectForKey("k"), Value(1));
  // Storing nullopt removes the key. The storage is still active here, so the empty result comes
  // from the removal.
  storage->setObject(std::nullopt, "k");
  EXPECT_FALSE(storage->objectForKey("k"));
}

TEST(LXMemoryAPISessionStorageTest, DeactivationForgetsEverythingButTheIdentifier) {
  auto storage = LXMemoryAPISessionStorage::initWithIdentifier("M1");
  storage->setActive(true);
  storage->setUserID(3);
  storage->setAccessToken("a");
  storage->setRefreshToken("r");
  storage->setObject(Value(1), "k");
  storage->setActive(false);
  EXPECT_EQ(storage->identifier(), "M1");
  EXPECT_EQ(storage->userID(), 0u);
  EXPECT_FALSE(storage->accessToken());
  EXPECT_FALSE(storage->refreshToken());
  EXPECT_FALSE(storage->supplementaryStorage());
}

TEST(LXMemoryAPISessionStorageTest, ACopyKeepsCredentialsAndStartsWithoutObjects) {
  auto storage = LXMemoryAPISessionStorage::initWithIdentifier("M2");
  storage->setActive(true);
  storage->setUserID(3);
  storage->setAccessToken("a");
  storage->setObject(Value(1), "k");
  auto copy = storage->snapshot();
  EXPECT_NE(copy, storage);
  EXPECT_EQ(copy->identifier(), "M2");
  EXPECT_EQ(copy->userID(), 3u);
  EXPECT_EQ(copy->accessToken(), "a");
  EXPECT_TRUE(copy->isActive());
  EXPECT_FALSE(copy->objectForKey("k"));
  // Writing the same key in the copy shows that the two share no dictionary.
  copy->setObject(Value(2), "k");
  EXPECT_EQ(*storage->objectForKey("k"), Value(1));
}

TEST(LXMemoryAPISessionStorageTest, SuppliedObjectsAreCopiedIn) {
  auto storage = LXMemoryAPISessionStorage::initWithIdentifier("M3");
  Value::Dictionary objects{{"a", Value(1)}};
  storage->setSupplementaryStorage(objects);
  storage->setActive(true);
  // Changing the caller's dictionary afterwards tells a copy from a reference, which would read 2
  // here.
  objects["a"] = Value(2);
  EXPECT_EQ(*storage->objectForKey("a"), Value(1));
}

}  // namespace
