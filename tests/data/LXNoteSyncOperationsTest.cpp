/*
 * Runs the upload and refresh operations for bookmarks and annotations against a test publisher
 * server and checks both ends: the requests sent and the rows left in the local database. The
 * fixture opens the two managers of one works and then forgets the requests made so far, so a test
 * counts its own. A test makes rows through the managers, may script the server's next replies,
 * queues an operation and pumps the main loop, where replies are delivered. The upload tests
 * follow when a row is marked synced, kept or removed; the refresh tests follow when a fetched
 * list may be merged and when it must be dropped whole.
 */
#include <gtest/gtest.h>

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXNoteRefreshOperation.h"
#include "data/LXNoteUploadOperation.h"
#include "data/LXSyncStats.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/data/FakeWorks.h"
#include "tests/data/SignedInFixture.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/publisher/NoteRoutes.h"

namespace {

const uint64_t kSyncedWorks = 3;

// Share manager with a fixed token, so the sharing test can upload without a real sign-in to
// Weibo.
class WeiboWithToken : public LXWeiboShareManager {
 public:
  explicit WeiboWithToken(std::string token) : token_(std::move(token)) {}
  std::string token() const override { return token_; }

 private:
  std::string token_;
};

class LXNoteSyncOperationsTest : public SignedInTest {
 public:
  void SetUp() override {
    SignedInTest::SetUp();
    works = std::make_shared<FakeWorks>(kSyncedWorks);
    bookmarks = LXLocalBookmarkManager::managerWithWorksID(kSyncedWorks);
    bookmarks->addDataSource(works);
    annotations = LXLocalAnnotationManager::managerWithWorksID(kSyncedWorks);
    annotations->addDataSource(works);
    server->clearRequests();
  }

  // Runs the operation on a queue of its own while the main run loop delivers its replies.
  void run(const Ref<NSOperation>& operation) {
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  }

  // Which "start" each GET of the list carried.
  std::vector<std::string> starts(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& request : requestsTo(path)) {
      size_t at = request.target.find("start=");
      // Without a following "&" the length comes out huge and substr cuts it to the rest of the
      // string. With "start=" at 10 and "&" at 18 the length is 18 - 10 - 6 = 2, as for "20".
      found.push_back(at == std::string::npos ? "" : request.target.substr(at + 6, request.target.find('&', at) - at - 6));
    }
    return found;
  }

  size_t unsyncedBookmarks() { return bookmarks->fetchUnsyncedBookmarks().size(); }

  // Scripted replies for the same method and path are used up in the order they were added, count
  // times each. A request with no script left goes to the server's own routes.
  void script(const std::string& method, const std::string& path, int status, const std::string& body, int count = 1,
              std::multimap<std::string, std::string> headers = {}, double delay = 0) {
    PublisherServer::ScriptedReply reply;
    reply.method = method;
    reply.path = "/api/v2/" + path;
    reply.status = status;
    reply.body = body;
    reply.count = count;
    reply.headers = std::move(headers);
    reply.delaySeconds = delay;
    server->scriptReply(reply);
  }

  Ref<FakeWorks> works;
  Ref<LXLocalBookmarkManager> bookmarks;
  Ref<LXLocalAnnotationManager> annotations;
  Ref<NSOperationQueue> queue = NSOperationQueue::create();
};

TEST_F(LXNoteSyncOperationsTest, NothingUnsyncedSendsNothing) {
  ScopedLogCapture log;
  run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));
  run(std::make_shared<LXAnnotationUploadOperation>(kSyncedWorks, works));
  EXPECT_TRUE(server->requests().empty());
  for (const char* kind : {"bookmark", "annotation"}) {
    std::string works = std::to_string(kSyncedWorks);
    EXPECT_TRUE(log.contains(std::string("Start uploading ") + kind + " changesets for works " + works));
    EXPECT_TRUE(log.contains(std::string("Finish uploading ") + kind + " changesets for works " + works + " as no changeset"));
  }
}

