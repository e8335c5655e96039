/*
 * Drives the publisher server through real HTTP requests and checks both what it answers and what
 * it remembers. The fixtures start a server over the fixture data and sign users in by password;
 * tests then use the bearer for accounts, works, gifts, coupons, uploads and feedback. Where a
 * reply is not enough, a test looks inside through the request log, the recorded posts and
 * withCatalogue, or steers the server with scripted replies, faults, revocations and a set
 * calendar. State belongs to one server, so order matters within a test but not between tests. A
 * few tests need no server and check the text forms of faults and the redaction on their own.
 */
#include "tools/publisher/PublisherServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/Base64.h"
#include "tests/support/ScopedCalendar.h"
#include "foundation/DisplayNameText.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/StoreKit.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tests/tools/publisher/PublisherClient.h"

namespace {

// The fixture user "reader" signs in with this. It has a name because the log test also searches
// the whole log for it.
const std::string kReaderPassword = "fixture-pass-1";

// Gives each test a server of its own, so balances, token serials and request counts start from
// the fixture's values. The helpers return replies or parsed JSON and leave the judging to the
// tests.
class PublisherServerTest : public ::testing::Test {
 protected:
  // Has to work when called a second time: the price test drops the server and calls it again,
  // which replaces both server and client. The client must be remade with the server, since it is
  // bound to the port.
  void SetUp() override {
    PublisherServerOptions options;
    options.dataDirectory = sourceDir() + "/resources/publisher";
    std::string error;
    server = PublisherServer::start(options, &error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
  }

  // POSTs a token request with the client's credentials and `fields`.
  httplib::Result token(const httplib::Params& fields, const std::string& secret = kClientSecret) {
    // Works on a copy, as `fields` is shared with the caller's table. The form type allows
    // repeated names, so `fields` should not bring client_id or client_secret itself; another
    // secret goes in by the second parameter.
    httplib::Params form = fields;
    form.emplace("client_id", kClientID);
    form.emplace("client_secret", secret);
    return client->Post("/service/auth2/token", form);
  }

  // Returns the whole token reply rather than just the bearer, because callers also need the
  // refresh token and the user's number. Non-fatal expectations are used since a fatal assertion
  // cannot stand in a function that returns a value; with no reply at all the result is an empty
  // Value.
  Value signIn(const std::string& user = "reader", const std::string& password = kReaderPassword) {
    auto result = token({{"grant_type", "password"}, {"username", user}, {"password", password}});
    EXPECT_TRUE(result);
    if (!result) return Value();
    EXPECT_EQ(result->status, 200) << result->body;
    return json(result->body);
  }

  // Sends whatever string it is given as the bearer, so made-up and withdrawn tokens go the same
  // way as good ones.
  httplib::Result get(const std::string& path, const std::string& accessToken) {
    return client->Get(path.c_str(), {{"Authorization", "Bearer " + accessToken}});
  }

  // Gives -1 when no reply came, a number no test expects, so a lost connection fails the
  // comparison instead of crashing it.
  int errorCode(const httplib::Result& result) { return result ? static_cast<int>(json(result->body)["code"].asInt64()) : -1; }

  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
};

// The number in the token reply and the number in the profile must be the same user's. The access
// token is asserted to be a string first, because the next request is built from it.
TEST_F(PublisherServerTest, APasswordSignInGivesTokensThatOpenTheProfile) {
  Value tokens = signIn();
  EXPECT_EQ(tokens["halvik_user_id"], Value(1001));
  ASSERT_TRUE(tokens["access_token"].isString());
  EXPECT_TRUE(tokens["refresh_token"].isString());
  auto profile = get("/api/v2/people", tokens["access_token"].string());
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->status, 200);
  EXPECT_EQ(json(profile->body)["id"], Value(1001));
  EXPECT_EQ(json(profile->body)["name"], Value("reader"));
}

// A wrong password, an unknown user and another user's password share code 120, so the reply does
// not tell whether the name exists. The client's own failings are kept apart from these: 101 for
// its secret, 102 for a grant the server does not know, 125 for a missing field.
TEST_F(PublisherServerTest, SignInRefusalsCarryTheirCodes) {
  struct Case {
    const char* what;
    httplib::Params fields;
    std::string secret;
    int code;
  } cases[] = {
      {"a wrong password", {{"grant_type", "password"}, {"username", "reader"}, {"password", "nope"}}, kClientSecret, 120},
      {"an unknown user", {{"grant_type", "password"}, {"username", "ghost"}, {"password", kReaderPassword}}, kClientSecret, 120},
      {"another user's password", {{"grant_type", "password"}, {"username", "second"}, {"password", kReaderPassword}}, kClientSecret, 120},
      {"a wrong client secret", {{"grant_type", "password"}, {"username", "reader"}, {"password", kReaderPassword}}, "0000", 101},
      {"an unknown grant", {{"grant_type", "magic"}}, kClientSecret, 102},
      {"no password", {{"grant_type", "password"}, {"username", "reader"}}, kClientSecret, 125},
      {"an unknown refresh token", {{"grant_type", "refresh_token"}, {"refresh_token", "x"}}, kClientSecret, 104},
      {"a wrong outside token",
       {{"grant_type", "openid"}, {"openid", "openid-110-1003"}, {"openid_type", "110"}, {"openid_access_token", "x"}},
       kClientSecret, 121},
  };
  // Each request is refused and leaves no sign-in behind, so the rows do not depend on one
  // another. The HTTP status is 400 throughout and the code in the body carries the difference.
  for (const Case& c : cases) {
    auto result = token(c.fields, c.secret);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 400) << c.what;
    EXPECT_EQ(errorCode(result), c.code) << c.what;
  }
}

// An outside account is found by its id, its type and its token together. The rows also send an
// appid and a source, which the last request leaves out.
TEST_F(PublisherServerTest, OutsideAccountsSignInByTypeAndToken) {
  struct Case {
    const char* openid;
    const char* type;
    const char* token;
    uint64_t user;
  } cases[] = {{"openid-110-1003", "110", "outside-token-1003", 1003}, {"openid-104-1004", "104", "outside-token-1004", 1004}};
  for (const Case& c : cases) {
    auto result = token({{"grant_type", "openid"},
                         {"openid", c.openid},
                         {"openid_type", c.type},
                         {"openid_access_token", c.token},
                         {"openid_appid", "app"},
                         {"source", "test"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << c.openid;
    EXPECT_EQ(json(result->body)["halvik_user_id"], Value(c.user));
  }
  // The id and token are those of the first row and only the type differs, 104 for 110. That must
  // be refused like a wrong token, with 121, or an id could be used under a type it does not
  // belong to.
  auto wrongType = token({{"grant_type", "openid"},
                          {"openid", "openid-110-1003"},
                          {"openid_type", "104"},
                          {"openid_access_token", "outside-token-1003"}});
  EXPECT_EQ(errorCode(wrongType), 121);
}

// Refreshing replaces the pair as a whole: the old access token answers 103 and the old refresh
// token 104. A client that keeps using either after a refresh has to sign in again.
TEST_F(PublisherServerTest, ARefreshRotatesBothTokens) {
  Value first = signIn();
  auto refreshed = token({{"grant_type", "refresh_token"}, {"refresh_token", first["refresh_token"].string()}});
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200);
  Value second = json(refreshed->body);
  EXPECT_EQ(second["halvik_user_id"], Value(1001));
  EXPECT_NE(second["access_token"], first["access_token"]);
  EXPECT_EQ(get("/api/v2/people", second["access_token"].string())->status, 200);
  EXPECT_EQ(errorCode(get("/api/v2/people", first["access_token"].string())), 103);
  EXPECT_EQ(errorCode(token({{"grant_type", "refresh_token"}, {"refresh_token", first["refresh_token"].string()}})), 104);
  EXPECT_FALSE(server->serialOfAccessToken(first["access_token"].string())) << "rotated away";
  // Serials count the access tokens given out: the sign-in took 1 and the refresh took 2. The log
  // test relies on them to name a token without showing it.
  EXPECT_EQ(server->serialOfAccessToken(second["access_token"].string()), 2u);
}

// Two sign-ins of one user stand for two devices. A refresh must withdraw the pair it was made
// with and no other, so A's old token fails while B's still works, and the same is then tried the
// other way round.
TEST_F(PublisherServerTest, ARefreshOnOneDeviceLeavesTheOthersSignedIn) {
  Value deviceA = signIn();
  Value deviceB = signIn();
  auto refreshed = token({{"grant_type", "refresh_token"}, {"refresh_token", deviceA["refresh_token"].string()}});
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200) << refreshed->body;
  Value renewedA = json(refreshed->body);
  EXPECT_EQ(errorCode(get("/api/v2/people", deviceA["access_token"].string())), 103);
  EXPECT_EQ(get("/api/v2/people", renewedA["access_token"].string())->status, 200);
  EXPECT_EQ(get("/api/v2/people", deviceB["access_token"].string())->status, 200);
  // B's own refresh still works, and leaves A's renewed token alone.
  auto refreshedB = token({{"grant_type", "refresh_token"}, {"refresh_token", deviceB["refresh_token"].string()}});
  ASSERT_EQ(refreshedB->status, 200) << refreshedB->body;
  EXPECT_EQ(get("/api/v2/people", json(refreshedB->body)["access_token"].string())->status, 200);
  EXPECT_EQ(get("/api/v2/people", renewedA["access_token"].string())->status, 200);
}

// Registering needs no name or password, just the client's key and secret, and gives tokens for a
// new user whose profile has type 0. That type is what the migration tests count on.
TEST_F(PublisherServerTest, AnonymousRegistrationMakesAUserOfTypeZero) {
  auto result = client->Post("/api/v2/account/register_device",
                             "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}", "application/json");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  Value tokens = json(result->body);
  EXPECT_GT(tokens["halvik_user_id"].asUInt64(), 0u);
  auto profile = get("/api/v2/people", tokens["access_token"].string());
  EXPECT_EQ(json(profile->body)["type"], Value(0));

  auto wrong = client->Post("/api/v2/account/register_device",
                            "{\"key\":\"" + kClientID + "\",\"secret\":\"guess\"}", "application/json");
  EXPECT_EQ(errorCode(wrong), 101);
  // Naming a captcha obliges the client to answer it: captcha_id without its code is a missing
  // field, 125, although the same request without captcha_id succeeds.
  auto captchaWithoutCode = client->Post(
      "/api/v2/account/register_device",
      "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\",\"captcha_id\":\"c\"}", "application/json");
  EXPECT_EQ(errorCode(captchaWithoutCode), 125);
}

// No header, an unknown bearer and another scheme all end in the same code 103, so the client has
// one case to handle.
TEST_F(PublisherServerTest, RequestsWithoutAValidBearerAreRefusedWith103) {
  EXPECT_EQ(errorCode(client->Get("/api/v2/people")), 103);
  EXPECT_EQ(errorCode(get("/api/v2/people", "made-up")), 103);
  EXPECT_EQ(errorCode(client->Get("/api/v2/people", {{"Authorization", "Basic abc"}})), 103);
}

// Expiry differs from revocation: 106 tells the client to refresh, it is repeated as often as the
// old token is used, and the refresh token stays good.
TEST_F(PublisherServerTest, ExpiredTokensAnswer106UntilRefreshed) {
  Value tokens = signIn();
  server->expireAccessTokens();
  auto expired = get("/api/v2/people", tokens["access_token"].string());
  EXPECT_EQ(expired->status, 400);
  EXPECT_EQ(errorCode(expired), 106);
  EXPECT_EQ(errorCode(get("/api/v2/people", tokens["access_token"].string())), 106) << "it stays expired";
  // Uses the refresh token handed out before the expiry, which must have survived it.
  auto refreshed = token({{"grant_type", "refresh_token"}, {"refresh_token", tokens["refresh_token"].string()}});
  EXPECT_EQ(get("/api/v2/people", json(refreshed->body)["access_token"].string())->status, 200);
}

// The first request after a revocation hears the reason, and later ones hear the plain 103 of an
// unknown token. The refresh token goes at the same time, or the client could refresh its way past
// the revocation.
TEST_F(PublisherServerTest, RevocationAnswersItsCodeOnceAndThenTheTokenIsGone) {
  // With 103 the first and second answers look alike, so 123 is the round that shows the reason
  // being given once. The loop signs in anew each time, since the round before withdrew the
  // tokens.
  for (int code : {103, 123}) {
    Value tokens = signIn();
    server->revokeUser(1001, code);
    EXPECT_EQ(errorCode(get("/api/v2/people", tokens["access_token"].string())), code);
    EXPECT_EQ(errorCode(get("/api/v2/people", tokens["access_token"].string())), 103);
    EXPECT_EQ(errorCode(token({{"grant_type", "refresh_token"}, {"refresh_token", tokens["refresh_token"].string()}})),
              104);
  }
  EXPECT_EQ(get("/api/v2/people", signIn()["access_token"].string())->status, 200) << "a new sign-in works again";
}

// A revocation sticks to the tokens it withdrew: a later sign-in gets tokens
// that work everywhere, and brings none of the old ones back on any route.
TEST_F(PublisherServerTest, ASignInAfterARevocationLeavesTheRevokedTokensWithdrawn) {
  // The order is what matters: one token from before the revocation, one from after it, both of
  // the same user. The server therefore has to keep the mark with the token and not with the user.
  const std::string revoked = signIn()["access_token"].string();
  server->revokeUser(1001, 123);
  const std::string fresh = signIn()["access_token"].string();
  auto bearer = [](const std::string& access) { return httplib::Headers{{"Authorization", "Bearer " + access}}; };
  // The revoked row comes first, so that whatever its use might do to the newer token would show
  // in the second row. Each row tries two routes outside /api/v2, the web redirect and the profile
  // update, which must respect the revocation as well.
  struct Row {
    const char* what;
    const std::string& access;
    int redirectStatus;
    int profileCode;  // 0: the profile changes
  } rows[] = {
      {"the revoked token", revoked, 401, 123},
      {"the later sign-in's token", fresh, 302, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto redirected = client->Get(("/accounts/auth2_redir?apikey=" + kClientID + "&url=" +
                                   zk_stringByAddingPercentEncoding(server->baseURL() + "/topic/3/")).c_str(),
                                  bearer(r.access));
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->status, r.redirectStatus);
    // The cookie has to come exactly when the redirect does; a 401 that set one would still open a
    // web session.
    EXPECT_EQ(redirected->has_header("Set-Cookie"), r.redirectStatus == 302);
    auto renamed = client->Post("/account/update_profile", bearer(r.access), httplib::Params{{"name", "Renamed"}});
    ASSERT_TRUE(renamed);
    if (r.profileCode == 0) {
      EXPECT_EQ(renamed->status, 200) << renamed->body;
    } else {
      EXPECT_EQ(errorCode(renamed), r.profileCode) << renamed->body;
    }
  }
  // The redirect and the profile update did not use up the single answer: /api/v2/people still
  // gives 123 once here, and then 103.
  EXPECT_EQ(errorCode(get("/api/v2/people", revoked)), 123);
  EXPECT_EQ(errorCode(get("/api/v2/people", revoked)), 103) << "then it is gone";
  EXPECT_EQ(get("/api/v2/people", fresh)->status, 200) << "the revoked token's use leaves the new one standing";

  // A revoked anonymous token is no source to move data from.
  auto device = client->Post("/api/v2/account/register_device",
                             "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}", "application/json");
  ASSERT_TRUE(device && device->status == 200);
  const Value anonymous = json(device->body);
  // Revokes the new anonymous user, whose token would otherwise be a valid source for a migration.
  // The 404 below is the answer an unknown token gets.
  server->revokeUser(anonymous["halvik_user_id"].asUInt64());
  auto moved = client->Post("/api/v2/account/migrate", bearer(fresh),
                            "{\"token\":\"" + anonymous["access_token"].string() + "\"}", "application/json");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 404) << moved->body;
}

