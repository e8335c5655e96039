/*
 * Turns typed calls into requests of an LXAPISession: a call builds its path, parameters and, for
 * some GETs, a cache key with a lifetime, then hands the caller's blocks to the session. Where a
 * change makes cached data or screens stale, the success block is wrapped so that the cached works
 * profile is dropped and notifications are posted before the caller hears. Purchases also deal
 * with a lost answer by asking the server what it holds now, and gift purchases are kept in the
 * user defaults under a request key before they are sent, so that their outcome can be asked for
 * after a restart. The services table, the set of keys being asked and the pending purchases are
 * touched without a lock; this relies on callers and callbacks sharing the main queue.
 */
#include "app/LXAPISessionTeleport.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLError.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// Stands for "not given" where 0 is a value the server can be sent: an event id, a chapter id or a
// start equal to this is left out of the parameters, while 0 goes out as 0.
constexpr uint64_t kAllOnes = ~uint64_t{0};
// In seconds. Whole and field-limited profiles share it, so both kinds of entry age alike.
constexpr double kWorksProfileLifetime = 300;

// Builds the hooks that calls below use for what lies outside the API: user refresh, analytics,
// the Weibo token and the unread feedback count. They are looked up at the moment of use, so a
// replaced hook also serves replies to requests already under way.
LXTeleportServices defaultServices() {
  LXTeleportServices services;
  // The signed-in user refreshes through its model (counters, badges, the
  // mismatch check); any other session just asks for the profile.
  services.refreshUser = [](const Ref<LXAPISession>& session) {
    auto context = LXAppContext::sharedContext();
    // The user's model may only take the profile of its own session, hence the comparison: another
    // session, such as an anonymous one beside a signed-in user, goes to the plain request below.
    if (auto user = context->user(); user && session && context->apiSession() == session)
      return user->updateWithContext(context);
    Teleport::getCurrentUserInfoWithSuccess(session, nullptr, nullptr);
  };
  services.logEvent = [](const std::string& eventName, const Value& trackingInfo) {
    LXAnalytics::logWithEventName(eventName, trackingInfo);
  };
  services.weiboToken = [] { return LXWeiboShareManager::sharedManager()->token(); };
  // -1 means the count is not known. With this default putFeedbackReadForID neither lowers the
  // count nor posts its update.
  services.numberOfUnreadFeedback = [] { return int64_t{-1}; };
  services.setNumberOfUnreadFeedback = [](int64_t) {};
  return services;
}

// uint64_t is a different built-in type from platform to platform; the cast settles on one type,
// so the same Value constructor is chosen everywhere.
Value number(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }
// Booleans travel as the numbers 1 and 0. The bool parameter also flattens a masked bit: a mask
// result of 2 converts to true and is sent as 1, not 2.
Value flag(bool b) { return number(b ? 1 : 0); }

// path("works/", 42, "/sales") gives "works/42/sales". Decimal digits need no escaping; text from
// outside has to go through pathSegment instead. Several callers use the result as the cache key
// too.
std::string path(const char* prefix, uint64_t id, const char* suffix = "") {
  return std::string(prefix) + std::to_string(id) + suffix;
}

// Posts without an object, so observers cannot filter by session and must go by the ids in the
// user info.
void post(const char* name, Value userInfo = {}) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(userInfo));
}

// The row's own handling first, then the caller's block with the same arguments.
Teleport::Success then(std::function<void(const Value& reply)> handling, Teleport::Success success) {
  // An empty success block is allowed. Because the handling runs first, the caller's block already
  // finds stale cache entries gone and observers told. A failed request does not come through
  // here, so nothing is flushed or posted for it by this route.
  return [handling = std::move(handling), success = std::move(success)](
             const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
    handling(reply);
    if (success) success(task, response, reply);
  };
}

// {"id", "title"} gives "id,title", and an empty list gives "". The items are joined as they are,
// so an item must not hold a comma of its own.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

// Leaves "text" out altogether when there is none, so that the server sees no text rather than an
// empty one.
void addText(Value& parameters, const std::string& text) {
  if (!text.empty()) parameters.set("text", text);
}

// Destination bits of the recommend calls.
void addDestination(Value& parameters, uint64_t destination) {
  parameters.set("tweet_to_broadcast", flag(destination & LXTeleportDestinationBroadcast));
  // The Weibo bit alone decides here: the flag and the token are sent even when the token is
  // empty. addShareTargets differs, as it clears the flag without a token.
  bool weibo = destination & LXTeleportDestinationWeibo;
  parameters.set("tweet_to_weibo", flag(weibo));
  if (weibo) parameters.set("weibo_access_token", LXTeleportSharedServices().weiboToken());
}

// The two Booleans of the share calls: Weibo only with a token to send.
void addShareTargets(Value& parameters, bool toHalvik, bool toWeibo) {
  parameters.set("tweet_to_broadcast", flag(toHalvik));
  // The token is asked for only when Weibo is wanted, and an empty one turns the wish off: toWeibo
  // true with token "" sends "tweet_to_weibo" 0 and no "weibo_access_token".
  std::string token = toWeibo ? LXTeleportSharedServices().weiboToken() : std::string();
  parameters.set("tweet_to_weibo", flag(!token.empty()));
  if (!token.empty()) parameters.set("weibo_access_token", token);
}

// Serves as the request path and as the cache key of the whole profile, so storing and flushing
// must both go through it: works 42 is requested from, kept under and flushed by "works/42".
std::string worksProfileKey(uint64_t worksID) { return path("works/", worksID); }

}  // namespace

// The static is built on first use, which spares callers any dependence on the order of static
// initialisation. The reference is mutable on purpose: assigning one field replaces that hook for
// every later call.
LXTeleportServices& LXTeleportSharedServices() {
  static LXTeleportServices services = defaultServices();
  return services;
}

// Assigns into the existing table instead of making another, so references obtained from
// LXTeleportSharedServices stay valid and see the defaults again.
void LXTeleportResetServices() { LXTeleportSharedServices() = defaultServices(); }

