/*
 * Runs the local store of underlines and notes against an SQLite database and checks the rows it
 * leaves, the objects the test still holds and the announcements of changes. The fixture opens one
 * store for one works and gives it a fake works as data source, through which package and
 * paragraph IDs become the indexes that searches use. Tests write by ID, read back by index range,
 * and count rows with SQL to see the deleted ones that searches hide. Announcements arrive later
 * on the main thread, so a test must pump the main queue before it looks at them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "data/LXLocalAnnotationManager.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/FakeWorks.h"
#include "tests/data/UserDatabaseFixture.h"

namespace {

const uint64_t kWorks = 9;
const int64_t kPackage = 102;   // index 1
const int64_t kParagraph = 1005;  // index 5

// The base fixture owns the database, so it is set up before the store and torn down after it.
class LXLocalAnnotationManagerTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    works = std::make_shared<FakeWorks>(kWorks);
    store = LXLocalAnnotationManager::managerWithWorksID(kWorks, database);
    store->addDataSource(works);
    // The observer logs the thread it runs on, so one vector shows both how many announcements
    // came and whether they came on main.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>&) { notified.push_back(isMainThread()); },
        LXLocalAnnotationManagerUpdatedNotification);
  }
  void TearDown() override {
    // Announcements still queued are delivered while the observer is registered and its vector
    // exists.
    pumpMainUntilIdle();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    store.reset();
    // The cache of managers is static and outlives the test, so it is emptied before the database
    // is torn down.
    LXLocalAnnotationManager::flushCachedManagers();
    UserDatabaseFixture::TearDown();
  }

  Ref<LXAnnotation> underline(int64_t from, int64_t to) {
    return store->createUnderlineWithPackageID(kPackage, kParagraph, from, kParagraph, to);
  }
  // The visible underlines of the paragraph as "from-to".
  std::vector<std::string> visible() {
    std::vector<std::string> out;
    // Searches take indexes, not IDs: package 1, from paragraph 5 offset 0 to paragraph 5 offset
    // 100000. The upper bound lies beyond the largest offset used here, 20001.
    auto found = store->underlinesWithSearchRange({1, 5, 0, 5, 100000});
    // A search without a match gives an empty optional rather than an empty list.
    if (!found) return out;
    for (const auto& row : *found) {
      out.push_back(std::to_string(row->paragraphOffsetOfStartPoint()) + "-" +
                    std::to_string(row->paragraphOffsetOfEndPoint()));
    }
    return out;
  }
  // A deleted underline stays in the table, marked, while its deletion waits to be uploaded.
  // Searches skip such rows, so they are counted with SQL.
  int64_t deletedUnsynced() { return database.count<LXAnnotation>("deleted = 1 AND synced = 0"); }

  Ref<FakeWorks> works;
  Ref<LXLocalAnnotationManager> store;
  // Needs no lock, because announcements are delivered on the main thread, which also runs the
  // test bodies.
  std::vector<bool> notified;
};

// End offsets are inclusive: 20 and 21 are neighbours and merge, while 20 and 22 leave offset 21
// uncovered and stay apart. A merge stores a new row for the union and marks the joined rows
// deleted, including the one for the passage just underlined. So 10-20 with 21-30 leaves 10-30 and
// two deleted rows, and three underlines bridged by 18-52 leave four.
TEST_F(LXLocalAnnotationManagerTest, TouchingOrOverlappingUnderlinesMerge) {
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, int64_t>> made;
    std::vector<std::string> left;
    int64_t deleted;
  } cases[] = {
      {"touching", {{10, 20}, {21, 30}}, {"10-30"}, 2},
      {"overlapping", {{10, 20}, {15, 40}}, {"10-40"}, 2},
      {"inside", {{10, 40}, {15, 20}}, {"10-40"}, 2},
      {"apart", {{10, 20}, {22, 30}}, {"10-20", "22-30"}, 0},
      {"three joined by a fourth", {{10, 20}, {30, 40}, {50, 60}, {18, 52}}, {"10-60"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one table. Raw SQL bypasses the row objects, so the database is told
    // afterwards that the table changed.
    ASSERT_TRUE(database.executeUpdate("DELETE FROM LXAnnotation"));
    database.tableChangedOutside(LXAnnotation::table());
    Ref<LXAnnotation> last;
    for (auto [from, to] : c.made) last = underline(from, to);
    ASSERT_TRUE(last);
    EXPECT_EQ(visible(), c.left);
    EXPECT_EQ(deletedUnsynced(), c.deleted);
    // The call returns the surviving row, not the piece asked for: underlining 15-20 inside 10-40
    // gives a row ending at 40. The expected end is cut out of the last string, "10-40" giving 40.
    EXPECT_EQ(last->paragraphOffsetOfEndPoint(), std::stoll(c.left.back().substr(c.left.back().find('-') + 1)));
  }
}

TEST_F(LXLocalAnnotationManagerTest, TenThousandOverlappingUnderlinesMergeIntoOne) {
  // Each new underline overlaps the merged one; the deleted rows pile up beside it.
  const int64_t count = 10000;
  // Durability is not under test: ten thousand disk syncs would only wait on the disk.
  database.inDatabase([](SQLiteConnection* db) { ASSERT_TRUE(db->execute("PRAGMA synchronous = OFF")); });
  Ref<LXAnnotation> last;
  // Underline i covers 2i to 2i+3 and the next starts at 2i+2, so each one after the first
  // overlaps the union so far. The last, i = 9999, ends at 20001.
  for (int64_t i = 0; i < count; ++i) last = underline(2 * i, 2 * i + 3);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->paragraphOffsetOfStartPoint(), 0);
  EXPECT_EQ(last->paragraphOffsetOfEndPoint(), 2 * (count - 1) + 3);
  EXPECT_EQ(visible(), (std::vector<std::string>{"0-" + std::to_string(2 * (count - 1) + 3)}));
  EXPECT_EQ(database.count<LXAnnotation>("deleted = 0"), 1);
  // Each of the 9999 merges retires two rows, the previous union and the new piece, which makes
  // 19998.
  EXPECT_EQ(deletedUnsynced(), 2 * (count - 1));
  EXPECT_EQ(store->annotationsWithType(LXAnnotationTypeUnderline, 0, 10).size(), 1u);
}

// Puts the store's own clauses through SQLite's planner, so a change to a clause or to the index
// that brings back a scan or a sort fails here. The arguments must match the placeholders of each
// clause in number and order.
TEST_F(LXLocalAnnotationManagerTest, ThePositionQueriesUseTheIndexOfLiveRows) {
  struct Case {
    const char* clause;
    Value::Array arguments;
  } cases[] = {
      {LXLocalAnnotationManager::kTouchingClause,
       {Value(kWorks), Value(LXAnnotationTypeUnderline), Value(7), Value(1), Value(5), Value(30), Value(5), Value(9)}},
      {LXLocalAnnotationManager::kPageClause,
       {Value(kWorks), Value(LXAnnotationTypeUnderline), Value(7), Value(20), Value(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clause);
    std::string plan;
    for (const auto& row : database.query(std::string("EXPLAIN QUERY PLAN SELECT * FROM LXAnnotation WHERE ") + c.clause,
                                          c.arguments)) {
      plan += row.at("detail").string() + "\n";
    }
    EXPECT_NE(plan.find("USING INDEX idx_annotation_live_position"), std::string::npos) << plan;
    // The index already holds the rows in the order asked for.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

TEST_F(LXLocalAnnotationManagerTest, ErasingPartOfAnUnderlineLeavesTheRest) {
  auto whole = underline(10, 30);
  // Creating the underline is announced too. That announcement is delivered and dropped here, so
  // the later counts belong to the deletion alone.
  pumpMainUntilIdle();
  notified.clear();
  // Both ends of the erased passage are inclusive: taking 15 to 20 out of 10-30 leaves 10-14 and
  // 21-30. The old row is not shortened but marked deleted, and two new rows take its place.
  store->deleteUnderlineWithPackageID(kPackage, kParagraph, 15, kParagraph, 20);
  EXPECT_EQ(visible(), (std::vector<std::string>{"10-14", "21-30"}));
  EXPECT_TRUE(whole->isDeleted());
  // Announced once, later, on main.
  EXPECT_TRUE(notified.empty());
  pumpMainUntilIdle();
  EXPECT_EQ(notified, (std::vector<bool>{true}));

  notified.clear();
  // No underline reaches offset 500, so nothing changes and nothing may be announced.
  store->deleteUnderlineWithPackageID(kPackage, kParagraph, 500, kParagraph, 600);
  pumpMainUntilIdle();
  EXPECT_TRUE(notified.empty());
  EXPECT_EQ(store->notesWithSearchRange({1, 5, 0, 5, 1000}), std::nullopt);
}

TEST_F(LXLocalAnnotationManagerTest, AFailedSaveInsideASplitLeavesTheRowsAsTheyWere) {
  auto whole = underline(10, 30);
  // The piece before the passage cannot be stored.
  database.inDatabase([](SQLiteConnection* db) {
    // The trigger picks out the 10-14 piece by its end offset and makes that one insert fail.
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON LXAnnotation WHEN NEW.paragraphOffsetOfEndPoint = 14 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  });
  store->deleteUnderlineWithPackageID(kPackage, kParagraph, 15, kParagraph, 20);
  // The split is all or nothing: no 21-30 piece remains, and the object held in memory is rolled
  // back along with its row.
  EXPECT_EQ(visible(), (std::vector<std::string>{"10-30"}));
  EXPECT_FALSE(whole->isDeleted());
  EXPECT_EQ(database.count<LXAnnotation>(), 1);
  // So does a merge.
  database.inDatabase([](SQLiteConnection* db) {
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse2 BEFORE INSERT ON LXAnnotation WHEN NEW.paragraphOffsetOfEndPoint = 40 "
                            "AND NEW.paragraphOffsetOfStartPoint = 10 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  });
  // Joining 25-40 with 10-30 needs the row 10-40, which the second trigger refuses. The caller
  // gets null, and the row for 25-40 does not stay behind either.
  EXPECT_EQ(underline(25, 40), nullptr);
  EXPECT_EQ(visible(), (std::vector<std::string>{"10-30"}));
  EXPECT_FALSE(whole->isDeleted());
}

TEST_F(LXLocalAnnotationManagerTest, NotesEditsAndPrivacy) {
  // The last argument is the privacy, so the first toggle below goes from 1 to 0.
  auto note = store->createNoteWithPackageID(kPackage, kParagraph, 5, kParagraph, 9, "thought", 1);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->type(), LXAnnotationTypeAnnotation);
  EXPECT_EQ(note->userID(), 77u);
  // Marked synced first, so that the toggle can be seen to clear the flag: a local edit has to be
  // uploaded again.
  store->markSyncedWithUUIDs({note->UUID()});
  EXPECT_TRUE(note->isSynced());
  EXPECT_TRUE(store->togglePrivacyOfAnnotation(note));
  EXPECT_EQ(note->privacy(), 0);
  EXPECT_FALSE(note->isSynced());
  EXPECT_TRUE(store->togglePrivacyOfAnnotation(note));
  EXPECT_EQ(note->privacy(), 1);
  EXPECT_TRUE(store->updateNote("second thought", note));
  EXPECT_EQ(note->noteUpdateTime(), note->updateTime());
  auto page = store->annotationsWithType(LXAnnotationTypeAnnotation, 0, 10);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0]->content(), "102/1005/5");
  // Range bounds are inclusive: this one ends at offset 5, exactly where the note starts.
  EXPECT_TRUE(store->notesWithSearchRange({1, 5, 0, 5, 5}));
}

TEST_F(LXLocalAnnotationManagerTest, TheServerListKeepsWhatIsNotYetUploaded) {
  auto syncedGone = store->createNoteWithPackageID(kPackage, kParagraph, 1, kParagraph, 2, "a", 0);
  auto edited = store->createNoteWithPackageID(kPackage, kParagraph, 3, kParagraph, 4, "b", 0);
  auto pending = store->createNoteWithPackageID(kPackage, kParagraph, 5, kParagraph, 6, "c", 0);
  auto unsyncedDeleted = store->createNoteWithPackageID(kPackage, kParagraph, 7, kParagraph, 8, "d", 0);
  // The fourth note stays unsynced on purpose. The edit and the deletion that follow clear the
  // flag again on two of these three, leaving one row in step with the server.
  store->markSyncedWithUUIDs({syncedGone->UUID(), edited->UUID(), pending->UUID()});
  store->updateNote("local edit", edited);
  store->deleteAnnotationWithUUID(pending->UUID());
  // Entries carry lower-case UUIDs while the store keeps upper case, so the merge has to match
  // across case.
  auto server = [](const std::string& uuid, int64_t from, const char* note, bool deleted) {
    return Value::dictionary({{"uuid", lx_lowercaseUUID(uuid)},
                              {"type", "N"},
                              {"privacy", "P"},
                              {"package_id", kPackage},
                              {"start_paragraph_id", kParagraph},
                              {"start_offset", from},
                              {"end_paragraph_id", kParagraph},
                              {"end_offset", from + 1},
                              {"note", note},
                              {"id", 500},
                              {"user_id", 77},
                              {"is_deleted", deleted},
                              {"update_time", "2020-01-02T03:04:05+0000"}});
  };
  store->refreshAnnotationsWithJSONObjectArray({
      server(syncedGone->UUID(), 1, "a", true),
      server(edited->UUID(), 3, "server text", false),
      server(pending->UUID(), 5, "c", false),
      server(unsyncedDeleted->UUID(), 7, "d", true),
      server("bbbbbbbb-0000-0000-0000-000000000001", 20, "new", false),
  });
  // The server's deletion removes the synced row, but not the one that was never uploaded.
  // Likewise the unsynced edit beats the server's text, and the pending deletion is not undone by
  // an entry that lists the note as live.
  EXPECT_FALSE(syncedGone->isStored());
  EXPECT_EQ(edited->note(), "local edit");
  EXPECT_FALSE(edited->isSynced());
  EXPECT_TRUE(pending->isDeleted());
  EXPECT_FALSE(pending->isSynced());
  EXPECT_TRUE(unsyncedDeleted->isStored());
  auto added = database.find<LXAnnotation>(Value("BBBBBBBB-0000-0000-0000-000000000001"));
  ASSERT_TRUE(added);
  EXPECT_TRUE(added->isSynced());
  EXPECT_EQ(added->annotationID(), 500u);
  // "P" in the entry becomes privacy 1, and paragraph ID 1005 is located at index 5.
  EXPECT_EQ(added->privacy(), 1);
  EXPECT_EQ(added->paragraphIndexOfStartPoint(), 5);
}

TEST_F(LXLocalAnnotationManagerTest, AnotherUsersRowsAreHiddenButUploaded) {
  auto theirs = store->createNoteWithPackageID(kPackage, kParagraph, 5, kParagraph, 9, "theirs", 0);
  // The store creates rows for the current user, so the owner is changed afterwards and saved
  // directly.
  theirs->setUserID(12);
  ASSERT_EQ(database.save(theirs), DBResultSucceeded);
  EXPECT_EQ(store->notesWithSearchRange({1, 5, 0, 5, 100}), std::nullopt);
  EXPECT_TRUE(store->annotationsWithType(LXAnnotationTypeAnnotation, 0, 10).empty());
  auto unsynced = store->fetchUnsyncedAnnotations();
  ASSERT_EQ(unsynced.size(), 1u);
  // Compares pointers: the fetch hands back the very object the test holds, not a copy.
  EXPECT_EQ(unsynced[0], theirs);
  EXPECT_EQ(LXLocalAnnotationManager::worksIDWithUnmergedChangesets(database), (std::vector<uint64_t>{kWorks}));
}

TEST_F(LXLocalAnnotationManagerTest, DeletingByUUID) {
  auto row = underline(1, 2);
  // Deleting takes two steps. An unsynced or live row is first marked deleted and unsynced; once
  // that deletion is marked synced, deleting again removes the row itself.
  store->deleteAnnotationWithUUID(lx_lowercaseUUID(row->UUID()));
  EXPECT_TRUE(row->isDeleted());
  EXPECT_FALSE(row->isSynced());
  store->markSyncedWithUUIDs({row->UUID()});
  store->deleteAnnotationWithUUID(row->UUID());
  EXPECT_FALSE(row->isStored());
  auto other = underline(10, 12);
  store->deleteAnnotationWithUUIDSet({other->UUID()}, false);
  EXPECT_TRUE(other->isDeleted());
  // With true the row goes at once, although its deletion was never marked synced.
  store->deleteAnnotationWithUUIDSet({other->UUID()}, true);
  EXPECT_FALSE(other->isStored());
}

}  // namespace

namespace {

TEST_F(LXLocalAnnotationManagerTest, EightThreadsUnderlineAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Eight threads share three stores, for instance threads 0, 3 and 6 the first. Each thread
      // has its own paragraph, so merges of different threads never join.
      auto mine = LXLocalAnnotationManager::managerWithWorksID(kWorks + static_cast<uint64_t>(t % 3), database);
      mine->addDataSource(works);
      for (int i = 0; i < 10; ++i) {
        // The passages run 0-12, 10-22 and so on to 90-102, each overlapping the one before, which
        // gives the single 0-102 counted below.
        mine->createUnderlineWithPackageID(kPackage, 1000 + t, i * 10, 1000 + t, i * 10 + 12);
        mine->underlinesWithSearchRange({1, t, 0, t, 1000});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread's underlines overlap: one visible underline per paragraph.
  EXPECT_EQ(database.count<LXAnnotation>("deleted = 0"), 8);
  EXPECT_EQ(database.count<LXAnnotation>("deleted = 0 AND paragraphOffsetOfStartPoint = 0 AND "
                                         "paragraphOffsetOfEndPoint = 102"),
            8);
}

}  // namespace