// Two users read the same works and differ in what they own: the reader has works 1, the second
// reader just one package of works 2. Ownership has to follow the bearer, while titles and prices
// do not.
TEST_F(PublisherServerTest, WorksRequestsFollowTheUsersPurchases) {
  std::string reader = signIn()["access_token"].string();
  std::string second = signIn("second", "fixture-pass-2")["access_token"].string();

  Value profile = json(get("/api/v2/works/1", reader)->body);
  EXPECT_EQ(profile["id"], Value(1));
  EXPECT_EQ(profile["title"], Value("The Harbour and the Garden"));
  EXPECT_EQ(profile["has_owned"], Value(true));
  EXPECT_EQ(json(get("/api/v2/works/1", second)->body)["has_owned"], Value(false));

  // The etags of what downloads, not the catalogue's: an update check agrees with the content.
  EXPECT_EQ(json(get("/api/v2/works/1/packages_etag", reader)->body),
            Value::array({"sample-1001-1", "sample-1002-1", "sample-1003-1"}));
  EXPECT_EQ(json(get("/api/v2/works/2/packages_etag", reader)->body), Value::array({"e2001-3"}));

  Value sales = json(get("/api/v2/works/1/sales", reader)->body);
  // Prices are whole numbers in the smallest unit, 1299 here. The purchase_time fields exist for
  // what the user bought and are missing elsewhere, which is why the next block uses find.
  EXPECT_EQ(sales["works"]["current_price"], Value(1299));
  EXPECT_TRUE(sales["works"]["purchase_time"].isString());
  EXPECT_TRUE(sales["packages"].at(1)["purchase_time"].isString());

  Value partial = json(get("/api/v2/works/2/sales", second)->body);
  EXPECT_FALSE(partial["works"].find("purchase_time")) << "one package bought is not the whole works";
  EXPECT_EQ(partial["packages"].at(0)["id"], Value(2001));
  EXPECT_TRUE(partial["packages"].at(0)["purchase_time"].isString());
  EXPECT_EQ(server->purchasedWorks(1002), std::set<uint64_t>{2});

  // Covers ids that are unknown, not a number, or too large: 99999999999999999999 is above
  // 18446744073709551615, the greatest 64-bit number, and must give 404 rather than wrap round to
  // some other works.
  for (const char* path : {"/api/v2/works/99", "/api/v2/works/abc", "/api/v2/works/1/nothing",
                           "/api/v2/works/99999999999999999999", "/api/v2/nowhere", "/elsewhere"})
    EXPECT_EQ(get(path, reader)->status, 404) << path;
}

// The column's contents name its chapters, each a works of its own to the web
// reader, while no list of the store shows them.
TEST_F(PublisherServerTest, AColumnsChaptersHaveProfilesButAreNeverListed) {
  // Chapters 201 and 202 belong to works 2. They can be read by number, yet no list may carry
  // them, so the test asks for one directly and then searches several lists for both.
  std::string reader = signIn()["access_token"].string();
  Value column = json(get("/api/v2/works/2", reader)->body);
  ASSERT_EQ(column["toc"].count(), 2u);
  EXPECT_EQ(column["toc"].at(0)["chapter_id"], Value("201"));
  Value chapter = json(get("/api/v2/works/202?x_includes=id,title", reader)->body);
  // x_includes cuts the reply down to the named fields. Comparing the whole dictionary shows that
  // nothing else came along.
  EXPECT_EQ(chapter, Value::dictionary({{"id", 202}, {"title", "The Second Tide"}}));
  for (const char* path : {"/api/v2/works/201/similar", "/api/v2/works/201/agent"})
    EXPECT_EQ(get(path, reader)->status, 404) << path;
  for (const char* path : {"/api/v2/works", "/api/v2/works/1/similar", "/api/v2/store/index?name=home",
                           "/api/v2/search?word=qor"}) {
    const std::string body = get(path, reader)->body;
    // The comma after 2 keeps the search from matching 201 or 2001. This check also shows that the
    // list holds the column itself, so the absence of its chapters means something.
    EXPECT_NE(body.find("\"id\":2,"), std::string::npos) << path;
    EXPECT_EQ(body.find("\"id\":201"), std::string::npos) << path;
    EXPECT_EQ(body.find("\"id\":202"), std::string::npos) << path;
  }
}

// A scripted reply is given by position: method, path, status, body, seconds of delay, whether to
// drop the connection, and how many requests it serves. Once the count is used up, the real route
// answers again.
TEST_F(PublisherServerTest, ScriptedRepliesComeFirstAndRunOut) {
  std::string reader = signIn()["access_token"].string();
  server->scriptReply({"GET", "/api/v2/people", 500, "{\"oops\":1}", 0, false, 2});
  EXPECT_EQ(get("/api/v2/people", reader)->status, 500);
  EXPECT_EQ(get("/api/v2/people", reader)->body, "{\"oops\":1}");
  EXPECT_EQ(get("/api/v2/people", reader)->status, 200);
  // A script waits for its own method, so this one for POST leaves the GET to the route.
  server->scriptReply({"POST", "/api/v2/people", 201, "", 0, false, 1});
  EXPECT_EQ(get("/api/v2/people", reader)->status, 200) << "another method";

  // An empty method matches whatever method comes. The reply is cut off before its body, so the
  // client reports no result at all, and the next request is normal since the count was 1.
  server->scriptReply({"", "/api/v2/works/1", 200, "{\"a\":1}", 0, true, 1});
  auto dropped = get("/api/v2/works/1", reader);
  EXPECT_FALSE(dropped) << "the body never arrives";
  EXPECT_EQ(get("/api/v2/works/1", reader)->status, 200);
}

TEST_F(PublisherServerTest, ADelayedReplyOutlastsTheClientAndNeverHoldsTheServerShut) {
  std::string reader = signIn()["access_token"].string();
  server->scriptReply({"GET", "/api/v2/people", 200, "{}", 30, false, 1});
  // The second argument is in microseconds: 200'000 is a fifth of a second, far below the scripted
  // 30 seconds, so the client gives up while the server is still waiting.
  client->set_read_timeout(0, 200'000);
  EXPECT_FALSE(get("/api/v2/people", reader));
  server.reset();  // wakes the waiting reply instead of sitting out 30 seconds
}

// Makes one request for each place a credential travels: a form body, a query with a header, a
// refresh, and a JSON body. Nothing may be sent in between, since the log is read by position
// afterwards.
TEST_F(PublisherServerTest, TheRequestLogHoldsNoSecret) {
  Value tokens = signIn();
  std::string access = tokens["access_token"].string();
  std::string refresh = tokens["refresh_token"].string();
  // Looked up before the refresh below, because a rotated token has no serial any more.
  uint64_t serial = server->serialOfAccessToken(access).value_or(0);
  get("/api/v2/people?token=" + access + "&x=1", access);
  token({{"grant_type", "refresh_token"}, {"refresh_token", refresh}});
  client->Post("/api/v2/account/register_device",
               "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}", "application/json");

  auto log = server->requests();
  // Entry 0 is the sign-in, 1 the profile, 2 the refresh and 3 the device registration; the lines
  // below rely on that order.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].header("Authorization"), "Bearer <redacted>");
  EXPECT_EQ(log[1].userID, 1001u);
  // The serial lets a reader of the log tell two tokens apart although both show as redacted.
  EXPECT_EQ(log[1].tokenSerial, serial);
  EXPECT_NE(serial, 0u);
  // Redaction has to spare the harmless parts: x=1 stands beside the token in the query, and the
  // user name beside the password in the form.
  EXPECT_NE(log[1].target.find("x=1"), std::string::npos);
  EXPECT_NE(log[0].body.find("username=reader"), std::string::npos);
  EXPECT_EQ(log[3].status, 200);
  for (const auto& entry : log) {
    // Joins target, body and headers of an entry into one text, so a credential is found wherever
    // it stands.
    std::string all = entry.target + entry.body;
    for (const auto& [name, value] : entry.headers) all += name + ": " + value + "\n";
    for (const std::string& secret : {access, refresh, kClientSecret, kReaderPassword})
      EXPECT_EQ(all.find(secret), std::string::npos) << entry.method << " " << entry.path;
  }
  server->clearRequests();
  EXPECT_TRUE(server->requests().empty());
}

// A fault matches by method and by the beginning of the path. "works/" without a leading slash
// means /api/v2/works/, and "x2" limits the matches; without a count the fault stays until it is
// cleared.
TEST_F(PublisherServerTest, FailuresMatchByMethodAndPrefixAndRunOut) {
  std::string reader = signIn()["access_token"].string();
  server->addFault(*ServerFault::failureFromText("GET works/=503 {\"message\":\"down\"} x2", nullptr));
  server->addFault(*ServerFault::failureFromText("* /api/v2/people=500", nullptr));
  auto first = get("/api/v2/works/1", reader);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->body, "{\"message\":\"down\"}");
  // The second match comes from another works, which shows that the count belongs to the fault and
  // not to one path. The third request gets through.
  EXPECT_EQ(get("/api/v2/works/2", reader)->status, 503);
  EXPECT_EQ(get("/api/v2/works/1", reader)->status, 200) << "two matches only";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/api/v2/people", reader)->status, 500) << "every match, every method";
  // The fault names /api/v2/people, and this POST to a longer path matches as well: the star
  // covers the method, the prefix covers the rest.
  EXPECT_EQ(client->Post("/api/v2/people/unread", "{}", "application/json")->status, 500);
  server->clearFaults();
  EXPECT_EQ(get("/api/v2/people", reader)->status, 200);
  // A failed request is logged with the status it got, and never reached its route.
  server->addFault(*ServerFault::failureFromText("POST works/1/rec=500", nullptr));
  // The prefix is an exact path this time. A real post would be kept by the catalogue, so the
  // empty record below proves that the fault answered before the route ran.
  auto posted = client->Post("/api/v2/works/1/rec", {{"Authorization", "Bearer " + reader}}, "{\"text\":\"hi\"}",
                             "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 500);
  EXPECT_EQ(server->requests().back().status, 500);
  EXPECT_TRUE(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.recorded().empty(); }));
}

// Tries the two kinds of hold: one with a time, after which the request is carried out as usual,
// and one without, which lasts until the client goes away and then drops the request undone.
TEST_F(PublisherServerTest, AHoldLetsTheRequestGoOnOrDropsItWhenItsClientLeaves) {
  std::string reader = signIn()["access_token"].string();
  // A tenth of a second, well inside the client's 10 seconds, so the request succeeds late instead
  // of timing out.
  server->addFault(*ServerFault::holdFromText("GET works/1=0.1", nullptr));
  EXPECT_EQ(get("/api/v2/works/1", reader)->status, 200);
  server->clearFaults();
  // Until the client leaves: nothing is done for it.
  server->addFault(*ServerFault::holdFromText("POST works/1/", nullptr));
  // Shortened to a fifth of a second to make the client hang up on the endless hold; it is set
  // back right after, for the requests that follow.
  client->set_read_timeout(0, 200'000);
  EXPECT_FALSE(client->Post("/api/v2/works/1/rec", {{"Authorization", "Bearer " + reader}}, "{}", "application/json"));
  client->set_read_timeout(10, 0);
  // The log line comes once the server saw the client go.
  for (int look = 0; look < 200 && server->requests().back().path != "/api/v2/works/1/rec"; ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Logged with 503 although no client received it. The empty record on the next line shows that
  // the review was not carried out after the client left.
  EXPECT_EQ(server->requests().back().status, 503);
  EXPECT_TRUE(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.recorded().empty(); }));
  // Another path goes by.
  EXPECT_EQ(get("/api/v2/works/1", reader)->status, 200);
}

// The control path exists once a key has been set, and after that answers only to that key. The
// steps go from no key through a wrong one to the right one, each with a body whose refusal would
// have another status.
TEST_F(PublisherServerTest, FaultsComeLiveOnlyWithTheControlKey) {
  const std::string command = R"({"fail": {"method": "GET", "path": "/api/v2/people", "status": 502, "count": 1}})";
  auto control = [&](const std::string& key, const std::string& body) {
    return client->Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, key}}, body, "application/json");
  };
  auto unserved = control("", command);
  ASSERT_TRUE(unserved);
  EXPECT_NE(unserved->status, 200) << "no key, no controls";
  // Empties the log after the try without a key, so the last check of the test concerns the
  // requests made since the controls came into use.
  server->clearRequests();
  server->setControlKey("k3y");
  EXPECT_EQ(control("k3x", command)->status, 403);
  // The JSON form takes a whole path: "people" without its slash is refused here, whereas the text
  // form would expand it. Status 99 is below the range of HTTP statuses.
  EXPECT_EQ(control("k3y", R"({"fail": {"method": "GET", "path": "people", "status": 502}})")->status, 400);
  EXPECT_EQ(control("k3y", R"({"fail": {"method": "GET", "path": "/p", "status": 99}})")->status, 400);
  auto taken = control("k3y", command);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200) << taken->body;
  std::string reader = signIn()["access_token"].string();
  // The command's count is 1, so the first profile request fails and the second goes through.
  EXPECT_EQ(get("/api/v2/people", reader)->status, 502);
  EXPECT_EQ(get("/api/v2/people", reader)->status, 200);
  // This hold covers all of /api/v2/ for 30 seconds, longer than the client's 10. The last profile
  // request can succeed just because the clear took it away.
  EXPECT_EQ(control("k3y", R"({"hold": {"method": "*", "path": "/api/v2/", "seconds": 30}})")->status, 200);
  EXPECT_EQ(control("k3y", R"({"clear": true})")->status, 200);
  EXPECT_EQ(get("/api/v2/people", reader)->status, 200);
  for (const auto& entry : server->requests()) EXPECT_NE(entry.path, kServerControlPath) << "controls stay out of the log";
}