TEST_F(LXNoteSyncOperationsTest, BookmarksGoUpAndADeletionNeverUploadedIsDroppedOnItsNotFound) {
  auto kept = bookmarks->createBookmarkWithPackageID(101, 1001, 4);
  auto dropped = bookmarks->createBookmarkWithPackageID(101, 1002, 0);
  // Deleting leaves the row in the table, marked deleted and unsynced, so the upload still sends a
  // DELETE for a uuid that the server has never seen.
  bookmarks->deleteBookmarkWithPackageID(101, 1002, 0);
  run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));

  auto posts = requestsTo("bookmarks");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_FALSE(posts[0].header("X-Device-Time").empty());
  auto deletes = requestsTo("bookmarks/" + dropped->UUID());
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].method, "DELETE");
  // A 404 here means the server has nothing to delete, which is the state wanted, so the row is
  // dropped locally instead of being sent again with the next upload.
  EXPECT_EQ(deletes[0].status, 404);
  EXPECT_NE(deletes[0].target.find("update_time="), std::string::npos);

  EXPECT_EQ(unsyncedBookmarks(), 0u);
  EXPECT_TRUE(kept->isSynced());
  EXPECT_FALSE(DBDatabase::shared().find<LXBookmark>(Value(dropped->UUID())));
  Value listed = server->withNotes([](NoteRoutes& notes) { return notes.bookmarks(kReaderID, kSyncedWorks); });
  ASSERT_EQ(listed.count(), 1u);
  EXPECT_EQ(listed.at(0)["paragraph_id"], Value(1001));
}

TEST_F(LXNoteSyncOperationsTest, AServerUUIDIsOnePathSegment) {
  // A uuid from the server may hold anything; "/" must not open another path.
  bookmarks->refreshBookmarkWithJSONObjectArray(
      {Value::dictionary({{"uuid", "x/../../people"}, {"package_id", 101}, {"paragraph_id", 1001}, {"paragraph_offset", 0}})});
  bookmarks->deleteBookmarkWithPackageID(101, 1001, 0);
  run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  // The uuid goes out in upper case, and each "/" becomes %2F while the dots stay, so the dots
  // cannot climb out of /api/v2/bookmarks/.
  EXPECT_EQ(requests[0].target.substr(0, requests[0].target.find('?')), "/api/v2/bookmarks/X%2F..%2F..%2FPEOPLE");
  EXPECT_EQ(requests[0].status, 404);
  EXPECT_EQ(unsyncedBookmarks(), 0u);
}

TEST_F(LXNoteSyncOperationsTest, RejectionsRemoveRowsButOtherFailuresKeepThem) {
  struct Case {
    const char* what;
    int status;
    const char* body;
    bool kept;
  } cases[] = {
      {"refused as malformed", 400, R"({"code":125,"message":"no"})", false},
      {"a server error", 503, R"({"message":"busy"})", true},
      {"not found on a POST", 404, R"({"message":"no"})", true},
      {"a reply that is not JSON", 400, "<html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The status doubles as the paragraph offset. The last case uses 400 again, which works
    // because the row of the first one is gone by then.
    auto bookmark = bookmarks->createBookmarkWithPackageID(102, 1010, c.status);
    script("POST", "bookmarks", c.status, c.body);
    run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));
    EXPECT_EQ(DBDatabase::shared().find<LXBookmark>(Value(bookmark->UUID())) != nullptr, c.kept);
    if (c.kept) {
      EXPECT_FALSE(bookmark->isSynced());
    }
    // Needed for the rows that were kept: a leftover would be uploaded in the next case and could
    // use up its single scripted reply.
    bookmarks->deleteBookmarkWithUUIDs({bookmark->UUID()});
  }
}

// A rejection makes the upload remove the row, so it is limited to a 400 about the row itself.
// Codes 103 and 123 are excepted, while a 400 without readable JSON still counts as a rejection.
// The other statuses leave the row for a later try.
TEST(LXNoteUploadOperationTest, OnlyA400ThatJudgedTheRowRejectsIt) {
  struct Case {
    int status;
    const char* body;
    bool rejected;
  } cases[] = {
      {400, R"({"code":125})", true},  {400, R"({"code":103})", false}, {400, R"({"code":123})", false},
      {400, "not JSON", true},         {404, R"({"code":125})", false}, {503, "{}", false},
      {0, "", false},
  };
  for (const Case& c : cases) {
    LXSyncOperation::Reply reply;
    // Status 0 stands for no answer at all: response stays null, and isRejection must read that as
    // not rejected.
    if (c.status)
      reply.response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("http://127.0.0.1/"), c.status,
                                                           NSHTTPHeaderFields{});
    reply.JSON = NSJSONSerialization::JSONObjectWithData(Data(c.body)).value_or(Value());
    EXPECT_EQ(LXNoteUploadOperation::isRejection(reply), c.rejected) << c.status << " " << c.body;
  }
}

