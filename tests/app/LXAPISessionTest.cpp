/*
 * Drives an LXAPISession against an HTTP server on the loopback interface and checks three things:
 * what the server logged, what the callbacks received and which expiry notifications were posted.
 * A typical test signs in through the password grant, prepares the server's next answers, sends a
 * request and pumps the main queue until a callback has filled a RequestOutcome. Notifications and
 * labelled callbacks append to one shared list, so their relative order can be compared. Server
 * replies, routes and storage faults have to be set up before the request they are meant for. The
 * later tests swap the in-memory storage for the persistent one and put it, or the key store, on a
 * disk that is full, read-only or held by another opener.
 */
#include "app/LXAPISession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "app/LXHTTPHeaderFields.h"
#include "app/LXKeychain.h"
#include "app/LXLevelDB.h"
#include "app/LXPersistantAPISessionStorage.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecTrust.h"
#include "tests/app/APITestServer.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

namespace {

// What a request's callbacks received.
struct RequestOutcome {
  // Set by either callback in the same assignment as the other fields, so a test that has waited
  // for it can read the rest.
  bool done = false;
  bool succeeded = false;
  // Null when the session refuses a request without making a task, as it does when it has no
  // token.
  Ref<LXAPITask> task;
  // Null does not imply success: requests parked behind a refresh that fails on the user id end in
  // the failure callback with no error at all. Check succeeded first.
  Ref<NSError> error;
  // Null for a reply served from the cache, which is how the cache test tells a cached reply from
  // a fetched one.
  Ref<NSHTTPURLResponse> response;
  Value reply;
};

// Signs in with the fixture account; the error, or nullptr on success.
Ref<NSError> signInWithFixtureAccount(const Ref<LXAPISession>& session) {
  Ref<NSError> error;
  bool done = false;
  session->authenticateWithUsername(APITestServer::kUser, APITestServer::kPassword, [&](const Value&) { done = true; },
                                    [&](const Ref<NSError>& e) {
                                      error = e;
                                      done = true;
                                    });
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so compile
  // only in functions returning void. The same holds for the other helpers here that return
  // something.
  EXPECT_TRUE(pumpMainUntil([&] { return done; }));
  return error;
}

// gtest builds a new fixture for each test, so the home, the server with its request log and the
// event list all start fresh. Members are destroyed in reverse order, so the server goes before
// the home.
class LXAPISessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered without a name, so the block filters by name itself. An expiry for reason 1 is
    // recorded as "APISessionWillExpire 1" followed by "APISessionDidExpire 1".
    NSNotificationCenter::defaultCenter()->addObserver(this, [this](const Ref<NSNotification>& note) {
      if (note->name() == LXAPISessionWillExpireNotification || note->name() == LXAPISessionDidExpireNotification)
        events.push_back(note->name() + " " + std::to_string(note->userInfo()["reason"].asUInt64()));
    });
  }
  // The notification center outlives the fixture and the block captures this, so leaving it
  // registered would let a later test's notification write into a destroyed event list.
  void TearDown() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }

  // Without an argument the session gets its own empty in-memory storage and so starts signed out.
  // Tests pass a storage when they want to prepare it or look into it afterwards.
  Ref<LXAPISession> makeSession(Ref<LXAPISessionStorage> storage = nullptr) {
    return LXAPISession::initWithUDID(kUDID, server.env(), storage ? storage : LXMemoryAPISessionStorage::init());
  }
  // A session signed in with the fixture account.
  Ref<LXAPISession> signedIn() {
    // Goes through the real sign-in and does not fill the storage by hand, so the server's log
    // holds a token request before the first API request of the test.
    auto session = makeSession();
    EXPECT_EQ(signInWithFixtureAccount(session), nullptr);
    EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
    return session;
  }
  // Callbacks that fill `outcome`.
  LXAPITask::Success succeed(const std::shared_ptr<RequestOutcome>& outcome, const std::string& label = "") {
    // The outcome is held by shared pointer, so a callback that arrives after its test has stopped
    // waiting still has somewhere to write. The label is copied for the same reason.
    return [this, outcome, label](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
      *outcome = {true, true, task, nullptr, response, reply};
      if (!label.empty()) events.push_back("success " + label);
    };
  }
  // Keeps the response and the reply as well as the error, since a refusal such as a 400 with
  // {"code":106} reaches the failure callback with its body, and tests read the code from there.
  LXAPITask::Failure fail(const std::shared_ptr<RequestOutcome>& outcome, const std::string& label = "") {
    return [this, outcome, label](const Ref<LXAPITask>& task, const Ref<NSError>& error,
                                  const Ref<NSHTTPURLResponse>& response, const Value& reply) {
      *outcome = {true, false, task, error, response, reply};
      if (!label.empty()) events.push_back("failure " + label);
    };
  }
  // Sends one request and returns once a callback has run. If the wait gives up, the failure is
  // recorded with the path and the outcome comes back with done still false.
  std::shared_ptr<RequestOutcome> get(const Ref<LXAPISession>& session, const std::string& path) {
    auto outcome = std::make_shared<RequestOutcome>();
    session->GET(path, Value(), succeed(outcome), fail(outcome));
    EXPECT_TRUE(pumpMainUntil([&] { return outcome->done; })) << path;
    return outcome;
  }

  // Compared with the X-UDID header, which is expected on API requests, on the sign-in and on the
  // anonymous registration alike.
  static constexpr const char* kUDID = "0123456789abcdef0123456789abcdef01234567";
  ScopedAppHome home;
  APITestServer server;
  // Written by the notification block and by callbacks with a label. Tests that reuse the fixture
  // for several cases clear it before each case.
  std::vector<std::string> events;
};

