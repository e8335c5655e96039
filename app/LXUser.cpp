/*
 * Holds a user's profile, counters and badges, and runs sign-in and sign-out. A user is rebuilt
 * from the archive in the session and refreshed by two requests, whose replies set the fields,
 * write to the session and post notifications. Sign-ins authenticate a separate session and
 * install it in the context only once its identifier is stored. A badge is not a stored flag: it
 * is worked out from a counter and two times in the session, so updates and dismissals change it
 * by writing a time. Refreshes are counted before they start, and refresh takes each one off
 * again.
 */
#include "app/LXUser.h"

#include "app/LXAPISessionTeleport.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXValueArchive.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"

// Describes a badge as data, so that showsBadge, dismissBadge and valueForKey serve all four with
// the same code. The instances are filled by position, so the order of the fields matters.
struct LXUser::Badge {
  const char* property;      // the observable key of the flag
  const char* updateKey;     // session object: the server's time of the counter's last change
  const char* dismissalKey;  // session object: when the user last dismissed the badge
  // Points to the member that holds the count; showsBadge reads it as this->*badge.counter.
  uint64_t LXUser::*counter;
  const char* notification;
};

namespace {

constexpr const char* kArchivedClass = "LXUser";
constexpr const char* kDefaultAvatarPath = "/icon/user_normal.jpg";
// 0001-01-01, the platform's distant past, which never counts as an update.
constexpr double kDistantPastSince1970 = -62135596800.0;
constexpr size_t kLoggedReplyLimit = 4096;

// Declared ahead because the reply handlers use the badges before their definitions further down.
const LXUser::Badge& notificationsBadge();
const LXUser::Badge& subscriptionsBadge();
const LXUser::Badge& feedbackBadge();
const LXUser::Badge& storeCartBadge();

// A missing key, null and any value that is not a string all give nullopt; an empty string is kept
// as a value.
std::optional<std::string> optionalString(const Value& dictionary, const char* key) {
  if (const std::string* text = dictionary[key].stringIf()) return *text;
  return std::nullopt;
}

// The user id of a profile reply: a positive JSON integer. Text, null, a
// fraction or a truth value is no id at all, and says nothing about whose
// profile it is.
std::optional<uint64_t> wellFormedUserID(const Value& reply) {
  const Value* id = reply.find("id");
  if (!id) return std::nullopt;
  // Both integer forms are accepted, and the sign is checked before the cast: 7 is an id, while 0,
  // -3 and "7" are not.
  if (id->isUInt() && id->asUInt64() != 0) return id->asUInt64();
  if (id->isInt() && id->asInt64() > 0) return static_cast<uint64_t>(id->asInt64());
  return std::nullopt;
}

// The reply for the log: a hostile one must not become a megabyte line.
std::string replyForLog(const Value& reply) {
  std::string text = NSJSONSerialization::dataWithJSONObject(reply).value_or("");
  // Up to 4096 bytes the JSON is logged whole; beyond that a description takes its place. A reply
  // that cannot be serialised is logged as empty text.
  if (text.size() > kLoggedReplyLimit) text = describeValueForLog(reply);
  return text;
}

Ref<LXAPISession> currentSession(const Ref<LXAppContext>& context) {
  return context ? context->apiSession() : nullptr;
}

// A stored object that is not a date counts as absent, so the badge code never compares anything
// but dates.
std::optional<Date> sessionDate(const Ref<LXAPISession>& session, const char* key) {
  if (!session) return std::nullopt;
  auto stored = session->sessionObjectForKey(key);
  if (!stored || !stored->isDate()) return std::nullopt;
  return stored->date();
}

void post(const char* name, const Ref<LXUser>& user) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, user);
}

// A time under an unread-count key: absent, or an ISO-8601 string.
bool readUnreadTime(const Value& reply, const char* key, std::optional<Date>* time) {
  const Value* value = reply.find(key);
  if (!value) return true;
  const std::string* text = value->stringIf();
  // False makes the caller drop the whole reply before it has changed a field.
  if (!text) return false;
  *time = zk_dateByParsingISO8601Representation(*text);
  return time->has_value();
}

}  // namespace

// --- Making and archiving --------------------------------------------------------------

Ref<LXUser> LXUser::init() { return std::make_shared<LXUser>(); }

