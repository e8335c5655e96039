/*
 * Starts real `qor serve` processes and checks them from outside, through HTTP requests, other
 * `qor` commands, the request log and the printed output. A test first reads the output up to the
 * address line, which tells it the port and that requests can be sent. Stopping the server
 * collects the rest of its output and its exit status, so checks on the complete text come after
 * that. Several tests also search the output for the fixture's credentials, which must not appear
 * there.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/publisher/ServerFaults.h"

namespace {

TEST(ServeCommandTest, ServesTheFixtureAndPrintsAccountsWithoutSecrets) {
  ScopedAppHome home;
  // Port 0 lets the system choose a free port, so test runs do not collide; the port in use is
  // read back from the printed address.
  ServeProcess serve({"--port", "0"});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_NE(urlLine.find("http://127.0.0.1:"), std::string::npos) << serve.text();
  // Reads on to the passwords line so that the account lines printed before it are in text() for
  // the checks below.
  serve.readThrough("The fixture's passwords");
  EXPECT_NE(serve.text().find("1001 reader (type 1, password)"), std::string::npos) << serve.text();
  EXPECT_NE(serve.text().find("1003 outside-110 (type 1, openid 110 openid-110-1003)"), std::string::npos);

  httplib::Client client("127.0.0.1", portOf(urlLine));
  auto result = client.Post("/service/auth2/token",
                            httplib::Params{{"grant_type", "password"},
                                            {"username", "reader"},
                                            {"password", "fixture-pass-1"},
                                            {"client_id", "7e2b9d41c08a5f36e1d4b7a29c5f0e83"},
                                            {"client_secret", "c34d69cd9fd109a2"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // The status is 0 only if the server handles SIGTERM and exits normally; stop() answers -1 for a
  // process killed by the signal. It also drains the output, so the search below covers what was
  // printed while shutting down.
  EXPECT_EQ(serve.stop(), 0);
  for (const char* secret : {"fixture-pass-1", "c34d69cd9fd109a2", "access_token", "pbkdf2"})
    EXPECT_EQ(serve.text().find(secret), std::string::npos) << secret;
}

TEST(ServeCommandTest, ServesHTTPSWithItsAuthority) {
  ScopedAppHome home;
  ServeProcess serve({"--https"});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_NE(urlLine.find("https://127.0.0.1:"), std::string::npos) << serve.text();
  std::string authorityLine = serve.readThrough("Certificate authority: ");
  // What follows the label is the path of the authority's certificate file, and its line end has
  // to go before the path is used.
  std::string authority = authorityLine.substr(std::string("Certificate authority: ").size());
  authority.pop_back();
  httplib::SSLClient client("localhost", portOf(urlLine));
  client.set_ca_cert_path(authority.c_str());
  client.enable_server_certificate_verification(true);
  auto result = client.Get("/api/v2/people");
  ASSERT_TRUE(result);
  // The request carries no token, so a 400 is the route's own refusal and shows that the encrypted
  // exchange worked.
  EXPECT_EQ(result->status, 400);
  EXPECT_EQ(serve.stop(), 0);
}

TEST(ServeCommandTest, LoginAndRequestsFromOtherProcesses) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0", "--request-log", dir.file("requests.log")});
  std::string urlLine = serve.readThrough("Serving the publisher API at ");
  ASSERT_FALSE(urlLine.empty()) << serve.text();
  // Cuts the label off the front and the line end off the back, leaving a bare base address for
  // the environment variable.
  std::string url = urlLine.substr(urlLine.find("http://"));
  url.pop_back();
  // The `qor` commands started below inherit this variable, which is how they find this server and
  // its chosen port.
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");

  int status = -1;
  std::string id = runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
  ASSERT_EQ(status, 0) << id;
  // Login prints the session's identifier on a line of its own; without its line end it can be
  // placed inside the next command.
  id.pop_back();
  std::string people = runQor("api --session " + id + " GET people", &status);
  EXPECT_EQ(status, 0) << people;
  EXPECT_NE(people.find("1001"), std::string::npos) << people;
  std::string anonymous = runQor("login --anonymous", &status);
  EXPECT_EQ(status, 0) << anonymous;

  // The server has exited before its log is read, so no line can still be on its way.
  EXPECT_EQ(serve.stop(), 0);
  // A line per request: the bearer's request says whose token it carried, never the token.
  const std::string log = readTextFile(dir.file("requests.log"));
  // Bodies as JSON, their secrets starred.
  EXPECT_NE(log.find("POST /service/auth2/token 200 body {\"client_id\":\"7e2b9d41c08a5f36e1d4b7a29c5f0e83\","
                     "\"client_secret\":\"***\",\"grant_type\":\"password\",\"password\":\"***\",\"username\":\"reader\"}\n"),
            std::string::npos)
      << log;
  // The token is named by a number, #1, next to the user it belongs to, so requests can be told
  // apart by token without showing one.
  EXPECT_NE(log.find("GET /api/v2/people 200 user 1001 token #1\n"), std::string::npos) << log;
  // Joining the command output, the server's output and the log lets one loop search them all.
  std::string everything = id + people + anonymous + serve.text() + log;
  for (const char* secret : {"fixture-pass-1", "c34d69cd9fd109a2", "access_token\":\"", "Bearer "})
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

TEST(ServeCommandTest, FailsAndHoldsWhatItIsToldAndTakesFaultsLiveWithItsKey) {
  ScopedAppHome home;
  // The first fault ends after one use because of its x1. A fault may carry a JSON body after the
  // status, and a hold gives its length in seconds. Short paths such as people stand for
  // /api/v2/people, as the printed fault lines further down show.
  ServeProcess serve({"--port", "0", "--fail", "GET people=503 {\"message\": \"down\"} x1", "--fail",
                      "* /static/=404", "--hold", "GET works/1=0.1"});
  const std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  httplib::Client client("127.0.0.1", portOf(url));
  client.set_read_timeout(10, 0);
  auto down = client.Get("/api/v2/people");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 503);
  EXPECT_EQ(down->body, "{\"message\": \"down\"}");
  EXPECT_EQ(client.Get("/api/v2/people")->status, 400) << "once only: then the route's own refusal";
  EXPECT_EQ(client.Get("/api/v2/works/1")->status, 400) << "held, then the route's own refusal";

  // The live controls: only with the key the server left for this user.
  std::string error;
  // The key has to be read while the server runs, since it is gone once the server stops.
  const std::optional<std::string> key = readServerControlKey(portOf(url), &error);
  ASSERT_TRUE(key) << error;
  // A live command spells out the full path and gives the count as a field, where the command line
  // has a short path and x1.
  const std::string command = R"({"fail": {"method": "GET", "path": "/api/v2/works/1", "status": 500, "count": 1}})";
  EXPECT_EQ(client.Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, "guess"}}, command,
                        "application/json")->status, 403);
  // Still 400 and not 500: the command sent with the wrong key was refused and also left no fault
  // behind.
  EXPECT_EQ(client.Get("/api/v2/works/1")->status, 400);
  EXPECT_EQ(client.Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, *key}}, command,
                        "application/json")->status, 200);
  EXPECT_EQ(client.Get("/api/v2/works/1")->status, 500);
  EXPECT_EQ(serve.stop(), 0);
  EXPECT_NE(serve.text().find("Fault: GET /api/v2/people fails with 503 {\"message\": \"down\"}, 1 times\n"),
            std::string::npos) << serve.text();
  EXPECT_NE(serve.text().find("Fault: GET /api/v2/works/1 held for 0.1 s\n"), std::string::npos) << serve.text();
  EXPECT_EQ(serve.text().find(*key), std::string::npos) << "the key is never printed";
  // The port is taken from the saved address, as the process is no longer there to ask.
  EXPECT_FALSE(readServerControlKey(portOf(url), &error)) << "a stopped server leaves no key";
}

TEST(ServeCommandTest, RefusesWhatItCannotServe) {
  TempDir empty;
  // Each case must end the command before it serves, with a message holding the given text. The
  // hold times cover both ends and a non-number: 0, 1e9 and nan are all refused.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--data", empty.path()}, "fixture.json"},
      {{"--port", "70000"}, "the port must be"},
      {{"--port", "x"}, "the port must be"},
      {{"extra"}, "usage: qor serve"},
      {{"--hold-seconds", "2"}, "--hold-seconds goes with --hold-package-after"},
      {{"--hold-package-after", "10", "--hold-seconds", "0"}, "--hold-seconds takes"},
      {{"--hold-package-after", "10", "--hold-seconds", "nan"}, "--hold-seconds takes"},
      {{"--hold-package-after", "10", "--hold-seconds", "1e9"}, "--hold-seconds takes"},
      {{"--request-log", empty.file("no/such/dir/log")}, "cannot write"},
      {{"--fail", "GET people"}, "--fail: a failure is \"METHOD PATH=STATUS[ JSON][ xN]\""},
      {{"--fail", "GET people=500 {"}, "--fail: a failure is"},
      {{"--hold", "GET people=-1"}, "--hold: a hold is \"METHOD PATH[=S]\""},
  };
  for (const Case& c : cases) {
    ServeProcess serve(c.arguments);
    // No output line starts with this character, so the call reads until the child closes its
    // output. Calling stop() at once could end the child before it had printed its reason. If the
    // server did start, this read would wait until the test run's own time limit.
    serve.readThrough("\x01");
    EXPECT_NE(serve.text().find(c.message), std::string::npos) << serve.text();
    // The child has ended by itself by now, so the signal changes nothing and stop() collects the
    // status it exited with.
    EXPECT_NE(serve.stop(), 0);
  }
}

}  // namespace

namespace {

// The reader's access token from the server at `port`.
std::string readerToken(int port) {
  httplib::Client client("127.0.0.1", port);
  auto result = client.Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                   {"username", "reader"},
                                                                   {"password", "fixture-pass-1"},
                                                                   {"client_id", "7e2b9d41c08a5f36e1d4b7a29c5f0e83"},
                                                                   {"client_secret", "c34d69cd9fd109a2"}});
  // An empty string stands for any failure: no answer, a body that is not JSON, or no text under
  // access_token. The request made with it then goes out without a usable token and fails in the
  // calling test.
  if (!result) return "";
  std::optional<Value> json = NSJSONSerialization::JSONObjectWithData(Data(result->body.data(), result->body.size()));
  // The pointer refers into json, so the text is copied into the result before json goes out of
  // scope.
  const std::string* token = json ? (*json)["access_token"].stringIf() : nullptr;
  return token ? *token : "";
}

}  // namespace

TEST(ServeCommandTest, ReordersPagesAndDropsOrGarblesTheirCountWhereItIsTold) {
  ScopedAppHome home;
  // Two servers with the same 45 works run side by side: the plain one supplies the expected order
  // and counts, and the other differs from it by its options alone.
  ServeProcess plain({"--port", "0", "--library-size", "45"});
  ServeProcess twisted({"--port", "0", "--library-size", "45", "--reorder", "works/library", "--garble-count",
                        "works/library", "--drop-count", "/api/v2/feeds"});
  const std::string plainURL = startedServerURL(plain), twistedURL = startedServerURL(twisted);
  ASSERT_FALSE(plainURL.empty()) << plain.text();
  ASSERT_FALSE(twistedURL.empty()) << twisted.text();
  // Every call signs in again at the port it asks, because each server is a process of its own and
  // issues its own tokens.
  auto get = [](int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    return client.Get(target, httplib::Headers{{"Authorization", "Bearer " + readerToken(port)}});
  };
  // Keeps the order of the body, which is what the comparisons are about; a body that is not a
  // JSON array gives an empty list.
  auto ids = [](const std::string& body) {
    std::vector<uint64_t> out;
    std::optional<Value> json = NSJSONSerialization::JSONObjectWithData(Data(body.data(), body.size()));
    if (json && json->isArray())
      for (const Value& works : json->arrayItems()) out.push_back(works["id"].asUInt64());
    return out;
  };
  // Starting at 20 of 45 gives a full page from the middle, works 20 to 39 counted from 0.
  auto page = get(portOf(plainURL), "/api/v2/works/library?start=20");
  auto reversed = get(portOf(twistedURL), "/api/v2/works/library?start=20");
  ASSERT_TRUE(page && reversed);
  std::vector<uint64_t> expected = ids(page->body);
  ASSERT_EQ(expected.size(), 20u);
  // Reordering works inside one page: the same 20 works come back in reverse, and none moves to
  // another page.
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(ids(reversed->body), expected);
  // The header counts the whole library, not the page of 20. The garbled value begins with digits
  // but is no number, so a client that stops parsing at the x would read 12.
  EXPECT_EQ(page->get_header_value("X-Count"), "45");
  EXPECT_EQ(reversed->get_header_value("X-Count"), "12x");
  // Elsewhere the order stays; the feed comes without a count.
  auto feed = get(portOf(twistedURL), "/api/v2/feeds?start=0");
  auto plainFeed = get(portOf(plainURL), "/api/v2/feeds?start=0");
  ASSERT_TRUE(feed && plainFeed);
  // The feed loses its count on the second server but keeps its order, so each option applies to
  // the path it names.
  EXPECT_EQ(ids(feed->body), ids(plainFeed->body));
  EXPECT_FALSE(feed->has_header("X-Count"));
  EXPECT_TRUE(plainFeed->has_header("X-Count"));
  EXPECT_EQ(twisted.stop(), 0);
  // The option was given as works/library, and the server prints the full path it resolved that
  // to.
  EXPECT_NE(twisted.text().find("Twist: --reorder /api/v2/works/library\n"), std::string::npos) << twisted.text();
  EXPECT_EQ(plain.stop(), 0);
}
