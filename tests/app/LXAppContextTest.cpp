/*
 * Checks what happens to one user's runtime (database, shelf, notification manager, file paths) as
 * sessions are installed, replaced, restored, purged and removed through the fixture's context.
 * Installing a session for user 42 builds the runtime, installing none takes it down, and the
 * purge and update calls take it down and build it again. The tests look at the context and also
 * at state shared by the whole process: DBDatabase::shared(), the stores found by works ID and the
 * neighbours found by name. Stores, works and sessions are often held across a switch on purpose,
 * to see what an old object answers afterwards.
 */
#include "tests/app/AppContextFixture.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSFileManager.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXProgressManager.h"
#include "data/LXWorks.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/LocalUserRuntime.h"

namespace {

// Compared as a whole with postedNames(), so the order counts: one Will, then one Did, and nothing
// else.
const std::vector<std::string> kChangeNotifications = {LXAppContextWillChangeAPISessionNotification,
                                                       LXAppContextDidChangeAPISessionNotification};

using LXAppContextTest = AppContextTest;

TEST_F(LXAppContextTest, CreationSetsUpTheRouterInOrderAndMakesNoSession) {
  // The whole vector is compared, so a swapped, repeated or extra router call fails here.
  EXPECT_EQ(context->router()->calls(), (std::vector<std::string>{"setupRoutes", "setupWebURLs"}));
  EXPECT_FALSE(context->apiSession());
  EXPECT_EQ(context->userID(), 0u);
  EXPECT_FALSE(context->user());
  ASSERT_TRUE(context->fileManager());
  // While no user is set the router has no home path, so callers must test it before
  // dereferencing.
  EXPECT_FALSE(context->fileManager()->router()->homePath());
  EXPECT_FALSE(context->trackingInfoWithCurrentContext());
}

TEST_F(LXAppContextTest, AnEqualSessionPostsNothing) {
  auto first = sessionForUser(42);
  context->setApiSession(first);
  // Recording begins after the first install, so that install's own Will and Did pair is not
  // counted.
  recordNotifications(kChangeNotifications);
  context->setApiSession(first);
  // A session looked up by the same identifier counts as equal to the installed one, and the
  // installed object stays in place.
  context->setApiSession(context->apiSessionWithIdentifier(first->identifier()));
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(context->apiSession(), first);
}

TEST_F(LXAppContextTest, AnotherSessionOfTheSameUserKeepsTheRuntime) {
  auto first = sessionForUser(42);
  context->setApiSession(first);
  auto user = context->user();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->ID(), 42u);
  auto manager = context->notificationManager();
  ASSERT_TRUE(manager);
  auto shelf = context->shelfManager();
  ASSERT_TRUE(shelf);
  EXPECT_EQ(DBDatabase::shared().path(), documentsDirectory() + "/users/42/db.sqlite");
  EXPECT_EQ(*context->fileManager()->router()->homePath(), documentsDirectory() + "/users/42");

  recordNotifications(kChangeNotifications);
  // Same user, but not equal to the first session; otherwise the switch would post nothing, as in
  // the test above.
  auto second = sessionForUser(42);
  context->setApiSession(second);
  ASSERT_EQ(postedNames(), kChangeNotifications);
  // Will and Did carry the same two sessions under the same keys, so a listener to either one can
  // compare old with new.
  for (const auto& note : posted) {
    EXPECT_EQ(note->userObject(LXAppContextNewAPISessionUserInfoKey), second);
    EXPECT_EQ(note->userObject(LXAppContextOldAPISessionUserInfoKey), first);
  }
  EXPECT_EQ(context->sessionIdentifier(), second->identifier());
  // These compare with the objects taken before the switch: the runtime has to survive, not be
  // rebuilt with the same contents.
  EXPECT_EQ(context->user(), user);
  EXPECT_EQ(context->notificationManager(), manager);
  EXPECT_EQ(context->shelfManager(), shelf);
  EXPECT_TRUE(DBDatabase::shared().isOpen());
  // The manager heard the switch; the old session is obsolete but still tells its user.
  // (It was made inside the first switch, so it also heard that one's end.)
  EXPECT_EQ(manager->observedNotifications(),
            (std::vector<std::string>{LXAppContextDidChangeAPISessionNotification,
                                      LXAppContextWillChangeAPISessionNotification,
                                      LXAppContextDidChangeAPISessionNotification}));
  // Replacing a session expires it, yet it keeps its user ID, so late holders can still tell whose
  // it was.
  EXPECT_EQ(first->status(), LXAPISessionStatusExpired);
  EXPECT_EQ(first->userID(), 42u);
  bool refused = false;
  // An expired session hands back no task but still runs the completion block. The block holds the
  // flag by reference, so the test waits for it before returning.
  EXPECT_FALSE(first->GET("people", Value(), nullptr,
                          [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
                            refused = true;
                          }));
  ASSERT_TRUE(pumpMainUntil([&] { return refused; }));
}