// Reads both text forms, a failure as "METHOD path=status body xN" and a hold as "METHOD
// path=seconds". A path without a leading slash gets /api/v2/ in front and one with a slash is
// kept, as /static/ shows.
TEST(ServerFaultTest, TextFormsAreReadOrRefused) {
  // `hold` picks the parser, and `description` is left empty where the text must be refused. The
  // body itself may hold spaces, so "x1" is read as a count while "x y" inside the JSON is not.
  struct Case {
    const char* text;
    bool hold;
    bool valid;
    std::string description;
  } cases[] = {
      {"POST works/1/rec=500", false, true, "POST /api/v2/works/1/rec fails with 500, every time"},
      {"GET /static/=404 x3", false, true, "GET /static/ fails with 404, 3 times"},
      {"* people=503 {\"message\": \"x y\"} x1", false, true,
       "* /api/v2/people fails with 503 {\"message\": \"x y\"}, 1 times"},
      {"POST works=500 {not json}", false, false, ""},
      {"POST works=50", false, false, ""},
      {"POST works=500 x0", false, false, ""},
      {"works=500", false, false, ""},
      {"POST =500", false, false, ""},
      {"GET works/1", true, true, "GET /api/v2/works/1 held until its client leaves"},
      {"GET works/1=2.5", true, true, "GET /api/v2/works/1 held for 2.5 s"},
      {"GET works/1=0", true, false, ""},
      {"GET works/1=nan", true, false, ""},
      {"GET works/1=7200", true, false, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto fault = c.hold ? ServerFault::holdFromText(c.text, &error) : ServerFault::failureFromText(c.text, &error);
    EXPECT_EQ(fault.has_value(), c.valid) << c.text;
    // A refused text has to be quoted in the error, so that whoever typed it sees which one was
    // meant. The error is a string from outside the fault, as there is no fault to ask.
    if (!fault) {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(fault->description(), c.description);
    // Sends the fault through its JSON form and compares descriptions again, so a field that
    // json() or fromJSON() forgot would show as a difference.
    auto carried = ServerFault::fromJSON(fault->json());
    ASSERT_TRUE(carried) << c.text;
    EXPECT_EQ(carried->description(), c.description) << "the controls carry it whole";
  }
}

TEST(PublisherRedactionTest, TheRequestLogFileShowsBodiesAsJSONWithSecretsStarred) {
  // Follows the way a request takes: the body is redacted by its content type first, and the log's
  // text is made from the redacted form. The header is set as well because requestLogBody has
  // nothing else to tell the type by.
  auto logged = [](const std::string& body, const std::string& type) {
    PublisherServer::LoggedRequest request;
    request.headers.emplace("Content-Type", type);
    request.body = redactedBody(body, type);
    return requestLogBody(request);
  };
  // A form is shown as a JSON object with its keys in order, so "password" comes before "username"
  // though it was sent last.
  EXPECT_EQ(logged("grant_type=password&username=reader&password=p%20w", "application/x-www-form-urlencoded"),
            R"({"grant_type":"password","password":"***","username":"reader"})");
  // Credentials are starred at any depth, and by the name of the field: weibo_access_token counts
  // although its name is longer than "token". The charset after the type must not keep the body
  // from being read as JSON.
  EXPECT_EQ(logged(R"({"chapter_id":503,"tweet_to_broadcast":true,"text":"a","weibo_access_token":"t","a":[{"token":"x"}]})",
                   "application/json; charset=utf-8"),
            R"({"a":[{"token":"***"}],"chapter_id":503,"text":"a","tweet_to_broadcast":true,"weibo_access_token":"***"})");
  // A body that is neither form nor JSON gives its size alone, here two bytes, as a JSON string.
  EXPECT_EQ(logged("\x01\x02", "application/octet-stream"), R"("<2 bytes>")");
}

// Calls the three redacting functions directly, for header, body and target, so no server is
// needed.
TEST(PublisherRedactionTest, SecretsGiveWayInEveryForm) {
  // Many rows come in pairs, one that must be hidden and a near neighbour that must be kept.
  // "code" is hidden under /sns/oauth2/access_token and kept for coupons, and a pack's number 12
  // is kept where its code is hidden, while /gift/12 is hidden because that address holds codes.
  // Names and paths match with their escapes read, as "pass%77ord" shows, yet the output keeps the
  // spelling that was sent. Broken JSON falls back to its size: {"secret": is 10 bytes.
  struct Case {
    const char* what;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"a bearer", redactedHeaderValue("authorization", "Bearer abc"), "Bearer <redacted>"},
      {"a bare credential", redactedHeaderValue("Authorization", "abc"), "<redacted>"},
      {"another header", redactedHeaderValue("X-UDID", "abc"), "abc"},
      {"a form", redactedBody("a=1&password=p%20w&client_secret=s", "application/x-www-form-urlencoded"),
       "a=1&password=<redacted>&client_secret=<redacted>"},
      {"an escaped field name", redactedBody("pass%77ord=x", "application/x-www-form-urlencoded"),
       "pass%77ord=<redacted>"},
      {"JSON at any depth", redactedBody("{\"a\":[{\"secret\":\"s\"}],\"key\":\"k\"}", "application/json"),
       "{\"a\":[{\"secret\":\"<redacted>\"}],\"key\":\"k\"}"},
      {"unreadable JSON", redactedBody("{\"secret\":", "application/json"), "<10 bytes>"},
      {"other bytes", redactedBody("\x01\x02", "application/octet-stream"), "<2 bytes>"},
      {"a store receipt", redactedBody("receipt=PD94bWw%3D&transaction_id=7", "application/x-www-form-urlencoded"),
       "receipt=<redacted>&transaction_id=7"},
      {"a query", redactedTarget("/p?refresh_token=r&b=2"), "/p?refresh_token=<redacted>&b=2"},
      {"no query", redactedTarget("/p"), "/p"},
      {"the WeChat exchange's code and secret",
       redactedTarget("/sns/oauth2/access_token?appid=wx1&code=c-1&grant_type=authorization_code&secret=s"),
       "/sns/oauth2/access_token?appid=wx1&code=<redacted>&grant_type=authorization_code&secret=<redacted>"},
      {"an escaped code name", redactedTarget("/sns/oauth2/access_token?c%6Fde=c-1"),
       "/sns/oauth2/access_token?c%6Fde=<redacted>"},
      {"a code elsewhere", redactedTarget("/api/v2/coupons?code=SPRING"), "/api/v2/coupons?code=SPRING"},
      {"a gift pack's code", redactedTarget("/api/v2/gifts/packs/9f2c7a1e"), "/api/v2/gifts/packs/<redacted>"},
      {"a gift pack posted by its code", redactedTarget("/api/v2/gifts/packs/9f2c7a1e/rec"),
       "/api/v2/gifts/packs/<redacted>/rec"},
      {"a gift pack by its number", redactedTarget("/api/v2/gifts/packs/12"), "/api/v2/gifts/packs/12"},
      {"the recipients' address of a pack", redactedTarget("/api/v2/gifts/9f2c7a1e?start=0"),
       "/api/v2/gifts/<redacted>?start=0"},
      {"a copy taken", redactedTarget("/api/v2/gifts/9f2c7a1e/take"), "/api/v2/gifts/<redacted>/take"},
      {"a received gift", redactedTarget("/api/v2/gifts/0f3e99aa-0001/rec"), "/api/v2/gifts/<redacted>/rec"},
      {"an escaped gift path", redactedTarget("/api/v2/%67ifts/p%61cks/9f2c7a1e"), "/api/v2/%67ifts/p%61cks/<redacted>"},
      {"the gift lists", redactedTarget("/api/v2/gifts/packs?start=0&limit=12"), "/api/v2/gifts/packs?start=0&limit=12"},
      {"a gift event", redactedTarget("/api/v2/gifts/events/7"), "/api/v2/gifts/events/7"},
      {"the takers of a pack", redactedTarget("/api/v2/gifts?pack_id=12"), "/api/v2/gifts?pack_id=12"},
      {"an upload", redactedTarget("/uploads/5be1c0d2.png"), "/uploads/<redacted>"},
      {"an upload asked for with a query", redactedTarget("/uploads/5be1c0d2.png?x=1"), "/uploads/<redacted>?x=1"},
      {"an upload's neighbour path", redactedTarget("/api/v2/attachments"), "/api/v2/attachments"},
      {"a gift's web address", redactedTarget("/gift/0f3e99aa-0001"), "/gift/<redacted>"},
      {"a pack's web address", redactedTarget("/gift/pack/9f2c7a1e?from=share"), "/gift/pack/<redacted>?from=share"},
      {"an escaped gift address", redactedTarget("/%67ift/0f3e99aa-0001"), "/%67ift/<redacted>"},
      {"a numbered gift address", redactedTarget("/gift/12"), "/gift/<redacted>"},
      {"the gift page's own root", redactedTarget("/gift/"), "/gift/"},
      {"a path that only starts like one", redactedTarget("/gifts-news/9f2c7a1e"), "/gifts-news/9f2c7a1e"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Sends raw bytes on a fresh connection and answers what came back (maybe nothing).
std::string rawExchange(int port, const std::string& bytes) {
  // Written on plain sockets because an HTTP client library sends whole, well-formed requests, and
  // the callers need a header that is far too long or a body that stops short.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "<no connection>";
  }
  // One send may take just part of the bytes, which is likely with the megabyte header, so the
  // loop goes on from where the last one ended.
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error result. Without it the
    // server hanging up midway would raise SIGPIPE and end the whole test program.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[4096];
  // Five seconds without data end the reading, so a server that keeps the connection open and
  // silent cannot hang the test.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // Stops at 0, when the server has closed, and at -1, on a timeout or an error; what had arrived
  // until then is still returned.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return answer;
}

// A connection that says nothing, or sends its headers a line at a time and
// stops, keeps no one else waiting: beside 2,000 idle sockets and 30 slow
// senders a signed-in request is answered (well inside the generous bound its
// client waits), and so is the next one once they are gone.
TEST_F(PublisherServerTest, IdleAndSlowConnectionsHoldNoOneElse) {
  // Signed in before the crowd arrives, so the measured requests need just one connection of their
  // own.
  const std::string reader = signIn()["access_token"].string();
  std::vector<int> sockets;
  // Records each descriptor in `sockets`, since they all have to stay open until the first round
  // is over. The process needs a descriptor limit above 2,030 for this side alone; a refused
  // connection shows as a failed expectation.
  auto open = [&]() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockets.push_back(fd);
    return fd;
  };
  for (int n = 0; n < 2000; ++n) open();
  // Ends after a header line without the empty line that would finish the headers, so the server
  // has to go on waiting for more.
  const std::string partial = "GET /api/v2/people HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n";
  for (int n = 0; n < 30; ++n) ::send(open(), partial.data(), partial.size(), MSG_NOSIGNAL);
  // The first round asks while the 2,030 sockets are open and closes them at its end; the second
  // asks after they have gone. The list is cleared so that the second round does not close the
  // same numbers again, which could by then belong to other files.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "beside them" : "after them");
    // A new client each round, so the request has to be accepted as a new connection and cannot
    // ride on one opened earlier.
    httplib::Client fresh("127.0.0.1", server->port());
    fresh.set_read_timeout(10, 0);
    auto answer = fresh.Get("/api/v2/people", httplib::Headers{{"Authorization", "Bearer " + reader}});
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    for (int fd : sockets) ::close(fd);
    sockets.clear();
  }
}

// Sends a series of oversized or broken requests and then one ordinary request with a bearer from
// before them. That last answer is the point of the test; the ones between check that nothing
// broken was taken for a success.
TEST_F(PublisherServerTest, HostileRequestsLeaveTheServerServing) {
  std::string reader = signIn()["access_token"].string();
  // One header of 1 << 20, that is 1,048,576 letters. The request is complete otherwise, so its
  // length alone keeps it from succeeding.
  std::string hugeHeader = "GET /api/v2/people HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n";
  std::string answer = rawExchange(server->port(), hugeHeader);
  EXPECT_EQ(answer.find("200 OK"), std::string::npos);

  // Promises 1000 bytes and sends the 13 of "grant_type=pa". rawExchange then closes its sending
  // side, so the server learns that the rest will not come.
  std::string truncated = "POST /service/auth2/token HTTP/1.1\r\nHost: x\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\ngrant_type=pa";
  EXPECT_EQ(rawExchange(server->port(), truncated).find("200 OK"), std::string::npos);

  // 9u << 20 is 9,437,184 bytes of blanks. The answer is 413 and not a complaint about JSON, so
  // the size is judged before the content.
  auto tooLarge = client->Post("/api/v2/account/register_device", std::string(9u << 20, ' '), "application/json");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);

  // Balanced brackets, 100,000 deep, well-formed apart from their depth. The parser has to give up
  // with an ordinary refusal, 125, instead of running out of stack.
  std::string deep(100'000, '[');
  deep += std::string(100'000, ']');
  EXPECT_EQ(errorCode(client->Post("/api/v2/account/register_device", deep, "application/json")), 125);

  EXPECT_EQ(get("/api/v2/people", reader)->status, 200);
}

// An empty directory stands for wrongly placed data. start() has to return nothing and name the
// file it looked for, since that message is all the caller gets.
TEST(PublisherServerStartTest, AMissingFixtureIsReported) {
  TempDir dir;
  PublisherServerOptions options;
  options.dataDirectory = dir.path();
  std::string error;
  EXPECT_FALSE(PublisherServer::start(options, &error));
  EXPECT_NE(error.find("fixture.json"), std::string::npos);
}

// The server makes its certificates in the given directory and reports where its authority lies.
// One client that is told of the authority gets through, and one that is not must fail at the
// handshake.
TEST(PublisherServerHTTPSTest, ServesTLSWithItsAuthorityOnly) {
  TempDir dir;
  PublisherServerOptions options;
  options.dataDirectory = sourceDir() + "/resources/publisher";
  options.https = true;
  options.certificateDirectory = dir.file("certificates");
  std::string error;
  auto server = PublisherServer::start(options, &error);
  ASSERT_TRUE(server) << error;
  EXPECT_EQ(server->baseURL().rfind("https://127.0.0.1:", 0), 0u);
  ASSERT_FALSE(server->certificateAuthorityPath().empty());

  httplib::SSLClient trusted("localhost", server->port());
  trusted.set_ca_cert_path(server->certificateAuthorityPath().c_str());
  trusted.enable_server_certificate_verification(true);
  auto result = trusted.Get("/api/v2/people");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  // A 400 is the success here: no bearer was sent, so the refusal shows that the request went
  // through TLS and reached the route.
  EXPECT_EQ(result->status, 400);

  // Checks certificates too, but against the authorities it knows by default, which the server's
  // own is not among.
  httplib::SSLClient untrusted("localhost", server->port());
  untrusted.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusted.Get("/api/v2/people"));
}

// The second reader has 25 coupons to use and 3 past use. X-Count gives the total of the filter
// and not of the page: from 20 on, 5 of 25 remain, and from 40 on the page is empty while the
// total still says 25.
TEST_F(PublisherServerTest, CouponsComePagedAndARedemptionUsesUpOnlyItsCode) {
  std::string access = signIn("second", "fixture-pass-2")["access_token"].string();
  struct Page {
    const char* query;
    size_t count;
    const char* total;
  } pages[] = {
      {"start=0&limit=10&filter=available", 10, "25"},
      {"start=20&limit=10&filter=available", 5, "25"},
      {"start=0&limit=10&filter=unavailable", 3, "3"},
      {"start=40&limit=10&filter=available", 0, "25"},
  };
  for (const Page& page : pages) {
    auto result = get(std::string("/api/v2/purchases/coupon?") + page.query, access);
    ASSERT_TRUE(result);
    EXPECT_EQ(json(result->body).count(), page.count) << page.query;
    EXPECT_EQ(result->get_header_value("X-Count"), page.total) << page.query;
  }
  auto redeem = [&](const std::string& code) {
    // The code goes through the serializer, so a code with blanks or quotes reaches the server
    // exactly as given.
    return client->Post("/api/v2/redeem", {{"Authorization", "Bearer " + access}},
                        NSJSONSerialization::dataWithJSONObject(Value::dictionary({{"code", code}})).value_or(""),
                        "application/json");
  };
  auto granted = redeem("BOOK1");
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status, 200);
  EXPECT_EQ(json(granted->body)["works"]["title"], Value("The Harbour and the Garden"));
  // The code shows as used; the reader's own coupons stay as they were.
  EXPECT_EQ(json(get("/api/v2/people", access)->body)["coupon_count"],
            Value::dictionary({{"available", 25}, {"unavailable", 4}}));
  // The used code heads the unavailable list, whose count has gone from 3 to 4, while the
  // available ones are still 25: redeeming by code does not spend a coupon of the reader's own.
  EXPECT_EQ(json(get("/api/v2/purchases/coupon?start=0&limit=1&filter=unavailable", access)->body).at(0)["status"],
            Value("used"));
  auto again = redeem("BOOK1");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  EXPECT_EQ(json(again->body)["type"], Value("qor_biz_error"));
  auto unknown = redeem(" ab-1 ");
  ASSERT_TRUE(unknown);
  // The message repeats the code with its blanks on both sides, which is why two spaces stand
  // before "ab-1" and one after it.
  EXPECT_EQ(json(unknown->body)["message"], Value("No coupon has the code  ab-1 "));
  EXPECT_EQ(json(redeem("CREDIT5")->body)["type"], Value(2));
}

TEST_F(PublisherServerTest, WorksListsAreFilteredAndSortedWithTheirCountAfterTheFilter) {
  std::string access = signIn()["access_token"].string();
  // Category 21 lists tales 3001-3025; every third is on promotion, free.
  struct Case {
    // `first` is the id at the head of the page, and `total` counts what is left after the filter,
    // on all pages. The free tales are 3003, 3006 and so on up to 3024, eight of 25, which leaves
    // 17 at a price. The filter names and sort orders are tried in more than one spelling, since 1
    // and TRUE, or NEW and new, mean the same.
    const char* query;
    size_t count;
    uint64_t first;
    const char* total;
  } cases[] = {
      {"sort=hot", 20, 3001, "25"},
      {"sort=NEW", 20, 3025, "25"},
      {"sort=price_asc", 20, 3003, "25"},
      {"sort=price_desc", 20, 3025, "25"},
      {"promotion_only=1&min_price=0&max_price=0", 8, 3003, "8"},
      {"promotion_only=TRUE&sort=price_desc", 8, 3003, "8"},
      {"promotion_only=0&min_price=200&max_price=499&sort=new", 17, 3025, "17"},
      {"min_price=1&max_price=199", 0, 0, "0"},
      {"min_price=2000", 0, 0, "0"},
      {"min_price=300&start=20", 0, 0, "17"},
  };
  for (const Case& c : cases) {
    auto result = get(std::string("/api/v2/works?type=kind&id=21&") + c.query, access);
    ASSERT_TRUE(result);
    const Value list = json(result->body);
    EXPECT_EQ(list.count(), c.count) << c.query;
    // An empty page has no first entry to look at, so the id is compared only where the row
    // expects entries.
    if (c.count) { EXPECT_EQ(list.arrayItems()[0]["id"].asUInt64(), c.first) << c.query; }
    EXPECT_EQ(result->get_header_value("X-Count"), c.total) << c.query;
  }
  // The promotion's price is the one a price sort goes by: the free tales first, in the listed order.
  const Value cheapest = json(get("/api/v2/works?type=kind&id=21&sort=price_asc", access)->body);
  // Eight free tales come first: index 7 is the eighth, 3003 + 7 × 3 = 3024. Index 8 is then the
  // first with a price, 3001, so equal prices keep their listed order.
  EXPECT_EQ(cheapest.arrayItems()[7]["id"].asUInt64(), 3024u);
  EXPECT_EQ(cheapest.arrayItems()[8]["id"].asUInt64(), 3001u);
}