Value LXUser::archivedValue() const {
  // Only type, name and avatar are archived. The ID comes from the context and the counters from
  // the next replies, so neither can be read back from here.
  Value archive = Value::dictionary({{kValueArchiveClassKey, kArchivedClass},
                                     {"type", static_cast<uint64_t>(type_)},
                                     {"name", name_ ? Value(*name_) : Value()}});
  if (avatarURL_) archive.set("avatar", *avatarURL_);
  return archive;
}

Ref<LXUser> LXUser::userWithArchive(const Value& archive) {
  // Nullptr for anything not archived under this class name; userWithContext then starts with a
  // fresh user.
  if (!archive.isDictionary() || !(archive[kValueArchiveClassKey] == Value(kArchivedClass))) return nullptr;
  auto user = init();
  user->type_ = static_cast<uint8_t>(archive["type"].asUInt64());
  user->name_ = optionalString(archive, "name");
  user->avatarURL_ = optionalString(archive, "avatar");
  return user;
}

Ref<LXUser> LXUser::userWithSession(const Ref<LXAPISession>& session) {
  if (!session) return nullptr;
  auto archive = session->sessionObjectForKey(LXUserObjectSessionKey);
  return archive ? userWithArchive(*archive) : nullptr;
}

Ref<LXUser> LXUser::userWithContext(const Ref<LXAppContext>& context, bool sync) {
  auto user = userWithSession(currentSession(context));
  if (!user) {
    user = init();
    // Marks a user with no profile to show yet; profileAnswered reports a failed fetch only for
    // such a user.
    user->type_ = kTypeNotLoaded;
  }
  // The context is the source of the ID, and updateWithProfileReply later checks each profile
  // against it.
  user->ID_ = context->userID();
  user->context_ = context;
  if (sync) {
    // Weak, so that the queued block does not keep the user alive. It is locked anew for each
    // refresh, as the user may go away between the two.
    Weak<LXUser> weak = user;
    // Counted here, so that nobody sees zero before the queue ran the block.
    user->refreshesInFlight_ += 2;
    // The block calls the two refresh methods directly because they do not count themselves. The
    // public update methods add one before calling them, and using those here would count each
    // refresh twice.
    DispatchQueue::global()->async([weak, context] {
      if (auto strong = weak.lock()) strong->refreshProfile(context);
      if (auto strong = weak.lock()) strong->refreshUnreadCounts(context);
    });
  }
  return user;
}

void LXUser::saveWithContext(const Ref<LXAppContext>& context) {
  // Without a session there is nowhere to save, and the call does nothing.
  if (auto session = currentSession(context)) session->setSessionObject(archivedValue(), LXUserObjectSessionKey);
}

// Only a missing name falls back to the ID; an empty one is returned as it is until
// profileAnswered replaces it.
std::string LXUser::name() const { return name_ ? *name_ : std::to_string(ID_); }

std::string LXUser::avatarURL() const {
  // An empty address would show a broken picture; the default stands in for it too.
  if (avatarURL_ && !avatarURL_->empty()) return *avatarURL_;
  auto context = this->context();
  // A missing context, a missing environment and an empty setting all lead to the built-in host
  // below.
  std::string host = context && context->env() ? context->env()->imageHost() : "";
  if (host.empty()) host = "img.halvik.com";
  return "https://" + host + kDefaultAvatarPath;
}

Ref<LXAppContext> LXUser::context() const {
  // The user holds its context weakly; once that is gone, the shared context stands in.
  if (auto context = context_.lock()) return context;
  return LXAppContext::sharedContext();
}

// --- Sign-in and sign-out -------------------------------------------------------------------

namespace {

// Records how the user signed in and installs the session once the
// preferences name it: a session they do not name is lost at the next start,
// and the one it replaces with it. Else the sign-in is taken back, the old
// session left whole, and the refusal answered.
Ref<NSError> installSignedInSession(const Ref<LXAppContext>& context, const Ref<LXAPISession>& session,
                                    int64_t method) {
  // Written before the session is installed, so that an installed session already names its
  // method. logoutWithContext reads it to decide about Weibo.
  session->setSessionObject(Value(method), LXUserLoginMethodSessionKey);
  // Kept as an optional, so that having had no session before is put back as exactly that.
  const std::optional<std::string> previous = context->sessionIdentifier();
  if (const StorageFault fault = context->setSessionIdentifier(session->identifier()); fault != StorageFault::none) {
    context->setSessionIdentifier(previous);
    session->obsolete();
    return LXAPISessionUnsavedSignInError(unsavedSessionStorageProblem(fault));
  }
  context->setApiSession(session);
  return nullptr;
}

}  // namespace