TEST_F(LXAppContextTest, InstallingNoneTearsTheRuntimeDown) {
  auto first = sessionForUser(42);
  context->setApiSession(first);
  ASSERT_TRUE(context->sessionIdentifier());
  recordNotifications(kChangeNotifications);
  context->setApiSession(nullptr);
  ASSERT_EQ(postedNames(), kChangeNotifications);
  for (const auto& note : posted) {
    // With none installed the new-session key is absent from both notifications, while the old
    // session is still given.
    EXPECT_FALSE(note->userObject(LXAppContextNewAPISessionUserInfoKey));
    EXPECT_EQ(note->userObject(LXAppContextOldAPISessionUserInfoKey), first);
  }
  // The stored identifier goes together with the session, so nothing is left for a later restore
  // to pick up.
  EXPECT_FALSE(context->sessionIdentifier());
  EXPECT_FALSE(context->user());
  EXPECT_FALSE(context->notificationManager());
  EXPECT_FALSE(context->shelfManager());
  EXPECT_FALSE(DBDatabase::shared().isOpen());
  EXPECT_EQ(context->fileManager()->router()->userID(), 0u);
  EXPECT_FALSE(context->fileManager()->router()->homePath());
}

TEST_F(LXAppContextTest, TeardownForgetsTheBookmarkStoresAndClosesTheDatabase) {
  context->setApiSession(sessionForUser(42));
  // One works ID gives one store for as long as the runtime lasts. Holding the store keeps its
  // address in use, so the inequality after the teardown cannot be upset by a new store landing at
  // the same address.
  auto held = LXLocalBookmarkManager::managerWithWorksID(7);
  EXPECT_EQ(LXLocalBookmarkManager::managerWithWorksID(7), held);
  // The download manager follows the user's shelf and session, probing sizes first.
  ASSERT_TRUE(context->downloadManager());
  EXPECT_TRUE(context->downloadManager()->allowsCDN());
  EXPECT_EQ(context->downloadManager()->localShelfManager(), context->shelfManager());
  EXPECT_EQ(context->downloadManager()->APISession(), context->apiSession());
  context->clearUserRuntime();
  EXPECT_FALSE(DBDatabase::shared().isOpen());
  EXPECT_FALSE(context->downloadManager());
  EXPECT_FALSE(context->shelfManager());
  EXPECT_FALSE(context->user());
  EXPECT_NE(LXLocalBookmarkManager::managerWithWorksID(7), held);
  context->clearUserRuntime();  // twice: nothing more
  // No session is installed again here: setupUserRuntime alone is enough to reopen the database
  // and bring the shelf back.
  context->setupUserRuntime();
  EXPECT_TRUE(DBDatabase::shared().isOpen());
  EXPECT_TRUE(context->shelfManager());
}

