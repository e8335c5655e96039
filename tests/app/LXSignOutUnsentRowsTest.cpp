#include "tests/app/AppContextFixture.h"

#include "app/LXUnsentRows.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalUserRuntime.h"
#include "data/LXProgressManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/FaultySQLiteStorage.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LocalUserRuntime.h"

namespace {

// A note written while the server refuses uploads, then signed out of: the
// note must reach the server at the same account's next sign-in, and nobody
// else's.
class LXSignOutUnsentRowsTest : public PublisherContextTest {
 public:
  void TearDown() override {
    if (context->user()) context->user()->logoutWithContext(context, true);
    PublisherContextTest::TearDown();
  }

  void signInReader() {
    ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
    ASSERT_TRUE(context->syncManager());
  }
  void signInAsOtherAccount() {
    ASSERT_FALSE(signInWithOpenID("openid-110-1003", "outside-token-1003", "110", LXUserLoginMethodWeChat));
    ASSERT_EQ(context->userID(), 1003u);
  }
  // Every upload the server refuses, as a server or network that is down.
  uint64_t refuseUploads(const std::string& path) {
    ServerFault fault;
    fault.method = "POST";
    fault.path = ServerFault::requestPath(path);
    fault.status = 500;
    return server->addFault(fault);
  }
  // A note, a bookmark and this device's position in works 1, none of them sent.
  void writeUnsentRows() {
    ASSERT_TRUE(LXLocalAnnotationManager::managerWithWorksID(1)->createNoteWithPackageID(1001, 111, 1, 111, 5,
                                                                                         "written offline", 0));
    ASSERT_TRUE(LXLocalBookmarkManager::managerWithWorksID(1)->createBookmarkWithPackageID(1001, 111, 7));
    ASSERT_TRUE(LXProgressManager::managerWithWorksID(1)->saveProgressWithPackageID(1001, 111, 9));
  }
  // What the sign-out screens do: a round that sends first, then the sign-out.
  StorageFault signOutSendingFirst(bool discard = false) {
    bool sent = false;
    lx_sendUnsentRows(context, kLoadCapSeconds, [&] { sent = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return sent; }, kLoadCapSeconds));
    return context->user()->logoutWithContext(context, discard);
  }
  // Uploads of that kind the server took from the user.
  size_t takenUploads(const std::string& path, uint64_t userID) {
    size_t taken = 0;
    for (const auto& request : server->requests())
      if (request.method == "POST" && request.path == ServerFault::requestPath(path) && request.userID == userID &&
          request.status == 200)
        ++taken;
    return taken;
  }
  size_t refusedUploads(const std::string& path) {
    size_t refused = 0;
    for (const auto& request : server->requests())
      if (request.method == "POST" && request.path == ServerFault::requestPath(path) && request.status == 500) ++refused;
    return refused;
  }
  std::string keptPath(uint64_t userID) const {
    return documentsDirectory() + "/unsent/" + std::to_string(userID) + ".sqlite";
  }
  bool exists(const std::string& path) const { return NSFileManager::defaultManager()->fileExistsAtPath(path); }
  // Until the runtime's sync is quiet.
  void waitForSync() {
    auto sync = context->syncManager();
    ASSERT_TRUE(sync);
    uint64_t queries = sync->completedQueries();
    sync->synchronize();
    ASSERT_TRUE(pumpMainUntil([&] { return sync->completedQueries() > queries && !sync->isBusy(); }, kLoadCapSeconds));
  }
};