namespace Teleport {

// Makes one path segment of arbitrary text. ".." becomes "%2E%2E" and "." becomes "%2E", so
// neither can be read as a step up or as the current directory; "v1.2" holds other characters and
// keeps its dot. An empty text stays empty and leaves an empty segment in the path.
std::string pathSegment(std::string_view text) {
  std::string segment = percentEncodedURLComponent(text);
  // Dots survive the encoding; a whole segment of them would climb the path.
  if (segment.empty() || segment.find_first_not_of('.') == std::string::npos) {
    std::string dots;
    for (size_t i = 0; i < segment.size(); ++i) dots += "%2E";
    return dots;
  }
  return segment;
}

// --- Account

void checkVersionWithSuccess(const Session& s, Success success, Failure failure) {
  s->GET("check_version", Value(), std::move(success), std::move(failure));
}

namespace {

// What proves the anonymous user to the server: the token of that user's own session.
Value anonymousSessionProof(const Session& anonymous) {
  // A missing session, storage or token all end as "token" with an empty string: the request is
  // still sent, and it is left to the server to answer it.
  auto storage = anonymous ? anonymous->storage() : nullptr;
  return Value::dictionary({{"token", storage ? storage->accessToken().value_or("") : std::string()}});
}

}  // namespace

Ref<LXAPITask> migrateAnonymousCreditsWithAPISession(const Session& s, const Session& anonymous, Success success,
                                                     Failure failure) {
  // Two sessions take part: the request is authorised by `s`, the account that receives, while the
  // anonymous session only lends its access token as a parameter.
  return s->POST("account/migrate_credits", anonymousSessionProof(anonymous), std::move(success), std::move(failure));
}

Ref<LXAPITask> migrateAnonymousDataWithAPISession(const Session& s, const Session& anonymous, Success success,
                                                  Failure failure) {
  // Held weakly so that a request still waiting for its reply does not keep the session alive. If
  // the session is gone by then, the notification is posted all the same, with a null object.
  Weak<LXAPISession> weak = s;
  return s->POST("account/migrate", anonymousSessionProof(anonymous),
                 then(
                     [weak](const Value&) {
                       NSNotificationCenter::defaultCenter()->postNotificationName(
                           LXTeleportDidMigrateAccountNotification, weak.lock());
                     },
                     std::move(success)),
                 std::move(failure));
}

void getUser(const Session& s, uint64_t userID, Success success, Failure failure) {
  s->GET(path("people/", userID), Value(), std::move(success), std::move(failure));
}

void getCurrentUserInfoWithSuccess(const Session& s, Success success, Failure failure) {
  s->GET("people", Value(), std::move(success), std::move(failure));
}

void getNumberOfUnreadNotificationsWithSuccess(const Session& s, Success success, Failure failure) {
  s->GET("people/unread", Value(), std::move(success), std::move(failure));
}

// --- Reviews

Ref<LXAPITask> getReviewsWithWorksID(const Session& s, uint64_t worksID, uint64_t start, uint64_t limit,
                                     const std::optional<std::string>& order, Success success, Failure failure) {
  // "start" is sent even when it is 0, whereas a limit of 0 means no limit was given and is left
  // out, as is a missing order.
  Value parameters = Value::dictionary({{"works_id", number(worksID)}, {"start", number(start)}});
  if (order) parameters.set("order", *order);
  if (limit != 0) parameters.set("limit", number(limit));
  return s->GET("reviews", parameters, std::move(success), std::move(failure));
}

void getReview(const Session& s, uint64_t reviewID, Success success, Failure failure) {
  s->GET(path("reviews/", reviewID), Value(), std::move(success), std::move(failure));
}

void getMyReviewWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  // Created without starting (the last argument), because the expected status code has to be on
  // the task before its reply can arrive. startTask then sends it, or queues it while the token is
  // refreshed.
  Ref<LXAPITask> task = s->apiTaskWithMethod("GET", "reviews/mine", Value::dictionary({{"works_id", number(worksID)}}),
                                             {}, std::move(success), std::move(failure), false);
  // A refused request yields no task. The session calls the failure block itself on a later main
  // turn, so calling it here would report the refusal twice.
  if (!task) return;
  // A reader who has not reviewed the works gets the server's 404: no fault.
  task->setExpectedFailureStatusCode(404);
  s->startTask(task);
}

void getReviewCommentsByReviewID(const Session& s, uint64_t reviewID, uint64_t start, Success success,
                                 Failure failure) {
  // The page size is fixed at 20; callers page by moving `start`, so the third page begins at 40.
  s->GET(path("reviews/", reviewID, "/comments"),
         Value::dictionary({{"start", number(start)}, {"limit", Value(int32_t{20})}}), std::move(success),
         std::move(failure));
}

Ref<LXAPITask> addComment(const Session& s, const std::string& content, uint64_t reviewID, Success success,
                          Failure failure) {
  return s->POST(path("reviews/", reviewID, "/comments"), Value::dictionary({{"content", content}}),
                 then(
                     [reviewID](const Value& reply) {
                       post(LXTeleportDidAddReviewComment,
                            Value::dictionary({{"reviewID", number(reviewID)}, {"ReviewCommentJSONObject", reply}}));
                     },
                     std::move(success)),
                 std::move(failure));
}

void writeReviewWithComment(const Session& s, const std::string& comment, uint64_t worksID, uint64_t rating,
                            bool tweetToHalvik, bool tweetToWeibo, Success success, Failure failure) {
  // The Weibo flag follows the caller's wish even when the token is empty, and
  // "weibo_access_token" is sent in every case, as "" when Weibo is not wanted. The share calls,
  // by contrast, drop both.
  std::string token = tweetToWeibo ? LXTeleportSharedServices().weiboToken() : std::string();
  Value parameters = Value::dictionary({{"comment", comment},
                                        {"works_id", number(worksID)},
                                        {"rating", number(rating)},
                                        {"tweet_to_broadcast", flag(tweetToHalvik)},
                                        {"tweet_to_weibo", flag(tweetToWeibo)},
                                        {"weibo_access_token", token}});
  Weak<LXAPISession> weak = s;
  s->POST("reviews", parameters,
          then(
              [weak, worksID](const Value& reply) {
                // Flushed before the notification: an observer that reloads the profile on hearing
                // of the review must not be answered with the entry from before it.
                if (auto session = weak.lock()) flushWorksProfileCacheWithID(session, worksID);
                post(LXTeleportDidAddReview,
                     Value::dictionary({{"worksID", number(worksID)}, {"ReviewJSONObject", reply}}));
              },
              std::move(success)),
          std::move(failure));
}

// `voted` chooses between casting and withdrawing a vote. When it is false, `isUseful` plays no
// part, since the DELETE removes whatever vote there was. The two notifications carry no ids.
void voteForReview(const Session& s, uint64_t reviewID, bool voted, bool isUseful, Success success, Failure failure) {
  std::string url = path("reviews/", reviewID, "/vote");
  if (voted) {
    s->PUT(url, Value::dictionary({{"is_useful", flag(isUseful)}}),
           then([](const Value&) { post(LXTeleportDidAddVoteNotification); }, std::move(success)), std::move(failure));
  } else {
    s->DELETE(url, Value(), then([](const Value&) { post(LXTeleportDidRemoveVoteNotification); }, std::move(success)),
              std::move(failure));
  }
}

Ref<LXAPITask> deleteReviewWithID(const Session& s, uint64_t reviewID, uint64_t worksID, Success success,
                                  Failure failure) {
  Weak<LXAPISession> weak = s;
  // The server needs only the review's id; `worksID` is there to find the cached profile to flush
  // and to tell observers which works lost a review.
  return s->DELETE(path("reviews/", reviewID), Value(),
                   then(
                       [weak, worksID, reviewID](const Value&) {
                         if (auto session = weak.lock()) flushWorksProfileCacheWithID(session, worksID);
                         post(LXTeleportDidRemoveReview,
                              Value::dictionary({{"worksID", number(worksID)}, {"reviewID", number(reviewID)}}));
                       },
                       std::move(success)),
                   std::move(failure));
}

Ref<LXAPITask> deleteCommentWithID(const Session& s, uint64_t commentID, uint64_t reviewID, Success success,
                                   Failure failure) {
  // path takes a single id, so the second is appended by hand: comment 3 of review 7 becomes
  // "reviews/7/comments/3".
  return s->DELETE(path("reviews/", reviewID, "/comments/") + std::to_string(commentID), Value(), std::move(success),
                   std::move(failure));
}

// --- Search

Ref<LXAPITask> searchWorksWithWord(const Session& s, const std::string& word, uint64_t start, Success success,
                                   Failure failure) {
  return s->GET("search",
                Value::dictionary({{"word", word}, {"start", number(start)}, {"x_includes", LXTeleportStoreListFields}}),
                std::move(success), std::move(failure));
}