TEST_F(LXAppContextTest, RestoringTwiceDoesNothingTheSecondTime) {
  auto stored = sessionForUser(42);
  context->setSessionIdentifier(stored->identifier());
  // Dropping the test's own reference leaves the stored identifier as what the second context has
  // to work from.
  stored.reset();

  auto restoring = LXAppContext::init();
  // The new context is given the fixture's environment before it restores anything.
  restoring->setEnv(context->env());
  std::vector<bool> insideFlags;
  // Filtered by sender, so a notification from the fixture's context would not be counted.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>&) { insideFlags.push_back(restoring->isRestoringPreviousAPISession()); },
      LXAppContextDidChangeAPISessionNotification, restoring.get());
  restoring->restorePreviousAPISession();
  // One entry that is true shows two things: Did was posted once, and the restoring flag was still
  // up while observers ran.
  EXPECT_EQ(insideFlags, std::vector<bool>{true});
  EXPECT_FALSE(restoring->isRestoringPreviousAPISession());
  ASSERT_TRUE(restoring->apiSession());
  EXPECT_EQ(restoring->userID(), 42u);
  auto session = restoring->apiSession();
  restoring->restorePreviousAPISession();
  EXPECT_EQ(insideFlags.size(), 1u);
  EXPECT_EQ(restoring->apiSession(), session);
  // Takes down the runtime this local context built, since the database it opened is shared by the
  // whole process.
  restoring->setApiSession(nullptr);
}

TEST_F(LXAppContextTest, RestoringWithoutAStoredIdentifierLeavesNoSession) {
  context->restorePreviousAPISession();
  context->setSessionIdentifier("");
  context->restorePreviousAPISession();
  EXPECT_FALSE(context->apiSession());
}

TEST_F(LXAppContextTest, PurgingWithoutASessionExpiresTheStoredOneAndTheHandlerIgnoresIt) {
  auto stored = sessionForUser(42);
  std::string identifier = stored->identifier();
  context->setSessionIdentifier(identifier);
  stored.reset();
  // The context has no user here and so no home path. A separate file manager, pointed at user 42,
  // makes the directories whose survival is checked below.
  auto files = LXFileManager::init();
  files->router()->setUserID(42);
  files->setupUserDirectories();

  recordNotifications({LXAPISessionDidExpireNotification, LXAppContextWillChangeAPISessionNotification});
  context->purgeGlobalData();
  // Expiry is announced, but no Will follows: with no current session there is nothing for the
  // handler to replace.
  EXPECT_EQ(postedNames(), std::vector<std::string>{LXAPISessionDidExpireNotification});
  EXPECT_FALSE(context->apiSession());
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(*files->router()->homePath()));
  // The stored credentials are gone: the session restores without a user.
  EXPECT_EQ(context->apiSessionWithIdentifier(identifier)->userID(), 0u);
}

TEST_F(LXAppContextTest, AnExpiryOfASessionThatIsNotCurrentDeletesNothing) {
  auto current = sessionForUser(42);
  context->setApiSession(current);
  auto home = *context->fileManager()->router()->homePath();
  // Both sessions belong to user 42, so the expiry handler must match the session itself. Matching
  // by user ID would tear down the current user and delete the home directory.
  auto other = sessionForUser(42);
  other->expire();
  EXPECT_EQ(context->apiSession(), current);
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(home));
  EXPECT_TRUE(context->user());
}

TEST_F(LXAppContextTest, PurgingUserDataRebuildsTheSameUserOnEmptyDirectories) {
  context->purgeUserData();  // without a user: nothing
  context->setApiSession(sessionForUser(42));
  auto home = *context->fileManager()->router()->homePath();
  // A marker file: the home directory existing later without it shows that the contents were
  // removed and the directory was made again.
  writeTextFile(home + "/kept.txt", "x");
  ASSERT_TRUE(context->shelfManager()->addItemWithPublicationID(7));
  // A works somebody holds, its manifest in memory only: the purge makes it read the disk again.
  auto works = LXWorks::worksWithID(7);
  works->status();
  works->setManifest(Value::dictionary({{"title", "In memory"}}));
  ASSERT_EQ(works->title(), "In memory");
  context->purgeUserData();
  // The manifest was never written to disk, so after the purge the held works has no title.
  EXPECT_EQ(works->title(), std::nullopt);
  ASSERT_TRUE(context->shelfManager());
  EXPECT_TRUE(context->shelfManager()->items().empty());
  EXPECT_TRUE(DBDatabase::shared().isOpen());
  EXPECT_EQ(context->userID(), 42u);
  EXPECT_TRUE(context->user());
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(home));
  EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(home + "/kept.txt"));
}