// Tests can put fields of their own over the profile and the unread counts of one user. The
// profile is read before and after, to show both the ordinary value and the replaced one.
TEST_F(PublisherServerTest, AccountRoutesServeCountersTheControlsSet) {
  std::string access = signIn()["access_token"].string();
  Value profile = json(get("/api/v2/people", access)->body);
  EXPECT_EQ(profile["id"], Value(1001));
  EXPECT_EQ(profile["name"], Value("reader"));
  EXPECT_EQ(profile["coupon_count"], Value::dictionary({{"available", 0}, {"unavailable", 0}}));
  EXPECT_TRUE(profile["wishlist_update_time"].isString());

  // An empty Value takes the field out of the reply instead of sending null, so a test can see
  // what the app does without it.
  server->setProfileFields(1001, Value::dictionary({{"credit_left", 250}, {"wishlist_update_time", Value()}}));
  // Text in place of a number is passed on untouched, which lets a test hand the app a reply of
  // the wrong kind.
  server->setUnreadFields(1001, Value::dictionary({{"notifications", "three"}}));
  profile = json(get("/api/v2/people", access)->body);
  EXPECT_EQ(profile["credit_left"], Value(250));
  EXPECT_FALSE(profile.find("wishlist_update_time"));
  EXPECT_EQ(json(get("/api/v2/people/unread", access)->body)["notifications"], Value("three"));
  // Another user's unread counts are untouched.
  std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  EXPECT_EQ(json(get("/api/v2/people/unread", second)->body)["notifications"], Value(0));

  // Someone else's profile is just id, type and name. The whole dictionary is compared, so a
  // private field such as the credit would make it fail.
  Value other = json(get("/api/v2/people/1003", access)->body);
  EXPECT_EQ(other, Value::dictionary({{"id", 1003}, {"type", 1}, {"name", "outside-110"}}));
  for (const char* path : {"/api/v2/people/9", "/api/v2/people/x", "/api/v2/people/99999999999999999999"})
    EXPECT_EQ(get(path, access)->status, 404) << path;
}

// An anonymous user with works 3 is moved into the second reader's account, who has works 2. The
// refusals are tried first, since the successful move empties the source.
TEST_F(PublisherServerTest, MigrationMovesAnAnonymousUsersPurchases) {
  auto registered = client->Post("/api/v2/account/register_device",
                                 "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                                 "application/json");
  Value anonymous = json(registered->body);
  server->addPurchase(anonymous["halvik_user_id"].asUInt64(), 3);
  std::string bearer = signIn("second", "fixture-pass-2")["access_token"].string();
  auto migrate = [&](const std::string& body) {
    return client->Post("/api/v2/account/migrate", {{"Authorization", "Bearer " + bearer}}, body, "application/json");
  };
  EXPECT_EQ(errorCode(migrate("{}")), 125);
  EXPECT_EQ(migrate("{\"token\":\"nope\"}")->status, 404);
  std::string reader = signIn()["access_token"].string();
  // Both 403 answers come for valid tokens: the reader's belongs to a named account, and the
  // second reader's is the very one that asks. An unknown token is 404 instead.
  EXPECT_EQ(migrate("{\"token\":\"" + reader + "\"}")->status, 403) << "only anonymous data moves";
  EXPECT_EQ(migrate("{\"token\":\"" + bearer + "\"}")->status, 403) << "not from oneself";

  auto moved = migrate("{\"token\":\"" + anonymous["access_token"].string() + "\"}");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 200) << moved->body;
  // The sets are joined, {2} and {3} to {2, 3}, and the anonymous user is left with nothing, so
  // the works are moved and not copied.
  EXPECT_EQ(server->purchasedWorks(1002), (std::set<uint64_t>{2, 3}));
  EXPECT_TRUE(server->purchasedWorks(anonymous["halvik_user_id"].asUInt64()).empty());
  for (const auto& logged : server->requests())
    EXPECT_EQ(logged.body.find(anonymous["access_token"].string()), std::string::npos) << "the token is redacted";
}

// --- Reading positions: per user, works and device; the last one received is served.

constexpr const char* kPosition =
    R"({"package_id":2,"paragraph_id":40,"paragraph_offset":5,"update_time":"2026-05-01T10:00:00+0000"})";

// Posts a position as a device would. An empty `device` leaves the X-UDID header out, which one
// refusal needs, and `works` is text so that a malformed number can be sent. The client is passed
// in because this is no member of the fixture.
httplib::Result postPosition(httplib::Client& client, const std::string& token, const std::string& device,
                             const std::string& agent, const std::string& body, const std::string& works = "31") {
  httplib::Headers headers{{"Authorization", "Bearer " + token}, {"User-Agent", agent}};
  if (!device.empty()) headers.emplace("X-UDID", device);
  return client.Post(("/api/v2/works/" + works + "/progress").c_str(), headers, body, "application/json");
}

// The order of arrival decides, not the update time: device B's position is dated January and
// still replaces A's of May, because it came later.
TEST_F(PublisherServerTest, TheLastPositionReceivedIsServedWithItsDevice) {
  std::string reader = signIn()["access_token"].string();
  auto none = get("/api/v2/works/31/progress", reader);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);

  ASSERT_EQ(postPosition(*client, reader, "device-A", "qor/1.0 (iPhone; iOS 17)", kPosition)->status, 200);
  ASSERT_EQ(postPosition(*client, reader, "device-B", "qor/1.0 (Linux; Android 14)",
                         R"({"package_id":"3","paragraph_id":1,"paragraph_offset":0,)"
                         R"("update_time":"2026-01-01T10:00:00+0000"})")
                ->status,
            200);
  auto served = get("/api/v2/works/31/progress", reader);
  ASSERT_TRUE(served);
  ASSERT_EQ(served->status, 200);
  Value position = json(served->body);
  EXPECT_EQ(position["device_id"].string(), "device-B");
  // The server works the device type out of the User-Agent header: Android gives "google" and,
  // further down, iPhone gives "apple".
  EXPECT_EQ(position["device_type"].string(), "google");
  // Device B sent the package as the string "3"; it is compared as a number here, so both
  // spellings have to be accepted.
  EXPECT_EQ(position["package_id"].asInt64(), 3);
  EXPECT_EQ(position["update_time"].string().substr(0, 10), "2026-01-01");

  // The same body as A's first post. Served again now, it shows that a repeated position counts as
  // received anew.
  ASSERT_EQ(postPosition(*client, reader, "device-A", "qor/1.0 (iPhone; iOS 17)", kPosition)->status, 200);
  EXPECT_EQ(json(get("/api/v2/works/31/progress", reader)->body)["device_type"].string(), "apple");

  // Another works, another user: nothing.
  EXPECT_EQ(get("/api/v2/works/32/progress", reader)->status, 404);
  EXPECT_EQ(get("/api/v2/works/31/progress", signIn("second", "fixture-pass-2")["access_token"].string())->status,
            404);
}

// Each row lacks one thing a position needs. A device id of 300 characters is refused like a
// missing one, and a works number that cannot be read is not found rather than incomplete.
TEST_F(PublisherServerTest, IncompleteOrForeignPositionsAreRefused) {
  std::string reader = signIn()["access_token"].string();
  struct Case {
    const char* what;
    std::string token, device, body, works;
    int status;
    int code;
  } cases[] = {
      {"no device", reader, "", kPosition, "31", 400, 125},
      {"not JSON", reader, "d", "{", "31", 400, 125},
      {"an array", reader, "d", "[1]", "31", 400, 125},
      {"no update time", reader, "d", R"({"package_id":2,"paragraph_id":40,"paragraph_offset":5})", "31", 400, 125},
      {"a bad time", reader, "d",
       R"({"package_id":2,"paragraph_id":40,"paragraph_offset":5,"update_time":"yesterday"})", "31", 400, 125},
      {"no works", reader, "d", kPosition, "x1", 404, 0},
      {"no bearer", "unknown", "d", kPosition, "31", 400, 103},
      {"a long device", reader, std::string(300, 'd'), kPosition, "31", 400, 125},
  };
  for (const auto& c : cases) {
    auto result = postPosition(*client, c.token, c.device, "qor", c.body, c.works);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    // A code of 0 in the table means that the row checks the HTTP status alone.
    if (c.code) { EXPECT_EQ(json(result->body)["code"].asInt64(), c.code) << c.what; }
  }
  // After all the refusals there is still no position for works 31, so a refused post leaves
  // nothing behind.
  EXPECT_EQ(get("/api/v2/works/31/progress", reader)->status, 404);
}

}  // namespace

namespace {

// A name is shown next to other people's text, so characters that break the line, turn its
// direction or show nothing are refused, as are bytes that are not UTF-8. A joiner is fine between
// two emoji and refused when it stands alone.
TEST_F(PublisherServerTest, ANameIsTakenOnlyWithoutControlsOrOverridesAndWithSomethingToShow) {
  const std::string access = signIn()["access_token"].string();
  const httplib::Headers bearer{{"Authorization", "Bearer " + access}};
  // The names are spelled as UTF-8 bytes, because most of these characters cannot be seen in an
  // editor. Where a letter follows an escape the literal is split in two: "\xaa" directly before
  // "Ann" would take the A as a further hex digit.
  struct Case {
    const char* what;
    std::string name;
    bool taken;
  } cases[] = {
      {"a plain name", "Ann Lee", true},
      {"an emoji family joined by ZWJ", "Ann \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", true},
      {"a line break", "Ann\nLee", false},
      {"a tab", "Ann\tLee", false},
      {"a C1 control", "Ann\xc2\x85", false},
      {"a line separator", "Ann\xe2\x80\xa8", false},
      {"a right-to-left override", "Ann\xe2\x80\xaetxt.exe", false},
      {"a left-to-right embedding", "\xe2\x80\xaa" "Ann", false},
      {"a first-strong isolate", "Ann\xe2\x81\xa8", false},
      {"spaces only", "   ", false},
      {"an ideographic space only", "\xe3\x80\x80", false},
      {"bytes that are no UTF-8", "Ann\xff", false},
      {"a zero-width space alone", "\xe2\x80\x8b", false},
      {"a Hangul filler alone", "\xe3\x85\xa4", false},
      {"a braille blank alone", "\xe2\xa0\x80", false},
      {"a byte-order mark inside", "An\xef\xbb\xbfn", false},
      {"a right-to-left mark", "Ann\xe2\x80\x8f", false},
      {"an Arabic letter mark", "\xd8\x9c" "Ann", false},
      {"a joiner alone", "\xe2\x80\x8d", false},
      {"the longest name", std::string(kMaximumDisplayNameLength, 'n'), true},
  };
  for (const Case& c : cases) {
    auto result = client->Post("/account/update_profile", bearer, httplib::Params{{"name", c.name}});
    ASSERT_TRUE(result) << c.what;
    // Read back from the profile after each try, since a refusal must also leave the stored name
    // alone; an accepted name stays until the next accepted one.
    const Value name = json(get("/api/v2/people", access)->body)["name"];
    if (c.taken) {
      EXPECT_EQ(result->status, 200) << c.what;
      EXPECT_EQ(name, Value(c.name)) << c.what;
      continue;
    }
    EXPECT_EQ(errorCode(result), kUnacceptableDisplayNameCode) << c.what;
    EXPECT_EQ(json(result->body)["message"], Value(kUnacceptableDisplayNameMessage)) << c.what;
    EXPECT_NE(name, Value(c.name)) << c.what;
  }
  // A byte past the length is refused as too long, with the code the app shows its message for.
  auto tooLong = client->Post("/account/update_profile", bearer,
                              httplib::Params{{"name", std::string(kMaximumDisplayNameLength + 1, 'n')}});
  ASSERT_TRUE(tooLong);
  // The limit counts bytes or plain letters alike for "n": kMaximumDisplayNameLength of them is
  // taken in the table above and one more is refused, with a code of its own.
  EXPECT_EQ(errorCode(tooLong), kDisplayNameTooLongCode);
  auto huge = client->Post("/account/update_profile", bearer, httplib::Params{{"name", std::string(1 << 20, 'n')}});
  ASSERT_TRUE(huge);
  // A megabyte is past the account service's body limit before it is a name.
  EXPECT_EQ(huge->status, 413);
}

// Name and picture are changed under /account, outside /api/v2, and read back through the people
// route. The first requests show that the bearer rules hold there as well, with the same code 103.
TEST_F(PublisherServerTest, ProfileUpdatesNeedABearerAndShowInPeople) {
  const std::string access = signIn()["access_token"].string();
  const httplib::Headers bearer{{"Authorization", "Bearer " + access}};
  EXPECT_EQ(errorCode(client->Post("/account/update_profile", httplib::Params{{"name", "Ann"}})), 103);
  EXPECT_EQ(errorCode(client->Post("/account/update_profile", httplib::Headers{{"Authorization", "Bearer nope"}},
                                   httplib::Params{{"name", "Ann"}})),
            103);
  EXPECT_EQ(errorCode(client->Post("/account/update_profile", bearer, httplib::Params{{"name", ""}})), 125);
  auto renamed = client->Post("/account/update_profile", bearer, httplib::Params{{"name", "Ann Lee"}});
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->status, 200);
  EXPECT_EQ(json(get("/api/v2/people", access)->body)["name"], Value("Ann Lee"));

  // The length is given because the text is bytes: four of a JPEG's opening and the ten of " a
  // picture" make 14.
  const std::string jpeg("\xFF\xD8\xFF\xE0 a picture", 14);
  // Named and typed as a JPEG but without its first bytes. The refusal, 1008, shows that the
  // content is looked at and the declared type is not enough.
  httplib::MultipartFormDataItems wrong{{"avatar", "not a picture", "avatar.jpeg", "image/jpeg"}};
  EXPECT_EQ(errorCode(client->Post("/account/update_avatar", bearer, wrong)), 1008);
  EXPECT_EQ(client->Post("/account/update_avatar", bearer, httplib::MultipartFormDataItems{})->status, 400);
  EXPECT_EQ(errorCode(client->Post("/account/update_avatar", bearer,
                                   httplib::MultipartFormDataItems{{"photo", "x", "x.jpeg", "image/jpeg"}})),
            125);
  httplib::MultipartFormDataItems picture{{"avatar", jpeg, "avatar.jpeg", "image/jpeg"}};
  auto uploaded = client->Post("/account/update_avatar", bearer, picture);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200);
  const std::string avatar = json(get("/api/v2/people", access)->body)["avatar"].string();
  // The address has to start with this server's own base; that part is then cut off, since the
  // client takes a path.
  ASSERT_EQ(avatar.rfind(server->baseURL(), 0), 0u) << avatar;
  auto served = client->Get(avatar.substr(server->baseURL().size()));
  ASSERT_TRUE(served);
  // The very bytes come back, with their type and without a bearer, as the client loads a picture
  // like any web address.
  EXPECT_EQ(served->body, jpeg);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
}