void searchMyWorksWithWord(const Session& s, const std::string& word, uint64_t start, Success success,
                           Failure failure) {
  s->GET("search/library",
         Value::dictionary({{"word", word}, {"start", number(start)}, {"x_includes", LXTeleportLibraryFields}}),
         std::move(success), std::move(failure));
}

Ref<LXAPITask> getHotWordsWithSuccess(const Session& s, Success success, Failure failure) {
  // The words depend on no argument, so one fixed key does for the session's cache; the entry
  // lives an hour.
  return s->GET("search/hot_words", Value(), {}, std::move(success), std::move(failure), "hot_search", 3600);
}

// --- Works

void getMyWorksWithStart(const Session& s, uint64_t start, Success success, Failure failure) {
  getMyWorksWithStart(s, start, {}, std::move(success), std::move(failure));
}

void getMyWorksWithStart(const Session& s, uint64_t start, const std::vector<uint64_t>& excludedWorksIDs,
                         Success success, Failure failure) {
  // Ids 3 and 5 give "3,5". With no exclusions the parameter is still sent, as an empty string.
  std::string excluded;
  for (uint64_t id : excludedWorksIDs) excluded += (excluded.empty() ? "" : ",") + std::to_string(id);
  s->GET("works/library",
         Value::dictionary(
             {{"start", number(start)}, {"x_includes", LXTeleportLibraryFields}, {"excluded_works_ids", excluded}}),
         std::move(success), std::move(failure));
}

Ref<LXAPITask> getWorksProfileWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  // With the default policy a cached entry younger than 300 seconds answers without a request. The
  // next overload also comes here when it can use the whole profile.
  std::string key = worksProfileKey(worksID);
  return s->GET(key, Value(), {}, std::move(success), std::move(failure), key, kWorksProfileLifetime);
}

Ref<LXAPITask> getWorksProfileWithID(const Session& s, uint64_t worksID, const std::vector<std::string>& fields,
                                     Success success, Failure failure) {
  std::string key = worksProfileKey(worksID);
  // A cached whole profile holds more than any selection of its fields, so it is used in place of
  // a narrower request. The reply may then carry fields that were not asked for, and callers must
  // not take their presence as meaningful. An empty field list means the whole profile as well.
  if (fields.empty() || s->cache()->objectForKey(key))
    return getWorksProfileWithID(s, worksID, std::move(success), std::move(failure));
  std::string list = joined(fields);
  // The field list is part of the key, as in "works/42:id,title". A partial reply kept under
  // "works/42" would later pass for the whole profile, and two different selections would answer
  // for each other.
  return s->GET(key, Value::dictionary({{"x_includes", list}}), {}, std::move(success), std::move(failure),
                key + ":" + list, kWorksProfileLifetime);
}

Ref<LXAPITask> getWorksPurchaseInfomationWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  std::string url = path("works/", worksID, "/sales");
  return s->GET(url, Value(), {}, std::move(success), std::move(failure), url, 30);
}

namespace {

// Runs the completion once, whichever callback comes.
struct OnceCompletion {
  explicit OnceCompletion(IDCompletion c) : completion(std::move(c)) {}
  void operator()(uint64_t id) {
    if (!completion) return;
    // The block is moved out and the member cleared before the call, so a callback that leads back
    // here finds nothing to run. Clearing is needed because a moved-from std::function is in an
    // unspecified state and may still test as set.
    IDCompletion call = std::move(completion);
    completion = nullptr;
    call(id);
  }
  IDCompletion completion;
};

}  // namespace

// Translates a column id into a works id. The completion gets 0 when the request fails or the
// reply has no numeric "id", so 0 has to be read as "none found". A good reply is kept for 300
// seconds under "column/<id>".
Ref<LXAPITask> getWorksIDWithColumnID(const Session& s, uint64_t columnID, IDCompletion completion) {
  // Shared, because the success and the failure block each hold a copy: with separate copies of
  // the completion, each block could run it once.
  auto once = std::make_shared<OnceCompletion>(std::move(completion));
  return s->GET(
      "column/mapping", Value::dictionary({{"id", std::to_string(columnID)}, {"x_includes", "id"}}), {},
      [once](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        (*once)(reply["id"].isNumber() ? reply["id"].asUInt64() : 0);
      },
      [once](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { (*once)(0); },
      path("column/", columnID), 300);
}

Ref<LXAPITask> getColumnIDWithWorksID(const Session& s, uint64_t worksID, IDCompletion completion) {
  auto once = std::make_shared<OnceCompletion>(std::move(completion));
  // Asked without a cache key, so this one-field reply does not take the place of the whole
  // profile kept under the same path.
  Ref<LXAPITask> task = s->GET(
      worksProfileKey(worksID), Value::dictionary({{"x_includes", "column_id"}}),
      [once](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        uint64_t columnID = 0;
        const std::string* text = reply["column_id"].stringIf();
        // The id counts only when it arrives as text: "column_id" of "123" gives 123, while a
        // number, a missing field or text that does not scan gives 0. The assignment also wipes
        // whatever a failed scan may have left in the variable.
        if (!text || !zk_scanUnsignedIntegerValue(reply, &columnID, "column_id")) columnID = 0;
        (*once)(columnID);
      },
      [once](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { (*once)(0); });
  return task;
}

// Posts the notification whether or not an entry was cached. Observers run synchronously inside
// this call, after the removal, so a profile they ask for by the whole key comes from the server.
void flushWorksProfileCacheWithID(const Session& s, uint64_t worksID) {
  s->cache()->removeObjectForKey(worksProfileKey(worksID));
  post(LXTeleportDidFlushWorksProfile, Value::dictionary({{"worksID", number(worksID)}}));
}

Ref<LXAPITask> getAgentInfoWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  std::string url = path("works/", worksID, "/agent");
  return s->GET(url, Value(), {}, std::move(success), std::move(failure), url, 600);
}

Ref<LXAPITask> getSimilarWorksWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  std::string url = path("works/", worksID, "/similar");
  // The key need not name the fields, as in the field-limited profile call, because the selection
  // here is constant. Changing the list would leave entries of the old shape in use for up to 600
  // seconds.
  return s->GET(url, Value::dictionary({{"x_includes", "id,title,author,is_salable,promotion,price,cover_url"}}), {},
                std::move(success), std::move(failure), url, 600);
}

Ref<LXAPITask> getWorksTagsWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  std::string url = path("works/", worksID, "/tags");
  return s->GET(url, Value(), {}, std::move(success), std::move(failure), url, 600);
}

namespace {

// Shared by the subscription and the reminder calls. A null `notification` means that only the
// flush announces the change; the pointer is kept until the reply, so it must have static
// lifetime, as a string constant has.
Success flushThenPost(const Session& s, uint64_t worksID, const char* notification, Success success) {
  Weak<LXAPISession> weak = s;
  return then(
      [weak, worksID, notification](const Value&) {
        if (auto session = weak.lock()) flushWorksProfileCacheWithID(session, worksID);
        // Runs even when the session is gone: the server has made the change, and observers need
        // to know it although there was no cache left to flush.
        if (notification) post(notification, Value::dictionary({{"worksID", number(worksID)}}));
      },
      std::move(success));
}

}  // namespace

