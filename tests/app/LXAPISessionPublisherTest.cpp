/*
 * Runs a session with in-memory storage against a publisher server on the same machine and judges
 * it from both ends: by what its callbacks report and by what the server logged. SetUp starts the
 * server first, because the session's environment needs its base URL. Callbacks arrive while the
 * main queue is pumped, so a test pumps until a flag set by one of them turns true. Both tests
 * sign in as the same reader before they ask for anything else.
 */
#include <gtest/gtest.h>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// The session against the publisher server as `qor serve` runs it.
class LXAPISessionPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    // A fatal failure here ends SetUp and keeps the test body from running, so no test meets a
    // null server or session.
    ASSERT_TRUE(server) << error;
    session = LXAPISession::initWithUDID("udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()),
                                         LXMemoryAPISessionStorage::init());
  }

  // The reply of a GET, or the failure's status as {"failed": status}.
  Value get(const std::string& path) {
    Value result;
    bool done = false;
    session->GET(
        path, Value(),
        [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          result = reply;
          done = true;
        },
        [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>& response, const Value&) {
          // A failure without a response gives status 0, so {"failed": 0} means that no answer
          // came and {"failed": 400} that the server refused. After a success "failed" reads as
          // null, which is how callers tell the two apart.
          result = Value::dictionary({{"failed", response ? response->statusCode() : 0}});
          done = true;
        });
    EXPECT_TRUE(pumpMainUntil([&] { return done; })) << path;
    return result;
  }

  ScopedAppHome home;
  std::unique_ptr<PublisherServer> server;
  Ref<LXAPISession> session;
};

TEST_F(LXAPISessionPublisherTest, SignInRefreshAndWithdrawal) {
  bool signedIn = false;
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
  EXPECT_EQ(session->userID(), 1001u);
  EXPECT_TRUE(get("people")["failed"].isNull());

  // An expired access token is refreshed once and the request answered.
  server->expireAccessTokens();
  EXPECT_TRUE(get("people")["failed"].isNull());
  auto log = server->requests();
  // The body is matched along with the path, so a token request with another grant does not count
  // as a refresh.
  size_t refreshes = 0;
  for (const auto& request : log)
    refreshes += request.path == "/service/auth2/token" && request.body.find("grant_type=refresh_token") != std::string::npos;
  EXPECT_EQ(refreshes, 1u);
  EXPECT_EQ(log.back().path, "/api/v2/people");
  EXPECT_EQ(log.back().status, 200);

  // A withdrawn authorisation expires the session before the failure.
  std::vector<std::string> events;
  NSNotificationCenter::defaultCenter()->addObserver(this, [&](const Ref<NSNotification>& note) {
    if (note->name() == LXAPISessionDidExpireNotification) events.push_back("expired");
  });
  server->revokeUser(1001);
  EXPECT_EQ(get("people")["failed"].asInt64(), 400);
  // The observer writes into the local vector by reference, so it has to go before the test
  // returns.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  EXPECT_EQ(events, std::vector<std::string>{"expired"});
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);

  // The sign-in carried this password. Searching the whole log, first request included, shows that
  // no logged body holds it as plain text.
  for (const auto& request : server->requests()) EXPECT_EQ(request.body.find("fixture-pass-1"), std::string::npos);
}

TEST_F(LXAPISessionPublisherTest, WorksRequestsKeepTheirRepliesAsLongAsTheyMay) {
  bool signedIn = false;
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
  using Call = Ref<LXAPITask> (LXAPISession::*)(uint64_t, LXAPITask::Success, LXAPITask::Failure);
  // Each call is made twice on the same session. One request means that the second call was
  // answered from the cache, two that the reply was not kept.
  struct Case {
    const char* path;
    Call call;
    size_t requestsForTwoCalls;
  } cases[] = {
      {"/api/v2/works/1", &LXAPISession::getWorksProfileWithID, 1},
      {"/api/v2/works/1/packages_etag", &LXAPISession::getWorksEtagsWithID, 2},
      {"/api/v2/works/1/sales", &LXAPISession::getWorksPurchaseInfomationWithID, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (int i = 0; i < 2; ++i) {
      bool answered = false;
      Value reply;
      ((*session).*c.call)(
          1, [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& value) {
            reply = value;
            answered = true;
          },
          [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
            answered = true;
          });
      ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
      EXPECT_FALSE(reply.isNull());
    }
    size_t sent = 0;
    // The comparison adds 0 or 1. It takes the whole path, so works/1 does not also count
    // works/1/sales.
    for (const auto& request : server->requests()) sent += request.path == c.path;
    EXPECT_EQ(sent, c.requestsForTwoCalls);
  }
  EXPECT_TRUE(session->cache()->objectForKey("works/1").has_value());
  EXPECT_TRUE(session->cache()->objectForKey("works/1/sales").has_value());
  EXPECT_FALSE(session->cache()->objectForKey("works/1/packages_etag").has_value());
}

}  // namespace