void LXUser::loginWithContext(const Ref<LXAppContext>& context, const std::string& username,
                              const std::string& password, Success success, Failure failure) {
  // The new session stays apart while it authenticates. The context is changed only in the success
  // block, so a refused password leaves the current sign-in alone.
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  session->authenticateWithUsername(
      username, password,
      [context, session, success, failure](const Value&) {
        // Authentication can succeed and the sign-in still fail here, when the identifier cannot
        // be stored. The caller then gets its failure block, and no event is logged.
        if (auto refused = installSignedInSession(context, session, LXUserLoginMethodPassword)) {
          if (failure) failure(refused);
          return;
        }
        LXAnalytics::logWithEventName("logged_in_with_password", context);
        if (success) success();
      },
      [failure](const Ref<NSError>& error) {
        if (failure) failure(error);
      });
}

void LXUser::loginWithContext(const Ref<LXAppContext>& context, const std::string& openID,
                              const std::string& openIDAccessToken, const std::string& openIDApplicationID,
                              const std::string& openIDType, const std::string& openIDSource,
                              int64_t userLoginMethod, Success success, Failure failure) {
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  session->authenticateWithOpenID(
      openID, openIDAccessToken, openIDApplicationID, openIDType, openIDSource,
      [context, session, userLoginMethod, success, failure](const Value&) {
        if (auto refused = installSignedInSession(context, session, userLoginMethod)) {
          if (failure) failure(refused);
          return;
        }
        Value tracking;
        // WeChat sends "110" under both keys and Weibo "104"; for any other method the tracking
        // value stays null.
        if (userLoginMethod == LXUserLoginMethodWeChat || userLoginMethod == LXUserLoginMethodWeibo) {
          const char* type = userLoginMethod == LXUserLoginMethodWeChat ? "110" : "104";
          tracking = Value::dictionary({{"action", type}, {"openid_type", type}});
        }
        LXAnalytics::logWithEventName("logged_in_with_open_id", tracking, context);
        if (success) success();
      },
      [failure](const Ref<NSError>& error) {
        if (failure) failure(error);
      });
}

void LXUser::loginWithContext(const Ref<LXAppContext>& context, const Value& registerResponse) {
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  // The response is already in hand, so there are no callbacks: the session is filled and
  // installed within this call. It is recorded under the password method, as an anonymous sign-in
  // is.
  session->grantAuthorizationWithHVKRegisterResponse(registerResponse);
  installSignedInSession(context, session, LXUserLoginMethodPassword);
  LXAnalytics::logWithEventName("logged_in_with_code", context);
}

void LXUser::anonymousLoginWithContext(const Ref<LXAppContext>& context, Success success, Failure failure) {
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  session->authenticateAnonymousWithSucess(
      [context, session, success, failure](const Value&) {
        if (auto refused = installSignedInSession(context, session, LXUserLoginMethodPassword)) {
          if (failure) failure(refused);
          return;
        }
        // Comes after the install, so the type goes to the user the context answers with once the
        // new session is in place.
        if (context->user()) context->user()->setType(kTypeAnonymous);
        if (success) success();
      },
      [failure](const Ref<NSError>& error) {
        if (failure) failure(error);
      });
}

StorageFault LXUser::logout() { return logoutWithContext(LXAppContext::sharedContext()); }

StorageFault LXUser::logoutWithContext(const Ref<LXAppContext>& context, bool discardUnsent) {
  // The expiry drops the context's hold on this user.
  auto self = selfAs<LXUser>();
  auto session = currentSession(context);
  // Read before expire(), so that the decision about Weibo does not depend on what the expiry
  // leaves in the session.
  auto method = session ? session->sessionObjectForKey(LXUserLoginMethodSessionKey) : std::nullopt;
  bool weibo = method && method->isNumber() && method->asInt64() == LXUserLoginMethodWeibo;
  if (session) {
    // Has to come before the expiry: on a refusal the method returns with the session untouched,
    // and the user stays signed in with the unsent rows in place.
    if (StorageFault fault = context->prepareSignOut(discardUnsent); fault != StorageFault::none) {
      HVKLogger::sharedLogger()->logWithLevel(3, "Sign-out refused: the unsent rows cannot be kept (%s)",
                                              describeStorageFault(fault));
      return fault;
    }
    session->expire();
  }
  // Without a session the flag is false and this is skipped, yet the event below is still logged.
  if (type_ != kTypeAnonymous && weibo) LXWeiboShareManager::sharedManager()->logoutWithCompletion(nullptr);
  LXAnalytics::logWithEventName("logged_out", context);
  return StorageFault::none;
}