// Follows one pack through its life: the reader buys it, opens it by its code, changes the message
// by its number, lists it and posts about it. Counts are read before and after, for the giver and
// for another user.
TEST_F(PublisherServerTest, AGiftPurchaseMakesAPackFoundByIdOrHashWithItsRecipientsPaged) {
  const std::string access = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const httplib::Headers bearer = {{"Authorization", "Bearer " + access}};
  // The profile counts what the two lists hold: the older packs and the received gifts.
  auto giftCounts = [&](const std::string& token) {
    // Both numbers come from one profile reply, so the pair describes a single moment.
    const Value profile = json(get("/api/v2/people", token)->body);
    return std::make_pair(profile["gift_pack_count"], profile["received_gift_count"]);
  };
  EXPECT_EQ(giftCounts(access), std::make_pair(Value(5), Value(30)));
  auto event = get("/api/v2/gifts/events/7", access);
  ASSERT_TRUE(event);
  EXPECT_EQ(json(event->body)["available_amount"], Value(10));
  // Works and event are sent as strings and the quantity as a number. The event named here is the
  // one looked up just before, and its alias has to appear in the pack.
  auto bought = client->Post("/api/v2/credit/purchase_gift", bearer,
                             R"({"works_id": "1", "quantity": 2, "message": "Enjoy", "event_id": "7"})", "application/json");
  ASSERT_TRUE(bought);
  ASSERT_EQ(bought->status, 200) << bought->body;
  const Value pack = json(bought->body);
  // Kept in both forms because the routes take either: the number for the change and the list of
  // recipients, the code for opening and posting.
  const std::string id = std::to_string(pack["id"].asUInt64());
  const std::string hash = pack["hash_code"].string();
  EXPECT_FALSE(hash.empty());
  EXPECT_EQ(pack["quantity"], Value(2));
  EXPECT_EQ(pack["event"]["gift_alias"].string(), "a spring gift");
  auto byHash = get("/api/v2/gifts/packs/" + hash, access);
  ASSERT_TRUE(byHash);
  EXPECT_EQ(json(byHash->body)["id"], pack["id"]);
  auto renamed = client->Put(("/api/v2/gifts/packs/" + id).c_str(), bearer, R"({"message": "Read me"})", "application/json");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(json(renamed->body)["message"].string(), "Read me");
  // Nobody has taken a copy yet: no recipients, none made up.
  auto takers = get("/api/v2/gifts?pack_id=" + id + "&start=0&limit=20", access);
  ASSERT_TRUE(takers);
  EXPECT_EQ(takers->get_header_value("X-Count"), "0");
  EXPECT_EQ(json(takers->body).count(), 0u);
  // The new pack heads the sent list, above the five older ones.
  auto sent = get("/api/v2/gifts/packs?start=0&limit=12", access);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->get_header_value("X-Count"), "6");
  ASSERT_EQ(json(sent->body).count(), 6u);
  EXPECT_EQ(json(sent->body).at(0)["hash_code"].string(), hash);
  // The purchase raised the giver's packs from 5 to 6 and did not touch the received gifts.
  EXPECT_EQ(giftCounts(access), std::make_pair(Value(6), Value(30)));
  EXPECT_EQ(giftCounts(second), std::make_pair(Value(5), Value(30))) << "another reader's pack is not theirs";
  auto missing = get("/api/v2/gifts/packs/nothing", access);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // Posting the pack, by its hash; an unknown pack is not found and not kept.
  auto posted = client->Post(("/api/v2/gifts/packs/" + hash + "/rec").c_str(), bearer,
                             R"({"tweet_to_broadcast": true, "text": "Take one"})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200) << posted->body;
  auto unknown = client->Post("/api/v2/gifts/packs/nothing/rec", bearer, "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  // Copied out under withCatalogue, so the checks below read a list the server's threads cannot
  // change meanwhile.
  const auto kept = server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.recorded(); });
  ASSERT_FALSE(kept.empty());
  // The record keeps the path without /api/v2/. Being the last entry, it also shows that the post
  // for the unknown pack, sent after it, was not kept.
  EXPECT_EQ(kept.back().path, "gifts/packs/" + hash + "/rec");
  EXPECT_EQ(kept.back().parameters["text"].string(), "Take one");
  // The code takes a copy: the log keeps it out of every request.
  for (const auto& logged : server->requests()) EXPECT_EQ(logged.target.find(hash), std::string::npos) << logged.target;
}

// The fixture's newcomer starts with no made-up gifts or packs: counts and
// lists are empty, and a pack of its own has nobody among its recipients.
TEST_F(PublisherServerTest, ANewcomerHasNoGiftHistory) {
  // Other users get sample gifts and packs, 5 and 30 for the reader; user 1005 must not, or the
  // screens of an empty account could not be tested. Counts in the profile and lists have to agree
  // on that.
  const std::string access = signIn("newreader", "fixture-pass-5")["access_token"].string();
  const Value profile = json(get("/api/v2/people", access)->body);
  EXPECT_EQ(profile["gift_pack_count"], Value(0));
  EXPECT_EQ(profile["received_gift_count"], Value(0));
  for (const char* list : {"/api/v2/gifts/received?start=0&limit=12", "/api/v2/gifts/packs?start=0&limit=12"}) {
    SCOPED_TRACE(list);
    auto listed = get(list, access);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->get_header_value("X-Count"), "0");
    EXPECT_EQ(json(listed->body).count(), 0u);
  }
  // The newcomer (1005) short of nothing for once.
  server->withCatalogue([](CatalogueRoutes& catalogue) { catalogue.setCredit(1005, 5000); });
  auto bought = client->Post("/api/v2/credit/purchase_gift", httplib::Headers{{"Authorization", "Bearer " + access}},
                             R"({"works_id": "1", "quantity": 1, "message": "For you"})", "application/json");
  ASSERT_TRUE(bought);
  ASSERT_EQ(bought->status, 200) << bought->body;
  // The recipients are asked for by the number from the purchase reply. A pack just bought must
  // have none, so the list cannot be filled with samples either.
  auto recipients = get("/api/v2/gifts?pack_id=" + std::to_string(json(bought->body)["id"].asUInt64()) +
                            "&start=0&limit=20", access);
  ASSERT_TRUE(recipients);
  EXPECT_EQ(recipients->get_header_value("X-Count"), "0");
  EXPECT_EQ(json(recipients->body).count(), 0u);
}

