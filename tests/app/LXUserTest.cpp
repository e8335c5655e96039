/*
 * Checks how LXUser takes in server replies, what it keeps in the session and which badges and
 * notifications follow. The fixture signs user 42 into the context and hands the tests an LXUser
 * with the same ID; replies are built as plain Values and passed straight to the update methods,
 * with no server between. Results show up in three places: the user's own fields, values stored in
 * the API session, and notifications that recordNotifications collects into posted. Since posted
 * and the session outlive a single update, tests clear them before a step whose effects they
 * count.
 */
#include "tests/app/AppContextFixture.h"
#include "tests/support/ManyEntries.h"

#include "app/LXValueArchive.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/NSFileManager.h"

namespace {

// Replies applied to a signed-in user 42, as the two refreshes apply them.
class LXUserTest : public AppContextTest {
 protected:
  // The session and the user must carry the same ID: a profile reply is compared with the current
  // user, and a mismatch expires the session instead of updating the fields.
  void SetUp() override {
    context->setApiSession(sessionForUser(42));
    user = LXUser::init();
    user->setID(42);
    user->setContext(context);
  }

  // A key the session does not hold reads as a null Value, so callers can ask isDate(), isNull()
  // or find() of the result without checking first.
  Value session(const char* key) { return context->apiSession()->sessionObjectForKey(key).value_or(Value()); }

  Ref<LXUser> user;
};

// The extras are set after the three base fields, so an extra with the same key replaces the base
// value: profile({{"id", 43}}) is a reply for user 43, still with type 1 and the name "reader".
Value profile(std::initializer_list<std::pair<const std::string, Value>> extra) {
  Value reply = Value::dictionary({{"id", 42}, {"type", 1}, {"name", "reader"}});
  for (const auto& [key, value] : extra) reply.set(key, value);
  return reply;
}

// userWithSession builds a second object from what saveWithContext stored, so the checks read the
// archive and not the object that was saved. The unread count is set to 5 before saving to show
// that it is left out: it comes back as kNotLoaded like the other counters.
TEST_F(LXUserTest, TheArchiveKeepsNameAvatarAndTypeWhileCountersStartUnloaded) {
  user->setName("reader");
  user->setAvatarURL("https://img.example/a.jpg");
  user->setType(LXUser::kTypeAccount);
  user->numberOfUnreadNotifications = 5;
  user->saveWithContext(context);

  auto restored = LXUser::userWithSession(context->apiSession());
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->name(), "reader");
  EXPECT_EQ(restored->avatarURL(), "https://img.example/a.jpg");
  EXPECT_EQ(restored->type(), LXUser::kTypeAccount);
  for (uint64_t counter : {restored->credit, restored->CNYAmount, restored->numberOfAvailableCoupons,
                           restored->numberOfInvalidCoupons, restored->numberOfSentGifts, restored->numberOfReceivedGifts,
                           restored->numberOfUnreadNotifications, restored->numberOfUnreadSubscriptions,
                           restored->numberOfUnreadFeedback, restored->numberOfStoreCartItems})
    EXPECT_EQ(counter, LXUser::kNotLoaded);
  // The archive is a plain value the session store keeps.
  EXPECT_EQ(session(LXUserObjectSessionKey)[kValueArchiveClassKey], Value("LXUser"));
  EXPECT_TRUE(session(LXUserObjectSessionKey).find("avatar"));
  // Without a session there is nothing to restore from, and the answer is null rather than an
  // empty user.
  EXPECT_FALSE(LXUser::userWithSession(nullptr));
}

// Without a name the ID stands in as text, so user 42 is called "42". An empty avatar address
// counts as no address and gives the same default picture as one never set.
TEST_F(LXUserTest, NameAndAvatarDefaults) {
  EXPECT_EQ(user->name(), "42");
  EXPECT_EQ(user->avatarURL(), "https://img.halvik.com/icon/user_normal.jpg");
  user->setAvatarURL("");
  EXPECT_EQ(user->avatarURL(), "https://img.halvik.com/icon/user_normal.jpg");
  EXPECT_FALSE(LXUser::init()->isAuthorized());
  // A user made from the context takes its ID from the signed-in session, while its type stays
  // unloaded until a reply or an archive supplies it.
  auto fresh = LXUser::userWithContext(context, false);
  EXPECT_EQ(fresh->type(), LXUser::kTypeNotLoaded);
  EXPECT_EQ(fresh->ID(), 42u);
}