TEST_F(LXAPISessionTest, RequestHeadersAtTheServer) {
  auto session = signedIn();
  auto outcome = get(session, "people");
  ASSERT_TRUE(outcome->succeeded);
  EXPECT_EQ(outcome->reply["path"].string(), "/api/v2/people");

  auto api = server.requestsTo("/api/v2/people").back();
  // regex_match has to cover the whole header, so extra text at either end fails. "iPhone7,2
  // (iOS/8.1); Qor-iOS 0.1 build 1" would match.
  EXPECT_TRUE(std::regex_match(api.header("User-Agent"),
                               std::regex(R"([A-Za-z]+[0-9]+,[0-9]+ \(iOS/[0-9.]+\); Qor-iOS 0\.1 build 1)")))
      << api.header("User-Agent");
  EXPECT_EQ(api.header("User-Agent"), LXHTTPHeaderFields::userAgent());
  EXPECT_EQ(api.header("X-Apple-Mobile-Profile"), "appstore");
  EXPECT_EQ(api.header("Content-Type"), "application/json");
  EXPECT_EQ(api.header("X-UDID"), kUDID);
  EXPECT_EQ(api.header("Host"), "127.0.0.1:" + std::to_string(server.loopback().port()));
  // The bearer is compared with the token the server holds now, so it has to be the one granted by
  // the sign-in in this test.
  EXPECT_EQ(api.header("Authorization"), "Bearer " + server.accessToken());

  auto signIn = server.requestsTo("/service/auth2/token").back();
  EXPECT_EQ(signIn.header("User-Agent"), LXHTTPHeaderFields::userAgent());
  EXPECT_EQ(signIn.header("X-UDID"), kUDID);
  // The sign-in is what obtains the token, so it carries no bearer. The client is identified in
  // the form body instead.
  EXPECT_EQ(signIn.header("Authorization"), "");
  EXPECT_EQ(signIn.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_NE(signIn.body.find("client_id=" + std::string(LXEnvProduction::kDefaultClientID)), std::string::npos);
  EXPECT_NE(signIn.body.find("client_secret="), std::string::npos);
  EXPECT_NE(signIn.body.find("grant_type=password"), std::string::npos);
}

// Every request names the app's language, so that the server's refusals read
// in it: Chinese first in the Chinese app, English alone in the English one.
TEST_F(LXAPISessionTest, RequestsAskForTheAppsLanguage) {
  struct Case {
    const char* locale;
    const char* first;
  } const cases[] = {{"zh_CN.UTF-8", "zh-Hans"}, {"en_US.UTF-8", "en"}};
  for (const Case& c : cases) {
    // Lives for one iteration and is set before the session is made, so both the sign-in and the
    // API request are sent under this language.
    ScopedMainBundleLanguage language(c.locale);
    auto outcome = get(signedIn(), "people");
    ASSERT_TRUE(outcome->succeeded) << c.locale;
    // The API request and the token request are both checked, because signedIn() produces the one
    // and get() the other.
    for (const char* path : {"/api/v2/people", "/service/auth2/token"}) {
      const std::string asked = server.requestsTo(path).back().header("Accept-Language");
      // Compares the first language only: "zh-Hans,en;q=0.5" is cut to "zh-Hans". With no comma,
      // find returns npos and substr keeps the whole header.
      EXPECT_EQ(asked.substr(0, asked.find(',')), c.first) << c.locale << " " << path << ": " << asked;
    }
  }
}

TEST_F(LXAPISessionTest, TheReadingHostIsNamedInTheHostHeader) {
  // The main host is where the connection goes, the reading host is only a name. The latter needs
  // no address, as nothing connects to it.
  Value settings = Value::dictionary({{"Scheme", "http"},
                                      {"MainHost", "127.0.0.1:" + std::to_string(server.loopback().port())},
                                      {"ReadingHost", "read.example.test"}});
  auto env = std::make_shared<LXEnvProduction>(settings, "");
  auto storage = LXMemoryAPISessionStorage::init();
  // Signed in by hand, without the server. The user id is needed beside the token, since a session
  // created over a token without a user expires at once.
  storage->setActive(true);
  storage->setUserID(APITestServer::kUserID);
  storage->setAccessToken("stale");
  auto session = LXAPISession::initWithUDID(kUDID, env, storage);
  get(session, "people");
  // The outcome of the request is of no interest, only how it arrived: the server listens at the
  // main host's address, yet the header names the reading host.
  EXPECT_EQ(server.requestsTo("/api/v2/people").back().header("Host"), "read.example.test");
  EXPECT_EQ(env->APIAnonymousAuthURL()->absoluteString(), "http://read.example.test/api/v2/account/register_device");
}

// Uses no fixture because each case needs a server with its own certificate. The certificate is
// checked against the host connected to, while the Host header carries the reading host, so a
// certificate for the reading host has to be refused.
TEST(LXAPISessionTLS, TheCertificateMustNameTheMainHostWhileHostNamesTheReadingHost) {
  ScopedAppHome home;
  TempDir dir;
  TestCertificateAuthority authority(dir.path());
  // Makes certificates signed by the test's own authority acceptable for the whole process, so
  // that in the refused case the name is what is wrong and not the issuer.
  SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
  struct Case {
    const char* what;
    const char* certificateName;
    bool succeeds;
  } cases[] = {
      {"a certificate for the main host", "localhost", true},
      {"a certificate for another name", "read.example.test", false},
  };
  for (const auto& c : cases) {
    APITestServer server(std::make_unique<LoopbackServer>(authority.leafFor(c.certificateName)));
    Value settings = Value::dictionary({{"Scheme", "https"},
                                        {"MainHost", "localhost:" + std::to_string(server.loopback().port())},
                                        {"ReadingHost", "read.example.test"}});
    auto session = LXAPISession::initWithUDID("udid", std::make_shared<LXEnvProduction>(settings, ""),
                                              LXMemoryAPISessionStorage::init());
    Ref<NSError> error = signInWithFixtureAccount(session);
    // The refusal falls in the TLS handshake, before any HTTP is sent, which is why the server
    // counts no requests. The session wraps the cause, so the certificate error is found one level
    // down.
    if (!c.succeeds) {
      ASSERT_NE(error, nullptr) << c.what;
      ASSERT_NE(error->underlyingError(), nullptr) << c.what;
      EXPECT_EQ(error->underlyingError()->code(), NSURLErrorServerCertificateUntrusted) << c.what;
      EXPECT_EQ(server.loopback().requestCount(), 0u) << c.what;
      continue;
    }
    ASSERT_EQ(error, nullptr) << c.what;
    bool fetched = false;
    // The generic lambda takes whatever arguments the success callback has. The failure callback
    // is null, so a failed request shows as the wait running out.
    session->GET("people", Value(), [&](auto&&...) { fetched = true; }, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return fetched; })) << c.what;
    EXPECT_EQ(server.requestsTo("/api/v2/people").back().header("Host"), "read.example.test");
  }
  // The anchors belong to the process, so they are taken out again to keep later tests from
  // accepting this authority.
  SecTrustRemoveProcessAnchorCertificates();
}

TEST_F(LXAPISessionTest, AnonymousRegistrationSendsTheClientAsJSON) {
  auto session = makeSession();
  Value reply;
  session->authenticateAnonymousWithSucess([&](const Value& r) { reply = r; }, nullptr);
  // The reply itself is the signal that the call has finished, as a granted registration gives a
  // non-null value. A failure has no callback here and ends in the wait giving up.
  ASSERT_TRUE(pumpMainUntil([&] { return !reply.isNull(); }));
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
  EXPECT_EQ(session->userID(), 7u);
  auto logged = server.requestsTo("/api/v2/account/register_device").back();
  auto body = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(logged.body)));
  // Guards the dereferences below: a body that is not JSON yields no object.
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["key"].string(), LXEnvProduction::kDefaultClientID);
  EXPECT_FALSE((*body)["secret"].string().empty());
  EXPECT_TRUE((*body)["captcha_id"].isNull());
  EXPECT_EQ(logged.header("Content-Type"), "application/json");
  EXPECT_EQ(logged.header("Authorization"), "");
  EXPECT_EQ(logged.header("X-UDID"), kUDID);
}