// The reader has 30 received gifts, numbered 0001 to 0030, and 5 older packs. Gifts are opened by
// uuid, packs by code, and both are listed in pages.
TEST_F(PublisherServerTest, ReceivedGiftsAreFoundByUUIDAndListedWithSentPacks) {
  const std::string access = signIn()["access_token"].string();
  auto gift = get("/api/v2/gifts/0f3e99aa-0001", access);
  ASSERT_TRUE(gift);
  ASSERT_EQ(gift->status, 200) << gift->body;
  const Value reply = json(gift->body);
  EXPECT_EQ(reply["uuid"].string(), "0f3e99aa-0001");
  EXPECT_EQ(reply["giver"]["name"].string(), "Giver 1");
  EXPECT_TRUE(reply["works"]["title"].isString());
  // 0031 is one past the last and 0000 one before the first, so the bounds of the numbering are
  // tried on both sides.
  for (const char* unknown : {"0f3e99aa-0031", "0f3e99aa-0000", "nothing"}) {
    auto missing = get(std::string("/api/v2/gifts/") + unknown, access);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << unknown;
  }

  auto page = get("/api/v2/gifts/received?start=24&limit=12", access);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("X-Count"), "30");
  const Value last = json(page->body);
  // From 24 on, six of the 30 are left. Index 24 is the twenty-fifth gift, hence 0025 at the head,
  // and the packs below go the same way: from 3 on, two of five.
  ASSERT_EQ(last.count(), 6u);
  EXPECT_EQ(last.at(0)["uuid"].string(), "0f3e99aa-0025");
  auto packs = get("/api/v2/gifts/packs?start=3&limit=12", access);
  ASSERT_TRUE(packs);
  EXPECT_EQ(packs->get_header_value("X-Count"), "5");
  ASSERT_EQ(json(packs->body).count(), 2u);
  // An older pack opens by its code like a new one.
  const std::string older = json(packs->body).at(0)["hash_code"].string();
  auto olderPack = get("/api/v2/gifts/packs/" + older, access);
  ASSERT_TRUE(olderPack);
  EXPECT_EQ(olderPack->status, 200) << older;

  const httplib::Headers bearer = {{"Authorization", "Bearer " + access}};
  auto posted = client->Post("/api/v2/gifts/0f3e99aa-0001/rec", bearer, R"({"tweet_to_weibo": true})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200) << posted->body;
  auto unknown = client->Post("/api/v2/gifts/0f3e99aa-0031/rec", bearer, "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

// The reader's help desk: three threads newest first, attachment addresses on
// this server whose files it serves, a read mark that clears the unread
// reply, and threads no other user can read or delete.
TEST_F(PublisherServerTest, TheHelpDeskServesTheReadersThreadsAndTheirFiles) {
  // Reads before it changes: the list, the replies, the files and the other user's view come
  // first, then the read mark, then the deletion. Turned round, the unread count and the three
  // threads would already be gone.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  auto list = get("/api/v2/feedback_ng", reader);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200) << list->body;
  const Value threads = json(list->body);
  ASSERT_EQ(threads.arrayItems().size(), 3u);
  EXPECT_EQ(threads.arrayItems()[0]["id"], Value(93));
  EXPECT_TRUE(threads.arrayItems()[0]["has_unread_followup"].asBool());
  EXPECT_TRUE(threads.arrayItems()[1]["is_closed"].asBool());
  // The blank lines and the mixed line ends have to arrive just as they were stored, since the app
  // is the one to tidy them for display.
  EXPECT_EQ(threads.arrayItems()[2]["text"], Value("First line\n\n\nSecond line\r\n\r\nThird line"));
  EXPECT_FALSE(threads.arrayItems()[0].find("followups")) << "the list carries no replies";

  auto followups = get("/api/v2/feedback_ng/93/followups", reader);
  ASSERT_TRUE(followups);
  const Value replies = json(followups->body);
  ASSERT_EQ(replies.arrayItems().size(), 2u);
  // A reference into `replies`, which is a named value and so lives as long as the checks that use
  // it.
  const Value& attachments = replies.arrayItems()[0]["attachments"];
  ASSERT_EQ(attachments.arrayItems().size(), 4u);
  const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
  EXPECT_EQ(attachments.arrayItems()[2]["url"], Value(base + "/static/feedback-3.png"));
  EXPECT_EQ(attachments.arrayItems()[3]["mime_type"], Value("application/pdf"));
  // A PDF has no small picture, so the field must be missing and not empty; the app can then tell
  // the two kinds apart.
  EXPECT_FALSE(attachments.arrayItems()[3].find("thumbnail_url"));
  for (const char* file : {"/static/feedback-3.png", "/static/thumb-feedback-3.png", "/static/feedback-log.pdf"}) {
    auto served = client->Get(file);
    ASSERT_TRUE(served) << file;
    EXPECT_EQ(served->status, 200) << file;
    EXPECT_FALSE(served->body.empty()) << file;
  }
  // A name the file system would read short, or with a control in it, names
  // no file; the escapes go to the server as they are written.
  httplib::Client raw("127.0.0.1", server->port());
  // Without this the client would escape the percent signs themselves, and the server would see
  // harmless text instead of %00 or %7f.
  raw.set_url_encode(false);
  for (const char* file : {"/static/feedback-3.png%00.txt", "/static/feedback-3.png%00", "/static/feedback%0a-3.png",
                           "/static/feedback-3.png%7f", "/static/%09feedback-3.png"}) {
    auto served = raw.Get(file);
    ASSERT_TRUE(served) << file;
    EXPECT_EQ(served->status, 404) << file;
  }

  // Another user's list is empty, and the reader's threads are not there for them.
  EXPECT_EQ(json(get("/api/v2/feedback_ng", second)->body).arrayItems().size(), 0u);
  EXPECT_EQ(get("/api/v2/feedback_ng/93", second)->status, 404);
  // Another user's thread answers 404, the same as one that does not exist, and not 403, so the
  // reply does not reveal that it is there.
  auto foreignDelete = client->Delete("/api/v2/feedback_ng/93", {{"Authorization", "Bearer " + second}});
  ASSERT_TRUE(foreignDelete);
  EXPECT_EQ(foreignDelete->status, 404);

  // The unread count follows the read mark; a user without threads keeps the counters' value.
  EXPECT_EQ(json(get("/api/v2/people/unread", reader)->body)["feedback"], Value(1));
  EXPECT_EQ(json(get("/api/v2/people/unread", second)->body)["feedback"], Value(0));
  auto read = client->Put("/api/v2/feedback_ng/93/read", {{"Authorization", "Bearer " + reader}}, "",
                          "application/json");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  // The mark is seen in two places, on the thread and in the unread count, which goes from 1 to 0.
  EXPECT_FALSE(json(get("/api/v2/feedback_ng/93", reader)->body)["has_unread_followup"].asBool());
  EXPECT_EQ(json(get("/api/v2/people/unread", reader)->body)["feedback"], Value(0));

  auto removed = client->Delete("/api/v2/feedback_ng/92", {{"Authorization", "Bearer " + reader}});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200);
  EXPECT_EQ(get("/api/v2/feedback_ng/92", reader)->status, 404);
  EXPECT_EQ(json(get("/api/v2/feedback_ng", reader)->body).arrayItems().size(), 2u);
  EXPECT_EQ(get("/api/v2/feedback_ng/abc", reader)->status, 404);
}

// Attachment uploads are numbered as they arrive and logged with the uploads
// in flight; the switches fail one, answer one without its id, and answer an
// odd-numbered one after the next.
TEST_F(PublisherServerTest, UploadSwitchesAndTheConcurrencyOfUploads) {
  // One server runs through the whole test, and uploads are numbered across all of it: 1 to 3 are
  // the held ones, 4 to 8 meet the switches. An upload added in between would shift the later
  // numbers.
  const std::string reader = signIn()["access_token"].string();
  const httplib::Headers bearer{{"Authorization", "Bearer " + reader}};
  const Data png = Data::contentsOfFile(sourceDir() + "/resources/app.bundle/DemoBadge.png");
  const httplib::MultipartFormDataItems file{
      {"file", std::string(reinterpret_cast<const char*>(png.bytes()), png.size()), "file.png", "image/png"}};
  auto upload = [&] {
    // Makes a client for each call, as uploads come from several threads and must be on their way
    // at the same time. A missing answer gives status 0.
    httplib::Client own("127.0.0.1", server->port());
    own.set_read_timeout(30, 0);
    auto answer = own.Post("/api/v2/attachments", bearer, file);
    return answer ? std::make_pair(answer->status, json(answer->body)) : std::make_pair(0, Value());
  };
  auto waitForInFlight = [&](uint64_t count) {
    // Looks every 10 milliseconds for at most 3000 times, about 30 seconds, and asks once more at
    // the end, so the result is what held last.
    for (int i = 0; i < 3000 && server->uploadsInFlight() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server->uploadsInFlight() == count;
  };
  auto uploads = [&] {
    std::vector<PublisherServer::LoggedRequest> found;
    // Requests that are no upload carry the number 0 and are left out, so the sign-in and other
    // calls do not disturb the counting.
    for (const auto& request : server->requests())
      if (request.upload) found.push_back(request);
    return found;
  };

  // Three held at once: each leaves with the peak of 3.
  ServerFault hold;
  // Built field by field rather than from text, with no time given, so the hold lasts until the
  // faults are cleared.
  hold.method = "POST";
  hold.path = "/api/v2/attachments";
  hold.hold = true;
  server->addFault(hold);
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) senders.emplace_back([&] { EXPECT_EQ(upload().first, 200); });
  // The faults may be cleared only once all three have arrived. Otherwise an early one could
  // finish before the last came, and the peak would stay below 3.
  ASSERT_TRUE(waitForInFlight(3));
  server->clearFaults();
  for (std::thread& sender : senders) sender.join();
  ASSERT_EQ(uploads().size(), 3u);
  std::set<uint64_t> numbers, inFlight;
  for (const auto& logged : uploads()) {
    // Collected in sets because the threads arrive in no fixed order: who is 1, 2 or 3 is open,
    // but each number has to occur once.
    numbers.insert(logged.upload);
    // Each upload counts itself on arrival, so the first sees 1 in flight, the second 2 and the
    // third 3.
    inFlight.insert(logged.uploadsInFlight);
    EXPECT_EQ(logged.uploadPeak, 3u);
  }
  EXPECT_EQ(numbers, (std::set<uint64_t>{1, 2, 3}));
  EXPECT_EQ(inFlight, (std::set<uint64_t>{1, 2, 3}));

  // Upload 4 fails, 5 comes without an id, 7 waits for 8.
  server->setUploadSwitches({.failing = 4, .withoutID = 5, .reordered = true});
  auto failed = upload();
  EXPECT_EQ(failed.first, 500);
  EXPECT_FALSE(failed.second.find("id"));
  auto idless = upload();
  EXPECT_EQ(idless.first, 200);
  EXPECT_FALSE(idless.second.find("id"));
  EXPECT_EQ(idless.second["content_type"], Value("image/png"));
  EXPECT_EQ(upload().first, 200);  // 6, even: at once
  std::pair<int, Value> seventh;
  std::thread first([&] { seventh = upload(); });
  // Upload 7 must have reached the server before the next is sent, or the two could swap numbers
  // and the even one would be waited for.
  ASSERT_TRUE(waitForInFlight(1));
  auto eighth = upload();
  // Joined before `seventh` is read, as the other thread writes it.
  first.join();
  ASSERT_EQ(seventh.first, 200);
  ASSERT_EQ(eighth.first, 200);
  // Ids are given when an upload is answered and not when it arrives: 7 came first but was
  // answered after 8, and so has the greater id.
  EXPECT_GT(seventh.second["id"].asUInt64(), eighth.second["id"].asUInt64()) << "answered after the next";
  // The last entry in the log is 7, since a request is logged when it is done. The peak is still
  // the 3 of the held uploads, although just two were in flight now.
  const auto last = uploads().back();
  EXPECT_EQ(last.upload, 7u);
  EXPECT_EQ(last.uploadPeak, 3u);

  // A feedback naming an upload shows it as a picture the server serves.
  const std::string posted = "{\"text\":\"Two pages at once\",\"attachments\":[" +
                             eighth.second["id"].description() + ",77]}";
  auto created = client->Post("/api/v2/feedback_ng", bearer, posted, "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 200) << created->body;
  // Two ids were sent, an upload's and 77. The first turns into an attachment with type and
  // address, the second comes back as the bare number.
  const Value shown = json(created->body)["attachments"];
  ASSERT_EQ(shown.count(), 2u);
  EXPECT_EQ(shown.at(0)["mime_type"], Value("image/png"));
  EXPECT_EQ(shown.at(1), Value(77)) << "an unknown id stays as sent";
  const std::string url = shown.at(0)["url"].string();
  ASSERT_EQ(url.rfind(server->baseURL(), 0), 0u) << url;
  auto picture = client->Get(url.substr(server->baseURL().size()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body.size(), png.size());
}

// An upload's picture is served without a sign-in, so its address cannot be
// worked out from anything another reader sees, and a feedback shows only the
// poster's own uploads: someone else's id stays a bare number, as an unknown one does.
TEST_F(PublisherServerTest, AFeedbackShowsOnlyThePostersOwnUploadsAtUnguessableAddresses) {
  // Both readers upload the same picture, so any difference in what is shown comes from who
  // uploaded it and not from the content.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const Data png = Data::contentsOfFile(sourceDir() + "/resources/app.bundle/DemoBadge.png");
  auto upload = [&](const std::string& access) {
    const httplib::MultipartFormDataItems file{
        {"file", std::string(reinterpret_cast<const char*>(png.bytes()), png.size()), "file.png", "image/png"}};
    auto answer = client->Post("/api/v2/attachments", {{"Authorization", "Bearer " + access}}, file);
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    return answer ? json(answer->body) : Value();
  };
  const Value readers = upload(reader), seconds = upload(second);
  // The base address goes into a pattern, so its dots are escaped first to match dots alone. The
  // name must be at least 32 hexadecimal digits; a running number would not fit.
  const std::regex address(std::regex_replace(server->baseURL(), std::regex("[.]"), "\\.") + "/uploads/[0-9a-f]{32,}\\.png");
  for (const Value& uploaded : {readers, seconds}) {
    EXPECT_TRUE(std::regex_match(uploaded["url"].string(), address)) << uploaded["url"].string();
    EXPECT_TRUE(uploaded["id"].isNumber()) << "the app names its uploads by id";
  }

  // The first row is the ordinary case and the other two cross the users both ways. `access` and
  // `upload` are references to values that outlive the table.
  struct Posting {
    const char* what;
    const std::string& access;
    const Value& upload;
    bool shown;
  } postings[] = {
      {"the reader, their own upload", reader, readers, true},
      {"the reader, the second reader's upload", reader, seconds, false},
      {"the second reader, the reader's upload", second, readers, false},
  };
  for (const Posting& p : postings) {
    SCOPED_TRACE(p.what);
    const httplib::Headers bearer{{"Authorization", "Bearer " + p.access}};
    const std::string ids = "[" + p.upload["id"].description() + "]";
    auto created = client->Post("/api/v2/feedback_ng", bearer, "{\"text\":\"See this\",\"attachments\":" + ids + "}",
                                "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 200) << created->body;
    const Value thread = json(created->body);
    auto followup = client->Post(("/api/v2/feedback_ng/" + thread["id"].description() + "/followups").c_str(), bearer,
                                 "{\"text\":\"And this\",\"attachments\":" + ids + "}", "application/json");
    ASSERT_TRUE(followup);
    ASSERT_EQ(followup->status, 200) << followup->body;
    // A thread and a reply to it may both carry attachments, so the rule is checked on each of
    // them. Hidden ones have to equal the id that was sent.
    for (const Value& shown : {thread["attachments"].at(0), json(followup->body)["attachments"].at(0)}) {
      if (p.shown) {
        EXPECT_EQ(shown["url"], p.upload["url"]);
      } else {
        EXPECT_EQ(shown, p.upload["id"]);
      }
    }
  }
}

// The seeded reviews carry votes of readers who never sign in: the reader's
// vote adds one to them, once however often it comes, and its withdrawal takes
// it away again; the "useful" order follows those counts.
TEST_F(PublisherServerTest, AVoteMovesTheSeededUsefulCountByOne) {
  // Review 7 starts with 3 useful votes. The vote is sent twice and withdrawn twice, and the count
  // has to be 4 after both votes and 3 after both withdrawals, so each call sets a state and does
  // not add or subtract.
  const httplib::Headers bearer{{"Authorization", "Bearer " + signIn()["access_token"].string()}};
  auto useful = [&](const httplib::Result& result) {
    EXPECT_TRUE(result);
    if (!result) return Value();
    EXPECT_EQ(result->status, 200) << result->body;
    return json(result->body)["useful_count"];
  };
  EXPECT_EQ(useful(client->Get("/api/v2/reviews/7", bearer)), Value(3));
  for (int vote = 0; vote < 2; ++vote)
    EXPECT_EQ(useful(client->Put("/api/v2/reviews/7/vote", bearer, "{\"is_useful\":1}", "application/json")),
              Value(4));
  EXPECT_EQ(json(client->Get("/api/v2/reviews/7", bearer)->body)["voted"], Value(true));
  // With 4 votes review 7 leads the useful order of works 1; limit=1 returns just the head of the
  // list. It is asked for while the vote still stands.
  auto byUse = client->Get("/api/v2/reviews?works_id=1&order=useful&limit=1", bearer);
  ASSERT_TRUE(byUse);
  EXPECT_EQ(json(byUse->body).at(0)["id"], Value(7)) << byUse->body;
  for (int withdrawal = 0; withdrawal < 2; ++withdrawal)
    EXPECT_EQ(useful(client->Delete("/api/v2/reviews/7/vote", bearer)), Value(3));
}

// A comment goes at the word of its author or of the review's owner; anyone
// else is refused as a stranger deleting the review itself is, and the comment stays.
TEST_F(PublisherServerTest, OnlyACommentsAuthorOrTheReviewsOwnerDeletesIt) {
  // Needs two users and two reviews: one of the reader's own, and review 7, which belongs to
  // neither. That way the comment's author and the review's owner can be told apart.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  auto as = [](const std::string& access) { return httplib::Headers{{"Authorization", "Bearer " + access}}; };
  // Returns the id of whatever was made, a review or a comment, so the same helper builds the
  // whole scene. A post that got no reply gives 0.
  auto post = [&](const std::string& access, const std::string& path, const std::string& body) {
    auto posted = client->Post(path.c_str(), as(access), body, "application/json");
    EXPECT_TRUE(posted && posted->status == 200) << (posted ? posted->body : "no answer");
    return posted ? json(posted->body)["id"].asUInt64() : 0;
  };
  const std::string own = std::to_string(post(reader, "/api/v2/reviews", R"({"works_id": 1, "rating": 4, "comment": "Mine"})"));
  const uint64_t secondUnderOwn = post(second, "/api/v2/reviews/" + own + "/comments", R"({"content": "Nice"})");
  const uint64_t readerUnder7 = post(reader, "/api/v2/reviews/7/comments", R"({"content": "Agreed"})");
  const uint64_t secondUnder7 = post(second, "/api/v2/reviews/7/comments", R"({"content": "Me too"})");
  // Review 7 is Reader 7's; its comment 117 is Reader 9's.
  auto stranger = client->Delete(("/api/v2/reviews/" + own).c_str(), as(second));
  ASSERT_TRUE(stranger);
  // The refusal for deleting a strange review is the yardstick: status and code for a strange
  // comment are compared with it rather than with fixed numbers.
  const Value refusal = json(stranger->body);
  // The rows run in order and the last depends on the first: readerUnder7 is refused to the second
  // reader and must still be there for its author to delete.
  struct Deletion {
    const char* what;
    const std::string& access;
    std::string review;
    uint64_t comment;
    bool allowed;
  } deletions[] = {
      {"another reader's comment, under a third reader's review", second, "7", readerUnder7, false},
      {"a seeded comment, by someone neither its author nor the review's owner", reader, "7", 117, false},
      {"the review's owner, someone else's comment under it", reader, own, secondUnderOwn, true},
      {"the author, their own comment under another's review", second, "7", secondUnder7, true},
      {"the author, once the stranger was refused", reader, "7", readerUnder7, true},
  };
  for (const Deletion& d : deletions) {
    SCOPED_TRACE(d.what);
    const std::string path = "/api/v2/reviews/" + d.review + "/comments";
    auto deleted = client->Delete((path + "/" + std::to_string(d.comment)).c_str(), as(d.access));
    ASSERT_TRUE(deleted);
    bool listed = false;
    // Walks the pages of 20 until an empty one comes, because a comment may be on any page; one
    // page alone could make a comment look deleted.
    for (size_t start = 0;; start += 20) {
      const Value page = json(client->Get((path + "?limit=20&start=" + std::to_string(start)).c_str(), as(reader))->body);
      if (page.count() == 0) break;
      // Once true it stays true, so later entries cannot undo a comment that was found.
      for (const Value& comment : page.arrayItems()) listed = listed || comment["id"].asUInt64() == d.comment;
    }
    if (d.allowed) {
      EXPECT_EQ(deleted->status, 200) << deleted->body;
      EXPECT_FALSE(listed);
    } else {
      EXPECT_EQ(deleted->status, stranger->status) << deleted->body;
      EXPECT_EQ(json(deleted->body)["code"], refusal["code"]) << deleted->body;
      EXPECT_TRUE(listed);
    }
  }
}

// --- Commerce: what a request answers is what it did.

// Posts JSON as the signed-in user.
httplib::Result postAs(httplib::Client& client, const std::string& path, const std::string& access, const std::string& body) {
  return client.Post(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + access}}, body, "application/json");
}

// Follows four works from the cart to the till. Two can be sold, 9701 and 9702, and two cannot,
// and the batch must succeed for the first two and leave the others as they were.
TEST_F(PublisherServerTest, EveryCartLineIsAWorksAndABatchPurchaseMakesWhatItSoldOwned) {
  const std::string access = signIn()["access_token"].string();
  // Cart and credit are set directly in the catalogue: the sample cart for user 1001, and 5000,
  // enough for the 1490 it costs.
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.fillSampleCart(1001);
    catalogue.setCredit(1001, 5000);
  });
  const Value lines = json(get("/api/v2/wishlist", access)->body);
  ASSERT_EQ(lines.count(), 4u);
  for (const Value& line : lines.arrayItems()) {
    const std::string path = "/api/v2/works/" + std::to_string(line["id"].asUInt64());
    auto profile = get(path, access);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->status, 200) << path;
    EXPECT_EQ(json(profile->body)["title"], line["title"]) << path;
  }
  // The bill gets its ids as strings and the purchase below gets numbers, so both spellings have
  // to work. 990 and 500 make the 1490.
  auto bill = postAs(*client, "/api/v2/purchases/bill", access, R"({"works_ids": ["9701", "9702"]})");
  ASSERT_TRUE(bill);
  EXPECT_EQ(json(bill->body)["balance_to_use"], Value(1490)) << "the cart's total: 9.90 on promotion and 5.00";
  auto sold = postAs(*client, "/api/v2/credit/batch_purchase", access, R"({"works_ids": [9701, 9702, 9703, 9704]})");
  ASSERT_TRUE(sold);
  ASSERT_EQ(sold->status, 200) << sold->body;
  const Value results = json(sold->body)["results"];
  struct Line {
    uint64_t id;
    bool purchased;
    bool owned;
  } expected[] = {{9701, true, true}, {9702, true, true}, {9703, false, false}, {9704, false, false}};
  // `results` is read by position, so the answers have to come in the order of the ids sent.
  // Ownership is asked of the profile as well, because the reply alone proves nothing.
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(results.at(i)["purchased"], Value(expected[i].purchased));
    EXPECT_EQ(json(get("/api/v2/works/" + std::to_string(expected[i].id), access)->body)["has_owned"],
              Value(expected[i].owned));
  }
  // The credit in the reply and the one in the catalogue must both be 5000 - 1490 = 3510: the two
  // unsold works cost nothing.
  EXPECT_EQ(json(sold->body)["credit_left"], Value(5000 - 1490));
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), 5000u - 1490u);
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.cart(1001); }),
            (std::vector<uint64_t>{9703, 9704}));
  // The purchased library and the history show both, newest first, above the fixture's one purchase.
  auto library = get("/api/v2/works/library?x_includes=id", access);
  ASSERT_TRUE(library);
  EXPECT_EQ(json(library->body), Value::array({Value::dictionary({{"id", 1}}), Value::dictionary({{"id", 9701}}),
                                               Value::dictionary({{"id", 9702}})}));
  auto history = get("/api/v2/purchases?start=0&limit=2", access);
  ASSERT_TRUE(history);
  // The page holds two records and the total is 3, the third being the purchase the fixture came
  // with. Each record keeps the price that was paid, 990 being the promotion's.
  EXPECT_EQ(history->get_header_value("X-Count"), "3");
  EXPECT_EQ(json(history->body).at(0)["works_id"], Value(9702));
  EXPECT_EQ(json(history->body).at(0)["price"], Value(500));
  EXPECT_EQ(json(history->body).at(1)["works_id"], Value(9701));
  EXPECT_EQ(json(history->body).at(1)["price"], Value(990));
}

