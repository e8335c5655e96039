/*
 * Drives the purchased-works loading session and checks what its delegate heard, which requests
 * went out and what the session then holds. Most tests set the fake library's count, header or
 * failures, ask through page(), which also pumps the main queue until the reply is in, and compare
 * the recorded strings. The excluding listing runs on a signed-in user's shelf instead. The last
 * test signs in to a publisher server on loopback and lets the session send its requests through
 * the shared context.
 */
#include "library/LXPurchasedPublicationsLoadingSession.h"

#include <gtest/gtest.h>

#include <set>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "data/LXLocalShelfManager.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/data/SignedInFixture.h"
#include "tests/library/FakeLibrary.h"

namespace {

// Flattens each callback into one string, so a single vector comparison checks kind, page size and
// order together. N is the size of the page handed over, not the running total.
struct RecordingSessionDelegate : LXPurchasedPublicationsLoadingSessionDelegate {
  std::vector<std::string> calls;  // "more N", "finish N", "fail"
  void purchasedPublicationsLoadingSessionDidLoadMorePublications(LXPurchasedPublicationsLoadingSession*,
                                                                  const Value::Array& page) override {
    calls.push_back("more " + std::to_string(page.size()));
  }
  void purchasedPublicationsLoadingSessionDidFinishLoadingPublications(LXPurchasedPublicationsLoadingSession*,
                                                                       const Value::Array& page) override {
    calls.push_back("finish " + std::to_string(page.size()));
  }
  void purchasedPublicationsLoadingSessionDidFailToLoadPublications(LXPurchasedPublicationsLoadingSession*,
                                                                    const Ref<NSError>&) override {
    calls.push_back("fail");
  }
};

class LXPurchasedPublicationsLoadingSessionTest : public ::testing::Test {
 protected:
  Ref<LXPurchasedPublicationsLoadingSession> make(std::optional<std::string> pattern = std::nullopt) {
    return LXPurchasedPublicationsLoadingSession::initWithDelegate(delegate, pattern, library->requestsInterface());
  }
  // Asks for a page and lets the answer arrive.
  void page(const Ref<LXPurchasedPublicationsLoadingSession>& session) {
    // Pumping after each ask means the next page() starts with no request in flight. Tests that
    // need one still unanswered call loadMore() themselves.
    session->loadMore();
    pumpMainUntilIdle();
  }