TEST_F(LXSignOutUnsentRowsTest, WhatTheServerRefusedReachesItAtThatAccountsNextSignInOnly) {
  signInReader();
  const std::vector<uint64_t> faults = {refuseUploads("annotations"), refuseUploads("bookmarks"),
                                        refuseUploads("works/1/progress")};
  writeUnsentRows();
  const std::string home = *context->fileManager()->router()->homePath();
  ASSERT_EQ(signOutSendingFirst(), StorageFault::none);
  EXPECT_EQ(context->userID(), 0u);
  EXPECT_GE(refusedUploads("annotations"), 1u) << "the sign-out tried to send first";
  EXPECT_FALSE(exists(home)) << "the downloaded contents and the rest of the home go";
  ASSERT_TRUE(exists(keptPath(1001)));
  {
    // Nothing but the unsent rows is kept.
    DBDatabase kept;
    ASSERT_TRUE(kept.open(keptPath(1001), [](SQLiteConnection&, int32_t&) { return true; }));
    const LXUnsentRowCounts counts = lx_countUnsentRows(kept);
    EXPECT_EQ(counts.description(), "notes 1, bookmarks 1, reading positions 1");
    EXPECT_EQ(kept.query("SELECT count(*) AS n FROM LXLocalShelfItem").front()["n"].asInt64(), 0);
    kept.close();
  }

  // Another account on the device neither gets them nor sends them.
  server->removeFaults(faults);
  signInAsOtherAccount();
  waitForSync();
  EXPECT_EQ(context->unsentRows().description(), "notes 0, bookmarks 0, reading positions 0");
  EXPECT_EQ(takenUploads("annotations", 1003), 0u);
  EXPECT_EQ(takenUploads("bookmarks", 1003), 0u);
  EXPECT_TRUE(exists(keptPath(1001)));
  ASSERT_EQ(context->user()->logoutWithContext(context), StorageFault::none);

  // The account itself, with the server healthy again: all three go up.
  signInReader();
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        return takenUploads("annotations", 1001) == 1 && takenUploads("bookmarks", 1001) == 1 &&
               context->unsentRows().description() == "notes 0, bookmarks 0, reading positions 0";
      },
      kLoadCapSeconds))
      << context->unsentRows().description();
  EXPECT_FALSE(exists(keptPath(1001)));
}

// The server ending the session by itself (the token withdrawn) keeps the home
// and so the unsent note, which goes up at the next sign-in.
TEST_F(LXSignOutUnsentRowsTest, ASessionTheServerEndedKeepsTheUnsentNote) {
  signInReader();
  const uint64_t fault = refuseUploads("annotations");
  ASSERT_TRUE(LXLocalAnnotationManager::managerWithWorksID(1)->createNoteWithPackageID(1001, 111, 1, 111, 5,
                                                                                       "written offline", 0));
  waitForSync();
  server->revokeUser(1001, 103);
  context->user()->updateWithContext(context);
  ASSERT_TRUE(pumpMainUntil([&] { return context->userID() == 0; }, kLoadCapSeconds));
  server->removeFaults({fault});
  signInReader();
  EXPECT_TRUE(pumpMainUntil([&] { return takenUploads("annotations", 1001) == 1; }, kLoadCapSeconds));
}

TEST_F(LXSignOutUnsentRowsTest, DiscardingDropsTheUnsentRows) {
  signInReader();
  refuseUploads("annotations");
  ASSERT_TRUE(LXLocalAnnotationManager::managerWithWorksID(1)->createNoteWithPackageID(1001, 111, 1, 111, 5,
                                                                                       "written offline", 0));
  ASSERT_EQ(signOutSendingFirst(true), StorageFault::none);
  EXPECT_FALSE(exists(keptPath(1001)));
  server->clearFaults();
  signInReader();
  waitForSync();
  EXPECT_EQ(context->unsentRows().notes, 0);
  EXPECT_EQ(takenUploads("annotations", 1001), 0u);
}

// A storage that cannot take the kept rows refuses the sign-out with the
// cause: the user stays signed in, the note and the home as they were.
TEST_F(LXSignOutUnsentRowsTest, AStorageThatCannotKeepThemRefusesTheSignOut) {
  const struct {
    const char* what;
    FaultySQLiteStorage::Fault fault;
    StorageFault told;
  } cases[] = {
      {"full", FaultySQLiteStorage::Fault::diskFull, StorageFault::diskFull},
      {"read-only", FaultySQLiteStorage::Fault::readOnly, StorageFault::notWritable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultySQLiteStorage storage;
    signInReader();
    const uint64_t refused = refuseUploads("annotations");
    ASSERT_TRUE(LXLocalAnnotationManager::managerWithWorksID(1)->createNoteWithPackageID(1001, 111, 1, 111, 5,
                                                                                         "written offline", 0));
    const std::string home = *context->fileManager()->router()->homePath();
    storage.setFault(c.fault);
    EXPECT_EQ(signOutSendingFirst(), c.told);
    storage.setFault(FaultySQLiteStorage::Fault::none);
    EXPECT_EQ(context->userID(), 1001u);
    EXPECT_TRUE(exists(home + "/db.sqlite"));
    EXPECT_EQ(context->unsentRows().notes, 1);
    ASSERT_TRUE(context->syncManager());
    EXPECT_TRUE(context->syncManager()->isRunning()) << "still signed in, still syncing";
    // Once the storage takes writes again the sign-out keeps the note.
    ASSERT_EQ(context->user()->logoutWithContext(context), StorageFault::none);
    EXPECT_TRUE(exists(keptPath(1001)));
    server->removeFaults({refused});
    NSFileManager::defaultManager()->removeItemAtPath(keptPath(1001));
  }
}

}  // namespace