TEST_F(LXAppContextTest, TrackingInformationMergesTheCallersKeysOverTheUsers) {
  // Logged before any session exists, so its tracking information is just the caller's own key.
  LXAnalytics::logWithEventName("before", Value::dictionary({{"k", 1}}), context);
  context->setApiSession(sessionForUser(42));
  context->user()->setType(LXUser::kTypeAccount);
  LXAnalytics::logWithEventName("plain", context);
  LXAnalytics::logWithEventName("override", Value::dictionary({{"user_id", 7}, {"k", "v"}}), context);
  // Timed events are given no keys of their own here, yet the end event below carries the same
  // user keys as the plain one.
  LXAnalytics::beginEventWithName("timed", Value(), context);
  LXAnalytics::endEventWithName("timed", Value(), context);

  auto events = analytics()->events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].trackingInfo, Value::dictionary({{"k", 1}}));
  EXPECT_EQ(events[1].trackingInfo, Value::dictionary({{"user_id", 42u}, {"user_type", 1u}}));
  // The caller's user_id 7 wins over the user's 42, user_type 1 stays from the user, and k is
  // added.
  EXPECT_EQ(events[2].trackingInfo, Value::dictionary({{"user_id", 7}, {"user_type", 1u}, {"k", "v"}}));
  EXPECT_EQ(events[3].kind, "begin");
  EXPECT_EQ(events[4].kind, "end");
  EXPECT_EQ(events[4].trackingInfo, events[1].trackingInfo);
}

TEST_F(LXAppContextTest, NeighboursAreFoundByNameAndReplaceable) {
  EXPECT_TRUE(LXNeighbours::shared<LXAnalytics>("LXAnalytics"));
  EXPECT_EQ(LXNeighbours::shared("LXAnalytics"), LXNeighbours::shared("LXAnalytics"));
  EXPECT_FALSE(LXNeighbours::shared("LXNoSuchClass"));
  auto replacement = std::make_shared<LXRecordingAnalytics>();
  // The name was already looked up above, so registering must also displace an instance in use.
  // The factory returns the object the test holds, which lets its events be counted.
  LXNeighbours::registerClass("LXAnalytics", [replacement] { return replacement; });
  LXAnalytics::logWithEventName("through the replacement");
  EXPECT_EQ(replacement->events().size(), 1u);
}