TEST_F(LXAPISessionTest, WithoutATokenRequestsAreRefusedOnALaterTurn) {
  auto session = makeSession();
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
  auto outcome = std::make_shared<RequestOutcome>();
  // A refused request gives back no task, but the caller still hears of it through the failure
  // callback.
  EXPECT_EQ(session->GET("people", Value(), succeed(outcome), fail(outcome)), nullptr);
  // Nothing has pumped the main queue yet, so a callback that had run by now would have run inside
  // GET itself. Callers rely on GET returning before their callbacks start.
  EXPECT_FALSE(outcome->done);
  ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_EQ(outcome->task, nullptr);
  ASSERT_NE(outcome->error, nullptr);
  EXPECT_EQ(outcome->error->domain(), LXAPISessionErrorDomain);
  // Code 1 of this domain is the refusal for want of authorisation. A sign-in on a session already
  // authorised gives code 2.
  EXPECT_EQ(outcome->error->code(), 1);
  EXPECT_EQ(server.requestsTo("/api/v2/people").size(), 0u);
}

TEST_F(LXAPISessionTest, ATokenWithoutAUserExpiresAtCreation) {
  auto storage = LXMemoryAPISessionStorage::init();
  // A token with no user id beside it. The session cannot say whose token it is, so it expires
  // during creation and clears the storage.
  storage->setAccessToken("orphan");
  auto session = makeSession(storage);
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
  // Both notifications have been posted by the time creation returns, with no pumping in between,
  // and the "will" comes before the "did".
  EXPECT_EQ(events, (std::vector<std::string>{"APISessionWillExpire 1", "APISessionDidExpire 1"}));
  EXPECT_FALSE(storage->isActive());
  EXPECT_EQ(storage->accessToken(), std::nullopt);
}

TEST_F(LXAPISessionTest, SignInWhileAuthorisedIsRefused) {
  auto session = signedIn();
  // The second sign-in must leave the first one alone: the error comes back and the status stays
  // authorised.
  auto error = signInWithFixtureAccount(session);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), LXAPISessionErrorDomain);
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
}

// The server's code is passed on only from a 400 and only inside a range: 120 survives, 99 and 128
// become 0, and the same 120 in a 500 becomes 0 too. A 200 lacking the user id or the token counts
// as a failure. After each failure the storage must be inactive and hold no token.
TEST_F(LXAPISessionTest, FailedSignInsCarryTheServersCode) {
  struct Case {
    const char* what;
    int status;
    const char* body;
    int64_t code;
  } cases[] = {
      {"400 with a code in range", 400, R"({"code":120})", 120},
      {"400 with a code below the range", 400, R"({"code":99})", 0},
      {"400 with a code above the range", 400, R"({"code":128})", 0},
      {"a server error", 500, R"({"code":120})", 0},
      {"success without a user id", 200, R"({"access_token":"a","refresh_token":"r"})", 0},
      {"success without a token", 200, R"({"halvik_user_id":5})", 0},
  };
  for (const auto& c : cases) {
    auto storage = LXMemoryAPISessionStorage::init();
    auto session = makeSession(storage);
    // Queued before the sign-in, so that the token endpoint gives this answer to it.
    server.scriptToken({c.status, c.body});
    auto error = signInWithFixtureAccount(session);
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(error->domain(), LXAPISessionOAuthErrorDomain) << c.what;
    EXPECT_EQ(error->code(), c.code) << c.what;
    EXPECT_EQ(session->status(), LXAPISessionStatusExpired) << c.what;
    EXPECT_FALSE(storage->isActive()) << c.what;
    EXPECT_EQ(storage->accessToken(), std::nullopt) << c.what;
  }
}

TEST_F(LXAPISessionTest, TwoExpiredRepliesOfOneAgeRefreshOnceAndResendInOrder) {
  auto session = signedIn();
  // Copied now, because the refresh replaces the server's token and the first sending is checked
  // against this one below.
  std::string oldToken = server.accessToken();
  int64_t age = session->age();
  server.expireAccessToken();
  auto first = std::make_shared<RequestOutcome>();
  auto second = std::make_shared<RequestOutcome>();
  // Both requests are made before the queue is pumped, so they carry the same old token and the
  // same session age, and both are answered as expired.
  session->GET("people", Value(), succeed(first, "first"), fail(first, "first"));
  session->GET("works/7", Value(), succeed(second, "second"), fail(second, "second"));
  ASSERT_TRUE(pumpMainUntil([&] { return first->done && second->done; }));
  EXPECT_TRUE(first->succeeded);
  EXPECT_TRUE(second->succeeded);
  // Two expired replies, one refresh. The age is what makes this possible: it goes up by one with
  // a refresh, so the session can tell that the second reply belongs to the token already being
  // replaced.
  EXPECT_EQ(server.refreshCount(), 1);
  EXPECT_EQ(session->age(), age + 1);
  // The task keeps the age it was made at, even though it was sent again with the newer token.
  EXPECT_EQ(first->task->sessionAge(), age);
  EXPECT_EQ(first->reply["authorization"].string(), "Bearer " + server.accessToken());
  EXPECT_NE(server.accessToken(), oldToken);
  // Each was sent twice: with the old token, then once with the new one.
  for (const char* path : {"/api/v2/people", "/api/v2/works/7"}) {
    auto sent = server.requestsTo(path);
    ASSERT_EQ(sent.size(), 2u) << path;
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + oldToken) << path;
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + server.accessToken()) << path;
  }
}

TEST_F(LXAPISessionTest, RequestsMadeDuringARefreshWaitForTheNewToken) {
  auto session = signedIn();
  // Has to come before the request: the refresh must hang at the server for the session to be seen
  // in its refreshing state.
  server.holdRefresh();
  server.expireAccessToken();
  auto first = std::make_shared<RequestOutcome>();
  session->GET("people", Value(), succeed(first), fail(first));
  // By now the first request has been answered as expired and the refresh is under way, which is
  // the state the next two requests have to meet.
  ASSERT_TRUE(pumpMainUntil([&] { return session->status() == LXAPISessionStatusRefreshing; }));
  auto second = std::make_shared<RequestOutcome>();
  auto third = std::make_shared<RequestOutcome>();
  // While refreshing, a request does get a task, unlike on an expired session, where GET returns
  // null.
  EXPECT_NE(session->GET("works/7", Value(), succeed(second), fail(second)), nullptr);
  EXPECT_NE(session->GET("other", Value(), succeed(third), fail(third)), nullptr);
  EXPECT_TRUE(server.requestsTo("/api/v2/works/7").empty()) << "queued, not sent";
  server.releaseRefresh();
  ASSERT_TRUE(pumpMainUntil([&] { return first->done && second->done && third->done; }));
  EXPECT_TRUE(first->succeeded && second->succeeded && third->succeeded);
  for (const char* path : {"/api/v2/works/7", "/api/v2/other"}) {
    auto sent = server.requestsTo(path);
    // Sent once, so it never went out with the old token. A request sent at once would have been
    // refused and sent again, giving two.
    ASSERT_EQ(sent.size(), 1u) << path;
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + server.accessToken()) << path;
  }
  EXPECT_EQ(server.refreshCount(), 1);
}