Ref<LXAPITask> subscribeWorksWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  return s->PUT(path("works/", worksID, "/subscription"), Value(),
                flushThenPost(s, worksID, LXTeleportDidSubscribe, std::move(success)), std::move(failure));
}

Ref<LXAPITask> unsubscribeWorksWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  return s->DELETE(path("works/", worksID, "/subscription"), Value(),
                   flushThenPost(s, worksID, LXTeleportDidUnsubscribe, std::move(success)), std::move(failure));
}

Ref<LXAPITask> addReminderForWorksWithID(const Session& s, uint64_t worksID, Completion completionHandler,
                                         Failure failureHandler) {
  // No notification of its own: the flush already tells observers that the works profile, which
  // they reload, has changed.
  return s->PUT(path("works/", worksID, "/notifiee"), Value(),
                flushThenPost(s, worksID, nullptr, std::move(completionHandler)), std::move(failureHandler));
}

Ref<LXAPITask> removeReminderForWorksWithID(const Session& s, uint64_t worksID, Completion completionHandler,
                                            Failure failureHandler) {
  return s->DELETE(path("works/", worksID, "/notifiee"), Value(),
                   flushThenPost(s, worksID, nullptr, std::move(completionHandler)), std::move(failureHandler));
}

Ref<LXAPITask> getWorksEtagsWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  return s->GET(path("works/", worksID, "/packages_etag"), Value(), std::move(success), std::move(failure));
}

// --- Purchases

namespace {

// Wraps the caller's block with everything a completed purchase sets off. The same wrapper serves
// a direct answer and an outcome asked for afterwards, so both leave the app in the same state.
Success announcingWorksPurchase(const Session& s, uint64_t worksID, Success success) {
  Weak<LXAPISession> weak = s;
  return then(
      [weak, worksID](const Value&) {
        // The stale profile goes first, then the user and the balance are asked for anew, and the
        // purchase is announced last, so observers of it do not read the "not owned" entry. The
        // refreshes are requests: their results may arrive after the announcement.
        auto session = weak.lock();
        if (session) {
          flushWorksProfileCacheWithID(session, worksID);
          LXTeleportSharedServices().refreshUser(session);
        }
        // Outside the session check: the balance belongs to the credit manager, and the credits
        // are spent even if the session has gone away.
        LXCreditManager::defaultManager()->refreshBalance();
        LXTeleportSharedServices().logEvent("buy", Value::dictionary({{"works_id", number(worksID)}}));
        post(LXTeleportDidPurchase, Value::dictionary({{"worksID", number(worksID)}}));
      },
      std::move(success));
}

// The connection broke, or went silent, after the request went out: the
// server may have acted on it before its answer was lost.
bool answerWasLost(const Ref<NSError>& error) {
  // A lost connection and a timeout are the two cases where sending happened but the outcome is
  // open. Other errors, and a null one, give false and go to the caller as they came.
  return error && error->domain() == NSURLErrorDomain &&
         (error->code() == NSURLErrorNetworkConnectionLost || error->code() == NSURLErrorTimedOut);
}

// Asks past the profile cache (a cached "not owned" is the word from before
// the purchase) whether the works is owned now, and runs `bought` with the
// profile, `failure` with `error` when it is not, or with an error of the
// unknown-outcome domain when the server says neither.
void settleWorksPurchase(const Session& s, uint64_t worksID, const Ref<NSError>& error, Success bought, Failure failure) {
  // Sent without a cache key, which is what carries it past the profile cache and also keeps this
  // two-field reply out of it.
  s->GET(
      path("works/", worksID), Value::dictionary({{"x_includes", "id,has_owned"}}),
      [error, bought, failure](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        // A reply that is not a dictionary, or lacks the field, leaves an empty Value, which fails
        // isBool below and ends as unknown. Only a real Boolean counts as the server's word.
        const Value owned = reply.isDictionary() ? reply["has_owned"] : Value();
        if (owned.isBool() && owned.asBool()) {
          if (bought) bought(task, nullptr, reply);
        } else if (failure) {
          // has_owned false hands back the caller's original error; anything but a Boolean gives
          // the unknown-outcome error, so the user is not told that nothing was bought when that
          // is not established.
          failure(task, owned.isBool() ? error : NSError::create(kLXTeleportPurchaseOutcomeUnknownDomain, 0, Value()),
                  nullptr, Value());
        }
      },
      [failure](const Ref<LXAPITask>& task, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        // The question itself went unanswered. Its own error is replaced, since what the caller
        // must learn is that the purchase is undecided, not why the follow-up failed.
        if (failure) failure(task, NSError::create(kLXTeleportPurchaseOutcomeUnknownDomain, 0, Value()), nullptr, Value());
      });
}

}  // namespace

void purchaseWorksWithID(const Session& s, uint64_t worksID, bool secretly, Success success, Failure failure,
                         std::optional<uint64_t> amount) {
  Weak<LXAPISession> weak = s;
  Value parameters = Value::dictionary({{"secretly", flag(secretly)}});
  if (amount) parameters.set("amount", number(*amount));
  // One block for both ways to success: the POST's own reply, or settleWorksPurchase after a lost
  // answer. It is copied into both closures below rather than moved, as each needs it and only one
  // of them will run it.
  Success bought = announcingWorksPurchase(s, worksID, std::move(success));
  s->POST(path("credit/purchase/", worksID), parameters, bought,
          [weak, worksID, bought, failure = std::move(failure)](const Ref<LXAPITask>& task, const Ref<NSError>& error,
                                                                const Ref<NSHTTPURLResponse>& response, const Value& reply) {
            auto session = weak.lock();
            // Done on failure as well: the purchase may have gone through unheard, or been refused
            // because of something the cached profile does not show.
            if (session) flushWorksProfileCacheWithID(session, worksID);
            // Asking needs a living session; without one the transport error is all there is, and
            // it goes to the caller's failure block below.
            if (answerWasLost(error) && session) return settleWorksPurchase(session, worksID, error, bought, failure);
            if (failure) failure(task, error, response, reply);
          });
}

void checkWorksPurchaseWithID(const Session& s, uint64_t worksID, Success success, Failure failure) {
  // Asks again after an unknown outcome. No earlier error exists to hand back, so a failure with a
  // null error means "the server says it is not owned", while the unknown-outcome domain means it
  // is still undecided.
  settleWorksPurchase(s, worksID, nullptr, announcingWorksPurchase(s, worksID, std::move(success)), std::move(failure));
}