TEST_F(LXAppContextTest, StoresHeldPastTheirUsersRuntimeAnswerNothingFromTheNext) {
  context->setApiSession(sessionForUser(42));
  auto bookmarks = LXLocalBookmarkManager::managerWithWorksID(7);
  auto annotations = LXLocalAnnotationManager::managerWithWorksID(7);
  auto progress = LXProgressManager::managerWithWorksID(7);
  ASSERT_TRUE(bookmarks->createBookmarkWithPackageID(1, 2, 3));
  ASSERT_TRUE(annotations->createUnderlineWithPackageID(1, 2, 0, 2, 9));
  ASSERT_TRUE(progress->saveProgressWithPackageID(1, 2, 3));

  // Goes straight from user 42 to user 43, with no empty session between, while the three old
  // stores are still held.
  context->setApiSession(sessionForUser(43));
  ASSERT_TRUE(DBDatabase::shared().isOpen());
  EXPECT_NE(LXLocalBookmarkManager::managerWithWorksID(7), bookmarks);
  EXPECT_NE(LXLocalAnnotationManager::managerWithWorksID(7), annotations);
  EXPECT_NE(LXProgressManager::managerWithWorksID(7), progress);

  // Nothing of user 42 is read from user 43's file, and nothing is written to it.
  EXPECT_TRUE(bookmarks->fetchUnsyncedBookmarks().empty());
  EXPECT_TRUE(annotations->fetchUnsyncedAnnotations().empty());
  EXPECT_FALSE(progress->currentProgress());
  // These two results are not checked; the row counts below show whether anything was written.
  bookmarks->createBookmarkWithPackageID(4, 5, 6);
  annotations->createUnderlineWithPackageID(4, 5, 0, 5, 9);
  EXPECT_FALSE(progress->saveProgressWithPackageID(4, 5, 6));
  // Lets queued work finish first, so a late write from an old store would show up in the counts.
  pumpMainUntilIdle();
  EXPECT_EQ(DBDatabase::shared().count<LXBookmark>(), 0);
  EXPECT_EQ(DBDatabase::shared().count<LXAnnotation>(), 0);
  EXPECT_EQ(DBDatabase::shared().count<LXProgress>(), 0);

  // User 42's rows are where they were.
  context->setApiSession(sessionForUser(42));
  EXPECT_EQ(LXLocalBookmarkManager::managerWithWorksID(7)->fetchUnsyncedBookmarks().size(), 1u);
  EXPECT_EQ(LXLocalAnnotationManager::managerWithWorksID(7)->fetchUnsyncedAnnotations().size(), 1u);
  ASSERT_TRUE(LXProgressManager::managerWithWorksID(7)->currentProgress());
  // Offset 3 comes from the first save (1, 2, 3); a 6 would mean the refused save (4, 5, 6) had
  // got through.
  EXPECT_EQ(LXProgressManager::managerWithWorksID(7)->currentProgress()->paragraphOffset(), 3);
}

TEST_F(LXAppContextTest, TheRebuildBlockRunsWithoutDatabaseOrManagers) {
  context->setApiSession(sessionForUser(42));
  bool ran = false;
  // The block runs after the teardown and before the new setup, and inside the call, since the
  // flag is checked straight afterwards. It sees no home path, so code that needs the path must
  // take it beforehand.
  context->updateUserRuntimeWithCompletion([&] {
    ran = true;
    EXPECT_FALSE(DBDatabase::shared().isOpen());
    EXPECT_FALSE(context->shelfManager());
    EXPECT_FALSE(context->notificationManager());
    EXPECT_FALSE(context->user());
    EXPECT_FALSE(context->fileManager()->router()->homePath());
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(DBDatabase::shared().isOpen());
  EXPECT_TRUE(context->shelfManager());
  EXPECT_TRUE(context->notificationManager());
}

// The database is made anew; the rows the server has not taken come back into
// it unless they are to be dropped, and stores held from before answer nothing.
TEST_F(LXAppContextTest, PurgingUserDataLeavesANewEmptyDatabase) {
  // The dropping pass goes first and leaves user 42's database empty, so the keeping pass counts
  // just the one row of each kind it adds itself.
  for (bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "dropping the unsent rows" : "keeping the unsent rows");
    context->setApiSession(sessionForUser(42));
    auto held = LXProgressManager::managerWithWorksID(7);
    ASSERT_TRUE(held->saveProgressWithPackageID(1, 2, 3));
    ASSERT_TRUE(LXLocalBookmarkManager::managerWithWorksID(7)->createBookmarkWithPackageID(1, 2, 3));
    ASSERT_EQ(context->purgeUserData(discard), StorageFault::none);
    EXPECT_EQ(context->userID(), 42u);
    ASSERT_TRUE(DBDatabase::shared().isOpen());
    const int64_t kept = discard ? 0 : 1;
    EXPECT_EQ(DBDatabase::shared().count<LXProgress>(), kept);
    EXPECT_EQ(DBDatabase::shared().count<LXBookmark>(), kept);
    // True in both passes: even when the row is kept, it is reachable through a newly fetched
    // manager and not through the old one.
    EXPECT_FALSE(held->currentProgress());
    EXPECT_EQ(LXProgressManager::managerWithWorksID(7)->currentProgress() != nullptr, !discard);
    // Ends the user's runtime so that the next pass builds its own.
    context->setApiSession(nullptr);
  }
}

}  // namespace