// Each row names a reply and the counters it must leave behind. Gift counts are taken as a pair,
// and the cart count together with its time: if one half is missing or unreadable, neither is
// applied, and the rest of the profile still is.
TEST_F(LXUserTest, ProfileReplies) {
  struct Case {
    const char* what;
    Value reply;
    uint64_t sent, received, available, invalid, cart;
    bool cartNotification;
  };
  // The sentinel for a counter no reply has supplied; it differs from 0, which would mean that the
  // server had counted none.
  const uint64_t unloaded = LXUser::kNotLoaded;
  const Case cases[] = {
      {"gift counts both read", profile({{"gift_pack_count", 2}, {"received_gift_count", "3"}}), 2, 3, unloaded,
       unloaded, unloaded, false},
      {"gift counts need both", profile({{"gift_pack_count", 2}}), unloaded, unloaded, unloaded, unloaded, unloaded,
       false},
      {"a gift count that is not wholly a number", profile({{"gift_pack_count", 2}, {"received_gift_count", "3x"}}),
       unloaded, unloaded, unloaded, unloaded, unloaded, false},
      {"coupons", profile({{"coupon_count", Value::dictionary({{"available", 4}, {"unavailable", 1}})}}), unloaded,
       unloaded, 4, 1, unloaded, false},
      {"coupons not a dictionary", profile({{"coupon_count", 4}}), unloaded, unloaded, unloaded, unloaded, unloaded,
       false},
      {"cart count without its time", profile({{"wishlist_count", 6}}), unloaded, unloaded, unloaded, unloaded,
       unloaded, false},
      {"cart count with its time", profile({{"wishlist_count", 6}, {"wishlist_update_time", "2060-01-01T00:00:00+0800"}}),
       unloaded, unloaded, unloaded, unloaded, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new user for each row, so that a counter read by one row cannot pass for the result of the
    // next.
    user = LXUser::init();
    user->setID(42);
    user->setContext(context);
    // The cart time lives in the session and not in the user, so the new user above does not clear
    // it; left in place it could satisfy the date and badge checks of a later row.
    context->apiSession()->setSessionObject(std::nullopt, "lastUpdateTimeForStoreCart");
    posted.clear();
    // The recording is tied to this row's user object, so it is set up again for each row and
    // taken down right after the update; otherwise registrations would pile up on the fixture.
    recordNotifications({LXUserUpdatedNotification, LXUserNumberOfStoreCartItemsDidUpdateNotification}, user.get());
    user->updateWithProfileReply(context, c.reply);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    EXPECT_EQ(user->numberOfSentGifts, c.sent);
    EXPECT_EQ(user->numberOfReceivedGifts, c.received);
    EXPECT_EQ(user->numberOfAvailableCoupons, c.available);
    EXPECT_EQ(user->numberOfInvalidCoupons, c.invalid);
    EXPECT_EQ(user->numberOfStoreCartItems, c.cart);
    // One flag serves three checks: a cart count that was accepted stores its time as a date,
    // turns the badge on and posts its own notification, and one that was refused does none of
    // these.
    EXPECT_EQ(session("lastUpdateTimeForStoreCart").isDate(), c.cartNotification);
    EXPECT_EQ(user->showsBadgeForStoreCart(), c.cartNotification);
    // The order is part of the check: the cart notification comes before the general one, so that
    // an observer of the general update finds the cart already announced.
    std::vector<std::string> expected;
    if (c.cartNotification) expected.push_back(LXUserNumberOfStoreCartItemsDidUpdateNotification);
    expected.push_back(LXUserUpdatedNotification);
    EXPECT_EQ(postedNames(), expected);
    // Plain fields: a missing balance reads 0.
    EXPECT_EQ(user->name(), "reader");
    EXPECT_EQ(user->credit, 0u);
    EXPECT_TRUE(user->isAuthorized());
    // The update also saves the user: a new object restored from the session already has the name
    // from the reply.
    EXPECT_EQ(LXUser::userWithSession(context->apiSession())->name(), "reader");
  }
}

// The reply is for user 43 while 42 is signed in. The session is expired and the context left
// without a user, but the files in the home folder stay, since they may hold work that was never
// synced.
TEST_F(LXUserTest, AProfileOfAnotherUserExpiresTheSessionKeepingTheLocalData) {
  auto home = *context->fileManager()->router()->homePath();
  writeTextFile(home + "/kept.txt", "unsynced notes");
  // Keeps the session alive through the update, because the context lets go of it there and the
  // observer below is registered for this very object.
  auto expiring = context->apiSession();
  std::vector<uint64_t> reasons;
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>& note) { reasons.push_back(note->userInfo()["reason"].asUInt64()); },
      LXAPISessionDidExpireNotification, expiring.get());
  ScopedLogCapture log;
  user->updateWithProfileReply(context, profile({{"id", 43}}));
  // Comparing the whole vector checks both the reason and that the expiry was posted exactly once.
  EXPECT_EQ(reasons, std::vector<uint64_t>{1});
  EXPECT_TRUE(log.contains("Mismatched User: current id 42, got {"));
  EXPECT_EQ(readTextFile(home + "/kept.txt"), "unsynced notes");
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(home + "/db.sqlite"));
  EXPECT_EQ(context->userID(), 0u);
  // The reply's name "reader" belongs to the other user and must not be stored on this one.
  EXPECT_EQ(user->storedName(), std::nullopt);
}