TEST_F(LXNoteSyncOperationsTest, ARowRefusedBecauseTheSessionEndedIsKeptForTheNextSignIn) {
  auto bookmark = bookmarks->createBookmarkWithPackageID(101, 1003, 0);
  std::string uuid = bookmark->UUID();
  // The uuid is copied and the row let go, so that what is found after the new sign-in is read
  // from the reopened database and is not an object of the ended session.
  bookmark.reset();
  // 103: the authorisation was withdrawn; the session expires and the runtime goes.
  script("POST", "bookmarks", 400, R"({"code":103,"message":"authorisation withdrawn"})");
  run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));
  bookmarks.reset();
  annotations.reset();
  // run() returns once the operation has finished, but the session may end later on the main loop,
  // so this waits for the user id to fall to 0 before signing in again.
  ASSERT_TRUE(pumpMainUntil([&] { return context->userID() == 0; }));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(DBDatabase::shared().isOpen());
  auto row = DBDatabase::shared().find<LXBookmark>(Value(uuid));
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isSynced());
}

// Bit 1 is the wish to broadcast, bit 4 the wish for Weibo, and 5 is both. The Weibo wish goes out
// as true only with a token: 4 with an empty token sends false and no token. Bit 2 asks for
// neither, yet both keys are still sent, as false.
TEST_F(LXNoteSyncOperationsTest, SharingWishesGoOnlyWithTheCreatingPost) {
  struct Case {
    uint64_t bits;
    std::string token;
    Value broadcast, weibo;
    bool sendsToken;
  } cases[] = {
      {2, "tok", false, false, false},
      {4, "", false, false, false},
      {5, "tok", true, true, true},
      {1, "", true, false, false},
  };
  for (const Case& c : cases) {
    LXAnnotation annotation;
    annotation.setPendingSocialSharingItems(c.bits);
    Value body = LXAnnotationUploadOperation::creationBody(annotation, c.token);
    EXPECT_EQ(body["tweet_to_broadcast"], c.broadcast) << c.bits;
    EXPECT_EQ(body["tweet_to_weibo"], c.weibo) << c.bits;
    EXPECT_EQ(body.find("weibo_access_token") != nullptr, c.sendsToken) << c.bits;
    if (c.sendsToken) {
      EXPECT_EQ(body["weibo_access_token"], Value(c.token));
    }
  }
  // With no wishes pending the key is left out altogether, not sent as false.
  LXAnnotation plain;
  EXPECT_FALSE(LXAnnotationUploadOperation::creationBody(plain, "tok").find("tweet_to_weibo"));

  LXNeighbours::registerClass(LXWeiboShareManager::kClassName,
                              [] { return std::make_shared<WeiboWithToken>("weibo-token"); });
  auto note = annotations->createNoteWithPackageID(101, 1001, 10, 1001, 20, "a note", 0);
  ASSERT_TRUE(note);
  note->setPendingSocialSharingItems(4);
  DBDatabase::shared().save(note);
  run(std::make_shared<LXAnnotationUploadOperation>(kSyncedWorks, works));
  auto posts = requestsTo("annotations");
  ASSERT_EQ(posts.size(), 1u);
  Value sent = NSJSONSerialization::JSONObjectWithData(Data(posts[0].body)).value_or(Value());
  EXPECT_EQ(sent["tweet_to_weibo"], Value(true));
  EXPECT_EQ(sent["weibo_access_token"], Value("weibo-token"));
  // The server's id is taken, the wishes are spent.
  Value listed = server->withNotes([](NoteRoutes& notes) { return notes.annotations(kReaderID, kSyncedWorks); });
  ASSERT_EQ(listed.count(), 1u);
  EXPECT_EQ(note->annotationID(), listed.at(0)["id"].asUInt64());
  EXPECT_EQ(note->pendingSocialSharingItems(), 0u);
  EXPECT_TRUE(note->isSynced());

  // An edit goes up by PUT, without wishes.
  ASSERT_TRUE(annotations->updateNote("edited", note));
  server->clearRequests();
  // The note now has a server id, so the same operation addresses annotations/ plus that id with
  // PUT. Its wishes were set to 0 by the first upload, so an edit does not share the note a second
  // time.
  run(std::make_shared<LXAnnotationUploadOperation>(kSyncedWorks, works));
  auto puts = requestsTo("annotations/" + std::to_string(note->annotationID()));
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].method, "PUT");
  EXPECT_EQ(puts[0].body.find("tweet"), std::string::npos);
  listed = server->withNotes([](NoteRoutes& notes) { return notes.annotations(kReaderID, kSyncedWorks); });
  EXPECT_EQ(listed.at(0)["note"], Value("edited"));
}

