/*
 * Checks that a publisher server stores reading positions posted for a works and serves back the
 * one it received last, with the device it came from. Requests go over loopback HTTP with the
 * token from signIn, while the device and its type are told by the X-UDID and User-Agent headers.
 * Each test has its own server and starts from a works with no position, which answers 404.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// Text that does not parse becomes a string value, so a bad reply shows up in the caller's
// comparison.
Value json(const std::string& text) {
  return NSJSONSerialization::JSONObjectWithData(Data(text)).value_or(Value("<not JSON>"));
}

// Positions per user, works and device, posted and read back over HTTP.
class ProgressRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PublisherServerOptions options;
    options.dataDirectory = sourceDir() + "/resources/publisher";
    std::string error;
    server = PublisherServer::start(options, &error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
    reader = signIn("reader", "fixture-pass-1");
  }

  std::string signIn(const std::string& user, const std::string& password) {
    auto result = client->Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                       {"username", user},
                                                                       {"password", password},
                                                                       {"client_id", "7e2b9d41c08a5f36e1d4b7a29c5f0e83"},
                                                                       {"client_secret", "c34d69cd9fd109a2"}});
    // Not fatal, since this function has to return a token; without a reply it is empty.
    EXPECT_TRUE(result && result->status == 200);
    return result ? json(result->body)["access_token"].string() : "";
  }

  // The works is passed as text so that a test can put something other than a number in the path.
  httplib::Result post(const std::string& token, const std::string& device, const std::string& agent,
                       const std::string& body, const std::string& works = "31") {
    httplib::Headers headers{{"Authorization", "Bearer " + token}, {"User-Agent", agent}};
    // An empty device leaves the header out instead of sending it empty, which is how the case
    // without a device is made.
    if (!device.empty()) headers.emplace("X-UDID", device);
    return client->Post(("/api/v2/works/" + works + "/progress").c_str(), headers, body, "application/json");
  }
  httplib::Result get(const std::string& token, const std::string& works = "31") {
    return client->Get(("/api/v2/works/" + works + "/progress").c_str(), {{"Authorization", "Bearer " + token}});
  }

  // Dated May 2026, later than the position device-B sends in the test below.
  static constexpr const char* kPosition =
      R"({"package_id":2,"paragraph_id":40,"paragraph_offset":5,"update_time":"2026-05-01T10:00:00+0000"})";

  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
  std::string reader;
};

TEST_F(ProgressRoutesTest, TheLastPositionReceivedIsServedWithItsDevice) {
  auto none = get(reader);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);

  ASSERT_EQ(post(reader, "device-A", "qor/1.0 (iPhone; iOS 17)", kPosition)->status, 200);
  // This position is older by its own update_time, January against May, but it arrives second and
  // has to win: the order of receipt decides. Its package_id is sent as a string and is read back
  // as the number 3.
  ASSERT_EQ(post(reader, "device-B", "qor/1.0 (Linux; Android 14)",
                 R"({"package_id":"3","paragraph_id":1,"paragraph_offset":0,"update_time":"2026-01-01T10:00:00+0000"})")
                ->status,
            200);
  auto served = get(reader);
  ASSERT_TRUE(served);
  ASSERT_EQ(served->status, 200);
  Value position = json(served->body);
  EXPECT_EQ(position["device_id"].string(), "device-B");
  // The type follows from the User-Agent: the one naming Android gives "google", and the one
  // naming iPhone gives "apple".
  EXPECT_EQ(position["device_type"].string(), "google");
  EXPECT_EQ(position["package_id"].asInt64(), 3);
  // Compares just the date, so the form of the time and zone does not matter.
  EXPECT_EQ(position["update_time"].string().substr(0, 10), "2026-01-01");

  // Posting the first position again makes device-A the latest, which shows that a device already
  // seen can take over again.
  ASSERT_EQ(post(reader, "device-A", "qor/1.0 (iPhone; iOS 17)", kPosition)->status, 200);
  EXPECT_EQ(json(get(reader)->body)["device_type"].string(), "apple");

  // Another works, another user: nothing.
  EXPECT_EQ(get(reader, "32")->status, 404);
  EXPECT_EQ(get(signIn("second", "fixture-pass-2"))->status, 404);
}

TEST_F(ProgressRoutesTest, IncompleteOrForeignRequestsAreRefused) {
  struct Case {
    const char* what;
    std::string token, device, body, works;
    int status;
    // 0 means that the reply's code is not compared, as for the works "x1", where just the 404 is
    // checked.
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
  // Each row departs from a good request in one respect, so the expected answer can be traced to
  // that.
  for (const auto& c : cases) {
    auto result = post(c.token, c.device, "qor", c.body, c.works);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    if (c.code) EXPECT_EQ(json(result->body)["code"].asInt64(), c.code) << c.what;
  }
  // None of the refused requests left a position behind for works 31.
  EXPECT_EQ(get(reader)->status, 404);
}

}  // namespace
