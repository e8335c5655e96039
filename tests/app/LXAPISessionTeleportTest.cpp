/*
 * Checks the catalogue calls of a session against a running publisher server, from the exact
 * request on the wire to cache entries, notifications, shared services and the credit balance.
 * SetUp signs in, points the shared services at recorders in the fixture and clears the server's
 * log. run() makes one call and pumps until a callback came; newRequests() returns what the server
 * logged since the last look. One table covers the plain requests, while purchases, gifts and
 * oversized input have tests of their own that script lost or odd answers. Purchases set off
 * further requests in the background, so their tests wait for these before counting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "app/LXAPISessionTeleport.h"
#include "app/LXCreditManager.h"
#include "app/LXUser.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "net/shared/HVKFoundationAdditions.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/ServerFaults.h"

namespace {

using Teleport::Failure;
using Teleport::Success;

// The largest uint64_t, passed where a call takes an optional id or start and none is meant. The
// cases that pass it expect the parameter to be absent from the request, not sent as a huge
// number.
constexpr uint64_t kNone = ~uint64_t{0};

// What one call ended in. reply is filled on success and on failure alike; status is set by a
// failure only and stays 0 when that failure brought no response.
struct Outcome {
  bool done = false;
  bool succeeded = false;
  Value reply;
  int status = 0;
  Ref<NSError> error;
};

// A copy taken at the moment of posting, used both for notifications and for logged events. Of the
// notification's object it keeps just whether there was one; for events hasObject is always false.
struct Posted {
  std::string name;
  Value userInfo;
  bool hasObject = false;
};

// The catalogue against the publisher server, signed in as "reader" (1001),
// the clock in the test's hands.
class LXAPISessionTeleportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    session = LXAPISession::initWithUDID(
        "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
    // The services and the credit manager are shared by the whole process, so they may still hold
    // what an earlier test left. They are reset first and then given lambdas that work on this
    // fixture's members.
    LXTeleportResetServices();
    LXTeleportSharedServices().weiboToken = [this] { return weiboToken; };
    LXTeleportSharedServices().logEvent = [this](const std::string& name, const Value& info) {
      events.push_back({name, info, false});
    };
    LXTeleportSharedServices().numberOfUnreadFeedback = [this] { return unreadFeedback; };
    LXTeleportSharedServices().setNumberOfUnreadFeedback = [this](int64_t n) { unreadFeedback = n; };
    // The manager outlives the test. Through the weak reference its provider yields null once the
    // session is released, instead of keeping the session alive.
    Weak<LXAPISession> weak = session;
    LXCreditManager::defaultManager()->setSessionProvider([weak] { return weak.lock(); });
    NSNotificationCenter::defaultCenter()->addObserver(this, [this](const Ref<NSNotification>& note) {
      // rfind with position 0 can match at the start only, so this is a test for a prefix. It
      // keeps unrelated notifications out of posted, whose names several tests compare as an
      // exact, ordered list.
      if (note->name().rfind("LXTeleport", 0) == 0 || note->name().rfind("LXUser", 0) == 0 ||
          note->name() == LXCreditManagerBalanceDidUpdateNotification)
        posted.push_back({note->name(), note->userInfo(), note->object() != nullptr});
    });
    // The sign-in has already filled the log. With it emptied and seen at 0, the first
    // newRequests() of a test starts at that test's own requests.
    server->clearRequests();
  }

  // The observer and the services capture this fixture, so they have to be taken back here, before
  // its members are destroyed. Otherwise a later posting would write into a vector that no longer
  // exists.
  void TearDown() override {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    LXCreditManager::defaultManager()->setSessionProvider(nullptr);
    LXTeleportResetServices();
  }

  // Runs a call with recording callbacks and pumps until it answered.
  Outcome run(const std::function<Ref<LXAPITask>(Success, Failure)>& call, Ref<LXAPITask>* task = nullptr) {
    // The callbacks share ownership of the outcome, so one that runs after the pump has given up
    // still writes into live memory and not into a stack frame that is gone.
    auto outcome = std::make_shared<Outcome>();
    Ref<LXAPITask> returned = call(
        [outcome](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          outcome->done = outcome->succeeded = true;
          outcome->reply = reply;
        },
        [outcome](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
                  const Value& reply) {
          outcome->done = true;
          outcome->error = error;
          outcome->reply = reply;
          outcome->status = response ? static_cast<int>(response->statusCode()) : 0;
        });
    if (task) *task = returned;
    EXPECT_TRUE(pumpMainUntil([&] { return outcome->done; }));
    // The pump above stops as soon as a callback ran. This one runs what was queued behind it, so
    // that callers can compare posted and the log without a wait of their own.
    pumpMainUntilIdle();
    return *outcome;
  }

  // The API requests logged since the last look.
  std::vector<PublisherServer::LoggedRequest> newRequests() {
    // seen is an index into the server's log and holds only while that log grows. A test that
    // clears the log after a call of newRequests() would leave seen past the end, and the range
    // below would start outside the vector.
    auto all = server->requests();
    std::vector<PublisherServer::LoggedRequest> out(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    return out;
  }

  // Gives the query as a flat dictionary, empty without a '?' or when it cannot be parsed. Values
  // stay text, so "/api/v2/works?tag=x&start=0" gives {"tag": "x", "start": "0"} and the expected
  // numbers are written as strings.
  static Value queryOf(const std::string& target) {
    size_t question = target.find('?');
    Value out = Value::Dictionary();
    if (question == std::string::npos) return out;
    auto parsed = hvk_queryDictionary(std::string_view(target).substr(question + 1));
    if (!parsed) return out;
    for (const auto& [key, values] : parsed->dictionaryItems()) out.set(key, hvk_itemForKey(*parsed, key));
    return out;
  }

  // An empty body gives null, JSON gives its parsed value and anything else its raw text. A row
  // that expects null therefore asserts that nothing was sent, and a body that is not JSON shows
  // up readable in the failure message.
  static Value bodyOf(const PublisherServer::LoggedRequest& request) {
    if (request.body.empty()) return Value();
    return NSJSONSerialization::JSONObjectWithData(Data(request.body)).value_or(Value(request.body));
  }

  ScopedAppHome home;
  // Cache lifetimes run on this clock, so the hour of the hot words passes in a single advance()
  // and no lifetime ends because a test was slow.
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXAPISession> session;
  // Read through the service's lambda at the time of a call, so assigning it changes what the next
  // call finds.
  std::string weiboToken = "wb-token";
  // -1 stands for a count that is not known; 0 and above are real counts.
  int64_t unreadFeedback = -1;
  std::vector<Posted> events;
  std::vector<Posted> posted;
  size_t seen = 0;
};

// One method: the request it sends, the cache entry it fills, what it flushes
// and announces, and whether it returns its task.
struct Row {
  const char* name;
  std::function<Ref<LXAPITask>(const Ref<LXAPISession>&, Success, Failure)> call;
  bool returnsTask;
  const char* verb;
  std::string path;  // after /api/v2/, as sent
  Value query;       // GET and DELETE parameters, exact
  Value body;        // JSON body, exact (null: none)
  // With a key set, the loop repeats the call just before and just after the lifetime, which is in
  // seconds. Without one, lifetime is not read.
  std::string cacheKey{};
  double lifetime = 0;
  uint64_t flushes = 0;                    // works id whose profile entry goes, 0 for none
  std::vector<std::string> notifications{};  // in order
};

Value dict(std::initializer_list<Value::Dictionary::value_type> items) { return Value::dictionary(items); }

TEST_F(LXAPISessionTeleportTest, EveryMethodSendsItsRequest) {
  // State the later rows act on, made through the catalogue itself.
  Outcome review = run([&](Success s, Failure f) {
    Teleport::writeReviewWithComment(session, "Good", 1, 5, true, false, s, f);
    // run() wants a task from its callable, so calls that return none are wrapped to answer
    // nullptr. returnsTask in the table tells the two kinds apart.
    return nullptr;
  });
  ASSERT_TRUE(review.succeeded);
  uint64_t reviewID = review.reply["id"].asUInt64();
  Outcome comment = run([&](Success s, Failure f) { return Teleport::addComment(session, "Agreed", reviewID, s, f); });
  ASSERT_TRUE(comment.succeeded);
  uint64_t commentID = comment.reply["id"].asUInt64();
  Outcome feedback = run([&](Success s, Failure f) {
    return Teleport::postFeedbackWithText(session, "Hello", std::string("me@example.invalid"), std::nullopt, s, f);
  });
  ASSERT_TRUE(feedback.succeeded);
  uint64_t feedbackID = feedback.reply["id"].asUInt64();
  // The server hands out these ids, so the expected paths are built from its replies and not
  // written down as constants.
  std::string r = std::to_string(reviewID), c = std::to_string(commentID), fb = std::to_string(feedbackID);
  const std::string storeFields = LXTeleportStoreListFields, libraryFields = LXTeleportLibraryFields;
  // A second session with a storage of its own, whose token the migrate row passes on. The
  // server's log shows "<redacted>" in the token's place, which is why that row does not expect
  // "anon-token".
  auto anonymous = LXAPISession::initWithUDID("udid2", session->env(), LXMemoryAPISessionStorage::init());
  anonymous->storage()->setAccessToken(std::string("anon-token"));

  // The rows run in order on one server and build on each other: a vote is added before it is
  // removed, and comment, feedback and review are deleted after the last row that uses them. The
  // row with a field list takes works 3 because the full profile of works 1 is still cached from
  // the row before, and a field list is answered from a cached full profile without a request.
  std::vector<Row> rows = {
      {"checkVersion", [](auto s, auto ok, auto no) { Teleport::checkVersionWithSuccess(s, ok, no); return nullptr; },
       false, "GET", "check_version", dict({}), Value()},
      {"migrate", [&](auto s, auto ok, auto no) { return Teleport::migrateAnonymousDataWithAPISession(s, anonymous, ok, no); },
       true, "POST", "account/migrate", dict({}), dict({{"token", "<redacted>"}}), "", 0, 0,
       {LXTeleportDidMigrateAccountNotification}},
      {"getUser", [](auto s, auto ok, auto no) { Teleport::getUser(s, 1002, ok, no); return nullptr; }, false, "GET",
       "people/1002", dict({}), Value()},
      {"currentUser", [](auto s, auto ok, auto no) { Teleport::getCurrentUserInfoWithSuccess(s, ok, no); return nullptr; },
       false, "GET", "people", dict({}), Value()},
      {"unread", [](auto s, auto ok, auto no) { Teleport::getNumberOfUnreadNotificationsWithSuccess(s, ok, no); return nullptr; },
       false, "GET", "people/unread", dict({}), Value()},
      {"addComment", [&](auto s, auto ok, auto no) { return Teleport::addComment(s, "Me too", reviewID, ok, no); },
       true, "POST", "reviews/" + r + "/comments", dict({}), dict({{"content", "Me too"}}), "", 0, 0,
       {LXTeleportDidAddReviewComment}},
      {"reviews", [](auto s, auto ok, auto no) { return Teleport::getReviewsWithWorksID(s, 1, 0, 10, std::string("useful"), ok, no); },
       true, "GET", "reviews", dict({{"works_id", "1"}, {"start", "0"}, {"order", "useful"}, {"limit", "10"}}), Value()},
      {"review", [&](auto s, auto ok, auto no) { Teleport::getReview(s, reviewID, ok, no); return nullptr; }, false,
       "GET", "reviews/" + r, dict({}), Value()},
      {"myReview", [](auto s, auto ok, auto no) { Teleport::getMyReviewWithWorksID(s, 1, ok, no); return nullptr; },
       false, "GET", "reviews/mine", dict({{"works_id", "1"}}), Value()},
      {"comments", [&](auto s, auto ok, auto no) { Teleport::getReviewCommentsByReviewID(s, reviewID, 0, ok, no); return nullptr; },
       false, "GET", "reviews/" + r + "/comments", dict({{"start", "0"}, {"limit", "20"}}), Value()},
      {"vote", [&](auto s, auto ok, auto no) { Teleport::voteForReview(s, reviewID, true, true, ok, no); return nullptr; },
       false, "PUT", "reviews/" + r + "/vote", dict({}), dict({{"is_useful", 1}}), "", 0, 0,
       {LXTeleportDidAddVoteNotification}},
      {"unvote", [&](auto s, auto ok, auto no) { Teleport::voteForReview(s, reviewID, false, true, ok, no); return nullptr; },
       false, "DELETE", "reviews/" + r + "/vote", dict({}), Value(), "", 0, 0, {LXTeleportDidRemoveVoteNotification}},
      {"deleteComment", [&](auto s, auto ok, auto no) { return Teleport::deleteCommentWithID(s, commentID, reviewID, ok, no); },
       true, "DELETE", "reviews/" + r + "/comments/" + c, dict({}), Value()},
      {"search", [](auto s, auto ok, auto no) { return Teleport::searchWorksWithWord(s, "sample", 0, ok, no); }, true,
       "GET", "search", dict({{"word", "sample"}, {"start", "0"}, {"x_includes", storeFields}}), Value()},
      {"searchMine", [](auto s, auto ok, auto no) { Teleport::searchMyWorksWithWord(s, "sample", 0, ok, no); return nullptr; },
       false, "GET", "search/library", dict({{"word", "sample"}, {"start", "0"}, {"x_includes", libraryFields}}), Value()},
      {"hotWords", [](auto s, auto ok, auto no) { return Teleport::getHotWordsWithSuccess(s, ok, no); }, true, "GET",
       "search/hot_words", dict({}), Value(), "hot_search", 3600},
      {"myWorks", [](auto s, auto ok, auto no) { Teleport::getMyWorksWithStart(s, 0, ok, no); return nullptr; }, false,
       "GET", "works/library", dict({{"start", "0"}, {"x_includes", libraryFields}, {"excluded_works_ids", ""}}), Value()},
      {"myWorksExcluding", [](auto s, auto ok, auto no) { Teleport::getMyWorksWithStart(s, 0, {3, 4}, ok, no); return nullptr; },
       false, "GET", "works/library", dict({{"start", "0"}, {"x_includes", libraryFields}, {"excluded_works_ids", "3,4"}}),
       Value()},
      {"profile", [](auto s, auto ok, auto no) { return Teleport::getWorksProfileWithID(s, 1, ok, no); }, true, "GET",
       "works/1", dict({}), Value(), "works/1", 300},
      {"profileFields", [](auto s, auto ok, auto no) { return Teleport::getWorksProfileWithID(s, 3, {"title", "price"}, ok, no); },
       true, "GET", "works/3", dict({{"x_includes", "title,price"}}), Value(), "works/3:title,price", 300},
      {"sales", [](auto s, auto ok, auto no) { return Teleport::getWorksPurchaseInfomationWithID(s, 1, ok, no); }, true,
       "GET", "works/1/sales", dict({}), Value(), "works/1/sales", 30},
      {"agent", [](auto s, auto ok, auto no) { return Teleport::getAgentInfoWithWorksID(s, 1, ok, no); }, true, "GET",
       "works/1/agent", dict({}), Value(), "works/1/agent", 600},
      {"similar", [](auto s, auto ok, auto no) { return Teleport::getSimilarWorksWithWorksID(s, 1, ok, no); }, true,
       "GET", "works/1/similar", dict({{"x_includes", "id,title,author,is_salable,promotion,price,cover_url"}}), Value(),
       "works/1/similar", 600},
      {"tags", [](auto s, auto ok, auto no) { return Teleport::getWorksTagsWithWorksID(s, 1, ok, no); }, true, "GET",
       "works/1/tags", dict({}), Value(), "works/1/tags", 600},
      {"subscribe", [](auto s, auto ok, auto no) { return Teleport::subscribeWorksWithID(s, 2, ok, no); }, true, "PUT",
       "works/2/subscription", dict({}), Value(), "", 0, 2, {LXTeleportDidFlushWorksProfile, LXTeleportDidSubscribe}},
      {"unsubscribe", [](auto s, auto ok, auto no) { return Teleport::unsubscribeWorksWithID(s, 2, ok, no); }, true,
       "DELETE", "works/2/subscription", dict({}), Value(), "", 0, 2,
       {LXTeleportDidFlushWorksProfile, LXTeleportDidUnsubscribe}},
      {"addReminder", [](auto s, auto ok, auto no) { return Teleport::addReminderForWorksWithID(s, 2, ok, no); }, true,
       "PUT", "works/2/notifiee", dict({}), Value(), "", 0, 2, {LXTeleportDidFlushWorksProfile}},
      {"removeReminder", [](auto s, auto ok, auto no) { return Teleport::removeReminderForWorksWithID(s, 2, ok, no); },
       true, "DELETE", "works/2/notifiee", dict({}), Value(), "", 0, 2, {LXTeleportDidFlushWorksProfile}},
      {"etags", [](auto s, auto ok, auto no) { return Teleport::getWorksEtagsWithID(s, 1, ok, no); }, true, "GET",
       "works/1/packages_etag", dict({}), Value()},
      {"tweetReview", [&](auto s, auto ok, auto no) { Teleport::tweetReview(s, reviewID, "nice", 1, ok, no); return nullptr; },
       false, "POST", "reviews/" + r + "/rec", dict({}),
       dict({{"tweet_to_broadcast", 1}, {"tweet_to_weibo", 0}, {"text", "nice"}})},
      {"tweetWorks", [](auto s, auto ok, auto no) { Teleport::tweetWorks(s, 1, "read it", 3, ok, no); return nullptr; },
       false, "POST", "works/1/rec", dict({}),
       dict({{"tweet_to_broadcast", 1}, {"tweet_to_weibo", 1}, {"weibo_access_token", "wb-token"}, {"text", "read it"}})},
      {"tweetWorksNowhere", [](auto s, auto ok, auto no) { Teleport::tweetWorks(s, 1, "", 0, ok, no); return nullptr; },
       false, "POST", "works/1/rec", dict({}), dict({{"tweet_to_broadcast", 0}, {"tweet_to_weibo", 0}})},
      {"sharePiece", [](auto s, auto ok, auto no) { Teleport::tweetWorksPieceWithWorksID(s, 1, 1001, 1, 2, 3, 4, "t", 1, ok, no); return nullptr; },
       false, "POST", "works/1/share_piece", dict({}),
       dict({{"start_paragraph_id", 1}, {"start_offset", 2}, {"end_paragraph_id", 3}, {"end_offset", 4},
             {"tweet_to_broadcast", 1}, {"tweet_to_weibo", 0}, {"text", "t"}, {"chapter_id", 1001}})},
      {"sharePieceNoChapter", [](auto s, auto ok, auto no) { Teleport::tweetWorksPieceWithWorksID(s, 1, kNone, 1, 2, 3, 4, "", 0, ok, no); return nullptr; },
       false, "POST", "works/1/share_piece", dict({}),
       dict({{"start_paragraph_id", 1}, {"start_offset", 2}, {"end_paragraph_id", 3}, {"end_offset", 4},
             {"tweet_to_broadcast", 0}, {"tweet_to_weibo", 0}})},
      {"shareURL", [](auto s, auto ok, auto no) { Teleport::shareURL(s, "https://example.invalid/a", "look", true, true, ok, no); return nullptr; },
       false, "POST", "url/rec", dict({}),
       dict({{"url", "https://example.invalid/a"}, {"tweet_to_broadcast", 1}, {"tweet_to_weibo", 1},
             {"weibo_access_token", "wb-token"}, {"text", "look"}})},
      {"shareChapter", [](auto s, auto ok, auto no) { Teleport::shareCompositeChapterWithID(s, 2, "", false, false, ok, no); return nullptr; },
       false, "POST", "works/2/rec", dict({}), dict({{"tweet_to_broadcast", 0}, {"tweet_to_weibo", 0}})},
      {"shareAnnotation", [](auto s, auto ok, auto no) { Teleport::shareAnnotationWithUUID(s, "A/../B", "n", true, false, ok, no); return nullptr; },
       false, "POST", "annotations/A%2F..%2FB/rec", dict({}),
       dict({{"tweet_to_broadcast", 1}, {"tweet_to_weibo", 0}, {"text", "n"}})},
      {"erratum", [](auto s, auto ok, auto no) { return Teleport::tweetWorksErratumWithWorksID(s, 1, "typo", 1, 2, 1, 5, ok, no); },
       true, "POST", "works/1/erratum", dict({}),
       dict({{"start_paragraph_id", 1}, {"start_offset", 2}, {"end_paragraph_id", 1}, {"end_offset", 5}, {"note", "typo"}})},
      {"storeHomeCached", [](auto s, auto ok, auto no) { return Teleport::loadStoreHomeWithName(s, "home", LXAPICachePolicyCacheElseNetwork, ok, no); },
       true, "GET", "store/index", dict({{"name", "home"}}), Value(), "store:home", 600},
      {"storeHomePage", [](auto s, auto ok, auto no) { return Teleport::loadStoreHomeWithName(s, "home", 20, 10, ok, no); },
       true, "GET", "store/index", dict({{"name", "home"}, {"start", "20"}, {"limit", "10"}}), Value()},
      {"storeHomeNoStart", [](auto s, auto ok, auto no) { return Teleport::loadStoreHomeWithName(s, "home", kNone, 10, ok, no); },
       true, "GET", "store/index", dict({{"name", "home"}}), Value()},
      {"worksList", [](auto s, auto ok, auto no) { return Teleport::worksListWithParams(s, dict({{"tag", "x"}, {"x_includes", "id"}}), 0, 5, ok, no); },
       true, "GET", "works", dict({{"tag", "x"}, {"start", "0"}, {"limit", "5"}, {"x_includes", storeFields}}), Value()},
      {"worksListMeta", [](auto s, auto ok, auto no) { return Teleport::worksListInfoWithParams(s, dict({{"tag", "x"}}), ok, no); },
       true, "GET", "works/list_meta", dict({{"tag", "x"}}), Value()},
      {"agentInfo", [](auto s, auto ok, auto no) { return Teleport::agentInfoWithAgentID(s, 7, ok, no); }, true, "GET",
       "agents/7", dict({}), Value()},
      {"storeCategories", [](auto s, auto ok, auto no) { return Teleport::getStoreCategoriesWithSuccess(s, ok, no); },
       true, "GET", "works/kinds", dict({}), Value()},
      {"feedbackList", [](auto s, auto ok, auto no) { return Teleport::getFeedbackListWithSuccess(s, ok, no); }, true,
       "GET", "feedback_ng", dict({}), Value()},
      {"feedback", [&](auto s, auto ok, auto no) { return Teleport::getFeedbackWithID(s, feedbackID, ok, no); }, true,
       "GET", "feedback_ng/" + fb, dict({}), Value()},
      {"followup", [&](auto s, auto ok, auto no) { return Teleport::postFeedbackFollowupWithFeedbackID(s, feedbackID, "more", std::nullopt, ok, no); },
       true, "POST", "feedback_ng/" + fb + "/followups", dict({}), dict({{"text", "more"}}), "", 0, 0,
       {LXTeleportDidPostFeedbackFollowupNotification}},
      {"followups", [&](auto s, auto ok, auto no) { return Teleport::getFeedbackFollowupsWithFeedbackID(s, feedbackID, ok, no); },
       true, "GET", "feedback_ng/" + fb + "/followups", dict({}), Value()},
      {"markRead", [&](auto s, auto ok, auto no) { return Teleport::putFeedbackReadForID(s, feedbackID, ok, no); }, true,
       "PUT", "feedback_ng/" + fb + "/read", dict({}), Value(), "", 0, 0, {LXTeleportDidMarkFeedbackAsReadNotification}},
      {"deleteFeedback", [&](auto s, auto ok, auto no) { return Teleport::deleteFeedbackWithID(s, feedbackID, ok, no); },
       true, "DELETE", "feedback_ng/" + fb, dict({}), Value(), "", 0, 0, {LXTeleportDidDeleteFeedbackNotification}},
      {"deleteReview", [&](auto s, auto ok, auto no) { return Teleport::deleteReviewWithID(s, reviewID, 1, ok, no); },
       true, "DELETE", "reviews/" + r, dict({}), Value(), "", 0, 1,
       {LXTeleportDidFlushWorksProfile, LXTeleportDidRemoveReview}},
  };

  // The account routes are served elsewhere; scripted answers stand in.
  server->scriptReply({"POST", "/api/v2/account/migrate", 200, "{}"});
  server->scriptReply({"GET", "/api/v2/people/1002", 200, R"({"id":1002,"name":"second","avatar":""})"});
  server->scriptReply({"GET", "/api/v2/people/unread", 200, R"({"notifications":0,"feeds":0,"feedback":1})"});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Planted so that its absence afterwards proves a flush. It has 300 seconds to live, and no
    // row both flushes and moves the clock, so it cannot have expired instead.
    if (row.flushes) session->cache()->setObject(dict({{"stale", true}}), "works/" + std::to_string(row.flushes), 300);
    // Drops whatever came in since the last row, such as the repeated calls of a cached one, so
    // that the count below belongs to this row.
    newRequests();
    posted.clear();
    Ref<LXAPITask> task;
    Outcome outcome = run([&](Success ok, Failure no) { return row.call(session, ok, no); }, &task);
    EXPECT_TRUE(outcome.succeeded) << outcome.status << " " << outcome.reply.description();
    EXPECT_EQ(task != nullptr, row.returnsTask);
    auto sent = newRequests();
    // Exactly one: a repeated or additional request would fail here. It has to be an ASSERT, since
    // the following lines read sent[0].
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, row.verb);
    // Without a '?' find gives npos, and substr then keeps the whole target. The path is compared
    // undecoded, so a segment such as A%2F..%2FB must appear escaped on the wire.
    EXPECT_EQ(sent[0].target.substr(0, sent[0].target.find('?')), "/api/v2/" + row.path);
    EXPECT_EQ(queryOf(sent[0].target), row.query) << sent[0].target;
    EXPECT_EQ(bodyOf(sent[0]), row.body) << sent[0].body;
    std::vector<std::string> names;
    for (const auto& note : posted) names.push_back(note.name);
    EXPECT_EQ(names, row.notifications);
    for (const auto& note : posted)
      EXPECT_EQ(note.hasObject, note.name == LXTeleportDidMigrateAccountNotification) << note.name;
    // Just the row that adds a comment has this list. Its notification carries the comment as the
    // server returned it, together with the review's id, and not merely the text the caller passed
    // in.
    if (row.notifications == std::vector<std::string>{LXTeleportDidAddReviewComment}) {
      EXPECT_EQ(posted[0].userInfo, dict({{"reviewID", reviewID}, {"ReviewCommentJSONObject", outcome.reply}}));
    }
    if (row.flushes) {
      // In each row that flushes, the flush is announced before the act itself, so front() is the
      // notification that names the works. The subscribe row, for instance, posts the flush of
      // works 2 and then the subscription.
      EXPECT_FALSE(session->cache()->objectForKey("works/" + std::to_string(row.flushes)));
      EXPECT_EQ(posted.front().userInfo, dict({{"worksID", row.flushes}}));
    }
    if (!row.cacheKey.empty()) {
      EXPECT_TRUE(session->cache()->objectForKey(row.cacheKey));
      // With the profile's 300 seconds, the first repeat comes at 299 and must send nothing, the
      // second at 301 and must send one request. Both have to succeed, so a reply from the cache
      // reaches the same success callback as one from the server.
      clock.advance(row.lifetime - 1);
      EXPECT_TRUE(run([&](Success ok, Failure no) { return row.call(session, ok, no); }).succeeded);
      EXPECT_EQ(newRequests().size(), 0u) << "answered from the cache inside its lifetime";
      clock.advance(2);
      EXPECT_TRUE(run([&](Success ok, Failure no) { return row.call(session, ok, no); }).succeeded);
      EXPECT_EQ(newRequests().size(), 1u) << "sent again after its lifetime";
    }
  }
}

TEST_F(LXAPISessionTeleportTest, ReviewRequestsLeaveOutWhatIsNotGiven) {
  EXPECT_TRUE(run([&](Success ok, Failure no) {
                return Teleport::getReviewsWithWorksID(session, 1, 40, 0, std::nullopt, ok, no);
              }).succeeded);
  auto sent = newRequests();
  ASSERT_EQ(sent.size(), 1u);
  // A limit of 0 and an absent order leave no trace in the query, while the table's "reviews" row,
  // which gives both, sends both. A start is sent even when it is 0, as that row shows.
  EXPECT_EQ(queryOf(sent[0].target), dict({{"works_id", "1"}, {"start", "40"}}));

  // Writing a review sends all three keys in each case. The sharing calls in the table differ:
  // they leave weibo_access_token out when nothing goes to weibo.
  struct Case {
    bool toWeibo;
    std::string token;
    Value expected;
  } cases[] = {
      {false, "wb-token", dict({{"tweet_to_broadcast", 0}, {"tweet_to_weibo", 0}, {"weibo_access_token", ""}})},
      {true, "wb-token", dict({{"tweet_to_broadcast", 0}, {"tweet_to_weibo", 1}, {"weibo_access_token", "wb-token"}})},
      // The Booleans go unchanged, whether or not a token is held.
      {true, "", dict({{"tweet_to_broadcast", 0}, {"tweet_to_weibo", 1}, {"weibo_access_token", ""}})},
  };
  for (const Case& c : cases) {
    weiboToken = c.token;
    posted.clear();
    Outcome outcome = run([&](Success ok, Failure no) {
      Teleport::writeReviewWithComment(session, "Fine", 3, 4, false, c.toWeibo, ok, no);
      return nullptr;
    });
    ASSERT_TRUE(outcome.succeeded);
    Value body = bodyOf(newRequests().at(0));
    // Just these keys are compared, because the body holds further ones, such as the comment
    // checked next.
    for (const char* key : {"tweet_to_broadcast", "tweet_to_weibo", "weibo_access_token"}) EXPECT_EQ(body[key], c.expected[key]) << key;
    EXPECT_EQ(body["comment"], Value("Fine"));
    // The flush of the works' profile is announced first and the new review second, the same order
    // as for the rows of the table.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, LXTeleportDidFlushWorksProfile);
    EXPECT_EQ(posted[1].name, LXTeleportDidAddReview);
    EXPECT_EQ(posted[1].userInfo["worksID"], Value(3));
    EXPECT_EQ(posted[1].userInfo["ReviewJSONObject"], outcome.reply);
  }
}

TEST_F(LXAPISessionTeleportTest, WorksProfilesAndTheirCache) {
  ASSERT_TRUE(run([&](Success ok, Failure no) { return Teleport::getWorksProfileWithID(session, 2, ok, no); }).succeeded);
  newRequests();
  // A field list after a cached full profile is answered from it.
  Outcome fields = run([&](Success ok, Failure no) { return Teleport::getWorksProfileWithID(session, 2, {"column_id"}, ok, no); });
  EXPECT_TRUE(fields.succeeded);
  // The title was not asked for. Its presence shows that the whole cached profile is handed over
  // and not cut down to the listed fields, so callers may get more than they named.
  EXPECT_EQ(fields.reply["title"], Value("A Serial Column"));
  EXPECT_TRUE(newRequests().empty());

  // A subscription flushes it: the next full profile is fetched within 300 s.
  clock.advance(10);
  ASSERT_TRUE(run([&](Success ok, Failure no) { return Teleport::subscribeWorksWithID(session, 2, ok, no); }).succeeded);
  newRequests();
  Outcome profile = run([&](Success ok, Failure no) { return Teleport::getWorksProfileWithID(session, 2, ok, no); });
  // The entry stored at the start had 290 of its 300 seconds left, so this request can only come
  // from the flush.
  EXPECT_EQ(newRequests().size(), 1u);
  EXPECT_EQ(profile.reply["has_subscribed"], Value(true));

  // "x_includes" is honoured by the server: only the listed fields come back.
  Outcome listed = run([&](Success ok, Failure no) { return Teleport::getWorksProfileWithID(session, 1, {"title", "price"}, ok, no); });
  // Works 1 has no cached profile in this test, so the list does reach the server. Comparing the
  // whole reply shows that no third field comes along.
  EXPECT_EQ(listed.reply, dict({{"title", "The Harbour and the Garden"}, {"price", 1299}}));
}

TEST_F(LXAPISessionTeleportTest, ColumnAndWorksIDsCompleteOnceWithTheIDOrZero) {
  // An id that is absent, a works or column the server does not know and a failed request all end
  // in 0, so a completion cannot tell them apart. A column_id sent as a JSON number counts as none
  // too: the scripted 502 gives 0, while the server's own answer for the same works gives 502.
  struct Case {
    const char* name;
    std::function<Ref<LXAPITask>(Teleport::IDCompletion)> call;
    std::optional<PublisherServer::ScriptedReply> script;
    uint64_t expected;
  } cases[] = {
      {"column of a serial", [&](auto done) { return Teleport::getColumnIDWithWorksID(session, 2, done); }, std::nullopt, 502},
      {"a numeric column id", [&](auto done) { return Teleport::getColumnIDWithWorksID(session, 2, done); },
       PublisherServer::ScriptedReply{"GET", "/api/v2/works/2", 200, R"({"column_id":502})"}, 0},
      {"no column id", [&](auto done) { return Teleport::getColumnIDWithWorksID(session, 1, done); }, std::nullopt, 0},
      {"a failure", [&](auto done) { return Teleport::getColumnIDWithWorksID(session, 999, done); }, std::nullopt, 0},
      {"works of a column", [&](auto done) { return Teleport::getWorksIDWithColumnID(session, 502, done); }, std::nullopt, 2},
      {"an unknown column", [&](auto done) { return Teleport::getWorksIDWithColumnID(session, 77, done); }, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.script) server->scriptReply(*c.script);
    std::vector<uint64_t> ids;
    EXPECT_TRUE(c.call([&](uint64_t id) { ids.push_back(id); }));
    ASSERT_TRUE(pumpMainUntil([&] { return !ids.empty(); }));
    // Pumping on after the first completion, with the ids collected in a vector, catches one that
    // is called twice. A single variable would hide the second call.
    pumpMainUntilIdle();
    EXPECT_EQ(ids, std::vector<uint64_t>{c.expected});
  }
  auto sent = newRequests();
  ASSERT_FALSE(sent.empty());
  // In both directions just the one field that is needed is asked for. sent[0] belongs to the
  // first case and back() to the last, so reordering the cases means changing these two lines.
  EXPECT_EQ(queryOf(sent[0].target), dict({{"x_includes", "column_id"}}));
  EXPECT_EQ(queryOf(sent.back().target), dict({{"id", "77"}, {"x_includes", "id"}}));
}

// The server charged and its answer was lost on the way back: the purchase
// went out once, and asking the server what became of it (a works or the
// cart's works owned now, the pack made under the gift's key) makes it a
// purchase like any other. One lost before the server acted fails as before.
TEST_F(LXAPISessionTeleportTest, APurchaseWhoseAnswerWasLostIsSettledByTheServersWord) {
  // withCatalogue runs the lambda on the server's own state, so this counts the packs that were
  // really made and not what the client believes.
  auto packs = [&] { return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.sentGiftPackCount(1001); }); };
  struct Road {
    const char* what;
    std::string path;  // the purchase's POST
    std::function<void(bool charged, Success, Failure)> buy;
    // What the server holds as bought: works owned, or gift packs made.
    std::function<size_t()> held;
    // Two for the cart, which buys two works in one request, and one for the others.
    size_t heldPerPurchase;
    const char* announced;  // the notification the purchase posts, or none
  };
  // The two rounds buy different goods: works 4 and then 3, the cart's 3001 and 3002 and then 3004
  // and 3005. A lost purchase of a works or cart is settled by whether it is owned now, so goods
  // bought in the charged round would turn the uncharged one into a success.
  const std::vector<Road> roads = {
      {"a works", "/api/v2/credit/purchase/",
       [&](bool charged, Success ok, Failure no) { Teleport::purchaseWorksWithID(session, charged ? 4 : 3, false, ok, no); },
       [&] { return server->purchasedWorks(1001).size(); }, 1, LXTeleportDidPurchase},
      {"a cart", "/api/v2/credit/batch_purchase",
       [&](bool charged, Success ok, Failure no) {
         Teleport::purchaseCartWorksWithIDs(session, charged ? std::vector<uint64_t>{3001, 3002} : std::vector<uint64_t>{3004, 3005},
                                            charged ? 301 + 302 : 304 + 305, ok, no);
       },
       [&] { return server->purchasedWorks(1001).size(); }, 2, nullptr},
      {"a gift", "/api/v2/credit/purchase_gift",
       [&](bool charged, Success ok, Failure no) {
         Teleport::purchasePublicationGiftWithID(session, charged ? 4 : 3, 1, "for you", kNone, ok, no);
       },
       packs, 1, LXTeleportDidPurchaseGiftNotification},
  };
  for (const Road& road : roads) {
    for (bool charged : {true, false}) {
      SCOPED_TRACE(std::string(road.what) + (charged ? ": charged, answer lost" : ": lost before the charge"));
      PublisherServer::ScriptedReply lost;
      lost.method = "POST";
      // A single works is bought under a path that ends in its id, such as
      // /api/v2/credit/purchase/4 in the charged round, so the id is added here. The cart and the
      // gift post to one fixed path.
      lost.path = road.path == "/api/v2/credit/purchase/" ? road.path + (charged ? "4" : "3") : road.path;
      lost.body = "{}";
      // drop loses the answer, and afterRoute decides at which point: when true the purchase route
      // has acted and charged, when false the request is lost before anything was bought.
      lost.drop = true;
      lost.afterRoute = charged;
      server->scriptReply(lost);
      server->clearRequests();
      posted.clear();
      // The server keeps its state from one round to the next, so the checks go by the difference
      // and not by the total.
      const size_t before = road.held();
      Outcome outcome = run([&](Success ok, Failure no) {
        road.buy(charged, ok, no);
        return nullptr;
      });
      EXPECT_EQ(outcome.succeeded, charged);
      if (!charged) {
        ASSERT_TRUE(outcome.error);
        // The server could be asked and said that nothing was bought, which makes this a plain
        // failure. The domain of an unknown outcome is kept for the case where no such word comes
        // back.
        EXPECT_NE(outcome.error->domain(), Teleport::kLXTeleportPurchaseOutcomeUnknownDomain) << "the server said";
      }
      EXPECT_EQ(road.held(), before + (charged ? road.heldPerPurchase : 0));
      size_t sent = 0;
      for (const auto& request : server->requests())
        if (request.method == "POST" && request.path == lost.path) ++sent;
      // The outcome is found by asking, not by posting the purchase again, which could buy it
      // twice. A dropped request is logged as well, so the count is 1 in both rounds.
      EXPECT_EQ(sent, 1u);
      if (road.announced) {
        // Counted rather than compared as a list, because other recorded notifications, such as
        // that of a flush, can come around it. The count also catches a purchase announced twice,
        // once by the answer and once by the settling.
        EXPECT_EQ(std::count_if(posted.begin(), posted.end(),
                                [&](const Posted& note) { return note.name == road.announced; }),
                  charged ? 1 : 0);
      }
    }
  }
}

// While the server says nothing of a purchase whose answer was lost, its
// outcome is not known; asked again once the server answers, it is told.
TEST_F(LXAPISessionTeleportTest, ACartOrGiftWhoseOutcomeIsNotKnownYetIsAskedAgain) {
  struct Road {
    const char* what;
    std::string path, question;
    std::function<void(Success, Failure)> buy;
    // A cart can be asked after by its works' ids alone, but the gift's check takes the error of
    // the failed purchase. A caller has to keep that error for as long as it may want to ask
    // again.
    std::function<void(const Ref<NSError>& unknown, Success, Failure)> check;
  };
  const std::vector<Road> roads = {
      {"a cart", "/api/v2/credit/batch_purchase", "/api/v2/works/3001",
       [&](Success ok, Failure no) { Teleport::purchaseCartWorksWithIDs(session, {3001}, 301, ok, no); },
       [&](const Ref<NSError>&, Success ok, Failure no) { Teleport::checkCartPurchaseWithIDs(session, {3001}, ok, no); }},
      {"a gift", "/api/v2/credit/purchase_gift", "/api/v2/credit/purchase_gift",
       [&](Success ok, Failure no) { Teleport::purchasePublicationGiftWithID(session, 4, 1, "for you", kNone, ok, no); },
       [&](const Ref<NSError>& unknown, Success ok, Failure no) { Teleport::checkGiftPurchase(session, unknown, ok, no); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    PublisherServer::ScriptedReply lost;
    lost.method = "POST";
    lost.path = road.path;
    lost.body = "{}";
    lost.drop = true;
    lost.afterRoute = true;
    server->scriptReply(lost);
    // This answers the question that follows the lost purchase, so the first attempt to settle it
    // ends without word too. The check further down meets the server's ordinary answer, by which
    // the goods are there.
    server->scriptReply({"GET", road.question, 503, "{}"});
    Outcome unknown = run([&](Success ok, Failure no) {
      road.buy(ok, no);
      return nullptr;
    });
    EXPECT_FALSE(unknown.succeeded);
    ASSERT_TRUE(unknown.error);
    // The domain is what tells a caller that the goods may have been bought after all, and that
    // checking is the next step and not buying again.
    EXPECT_EQ(unknown.error->domain(), Teleport::kLXTeleportPurchaseOutcomeUnknownDomain);
    Outcome again = run([&](Success ok, Failure no) {
      road.check(unknown.error, ok, no);
      return nullptr;
    });
    EXPECT_TRUE(again.succeeded) << again.error;
  }
}

TEST_F(LXAPISessionTeleportTest, BuyingAWorksRefreshesEverythingBeforeTheCaller) {
  session->cache()->setObject(dict({{"stale", true}}), "works/4", 300);
  std::vector<std::string> atSuccess;
  bool done = false;
  // Called without run(), because the state at the very moment of success is wanted: the callback
  // copies the names posted so far, before anything that follows can add to them.
  Teleport::purchaseWorksWithID(
      session, 4, true,
      [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        for (const auto& note : posted) atSuccess.push_back(note.name);
        done = true;
      },
      nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  // 5000 credits less the price of 600 leave 4400. The new balance comes with a request of its own
  // after the purchase, so the caller's success is no sign that it has arrived and it needs this
  // second wait.
  ASSERT_TRUE(pumpMainUntil([&] { return LXCreditManager::defaultManager()->balance() == 5000u - 600u; }));
  pumpMainUntilIdle();
  // When the caller hears of the success, the profile is flushed and the purchase announced, in
  // that order. The new balance is not among the names, so a success callback cannot count on it.
  EXPECT_EQ(atSuccess, (std::vector<std::string>{LXTeleportDidFlushWorksProfile, LXTeleportDidPurchase}));
  EXPECT_EQ(posted[1].userInfo, dict({{"worksID", 4}}));
  EXPECT_FALSE(session->cache()->objectForKey("works/4"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "buy");
  EXPECT_EQ(events[0].userInfo, dict({{"works_id", 4}}));
  // No flag marks the end of the refresh of the user, so the server's log is polled until it holds
  // three requests: the purchase and the two refreshes.
  ASSERT_TRUE(pumpMainUntil([&] { return server->requests().size() >= seen + 3; }));
  std::vector<std::string> sent;
  for (const auto& request : newRequests()) sent.push_back(request.method + " " + request.path);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "POST /api/v2/credit/purchase/4");
  // The two refreshes go out together; their order on the wire is not fixed.
  std::sort(sent.begin() + 1, sent.end());
  EXPECT_EQ(sent[1], "GET /api/v2/credit");
  EXPECT_EQ(sent[2], "GET /api/v2/people");
  EXPECT_EQ(server->purchasedWorks(1001).count(4), 1u);

  // A refused purchase (already owned) flushes too, then fails.
  session->cache()->setObject(dict({{"stale", true}}), "works/4", 300);
  posted.clear();
  Outcome again = run([&](Success ok, Failure no) {
    Teleport::purchaseWorksWithID(session, 4, false, ok, no);
    return nullptr;
  });
  EXPECT_FALSE(again.succeeded);
  EXPECT_EQ(again.status, 400);
  EXPECT_FALSE(session->cache()->objectForKey("works/4"));
  // The flush is the one notification of a refusal, so a listener for purchases hears nothing of
  // it.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, LXTeleportDidFlushWorksProfile);
}

TEST_F(LXAPISessionTeleportTest, Gifts) {
  // A null expectedBody means that the body is not compared, and an empty expectedPack that the
  // notification must not name a pack at all. The server numbers its packs upwards, 5001 and then
  // 5002, so the first two cases have to stay in this order.
  struct Case {
    const char* name;
    uint64_t eventID;
    std::optional<std::string> scriptedReply;
    Value expectedBody;
    std::optional<uint64_t> expectedPack;
  } cases[] = {
      {"without an event", kNone, std::nullopt,
       dict({{"works_id", "3"}, {"quantity", 2}, {"message", "for you"}}), 5001},
      {"with an event", 9, std::nullopt,
       dict({{"works_id", "3"}, {"quantity", 2}, {"message", "for you"}, {"event_id", "9"}}), 5002},
      {"a pack id as text", kNone, R"({"id":"123"})", Value(), 123},
      // The credits were spent: a reply naming no pack is still a bought gift.
      {"a reply without an id", kNone, "{}", Value(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scriptedReply) {
      // The scripted reply takes the place of the route that would charge, so the credit is set by
      // hand. The balance awaited below then has a definite value, 4321, to arrive at.
      server->withCatalogue([](CatalogueRoutes& catalogue) { catalogue.setCredit(1001, 4321); return 0; });
      server->scriptReply({"POST", "/api/v2/credit/purchase_gift", 200, *c.scriptedReply});
    }
    posted.clear();
    events.clear();
    Outcome outcome = run([&](Success ok, Failure no) {
      Teleport::purchasePublicationGiftWithID(session, 3, 2, "for you", c.eventID, ok, no);
      return nullptr;
    });
    EXPECT_TRUE(outcome.succeeded);
    // Read from the server after the purchase, so the expected balance already has the price taken
    // off in the cases where the route ran.
    uint64_t expectedBalance = server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); });
    ASSERT_TRUE(pumpMainUntil([&] { return !posted.empty() && posted.back().name == LXCreditManagerBalanceDidUpdateNotification; }));
    EXPECT_EQ(LXCreditManager::defaultManager()->balance(), expectedBalance);
    // The two refreshes go out together; their order on the wire is not fixed.
    ASSERT_TRUE(pumpMainUntil([&] { return server->requests().size() >= seen + 3; }));
    auto sent = newRequests();
    ASSERT_EQ(sent.size(), 3u);
    if (!c.expectedBody.isNull()) {
      // Each purchase carries a key of its own, a UUID, besides what the reader chose.
      const Value sentBody = bodyOf(sent[0]);
      // request_key differs from one purchase to the next, so the body is copied without it for
      // the exact comparison. The key itself is then checked for its form alone.
      Value body = Value::Dictionary{};
      for (const auto& [key, item] : sentBody.dictionaryItems())
        if (key != "request_key") body.set(key, item);
      EXPECT_EQ(body, c.expectedBody);
      const std::string* key = sentBody["request_key"].stringIf();
      EXPECT_TRUE(key && NSUUID::fromString(*key)) << sent[0].body;
    }
    EXPECT_EQ((std::set<std::string>{sent[1].path, sent[2].path}),
              (std::set<std::string>{"/api/v2/people", "/api/v2/credit"}));
    ASSERT_EQ(posted.at(0).name, LXTeleportDidPurchaseGiftNotification);
    const Value& info = posted[0].userInfo;
    EXPECT_EQ(info["worksID"], Value(3));
    // The event id is handed on as it was passed, so without an event a listener finds kNone under
    // this key and has to compare against it.
    EXPECT_EQ(info[LXTeleportEventIDUserInfoKey].asUInt64(), c.eventID);
    if (c.expectedPack) {
      // A pack id sent as text is read too: {"id":"123"} comes out as the number 123.
      EXPECT_EQ(info[LXTeleportGiftPackIDUserInfoKey].asUInt64(), *c.expectedPack);
    } else {
      // Unlike the event id, the pack id has its key left out when the reply names none, so a
      // listener has to test for the key before reading it.
      EXPECT_FALSE(info.find(LXTeleportGiftPackIDUserInfoKey));
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "buy_gift");
  }
}

// A gift purchase whose answer never arrived (the app quit while the server
// held it, and it then went through) keeps its request key: buying the same
// gift again is answered with that pack and charged once; at the next start
// the outcome is found and told, and a purchase the server never made is
// forgotten with nothing told.
TEST_F(LXAPISessionTeleportTest, AGiftPurchaseLeftUnansweredIsBoughtOnceAndFoundLater) {
  auto credit = [&] { return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }); };
  auto packs = [&] { return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.sentGiftPackCount(1001); }); };
  // Unanswered gift purchases are kept in the user defaults under one key, which is how they
  // outlast a quit. The number of entries is the number still waiting for an outcome.
  auto pending = [] { return NSUserDefaults::standardUserDefaults()->objectForKey(Teleport::kLXPendingGiftPurchasesKey).count(); };
  // Sent, and gone through while its answer is lost as the app quits.
  auto buyAsTheAppQuits = [&](uint64_t worksID) {
    const uint64_t before = packs();
    // Holding the request inside the server gives the test a fixed point at which the purchase has
    // been sent and no pack exists yet.
    ServerFault hold;
    hold.method = "POST";
    hold.path = ServerFault::requestPath("credit/purchase_gift");
    hold.hold = true;
    server->addFault(hold);
    Ref<LXAPITask> task = Teleport::purchasePublicationGiftWithID(session, worksID, 2, "for you", kNone, nullptr, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return server->heldRequestCount() == 1; }));
    // The hold lets go and the pack is made; the main queue, which would hand
    // the answer over, never turns before the callbacks are gone with the app.
    server->clearFaults();
    // Normally ends as soon as the count rises. The bound of 100,000 sleeps of at least a
    // millisecond each turns a purchase that never goes through into a failure after some minutes,
    // not an endless wait.
    for (int turn = 0; turn < 100000 && packs() == before; ++turn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(packs(), before + 1);
    // With the callbacks cleared the answer is never handled, just as after a quit, and so the
    // pending entry stays where it is.
    task->cancelAndClearCallbacks();
  };
  const uint64_t startingCredit = credit();
  // A fatal assertion inside the lambda leaves the lambda only. This wrapper carries it on, so
  // that the test does not continue without a pending purchase.
  ASSERT_NO_FATAL_FAILURE(buyAsTheAppQuits(4));
  EXPECT_EQ(pending(), 1u);
  // Two copies of works 4 at 600 each: the server has taken 1200 credits although the client heard
  // nothing.
  EXPECT_EQ(credit(), startingCredit - 2 * 600);

  // Bought again before anything was heard: the first pack, not a second.
  const uint64_t packsMade = packs();
  // Works, quantity, message and event are those of the unanswered purchase, which makes this the
  // same gift. It goes out under the kept request key, and the server answers with the pack it
  // already made and charges nothing.
  Outcome again = run([&](Success ok, Failure no) {
    return Teleport::purchasePublicationGiftWithID(session, 4, 2, "for you", kNone, ok, no);
  });
  ASSERT_TRUE(again.succeeded);
  EXPECT_EQ(packs(), packsMade);
  EXPECT_EQ(credit(), startingCredit - 2 * 600);
  // The answer settles the purchase and clears its entry. Were the entry kept, a reader who wants
  // to give the same gift once more would get the old pack again.
  EXPECT_EQ(pending(), 0u);

  // The next start asks after what is left unanswered.
  ASSERT_NO_FATAL_FAILURE(buyAsTheAppQuits(1));
  posted.clear();
  std::vector<Value> told;
  Teleport::findOutcomesOfGiftPurchases(session, [&](const Value& pack) { told.push_back(pack); });
  ASSERT_TRUE(pumpMainUntil([&] { return !told.empty(); }));
  ASSERT_EQ(told.size(), 1u);
  // The pack is told as the server describes it. Works 1 is the gift left unanswered just above;
  // the one of works 4 was settled by buying it again and must not turn up here.
  EXPECT_EQ(told[0]["works"]["id"].asUInt64(), 1u) << told[0].description();
  EXPECT_EQ(pending(), 0u);
  // A pack found later is announced like one bought directly, besides being handed to the
  // callback. Waiting for it leaves open which of the two comes first.
  ASSERT_TRUE(pumpMainUntil([&] {
    return std::any_of(posted.begin(), posted.end(),
                       [](const auto& note) { return note.name == LXTeleportDidPurchaseGiftNotification; });
  }));
  // The additional pack is the one made while the request for works 1 was let go; finding its
  // outcome makes no further one.
  EXPECT_EQ(packs(), packsMade + 1);

  // A purchase lost before the server made anything: asked after at once,
  // forgotten, nothing told, nothing charged.
  server->scriptReply({"POST", "/api/v2/credit/purchase_gift", 200, "{}", 0, true});
  const uint64_t creditBefore = credit();
  posted.clear();
  Outcome lost = run([&](Success ok, Failure no) {
    return Teleport::purchasePublicationGiftWithID(session, 3, 1, "for you", kNone, ok, no);
  });
  EXPECT_FALSE(lost.succeeded);
  // The server knows its request keys and has none for this purchase, so it is certain that
  // nothing was bought. That is a plain failure, and the entry can be forgotten.
  EXPECT_FALSE(lost.error && lost.error->domain() == Teleport::kLXTeleportPurchaseOutcomeUnknownDomain);
  EXPECT_EQ(pending(), 0u);
  told.clear();
  // Asked once more to show that the failure left nothing behind that a later start could tell as
  // bought.
  Teleport::findOutcomesOfGiftPurchases(session, [&](const Value& pack) { told.push_back(pack); });
  pumpMainUntilIdle();
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(credit(), creditBefore);

  // A server that keeps no keys answers the question with no pack: nothing is
  // told as bought, the outcome is not known, and the question is not asked again.
  server->scriptReply({"POST", "/api/v2/credit/purchase_gift", 200, "{}", 0, true});
  server->scriptReply({"GET", "/api/v2/credit/purchase_gift", 200, "{}"});
  lost = run([&](Success ok, Failure no) {
    return Teleport::purchasePublicationGiftWithID(session, 3, 1, "for you", kNone, ok, no);
  });
  EXPECT_FALSE(lost.succeeded);
  ASSERT_TRUE(lost.error);
  // Here the question was answered, but the answer names no pack and so proves neither outcome.
  // The caller is told that it is unknown, yet the entry goes, since asking such a server again
  // would bring no more.
  EXPECT_EQ(lost.error->domain(), Teleport::kLXTeleportPurchaseOutcomeUnknownDomain);
  EXPECT_EQ(pending(), 0u);
  Teleport::findOutcomesOfGiftPurchases(session, [&](const Value& pack) { told.push_back(pack); });
  pumpMainUntilIdle();
  EXPECT_TRUE(told.empty());
  // posted was last cleared before the first of the two lost purchases, so this covers both of
  // them.
  EXPECT_TRUE(std::none_of(posted.begin(), posted.end(),
                           [](const auto& note) { return note.name == LXTeleportDidPurchaseGiftNotification; }));
}

TEST_F(LXAPISessionTeleportTest, MarkingFeedbackReadLowersOnlyAKnownCount) {
  Outcome thread = run([&](Success ok, Failure no) { return Teleport::postFeedbackWithText(session, "Hi", std::nullopt, std::nullopt, ok, no); });
  ASSERT_TRUE(thread.succeeded);
  uint64_t id = thread.reply["id"].asUInt64();
  // Neither optional argument was given, and the body then holds the text alone, without empty
  // keys in their place.
  EXPECT_EQ(bodyOf(newRequests().back()), dict({{"text", "Hi"}}));
  // From 3 the count goes to 2, and its change is announced ahead of the mark itself. At 0 and at
  // -1 it is left alone and only the mark is announced; lowering it there would turn "none" into
  // "not known", or "not known" into a number without meaning.
  struct Case {
    int64_t before, after;
    std::vector<std::string> notifications;
  } cases[] = {
      {3, 2, {LXUserNumberOfUnreadFeedbackDidUpdateNotification, LXTeleportDidMarkFeedbackAsReadNotification}},
      {0, 0, {LXTeleportDidMarkFeedbackAsReadNotification}},
      {-1, -1, {LXTeleportDidMarkFeedbackAsReadNotification}},
  };
  for (const Case& c : cases) {
    unreadFeedback = c.before;
    posted.clear();
    // All three rounds mark the same feedback, so a repeated mark succeeds as well and is
    // announced again.
    EXPECT_TRUE(run([&](Success ok, Failure no) { return Teleport::putFeedbackReadForID(session, id, ok, no); }).succeeded);
    EXPECT_EQ(unreadFeedback, c.after);
    std::vector<std::string> names;
    for (const auto& note : posted) names.push_back(note.name);
    EXPECT_EQ(names, c.notifications);
  }
}

TEST_F(LXAPISessionTeleportTest, SharingToWeiboWithoutATokenSendsNoToken) {
  weiboToken = "";
  EXPECT_TRUE(run([&](Success ok, Failure no) {
                Teleport::shareURL(session, "https://example.invalid/", "", false, true, ok, no);
                return nullptr;
              }).succeeded);
  // Weibo was asked for, yet without a token the flag goes out as 0 and the token's key is left
  // out. Writing a review differs, as it sends the flag unchanged.
  EXPECT_EQ(bodyOf(newRequests().at(0)),
            dict({{"url", "https://example.invalid/"}, {"tweet_to_broadcast", 0}, {"tweet_to_weibo", 0}}));
}

TEST_F(LXAPISessionTeleportTest, StringSegmentsStayOneSegment) {
  // A slash in the text would split the segment, so it is escaped. Dots are escaped only when they
  // are the whole text, because "." and ".." alone have a meaning in a path; those inside "A/../B"
  // stay as they are once the slashes are gone.
  struct Case {
    std::string text, segment;
  } cases[] = {{"A/../B", "A%2F..%2FB"}, {"..", "%2E%2E"}, {".", "%2E"}, {"a?b#c", "a%3Fb%23c"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(Teleport::pathSegment(c.text), c.segment) << c.text;

  // A device token that would climb the path is registered under itself.
  EXPECT_TRUE(Teleport::registerPushServiceWithToken(session, "../../credit"));
  // Registering takes no callbacks here, so the arrival of its request in the server's log is the
  // sign to go on.
  ASSERT_TRUE(pumpMainUntil([&] { return server->requests().size() > seen; }));
  auto sent = newRequests();
  EXPECT_EQ(sent[0].target, "/api/v2/push_notification/ios_device/..%2F..%2Fcredit");
  // The server's own record holds the token as it was passed in, which shows that it undoes the
  // escaping and that the request ended at the device route and not at the credit.
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1001); }),
            std::set<std::string>{"../../credit"});
  EXPECT_TRUE(Teleport::unregisterPushServiceWithToken(session, "../../credit"));
  ASSERT_TRUE(pumpMainUntil([&] { return server->requests().size() > seen; }));
  EXPECT_EQ(newRequests()[0].method, "DELETE");
  EXPECT_TRUE(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1001); }).empty());
}

TEST_F(LXAPISessionTeleportTest, AnImageAttachmentIsOnePNGFilePart) {
  auto image = UIImage::imageWithContentsOfFile(sourceDir() + "/resources/app.bundle/DemoBadge.png");
  ASSERT_TRUE(image);
  Outcome outcome = run([&](Success ok, Failure no) { return Teleport::postImageAttachment(session, image, ok, no); });
  ASSERT_TRUE(outcome.succeeded) << outcome.reply.description();
  EXPECT_EQ(outcome.reply["filename"], Value("file.png"));
  EXPECT_EQ(outcome.reply["content_type"], Value("image/png"));
  EXPECT_GT(outcome.reply["size"].asUInt64(), 8u);
  auto sent = newRequests();
  // Just the beginning is compared, because the header goes on with the boundary between the
  // parts.
  EXPECT_EQ(sent.at(0).header("Content-Type").rfind("multipart/form-data", 0), 0u);
}

TEST_F(LXAPISessionTeleportTest, TheServerTakesOnlyPNGAttachmentsItCanShow) {
  const Data png = Data::contentsOfFile(sourceDir() + "/resources/app.bundle/DemoBadge.png");
  // The edits below replace the bytes up to the 24th, so the file has to be longer than that.
  ASSERT_GT(png.size(), 24u);
  // A PNG header claiming 20000 x 20000 pixels, and the real file cut short.
  const std::string whole(reinterpret_cast<const char*>(png.bytes()), png.size());
  std::string huge = whole;
  // A PNG holds its width at byte 16 and its height at byte 20, four bytes each with the highest
  // first, and 0x4e20 is 20000. The explicit length of 4 is needed because the literal begins with
  // null bytes, at which a plain C string would end.
  for (size_t at : {16, 20}) huge.replace(at, 4, std::string("\0\0\x4e\x20", 4));
  const std::string truncated = whole.substr(0, whole.size() / 2);
  struct Case {
    std::string content, type;
    bool taken;
  };
  // Type and content both count: the very file that is taken as image/png is refused as
  // image/jpeg. The last content is 10 * 1,048,576 + 1 = 10,485,761 bytes long, one more than 10
  // MiB.
  for (const Case& c : {Case{whole, "image/png", true}, Case{whole, "image/jpeg", false},
                        Case{huge, "image/png", false}, Case{truncated, "image/png", false},
                        Case{"%n%s%@", "image/png", false}, Case{std::string((10 << 20) + 1, 'x'), "image/png", false}}) {
    SCOPED_TRACE(c.type + " of " + std::to_string(c.content.size()) + " bytes");
    Outcome outcome = run([&](Success ok, Failure no) {
      // Posted through the session itself, because postImageAttachment starts from a loaded image
      // and could not send a broken file or another type.
      return session->POST(
          "attachments", Value(),
          [&c](HTTPMultipartFormData& form) {
            form.appendPartWithFileData(Data(std::string_view(c.content)), "file", "file.png", c.type);
          },
          ok, no);
    });
    EXPECT_EQ(outcome.succeeded, c.taken) << outcome.reply.description();
  }
}

TEST_F(LXAPISessionTeleportTest, HostileSizesEndInAnAnswer) {
  // 100,000 excluded ids make a query longer than the server takes: a failure, not a crash.
  std::vector<uint64_t> many(100'000);
  // Seven digits for each id and a comma between two make a list of at least 799,999 characters,
  // all of which goes into the query of a GET.
  for (size_t i = 0; i < many.size(); ++i) many[i] = 1'000'000 + i;
  Outcome excluded = run([&](Success ok, Failure no) {
    Teleport::getMyWorksWithStart(session, 0, many, ok, no);
    return nullptr;
  });
  // Checks done and not succeeded: what counts is that one of the callbacks comes and the caller
  // is not left waiting.
  EXPECT_TRUE(excluded.done);

  // A 1 MB review is stored and read back whole.
  std::string text(1 << 20, 'x');
  Outcome review = run([&](Success ok, Failure no) {
    Teleport::writeReviewWithComment(session, text, 1, 3, false, false, ok, no);
    return nullptr;
  });
  ASSERT_TRUE(review.succeeded);
  // Comparing the sizes, 1,048,576 characters on both sides, shows that nothing was cut off, and a
  // mismatch prints two numbers and not a megabyte of text.
  EXPECT_EQ(review.reply["content"].string().size(), text.size());

  // A search word of 1 MB finds nothing.
  Outcome search = run([&](Success ok, Failure no) { return Teleport::searchWorksWithWord(session, text, 0, ok, no); });
  // As with the excluded ids, a success and a failure both pass; only a call that never answers
  // would not.
  EXPECT_TRUE(search.done);
}

}  // namespace