// An edit made while its row's request is on its way is newer than what went
// up: it stays pending for the next upload instead of being marked synced or removed.
TEST_F(LXNoteSyncOperationsTest, EditsMadeDuringTheirUploadStayPending) {
  // Runs edit between the sending of a request and its answer. A non-null task shows that the
  // request is on its way, and the one-second delay in each script holds the answer back while
  // edit runs.
  auto runWhile = [&](const Ref<LXNoteUploadOperation>& operation, const std::function<void()>& edit) {
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainUntil([&] { return operation->task() != nullptr; }));
    edit();
    ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  };

  // Deleted while its creation is on its way: the deletion still goes up.
  std::string created = bookmarks->createBookmarkWithPackageID(101, 1001, 0)->UUID();
  script("POST", "bookmarks", 200, "{}", 1, {}, 1);
  runWhile(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works),
           [&] { bookmarks->deleteBookmarkWithPackageID(101, 1001, 0); });
  auto row = DBDatabase::shared().find<LXBookmark>(Value(created));
  ASSERT_TRUE(row);
  // The POST was answered with 200, yet the row is not marked synced: that would hide the deletion
  // from the next upload, and the bookmark would stay on the server.
  EXPECT_TRUE(row->isDeleted());
  EXPECT_FALSE(row->isSynced());
  bookmarks->deleteBookmarkWithUUIDs({created});

  // Made again while its deletion is on its way: the row is not removed.
  std::string revived = bookmarks->createBookmarkWithPackageID(101, 1002, 0)->UUID();
  // Marked synced by hand so that the deletion is the only change pending and the operation sends
  // a DELETE.
  bookmarks->markBookmarkSyncedWithUUIDs({revived});
  bookmarks->deleteBookmarkWithPackageID(101, 1002, 0);
  script("DELETE", "bookmarks/" + revived, 200, "{}", 1, {}, 1);
  runWhile(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works),
           [&] { bookmarks->createBookmarkWithPackageID(101, 1002, 0); });
  // Creating a bookmark at the place of a deleted one takes the same row back, uuid included, so
  // removing the row on the DELETE's 200 would lose the new bookmark.
  row = DBDatabase::shared().find<LXBookmark>(Value(revived));
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isDeleted());
  EXPECT_FALSE(row->isSynced());

  // A note edited while its creation is on its way takes the server's id and keeps the edit to send.
  auto note = annotations->createNoteWithPackageID(101, 1003, 0, 1003, 10, "first", 0);
  ASSERT_TRUE(note);
  script("POST", "annotations", 200, R"({"id":77})", 1, {}, 1);
  runWhile(std::make_shared<LXAnnotationUploadOperation>(kSyncedWorks, works),
           [&] { ASSERT_TRUE(annotations->updateNote("second", note)); });
  auto stored = DBDatabase::shared().find<LXAnnotation>(Value(note->UUID()));
  ASSERT_TRUE(stored);
  // The id 77 must be stored even though the text has moved on: without it the next upload could
  // not address the note by PUT and would create it again.
  EXPECT_EQ(stored->annotationID(), 77u);
  EXPECT_EQ(stored->note(), std::optional<std::string>("second"));
  EXPECT_FALSE(stored->isSynced());
}