TEST_F(LXAPISessionTest, AnExpiredReplyOlderThanTheLastRefreshIsResentWithoutRefreshing) {
  auto session = signedIn();
  auto old = std::make_shared<RequestOutcome>();
  // Built but not started, so that it takes the session's age from before the refresh. It is
  // started further down, when the session is one refresh ahead.
  auto task = session->apiTaskWithMethod("GET", "other", Value(), {}, succeed(old), fail(old), false);
  // A refresh happens first.
  server.expireAccessToken();
  ASSERT_TRUE(get(session, "people")->succeeded);
  ASSERT_EQ(server.refreshCount(), 1);
  // The older task is answered 106 once.
  server.script({400, R"({"code":106})"});
  session->startTask(task);
  ASSERT_TRUE(pumpMainUntil([&] { return old->done; }));
  EXPECT_TRUE(old->succeeded);
  // Still the one refresh from above. The task is one age behind the session, so its expired reply
  // says nothing about the current token and it is simply sent again.
  EXPECT_EQ(server.refreshCount(), 1);
  EXPECT_EQ(server.requestsTo("/api/v2/other").size(), 2u);
}

TEST_F(LXAPISessionTest, ATokenThatKeepsExpiringEndsInTheFailureCallback) {
  auto session = signedIn();
  // The server answers this path with 106 however new the token is. The first 106 brings the
  // refresh and a resend, the second a resend alone because the task still has the older age, and
  // the third goes to the failure callback: three requests, one refresh. Without such an end the
  // request would go round for ever.
  auto outcome = get(session, "again");
  EXPECT_FALSE(outcome->succeeded);
  ASSERT_NE(outcome->error, nullptr);
  EXPECT_EQ(outcome->response->statusCode(), 400);
  EXPECT_EQ(outcome->reply["code"].asInt64(), 106);
  EXPECT_EQ(server.refreshCount(), 1);
  EXPECT_EQ(server.requestsTo("/api/v2/again").size(), 3u) << "the request and two resends";
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
}

TEST_F(LXAPISessionTest, ARefreshNamingAnotherUserExpiresAndFailsTheParkedRequests) {
  auto session = signedIn();
  // The refresh will be granted, but for a user other than the one signed in. Taking its token
  // would let one user's session go on as another's.
  server.setRefreshUserID(99);
  server.expireAccessToken();
  auto outcome = get(session, "people");
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_NE(outcome->task, nullptr);
  // The request is failed by the expiry and not by a reply of its own, so the callback gets its
  // task and neither error nor response.
  EXPECT_EQ(outcome->error, nullptr);
  EXPECT_EQ(outcome->response, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"APISessionWillExpire 1", "APISessionDidExpire 1"}));
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
  EXPECT_EQ(session->storage()->accessToken(), std::nullopt);
}

TEST_F(LXAPISessionTest, WithdrawnAuthorisationExpiresBeforeTheFailure) {
  for (const char* code : {"103", "123"}) {
    // The earlier code left its events behind. Each code also needs a newly signed-in session,
    // since the previous one has expired.
    events.clear();
    auto session = signedIn();
    server.script({400, std::string(R"({"code":)") + code + "}"});
    auto outcome = std::make_shared<RequestOutcome>();
    // Labelled, so that the failure lands in the same list as the notifications. By the time a
    // caller hears of the failure, both notifications are out.
    session->GET("people", Value(), succeed(outcome, "request"), fail(outcome, "request"));
    ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
    EXPECT_EQ(events, (std::vector<std::string>{"APISessionWillExpire 1", "APISessionDidExpire 1", "failure request"}))
        << code;
    EXPECT_NE(outcome->error, nullptr);
    EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
  }
}

// The API redirects to another origin, which differs by host or by port only, and that origin
// answers with codes that would expire or refresh the session if the API itself had sent them. The
// session must ignore them all, and must reject a plausible 200 as well.
TEST_F(LXAPISessionTest, AReplyFromAnotherOriginIsAFailedRequestAndNoVerdictOnTheSession) {
  // 127.0.0.2 stands for another host, another port on 127.0.0.1 for another service of the same host.
  LoopbackServer elsewhere("127.0.0.2");
  LoopbackServer otherPort;
  struct Case {
    const char* what;
    LoopbackServer& server;
    int status;
    const char* body;
  } cases[] = {
      {"another host withdrawing the authorisation", elsewhere, 400, R"({"code":103})"},
      {"another host saying the token is gone", elsewhere, 400, R"({"code":123})"},
      {"another host saying the token expired", elsewhere, 400, R"({"code":106})"},
      {"another port withdrawing the authorisation", otherPort, 400, R"({"code":103})"},
      {"another host answering for the API", elsewhere, 200, R"({"id":43,"name":"someone else"})"},
  };
  // One session serves all the cases, because none of them may change it. A case that did would
  // show in the next one too.
  auto session = signedIn();
  const std::string accessToken = server.accessToken();
  for (const Case& c : cases) {
    events.clear();
    c.server.respond("/api/v2/people", c.status, c.body, "application/json");
    const std::string target = c.server.baseURL(&c.server == &elsewhere ? "127.0.0.2" : "127.0.0.1") + "/api/v2/people";
    // The target is captured by value, since the route stays installed after this iteration's
    // local string is gone. A new route replaces the one of the case before.
    server.loopback().route("/api/v2/people", [target](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", target);
    });
    // The servers are shared between cases and count all their requests, so the check is on the
    // increase: exactly one request followed the redirect.
    size_t asked = c.server.requestCount();
    auto outcome = get(session, "people");
    EXPECT_EQ(c.server.requestCount(), asked + 1) << c.what;
    // The redirect is followed, but the bearer is not handed to the other origin.
    EXPECT_EQ(c.server.requests().back().header("Authorization"), "") << c.what;
    EXPECT_FALSE(outcome->succeeded) << c.what;
    ASSERT_NE(outcome->error, nullptr) << c.what;
    // The caller sees a plain loading error with no response and no reply, so nothing the other
    // origin said reaches it.
    EXPECT_EQ(outcome->error->domain(), NSURLErrorDomain) << c.what;
    EXPECT_EQ(outcome->response, nullptr) << c.what;
    EXPECT_TRUE(outcome->reply.isNull()) << c.what;
    EXPECT_TRUE(events.empty()) << c.what;
    EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized) << c.what;
    EXPECT_EQ(session->storage()->accessToken(), accessToken) << c.what;
  }
  // The case answering 106 would have raised this if the reply had been taken for the API's.
  EXPECT_EQ(server.refreshCount(), 0);

  // The API's own word still counts.
  server.loopback().route("/api/v2/people", [](const httplib::Request&, httplib::Response& response) {
    response.status = 400;
    response.set_content(R"({"code":103})", "application/json");
  });
  // The same 103 as in the first case, now from the API's own origin, does expire the session.
  // Without this check the cases above would also pass if the code were ignored altogether.
  EXPECT_FALSE(get(session, "people")->succeeded);
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
}