  // With nothing set it lists 45 works, 20 to a page.
  std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
  std::shared_ptr<RecordingSessionDelegate> delegate = std::make_shared<RecordingSessionDelegate>();
};

TEST_F(LXPurchasedPublicationsLoadingSessionTest, ANewSessionKnowsNothingAndAnEmptyLibraryFinishesAtOnce) {
  library->count = 0;
  auto session = make();
  EXPECT_FALSE(session->isReady());
  EXPECT_FALSE(session->isFinished());
  page(session);
  // The session turns ready once a usable count has arrived. Here that is 0, and 0 loaded of 0
  // expected is already the end.
  EXPECT_TRUE(session->isReady());
  EXPECT_TRUE(session->isFinished());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finish 0"}));
  page(session);
  EXPECT_EQ(library->requests.size(), 1u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, FortyFiveWorksComeInThreePagesAndAFourthAskSendsNothing) {
  auto session = make();
  for (int i = 0; i < 4; ++i) page(session);
  // Pages of 20, 20 and 5 bring the total to the expected 45, so the third arrives as a finish and
  // the fourth ask has nothing left to fetch.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more 20", "more 20", "finish 5"}));
  ASSERT_EQ(library->requests.size(), 3u);
  EXPECT_EQ(library->requests[0].start, 0u);
  EXPECT_EQ(library->requests[1].start, 20u);
  EXPECT_EQ(library->requests[2].start, 40u);
  ASSERT_EQ(session->numberOfLoadedPublications(), 45u);
  // Index 44 holding id 45 shows that the pages were appended in order.
  EXPECT_EQ(session->publications()[44]["id"].asUInt64(), 45u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AskingAgainWhileAPageIsOnItsWaySendsNothing) {
  auto session = make();
  session->loadMore();
  // Nothing is pumped between the two calls, so the first request is still unanswered. Sent as
  // well, the second would also ask from 0 and load the first 20 works twice.
  session->loadMore();
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 1u);
  EXPECT_EQ(session->numberOfLoadedPublications(), 20u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, PatternsChooseTheListing) {
  auto empty = make(std::string());
  // An empty pattern counts as none: the request below goes out as a plain listing, not as a
  // search for nothing.
  EXPECT_FALSE(empty->searchPattern());
  page(empty);
  auto search = make(std::string("Works 1"));
  page(search);
  // An equal string made elsewhere selects the excluding listing too.
  auto excluding = make(std::string("\xEF\xBF\xBC$LXMyPublicationsExcludingLocalPublicationsSearchPattern$\xEF\xBF\xBC"));
  EXPECT_TRUE(excluding->isExcludingLocalPublications());
  page(excluding);
  ASSERT_EQ(library->requests.size(), 3u);
  EXPECT_FALSE(library->requests[0].search);
  EXPECT_TRUE(library->requests[1].search);
  EXPECT_EQ(library->requests[1].word, "Works 1");
  EXPECT_FALSE(library->requests[2].search);
  // The excluding listing is a plain one that carries ids to leave out. This fixture puts no work
  // on a shelf, so it carries none.
  EXPECT_TRUE(library->requests[2].excluded.empty());
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AFailureIsReportedAndTheSamePageIsAskedAgain) {
  auto session = make();
  page(session);
  // Fails one reply only. Set after the first page, it hits the second.
  library->failures = 1;
  page(session);
  page(session);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more 20", "fail", "more 20"}));
  ASSERT_EQ(library->requests.size(), 3u);
  EXPECT_EQ(library->requests[1].start, 20u);
  // A failed page adds nothing to the loaded works, so the retry starts at 20 again. Moving on to
  // 40 would leave a gap of 20 works.
  EXPECT_EQ(library->requests[2].start, 20u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AReplyAfterTheSessionWentCallsNobody) {
  auto session = make();
  session->loadMore();
  // The request is still out when the test lets go of the session. The delegate lives on, so a
  // stray callback would be recorded here.
  session.reset();
  pumpMainUntilIdle();
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AReplyThatIsNotAListIsAFailure) {
  // A dictionary where the list should be. Taken for an empty page it would report a finish and
  // hide the error.
  library->reply = Value::dictionary({{"id", 1}});
  auto session = make();
  page(session);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"fail"}));
  EXPECT_FALSE(session->isReady());
  EXPECT_EQ(session->numberOfLoadedPublications(), 0u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, TheCountHeaderIsReadOnce) {
  // A missing, empty or non-numeric header reads as 0, and spaces around the digits are skipped.
  // "-1" and 18446744073709551615 share a result because -1 wrapped to 64 unsigned bits is that
  // same number, 2^64 - 1.
  struct Case {
    const char* header;  // nullptr: none sent
    uint64_t expected;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 0},
      {"45", 45},
      {" 45 ", 45},
      {"-1", LXPurchasedPublicationsLoadingSession::kUnknownCount},
      {"18446744073709551615", LXPurchasedPublicationsLoadingSession::kUnknownCount},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LXPurchasedPublicationsLoadingSession::countFromHeader(c.header ? c.header : "", c.header != nullptr),
              c.expected)
        << (c.header ? c.header : "(none)");

  // The first reply decides; later headers are ignored.
  auto session = make();
  page(session);
  library->header = "3";
  page(session);
  EXPECT_EQ(session->numberOfExpectedPublications(), 45u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AMissingCountEndsTheListingAfterThePage) {
  // No header reads as a count of 0, so the first 20 works already meet it, although the library
  // holds 45.
  library->omitHeader = true;
  auto session = make();
  page(session);
  EXPECT_TRUE(session->isFinished());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finish 20"}));
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AnUnknownCountWaitsForTheNextHeader) {
  library->header = "-1";
  auto session = make();
  page(session);
  EXPECT_FALSE(session->isReady());
  // Lets the fake send its own count again. The first page was kept while the count was unknown,
  // so the second brings the total to 40.
  library->header.reset();
  page(session);
  EXPECT_TRUE(session->isReady());
  EXPECT_EQ(session->numberOfLoadedPublications(), 40u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, AServerThatCountsMoreThanItListsEndsWithItsFirstEmptyPage) {
  library->header = "999999999999";
  auto session = make();
  for (int i = 0; i < 10; ++i) page(session);
  EXPECT_TRUE(session->isFinished());
  // Three pages bring all 45 works, far below the claimed count, and the short page of 5 does not
  // end the listing. The empty fourth does, and the six asks after it send nothing.
  EXPECT_EQ(library->requests.size(), 4u);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more 20", "more 20", "more 5", "finish 0"}));
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, NoListingGoesBeyondTheCap) {
  library->count = 100100;
  library->pageSize = 60000;
  auto session = make();
  for (int i = 0; i < 4; ++i) page(session);
  EXPECT_TRUE(session->isFinished());
  // The first page of 60000 leaves room and the second fills the list up to the cap. The session
  // is then finished, so the third and fourth asks send nothing.
  EXPECT_EQ(session->numberOfLoadedPublications(), LXPurchasedPublicationsLoadingSession::kMaximumNumberOfPublications);
  EXPECT_EQ(library->requests.size(), 2u);
}

TEST_F(LXPurchasedPublicationsLoadingSessionTest, TenThousandWorksTakeFiveHundredPagesEachAskedOnce) {
  library->count = 10000;
  auto session = make();
  while (!session->isFinished()) page(session);
  ASSERT_EQ(library->requests.size(), 500u);
  // 10000 works at 20 a page make 500 requests, starting at 0, 20 and so on up to 9980. A repeated
  // or skipped page would break the sequence.
  for (size_t i = 0; i < library->requests.size(); ++i) ASSERT_EQ(library->requests[i].start, i * 20);
  EXPECT_EQ(session->numberOfLoadedPublications(), 10000u);
}

// The excluding listing reads the signed-in user's real shelf.
class LXPurchasedExcludingListingTest : public SignedInTest {};

TEST_F(LXPurchasedExcludingListingTest, OnlyWorksDownloadedOrOnTheirWayAreExcludedAndTheShelfIsReadOnce) {
  auto shelf = context->shelfManager();
  ASSERT_TRUE(shelf);
  // Paused and failed works first, so that no download starts for them.
  for (uint64_t state : {3, 4, 0}) {
    // The id carries the state: 903, 904 and 900. An id in a request thus tells which state let it
    // in.
    auto item = shelf->addItemWithPublicationID(900 + state);
    ASSERT_TRUE(item);
    item->setState(state);
    ASSERT_TRUE(shelf->updateItem(item));
  }
  auto library = std::make_shared<FakeLibrary>();
  auto delegate = std::make_shared<RecordingSessionDelegate>();
  auto session = LXPurchasedPublicationsLoadingSession::initWithDelegate(
      delegate, std::string(LXMyPublicationsExcludingLocalPublicationsSearchPattern), library->requestsInterface());
  // 900 leaves the shelf after the session was made but before its first request. Both requests
  // still name it, so the ids are collected at creation and not for each page.
  shelf->removeItemWithPublicationID(900);
  session->loadMore();
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->calls.empty(); }));
  session->loadMore();
  ASSERT_TRUE(pumpMainUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_EQ(library->requests.size(), 2u);
  for (const auto& request : library->requests) EXPECT_EQ(request.excluded, (std::vector<uint64_t>{900}));
}

}  // namespace