TEST_F(LXNoteSyncOperationsTest, CancellingWhileTheThirdOfFiveWaitsAppliesTheFirstTwo) {
  std::vector<Ref<LXBookmark>> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(bookmarks->createBookmarkWithPackageID(101, 1001 + i, 0));
  // Two replies come at once, then one is held for 30 seconds, which leaves the operation waiting
  // on its third row when it is cancelled.
  script("POST", "bookmarks", 200, "{}", 2);
  script("POST", "bookmarks", 200, "{}", 1, {}, 30);
  auto operation = std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works);
  queue->addOperation(operation);
  // Two answered, and the request in flight is a third row's.
  ASSERT_TRUE(pumpMainUntil([&] {
    // Two answers alone are not enough, since task may still be the second one. Its paragraph_id,
    // different for each of the five rows, must match neither answered request. This way the test
    // assumes nothing about the order in which the rows go up.
    auto answered = requestsTo("bookmarks");
    auto task = operation->task();
    if (answered.size() != 2 || !task) return false;
    for (const auto& request : answered)
      if (NSJSONSerialization::JSONObjectWithData(Data(request.body)).value_or(Value())["paragraph_id"] ==
          task->parameters()["paragraph_id"])
        return false;
    return true;
  }));
  operation->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));

  auto unsent = bookmarks->fetchUnsyncedBookmarks();
  std::set<std::string> unsynced;
  for (const auto& row : unsent) unsynced.insert(row->UUID());
  // The two answered rows stay synced, since the server has them. The cancelled third stays
  // unsynced along with the two that were not sent: 5 - 2 = 3.
  EXPECT_EQ(unsynced.size(), 3u);
  size_t synced = 0;
  for (const auto& row : rows) synced += row->isSynced();
  EXPECT_EQ(synced, 2u);
  // Nothing after the third.
  EXPECT_EQ(requestsTo("bookmarks").size(), 2u);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
class LXNoteRefreshTest : public LXNoteSyncOperationsTest {
 public:
  // Null until a merge has been recorded, which is how the tests tell a finished refresh from one
  // that was given up.
  Ref<LXBookmarkSyncStats> stats() { return DBDatabase::shared().find<LXBookmarkSyncStats>(Value(kSyncedWorks)); }
  void refreshedAgo(double seconds) {
    auto row = DBDatabase::shared().findOrCreate<LXBookmarkSyncStats>(Value(kSyncedWorks));
    // Negative seconds give a refresh time in the future, as after the clock was set back.
    row->setRefreshTime(Date::now().addingTimeInterval(-seconds));
    // A marker far in the past: a refresh that really runs replaces it, a skipped one leaves it.
    row->setSyncTime(Date(1000));
    DBDatabase::shared().save(row);
  }
  // A scripted page of `count` bookmarks of the server's, the total given as "X-Count".
  void scriptPage(size_t count, const std::string& total, double delay = 0, int times = 1) {
    // The rows are numbered from 0 in every page, s-0 at paragraph 1000 and so on, so pages
    // scripted one after another repeat the same uuids. The total is free text and need not agree
    // with count.
    std::string body = "[";
    for (size_t i = 0; i < count; ++i)
      body += (i ? "," : "") + std::string(R"({"uuid":"s-)") + std::to_string(i) +
              R"(","package_id":101,"paragraph_id":)" + std::to_string(1000 + i) + R"(,"paragraph_offset":0})";
    script("GET", "bookmarks", 200, body + "]", times, {{"X-Count", total}}, delay);
  }
  void serverHas(size_t count) {
    server->withNotes([&](NoteRoutes& notes) { notes.addBookmarks(kReaderID, kSyncedWorks, 101, count); return 0; });
  }
};
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXNoteRefreshTest, AWorksRefreshedWithinAMinuteIsSkipped) {
  // 59 seconds ago is still fresh, 60 is not. A refresh time one hour ahead counts as fresh as
  // well and is skipped.
  struct Case {
    double ago;
    bool fetched;
  } cases[] = {{59, false}, {60, true}, {-3600, false}, {3600, true}};
  for (const Case& c : cases) {
    refreshedAgo(c.ago);
    server->clearRequests();
    run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
    EXPECT_EQ(requestsTo("bookmarks").size(), c.fetched ? 1u : 0u) << c.ago;
    EXPECT_EQ(stats()->syncTime() != Date(1000), c.fetched) << c.ago;
  }
}

TEST_F(LXNoteRefreshTest, PagesFollowTheTotalAndTheMergeRecordsTheTimes) {
  serverHas(45);
  Date before = Date::now();
  run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
  // Pages hold 20 rows. After the requests at 0 and 20 there are 40 of 45, so one more starts at
  // 40 and brings the last 5.
  EXPECT_EQ(starts("bookmarks"), (std::vector<std::string>{"0", "20", "40"}));
  EXPECT_EQ(DBDatabase::shared().count<LXBookmark>("worksID = ?", {Value(kSyncedWorks)}), 45);
  ASSERT_TRUE(stats());
  EXPECT_GE(*stats()->refreshTime(), before);
  EXPECT_EQ(stats()->refreshTime(), stats()->syncTime());
}