TEST_F(LXAPISessionTest, AnEmptyJSONStringIsASuccessWithoutAReply) {
  auto session = signedIn();
  // The body is two quotation marks and a newline: valid JSON, but an empty string where an object
  // is expected. It becomes a null reply, while the response is present.
  server.script({200, "\"\"\n"});
  auto outcome = get(session, "people");
  EXPECT_TRUE(outcome->succeeded);
  EXPECT_TRUE(outcome->reply.isNull());
  EXPECT_NE(outcome->response, nullptr);
  // Not for a refused status.
  server.script({500, "\"\"\n"});
  outcome = get(session, "people");
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_EQ(outcome->response->statusCode(), 500);
}

TEST_F(LXAPISessionTest, CachedGetsFollowTheirPolicy) {
  // Time stands still until it is advanced, so entries cannot expire because the test runs slowly.
  ScopedManualClock clock;
  auto session = signedIn();
  auto cachedGet = [&](uint64_t policy, const char* path = "people") {
    auto outcome = std::make_shared<RequestOutcome>();
    // The path serves as the cache key too, and 300 is how long the entry lasts.
    session->GET(path, Value(), {}, succeed(outcome), fail(outcome), path, 300, policy);
    EXPECT_TRUE(pumpMainUntil([&] { return outcome->done; }));
    return outcome;
  };
  auto count = [&] { return server.requestsTo("/api/v2/people").size(); };

  // With nothing cached, this policy fails and does not fall back to the network. The error is the
  // task's own kind, not the session's or the loader's.
  auto none = cachedGet(LXAPICachePolicyCacheOnly);
  EXPECT_FALSE(none->succeeded);
  EXPECT_EQ(none->error->domain(), LXAPITaskErrorDomain);
  EXPECT_EQ(none->error->code(), 0);
  EXPECT_EQ(count(), 0u);

  // Finds no entry, so it asks the server, and the reply is stored for the two reads that follow.
  auto fetched = cachedGet(LXAPICachePolicyCacheElseNetwork);
  EXPECT_TRUE(fetched->succeeded);
  EXPECT_NE(fetched->response, nullptr);
  EXPECT_EQ(count(), 1u);

  // Both policies are served from the entry: the reply is there, the response is null and the
  // server's count stays at one.
  for (uint64_t policy : {LXAPICachePolicyCacheOnly, LXAPICachePolicyCacheElseNetwork}) {
    auto cached = cachedGet(policy);
    EXPECT_TRUE(cached->succeeded);
    EXPECT_EQ(cached->response, nullptr);
    EXPECT_EQ(cached->reply["path"].string(), "/api/v2/people");
  }
  EXPECT_EQ(count(), 1u);

  // Goes to the server although an entry that has not expired exists.
  auto network = cachedGet(LXAPICachePolicyNetworkOnly);
  EXPECT_NE(network->response, nullptr);
  EXPECT_EQ(count(), 2u);

  // An expired entry sends the request; its failure removes the entry.
  clock.clock().advance(301);
  // The clock now stands at 301 against the entry's 300, so the policy has to ask the server,
  // which gives this refusal. The old reply is not handed out in its place.
  server.script({500, "{}"});
  auto failed = cachedGet(LXAPICachePolicyCacheElseNetwork);
  EXPECT_FALSE(failed->succeeded);
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(session->cache()->objectForKey("people", true), std::nullopt);
}

TEST_F(LXAPISessionTest, ObsoleteKeepsTheUserReadableAndRefusesRequests) {
  auto expired = makeSession();
  // Making a session obsolete that never signed in is allowed and leaves it expired.
  expired->obsolete();
  EXPECT_EQ(expired->status(), LXAPISessionStatusExpired);

  auto session = signedIn();
  // Held on to so that the old storage can be inspected: the session moves to a different one that
  // still knows the user id, and the old one is deactivated.
  auto storage = session->storage();
  session->obsolete();
  EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
  EXPECT_EQ(session->storage()->userID(), APITestServer::kUserID);
  EXPECT_NE(session->storage(), storage);
  EXPECT_FALSE(storage->isActive());
  // Unlike an expiry, this posts no notification, although the status afterwards is the same.
  EXPECT_TRUE(events.empty());
  auto outcome = get(session, "people");
  EXPECT_EQ(outcome->error->code(), 1);
}

TEST_F(LXAPISessionTest, TaskTimeOutHeadersRestartAndCancel) {
  auto session = signedIn();
  // The caller's header wins over the JSON content type that requests otherwise carry.
  auto task = session->apiTaskWithMethod("POST", "people", Value::dictionary({{"a", 1}}), {{"Content-Type", "text/plain"}},
                                         nullptr, nullptr, false);
  EXPECT_EQ(task->timeoutInterval(), 30);
  EXPECT_EQ(task->request()->timeoutInterval(), 30);
  EXPECT_EQ(task->request()->valueForHTTPHeaderField("Content-Type"), "text/plain");
  // Zero does not mean an immediate time-out: the request falls back to the loading system's
  // default interval.
  task->setTimeoutInterval(0);
  EXPECT_EQ(task->request()->timeoutInterval(), NSURLRequestDefaultTimeoutInterval);

  // Restart after a refresh carries the new bearer and keeps the age.
  auto outcome = std::make_shared<RequestOutcome>();
  // Made before the refresh, so its age is one behind the session's by the time it is restarted.
  auto old = session->apiTaskWithMethod("GET", "people", Value(), {}, succeed(outcome), fail(outcome), false);
  server.expireAccessToken();
  ASSERT_TRUE(get(session, "works/7")->succeeded);
  old->restart();
  ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }));
  EXPECT_EQ(server.requestsTo("/api/v2/people").back().header("Authorization"), "Bearer " + server.accessToken());
  EXPECT_EQ(old->sessionAge(), session->age() - 1);

  // Cancelling without callbacks calls nothing.
  bool called = false;
  // Either callback would set the flag, so neither success nor failure may come through.
  auto cancelled = session->GET("people", Value(), [&](auto&&...) { called = true; }, [&](auto&&...) { called = true; });
  cancelled->cancelAndClearCallbacks();
  auto after = get(session, "works/7");  // a later request completes; the cancelled one said nothing
  EXPECT_FALSE(called);

  // A plain cancel reaches the failure callback.
  auto plain = std::make_shared<RequestOutcome>();
  // Cancelled before the queue is pumped again, so its callbacks have had no chance to run. With
  // the callbacks left in place, the failure one gets the cancellation error.
  session->GET("people", Value(), succeed(plain), fail(plain))->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return plain->done; }));
  ASSERT_NE(plain->error, nullptr) << plain->succeeded;
  EXPECT_EQ(plain->error->code(), NSURLErrorCancelled);
}

