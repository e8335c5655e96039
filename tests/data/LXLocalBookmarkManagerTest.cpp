/*
 * Runs the local bookmark store against an SQLite database: creating, deleting, searching, paging
 * and merging the server's list. The fixture opens a store for one works, with a fake works as the
 * data source that turns package and paragraph IDs into indexes, and logs the works ID and queue
 * label of each change notification. These are posted on the store's own queue before the changing
 * call returns, so tests check them without pumping. Many tests hold on to bookmark objects across
 * calls, because the store must keep them in step with their rows. A row's deleted and synced
 * flags together decide what a merge may do to it.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "data/LXLocalBookmarkManager.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/FakeWorks.h"
#include "tests/data/UserDatabaseFixture.h"

namespace {

const uint64_t kBookmarkWorks = 5;

// The log is filled from the stores' queues, not from the test's thread, hence the mutex beside
// it.
class LXLocalBookmarkManagerTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    works = std::make_shared<FakeWorks>(kBookmarkWorks);
    store = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks, database);
    store->addDataSource(works);
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](const Ref<NSNotification>& note) {
          // Stores of different works post from their own queues at once.
          std::lock_guard lock(notifiedMutex);
          notified.push_back(note->userInfo()[LXLocalBookmarkWorksIDUserInfoKey].asUInt64());
          labels.push_back(DispatchQueue::currentLabel());
        },
        LXLocalBookmarkManagerUpdatedNotification);
  }
  void TearDown() override {
    // The observer captures the fixture, so it is removed before anything it writes to goes away.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    store.reset();
    LXLocalBookmarkManager::flushCachedManagers();
    pumpMainUntilIdle();
    UserDatabaseFixture::TearDown();
  }

  // A synced bookmark as a earlier merge would have left it.
  Ref<LXBookmark> syncedBookmark(int64_t packageID, int64_t paragraphID, int64_t offset) {
    // New bookmarks start out unsynced, so the flag is set in a second step, as after an upload.
    auto bookmark = store->createBookmarkWithPackageID(packageID, paragraphID, offset);
    store->markBookmarkSyncedWithUUIDs({bookmark->UUID()});
    EXPECT_TRUE(bookmark->isSynced());
    return bookmark;
  }

  // The UUID goes in exactly as given, so a test can choose its letter case.
  static Value serverBookmark(const std::string& uuid, int64_t packageID, int64_t paragraphID, int64_t offset) {
    return Value::dictionary({{"uuid", uuid},
                              {"package_id", packageID},
                              {"paragraph_id", paragraphID},
                              {"paragraph_offset", offset},
                              {"update_time", "2020-01-02T03:04:05+0000"}});
  }

  Ref<FakeWorks> works;
  Ref<LXLocalBookmarkManager> store;
  std::mutex notifiedMutex;
  std::vector<uint64_t> notified;
  std::vector<std::string> labels;
};

TEST_F(LXLocalBookmarkManagerTest, OneStorePerWorksWhileHeld) {
  EXPECT_EQ(LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks, database), store);
  EXPECT_NE(LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks + 1, database), store);
  // Kept as a bare pointer for comparing identity. The store is still held, so its address cannot
  // be reused by the new one.
  const LXLocalBookmarkManager* before = store.get();
  // Flushing makes the cache forget a store even while someone holds it, so the next request
  // builds another.
  LXLocalBookmarkManager::flushCachedManagers();
  auto afterFlush = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks, database);
  EXPECT_NE(afterFlush.get(), before);
  EXPECT_EQ(store->dataSource(), works);
  // The store does not own its data source: once the fixture lets go of the works, the store sees
  // null.
  works.reset();
  EXPECT_EQ(store->dataSource(), nullptr);
}

TEST_F(LXLocalBookmarkManagerTest, CreatingMakesRevivesOrRefreshes) {
  auto bookmark = store->createBookmarkWithPackageID(101, 1003, 7);
  ASSERT_TRUE(bookmark->isStored());
  EXPECT_EQ(bookmark->UUID(), lx_uppercaseUUID(bookmark->UUID()));
  EXPECT_EQ(bookmark->packageIndex(), 0);
  EXPECT_EQ(bookmark->paragraphIndex(), 3);
  EXPECT_EQ(bookmark->etag(), "e1");
  EXPECT_FALSE(bookmark->isSynced());
  // Compared without pumping, because the notification has been posted by the time the call
  // returns.
  ASSERT_EQ(notified, (std::vector<uint64_t>{kBookmarkWorks}));
  // Posted on the store's own queue.
  EXPECT_TRUE(labels[0].starts_with("com.halvik.read.bookmark_manager.")) << labels[0];

  // A live bookmark keeps its identity and synced flag, with a new time.
  store->markBookmarkSyncedWithUUIDs({bookmark->UUID()});
  std::string uuid = bookmark->UUID();
  // An old time is written by hand, so that the refresh shows without waiting for the clock to
  // move.
  Date old(1000);
  bookmark->setUpdateTime(old);
  database.save(bookmark);
  auto again = store->createBookmarkWithPackageID(101, 1003, 7);
  EXPECT_EQ(again->UUID(), uuid);
  EXPECT_TRUE(again->isSynced());
  EXPECT_GT(again->updateTime(), old);

  // A deleted one comes back under its UUID, unsynced.
  store->deleteBookmarkWithPackageID(101, 1003, 7);
  EXPECT_TRUE(again->isDeleted());
  // Deleting also clears the location; index -1 means not located.
  EXPECT_EQ(again->packageIndex(), -1);
  auto revived = store->createBookmarkWithPackageID(101, 1003, 7);
  EXPECT_EQ(revived->UUID(), uuid);
  EXPECT_FALSE(revived->isDeleted());
  EXPECT_FALSE(revived->isSynced());
  EXPECT_TRUE(revived->isUsable());
  // Refreshing, deleting and reviving all worked on one row, so a position does not gather
  // duplicates.
  EXPECT_EQ(database.count<LXBookmark>(), 1);
}

TEST_F(LXLocalBookmarkManagerTest, DeletingWhereNothingIsLogsAndPostsNothing) {
  // By position the store looks for a bookmark first, finds none and has nothing to announce.
  store->deleteBookmarkWithPackageID(101, 1000, 0);
  EXPECT_TRUE(notified.empty());
  store->deleteBookmarkWithUUIDs({});
  EXPECT_TRUE(notified.empty());
  // By UUID, a deletion always counts as a change.
  store->deleteBookmarkWithUUIDs({"NO-SUCH-UUID"});
  EXPECT_EQ(notified.size(), 1u);
}

TEST_F(LXLocalBookmarkManagerTest, ARangeInOneParagraphHoldsItsTwoEndOffsets) {
  struct Case {
    int64_t offset;
    bool inside;
  } cases[] = {{9, false}, {10, true}, {11, true}, {200, true}, {201, false}};
  // Package index 1, from paragraph 5 offset 10 to paragraph 5 offset 200, which are package 102
  // and paragraph 1005 by ID.
  LXLocalSearchRange range{1, 5, 10, 5, 200};
  for (const auto& c : cases) {
    auto bookmark = store->createBookmarkWithPackageID(102, 1005, c.offset);
    EXPECT_EQ(store->hasBookmarkWithSearchRange(range), c.inside) << c.offset;
    // The row is removed outright, so each offset is tested with no other bookmark in the
    // paragraph.
    database.remove(bookmark);
  }
  std::map<int64_t, Ref<LXBookmark>> marks;
  // Now all five stand together, so the deletion must pick 10, 11 and 200 and leave 9 and 201.
  for (const auto& c : cases) marks[c.offset] = store->createBookmarkWithPackageID(102, 1005, c.offset);
  auto elsewhere = store->createBookmarkWithPackageID(102, 1006, 50);
  notified.clear();
  store->deleteBookmarkWithSearchRange(range);
  // One notification covers all three deletions.
  EXPECT_EQ(notified.size(), 1u);
  for (const auto& c : cases) EXPECT_EQ(marks[c.offset]->isDeleted(), c.inside) << c.offset;
  EXPECT_FALSE(elsewhere->isDeleted());
  EXPECT_FALSE(store->hasBookmarkWithSearchRange(range));
  // Across paragraphs: 5/201 and 6/50 are left.
  EXPECT_TRUE(store->hasBookmarkWithSearchRange({1, 5, 202, 6, 60}));
  EXPECT_FALSE(store->hasBookmarkWithSearchRange({1, 5, 202, 6, 49}));
  EXPECT_TRUE(store->hasBookmarkWithSearchRange({1, 5, 201, 6, 49}));
  // The same paragraphs under package index 0 do not match.
  EXPECT_FALSE(store->hasBookmarkWithSearchRange({0, 5, 0, 6, 1000}));
}

TEST_F(LXLocalBookmarkManagerTest, DeletingForUploadKeepsAnEarlierDeletionTime) {
  auto bookmark = store->createBookmarkWithPackageID(101, 1001, 0);
  store->deleteBookmarkWithPackageID(101, 1001, 0);
  bookmark->setUpdateTime(Date(5000));
  database.save(bookmark);
  notified.clear();
  // With true, rows are marked for upload instead of being removed. This one is already marked, so
  // its time must stay at 5000, the moment it was deleted.
  store->deleteBookmarkWithUUIDs({bookmark->UUID()}, true);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(bookmark->updateTime(), Date(5000));
  auto live = store->createBookmarkWithPackageID(101, 1002, 0);
  store->deleteBookmarkWithUUIDs({live->UUID()}, true);
  EXPECT_TRUE(live->isDeleted());
  EXPECT_FALSE(live->isSynced());
  // Both deletions now wait for upload: the earlier one and the one just made from a live
  // bookmark.
  EXPECT_EQ(store->fetchUnsyncedBookmarks().size(), 2u);
  EXPECT_EQ(LXLocalBookmarkManager::worksIDWithUnmergedChangesets(database), (std::vector<uint64_t>{kBookmarkWorks}));
  // Without the flag the rows are removed at once, even though neither deletion was marked synced.
  store->deleteBookmarkWithUUIDs({live->UUID(), bookmark->UUID()});
  EXPECT_FALSE(live->isStored());
  EXPECT_EQ(database.count<LXBookmark>(), 0);
}

TEST_F(LXLocalBookmarkManagerTest, MergingTheServerListKeepsWhatIsNotYetUploaded) {
  auto syncedGone = syncedBookmark(101, 1001, 0);
  auto syncedKept = syncedBookmark(101, 1002, 0);
  auto local = store->createBookmarkWithPackageID(101, 1003, 0);    // new here, listed by the server too
  auto fresh = store->createBookmarkWithPackageID(101, 1004, 0);    // new here only
  auto pending = syncedBookmark(101, 1005, 0);
  store->deleteBookmarkWithPackageID(101, 1005, 0);                 // deleted here, not uploaded
  notified.clear();

  // Each entry meets a different local state. The first matches by UUID across letter case, the
  // second finds another UUID at its position, the third meets a pending deletion and the fourth
  // is new. The bookmarks at 1001 and 1004 are not listed at all.
  store->refreshBookmarkWithJSONObjectArray({
      serverBookmark(lx_lowercaseUUID(syncedKept->UUID()), 101, 1002, 0),
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000001", 101, 1003, 0),
      serverBookmark(pending->UUID(), 101, 1005, 0),
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000002", 102, 1010, 4),
      Value::dictionary({{"package_id", 1}}),  // no uuid: skipped
  });
  EXPECT_EQ(notified.size(), 1u);
  // A synced row missing from the list was deleted on the server, so it goes. The unsynced one at
  // 1004 is missing too, but the server has not heard of it yet, so it stays.
  EXPECT_FALSE(syncedGone->isStored());
  EXPECT_EQ(database.find<LXBookmark>(Value(syncedGone->UUID())), nullptr);

  // The position decides here: the local bookmark at 1003 takes over the server's UUID instead of
  // getting a twin.
  auto renamed = database.find<LXBookmark>(Value("AAAAAAAA-0000-0000-0000-000000000001"));
  ASSERT_TRUE(renamed);
  EXPECT_TRUE(renamed->isSynced());
  EXPECT_EQ(renamed->paragraphID(), 1003);
  EXPECT_EQ(database.find<LXBookmark>(Value(local->UUID())), nullptr);

  EXPECT_TRUE(fresh->isStored());
  EXPECT_FALSE(fresh->isSynced());
  EXPECT_TRUE(pending->isDeleted());
  EXPECT_FALSE(pending->isSynced());

  auto added = database.find<LXBookmark>(Value("AAAAAAAA-0000-0000-0000-000000000002"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->worksID(), kBookmarkWorks);
  EXPECT_EQ(added->packageIndex(), 1);
  EXPECT_EQ(added->paragraphIndex(), 10);
  // The entry's time, 2020-01-02 03:04:05 UTC, in seconds since 1970.
  EXPECT_EQ(added->updateTime(), Date(1577934245));

  // The same list again changes nothing and posts nothing.
  notified.clear();
  // Now each entry matches its row by UUID, in either letter case, and the pending deletion is
  // still left alone.
  store->refreshBookmarkWithJSONObjectArray({
      serverBookmark(syncedKept->UUID(), 101, 1002, 0),
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000001", 101, 1003, 0),
      serverBookmark(pending->UUID(), 101, 1005, 0),
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000002", 102, 1010, 4),
  });
  EXPECT_TRUE(notified.empty());
}

// Rows the merge itself moves, adds and renames are where later entries of the
// same list look for them.
TEST_F(LXLocalBookmarkManagerTest, MergingFindsTheRowsItMovedAddedAndRenamedEarlierInTheList) {
  auto moved = syncedBookmark(101, 1001, 0);
  auto other = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks + 1, database);
  // Created in the store of the next works, so its row carries a different works ID until the
  // merge brings it over.
  auto adopted = other->createBookmarkWithPackageID(101, 2000, 0);
  // The strings are copied beforehand, because the merge renames the moved bookmark and its object
  // would then give the new UUID.
  const std::string movedUUID = moved->UUID(), adoptedUUID = adopted->UUID();

  store->refreshBookmarkWithJSONObjectArray({
      serverBookmark(movedUUID, 101, 1002, 0),                               // moves away from 1001
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000001", 101, 1001, 0),  // 1001 is free now: added
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000002", 101, 1001, 0),  // renames the one just added
      serverBookmark(adoptedUUID, 101, 1003, 0),                             // another works' row comes over
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000003", 101, 1002, 0),  // renames the moved row
  });

  // Five entries end as three rows, since two of them rename rows that earlier entries moved or
  // added.
  EXPECT_EQ(database.count<LXBookmark>("worksID = ?", {Value(kBookmarkWorks)}), 3);
  EXPECT_EQ(database.count<LXBookmark>("worksID = ?", {Value(kBookmarkWorks + 1)}), 0);
  // These two UUIDs were replaced by renames: the moved row now ends in 3 and the one added at
  // 1001 ends in 2.
  for (const std::string& gone : {movedUUID, std::string("AAAAAAAA-0000-0000-0000-000000000001")}) {
    EXPECT_EQ(database.find<LXBookmark>(Value(gone)), nullptr) << gone;
  }
  struct Expected {
    std::string UUID;
    int64_t paragraphID;
  } expected[] = {{"AAAAAAAA-0000-0000-0000-000000000002", 1001},
                  {"AAAAAAAA-0000-0000-0000-000000000003", 1002},
                  {adoptedUUID, 1003}};
  for (const Expected& row : expected) {
    auto found = database.find<LXBookmark>(Value(row.UUID));
    ASSERT_TRUE(found) << row.UUID;
    EXPECT_EQ(found->worksID(), kBookmarkWorks) << row.UUID;
    EXPECT_EQ(found->paragraphID(), row.paragraphID) << row.UUID;
    EXPECT_TRUE(found->isSynced()) << row.UUID;
  }
}

// Listed UUIDs that already have rows which no object holds: a row of another
// works (one of them deleted there and not uploaded) and one of this works at
// another position. Each is found after its insert fails and moves to where the
// server puts it; a new UUID is inserted with its location.
TEST_F(LXLocalBookmarkManagerTest, MergingMovesRowsOfListedUUIDsThatNoObjectHolds) {
  auto other = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks + 1, database);
  // Only the UUID string is kept. The bookmark object is released at the end of the statement,
  // which leaves a row that no object holds.
  const std::string adoptedUUID = other->createBookmarkWithPackageID(101, 2000, 0)->UUID();
  const std::string deletedUUID = other->createBookmarkWithPackageID(101, 2001, 0)->UUID();
  other->deleteBookmarkWithPackageID(101, 2001, 0);
  const std::string movedUUID = syncedBookmark(101, 1001, 0)->UUID();
  // The test depends on this: with an object still alive, the merge could find the row without
  // trying an insert.
  ASSERT_TRUE(database.liveRows().empty());

  store->refreshBookmarkWithJSONObjectArray({
      serverBookmark(lx_lowercaseUUID(adoptedUUID), 101, 1003, 0),
      serverBookmark(deletedUUID, 101, 1005, 0),
      serverBookmark(movedUUID, 101, 1002, 0),
      serverBookmark("aaaaaaaa-0000-0000-0000-000000000001", 102, 1010, 4),
  });

  // Both rows of the other works changed owner. Together with the moved row and the new one they
  // make four.
  EXPECT_EQ(database.count<LXBookmark>("worksID = ?", {Value(kBookmarkWorks + 1)}), 0);
  EXPECT_EQ(database.count<LXBookmark>("worksID = ?", {Value(kBookmarkWorks)}), 4);
  struct Expected {
    std::string UUID;
    int64_t packageID, paragraphID, paragraphOffset;
    int64_t packageIndex, paragraphIndex;
    bool deleted, synced;
  } expected[] = {
      {adoptedUUID, 101, 1003, 0, 0, 3, false, true},
      // A deletion not yet uploaded stays pending: the row only moves.
      {deletedUUID, 101, 1005, 0, 0, 5, true, false},
      // Located anew where it went, not left with the old paragraph's index.
      {movedUUID, 101, 1002, 0, 0, 2, false, true},
      {"AAAAAAAA-0000-0000-0000-000000000001", 102, 1010, 4, 1, 10, false, true},
  };
  for (const Expected& row : expected) {
    auto found = database.find<LXBookmark>(Value(row.UUID));
    ASSERT_TRUE(found) << row.UUID;
    EXPECT_EQ(found->worksID(), kBookmarkWorks) << row.UUID;
    EXPECT_EQ(std::tuple(found->packageID(), found->paragraphID(), found->paragraphOffset()),
              std::tuple(row.packageID, row.paragraphID, row.paragraphOffset))
        << row.UUID;
    EXPECT_EQ(std::tuple(found->packageIndex(), found->paragraphIndex()),
              std::tuple(row.packageIndex, row.paragraphIndex))
        << row.UUID;
    EXPECT_EQ(found->isDeleted(), row.deleted) << row.UUID;
    EXPECT_EQ(found->isSynced(), row.synced) << row.UUID;
    // The server's time is checked just for the rows that took over the server's state, not for
    // the pending deletion.
    if (row.synced) {
      EXPECT_EQ(found->updateTime(), Date(1577934245)) << row.UUID;
    }
  }
}

TEST_F(LXLocalBookmarkManagerTest, APageOfTwentyOfTwentyFiveInReadingOrder) {
  // Odd i go to package 101 and even i to 102, so 12 bookmarks lie in the first package and 13 in
  // the second. Creating them from 24 down to 0 makes sure that insertion order cannot pass for
  // reading order.
  for (int i = 24; i >= 0; --i) store->createBookmarkWithPackageID(i % 2 ? 101 : 102, 1000 + i / 2, i);
  store->createBookmarkWithPackageID(103, 1000, 0);  // not installed: no location, not listed
  auto page = store->bookmarksWithOffset(0, 20);
  ASSERT_EQ(page.size(), 20u);
  for (size_t i = 1; i < page.size(); ++i) {
    // Reading order is package index, then paragraph index, then offset. The strict comparison
    // also rules out a bookmark listed twice.
    auto key = [](const Ref<LXBookmark>& b) {
      return std::tuple(b->packageIndex(), b->paragraphIndex(), b->paragraphOffset());
    };
    EXPECT_LT(key(page[i - 1]), key(page[i]));
  }
  // The first in order is i = 1: package 101, paragraph 1000 + 1/2 = 1000, offset 1.
  EXPECT_EQ(page[0]->content(), "101/1000/1");
  EXPECT_EQ(page[0]->progress(), 0.5f);
  // Five remain of 25, so the bookmark in package 103 is not counted.
  EXPECT_EQ(store->bookmarksWithOffset(20, 20).size(), 5u);
  // Offset plus count would overflow 64 bits here; the page must come back empty and not wrap
  // round to the start.
  EXPECT_EQ(store->bookmarksWithOffset(UINT64_MAX, UINT64_MAX).size(), 0u);
}

TEST_F(LXLocalBookmarkManagerTest, ANewEditionReDerivesTheLocationsOnTheNextStore) {
  auto bookmark = store->createBookmarkWithPackageID(101, 1003, 0);
  EXPECT_EQ(bookmark->paragraphIndex(), 3);
  // The new edition shifts paragraphs by 10, so ID 1003 moves from index 3 to 13.
  works->reinstall(101, "e1-new", 10);
  // Both steps are needed to get a new store: the fixture lets go of the old one and the cache
  // forgets it.
  store.reset();
  LXLocalBookmarkManager::flushCachedManagers();
  auto next = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks, database);
  next->addDataSource(works);
  // The first query of the new store brings the locations up to date. It finds the bookmark at 13,
  // and the object held since before the change shows the new index and etag.
  EXPECT_TRUE(next->hasBookmarkWithSearchRange({0, 13, 0, 13, 0}));
  EXPECT_EQ(bookmark->paragraphIndex(), 13);
  EXPECT_EQ(bookmark->etag(), "e1-new");
}

// A missing data source does not stop a bookmark from being stored; it just has no indexes, and so
// no place in a list or a range.
TEST_F(LXLocalBookmarkManagerTest, WithoutADataSourceNothingIsLocated) {
  auto bare = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks + 1, database);
  auto bookmark = bare->createBookmarkWithPackageID(101, 1003, 0);
  EXPECT_TRUE(bookmark->isStored());
  EXPECT_EQ(bookmark->packageIndex(), -1);
  EXPECT_TRUE(bare->bookmarksWithOffset(0, 10).empty());
  // The first query ran without one: a later data source does not bootstrap it.
  bare->addDataSource(works);
  EXPECT_TRUE(bare->bookmarksWithOffset(0, 10).empty());
}

TEST_F(LXLocalBookmarkManagerTest, EightThreadsUseTheStores) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Three stores serve eight threads, so some calls meet inside one store while others meet in
      // the database.
      auto mine = LXLocalBookmarkManager::managerWithWorksID(kBookmarkWorks + static_cast<uint64_t>(t % 3), database);
      mine->addDataSource(works);
      for (int i = 0; i < 15; ++i) {
        // Each thread writes to its own paragraph, which keeps the final counts exact whatever the
        // order of the threads.
        mine->createBookmarkWithPackageID(101, 1000 + t, i);
        mine->hasBookmarkWithSearchRange({0, t, 0, t, 100});
        if (i % 3 == 0) mine->deleteBookmarkWithPackageID(101, 1000 + t, i);
        mine->bookmarksWithOffset(0, 5);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads with 15 bookmarks each make 120 rows. Deletions fall on i = 0, 3, 6, 9 and 12,
  // five per thread, and those 40 rows stay in the table marked as deleted.
  EXPECT_EQ(database.count<LXBookmark>(), 120);
  EXPECT_EQ(database.count<LXBookmark>("deleted = 1"), 40);
}

}  // namespace