namespace {

// Asks whether each works of a cart is owned now, as settleWorksPurchase asks
// of one: any owned, `bought` runs with a reply in the batch's form that marks
// the owned ones purchased; none, `failure` with `error`; a question left
// unanswered, `failure` with an error of the unknown-outcome domain.
void settleCartPurchase(const Session& s, const std::vector<uint64_t>& ids, const Ref<NSError>& error, Success bought,
                        Failure failure) {
  // Shared by the callbacks of all the questions. `owned` is a map, so a works listed twice gives
  // one result, and the results come out in order of id rather than in cart order.
  struct Tally {
    std::map<uint64_t, bool> owned;
    size_t answers = 0;
    bool unknown = false;
  };
  auto tally = std::make_shared<Tally>();
  // Counts requests, not distinct works, since one goes out per list entry: ids 5, 5, 9 wait for
  // three answers and give two results. It is fixed before the first request, so an early answer
  // cannot settle the cart too soon.
  const size_t expected = ids.size();
  auto settle = [tally, expected, error, bought, failure](const Ref<LXAPITask>& task) {
    // Every callback ends here, successful or not, and only the last one goes on. A path that
    // skipped this call would leave the caller waiting for good.
    if (++tally->answers < expected) return;
    Value results = Value::Array();
    bool any = false;
    for (const auto& [id, owned] : tally->owned) {
      results.append(Value::dictionary({{"works_id", number(id)}, {"purchased", Value(owned)}}));
      any = any || owned;
    }
    // One open question outweighs the known answers: with works 5 owned and works 9 unanswered the
    // outcome is unknown, since reporting 9 as not purchased could lead to buying it twice.
    if (tally->unknown) {
      if (failure) failure(task, NSError::create(kLXTeleportPurchaseOutcomeUnknownDomain, 0, Value()), nullptr, Value());
    } else if (any) {
      if (bought) bought(task, nullptr, Value::dictionary({{"results", results}}));
    } else if (failure) {
      failure(task, error, nullptr, Value());
    }
  };
  // With no ids no request is made and no block ever runs; both callers therefore deal with an
  // empty list before coming here.
  for (uint64_t id : ids) {
    s->GET(
        path("works/", id), Value::dictionary({{"x_includes", "id,has_owned"}}),
        [tally, id, settle](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          const Value owned = reply.isDictionary() ? reply["has_owned"] : Value();
          if (owned.isBool()) tally->owned[id] = owned.asBool();
          else tally->unknown = true;
          settle(task);
        },
        [tally, settle](const Ref<LXAPITask>& task, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          tally->unknown = true;
          settle(task);
        });
  }
}

// Ids go out as text inside the array: 12 and 7 become "12" and "7".
Value worksIDTexts(const std::vector<uint64_t>& ids) {
  Value texts = Value::Array();
  for (uint64_t id : ids) texts.append(std::to_string(id));
  return texts;
}

}  // namespace

void purchaseCartWorksWithIDs(const Session& s, const std::vector<uint64_t>& ids, uint64_t amount, Success success,
                              Failure failure) {
  Weak<LXAPISession> weak = s;
  s->POST("credit/batch_purchase", Value::dictionary({{"works_ids", worksIDTexts(ids)}, {"amount", number(amount)}}),
          success,
          [weak, ids, success, failure = std::move(failure)](const Ref<LXAPITask>& task, const Ref<NSError>& error,
                                                             const Ref<NSHTTPURLResponse>& response, const Value& reply) {
            auto session = weak.lock();
            if (session)
              for (uint64_t id : ids) flushWorksProfileCacheWithID(session, id);
            // An empty list falls through to the failure block, because settleCartPurchase would
            // have nothing to ask and would never call back.
            if (answerWasLost(error) && session && !ids.empty())
              return settleCartPurchase(session, ids, error, success, failure);
            if (failure) failure(task, error, response, reply);
          });
}

void checkCartPurchaseWithIDs(const Session& s, const std::vector<uint64_t>& ids, Success success, Failure failure) {
  if (ids.empty()) {
    // Runs before this function returns, unlike the other outcomes, and with a null task and a
    // null error.
    if (failure) failure(nullptr, nullptr, nullptr, Value());
    return;
  }
  settleCartPurchase(s, ids, nullptr, std::move(success), std::move(failure));
}

namespace {

// A gift purchase whose outcome is not known yet (sent, unanswered), kept
// under its request key: {"user_id", "works_id", "quantity", "message", "event_id"}.
Value pendingGiftPurchases() {
  // Anything but a dictionary under the key, including nothing at all, reads as no pending
  // purchases, so callers can iterate and count without checks.
  Value kept = NSUserDefaults::standardUserDefaults()->objectForKey(kLXPendingGiftPurchasesKey);
  return kept.isDictionary() ? kept : Value(Value::Dictionary{});
}

void savePendingGiftPurchases(const Value& pending) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // An empty set removes the entry instead of storing an empty dictionary. The synchronize below
  // asks for the write at once, because the record matters most when the app quits right after the
  // purchase is sent.
  if (pending.count() == 0) defaults->removeObjectForKey(kLXPendingGiftPurchasesKey);
  else defaults->setObject(pending, kLXPendingGiftPurchasesKey);
  defaults->synchronize();
}

// False when the key was not pending (its outcome was told already).
bool forgetGiftPurchase(const std::string& requestKey) {
  // Copies all the other entries and compares counts. With A and B pending, forgetting A leaves 1
  // of 2, which is saved and returns true; a second call finds 1 of 1 and returns false. That
  // result lets one of several askers act as the one who announces.
  Value pending = pendingGiftPurchases();
  Value left = Value::Dictionary{};
  for (const auto& [key, purchase] : pending.dictionaryItems())
    if (key != requestKey) left.set(key, purchase);
  if (left.count() == pending.count()) return false;
  savePendingGiftPurchases(left);
  return true;
}

// The key of the same purchase still awaiting its outcome, so that buying it
// again asks for the pack the first attempt may have made; else a new key.
std::string giftPurchaseKey(const Value& purchase) {
  // All five recorded fields must match, the user among them, so another account or a changed
  // message gets a key of its own. The credit amount is not recorded and plays no part in the
  // comparison.
  const Value pending = pendingGiftPurchases();
  for (const auto& [key, kept] : pending.dictionaryItems())
    if (kept == purchase) return key;
  return NSUUID().UUIDString();
}

void announceGiftPack(const Ref<LXAPISession>& session, uint64_t worksID, uint64_t eventID, const Value& reply) {
  // Expects the caller to have forgotten the key already; nothing here guards against announcing
  // the same pack twice.
  uint64_t packID = 0;
  bool named = reply.isDictionary() && zk_scanUnsignedIntegerValue(reply, &packID, "id");
  // The credits are spent once the server said 2xx: calling this a
  // failure would have the user buy the gift a second time.
  if (!named)
    HVKLogger::sharedLogger()->logWithLevel(
        3, "Gift of works %llu bought, but the reply names no gift pack", static_cast<unsigned long long>(worksID));
  if (session) LXTeleportSharedServices().refreshUser(session);
  LXCreditManager::defaultManager()->refreshBalance();
  Value info = Value::dictionary({{"worksID", number(worksID)}, {LXTeleportEventIDUserInfoKey, number(eventID)}});
  // The pack id is added only when the reply named one. Observers must check for it, as its
  // absence still means a gift was bought.
  if (named) info.set(LXTeleportGiftPackIDUserInfoKey, number(packID));
  post(LXTeleportDidPurchaseGiftNotification, std::move(info));
}

// The gift purchase keys whose outcome is being asked: asked once at a time,
// or a pack would be told twice.
std::set<std::string>& giftOutcomesAsked() {
  // Lives in memory only: after a restart nothing counts as being asked, and the purchases kept in
  // the user defaults can be asked about afresh. Every way out of a question must erase its key,
  // or that purchase could not be asked about again while the app runs.
  static std::set<std::string> asking;
  return asking;
}

// settleGiftPurchase turns these into the completion, the failure with the transport's error, and
// the failure with an unknown-outcome error that can be asked about again.
enum class GiftOutcome { Bought, NotBought, Unknown };