TEST_F(LXNoteRefreshTest, AnEmptyListIsOneRequestAndAnEmptyMerge) {
  auto synced = bookmarks->createBookmarkWithPackageID(101, 1001, 0);
  // A synced row is one the server is taken to have had, so its absence from the server's list is
  // read as a deletion there.
  bookmarks->markBookmarkSyncedWithUUIDs({synced->UUID()});
  run(std::make_shared<LXAnnotationRefreshOperation>(kSyncedWorks, works));
  run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
  EXPECT_EQ(starts("bookmarks"), std::vector<std::string>{"0"});
  EXPECT_EQ(starts("annotations"), std::vector<std::string>{"0"});
  // The server no longer has it: gone here too.
  EXPECT_EQ(DBDatabase::shared().count<LXBookmark>(), 0);
  // Even an empty merge records its times, so a second refresh within the minute can be skipped.
  EXPECT_TRUE(DBDatabase::shared().find<LXAnnotationSyncStats>(Value(kSyncedWorks)));
}

TEST_F(LXNoteRefreshTest, ADoubtfulListIsGivenUpWithoutMerging) {
  const std::string page = R"([{"uuid":"s-1","package_id":101,"paragraph_id":1001,"paragraph_offset":0}])";
  struct Case {
    const char* what;
    std::function<void(LXNoteRefreshTest*)> prepare;
  } cases[] = {
      {"no X-Count", [&](LXNoteRefreshTest* t) { t->script("GET", "bookmarks", 200, page); }},
      {"not an array", [](LXNoteRefreshTest* t) { t->script("GET", "bookmarks", 200, R"({"uuid":"s-1"})", 1, {{"X-Count", "1"}}); }},
      {"a failed page", [](LXNoteRefreshTest* t) { t->script("GET", "bookmarks", 502, "{}"); }},
      {"an empty page at 20 of 45",
       [](LXNoteRefreshTest* t) {
         // After 20 of 45 an empty page cannot be the end of the list; merging just the 20 would
         // drop rows that the server still has.
         t->scriptPage(20, "45");
         t->scriptPage(0, "45");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A synced row that none of the scripted lists holds. A merge, even of an empty or partial
    // list, would delete it, so its survival shows that nothing was merged.
    auto mine = bookmarks->createBookmarkWithPackageID(102, 1001, 1);
    bookmarks->markBookmarkSyncedWithUUIDs({mine->UUID()});
    c.prepare(this);
    run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
    EXPECT_TRUE(DBDatabase::shared().find<LXBookmark>(Value(mine->UUID()))) << "a synced row was merged away";
    // No refresh time is written either, so the one-minute rule does not hold back the next
    // attempt.
    EXPECT_FALSE(stats());
    bookmarks->deleteBookmarkWithUUIDs({mine->UUID()});
  }
}

TEST_F(LXNoteRefreshTest, AListWithAnUnreadableRowIsRefusedWholeAndTheNextSyncTakesTheGoodOne) {
  // The notes are made here and uploaded, so the server lists them too.
  auto bookmark = bookmarks->createBookmarkWithPackageID(101, 1001, 4);
  auto note = annotations->createNoteWithPackageID(101, 1002, 0, 1002, 8, "kept", 0);
  run(std::make_shared<LXBookmarkUploadOperation>(kSyncedWorks, works));
  run(std::make_shared<LXAnnotationUploadOperation>(kSyncedWorks, works));
  ASSERT_EQ(unsyncedBookmarks(), 0u);
  ASSERT_TRUE(annotations->fetchUnsyncedAnnotations().empty());

  const std::string goodBookmark = R"({"uuid":"s-1","package_id":101,"paragraph_id":1005,"paragraph_offset":0})";
  const std::string goodAnnotation =
      R"({"uuid":"s-2","package_id":101,"start_paragraph_id":1006,"start_offset":0,"end_paragraph_id":1006,"end_offset":3,"note":"n","update_time":"2020-01-01T00:00:00+0800"})";
  struct Case {
    const char* what;
    const char* kind;
    std::string row;
  };
  const Case cases[] = {
      {"a bookmark that is a number", "bookmarks", "7"},
      {"a bookmark that is null", "bookmarks", "null"},
      {"a bookmark that is a list", "bookmarks", "[]"},
      {"a bookmark without a uuid", "bookmarks", R"({"package_id":101,"paragraph_id":1001,"paragraph_offset":0})"},
      {"a bookmark whose uuid is null", "bookmarks", R"({"uuid":null,"package_id":101,"paragraph_id":1001,"paragraph_offset":0})"},
      {"a bookmark whose uuid is a number", "bookmarks", R"({"uuid":5,"package_id":101,"paragraph_id":1001,"paragraph_offset":0})"},
      {"a bookmark whose uuid is empty", "bookmarks", R"({"uuid":"","package_id":101,"paragraph_id":1001,"paragraph_offset":0})"},
      {"a bookmark whose paragraph is text", "bookmarks", R"({"uuid":"s-3","package_id":101,"paragraph_id":"x","paragraph_offset":0})"},
      {"a bookmark whose offset is null", "bookmarks", R"({"uuid":"s-3","package_id":101,"paragraph_id":1001,"paragraph_offset":null})"},
      {"a bookmark without its package", "bookmarks", R"({"uuid":"s-3","paragraph_id":1001,"paragraph_offset":0})"},
      {"a bookmark whose time is no date", "bookmarks", R"({"uuid":"s-3","package_id":101,"paragraph_id":1001,"paragraph_offset":0,"update_time":"yesterday"})"},
      {"an annotation that is a string", "annotations", R"("note")"},
      {"an annotation without a uuid", "annotations", R"({"package_id":101,"start_paragraph_id":1,"start_offset":0,"end_paragraph_id":1,"end_offset":2})"},
      {"an annotation without its end", "annotations", R"({"uuid":"s-4","package_id":101,"start_paragraph_id":1,"start_offset":0})"},
      {"an annotation whose start is an object", "annotations", R"({"uuid":"s-4","package_id":101,"start_paragraph_id":{},"start_offset":0,"end_paragraph_id":1,"end_offset":2})"},
      {"an annotation whose note is a number", "annotations", R"({"uuid":"s-4","package_id":101,"start_paragraph_id":1,"start_offset":0,"end_paragraph_id":1,"end_offset":2,"note":5})"},
      {"an annotation whose deletion is text", "annotations", R"({"uuid":"s-4","package_id":101,"start_paragraph_id":1,"start_offset":0,"end_paragraph_id":1,"end_offset":2,"is_deleted":"yes"})"},
      {"an annotation whose time is a number", "annotations", R"({"uuid":"s-4","package_id":101,"start_paragraph_id":1,"start_offset":0,"end_paragraph_id":1,"end_offset":2,"create_time":5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool bookmarkList = std::string(c.kind) == "bookmarks";
    // The broken row between good ones: none of them may be merged.
    const std::string good = bookmarkList ? goodBookmark : goodAnnotation;
    // X-Count agrees with the two rows, so the refusal can come only from the broken one. The good
    // row ahead of it would show up in the table if rows were merged as they are read.
    script("GET", c.kind, 200, "[" + good + "," + c.row + "]", 1, {{"X-Count", "2"}});
    ScopedLogCapture log;
    Ref<LXNoteRefreshOperation> operation;
    if (bookmarkList) operation = std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works);
    else operation = std::make_shared<LXAnnotationRefreshOperation>(kSyncedWorks, works);
    run(operation);
    EXPECT_EQ(operation->outcome(), LXSyncOperation::Outcome::failed);
    EXPECT_TRUE(log.contains("with an unreadable row at 1"));
    EXPECT_TRUE(log.contains(std::string("Abort refreshing ") + c.kind));
    // Still one row of each kind: neither s-1 nor s-2 was added, and the uploaded local notes,
    // absent from the scripted list, were not removed.
    EXPECT_EQ(DBDatabase::shared().count<LXBookmark>(), 1);
    EXPECT_EQ(DBDatabase::shared().count<LXAnnotation>(), 1);
    ASSERT_TRUE(DBDatabase::shared().find<LXBookmark>(Value(bookmark->UUID())));
    EXPECT_TRUE(DBDatabase::shared().find<LXBookmark>(Value(bookmark->UUID()))->isSynced());
    ASSERT_TRUE(DBDatabase::shared().find<LXAnnotation>(Value(note->UUID())));
    EXPECT_EQ(DBDatabase::shared().find<LXAnnotation>(Value(note->UUID()))->note(), "kept");
    EXPECT_FALSE(DBDatabase::shared().find<LXBookmarkSyncStats>(Value(kSyncedWorks)));
    EXPECT_FALSE(DBDatabase::shared().find<LXAnnotationSyncStats>(Value(kSyncedWorks)));
    server->clearScripts();
  }

  // The next sync asks again and takes the server's list as it is.
  server->clearRequests();
  run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
  run(std::make_shared<LXAnnotationRefreshOperation>(kSyncedWorks, works));
  // One request each: the failed rounds left no refresh time, so the minute rule does not skip
  // this one, and a single row fits the first page.
  EXPECT_EQ(requestsTo("bookmarks").size(), 1u);
  EXPECT_EQ(requestsTo("annotations").size(), 1u);
  EXPECT_TRUE(DBDatabase::shared().find<LXBookmark>(Value(bookmark->UUID())));
  EXPECT_TRUE(DBDatabase::shared().find<LXAnnotation>(Value(note->UUID())));
  EXPECT_TRUE(DBDatabase::shared().find<LXBookmarkSyncStats>(Value(kSyncedWorks)));
  EXPECT_TRUE(DBDatabase::shared().find<LXAnnotationSyncStats>(Value(kSyncedWorks)));
}

TEST_F(LXNoteRefreshTest, EndlessOrUnevenPagesStopAndMergeNothing) {
  // Far more replies than a case should use, so an operation that failed to stop would keep
  // getting scripted pages and not fall through to the server's real list.
  constexpr int kForever = 1000000;
  struct Case {
    const char* what;
    std::function<void(LXNoteRefreshTest*)> prepare;
    // The exact number of requests expected. A total of 100,001 is refused on the first page.
    // Under a total of 50 the same 20 rows are fetched at 0, 20 and 40, and the third page would
    // make 60, so nothing is merged.
    size_t requests;
  } cases[] = {
      {"a count past any list, one row a page forever",
       [](LXNoteRefreshTest* t) { t->scriptPage(1, "999999999999", 0, kForever); }, 1},
      {"a count of 100,001", [](LXNoteRefreshTest* t) { t->scriptPage(20, "100001", 0, kForever); }, 1},
      {"the same full page of 20 forever under a count of 50",
       [](LXNoteRefreshTest* t) { t->scriptPage(20, "50", 0, kForever); }, 3},
      {"a short page of 10 after 20 under a count of 45",
       [](LXNoteRefreshTest* t) {
         // 20 rows, then 10 where 25 are still due: a page that is neither full nor the last one
         // ends the refresh at two requests.
         t->scriptPage(20, "45");
         t->scriptPage(10, "45", 0, kForever);
       },
       2},
      {"a first page longer than the count", [](LXNoteRefreshTest* t) { t->scriptPage(5, "3", 0, kForever); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mine = bookmarks->createBookmarkWithPackageID(102, 1001, 1);
    bookmarks->markBookmarkSyncedWithUUIDs({mine->UUID()});
    server->clearRequests();
    c.prepare(this);
    run(std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works));
    EXPECT_EQ(requestsTo("bookmarks").size(), c.requests);
    EXPECT_TRUE(DBDatabase::shared().find<LXBookmark>(Value(mine->UUID()))) << "a synced row was merged away";
    EXPECT_FALSE(stats());
    bookmarks->deleteBookmarkWithUUIDs({mine->UUID()});
    // Drops what is left of the endless replies, which would otherwise answer the next case.
    server->clearScripts();
  }
}

TEST_F(LXNoteRefreshTest, CancellingInTheSecondPageMergesNothing) {
  scriptPage(20, "45");
  scriptPage(20, "45", 30);  // hangs until the server stops
  auto operation = std::make_shared<LXBookmarkRefreshOperation>(kSyncedWorks, works);
  queue->addOperation(operation);
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("bookmarks").size() == 1 && operation->task() != nullptr; }));
  operation->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  // The 20 rows of the first page were received but not stored: merging waits for the complete
  // list.
  EXPECT_EQ(DBDatabase::shared().count<LXBookmark>(), 0);
  EXPECT_FALSE(stats());
}

}  // namespace