// --- Refreshes --------------------------------------------------------------------------------

void LXUser::updateWithContext(const Ref<LXAppContext>& context) {
  // Counted here because refreshProfile only takes the count off again.
  ++refreshesInFlight_;
  refreshProfile(context);
}

void LXUser::refreshProfile(const Ref<LXAppContext>& context) {
  refresh(context, Teleport::getCurrentUserInfoWithSuccess, [](LXUser& user, const Ref<LXAppContext>& context, const Value* reply) {
    user.profileAnswered(context, reply);
  });
}

void LXUser::refresh(const Ref<LXAppContext>& context, AccountGET get, Handler handler) {
  auto session = currentSession(context);
  if (!session) {
    // No request will answer, so the count is taken back at once. The handler is not called
    // either: a missing session does not count as a failed fetch.
    --refreshesInFlight_;
    return;
  }
  // Weak, so that a slow request does not keep the user alive; an answer that comes after the user
  // is gone is dropped.
  Weak<LXUser> weak = selfAs<LXUser>();
  // The handler gets the reply, or nullptr when the request failed.
  auto answer = [weak, context, handler](const Value* reply) {
    auto user = weak.lock();
    if (!user) return;
    // Taken off before the handler runs, so that observers it notifies no longer see this refresh
    // as under way.
    --user->refreshesInFlight_;
    handler(*user, context, reply);
  };
  get(
      session, [answer](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) { answer(&reply); },
      [answer](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        answer(nullptr);
      });
}

void LXUser::profileAnswered(const Ref<LXAppContext>& context, const Value* reply) {
  // Both ways of failing meet here. For a malformed reply updateWithProfileReply calls back with
  // nullptr, which takes the branch below, so the two methods do not call each other endlessly.
  if (reply) return updateWithProfileReply(context, *reply);
  HVKLogger::sharedLogger()->logWithLevel(3, "Failed to fetch user info");
  // For user 42 an empty name becomes "42". A missing one needs no change, since name() already
  // answers the ID.
  if (name_ && name_->empty()) name_ = std::to_string(ID_);
  saveWithContext(context);
  profileFailed_ = true;
  // A user restored from the archive still has a profile to show, so its failed refresh is logged
  // and flagged but not announced.
  if (type_ == kTypeNotLoaded) post(LXUserProfileDidFailNotification, selfAs<LXUser>());
}

void LXUser::updateWithProfileReply(const Ref<LXAppContext>& context, const Value& reply) {
  // Keeps the user alive to the end of the method, as an expiry or an observer may drop the other
  // references to it.
  auto self = selfAs<LXUser>();
  std::optional<uint64_t> replyID = reply.isDictionary() ? wellFormedUserID(reply) : std::nullopt;
  if (!replyID) {
    // A broken reply is a failed fetch: signing out over it would end a good
    // session and strand its unsynced notes.
    HVKLogger::sharedLogger()->logWithLevel(3, "Malformed user id in the profile of user %lu: %s",
                                            static_cast<unsigned long>(ID_), replyForLog(reply).c_str());
    return profileAnswered(context, nullptr);
  }
  // A well-formed id of someone else, such as 43 for user 42, ends the session before any field is
  // copied from the reply.
  if (*replyID != ID_) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Mismatched User: current id %lu, got %s",
                                            static_cast<unsigned long>(ID_), replyForLog(reply).c_str());
    // The local data stays: the reply, not the user, is wrong, and notes may be unsynced.
    if (auto session = currentSession(context)) session->expireWithReason(1);
    return;
  }
  profileFailed_ = false;
  name_ = optionalString(reply, "name");
  type_ = static_cast<uint8_t>(reply["type"].asUInt64());
  avatarURL_ = optionalString(reply, "avatar");
  agentID = reply["agent_id"].asUInt64();
  credit = reply["credit_left"].asUInt64();
  CNYAmount = reply["balance_from_deposit"].asUInt64();

  uint64_t sent = 0, received = 0;
  // Both numbers are read into locals and taken over together. When one is missing or malformed,
  // both keep their old values, so the pair never mixes two replies. The coupon counts below
  // follow the same rule.
  if (zk_scanUnsignedIntegerValue(reply, &sent, "gift_pack_count") &&
      zk_scanUnsignedIntegerValue(reply, &received, "received_gift_count")) {
    numberOfSentGifts = sent;
    numberOfReceivedGifts = received;
  }
  uint64_t available = 0, unavailable = 0;
  const Value& coupons = reply["coupon_count"];
  if (coupons.isDictionary() && zk_scanUnsignedIntegerValue(coupons, &available, "available") &&
      zk_scanUnsignedIntegerValue(coupons, &unavailable, "unavailable")) {
    numberOfAvailableCoupons = available;
    numberOfInvalidCoupons = unavailable;
  }
  uint64_t cart = 0;
  std::optional<Date> cartTime;
  // The count is taken only together with its time, because showsBadge needs both; without a time
  // the old count stays.
  if (zk_scanUnsignedIntegerValue(reply, &cart, "wishlist_count") && zk_scanDate(reply, &cartTime, "wishlist_update_time") &&
      cartTime) {
    numberOfStoreCartItems = cart;
    // Writing the time can switch the badge on, so it happens inside the change notice for the
    // badge's key.
    changeValueForKey(storeCartBadge().property, [&] {
      if (auto session = currentSession(context)) session->setSessionObject(Value(*cartTime), storeCartBadge().updateKey);
    });
    post(LXUserNumberOfStoreCartItemsDidUpdateNotification, self);
  }
  // Saved before the notification, so that an observer who rebuilds the user from the session gets
  // the new profile.
  saveWithContext(context);
  post(LXUserUpdatedNotification, self);
}

