/*
 * Signs users in and out against the fixture's server and checks what the context holds
 * afterwards: session, user, analytics events, database, directories and URL cache. The sign-in
 * helpers return an error, or null on success, while profile refreshes and expiries arrive through
 * the main loop, so the tests pump it until a condition holds before they check. Two ways of
 * ending a session are contrasted: a sign-out deletes the user's home and cache directories, while
 * an expiry leaves the home with its database for the next sign-in.
 */
#include "tests/app/AppContextFixture.h"

#include "app/LXMemoryAPISessionStorage.h"
#include "data/LXLocalShelfManager.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSURLCache.h"
#include "tests/support/LocalUserRuntime.h"
#include "tests/support/TempDir.h"

namespace {

// The sign-in flows, refreshes and expiry against the publisher server.
class LXUserFlowsTest : public PublisherContextTest {
 public:
  // The fallback of -1 keeps a session with no recorded method apart from a password sign-in,
  // which records 0.
  int64_t loginMethod() {
    return context->apiSession()->sessionObjectForKey(LXUserLoginMethodSessionKey).value_or(Value(-1)).asInt64();
  }

  // Waits for the runtime user's first profile refresh.
  void waitForProfile() {
    auto user = context->user();
    ASSERT_TRUE(user);
    bool updated = false;
    // The address of the local flag is the observer's key, and the removal below uses it again.
    // Passing the user as the object limits the observer to this user's notifications.
    NSNotificationCenter::defaultCenter()->addObserver(
        &updated, [&](const Ref<NSNotification>&) { updated = true; }, LXUserUpdatedNotification, user.get());
    // The refresh may have finished before the observer was added, in which case no notification
    // comes any more. A stored name shows that and ends the wait.
    ASSERT_TRUE(pumpMainUntil([&] { return updated || user->storedName().has_value(); }));
    NSNotificationCenter::defaultCenter()->removeObserver(&updated);
  }
};

// The cases follow each other without a sign-out, so each sign-in replaces the account before it.
// Exactly one event is expected each time, which means that the replacement logs nothing of its
// own.
TEST_F(LXUserFlowsTest, EachFlowRecordsItsMethodAndEvent) {
  struct Case {
    const char* what;
    std::function<Ref<NSError>(LXUserFlowsTest*)> signIn;
    uint64_t userID;
    int64_t method;
    const char* event;
    Value eventKeys;
  } cases[] = {
      {"password", [](LXUserFlowsTest* t) { return t->signInWithPassword("reader", "fixture-pass-1"); }, 1001, 0,
       "logged_in_with_password", Value::Dictionary{}},
      {"WeChat",
       [](LXUserFlowsTest* t) { return t->signInWithOpenID("openid-110-1003", "outside-token-1003", "110", 1); }, 1003,
       1, "logged_in_with_open_id", Value::dictionary({{"action", "110"}, {"openid_type", "110"}})},
      {"Weibo",
       [](LXUserFlowsTest* t) { return t->signInWithOpenID("openid-104-1004", "outside-token-1004", "104", 2); }, 1004,
       2, "logged_in_with_open_id", Value::dictionary({{"action", "104"}, {"openid_type", "104"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    analytics()->clear();
    // A null error means success, hence the negated assertion.
    ASSERT_FALSE(c.signIn(this));
    EXPECT_EQ(context->userID(), c.userID);
    EXPECT_EQ(context->sessionIdentifier(), context->apiSession()->identifier());
    EXPECT_EQ(loginMethod(), c.method);
    auto events = analytics()->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, c.event);
    Value expected = c.eventKeys;
    expected.set("user_id", c.userID);
    // The event is logged at the sign-in itself, before the first profile has arrived, so the user
    // type it carries is still the "not loaded" one.
    expected.set("user_type", uint64_t{LXUser::kTypeNotLoaded});
    EXPECT_EQ(events[0].trackingInfo, expected);
    waitForProfile();
    EXPECT_TRUE(context->user()->isAuthorized());
  }
}

// The server's fields are set before the sign-in, because the first refresh follows it without
// being asked for.
TEST_F(LXUserFlowsTest, TheProfileAndUnreadCountsComeFromTheServer) {
  server->setProfileFields(1001, Value::dictionary({{"credit_left", 250}, {"wishlist_count", 2},
                                                    {"wishlist_update_time", "2025-05-01T00:00:00+0800"}}));
  server->setUnreadFields(1001, Value::dictionary({{"notifications", 3}, {"noti_update_time", "2025-06-01T00:00:00+0800"}}));
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  auto user = context->user();
  waitForProfile();
  // The unread counts are waited for separately: the profile being there does not mean that they
  // are. Until they arrive the number is kNotLoaded, which differs from a real zero.
  ASSERT_TRUE(pumpMainUntil([&] { return user->numberOfUnreadNotifications != LXUser::kNotLoaded; }));
  EXPECT_EQ(user->name(), "reader");
  EXPECT_EQ(user->credit, 250u);
  EXPECT_EQ(user->numberOfStoreCartItems, 2u);
  EXPECT_TRUE(user->showsBadgeForStoreCart());
  EXPECT_EQ(user->numberOfUnreadNotifications, 3u);
  EXPECT_TRUE(user->showsUnreadBadgeForNotifications());
  // The server was given no number for subscriptions; the count is then a loaded 0, and zero shows
  // no badge.
  EXPECT_EQ(user->numberOfUnreadSubscriptions, 0u);
  EXPECT_FALSE(user->showsUnreadBadgeForSubscriptions());
}

// A second session with its own memory storage fetches the tokens, so the context is untouched
// until loginWithContext gets them as a reply dictionary.
TEST_F(LXUserFlowsTest, ARegistrationReplySignsInAtOnce) {
  auto other = LXAPISession::initWithUDID("udid", context->env(), LXMemoryAPISessionStorage::init());
  bool done = false;
  other->authenticateWithUsername("second", "fixture-pass-2", [&](const Value&) { done = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  auto storage = other->storage();
  LXUser::loginWithContext(context, Value::dictionary({{"halvik_user_id", 1002},
                                                       {"access_token", *storage->accessToken()},
                                                       {"refresh_token", *storage->refreshToken()}}));
  // Nothing is pumped between the sign-in and this check, so the context must have changed user by
  // the time the call returns.
  EXPECT_EQ(context->userID(), 1002u);
  // The same method as for a password; the event's name is what tells the two apart.
  EXPECT_EQ(loginMethod(), 0);
  ASSERT_EQ(analytics()->events().size(), 1u);
  EXPECT_EQ(analytics()->events()[0].name, "logged_in_with_code");
  waitForProfile();
  EXPECT_EQ(context->user()->name(), "second");
}

TEST_F(LXUserFlowsTest, AnAnonymousSignInIsNoAccountAndLogsNothing) {
  ASSERT_FALSE(signIn([&](auto success, auto failure) { LXUser::anonymousLoginWithContext(context, success, failure); }));
  // Anonymous users get ids above 900000, well away from the accounts 1001 to 1004 used in these
  // tests.
  EXPECT_GT(context->userID(), 900000u);
  ASSERT_TRUE(context->user());
  EXPECT_EQ(context->user()->type(), LXUser::kTypeAnonymous);
  EXPECT_FALSE(context->user()->isAuthorized());
  EXPECT_EQ(loginMethod(), 0);
  EXPECT_TRUE(analytics()->events().empty());
}

TEST_F(LXUserFlowsTest, AFailedSignInKeepsTheContextsSession) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  // Kept to compare the objects themselves later: a failed sign-in must not even replace the
  // session with an equal one for the same user.
  auto session = context->apiSession();
  auto user = context->user();
  auto error = signInWithPassword("reader", "wrong");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), LXAPISessionOAuthErrorDomain);
  EXPECT_EQ(error->code(), 120);
  EXPECT_TRUE(signInWithOpenID("openid-110-1003", "wrong", "110", 1));
  EXPECT_EQ(context->apiSession(), session);
  EXPECT_EQ(context->user(), user);
  EXPECT_EQ(context->sessionIdentifier(), session->identifier());
}

// The third case puts Weibo's method 2 on an anonymous session and still expects no Weibo
// sign-out, so the recorded method alone does not decide it.
TEST_F(LXUserFlowsTest, SignOutSignsOutOfWeiboOnlyForAWeiboAccount) {
  struct Case {
    const char* what;
    std::function<Ref<NSError>(LXUserFlowsTest*)> signIn;
    std::optional<int64_t> forcedMethod;
    size_t weiboLogouts;
  } cases[] = {
      {"password", [](LXUserFlowsTest* t) { return t->signInWithPassword("reader", "fixture-pass-1"); }, {}, 0},
      {"Weibo",
       [](LXUserFlowsTest* t) { return t->signInWithOpenID("openid-104-1004", "outside-token-1004", "104", 2); }, {}, 1},
      {"anonymous with method 2",
       [](LXUserFlowsTest* t) {
         return t->signIn([t](auto s, auto f) { LXUser::anonymousLoginWithContext(t->context, s, f); });
       },
       2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The Weibo case ends with a count of 1 and the next one expects 0, so the count has to start
    // afresh for each case.
    LXNeighbours::reset();
    ASSERT_FALSE(c.signIn(this));
    if (c.forcedMethod) context->apiSession()->setSessionObject(Value(*c.forcedMethod), LXUserLoginMethodSessionKey);
    context->user()->logoutWithContext(context);
    EXPECT_EQ(LXWeiboShareManager::sharedManager()->logoutCount(), c.weiboLogouts);
    auto events = analytics()->events();
    ASSERT_FALSE(events.empty());
    // The last event is taken because an account's sign-in has logged one before it.
    EXPECT_EQ(events.back().name, "logged_out");
    EXPECT_EQ(events.back().trackingInfo, Value(Value::Dictionary{}));
    EXPECT_EQ(context->userID(), 0u);
  }
}

// --- Expiry on disk -------------------------------------------------------------------------

TEST_F(LXUserFlowsTest, AWithdrawnAuthorisationDeletesOnlyTheCache) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  waitForProfile();
  auto router = context->fileManager()->router();
  // Copied as strings while the user is signed in, as both paths are checked after the context has
  // lost that user.
  std::string home = *router->homePath(), cache = *router->cachePath();
  // With a file in it the cache directory certainly exists, so its absence later shows a deletion.
  writeTextFile(cache + "/cached", "x");
  ASSERT_TRUE(context->shelfManager()->addItemWithPublicationID(7));

  // Revoking changes only the server. The app learns of it from the refresh requested on the next
  // line, and the user id turns 0 once the reply is handled.
  server->revokeUser(1001, 103);
  context->user()->updateWithContext(context);
  ASSERT_TRUE(pumpMainUntil([&] { return context->userID() == 0; }));
  auto files = NSFileManager::defaultManager();
  EXPECT_FALSE(files->fileExistsAtPath(cache));
  EXPECT_TRUE(files->fileExistsAtPath(home + "/db.sqlite"));
  // The context is not left without a session: it holds a new one that has no user.
  ASSERT_TRUE(context->apiSession());
  EXPECT_EQ(context->sessionIdentifier(), context->apiSession()->identifier());
  EXPECT_FALSE(context->user());

  EXPECT_FALSE(DBDatabase::shared().isOpen());

  // The same user finds the database with the shelf as it was.
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  // The same account leads to the same path, which is why item 7 is found again.
  EXPECT_EQ(DBDatabase::shared().path(), home + "/db.sqlite");
  EXPECT_TRUE(context->shelfManager()->itemWithPublicationID(7));
}

TEST_F(LXUserFlowsTest, ASignOutOrAnExpiryEmptiesTheURLCache) {
  TempDir dir;
  NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(100000, 100000, dir.file("NSURLCache")));
  // Puts the shared cache back on every way out, including a fatal assertion. Being declared after
  // dir it is destroyed first, so the shared cache is dropped before its directory goes.
  struct Restore {
    ~Restore() { NSURLCache::setSharedURLCache(nullptr); }
  } restore;
  // Nothing is requested from this address; it is just the key under which the reply is stored and
  // looked up.
  const std::string url = "http://127.0.0.1:1/page-of-the-user";
  auto stored = [&] { return NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest(NSURL::URLWithString(url))); };
  struct Case {
    const char* what;
    std::function<void(LXUserFlowsTest*)> end;
  };
  const Case cases[] = {
      {"signing out", [](LXUserFlowsTest* t) { t->context->user()->logoutWithContext(t->context); }},
      {"an expiry that keeps the local data",
       [](LXUserFlowsTest* t) { t->context->apiSession()->expireWithReason(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
    waitForProfile();
    auto reply = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(url), 200, NSHTTPHeaderFields{});
    NSURLCache::sharedURLCache()->storeCachedResponse(
        std::make_shared<NSCachedURLResponse>(reply, Data(std::string_view("the user's page")), NSURLCacheStoragePolicy::Allowed),
        NSURLRequest(NSURL::URLWithString(url)));
    // Makes sure that the page was there, as the check after the end of the session would
    // otherwise pass without any clearing.
    ASSERT_TRUE(stored());
    c.end(this);
    pumpMainUntilIdle();
    EXPECT_EQ(context->userID(), 0u);
    EXPECT_FALSE(stored());
    // Zero usage shows that the whole disk cache was emptied, not just this page.
    EXPECT_EQ(NSURLCache::sharedURLCache()->currentDiskUsage(), 0u);
  }
}

TEST_F(LXUserFlowsTest, SignOutDeletesBothDirectories) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  waitForProfile();
  auto router = context->fileManager()->router();
  std::string home = *router->homePath(), cache = *router->cachePath();
  ASSERT_TRUE(DBDatabase::shared().isOpen());
  EXPECT_EQ(DBDatabase::shared().path(), home + "/db.sqlite");
  context->shelfManager()->addItemsWithPublicationIDs({1, 2, 3});
  // The shelf is emptied while the database is still there, then the directories go.
  std::vector<uint64_t> removed;
  bool homeExistedThen = false;
  // Both facts are recorded inside the notification, as the file's presence at that moment is what
  // proves the order: shelf first, directories after.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [&](const Ref<NSNotification>& note) {
        auto rows = std::static_pointer_cast<DBRowSet>(note->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
        for (const auto& item : rows->rowsAs<LXLocalShelfItem>()) removed.push_back(item->publicationID());
        homeExistedThen = NSFileManager::defaultManager()->fileExistsAtPath(home + "/db.sqlite");
      },
      LXLocalShelfManagerDidRemoveItemsNotification);
  // Holding on to the old session keeps its address from being used again, so the later inequality
  // really means a new object.
  auto old = context->apiSession();
  context->user()->logoutWithContext(context);
  pumpMainUntilIdle();
  EXPECT_FALSE(DBDatabase::shared().isOpen());
  EXPECT_FALSE(context->shelfManager());
  // Sorted because the order in which the items are reported does not matter here, only that each
  // is reported once.
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_TRUE(homeExistedThen);
  EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(home));
  EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(cache));
  ASSERT_TRUE(context->apiSession());
  EXPECT_NE(context->apiSession(), old);
  EXPECT_EQ(context->apiSession()->userID(), 0u);
  EXPECT_EQ(context->sessionIdentifier(), context->apiSession()->identifier());
}