// Asks the server what it made under `requestKey`. A pack: the key is
// forgotten and the pack announced (once, by whoever forgets the key). None
// (404): nothing was charged, and the key is forgotten. A reply that names no
// pack comes from a server that keeps no keys: the key is forgotten, as asking
// again would tell no more, and the outcome stays unknown. Any other failure
// keeps the key. `told` runs with the outcome, the pack, and whether this ask
// forgot the key; a key already being asked is Unknown at once.
void askGiftPurchaseOutcome(const Session& s, const std::string& requestKey, uint64_t worksID, uint64_t eventID,
                            std::function<void(GiftOutcome, const Value& pack, bool forgotten)> told) {
  // insert reports false in `second` when the key was there already, so testing and claiming the
  // key are one step.
  if (!giftOutcomesAsked().insert(requestKey).second) return told(GiftOutcome::Unknown, Value(), false);
  Weak<LXAPISession> weak = s;
  s->GET(
      "credit/purchase_gift", Value::dictionary({{"request_key", requestKey}}),
      [weak, requestKey, worksID, eventID, told](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        // Released before `told` runs, so that the block may start another question about the same
        // key.
        giftOutcomesAsked().erase(requestKey);
        const bool forgotten = forgetGiftPurchase(requestKey);
        // Only a reply that names the pack tells of one.
        uint64_t packID = 0;
        if (!reply.isDictionary() || !zk_scanUnsignedIntegerValue(reply, &packID, "id"))
          return told(GiftOutcome::Unknown, Value(), forgotten);
        // The key may have gone while this question was out, when a repeated purchase under it was
        // answered first. That answer announced the pack, so here only the asker is told.
        if (forgotten) announceGiftPack(weak.lock(), worksID, eventID, reply);
        told(GiftOutcome::Bought, reply, forgotten);
      },
      [requestKey, told](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>& response, const Value&) {
        // Released on failure too, so that a later attempt can ask. Except for the 404, the
        // purchase stays on record for it.
        giftOutcomesAsked().erase(requestKey);
        // The server made no pack under the key, and will make none now.
        if (response && response->statusCode() == 404) return told(GiftOutcome::NotBought, Value(), forgetGiftPurchase(requestKey));
        told(GiftOutcome::Unknown, Value(), false);
      });
}

// Hands the server's word on a gift purchase whose answer was lost to the
// purchase's own blocks; `lost` is the transport's error.
// `logged`: the purchase's parameters, as its analytics event names them.
void settleGiftPurchase(const Session& s, const std::string& requestKey, uint64_t worksID, uint64_t eventID,
                        const Value& logged, const Ref<NSError>& lost, Completion completion, Failure failure) {
  // The `forgotten` flag is ignored: these blocks belong to the purchase itself and must hear its
  // outcome even when another path has already announced the pack.
  askGiftPurchaseOutcome(s, requestKey, worksID, eventID,
                         [requestKey, worksID, eventID, logged, lost, completion, failure](GiftOutcome outcome,
                                                                                          const Value& pack, bool) {
                           if (outcome == GiftOutcome::Bought) {
                             if (completion) completion(nullptr, nullptr, pack);
                             return;
                           }
                           if (!failure) return;
                           // `lost` is null when the question comes from checkGiftPurchase; a
                           // failure with a null error then means that nothing was bought.
                           if (outcome == GiftOutcome::NotBought) return failure(nullptr, lost, nullptr, Value());
                           // The user info holds all that checkGiftPurchase needs to ask again
                           // without the original arguments. Its keys must stay in step with the
                           // ones read there.
                           failure(nullptr,
                                   NSError::create(kLXTeleportPurchaseOutcomeUnknownDomain, 0,
                                                   Value::dictionary({{kLXTeleportGiftPurchaseKeyUserInfoKey, requestKey},
                                                                      {"works_id", number(worksID)},
                                                                      {"event_id", number(eventID)},
                                                                      {"parameters", logged}})),
                                   nullptr, Value());
                         });
}

}  // namespace

Ref<LXAPITask> purchasePublicationGiftWithID(const Session& s, uint64_t worksID, uint64_t numberOfPublications,
                                             const std::string& message, uint64_t eventID, Completion completionHandler,
                                             Failure failureHandler, std::optional<uint64_t> amount) {
  Value parameters = Value::dictionary({{"works_id", std::to_string(worksID)},
                                        {"quantity", number(numberOfPublications)},
                                        {"message", message}});
  // Only the request leaves out a missing event. The record below keeps the all-ones number, so a
  // purchase without an event matches itself when it is made again.
  if (eventID != kAllOnes) parameters.set("event_id", std::to_string(eventID));
  if (amount) parameters.set("amount", number(*amount));
  // Kept until the server's answer says what became of it: a purchase sent as
  // the app quits is found at the next start, and one bought again meanwhile
  // is answered with the pack the first made.
  const Value purchase = Value::dictionary({{"user_id", number(s->userID())},
                                            {"works_id", number(worksID)},
                                            {"quantity", number(numberOfPublications)},
                                            {"message", message},
                                            {"event_id", number(eventID)}});
  // Looked up before the record is stored. Buying the same gift again while the first is undecided
  // gets the old key back, and storing it below then replaces an equal entry instead of adding
  // one.
  const std::string requestKey = giftPurchaseKey(purchase);
  Value pending = pendingGiftPurchases();
  pending.set(requestKey, purchase);
  // Must come before the POST: if the app ended between sending and saving, the key would be lost
  // and the server could no longer be asked about the purchase.
  savePendingGiftPurchases(pending);
  // Taken before the request key is added, as the analytics event describes the purchase and not
  // its bookkeeping.
  Value logged = parameters;
  parameters.set("request_key", requestKey);
  Weak<LXAPISession> weak = s;
  // What a gift bought does when the server's word of it comes, first hand or asked after.
  Completion bought = [logged, completionHandler = std::move(completionHandler)](
                          const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
    // Logged from here alone, so a purchase counts as one event whether its answer came directly
    // or had to be asked for.
    LXTeleportSharedServices().logEvent("buy_gift", logged);
    if (completionHandler) completionHandler(task, response, reply);
  };
  return s->POST("credit/purchase_gift", parameters,
          [weak, worksID, eventID, requestKey, bought](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response,
                                                       const Value& reply) {
            // The key goes first, so an observer of the announcement that looks through the
            // pending purchases does not find one already settled.
            forgetGiftPurchase(requestKey);
            announceGiftPack(weak.lock(), worksID, eventID, reply);
            bought(task, response, reply);
          },
          [weak, worksID, eventID, logged, requestKey, bought, failureHandler = std::move(failureHandler)](
              const Ref<LXAPITask>& task, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
              const Value& reply) {
            // A refusal is an outcome: nothing was bought. Without an answer it stays unknown.
            if (response && response->statusCode() >= 400 && response->statusCode() < 500) forgetGiftPurchase(requestKey);
            // The server may have charged before the answer was lost: it is asked.
            if (auto session = weak.lock(); session && answerWasLost(error))
              return settleGiftPurchase(session, requestKey, worksID, eventID, logged, error, bought, failureHandler);
            // Reached by a refusal, such as a 402, whose key is already forgotten, and by failures
            // that decide nothing, such as a 503, whose key stays pending for
            // findOutcomesOfGiftPurchases to ask about later.
            if (failureHandler) failureHandler(task, error, response, reply);
          });
}