// Works 4 is on promotion at 3.00 from 2026-03-01 until 2026-03-08 (+0800),
// else 6.00: on each day the profile, the cart, the bill and the purchase agree.
TEST_F(PublisherServerTest, OnePriceRuleServesTheProfileTheCartTheBillAndThePurchase) {
  // The instants sit one second either side of each boundary. Midnight of 1 March at +0800 is
  // 16:00 of 28 February in UTC, so 15:59:59 is still full price. The end on 8 March is 16:00 UTC
  // of the 7th, and that second already counts as outside.
  struct Day {
    const char* date;
    uint64_t price;
    bool promotion;
  } days[] = {
      {"2026-02-28T15:59:59+0000", 600, false},  // the day before it begins
      {"2026-02-28T16:00:00+0000", 300, true},   // its first second
      {"2026-03-05T12:00:00+0000", 300, true},
      {"2026-03-07T15:59:59+0000", 300, true},   // its last second
      {"2026-03-07T16:00:00+0000", 600, false},  // it has ended
      {"2026-12-16T12:00:00+0000", 600, false},
  };
  // Read by the server's threads too: a server still answering the day before
  // may read it while the next day is set.
  ScopedCalendar calendar(0);
  for (const Day& day : days) {
    SCOPED_TRACE(day.date);
    // The calendar is set before the new server starts, so the sign-in, the profile and the
    // purchase of a round all fall on the same day.
    calendar.set(zk_dateByParsingISO8601Representation(day.date)->timeIntervalSince1970());
    // A server of its own each day, where nobody owns works 4 yet.
    server.reset();
    // Brings a fresh server and client. Tokens, cart and credit of the day before went with the
    // old server, so they are made again below.
    SetUp();
    const std::string access = signIn("second", "fixture-pass-2")["access_token"].string();
    server->withCatalogue([](CatalogueRoutes& catalogue) {
      catalogue.setCart(1002, {4});
      catalogue.setCredit(1002, 1000);
    });
    const Value profile = json(get("/api/v2/works/4", access)->body);
    // The promotion must be missing from the profile and the cart line outside its days, and not
    // just have no effect on the price.
    EXPECT_EQ(profile.find("promotion") != nullptr, day.promotion);
    const Value line = json(get("/api/v2/wishlist", access)->body).at(0);
    EXPECT_EQ(line.find("promotion") != nullptr, day.promotion);
    const Value bill = json(postAs(*client, "/api/v2/purchases/bill", access, R"({"works_id": "4"})")->body);
    EXPECT_EQ(bill["works_list"].at(0)["price"], Value(day.price));
    EXPECT_EQ(bill["balance_to_use"], Value(day.price));
    auto bought = postAs(*client, "/api/v2/credit/purchase/4", access, "{}");
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->status, 200) << bought->body;
    // From 1000, a promotion day leaves 700 and any other day 400, so a purchase at the wrong
    // price would show here even if the bill were right.
    EXPECT_EQ(json(bought->body)["credit_left"], Value(1000 - day.price));
    const Value record = json(get("/api/v2/purchases?start=0&limit=1", access)->body).at(0);
    EXPECT_EQ(record["works_id"], Value(4));
    EXPECT_EQ(record["price"], Value(day.price));
  }
}

// Each code grants what its reply says, once per reader; the refusals are
// business errors whose messages the redeem screen shows.
TEST_F(PublisherServerTest, ARedeemedCodeGrantsWhatItAnswersOnce) {
  // The rows form one story for two readers, told in order: the credit and the ownership after a
  // row are the starting point of the next.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  // CREDIT5 is worth 500, as the reader's 5000 becoming 5500 shows. The refusals differ by cause:
  // used before, expired, or a book the reader already owns. That the reader may still use CREDIT5
  // shows that use is counted for each user.
  struct Redemption {
    const char* who;
    const char* code;
    int status;
    const char* message;  // of a refusal
    uint64_t creditAfter;
    bool ownsBookAfter;
  } redemptions[] = {
      {"second", "CREDIT5", 200, "", 600, false},
      {"second", "CREDIT5", 400, "This code has already been redeemed", 600, false},
      {"second", "BOOK1", 200, "", 600, true},
      {"second", "BOOK1", 400, "This code has already been redeemed", 600, true},
      {"second", "SPRING16", 400, "This code has expired", 600, true},
      {"reader", "BOOK1", 400, "“The Harbour and the Garden” is in your library already", 5000, true},
      {"reader", "CREDIT5", 200, "", 5500, true},
  };
  for (const Redemption& r : redemptions) {
    SCOPED_TRACE(std::string(r.who) + " " + r.code);
    const std::string& access = std::string(r.who) == "reader" ? reader : second;
    const uint64_t user = std::string(r.who) == "reader" ? 1001 : 1002;
    auto answer = postAs(*client, "/api/v2/redeem", access, std::string(R"({"code": ")") + r.code + "\"}");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, r.status) << answer->body;
    if (r.status != 200) {
      EXPECT_EQ(json(answer->body)["type"], Value("qor_biz_error"));
      EXPECT_EQ(json(answer->body)["message"], Value(r.message));
    }
    // Checked after refusals too, where the balance has to be what it was.
    EXPECT_EQ(json(get("/api/v2/credit", access)->body)["balance"], Value(r.creditAfter));
    EXPECT_EQ(server->purchasedWorks(user).count(1) != 0, r.ownsBookAfter);
  }
  // The granted book is in the library and the history, at no cost.
  const Value record = json(get("/api/v2/purchases?start=0&limit=1", second)->body).at(0);
  // Works 1 is recorded with price 0 for the second reader, so a gift by code appears among the
  // purchases without changing what was spent.
  EXPECT_EQ(record["works_id"], Value(1));
  EXPECT_EQ(record["price"], Value(0));
}

// The bill finds a column's chapter, and the purchase buys it as billed.
TEST_F(PublisherServerTest, AChapterIsBoughtAsItIsBilled) {
  // Chapter 202 is a works with a price of its own, 50. The bill, the purchase, the credit left
  // and the record have to name the same amount and title.
  const std::string access = signIn()["access_token"].string();
  const Value bill = json(postAs(*client, "/api/v2/purchases/bill", access, R"({"works_id": "202"})")->body);
  EXPECT_EQ(bill["works_list"].at(0)["title"], Value("The Second Tide"));
  EXPECT_EQ(bill["balance_to_use"], Value(50));
  auto bought = postAs(*client, "/api/v2/credit/purchase/202", access, "{}");
  ASSERT_TRUE(bought);
  ASSERT_EQ(bought->status, 200) << bought->body;
  EXPECT_EQ(json(bought->body)["credit_left"], Value(5000 - 50));
  EXPECT_EQ(json(get("/api/v2/works/202", access)->body)["has_owned"], Value(true));
  // Chapter 201 stays unowned: buying one chapter gives neither its neighbour nor the column.
  EXPECT_EQ(json(get("/api/v2/works/201", access)->body)["has_owned"], Value(false));
  auto again = postAs(*client, "/api/v2/credit/purchase/202", access, "{}");
  ASSERT_TRUE(again);
  // Buying it again is refused with 131, and the history read afterwards still has the chapter at
  // its head.
  EXPECT_EQ(errorCode(again), 131);
  const Value record = json(get("/api/v2/purchases?start=0&limit=1", access)->body).at(0);
  EXPECT_EQ(record["title"], Value("The Second Tide"));
  EXPECT_EQ(record["price"], Value(50));
}

// Every works a store page lists has a profile.
TEST_F(PublisherServerTest, EveryWorksTheStoreListsHasAProfile) {
  const std::string access = signIn()["access_token"].string();
  // A set, since the same works may stand in several sections and needs to be asked for once.
  std::set<uint64_t> listed;
  for (const char* page : {"origin_works", "book", "magazine"}) {
    const Value index = json(get(std::string("/api/v2/store/index?name=") + page, access)->body);
    for (const Value& section : index["widget_list"].arrayItems())
      for (const Value& works : section["works"].arrayItems()) listed.insert(works["id"].asUInt64());
  }
  // The search for "tale" adds works from another source than the store pages, which must have
  // profiles as well.
  const Value found = json(get("/api/v2/search?word=tale&limit=20", access)->body);
  for (const Value& works : found.arrayItems()) listed.insert(works["id"].asUInt64());
  // Guards the loop below: with empty lists it would check nothing and still pass.
  ASSERT_GT(listed.size(), 10u);
  for (uint64_t id : listed) {
    auto profile = get("/api/v2/works/" + std::to_string(id), access);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->status, 200) << id;
    EXPECT_EQ(json(profile->body)["id"], Value(id));
  }
}

// Credits bought while anonymous are the account's once it signs in: the
// balance adds up, the deposit is in the account's history, and depositing the
// same voucher again from the account is a repeat that credits nothing.
TEST_F(PublisherServerTest, MigrationMovesAnAnonymousUsersCreditsAndDeposits) {
  // Starts with a device account and pays credit into it before any sign-in. The receipt and the
  // deposit body are kept, because the same ones are sent again from the named account at the end.
  auto registered = client->Post("/api/v2/account/register_device",
                                 "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                                 "application/json");
  ASSERT_TRUE(registered && registered->status == 200);
  const std::string anonymous = json(registered->body)["access_token"].string();
  Value receipt = Value::dictionary(
      {{"in_app", Value::array({Value::dictionary({{"transaction_id", "t-anonymous"}, {"product_id", "credit.6"}})})}});
  // Signed before it is encoded into the deposit below, as a receipt changed after signing would
  // no longer fit its signature.
  SKSignReceipt(receipt, SKStoreReceiptKey());
  const std::string deposit =
      Value::dictionary({{"currency_code", "CNY"},
                         {"price", "6"},
                         {"receipt", base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(
                                         receipt, NSPropertyListXMLFormat_v1_0))},
                         {"transaction_id", "t-anonymous"}})
          .description();
  auto deposited = postAs(*client, "/api/v2/credit/deposit", anonymous, deposit);
  ASSERT_TRUE(deposited);
  ASSERT_EQ(deposited->status, 200) << deposited->body;
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  // Read before the migration, so the test compares with what the account had and does not depend
  // on the fixture's number.
  const uint64_t before = json(get("/api/v2/credit", second)->body)["balance"].asUInt64();
  auto moved = postAs(*client, "/api/v2/account/migrate", second, R"({"token": ")" + anonymous + "\"}");
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->status, 200) << moved->body;
  // The voucher credit.6 is worth 600, and the move adds this to the balance instead of replacing
  // it.
  EXPECT_EQ(json(get("/api/v2/credit", second)->body)["balance"].asUInt64(), before + 600);
  EXPECT_EQ(json(get("/api/v2/credit/deposits?start=0&limit=1", second)->body).at(0)["transaction_id"],
            Value("t-anonymous"));
  // The transaction number moved along with the deposit, so the server knows it as done. The
  // answer is 200 and not a refusal, yet the balance stays at 600 above the start.
  auto again = postAs(*client, "/api/v2/credit/deposit", second, deposit);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(json(again->body)["balance"].asUInt64(), before + 600);
  // The source must end with nothing, otherwise the credit would exist twice.
  EXPECT_EQ(server->withCatalogue([&](CatalogueRoutes& catalogue) {
              return catalogue.credit(json(registered->body)["halvik_user_id"].asUInt64());
            }),
            0u);
}

// --- Gift packs: taken a copy at a time by readers other than the giver.

class PublisherGiftTest : public PublisherServerTest {
 protected:
  // A pack of works 4, which nobody owns, bought by the reader.
  Value buyPack(const std::string& access, uint64_t quantity) {
    // `quantity` goes in as a number and works 4 as a string. Without a reply the result is an
    // empty Value, so callers check hash_code before they build a path from it.
    auto bought = postAs(*client, "/api/v2/credit/purchase_gift", access,
                         R"({"works_id": "4", "quantity": )" + std::to_string(quantity) + R"(, "message": "Enjoy"})");
    EXPECT_TRUE(bought);
    if (!bought) return Value();
    EXPECT_EQ(bought->status, 200) << bought->body;
    return json(bought->body);
  }
  // A new device's anonymous account.
  std::string newAccount() {
    // Registers without a captcha, so each call gives another account. A test can thereby have as
    // many takers as it likes, beyond the fixture's named users.
    auto result = client->Post("/api/v2/account/register_device",
                               "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}", "application/json");
    EXPECT_TRUE(result && result->status == 200);
    return result ? json(result->body)["access_token"].string() : std::string();
  }
  // Taking needs nothing but the pack's code and a bearer. The body is an empty object, since who
  // takes is known from the bearer.
  httplib::Result take(const std::string& hash, const std::string& access) {
    return postAs(*client, "/api/v2/gifts/" + hash + "/take", access, "{}");
  }
};

// A pack with a single copy is taken by one reader, and the outcome is then read from both sides:
// the taker's library and gifts, and the giver's page with its takers.
TEST_F(PublisherGiftTest, ARecipientTakesOneCopyWhichTheGiverSeesAmongTheTakers) {
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const Value pack = buyPack(reader, 1);
  const std::string hash = pack["hash_code"].string();
  ASSERT_FALSE(hash.empty());
  // The gift's address shows the offer to whoever opens it.
  const Value offer = json(get("/api/v2/gifts/" + hash, second)->body);
  EXPECT_EQ(offer["uuid"], Value(hash));
  EXPECT_EQ(offer["works"]["title"], Value("A Priced Novel"));
  EXPECT_EQ(offer["can_take"], Value(true));
  // The same address gives each reader an answer of their own, so can_take depends on the bearer
  // as well as on the copies left.
  EXPECT_EQ(json(get("/api/v2/gifts/" + hash, reader)->body)["can_take"], Value(false)) << "never the giver's own";
  // With one copy the order decides the messages. The giver is refused while the copy is still
  // there; the second reader hears "already" and not "every copy", so their own taking is looked
  // at before the stock; the newcomer is the one to find it empty.
  struct Taking {
    const char* who;
    int status;
    const char* message;
  } takings[] = {
      {"reader", 400, "You gave this gift: send its link to a friend"},
      {"second", 200, ""},
      {"second", 400, "You have taken this gift already"},
      {"newcomer", 400, "Every copy of this gift has been taken"},
  };
  const std::string newcomer = signIn("newreader", "fixture-pass-5")["access_token"].string();
  for (const Taking& t : takings) {
    SCOPED_TRACE(t.who);
    const std::string& access = std::string(t.who) == "reader" ? reader : std::string(t.who) == "second" ? second : newcomer;
    auto taken = take(hash, access);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, t.status) << taken->body;
    if (t.status != 200) {
      EXPECT_EQ(json(taken->body)["message"], Value(t.message));
    }
  }
  // The copy is the recipient's: owned, in the library, first among the received gifts.
  EXPECT_EQ(json(get("/api/v2/works/4", second)->body)["has_owned"], Value(true));
  EXPECT_EQ(server->purchasedWorks(1002), (std::set<uint64_t>{2, 4}));
  // The newcomer was refused and must own nothing, so a failed taking leaves no trace.
  EXPECT_EQ(server->purchasedWorks(1005), std::set<uint64_t>{});
  auto received = get("/api/v2/gifts/received?start=0&limit=1", second);
  ASSERT_TRUE(received);
  // The 30 samples and the new one make 31, and the new gift stands first.
  EXPECT_EQ(received->get_header_value("X-Count"), "31");
  EXPECT_EQ(json(received->body).at(0)["uuid"], Value(hash));
  EXPECT_EQ(json(received->body).at(0)["taken"], Value(true));
  EXPECT_TRUE(json(received->body).at(0)["receive_time"].isString());
  // The giver's pack page: one taken, by "second", with the date.
  const std::string id = std::to_string(pack["id"].asUInt64());
  EXPECT_EQ(json(get("/api/v2/gifts/packs/" + id, reader)->body)["taken_count"], Value(1));
  auto takers = get("/api/v2/gifts?pack_id=" + id + "&start=0&limit=20", reader);
  ASSERT_TRUE(takers);
  EXPECT_EQ(takers->get_header_value("X-Count"), "1");
  EXPECT_EQ(json(takers->body).at(0)["receiver"]["name"], Value("second"));
  EXPECT_TRUE(json(takers->body).at(0)["receive_time"].isString());
  // For anyone but the giver the pack's takers answer 404, as if there were no such pack.
  EXPECT_EQ(get("/api/v2/gifts?pack_id=" + id, second)->status, 404) << "the takers are the giver's to see";
}

// A reader who owns the works hears so on the gift's page at once, which
// offers no take that would only be refused.
TEST_F(PublisherGiftTest, AnOwnerIsOfferedNoTake) {
  // The same offer is read twice by the same reader, and between the two readings the works
  // becomes theirs by another way than the gift.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const std::string hash = buyPack(reader, 2)["hash_code"].string();
  ASSERT_FALSE(hash.empty());
  const Value before = json(get("/api/v2/gifts/" + hash, second)->body);
  EXPECT_EQ(before["can_take"], Value(true));
  EXPECT_EQ(before["has_owned"], Value(false));
  // Written straight into the server, so no copy is taken and the change in the offer comes from
  // ownership alone.
  server->addPurchase(1002, 4);
  const Value owner = json(get("/api/v2/gifts/" + hash, second)->body);
  EXPECT_EQ(owner["can_take"], Value(false));
  EXPECT_EQ(owner["has_owned"], Value(true));
  // Owned but not taken: the two fields are kept apart, so that the page can tell a reader who has
  // the book from one who took this gift.
  EXPECT_EQ(owner["taken"], Value(false));
  auto refused = take(hash, second);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(json(refused->body)["message"], Value("This book is in your library already: leave the copy to a friend"));
}