// The server answers user 1001's refresh with id 1002. That ends the session with reason 1 but
// leaves the home on disk, since the local data still belongs to 1001.
TEST_F(LXUserFlowsTest, AProfileOfAnotherUserExpiresWithReasonOne) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  waitForProfile();
  std::string home = *context->fileManager()->router()->homePath();
  std::vector<uint64_t> reasons;
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>& note) { reasons.push_back(note->userInfo()["reason"].asUInt64()); },
      LXAPISessionDidExpireNotification, context->apiSession().get());
  server->setProfileFields(1001, Value::dictionary({{"id", 1002}}));
  ScopedLogCapture log;
  context->user()->updateWithContext(context);
  ASSERT_TRUE(pumpMainUntil([&] { return !reasons.empty(); }));
  // Comparing the whole list also checks that the session expired once and not repeatedly.
  EXPECT_EQ(reasons, std::vector<uint64_t>{1});
  EXPECT_TRUE(log.contains("Mismatched User: current id 1001, got {"));
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(home));
}

// An id that cannot be read is treated differently from the id of another user: the refresh fails,
// but the session, its token and the name stay. Values close to a valid id must not be converted,
// so neither the text "1001" nor 1001.5 passes for 1001.
TEST_F(LXUserFlowsTest, AProfileWithoutAWellFormedIDIsAFailedFetchThatKeepsTheSession) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  waitForProfile();
  auto session = context->apiSession();
  // Shared by all cases, so an expiry in any of them would make the list non-empty from then on.
  std::vector<uint64_t> reasons;
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>& note) { reasons.push_back(note->userInfo()["reason"].asUInt64()); },
      LXAPISessionDidExpireNotification, session.get());
  struct Case {
    const char* what;
    const char* reply;
  };
  const Case cases[] = {
      {"the id as text", R"({"id": "1001", "name": "other"})"},
      {"a null id", R"({"id": null, "name": "other"})"},
      {"no id", R"({"name": "other"})"},
      {"a truth value", R"({"id": true, "name": "other"})"},
      {"a fraction", R"({"id": 1001.5, "name": "other"})"},
      {"a negative id", R"({"id": -1001, "name": "other"})"},
      {"id zero", R"({"id": 0, "name": "other"})"},
      {"a list", R"([1001])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->scriptReply({"GET", "/api/v2/people", 200, c.reply});
    // A capture for each case, so that the wait below cannot be met by the line of an earlier one.
    ScopedLogCapture log;
    context->user()->updateWithContext(context);
    ASSERT_TRUE(pumpMainUntil([&] { return log.contains("Failed to fetch user info"); }));
    // Lets pending work finish, so that an expiry arriving after the log line would still be seen
    // by the checks.
    pumpMainUntilIdle();
    EXPECT_TRUE(log.contains("Malformed user id in the profile of user 1001"));
    EXPECT_FALSE(log.contains("Mismatched User"));
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(context->apiSession(), session);
    EXPECT_EQ(session->userID(), 1001u);
    EXPECT_TRUE(session->storage()->accessToken().has_value());
    // Most of the replies carry the name "other"; keeping "reader" shows that nothing is taken
    // from a refused profile.
    EXPECT_EQ(context->user()->name(), "reader");
  }
}

TEST_F(LXUserFlowsTest, AFailedRefreshTurnsAnEmptyNameIntoTheIDAndSavesIt) {
  ASSERT_FALSE(signInWithPassword("reader", "fixture-pass-1"));
  waitForProfile();
  auto user = context->user();
  // Emptied only after the good profile has arrived, which would otherwise fill the name in again.
  user->setName("");
  server->scriptReply({"GET", "/api/v2/people", 500, "{}"});
  ScopedLogCapture log;
  user->updateWithContext(context);
  ASSERT_TRUE(pumpMainUntil([&] { return log.contains("Failed to fetch user info"); }));
  EXPECT_EQ(user->name(), "1001");
  // A second user object built from the same session has just the stored data to go by, so finding
  // the name there proves that it was saved and not merely set in memory.
  EXPECT_EQ(LXUser::userWithSession(context->apiSession())->name(), "1001");
}

}  // namespace