void checkGiftPurchase(const Session& s, const Ref<NSError>& unknownOutcome, Completion completion, Failure failure) {
  // The conditional yields a temporary, and binding it to a const reference keeps it alive to the
  // end of the function. `requestKey` points into it, so `info` must outlive every use of that
  // pointer.
  const Value& info = unknownOutcome ? unknownOutcome->userInfo() : Value();
  const std::string* requestKey = info[kLXTeleportGiftPurchaseKeyUserInfoKey].stringIf();
  // An error that carries no request key did not come from an undecided gift purchase; it is
  // handed back unchanged and nothing is asked.
  if (!s || !requestKey) {
    if (failure) failure(nullptr, unknownOutcome, nullptr, Value());
    return;
  }
  const uint64_t worksID = info["works_id"].asUInt64(), eventID = info["event_id"].asUInt64();
  const Value logged = info["parameters"];
  // The first attempt logged nothing, as its outcome was open, so the event is sent here once the
  // server confirms the gift.
  Completion bought = [logged, completion](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response,
                                           const Value& pack) {
    LXTeleportSharedServices().logEvent("buy_gift", logged);
    if (completion) completion(task, response, pack);
  };
  settleGiftPurchase(s, *requestKey, worksID, eventID, logged, nullptr, std::move(bought), std::move(failure));
}

void findOutcomesOfGiftPurchases(const Session& s, std::function<void(const Value& pack)> bought) {
  // User id 0 means no user, and pending purchases are recorded per user, so there is nobody to
  // ask for.
  if (!s || s->userID() == 0) return;
  const Value pending = pendingGiftPurchases();
  for (const auto& [key, purchase] : pending.dictionaryItems()) {
    // Purchases of other accounts stay on record until their owner signs in, since this session is
    // not the one that made them. A key already being asked is left to that asker.
    if (purchase["user_id"].asUInt64() != s->userID() || giftOutcomesAsked().count(key)) continue;
    askGiftPurchaseOutcome(s, key, purchase["works_id"].asUInt64(), purchase["event_id"].asUInt64(),
                           [bought](GiftOutcome outcome, const Value& pack, bool forgotten) {
                             // Told once: by whoever forgot the key.
                             if (outcome == GiftOutcome::Bought && forgotten && bought) bought(pack);
                           });
  }
}

// --- Recommending and sharing

void tweetReview(const Session& s, uint64_t reviewID, const std::string& content, uint64_t destination,
                 Success success, Failure failure) {
  Value parameters = Value::Dictionary();
  addDestination(parameters, destination);
  addText(parameters, content);
  s->POST(path("reviews/", reviewID, "/rec"), parameters, std::move(success), std::move(failure));
}

void tweetWorks(const Session& s, uint64_t worksID, const std::string& content, uint64_t destination, Success success,
                Failure failure) {
  Value parameters = Value::Dictionary();
  addDestination(parameters, destination);
  addText(parameters, content);
  s->POST(path("works/", worksID, "/rec"), parameters, std::move(success), std::move(failure));
}

void tweetWorksPieceWithWorksID(const Session& s, uint64_t worksID, uint64_t chapterID, uint64_t startParagraphID,
                                uint64_t startOffset, uint64_t endParagraphID, uint64_t endOffset,
                                const std::string& text, uint64_t destination, Success success, Failure failure) {
  Value parameters = Value::dictionary({{"start_paragraph_id", number(startParagraphID)},
                                        {"start_offset", number(startOffset)},
                                        {"end_paragraph_id", number(endParagraphID)},
                                        {"end_offset", number(endOffset)}});
  addDestination(parameters, destination);
  addText(parameters, text);
  // Chapter 0 is a real value and is sent; only the all-ones id means that no chapter is named.
  if (chapterID != kAllOnes) parameters.set("chapter_id", number(chapterID));
  s->POST(path("works/", worksID, "/share_piece"), parameters, std::move(success), std::move(failure));
}

void shareURL(const Session& s, const std::string& absoluteURL, const std::string& text, bool shouldShareToHalvik,
              bool shouldShareToWeibo, Completion completionHandler, Failure failureHandler) {
  Value parameters = Value::dictionary({{"url", absoluteURL}});
  addShareTargets(parameters, shouldShareToHalvik, shouldShareToWeibo);
  addText(parameters, text);
  s->POST("url/rec", parameters, std::move(completionHandler), std::move(failureHandler));
}

void shareCompositeChapterWithID(const Session& s, uint64_t chapterID, const std::string& text,
                                 bool shouldShareToHalvik, bool shouldShareToWeibo, Completion completionHandler,
                                 Failure failureHandler) {
  Value parameters = Value::Dictionary();
  addShareTargets(parameters, shouldShareToHalvik, shouldShareToWeibo);
  addText(parameters, text);
  // The chapter's id stands where a works id would: chapter 42 goes to "works/42/rec", the same
  // path that tweetWorks uses.
  s->POST(path("works/", chapterID, "/rec"), parameters, std::move(completionHandler), std::move(failureHandler));
}

void shareAnnotationWithUUID(const Session& s, const std::string& UUID, const std::string& text,
                             bool shouldShareToHalvik, bool shouldShareToWeibo, Completion completionHandler,
                             Failure failureHandler) {
  Value parameters = Value::Dictionary();
  addShareTargets(parameters, shouldShareToHalvik, shouldShareToWeibo);
  addText(parameters, text);
  // The UUID arrives as free text, so it is escaped; a slash in it would otherwise change which
  // resource the path names.
  s->POST("annotations/" + pathSegment(UUID) + "/rec", parameters, std::move(completionHandler),
          std::move(failureHandler));
}

Ref<LXAPITask> tweetWorksErratumWithWorksID(const Session& s, uint64_t worksID, const std::string& note,
                                            uint64_t startParagraphID, uint64_t startOffset, uint64_t endParagraphID,
                                            uint64_t endOffset, Success success, Failure failure) {
  Value parameters = Value::dictionary({{"start_paragraph_id", number(startParagraphID)},
                                        {"start_offset", number(startOffset)},
                                        {"end_paragraph_id", number(endParagraphID)},
                                        {"end_offset", number(endOffset)}});
  if (!note.empty()) parameters.set("note", note);
  return s->POST(path("works/", worksID, "/erratum"), parameters, std::move(success), std::move(failure));
}

// --- Push registration

Ref<LXAPITask> registerPushServiceWithToken(const Session& s, const std::string& token) {
  // Sent without blocks: neither success nor failure is reported, and a caller that needs to know
  // must watch the returned task, which is none when the session refuses requests.
  return s->PUT("push_notification/ios_device/" + pathSegment(token), Value(), nullptr, nullptr);
}

Ref<LXAPITask> unregisterPushServiceWithToken(const Session& s, const std::string& token) {
  return s->DELETE("push_notification/ios_device/" + pathSegment(token), Value(), nullptr, nullptr);
}

// --- Store lists

Ref<LXAPITask> loadStoreHomeWithName(const Session& s, const std::string& name, uint64_t cachePolicy, Success success,
                                     Failure failure) {
  // Only the store's name tells the entries apart. `cachePolicy` decides whether the entry may
  // answer, so a reload can go to the network and still renew what is kept for the next 600
  // seconds.
  return s->GET("store/index", Value::dictionary({{"name", name}}), {}, std::move(success), std::move(failure),
                "store:" + name, 600, cachePolicy);
}