TEST_F(LXAPISessionTest, HostileRepliesFailTheTaskCleanly) {
  auto session = signedIn();
  server.loopback().route("/api/v2/works/7", [](const httplib::Request& request, httplib::Response& response) {
    std::string what = request.get_param_value("what");
    if (what == "deep") {
      // 100,000 arrays nested in each other. The text is well formed, so what is tested is the
      // parser's limit on depth: one recursing without a limit could run out of stack.
      response.set_content(std::string(100000, '[') + std::string(100000, ']'), "application/json");
    } else if (what == "huge") {
      // Announces 64 MiB, four times the session's limit on a reply. The provider hands out the
      // same 64 KiB of spaces again and again, so the server does not hold it all in memory.
      response.set_content_provider(64ull << 20, "application/json", [](size_t, size_t length, httplib::DataSink& sink) {
        static const std::string chunk(1 << 16, ' ');
        return sink.write(chunk.data(), std::min(length, chunk.size()));
      });
    } else if (what == "truncated") {
      // Announces 100 bytes, sends four, then returns false, which makes the server drop the
      // connection with 96 bytes outstanding.
      response.set_content_provider(100, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("{\"a\"", 4);
        return true;
      });
    } else {
      // The body is valid here and the fault is a single header of 1 MiB.
      response.set_header("X-Big", std::string(1 << 20, 'h'));
      response.set_content("{}", "application/json");
    }
  });
  for (const char* what : {"deep", "huge", "truncated", "headers"}) {
    auto outcome = std::make_shared<RequestOutcome>();
    // The parameter travels in the query of the GET, where the route above reads it to pick the
    // reply.
    session->GET("works/7", Value::dictionary({{"what", what}}), succeed(outcome), fail(outcome));
    ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; })) << what;
    EXPECT_FALSE(outcome->succeeded) << what;
    EXPECT_NE(outcome->error, nullptr) << what;
  }
  // A malformed reply is a failure of its request and not a verdict on the token, so the session
  // stays signed in after all four.
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXAPISessionTest, ARepliesLengthIsCappedAnnouncedOrNot) {
  constexpr uint64_t kLimit = LXAPISession::kMaximumReplyLength;
  EXPECT_EQ(kLimit, 16u << 20);
  // A JSON array of `length` bytes, announced or sent in chunks of no announced length.
  auto array = [](uint64_t length) { return "[" + std::string(length - 2, ' ') + "]"; };
  auto chunked = [](std::string text) {
    // Shared, because the provider is called after the handler has returned. Each call to the
    // handler copies the pointer and not the 16 MiB of text.
    auto body = std::make_shared<const std::string>(std::move(text));
    return [body](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/json", [body](size_t offset, httplib::DataSink& sink) {
        // The offset is what has been sent so far. The limit of 16,777,216 bytes goes out in 256
        // pieces of 64 KiB, and the reply one byte over needs a 257th of a single byte.
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min<size_t>(1 << 16, body->size() - offset));
      });
    };
  };
  struct Case {
    const char* what;
    const char* path;
    bool refused;
  } cases[] = {
      {"an announced reply of the limit", "works/7", false},
      {"an announced reply a byte over", "people", true},
      {"a chunked reply of the limit", "again", false},
      {"a chunked reply a byte over", "other", true},
  };
  // The brackets count towards the length: 16,777,214 spaces between them make exactly the limit.
  // One space more makes the reply that is refused, so the boundary is tested on both sides.
  server.loopback().respond("/api/v2/works/7", 200, array(kLimit), "application/json");
  server.loopback().respond("/api/v2/people", 200, array(kLimit + 1), "application/json");
  server.loopback().route("/api/v2/again", chunked(array(kLimit)));
  // With no length announced, the excess can only be noticed by counting the bytes as they come
  // in, so this is a different path from the announced one.
  server.loopback().route("/api/v2/other", chunked(array(kLimit + 1)));
  auto session = signedIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto outcome = std::make_shared<RequestOutcome>();
    session->GET(c.path, Value(), succeed(outcome), fail(outcome));
    // The longer wait leaves time for replies of 16 MiB to be sent and parsed.
    ASSERT_TRUE(pumpMainUntil([&] { return outcome->done; }, 120));
    EXPECT_EQ(outcome->succeeded, !c.refused);
    if (c.refused) {
      ASSERT_NE(outcome->error, nullptr);
      EXPECT_EQ(outcome->error->code(), NSURLErrorDataLengthExceedsMaximum);
    }
  }
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXAPISessionTest, ATricklingBodyEndsInATimeOutAndChangesNothing) {
  // Checks the normal limit before it is shortened below.
  EXPECT_EQ(LXAPISession::resourceTimeoutInterval(), 60);
  // The limit stands in shortened; the server would trickle for 20 s.
  struct Restore {
    // The interval is shared by all sessions in the process. The destructor puts it back even when
    // an ASSERT leaves the test early.
    ~Restore() { LXAPISession::setResourceTimeoutInterval(LXAPISession::kResourceTimeoutInterval); }
  } restore;
  LXAPISession::setResourceTimeoutInterval(0.5);
  auto trickle = [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 400) {
        sink.done();
        return true;
      }
      // One byte every 50 ms, 400 bytes in all, makes 20 s. Data keeps arriving, so a limit on
      // idle time would not be reached; only one on the whole transfer ends it, here after about
      // ten bytes.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return sink.write(offset == 0 ? "[" : " ", 1);
    });
  };
  // Signed in before the slow routes are installed, so the sign-in itself keeps within the half
  // second.
  auto session = signedIn();
  std::string accessToken = server.accessToken();
  server.loopback().route("/api/v2/people", trickle);
  auto outcome = get(session, "people");
  ASSERT_FALSE(outcome->succeeded);
  ASSERT_NE(outcome->error, nullptr);
  EXPECT_EQ(outcome->error->code(), NSURLErrorTimedOut);
  EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
  EXPECT_EQ(session->storage()->accessToken(), accessToken);

  server.loopback().route("/service/auth2/token", trickle);
  // A second session, because the first is still authorised and would refuse to sign in. The token
  // endpoint trickles now, so the same limit must cover sign-ins too.
  auto other = makeSession();
  Ref<NSError> error = signInWithFixtureAccount(other);
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->underlyingError(), nullptr);
  EXPECT_EQ(error->underlyingError()->code(), NSURLErrorTimedOut);
  EXPECT_EQ(other->status(), LXAPISessionStatusExpired);
}