void LXUser::updateNumberOfUnreadNotificationsWithContext(const Ref<LXAppContext>& context) {
  // Counted here for the same reason as in updateWithContext.
  ++refreshesInFlight_;
  refreshUnreadCounts(context);
}

void LXUser::refreshUnreadCounts(const Ref<LXAppContext>& context) {
  // A failure is not reported: the counts simply stay.
  refresh(context, Teleport::getNumberOfUnreadNotificationsWithSuccess, [](LXUser& user, const Ref<LXAppContext>& context, const Value* reply) {
    if (reply) user.updateNumberOfUnreadNotificationsWithReply(context, *reply);
  });
}

void LXUser::updateNumberOfUnreadNotificationsWithReply(const Ref<LXAppContext>& context, const Value& reply) {
  if (!reply.isDictionary()) return;
  // Every check runs before the first assignment, so a reply with one bad count or time changes
  // nothing. The counts must all be there, while a time may be absent.
  for (const char* key : {"notifications", "feeds", "feedback"})
    if (!reply[key].isNumber()) return;
  std::optional<Date> times[3];
  const char* timeKeys[3] = {"noti_update_time", "feed_update_time", "feedback_update_time"};
  for (int i = 0; i < 3; ++i)
    if (!readUnreadTime(reply, timeKeys[i], &times[i])) return;

  auto self = selfAs<LXUser>();
  numberOfUnreadNotifications = reply["notifications"].asUInt64();
  numberOfUnreadSubscriptions = reply["feeds"].asUInt64();
  numberOfUnreadFeedback = reply["feedback"].asUInt64();
  const Badge* badges[3] = {&notificationsBadge(), &subscriptionsBadge(), &feedbackBadge()};
  // All three changes are announced before the session is written and closed in reverse order, so
  // they nest. An observer told of one finished change finds the times of all three already
  // stored.
  for (const Badge* badge : badges) willChangeValueForKey(badge->property);
  // A time absent from the reply is passed on as nullopt, so the one from an earlier reply does
  // not stand in for it.
  if (auto session = currentSession(context))
    for (int i = 0; i < 3; ++i)
      session->setSessionObject(times[i] ? std::optional<Value>(Value(*times[i])) : std::nullopt, badges[i]->updateKey);
  for (int i = 2; i >= 0; --i) didChangeValueForKey(badges[i]->property);
  // Posted for every accepted reply, even when the numbers are the same as before.
  for (const Badge* badge : badges) post(badge->notification, self);
}

// --- Badges -------------------------------------------------------------------------------------

