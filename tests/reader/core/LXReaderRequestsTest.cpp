/*
 * Drives reader requests against an in-memory API session and a local HTTP server, and checks what
 * their observers hear and what the requests and the context hold afterwards. Most requests go
 * through the context's coordinator, which shares one running request of a class among its
 * observers and lets go of it once it completes or is left without observers. Others are created
 * directly, or are handed a reply without any call. Replies arrive on the main queue, so a test
 * has to pump that queue before it looks at results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "ChapterFixtures.h"
#include "app/LXAppContext.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "data/LXWorksCover.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/core/requests/LXReaderBuiltinRequests.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "platform/graphics/CGImage.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

std::string coverPng() {
  // 200 pixels fill the 20 by 10 image. The width comes back later as "cover 20" in the cover
  // test.
  return CGImage::create(20, 10, std::vector<uint32_t>(200, 0xff336699))->pngData().toString();
}

// Works 5's profile as the server sends it: the keys every works carries, then `extra`.
Value worksProfile(std::initializer_list<std::pair<const std::string, Value>> extra = {}) {
  Value profile = Value::dictionary({{"id", 5}, {"title", "Five"}, {"identities", 0}, {"agent_id", 1}, {"kind", 1},
                                     {"root_kind", 1}, {"is_salable", false}, {"is_on_pre", false},
                                     {"has_subscribed", false}});
  // Extras are set last, so one with a key that is already there, such as identities, takes the
  // place of the default.
  for (const auto& [key, value] : extra) profile.set(key, value);
  return profile;
}

// Answers the works requests from memory on a later main-queue turn and counts them.
class FakeAPISession : public LXAPISession {
 public:
  FakeAPISession() : LXAPISession(LXMemoryAPISessionStorage::init()) {}
  // The canned replies are public so that a test can change them between requests. The ID passed
  // to a call is ignored, and each call gets the current reply for its kind.
  Value profile = worksProfile();
  Value etags = Value::Array();
  Value sales = Value::Dictionary();
  bool fail = false;
  // Counted when the call is made and not when it is answered, so a call that ends in failure
  // counts too.
  int profileCalls = 0, etagCalls = 0, salesCalls = 0;

  Ref<LXAPITask> getWorksProfileWithID(uint64_t, LXAPITask::Success success, LXAPITask::Failure failure) override {
    ++profileCalls;
    return answer(profile, std::move(success), std::move(failure));
  }
  Ref<LXAPITask> getWorksEtagsWithID(uint64_t, LXAPITask::Success success, LXAPITask::Failure failure) override {
    ++etagCalls;
    return answer(etags, std::move(success), std::move(failure));
  }
  Ref<LXAPITask> getWorksPurchaseInfomationWithID(uint64_t, LXAPITask::Success success,
                                                  LXAPITask::Failure failure) override {
    ++salesCalls;
    return answer(sales, std::move(success), std::move(failure));
  }

 private:
  Ref<LXAPITask> answer(Value reply, LXAPITask::Success success, LXAPITask::Failure failure) {
    // The fail flag is read at the time of the call, so changing it later does not affect a reply
    // already queued. The block holds the reply and callbacks but not the session. Answering on a
    // later turn leaves the caller time to add observers or cancel before the result arrives.
    DispatchQueue::main()->async([reply, success, failure, fail = fail] {
      if (fail)
        failure(nullptr, NSError::withDescription("test", 1, "refused"), nullptr, Value());
      else
        success(nullptr, nullptr, reply);
    });
    // There is no task to cancel, so the queued answer is delivered even after a request was
    // cancelled, and the request itself must ignore it.
    return nullptr;
  }
};

// Writes down what it hears.
class RequestRecorder : public LXReaderPublicationPurchaseStatusRefreshingRequestObserver,
                 public LXReaderPublicationCheckingForUpdatesRequestObserver {
 public:
  // Specific and general callbacks go into the same list, so a test can check their order as well,
  // such as "purchase 2" before "complete".
  std::vector<std::string> heard;
  void readerRequestDidComplete(LXReaderRequest&) override { heard.push_back("complete"); }
  void readerRequestDidCancel(LXReaderRequest&) override { heard.push_back("cancel"); }
  void readerRequestDidFail(LXReaderRequest&) override { heard.push_back("fail"); }
  void readerRequestDidRefreshPublicationPurchaseStatus(LXReaderPublicationPurchaseStatusRefreshingRequest&,
                                                        uint64_t status) override {
    heard.push_back("purchase " + std::to_string(status));
  }
  void readerRequestDidFailToRefreshPublicationPurchaseStatus(LXReaderPublicationPurchaseStatusRefreshingRequest&) override {
    heard.push_back("purchase failed");
  }
  void readerRequestDidCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest&, bool needsUpdating) override {
    heard.push_back(needsUpdating ? "update" : "no update");
  }
  void readerRequestDidFailToCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest&) override {
    heard.push_back("update failed");
  }
};

// Works 5 installed for user 2, its context, and the fake session.
class LXReaderRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXAppContext::sharedContext()->setApiSession(session);
    // Package 52 has no etag, and 53 alone has a payload. The update and merchant tests rely on
    // the count of three and on the title "Three". The manifest is written before the context is
    // made for the same works.
    install(R"({"has_owned": true, "packages": [{"id": 51, "etag": "a"}, {"id": 52},
      {"id": 53, "etag": "c", "payload": {"title": "Three", "abstract": "The third.", "publish_time": "2020-03-04T00:00:00Z"}}]})");
    context = LXExtendedReaderContext::contextWithWorksID(5);
  }
  // The order matters: the context goes first, then blocks still queued run while the fake session
  // is in place, and only then is the session taken away from the shared app context.
  void TearDown() override {
    context.reset();
    pumpMainUntilIdle();
    LXAppContext::sharedContext()->setApiSession(nullptr);
  }
  // Can be called again within a test to change what is installed for works 5.
  void install(const std::string& manifest) { user.installManifest(5, manifest); }

  // Declared first, so it is destroyed last, after the session and the context.
  ScopedUserFiles user{2};
  Ref<FakeAPISession> session = std::make_shared<FakeAPISession>();
  Ref<LXExtendedReaderContext> context;
};

TEST_F(LXReaderRequestsTest, ObserversShareOneRequestAndOneCall) {
  auto coordinator = context->requestCoordinator();
  auto first = std::make_shared<RequestRecorder>(), second = std::make_shared<RequestRecorder>();
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(first);
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(second);
  // Adding the same observer again has no effect: the count below is 2, and the second recorder
  // hears "complete" once.
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(second);
  auto request = coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->numberOfRequestObservers(), 2u);
  ASSERT_TRUE(pumpMainUntil([&] { return first->heard.size() == 1 && second->heard.size() == 1; }));
  EXPECT_EQ(session->profileCalls, 1);
  EXPECT_EQ(first->heard, std::vector<std::string>{"complete"});
  // The coordinator has let go of the finished request, although the local variable still keeps it
  // alive.
  EXPECT_EQ(coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>(), nullptr);

  // A later observer starts a new request, which asks again.
  auto third = std::make_shared<RequestRecorder>();
  // A finished request is not reused as a cache, so the profile is asked for a second time.
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(third);
  ASSERT_TRUE(pumpMainUntil([&] { return !third->heard.empty(); }));
  EXPECT_EQ(session->profileCalls, 2);
}

TEST_F(LXReaderRequestsTest, TheLastObserverLeavingCancelsTheRequest) {
  auto coordinator = context->requestCoordinator();
  auto observer = std::make_shared<RequestRecorder>();
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(observer);
  // Keeps the operation itself, because the coordinator drops the request as soon as its last
  // observer is removed and the state has to be read after that.
  Ref<LXReaderRequestOperation> operation =
      coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>()->operation();
  coordinator->removeRequestObserver<LXReaderPublicationPriceRetrievingRequest>(observer);
  EXPECT_EQ(coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>(), nullptr);
  // Lets an answer that may be queued run its course. The observer must still have heard nothing,
  // not even a cancellation, since it left before the request was cancelled.
  pumpMainUntilIdle();
  EXPECT_EQ(operation->state(), LXReaderRequestStateCancelled);
  EXPECT_TRUE(observer->heard.empty());

  // A block observer fires once and the request ends.
  int fired = 0;
  // Adds one only if the request is already in the completed state when the block is called, so
  // the test also checks that the state changes before observers are told.
  coordinator->addRequestObserverUsingBlock<LXReaderPublicationPriceRetrievingRequest>(
      [&](LXReaderRequest& request) { fired += request.state() == LXReaderRequestStateCompleted; });
  ASSERT_TRUE(pumpMainUntil([&] { return fired == 1; }));
}

// Joining a second request of the same class takes the observer out of the first. The counts go
// from 1 and 0 to 0 and 1, and "complete" is heard once although two requests were created.
TEST_F(LXReaderRequestsTest, AnObserverIsInOneRequestOfAClass) {
  auto one = LXReaderRequest::create<LXReaderPublicationPriceRetrievingRequest>(context);
  auto two = LXReaderRequest::create<LXReaderPublicationPriceRetrievingRequest>(context);
  auto observer = std::make_shared<RequestRecorder>();
  one->addRequestObserver(observer);
  two->addRequestObserver(observer);
  EXPECT_EQ(one->numberOfRequestObservers(), 0u);
  EXPECT_EQ(two->numberOfRequestObservers(), 1u);
  ASSERT_TRUE(pumpMainUntil([&] { return !observer->heard.empty(); }));
  EXPECT_EQ(observer->heard, std::vector<std::string>{"complete"});
}

TEST_F(LXReaderRequestsTest, ObserversThatGoAwayWithoutLeaving) {
  auto coordinator = context->requestCoordinator();
  {
    auto fleeting = std::make_shared<RequestRecorder>();
    // The recorder dies at the end of this block without being removed. Requests do not keep their
    // observers alive, so the count below drops to 0.
    coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(fleeting);
  }
  // Forgotten silently: the request stays until a removal finds it without observers.
  auto request = coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->numberOfRequestObservers(), 0u);
  // The recorder passed here was never added. The removal call itself is enough to make the
  // coordinator notice that nobody is left and drop the request.
  coordinator->removeRequestObserver<LXReaderPublicationPriceRetrievingRequest>(std::make_shared<RequestRecorder>());
  EXPECT_EQ(coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>(), nullptr);

  // Moving the last observer of a coordinated request to another request of
  // the class ends the coordinated one.
  auto observer = std::make_shared<RequestRecorder>();
  coordinator->addRequestObserver<LXReaderPublicationPriceRetrievingRequest>(observer);
  auto direct = LXReaderRequest::create<LXReaderPublicationPriceRetrievingRequest>(context);
  // Takes the observer away from the coordinated request, which then has none and ends at once.
  // The single "complete" heard below therefore comes from the direct request.
  direct->addRequestObserver(observer);
  EXPECT_EQ(coordinator->requestOfClass<LXReaderPublicationPriceRetrievingRequest>(), nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return !observer->heard.empty(); }));
  EXPECT_EQ(observer->heard, std::vector<std::string>{"complete"});
  EXPECT_EQ(direct->state(), LXReaderRequestStateCompleted);
}

// The status combines what the server says with the installed manifest. It is 1 whenever the
// server reports no purchase, even if the manifest claims ownership, and 2 for a purchase, except
// that a bought serial also owned here gives 0. For example, identities 0x88 with both flags true
// gives 0, and clearing the local flag alone gives 2.
TEST_F(LXReaderRequestsTest, PurchaseStatus) {
  struct Case {
    const char* what;
    bool ownedThere;
    int identities;
    bool ownedHere;
    uint64_t status;
    // The expected number of complete chapters. All ones means that none is reported.
    uint64_t written;
  } cases[] = {
      {"a book not bought", false, 0, false, 1, ~uint64_t{0}},
      {"a bought book, not owned here", true, 0, false, 2, ~uint64_t{0}},
      {"a bought book, owned here too", true, 0, true, 2, ~uint64_t{0}},
      {"a bought serial, owned here", true, 0x88, true, 0, 7},
      {"a bought serial, not owned here", true, 0x88, false, 2, 7},
      {"a serial not bought", false, 0x88, true, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install(c.ownedHere ? R"({"has_owned": true})" : "{}");
    // Every row sends the same schedule with 7 written chapters, yet only the serial rows report
    // it. For the books it must be ignored and the count stays at all ones.
    session->profile = worksProfile({{"has_owned", c.ownedThere}, {"identities", c.identities}, {"is_salable", true},
                                     {"schedule", Value::dictionary({{"plan_num", 10}, {"written_num", 7}})}});
    auto observer = std::make_shared<RequestRecorder>();
    context->requestCoordinator()->addRequestObserver<LXReaderPublicationPurchaseStatusRefreshingRequest>(observer);
    // Fetched before pumping, because the coordinator no longer returns the request once it has
    // completed.
    auto request = context->requestCoordinator()->requestOfClass<LXReaderPublicationPurchaseStatusRefreshingRequest>();
    ASSERT_TRUE(pumpMainUntil([&] { return !observer->heard.empty(); }));
    EXPECT_EQ(observer->heard, (std::vector<std::string>{"purchase " + std::to_string(c.status), "complete"}));
    EXPECT_EQ(request->numberOfCompleteChapters, c.written);
    // Here a bundled purchase is available for exactly the serial rows, bought or not, which is
    // why the written count can serve as the expected value.
    EXPECT_EQ(request->isBundledPurchaseAvailable(), c.written == 7);
  }
}

TEST_F(LXReaderRequestsTest, UserRatingAndReviewID) {
  // Starts with a stale ID, so the 0 read below shows that a reply without a review actively
  // clears it.
  context->setReviewID(9);
  session->profile = worksProfile();
  auto request = LXReaderRequest::create<LXReaderPublicationUserRatingRetrievingRequest>(context);
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  EXPECT_EQ(request->state(), LXReaderRequestStateCompleted);
  // A profile with no review still completes the request. The rating is then set but is not a
  // number, which callers must tell apart from a low rating.
  EXPECT_TRUE(std::isnan(*request->userRating));
  EXPECT_EQ(context->reviewID(), 0u);

  session->profile.set("review", Value::dictionary({{"id", 31}, {"content", "Fine"}, {"useful_count", 0},
                                                    {"comment_count", 0}, {"voted", false}, {"rating", 4},
                                                    {"create_time", "2020-01-01T00:00:00Z"},
                                                    {"update_time", "2020-01-01T00:00:00Z"}, {"works_id", 5}}));
  request = LXReaderRequest::create<LXReaderPublicationUserRatingRetrievingRequest>(context);
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  // The rating is reported as a fraction: 4 in the reply becomes 0.8, that is 4 out of 5. The
  // review's ID also replaces the 0 in the context.
  EXPECT_NEAR(*request->userRating, 0.8, 1e-6);
  EXPECT_EQ(context->reviewID(), 31u);

  // A reply that is no works (a required key missing) fails like a refused call.
  session->profile = Value::dictionary({{"id", 5}});
  request = LXReaderRequest::create<LXReaderPublicationUserRatingRetrievingRequest>(context);
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  EXPECT_EQ(request->state(), LXReaderRequestStateFailed);

  // The same request now fails because the call itself is refused, and it ends in the same failed
  // state as the malformed reply did.
  session->fail = true;
  request = LXReaderRequest::create<LXReaderPublicationUserRatingRetrievingRequest>(context);
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  EXPECT_EQ(request->state(), LXReaderRequestStateFailed);
}

// Hears the cover request.
class CoverRecorder : public LXReaderPublicationCoverLoadingRequestObserver {
 public:
  std::vector<std::string> heard;
  void readerRequestDidComplete(LXReaderRequest&) override { heard.push_back("complete"); }
  void readerRequestDidFail(LXReaderRequest&) override { heard.push_back("fail"); }
  // Records the width, so the test can tell that the served picture arrived and not merely some
  // image.
  void readerRequestDidLoadPublicationCover(LXReaderPublicationCoverLoadingRequest&, const Ref<UIImage>& image) override {
    heard.push_back("cover " + std::to_string(static_cast<int>(image->size().width)));
  }
  void readerRequestDidFailToLoadPublicationCover(LXReaderPublicationCoverLoadingRequest&) override {
    heard.push_back("no cover");
  }
};

TEST_F(LXReaderRequestsTest, CoverLoading) {
  LoopbackServer server;
  server.respond("/cover.png", 200, coverPng(), "image/png");
  install(R"({"cover": ")" + server.baseURL() + R"(/cover.png"})");
  auto coordinator = context->requestCoordinator();
  auto observer = std::make_shared<CoverRecorder>();
  coordinator->addRequestObserver<LXReaderPublicationCoverLoadingRequest>(observer);
  // Waits for two messages, the cover and the general completion, because stopping at the first
  // could miss the second.
  ASSERT_TRUE(pumpMainUntil([&] { return observer->heard.size() == 2; }));
  EXPECT_EQ(observer->heard, (std::vector<std::string>{"cover 20", "complete"}));
  // The cover's address comes from the installed manifest, so the image is fetched without asking
  // the session for anything.
  EXPECT_EQ(session->profileCalls + session->etagCalls + session->salesCalls, 0) << "no API call";

  install(R"({"cover": ")" + server.baseURL() + R"(/gone.png"})");
  // Nothing was registered for this path on the server, so the download brings no image and the
  // request has to fail with a null cover.
  auto request = LXReaderRequest::create<LXReaderPublicationCoverLoadingRequest>(context);
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  EXPECT_EQ(request->state(), LXReaderRequestStateFailed);
  EXPECT_EQ(request->coverImage, nullptr);

  // Cancelled while the image is on its way: it is dropped when it arrives.
  std::atomic<bool> release{false};
  // The handler holds the reply back until the test releases it. The flag is atomic because the
  // handler and the test run on different threads.
  server.route("/slow.png", [&](const httplib::Request&, httplib::Response& response) {
    while (!release.load()) std::this_thread::yield();
    response.set_content(coverPng(), "image/png");
  });
  install(R"({"cover": ")" + server.baseURL() + R"(/slow.png"})");
  request = LXReaderRequest::create<LXReaderPublicationCoverLoadingRequest>(context);
  const size_t before = server.requestCount();
  // Cancels only after the server has seen the request, so that the cancellation falls while the
  // image is under way and not before the download began.
  ASSERT_TRUE(pumpMainUntil([&] { return server.requestCount() > before; }));
  request->operation()->cancel();
  release = true;
  bool loaded = false;
  // A second load of the same cover serves as the signal that the image has been delivered.
  // Without it the test could check the cancelled request too early, before a late image had a
  // chance to be stored in it.
  lx_loadCoverImageForWorks(context->works(), [&](Ref<UIImage> image) { loaded = image != nullptr; });
  ASSERT_TRUE(pumpMainUntil([&] { return loaded; }));
  pumpMainUntilIdle();
  EXPECT_EQ(request->state(), LXReaderRequestStateCancelled);
  EXPECT_EQ(request->coverImage, nullptr);
}

// The comparison goes by position and by count. Against the local a, none, c, the server list a,
// changed, c needs no update, because a package without an etag is skipped. With a, b, d the third
// entry differs, and with a, b the count does. No manifest, or one without packages, never needs
// an update here, whatever the server lists.
TEST_F(LXReaderRequestsTest, CheckingForUpdates) {
  const Value manifest = Value::dictionary(
      {{"packages", Value::array({Value::dictionary({{"etag", "a"}}), Value::dictionary({}),
                                  Value::dictionary({{"etag", "c"}})})}});
  const Value empty = Value::Dictionary();
  struct Case {
    const char* what;
    const Value* manifest;
    Value server;
    bool needsUpdating;
  } cases[] = {
      {"no packages here", &empty, Value::array({"a"}), false},
      {"no manifest", nullptr, Value::array({"a"}), false},
      {"the same etags", &manifest, Value::array({"a", "changed", "c"}), false},
      {"another count", &manifest, Value::array({"a", "b"}), true},
      {"another etag", &manifest, Value::array({"a", "b", "d"}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(LXReaderWorksNeedsUpdating(c.manifest, c.server), c.needsUpdating) << c.what;

  // Two etags against the three installed packages, so the count alone leads to "update".
  session->etags = Value::array({"a", "b"});
  auto observer = std::make_shared<RequestRecorder>();
  context->requestCoordinator()->addRequestObserver<LXReaderPublicationCheckingForUpdatesRequest>(observer);
  ASSERT_TRUE(pumpMainUntil([&] { return !observer->heard.empty(); }));
  EXPECT_EQ(observer->heard, (std::vector<std::string>{"update", "complete"}));
  EXPECT_EQ(session->etagCalls, 1);
}

TEST_F(LXReaderRequestsTest, ChapterMerchantInformation) {
  auto chapterWithID = [](uint64_t id) { return LXChapter::initWithWorksID(5, id); };
  // Builds a sales reply in which the first argument describes the whole works and the second is
  // the only listed package.
  auto sales = [](Value whole, Value package) {
    return Value::dictionary({{"works", std::move(whole)}, {"packages", Value::array({std::move(package)})}});
  };
  // A serial's chapters are sold one by one.
  install(R"({"identities": 136, "packages": [{"id": 51, "etag": "a"}, {"id": 52},
    {"id": 53, "etag": "c", "payload": {"title": "Three", "abstract": "The third.", "publish_time": "2020-03-04T00:00:00Z"}}]})");
  Ref<LXWorks> works = context->works();
  // The context was made while the first manifest was installed, so the works has to load again
  // before the new identities count. The 136 there is the same value as the 0x88 in the purchase
  // status rows.
  works->setNeedsBootstrap();
  ASSERT_TRUE(works->isComposite());
  {
    SCOPED_TRACE("bought whole");
    auto request = LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(context, chapterWithID(53));
    // Hands the reply straight to the check, so the fields can be read at once without pumping the
    // main queue. The purchase time on the works outweighs both prices: the chapter gets status 2,
    // and neither prices nor title are filled in.
    EXPECT_TRUE(request->checkChapterMerchantInformationWithDictionary(
        sales(Value::dictionary({{"purchase_time", "2020-01-01"}, {"current_price", 999}}),
              Value::dictionary({{"id", 53}, {"current_price", 1250}})),
        *works));
    EXPECT_EQ(request->chapterPurchaseStatus, 2u);
    EXPECT_FALSE(request->chapterPrice);
    EXPECT_FALSE(request->publicationPrice);
    EXPECT_FALSE(request->chapterTitle);
  }
  {
    SCOPED_TRACE("a free chapter");
    auto request = LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(context, chapterWithID(53));
    // A price of 0 gives the same status as a purchase, although the works has no purchase time.
    EXPECT_TRUE(request->checkChapterMerchantInformationWithDictionary(
        sales(Value::Dictionary(), Value::dictionary({{"id", 53}, {"current_price", 0}})), *works));
    EXPECT_EQ(request->chapterPurchaseStatus, 2u);
  }
  {
    SCOPED_TRACE("not listed by the server, or priced but missing here");
    // Chapter 99 fails in two ways. The first reply lists only 53, so nothing is known about 99.
    // The second prices it, but the installed manifest has only 51, 52 and 53, so there are no
    // details to show with the price.
    auto request = LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(context, chapterWithID(99));
    EXPECT_FALSE(request->checkChapterMerchantInformationWithDictionary(
        sales(Value::Dictionary(), Value::dictionary({{"id", 53}, {"current_price", 5}})), *works));
    EXPECT_FALSE(request->checkChapterMerchantInformationWithDictionary(
        sales(Value::Dictionary(), Value::dictionary({{"id", 99}, {"current_price", 5}})), *works));
  }
  // For sale, through the server.
  session->sales = sales(Value::dictionary({{"current_price", 4999}}), Value::dictionary({{"id", 53}, {"current_price", 1250}}));
  // The prices come from the reply in cents, 1250 and 4999, while the title, abstract and date
  // come from the payload of package 53 in the manifest.
  auto request = LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(context, chapterWithID(53));
  ASSERT_TRUE(pumpMainUntil([&] { return request->state() != LXReaderRequestStateRunning; }));
  EXPECT_EQ(request->state(), LXReaderRequestStateCompleted);
  EXPECT_EQ(request->chapterPurchaseStatus, 1u);
  EXPECT_EQ(request->chapterPrice->stringValue(), "12.5");
  EXPECT_EQ(request->publicationPrice->stringValue(), "49.99");
  EXPECT_EQ(request->chapterTitle, "Three");
  EXPECT_EQ(request->chapterAbstract, "The third.");
  EXPECT_TRUE(request->chapterPublicationDate);
}

// The fixture's manifest names no identities, so the works is not composite and the price of the
// whole book decides for each chapter. The package list does not matter: the first row sends an
// empty one and the others send none.
TEST_F(LXReaderRequestsTest, ABooksChapterIsSoldOnlyWithTheBook) {
  Ref<LXWorks> works = context->works();
  ASSERT_FALSE(works->isComposite());
  struct Case {
    const char* what;
    Value sales;
    // Tells whether the check could decide at all. When it is false, the loop stops after the
    // return value and the remaining expectations of the row are not looked at.
    bool known;
    uint64_t status;
    std::optional<std::string> publicationPrice;
  } cases[] = {
      {"a priced book the server lists no chapters of",
       Value::dictionary({{"works", Value::dictionary({{"current_price", 1299}})}, {"packages", Value::Array()}}), true,
       LXReaderChapterPurchaseStatusForSale, "12.99"},
      {"a book bought whole", Value::dictionary({{"works", Value::dictionary({{"purchase_time", "2020-01-01"}, {"current_price", 1299}})}}),
       true, LXReaderChapterPurchaseStatusReadable, std::nullopt},
      {"a free book", Value::dictionary({{"works", Value::dictionary({{"current_price", 0}})}}), true,
       LXReaderChapterPurchaseStatusReadable, std::nullopt},
      {"a reply without the book's price", Value::Dictionary(), false, LXReaderChapterPurchaseStatusUnknown, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto request = LXReaderRequest::create<LXReaderChapterMerchantInformationRetrievingRequest>(
        context, LXChapter::initWithWorksID(5, 53));
    EXPECT_EQ(request->checkChapterMerchantInformationWithDictionary(c.sales, *works), c.known);
    if (!c.known) continue;
    EXPECT_EQ(request->chapterPurchaseStatus, c.status);
    // A chapter of a book has no price of its own in any of these cases, even when the book is for
    // sale.
    EXPECT_FALSE(request->chapterPrice);
    // Turns a missing price into nullopt, so that one comparison covers both "no price" and the
    // exact text, such as "12.99" for 1299 cents.
    EXPECT_EQ(request->publicationPrice ? std::optional(request->publicationPrice->stringValue()) : std::nullopt,
              c.publicationPrice);
    // The title is looked up for the row that is for sale, where there is something to offer. It
    // comes from the manifest, since the reply has none.
    if (c.status == LXReaderChapterPurchaseStatusForSale) {
      EXPECT_EQ(request->chapterTitle, "Three");
    }
  }
}

// The text drops trailing zeros but keeps leading ones: 1250 cents reads "12.5" and 5 cents
// "0.05".
TEST(LXDecimalNumberTest, CentsReadAsCurrencyUnits) {
  EXPECT_EQ(LXDecimalNumber::cents(1250).stringValue(), "12.5");
  EXPECT_EQ(LXDecimalNumber::cents(1299).stringValue(), "12.99");
  EXPECT_EQ(LXDecimalNumber::cents(5).stringValue(), "0.05");
  EXPECT_EQ(LXDecimalNumber::cents(0).stringValue(), "0");
  EXPECT_DOUBLE_EQ(LXDecimalNumber::cents(1250).doubleValue(), 12.5);
  // The stored form is reduced as well: 1250 cents equals 125 times ten to the power of -1, so
  // equal amounts compare equal by their parts.
  EXPECT_EQ(LXDecimalNumber::cents(1250), (LXDecimalNumber{125, -1}));
  EXPECT_TRUE(std::isnan(LXDecimalNumber::notANumber().doubleValue()));
}

}  // namespace