namespace {

// The publisher on loopback with 45 works owned by the reader, signed in on
// the shared context: the session's requests as the app sends them.
TEST(LXPurchasedPublicationsLoadingSessionServerTest, ThePublishersLibraryComesInPagesOfTwentyWithItsCount) {
  ScopedAppHome home;
  PublisherServerOptions options;
  options.librarySize = 45;
  std::string error;
  auto server = PublisherServer::start(options, &error);
  ASSERT_TRUE(server) << error;
  auto session = LXAPISession::initWithUDID(
      "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()),
      LXMemoryAPISessionStorage::init());
  bool signedIn = false;
  // No failure handler is passed, so a refused sign-in shows up as the wait below giving up.
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
  auto context = LXAppContext::sharedContext();
  context->setApiSession(session);
  pumpMainUntilIdle();

  auto delegate = std::make_shared<RecordingSessionDelegate>();
  // Made without a requests interface, the session goes through the shared context, which is why
  // the signed-in API session was installed first.
  auto loading = LXPurchasedPublicationsLoadingSession::initWithDelegate(delegate);
  for (int i = 0; i < 4; ++i) {
    loading->loadMore();
    ASSERT_TRUE(pumpMainUntil([&] { return !loading->isLoading(); }));
  }
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"more 20", "more 20", "finish 5"}));
  EXPECT_EQ(loading->numberOfExpectedPublications(), 45u);
  std::set<uint64_t> ids;
  for (const Value& works : loading->publications()) ids.insert(works["id"].asUInt64());
  // A set drops repeated ids, so 45 left over means that no two pages overlapped.
  EXPECT_EQ(ids.size(), 45u);

  // The pattern's case differs from that of the titles, so the hits below also show that the
  // search ignores case.
  auto search = LXPurchasedPublicationsLoadingSession::initWithDelegate(delegate, std::string("owned BOOK 1"));
  search->loadMore();
  ASSERT_TRUE(pumpMainUntil([&] { return !search->isLoading(); }));
  // "Owned book 1" and "Owned book 10" to "Owned book 19".
  EXPECT_EQ(search->numberOfExpectedPublications(), 11u);
  for (const Value& works : search->publications()) EXPECT_EQ(works["title"].string().rfind("Owned book 1", 0), 0u);

  // The shared context outlives this test and the server does not, so the API session is taken off
  // it while the server still runs.
  context->setApiSession(nullptr);
  pumpMainUntilIdle();
}

}  // namespace