Ref<LXAPITask> loadStoreHomeWithName(const Session& s, const std::string& name, uint64_t start, uint64_t limit,
                                     Success success, Failure failure) {
  Value parameters = Value::dictionary({{"name", name}});
  // Without a start no paging is asked for, and a given limit is ignored with it. A start of 0
  // with limit 20 sends both; a limit of 0 or all ones sends "start" alone and leaves the page
  // size to the server.
  if (start != kAllOnes) {
    parameters.set("start", number(start));
    if (limit != 0 && limit != kAllOnes) parameters.set("limit", number(limit));
  }
  return s->GET("store/index", parameters, std::move(success), std::move(failure));
}

Ref<LXAPITask> loadStoreCategoryIndexWithID(const Session& s, uint64_t categoryID, uint64_t start, uint64_t limit,
                                            Success success, Failure failure) {
  return s->GET("store/index", Value::dictionary({{"id", number(categoryID)}, {"start", number(start)}, {"limit", number(limit)}}),
                std::move(success), std::move(failure));
}

Ref<LXAPITask> worksListWithParams(const Session& s, const Value& params, uint64_t start, uint64_t limit,
                                   Success success, Failure failure) {
  // The caller's filters come first and the paging and field list are set over them, so entries
  // named "start" or "x_includes" in `params` do not survive; a "limit" does when the argument is
  // 0. A value that is not a dictionary counts as no filters.
  Value parameters = params.isDictionary() ? params : Value(Value::Dictionary());
  parameters.set("start", number(start));
  if (limit != 0) parameters.set("limit", number(limit));
  parameters.set("x_includes", LXTeleportStoreListFields);
  return s->GET("works", parameters, std::move(success), std::move(failure));
}

Ref<LXAPITask> worksListInfoWithParams(const Session& s, const Value& params, Success success, Failure failure) {
  return s->GET("works/list_meta", params, std::move(success), std::move(failure));
}

Ref<LXAPITask> agentInfoWithAgentID(const Session& s, uint64_t agentID, Success success, Failure failure) {
  return s->GET(path("agents/", agentID), Value(), std::move(success), std::move(failure));
}

Ref<LXAPITask> getStoreCategoriesWithSuccess(const Session& s, Success success, Failure failure) {
  return s->GET("works/kinds", Value(), std::move(success), std::move(failure));
}

// --- Help-desk feedback

Ref<LXAPITask> getFeedbackListWithSuccess(const Session& s, Success success, Failure failure) {
  return s->GET("feedback_ng", Value(), std::move(success), std::move(failure));
}

Ref<LXAPITask> getFeedbackWithID(const Session& s, uint64_t feedbackID, Success success, Failure failure) {
  return s->GET(path("feedback_ng/", feedbackID), Value(), std::move(success), std::move(failure));
}

Ref<LXAPITask> getFeedbackFollowupsWithFeedbackID(const Session& s, uint64_t feedbackID, Success success,
                                                  Failure failure) {
  return s->GET(path("feedback_ng/", feedbackID, "/followups"), Value(), std::move(success), std::move(failure));
}

Ref<LXAPITask> deleteFeedbackWithID(const Session& s, uint64_t feedbackID, Success success, Failure failure) {
  return s->DELETE(path("feedback_ng/", feedbackID), Value(),
                   then([](const Value&) { post(LXTeleportDidDeleteFeedbackNotification); }, std::move(success)),
                   std::move(failure));
}

Ref<LXAPITask> postFeedbackWithText(const Session& s, const std::string& text,
                                    const std::optional<std::string>& contact, const std::optional<Value>& attachments,
                                    Success success, Failure failure) {
  Value parameters = Value::dictionary({{"text", text}});
  // Absent and empty differ here: nullopt leaves the field out, while an empty string is sent as
  // it is.
  if (contact) parameters.set("contact", *contact);
  if (attachments) parameters.set("attachments", *attachments);
  return s->POST("feedback_ng", parameters,
                 then([](const Value&) { post(LXTeleportDidPostFeedbackNotification); }, std::move(success)),
                 std::move(failure));
}

Ref<LXAPITask> postFeedbackFollowupWithFeedbackID(const Session& s, uint64_t feedbackID, const std::string& text,
                                                  const std::optional<Value>& attachments, Success success,
                                                  Failure failure) {
  Value parameters = Value::dictionary({{"text", text}});
  if (attachments) parameters.set("attachments", *attachments);
  return s->POST(path("feedback_ng/", feedbackID, "/followups"), parameters,
                 then([](const Value&) { post(LXTeleportDidPostFeedbackFollowupNotification); }, std::move(success)),
                 std::move(failure));
}

Ref<LXAPITask> putFeedbackReadForID(const Session& s, uint64_t feedbackID, Success success, Failure failure) {
  return s->PUT(path("feedback_ng/", feedbackID, "/read"), Value(),
                then(
                    [](const Value&) {
                      LXTeleportServices& services = LXTeleportSharedServices();
                      // Read when the reply arrives, not when the request goes out, so several
                      // feedbacks marked in a row each take one off the current count.
                      int64_t unread = services.numberOfUnreadFeedback();
                      // A count of 3 becomes 2 and its update is posted. At 0 there is nothing to
                      // take off, and -1 means unknown; both stay as they are, which also keeps a
                      // known count from turning into the unknown mark.
                      if (unread != 0 && unread != -1) {
                        services.setNumberOfUnreadFeedback(unread - 1);
                        post(LXUserNumberOfUnreadFeedbackDidUpdateNotification);
                      }
                      // Posted whatever the count was, since the feedback itself is now read.
                      post(LXTeleportDidMarkFeedbackAsReadNotification);
                    },
                    std::move(success)),
                std::move(failure));
}

Ref<LXAPITask> postImageAttachment(const Session& s, const Ref<UIImage>& image, Success success, Failure failure) {
  // Encoded now and captured by value, because the body block may run after this function has
  // returned. A null image gives empty data, and the request is still made with an empty file
  // part.
  Data png = image ? UIImagePNGRepresentation(image) : Data();
  return s->POST(
      "attachments", Value(),
      [png](HTTPMultipartFormData& form) { form.appendPartWithFileData(png, "file", "file.png", "image/png"); },
      std::move(success), std::move(failure));
}

}  // namespace Teleport

// The session's own entries for the reader's works questions: a seam for tests,
// the requests themselves are the catalogue's.
Ref<LXAPITask> LXAPISession::getWorksProfileWithID(uint64_t worksID, LXAPITask::Success success,
                                                   LXAPITask::Failure failure) {
  // The Teleport qualifier is needed: inside a member function the bare name finds this member
  // first. An override in a subclass is seen only by callers that ask the session; code that calls
  // the Teleport function directly passes it by.
  return Teleport::getWorksProfileWithID(selfAs<LXAPISession>(), worksID, std::move(success), std::move(failure));
}

Ref<LXAPITask> LXAPISession::getWorksEtagsWithID(uint64_t worksID, LXAPITask::Success success,
                                                 LXAPITask::Failure failure) {
  return Teleport::getWorksEtagsWithID(selfAs<LXAPISession>(), worksID, std::move(success), std::move(failure));
}

Ref<LXAPITask> LXAPISession::getWorksPurchaseInfomationWithID(uint64_t worksID, LXAPITask::Success success,
                                                              LXAPITask::Failure failure) {
  return Teleport::getWorksPurchaseInfomationWithID(selfAs<LXAPISession>(), worksID, std::move(success),
                                                    std::move(failure));
}

QOR_END_IGNORING_GCC_BUG_105651