TEST_F(LXUserTest, HostileProfilesStayCheap) {
  // A 1 MB name is taken as it is; 100,000 entries of another id log a short line.
  user->updateWithProfileReply(context, profile({{"name", std::string(1 << 20, 'n')}}));
  EXPECT_EQ(user->name().size(), 1u << 20);
  Value huge = manyEntries(100'000);
  Value other = profile({{"id", 43}});
  // Adds the three profile fields to the 100,000 entries, which gives the 100,003 entries named in
  // the expected log line.
  for (const auto& [key, item] : other.dictionaryItems()) huge.set(key, item);
  ScopedLogCapture log;
  user->updateWithProfileReply(context, huge);
  EXPECT_TRUE(log.contains("Mismatched User: current id 42, got <dictionary of 100003 entries>")) << log.text().size();
  EXPECT_LT(log.text().size(), 10'000u);
}

// Walks one user through a series of replies, each step starting from the state the last one left.
// A badge shows when the count is loaded and above zero and the reply's time is later than the
// moment the badge was dismissed.
TEST_F(LXUserTest, UnreadCountsAndTheirBadges) {
  recordNotifications({LXUserNumberOfUnreadNotificationsDidUpdateNotification,
                       LXUserNumberOfUnreadSubscriptionsDidUpdateNotification,
                       LXUserNumberOfUnreadFeedbackDidUpdateNotification},
                      user.get());
  // Passing nullptr leaves the time out of the reply. The two other counts, 2 and 0, come without
  // a time, so their badges stay off even though 2 feeds are unread.
  auto unread = [](Value notifications, const char* time) {
    Value reply = Value::dictionary({{"notifications", notifications}, {"feeds", 2}, {"feedback", 0}});
    if (time) reply.set("noti_update_time", time);
    return reply;
  };
  // Nothing read yet: -1 never shows.
  EXPECT_FALSE(user->showsUnreadBadgeForNotifications());

  user->updateNumberOfUnreadNotificationsWithReply(context, unread(3, "2025-01-01T00:00:00+0800"));
  EXPECT_EQ(user->numberOfUnreadNotifications, 3u);
  EXPECT_TRUE(user->showsUnreadBadgeForNotifications());
  EXPECT_FALSE(user->showsUnreadBadgeForSubscriptions());  // no "feed_update_time"
  EXPECT_EQ(postedNames(), (std::vector<std::string>{LXUserNumberOfUnreadNotificationsDidUpdateNotification,
                                                      LXUserNumberOfUnreadSubscriptionsDidUpdateNotification,
                                                      LXUserNumberOfUnreadFeedbackDidUpdateNotification}));

  posted.clear();
  // Setting a flag to the value it already has posts nothing; a real change, as in the next step,
  // posts once.
  user->setShowsUnreadBadgeForNotifications(true);
  EXPECT_TRUE(posted.empty());
  user->setShowsUnreadBadgeForNotifications(false);
  EXPECT_FALSE(user->showsUnreadBadgeForNotifications());
  EXPECT_EQ(postedNames(), std::vector<std::string>{LXUserNumberOfUnreadNotificationsDidUpdateNotification});
  posted.clear();
  user->setShowsUnreadBadgeForNotifications(false);
  EXPECT_TRUE(posted.empty());

  // A time before the dismissal (now) keeps it off; a later one brings it back.
  user->updateNumberOfUnreadNotificationsWithReply(context, unread(3, "2020-01-01T00:00:00+0800"));
  EXPECT_FALSE(user->showsUnreadBadgeForNotifications());
  user->updateNumberOfUnreadNotificationsWithReply(context, unread(3, "2060-06-01T00:00:00+0800"));
  EXPECT_TRUE(user->showsUnreadBadgeForNotifications());

  // Malformed replies change nothing.
  posted.clear();
  // The four replies fail in different ways: a count given as text, a time that cannot be parsed,
  // a reply that is no dictionary, and one without "feedback". Some hold a readable 0 for the
  // notifications, so a half-applied reply would show as a changed count or a lost badge.
  for (const Value& bad : {unread("3", "2060-07-01T00:00:00+0800"), unread(0, "yesterday"), Value("text"),
                           Value::dictionary({{"notifications", 0}, {"feeds", 0}})}) {
    user->updateNumberOfUnreadNotificationsWithReply(context, bad);
  }
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(user->numberOfUnreadNotifications, 3u);
  EXPECT_TRUE(user->showsUnreadBadgeForNotifications());

  // A reply without the time removes it: off whatever the count.
  user->updateNumberOfUnreadNotificationsWithReply(context, unread(9, nullptr));
  // The stored time is removed rather than kept from the earlier reply, so even a count of 9
  // cannot show the badge.
  EXPECT_TRUE(session("lastUpdateTimeForNumberOfUnreadNotifications").isNull());
  EXPECT_FALSE(user->showsUnreadBadgeForNotifications());
  // -1 never shows.
  user->updateNumberOfUnreadNotificationsWithReply(context, unread(-1, "2061-01-01T00:00:00+0800"));
  EXPECT_FALSE(user->showsUnreadBadgeForNotifications());
}

TEST_F(LXUserTest, TheBadgeFlagsAreObservable) {
  // With the prior option the observer is called twice for one change: first with the old value,
  // before it, then with the new one. The recorder keeps whichever value belongs to the call.
  struct Recorder : NSObject {
    std::vector<std::pair<bool, Value>> seen;
    void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord& change, void*) override {
      seen.push_back({change.isPrior, change.isPrior ? change.oldValue : change.newValue});
    }
  };
  auto recorder = std::make_shared<Recorder>();
  user->addObserver(recorder.get(), "showsUnreadBadgeForFeedback",
                    NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld | NSKeyValueObservingOptionPrior,
                    nullptr);
  // A feedback count of 1 with a time in 2060 turns the badge from off to on, although no code
  // here sets the flag itself: the change has to be announced by the update.
  user->updateNumberOfUnreadNotificationsWithReply(
      context, Value::dictionary({{"notifications", 0}, {"feeds", 0}, {"feedback", 1},
                                  {"feedback_update_time", "2060-01-01T00:00:00+0800"}}));
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(recorder->seen[0], std::make_pair(true, Value(false)));
  EXPECT_EQ(recorder->seen[1], std::make_pair(false, Value(true)));
  // The observer was registered as a raw pointer, so it is taken off while the recorder still
  // exists.
  user->removeObserver(recorder.get(), "showsUnreadBadgeForFeedback");
}

}  // namespace