TEST_F(LXAPISessionTest, AStoreThatIsBusyOrOnAFullDiskKeepsTheSession) {
  struct Restore {
    ~Restore() { LXLevelDB::setBusyWait(LXLevelDB::kDefaultBusyWait); }
  } restore;
  // Shortened so that the busy case does not sit out the normal wait. The value applies to the
  // whole process and is put back above.
  LXLevelDB::setBusyWait(0.2);
  SmallFileSystem disk;
  auto keychain = LXKeychain::initWithServiceName("qor.test", std::nullopt);
  struct Case {
    const char* what;
    std::string root;
    LXAPISessionStorageProblem problem;
  } cases[] = {
      {"another process holds the store", home.path() + "/sessions", LXAPISessionStorageProblem::busy},
      {"the disk is full", disk.path() + "/sessions", LXAPISessionStorageProblem::diskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only this case depends on the mount, so it alone is passed over and the busy case still
    // runs.
    if (c.problem == LXAPISessionStorageProblem::diskFull && !disk.mounted()) {
      std::printf("skipped: mounting a small tmpfs needs root\n");
      continue;
    }
    // Each call opens a new storage over the same directory and identifier, as a new run of the
    // app would. The identifiers differ as far as the lengths of the roots do.
    auto storage = [&] { return LXPersistantAPISessionStorage::initWithKeychain(keychain, c.root, "S-" + std::to_string(c.root.size())); };
    {
      // The block ends the session before the store is opened again, because a LevelDB database
      // can be open only once at a time.
      auto session = makeSession(storage());
      ASSERT_EQ(signInWithFixtureAccount(session), nullptr);
    }
    std::string accessToken = *storage()->accessToken();
    // Holds the database open and so plays the other process: the session made below finds it
    // locked.
    Ref<LXLevelDB> holder;
    if (c.problem == LXAPISessionStorageProblem::busy)
      holder = LXLevelDB::initWithPath(storage()->levelDBPath());
    else
      disk.fill();
    events.clear();
    auto session = makeSession(storage());
    // The two faults differ in how far they reach. A locked store cannot be read, so the session
    // is not authorised and problem() says why. A full disk can be read, so the session is
    // authorised and only unsavedBecause() is set.
    if (c.problem == LXAPISessionStorageProblem::busy) {
      EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
      EXPECT_EQ(session->storage()->problem(), c.problem);
    } else {
      // A full disk still reads: the session goes on, saving nothing.
      EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
      EXPECT_EQ(session->userID(), APITestServer::kUserID);
      EXPECT_EQ(session->storage()->problem(), LXAPISessionStorageProblem::none);
      EXPECT_EQ(session->storage()->unsavedBecause(), c.problem);
    }
    // The token is still there in both cases. A session that took the fault for a sign-out would
    // have cleared it and posted the notifications checked next.
    EXPECT_EQ(session->storage()->accessToken(), accessToken);
    EXPECT_TRUE(events.empty()) << "the session expired";
    if (holder) {
      // Closes the database. The next session finds the user signed in again without any new
      // sign-in.
      holder = nullptr;
      auto later = makeSession(storage());
      EXPECT_EQ(later->status(), LXAPISessionStatusAuthorized);
      EXPECT_EQ(later->userID(), APITestServer::kUserID);
    }
  }
}

// A home that turned read-only, or a key store that cannot be read, is no
// sign-out: the tokens and the user stay, the session reads on where it can and
// says why where it cannot, and all works again once the storage does.
TEST_F(LXAPISessionTest, AReadOnlyHomeOrAnUnreadableKeyStoreKeepsTheSession) {
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  struct Restore {
    // The key store's location is a setting of the whole process. Declared after the disk, this
    // runs before the disk goes away, so no later test looks for its keys there.
    ~Restore() { SecKeyStoreSettings::setCurrent(SecKeyStoreSettings()); }
  } restore;
  SecKeyStoreSettings settings;
  settings.path = disk.path() + "/Keychains/keystore.plist";
  SecKeyStoreSettings::setCurrent(settings);
  auto keychain = LXKeychain::initWithServiceName("qor.test", std::nullopt);
  struct Case {
    const char* what;
    // The ASSERTs inside these functions leave the lambda only. The failure is recorded, but the
    // test carries on with the next step.
    std::function<void()> fault;
    std::function<void()> mend;
    bool reads;  // the session's objects can still be read
  } cases[] = {
      {"the home is read-only", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
       [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, true},
      {"the key store cannot be read",
       [&] {
         // Puts a directory where the key store's file should be, so the path exists but cannot be
         // read as a file. Changing permission bits would not do: the mount needs root, and root
         // reads past them.
         ASSERT_EQ(::rename(settings.path.c_str(), (settings.path + ".away").c_str()), 0);
         ASSERT_EQ(::mkdir(settings.path.c_str(), 0700), 0);
       },
       [&] {
         // The order matters: the directory has to go first, since a file cannot be renamed onto a
         // directory.
         ASSERT_EQ(::rmdir(settings.path.c_str()), 0);
         ASSERT_EQ(::rename((settings.path + ".away").c_str(), settings.path.c_str()), 0);
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new identifier for each case, "R-1" then "R-2", so no case finds the store of the one
    // before.
    const std::string identifier = "R-" + std::to_string(++n);
    auto storage = [&] {
      return LXPersistantAPISessionStorage::initWithKeychain(keychain, disk.path() + "/sessions", identifier);
    };
    {
      auto session = makeSession(storage());
      ASSERT_EQ(signInWithFixtureAccount(session), nullptr);
    }
    // Read before the fault sets in, to be compared once the storage works again.
    const std::string accessToken = *storage()->accessToken();
    c.fault();
    events.clear();
    {
      auto session = makeSession(storage());
      if (c.reads) {
        EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
        EXPECT_EQ(session->userID(), APITestServer::kUserID);
        EXPECT_EQ(session->storage()->unsavedBecause(), LXAPISessionStorageProblem::notWritable);
        EXPECT_STREQ(describeUnsavedSessionStorage(session->storage()->unsavedBecause()),
                     "the storage cannot be written: changes cannot be saved");
      } else {
        // The token cannot be read, so the session cannot be authorised, but the reason is
        // reported as a storage problem and no expiry is posted.
        EXPECT_NE(session->status(), LXAPISessionStatusAuthorized);
        EXPECT_EQ(session->storage()->problem(), LXAPISessionStorageProblem::notWritable);
        EXPECT_STREQ(describeSessionStorageProblem(session->storage()->problem()),
                     "the storage cannot be written: the session store cannot be opened");
      }
      EXPECT_TRUE(events.empty()) << "the session expired";
    }
    c.mend();
    // No sign-in happens here: the user and the token come from what was stored before the fault.
    auto later = makeSession(storage());
    EXPECT_EQ(later->status(), LXAPISessionStatusAuthorized);
    EXPECT_EQ(later->userID(), APITestServer::kUserID);
    EXPECT_EQ(later->storage()->accessToken(), accessToken);
  }
}

// The key store on a disk that takes no writes (full, or remounted read-only),
// the session's store beside it.
class KeyStoreOnASmallDisk {
 public:
  // Without a mounted disk the settings stay as they were. Tests check mounted() right after
  // construction and skip.
  KeyStoreOnASmallDisk() {
    if (!disk.mounted()) return;
    SecKeyStoreSettings settings;
    settings.path = disk.path() + "/Keychains/keystore.plist";
    SecKeyStoreSettings::setCurrent(settings);
  }
  // Runs before the disk member is destroyed, so the key store's path is reset while the disk is
  // still there.
  ~KeyStoreOnASmallDisk() { SecKeyStoreSettings::setCurrent(SecKeyStoreSettings()); }
  std::string keyStore() const { return disk.path() + "/Keychains/keystore.plist"; }
  SmallFileSystem disk{"1m"};
};

// A sign-in granted by the server that the disk will not keep is refused with
// the cause, and nothing of it is left on the disk.
TEST_F(LXAPISessionTest, ASignInTheDiskCannotKeepIsRefusedWithItsCause) {
  KeyStoreOnASmallDisk keys;
  if (!keys.disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  auto keychain = LXKeychain::initWithServiceName("qor.test", std::nullopt);
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::function<void()> mend;
    const char* cause;
  } cases[] = {
      {"the disk is full", [&] { keys.disk.fill(); }, [&] { keys.disk.drain(); },
       "the disk is full: the sign-in cannot be saved until space is freed"},
      {"the disk is read-only", [&] { ASSERT_TRUE(keys.disk.setReadOnly(true)); },
       [&] { ASSERT_TRUE(keys.disk.setReadOnly(false)); }, "the storage cannot be written: the sign-in cannot be saved"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string identifier = "N-" + std::to_string(++n);
    // Made before the fault, while the session and its sign-in come after it. The server grants
    // the tokens, and it is saving them that fails.
    auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain, keys.disk.path() + "/sessions", identifier);
    c.fault();
    auto session = makeSession(storage);
    Ref<NSError> error = signInWithFixtureAccount(session);
    // Mended before the checks, so that they show what the refused sign-in left behind and not
    // merely what cannot be read for the moment.
    c.mend();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), LXAPISessionErrorDomain);
    EXPECT_EQ(error->code(), LXAPISessionErrorSignInNotSaved);
    EXPECT_EQ(LXAPISessionUnsavedSignInCause(error), c.cause);
    EXPECT_EQ(session->status(), LXAPISessionStatusExpired);
    EXPECT_TRUE(events.empty()) << "a refused sign-in expires nothing";
    // The storage must not go on holding the tokens in memory: a user told that the sign-in failed
    // would otherwise be signed in for the rest of the run.
    EXPECT_FALSE(storage->accessToken());
    EXPECT_NE(::access(storage->levelDBPath().c_str(), F_OK), 0) << "no store is left behind";
    // With the room back, the same sign-in is kept.
    auto again = makeSession(LXPersistantAPISessionStorage::initWithKeychain(keychain, keys.disk.path() + "/sessions",
                                                                             identifier));
    // The same identifier again, so leftovers of the refused attempt would get in its way.
    EXPECT_EQ(signInWithFixtureAccount(again), nullptr);
    EXPECT_EQ(again->status(), LXAPISessionStatusAuthorized);
  }
}

// Rotated tokens the key store will not take serve the rest of the run from
// memory: the session stays authorised, the next requests carry the new token,
// and the storage says why it is not saved, as does a notification at once.
TEST_F(LXAPISessionTest, ATokenRefreshTheKeyStoreCannotTakeKeepsTheSessionAuthorised) {
  // Collects the problem from each notification about unsaved tokens. Its address also serves as
  // the observer's key, which keeps it apart from the fixture's own observer.
  std::vector<Value> notSaved;
  NSNotificationCenter::defaultCenter()->addObserver(
      &notSaved, [&](const Ref<NSNotification>& note) { notSaved.push_back(note->userInfo()["problem"]); },
      LXAPISessionTokensNotSavedNotification);
  // The block refers to the vector, so it is removed before the vector goes, also when an ASSERT
  // or the skip below returns early.
  struct StopObserving {
    const void* observer;
    ~StopObserving() { NSNotificationCenter::defaultCenter()->removeObserver(observer); }
  } stop{&notSaved};
  KeyStoreOnASmallDisk keys;
  if (!keys.disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  auto keychain = LXKeychain::initWithServiceName("qor.test", std::nullopt);
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::function<void()> mend;
    LXAPISessionStorageProblem unsaved;
  } cases[] = {
      {"the disk is full", [&] { keys.disk.fill(); }, [&] { keys.disk.drain(); }, LXAPISessionStorageProblem::diskFull},
      {"the disk is read-only", [&] { ASSERT_TRUE(keys.disk.setReadOnly(true)); },
       [&] { ASSERT_TRUE(keys.disk.setReadOnly(false)); }, LXAPISessionStorageProblem::notWritable},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The session's store is in the home, which stays writable. Only the key store is on the small
    // disk, so only the tokens are hit by the fault.
    auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain, home.path() + "/sessions",
                                                                   "T-" + std::to_string(++n));
    auto session = makeSession(storage);
    ASSERT_EQ(signInWithFixtureAccount(session), nullptr);
    // The first of three tokens in each case: this one from the sign-in, then the one from a
    // refresh that is saved, then the one from a refresh that is not.
    const std::string stored = *storage->accessToken();
    // A refresh the key store takes says nothing.
    server.expireAccessToken();
    ASSERT_TRUE(get(session, "people")->succeeded);
    EXPECT_TRUE(notSaved.empty());
    // The last token to reach the disk. It is what a new run is expected to find after the failed
    // save.
    const std::string kept = *storage->accessToken();
    c.fault();
    server.expireAccessToken();
    auto refreshed = get(session, "people");
    EXPECT_TRUE(refreshed->succeeded);
    // One refresh that could not be saved, one notification. It names the same problem as
    // unsavedBecause() and is cleared for the next case.
    ASSERT_EQ(notSaved.size(), 1u);
    EXPECT_EQ(notSaved[0].asUInt64(), static_cast<uint64_t>(c.unsaved));
    notSaved.clear();
    EXPECT_EQ(session->status(), LXAPISessionStatusAuthorized);
    EXPECT_NE(server.accessToken(), stored);
    // This storage hands out the new token from memory, while the disk still has the one before.
    EXPECT_EQ(storage->accessToken(), server.accessToken());
    EXPECT_EQ(storage->unsavedBecause(), c.unsaved);
    // A second request shows that the unsaved token goes on being used and not just for the resend
    // after the refresh.
    auto next = get(session, "other");
    EXPECT_TRUE(next->succeeded);
    EXPECT_EQ(server.requestsTo("/api/v2/other").back().header("Authorization"), "Bearer " + server.accessToken());
    EXPECT_TRUE(events.empty()) << "the disk signed the user out";
    c.mend();
    // What the disk keeps is the token it had: the next run refreshes again.
    EXPECT_EQ(LXPersistantAPISessionStorage::initWithKeychain(keychain, home.path() + "/sessions", storage->identifier())
                  ->accessToken(),
              kept);
    EXPECT_NE(kept, stored);
  }
}

TEST_F(LXAPISessionTest, NoLogHoldsATokenTheSecretOrAPassword) {
  // Starts before the sign-in, so that what is logged during the sign-in is searched as well.
  ScopedLogCapture log;
  auto session = signedIn();
  // Tokens are collected while they are current, since a refresh replaces them at the server. The
  // new pair is added after the refresh below.
  std::vector<std::string> secrets = {server.accessToken(), server.refreshToken(), APITestServer::kPassword};
  server.expireAccessToken();
  get(session, "people");
  secrets.push_back(server.accessToken());
  secrets.push_back(server.refreshToken());
  server.scriptToken({400, R"({"code":120})"});
  server.setRefreshUserID(99);
  server.expireAccessToken();
  get(session, "people");
  // A new session, so that the refused sign-in reaches the server. Its failure also supplies the
  // log line that is looked for next.
  auto fresh = makeSession();
  server.scriptToken({500, "oops"});
  signInWithFixtureAccount(fresh);
  auto text = log.text();
  // Shows that the capture took something in. With an empty log, the searches below would find no
  // secret and prove nothing.
  EXPECT_NE(text.find("Sign-in failed"), std::string::npos) << "the capture works";
  auto env = server.env();
  secrets.push_back(env->APIClientSecret());
  for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