namespace {

// Built at first use and kept for good, so the reference stays valid. The two time keys name
// objects in saved sessions: renaming one would leave the times stored under the old name unread.
const LXUser::Badge& notificationsBadge() {
  static const LXUser::Badge badge{"showsUnreadBadgeForNotifications", "lastUpdateTimeForNumberOfUnreadNotifications",
                                   "lastDismissalTimeForUnreadBadgeForNotifications",
                                   &LXUser::numberOfUnreadNotifications,
                                   LXUserNumberOfUnreadNotificationsDidUpdateNotification};
  return badge;
}

const LXUser::Badge& subscriptionsBadge() {
  static const LXUser::Badge badge{"showsUnreadBadgeForSubscriptions", "lastUpdateTimeForNumberOfUnreadSubscriptions",
                                   "lastDismissalTimeForUnreadBadgeForSubscriptions",
                                   &LXUser::numberOfUnreadSubscriptions,
                                   LXUserNumberOfUnreadSubscriptionsDidUpdateNotification};
  return badge;
}

const LXUser::Badge& feedbackBadge() {
  static const LXUser::Badge badge{"showsUnreadBadgeForFeedback", "lastUpdateTimeForNumberOfUnreadFeedback",
                                   "lastDismissalTimeForUnreadBadgeForFeedback", &LXUser::numberOfUnreadFeedback,
                                   LXUserNumberOfUnreadFeedbackDidUpdateNotification};
  return badge;
}

// Its update time comes with the profile reply, not with the unread counts like those of the other
// three.
const LXUser::Badge& storeCartBadge() {
  static const LXUser::Badge badge{"showsBadgeForStoreCart", "lastUpdateTimeForStoreCart",
                                   "lastDismissalTimeForStoreCart", &LXUser::numberOfStoreCartItems,
                                   LXUserNumberOfStoreCartItemsDidUpdateNotification};
  return badge;
}

}  // namespace

// Shown when the counter is loaded and above zero, the server has given an update time, and no
// dismissal is as recent as that update.
bool LXUser::showsBadge(const Badge& badge) const {
  uint64_t count = this->*badge.counter;
  // kNotLoaded is a marker and not a number of items, so it must not show a badge.
  if (count == 0 || count == kNotLoaded) return false;
  auto session = currentSession(context());
  auto update = sessionDate(session, badge.updateKey);
  if (!update || update->timeIntervalSince1970() <= kDistantPastSince1970) return false;
  auto dismissal = sessionDate(session, badge.dismissalKey);
  // Equal times count as dismissed: with a dismissal at 100, an update at 100 stays hidden and one
  // at 101 shows the badge again.
  return !dismissal || dismissal->timeIntervalSince1970() < update->timeIntervalSince1970();
}

void LXUser::dismissBadge(const Badge& badge) {
  // Dismissing a hidden badge writes no time and posts nothing, so repeated calls do not disturb
  // observers.
  if (!showsBadge(badge)) return;
  auto self = selfAs<LXUser>();
  changeValueForKey(badge.property, [&] {
    // The counter stays as it is. Only the dismissal time is written, so a later update time
    // brings the badge back.
    if (auto session = currentSession(context())) session->setSessionObject(Value(Date::now()), badge.dismissalKey);
  });
  post(badge.notification, self);
}

bool LXUser::showsUnreadBadgeForNotifications() const { return showsBadge(notificationsBadge()); }
bool LXUser::showsUnreadBadgeForSubscriptions() const { return showsBadge(subscriptionsBadge()); }
bool LXUser::showsUnreadBadgeForFeedback() const { return showsBadge(feedbackBadge()); }
bool LXUser::showsBadgeForStoreCart() const { return showsBadge(storeCartBadge()); }

// True is ignored here and in the three setters below: a badge can be dismissed by hand, but only
// a counter with a newer update time turns it on.
void LXUser::setShowsUnreadBadgeForNotifications(bool shows) {
  if (!shows) dismissBadge(notificationsBadge());
}
void LXUser::setShowsUnreadBadgeForSubscriptions(bool shows) {
  if (!shows) dismissBadge(subscriptionsBadge());
}
void LXUser::setShowsUnreadBadgeForFeedback(bool shows) {
  if (!shows) dismissBadge(feedbackBadge());
}
void LXUser::setShowsBadgeForStoreCart(bool shows) {
  if (!shows) dismissBadge(storeCartBadge());
}

Value LXUser::valueForKey(const std::string& key) const {
  // Badge keys are answered with the value worked out at this moment, matching the keys used in
  // the change notices; any other key goes to the base class.
  for (const Badge* badge : {&notificationsBadge(), &subscriptionsBadge(), &feedbackBadge(), &storeCartBadge()})
    if (key == badge->property) return Value(showsBadge(*badge));
  return NSObject::valueForKey(key);
}