// The copy a reader took carries its giver and message in its manifest, the
// reader's gift page; nobody else's manifest of the works does.
TEST_F(PublisherGiftTest, ATakenGiftsManifestNamesItsGiverAndMessage) {
  // Three readers ask for the manifest of the same works, one who took the gift, one who bought it
  // and the giver. Only the first may see a gift in it.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const std::string buyer = signIn("newreader", "fixture-pass-5")["access_token"].string();
  const std::string hash = buyPack(reader, 1)["hash_code"].string();
  ASSERT_FALSE(hash.empty());
  auto taken = take(hash, second);
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->status, 200) << taken->body;
  // Gives the newcomer the works as a plain purchase, for a manifest that is owned but has no
  // giver.
  server->addPurchase(1005, 4);
  // The giver changes the pack's message after the copy was taken: the copy keeps the one it came with.
  auto changed = client->Put("/api/v2/gifts/packs/" + hash, {{"Authorization", "Bearer " + reader}},
                             R"({"message": "Later words"})", "application/json");
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->status, 200) << changed->body;
  // The expected note is "Enjoy", the message at the time of taking, although the pack says "Later
  // words" by now. An empty Value stands for a manifest without a gift.
  struct Case {
    const char* who;
    const std::string& access;
    Value gift;
  } cases[] = {
      {"the recipient", second, Value::dictionary({{"from", "reader"}, {"note", "Enjoy"}})},
      {"a buyer", buyer, Value()},
      {"the giver, who owns none", reader, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    auto manifest = postAs(*client, "/api/v2/works/4/manifest", c.access, R"({"format": "json", "version": 3})");
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->status, 200) << manifest->body;
    const Value answered = json(manifest->body);
    // find tells a missing field by a null pointer. The comparison turns it into an empty Value,
    // the same as the table uses for no gift.
    const Value* gift = answered.find("gift");
    EXPECT_EQ(gift ? *gift : Value(), c.gift) << manifest->body;
  }
}

// Whatever way a works becomes the reader's, it leaves their cart: the cart
// lists no works the reader could not buy, and a checkout never meets one.
// Whoever reads the request log learns no gift's code, by whichever path it
// travelled: the gift API, the gift's web address, the pack's.
TEST_F(PublisherGiftTest, NoPathOfTheLogCarriesAGiftsCode) {
  // The code goes out by four requests: the three addresses and the taking. The purchase itself
  // has the code in its reply and not in its address.
  const std::string giver = signIn()["access_token"].string();
  const Value pack = buyPack(giver, 2);
  const std::string code = pack["hash_code"].string();
  ASSERT_FALSE(code.empty()) << pack.description();
  const std::string recipient = newAccount();
  for (const std::string& path : {"/gift/" + code, "/gift/pack/" + code, "/api/v2/gifts/" + code})
    ASSERT_TRUE(get(path, recipient)) << path;
  ASSERT_TRUE(take(code, recipient));
  size_t giftRequests = 0;
  for (const auto& request : server->requests()) {
    EXPECT_EQ(request.target.find(code), std::string::npos) << request.target;
    // Adds one for a match, as true counts as 1. It looks at the path the server matched, while
    // the check above is on the target, which is the text with the redaction applied.
    giftRequests += request.path.find(code) != std::string::npos;
  }
  // Three readings and one taking. The count makes sure that these requests are in the log at all,
  // since an empty log would pass the check in the loop.
  EXPECT_EQ(giftRequests, 4u);
}

TEST_F(PublisherGiftTest, AWorksGrantedAnyWayLeavesTheCart) {
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const std::string hash = buyPack(reader, 1)["hash_code"].string();
  // Five works, in this order. Each grant takes out its own, and the order of the rest has to
  // stay.
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.setCart(1002, {9702, 1, 4, 9701, 3001});
    catalogue.setCredit(1002, 5000);
  });
  // `grant` is kept as a function so that it runs inside the loop, after the row before it was
  // checked. `cartAfter` therefore shrinks from row to row, and the rows cannot be exchanged.
  struct Grant {
    const char* how;
    std::function<httplib::Result()> grant;
    std::vector<uint64_t> cartAfter;
  } grants[] = {
      {"bought alone", [&] { return postAs(*client, "/api/v2/credit/purchase/9702", second, "{}"); }, {1, 4, 9701, 3001}},
      {"a works coupon", [&] { return postAs(*client, "/api/v2/redeem", second, R"({"code": "BOOK1"})"); }, {4, 9701, 3001}},
      {"a gift taken", [&] { return take(hash, second); }, {9701, 3001}},
      {"bought in a batch", [&] { return postAs(*client, "/api/v2/credit/batch_purchase", second, R"({"works_ids": ["9701"]})"); },
       {3001}},
      {"owned when put in the cart and checked out",
       [&] {
         // Puts 9702 back, which the first row bought, and then checks it out. The cart must end
         // at {3001} either way, with no works left in it that the reader already has.
         postAs(*client, "/api/v2/wishlist", second, R"({"works_id": "9702"})");
         return postAs(*client, "/api/v2/credit/batch_purchase", second, R"({"works_ids": ["9702"]})");
       },
       {3001}},
  };
  for (const Grant& g : grants) {
    SCOPED_TRACE(g.how);
    auto granted = g.grant();
    ASSERT_TRUE(granted);
    ASSERT_EQ(granted->status, 200) << granted->body;
    // Compared twice, in the catalogue and as the wishlist shows it, so a works cannot be hidden
    // from the list and still be in the cart.
    EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.cart(1002); }), g.cartAfter);
    const Value lines = json(get("/api/v2/wishlist", second)->body);
    std::vector<uint64_t> listed;
    for (const Value& line : lines.arrayItems()) listed.push_back(line["id"].asUInt64());
    EXPECT_EQ(listed, g.cartAfter);
  }
}

// Another reader may open the pack by its code but not change it, which gives 403. The reading at
// the end is by that other reader, to show that the giver's words arrived and the refused ones did
// not.
TEST_F(PublisherGiftTest, OnlyTheGiverChangesThePacksMessage) {
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const std::string id = std::to_string(buyPack(reader, 2)["id"].asUInt64());
  auto refused = client->Put(("/api/v2/gifts/packs/" + id).c_str(), httplib::Headers{{"Authorization", "Bearer " + second}},
                             R"({"message": "Mine now"})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto changed = client->Put(("/api/v2/gifts/packs/" + id).c_str(), httplib::Headers{{"Authorization", "Bearer " + reader}},
                             R"({"message": "Read me"})", "application/json");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  const std::string code = json(changed->body)["hash_code"].string();
  EXPECT_EQ(json(get("/api/v2/gifts/packs/" + code, second)->body)["message"], Value("Read me"));
}

// A pack's code takes a copy, so it cannot be worked out from anything a
// reader sees: each pack gets a long random one, still a letter and lowercase
// hexadecimal digits so that both of the app's link forms match it.
TEST_F(PublisherGiftTest, APacksCodeIsRandomAndOnlyItsGiverReadsItByNumber) {
  // Needs three kinds of reader: the giver, a named user and a device that has just registered.
  // The number of a pack can be guessed by counting, so it may open the pack for its giver alone.
  const std::string reader = signIn()["access_token"].string();
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  const std::string stranger = newAccount();
  const Value first = buyPack(reader, 1), next = buyPack(reader, 1);
  const std::string code = first["hash_code"].string();
  // 32 digits and more: a guess finds no pack; at most 64 characters, the app's limit.
  const std::regex linkCode("a[0-9a-f]{32,63}");
  // Two packs of the same works by the same giver are compared, so a code made from those would
  // come out the same.
  for (const Value& pack : {first, next})
    EXPECT_TRUE(std::regex_match(pack["hash_code"].string(), linkCode)) << pack["hash_code"].string();
  EXPECT_NE(code, next["hash_code"].string());

  const std::string id = std::to_string(first["id"].asUInt64());
  // `wholePack` tells what a successful reading holds: the giver gets the number and the date of
  // creation, anyone else what the gift page shows. A refused reading must name neither the works
  // nor the giver.
  struct Reading {
    const char* who;
    const std::string& access;
    bool byCode;
    int status;
    bool wholePack;  // else what the gift page shows of it, with the code
  } readings[] = {
      {"the giver, by number", reader, false, 200, true},
      {"the giver, by code", reader, true, 200, true},
      {"another reader, by number", second, false, 404, false},
      {"a new device, by number", stranger, false, 404, false},
      // Whoever came by the link already holds the code; the app hands it to the gift page.
      {"another reader, by code", second, true, 200, false},
  };
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.who);
    auto read = get("/api/v2/gifts/packs/" + (r.byCode ? code : id), r.access);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->status, r.status) << read->body;
    const Value pack = json(read->body);
    if (r.status != 200) {
      EXPECT_EQ(pack.find("works"), nullptr) << read->body;
      EXPECT_EQ(pack.find("giver"), nullptr) << read->body;
      continue;
    }
    EXPECT_EQ(pack["hash_code"].string(), code);
    // The giver's number is in both kinds of reply, so the app can compare it with its own user.
    EXPECT_EQ(pack["giver"]["id"], Value(1001)) << "the app tells the giver's pack from a gift to take by it";
    if (r.wholePack) {
      EXPECT_EQ(pack["id"], first["id"]);
      EXPECT_TRUE(pack["create_time"].isString());
    } else {
      // Builds the expected answer on the spot: the gift page's reply for the same reader with
      // hash_code added. The two are compared whole, so an extra field in the pack's reply would
      // show.
      EXPECT_EQ(json(read->body), [&] {
        Value gift = json(get("/api/v2/gifts/" + code, r.access)->body);
        gift.set("hash_code", code);
        return gift;
      }()) << "no more than the gift page";
    }
  }
  // The code still takes a copy and still opens the gift.
  auto taken = take(code, second);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200) << taken->body;
  EXPECT_EQ(json(get("/api/v2/gifts/" + code, second)->body)["uuid"], Value(code));
}

// Six readers take at once from a pack of two: two copies go, to two of them.
TEST_F(PublisherGiftTest, ConcurrentTakersGetNoMoreThanTheCopiesLeft) {
  // The copies have to be counted and given out in one step. Were the check and the taking apart,
  // several readers could each see a copy left and more than two would succeed.
  const std::string reader = signIn()["access_token"].string();
  const std::string hash = buyPack(reader, 2)["hash_code"].string();
  std::vector<std::string> takers;
  // Six accounts are made beforehand, one after another, so that the threads do nothing but take.
  for (int i = 0; i < 6; ++i) takers.push_back(newAccount());
  // Sized before the threads start, and each thread writes to its own place, so they need no lock
  // and the vector does not move under them.
  std::vector<int> statuses(takers.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < takers.size(); ++i)
    threads.emplace_back([&, i] {
      // A client for each thread, so that the requests do not queue behind one connection.
      httplib::Client own("127.0.0.1", server->port());
      own.set_read_timeout(10, 0);
      auto taken = postAs(own, "/api/v2/gifts/" + hash + "/take", takers[i], "{}");
      // A request without an answer is recorded as -1, so it counts neither as taken nor as
      // refused and one of the two totals fails.
      statuses[i] = taken ? taken->status : -1;
    });
  for (auto& thread : threads) thread.join();
  // Two of six get a copy and the other four are refused with 400. The pack itself has to say 2 as
  // well, so the count shown and the copies given agree.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 2);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400), 4);
  EXPECT_EQ(json(get("/api/v2/gifts/" + hash, reader)->body)["taken_count"], Value(2));
}

// A new account has given and received nothing, and hears of no serial it never asked for.
TEST_F(PublisherGiftTest, ANewAccountHasNoGiftsNorUpdates) {
  // A device account made during the test, unlike the fixture's newcomer, must start as empty: no
  // gifts, no packs, no subscriptions and no feeds.
  const std::string access = newAccount();
  const Value profile = json(get("/api/v2/people", access)->body);
  EXPECT_EQ(profile["gift_pack_count"], Value(0));
  EXPECT_EQ(profile["received_gift_count"], Value(0));
  for (const char* list : {"/api/v2/gifts/received?start=0&limit=12", "/api/v2/gifts/packs?start=0&limit=12"}) {
    SCOPED_TRACE(list);
    auto listed = get(list, access);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->get_header_value("X-Count"), "0");
  }
  EXPECT_EQ(get("/api/v2/gifts/0f3e99aa-0001", access)->status, 404) << "another reader's made-up gift";
  EXPECT_EQ(json(get("/api/v2/mine?feed_limit=20", access)->body)["feed"].count(), 0u);
  for (const char* list : {"/api/v2/subscriptions?start=0&limit=20", "/api/v2/subscriptions?start=0&limit=20&is_in_history=1",
                           "/api/v2/feeds?start=0"}) {
    SCOPED_TRACE(list);
    auto listed = get(list, access);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->get_header_value("X-Count"), "0");
    EXPECT_EQ(json(listed->body).count(), 0u);
  }
  // The column's owner hears of its chapters.
  const std::string second = signIn("second", "fixture-pass-2")["access_token"].string();
  // The contrast to the empty feed above: the second reader has a package of the column and hears
  // of its two chapters.
  EXPECT_EQ(json(get("/api/v2/mine?feed_limit=20", second)->body)["feed"].count(), 2u);
}

// --- Faults a client set live, and took back.

TEST_F(PublisherServerTest, AFaultSetLiveIsTakenBackByItsID) {
  // Two faults are set through the control path and just one is removed, so the test can tell a
  // removal by id from a clearing of all.
  server->setControlKey("key");
  auto control = [&](const std::string& body) {
    return client->Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, "key"}}, body, "application/json");
  };
  auto first = control(R"({"fail": {"method": "GET", "path": "/api/v2/works/1", "status": 500}})");
  auto second = control(R"({"fail": {"method": "GET", "path": "/api/v2/works/2", "status": 502}})");
  ASSERT_TRUE(first && second);
  // The id comes with the reply that set the fault, and the second fault must get a different one;
  // otherwise a client could take back someone else's.
  const Value firstID = json(first->body)["id"];
  ASSERT_TRUE(firstID.isNumber()) << first->body;
  EXPECT_NE(json(second->body)["id"], firstID);
  const std::string access = signIn()["access_token"].string();
  EXPECT_EQ(get("/api/v2/works/1", access)->status, 500);
  // Ids are sent as a list. The fault has no count and would go on failing, so the 200 that
  // follows can only come from the removal.
  auto removed = control(R"({"remove": [)" + std::to_string(firstID.asUInt64()) + "]}");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200);
  EXPECT_EQ(get("/api/v2/works/1", access)->status, 200);
  EXPECT_EQ(get("/api/v2/works/2", access)->status, 502) << "the other fault stays";
}

// The app shows a category's name as it is given: the publisher gives plain text.
TEST_F(PublisherServerTest, CategoryNamesArePlainText) {
  // A name such as "War & peace" has to arrive with its bare ampersand, as the app would show
  // "&amp;" letter by letter.
  const std::string access = signIn()["access_token"].string();
  // The store can serve its categories in two arrangements, and both are tried, each set before
  // the tree is fetched.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    server->withCatalogue([swapped](CatalogueRoutes& catalogue) { catalogue.setStoreCategoriesSwapped(swapped); });
    auto tree = get("/api/v2/works/kinds", access);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->status, 200);
    // No "<" may occur in the whole body, which rules out markup in any name and not just in the
    // one searched for.
    EXPECT_EQ(tree->body.find('<'), std::string::npos) << tree->body;
    EXPECT_NE(tree->body.find("War & peace"), std::string::npos) << tree->body;
  }
}

}  // namespace
