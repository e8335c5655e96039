/*
 * Runs a real PublisherServer and talks to its statistics collector over HTTP, then checks both
 * the answers and what the server kept. The fixture starts a fresh server and client for each of
 * its tests, so batch and request counts begin at zero. The helpers build a JSON batch, gzip it
 * and post it as a multipart file; tests then read the kept batches and the request log. The last
 * test replaces the hand-made client with the app's statistics library, over HTTPS. User tokens
 * are checked for presence in a batch and for absence from the request log.
 */
#include "tools/publisher/StatsCollectorRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/shared/HVKDataAdditions.h"
#include "net/shared/HVKDigest.h"
#include "net/shared/HVKFoundationAdditions.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/net/stats/StatFixture.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// EXPECT_TRUE reports a failed start but does not stop, so the result can be null and callers must
// assert on it before use.
std::unique_ptr<PublisherServer> startStatsServer(bool https = false) {
  PublisherServerOptions options;
  options.dataDirectory = sourceDir() + "/resources/publisher";
  options.https = https;
  std::string error;
  auto server = PublisherServer::start(options, &error);
  EXPECT_TRUE(server) << error;
  return server;
}

// A batch document of `count` events named e0, e1, …
QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string batchJSON(size_t count) {
  // One log holds all the events: batchJSON(2) gives a "logs" array of one entry whose "ets" lists
  // e0 and e1. A count of 0 gives an empty "ets".
  Value events = Value::Array();
  for (size_t i = 0; i < count; ++i)
    events.append(Value::dictionary({{"nm", "e" + std::to_string(i)}, {"tm", "1700000000.000000"}, {"cnt", 1}}));
  Value log = Value::dictionary({{"ai", Value::dictionary({{"sv", "1.9.0"}})}, {"di", Value::Dictionary()}, {"ets", events}});
  return *NSJSONSerialization::dataWithJSONObject(Value::dictionary({{"logs", Value::array({log})}}));
}
QOR_END_IGNORING_GCC_BUG_105651

std::string gzipped(const std::string& text) { return hvk_gzipDeflate(Data(text))->toString(); }

class StatsCollectorRoutesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so tests can use server and client
  // without a null check.
  void SetUp() override {
    server = startStatsServer();
    ASSERT_TRUE(server);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
  }

  // The event file upload as the library sends it, with `ziplogs` as the file part.
  httplib::Result upload(const std::string& ziplogs, httplib::MultipartFormDataItems fields = defaultFields()) {
    // The fields are taken by value, so adding the file part leaves the caller's list alone.
    fields.push_back({"ziplogs", ziplogs, "ziplog.txt.gz", "application/octet-stream"});
    return client->Post(StatsCollectorRoutes::kPath, fields);
  }
  static httplib::MultipartFormDataItems defaultFields() {
    // The ampersand in the key is deliberate: it travels raw in a multipart field but must be
    // written %26 in a query, and both routes have to cope with it.
    return {{"app_name", "qor", "", ""}, {"apikey", "key&1", "", ""}, {"did", "d1d", "", ""}, {"ltime", "1.000000", "", ""}};
  }

  // Declared before the client, so it is destroyed after it and the client never outlives its
  // server.
  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(StatsCollectorRoutesTest, TheCheckAsksForStatisticsOnceAnHour) {
  auto answer = client->Get("/stats/check2?app_name=qor&apikey=key%261&sdkVersion=1.9.0&did=d1d");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(json(answer->body), Value::dictionary({{"on", 1}, {"time_limit", 3600}}));

  struct Case {
    const char* what;
    std::string method;
    std::string target;
    int status;
  } cases[] = {
      {"a check without the app's key", "GET", "/stats/check2?app_name=qor&did=d1d", 400},
      {"a check without the device", "GET", "/stats/check2?app_name=qor&apikey=k", 400},
      {"a check that is posted", "POST", "/stats/check2?app_name=qor&apikey=k&did=d", 405},
      {"an upload that is a GET", "GET", "/stats", 405},
  };
  for (const Case& c : cases) {
    auto result = c.method == "GET" ? client->Get(c.target.c_str()) : client->Post(c.target.c_str(), "", "text/plain");
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
  }
  // Neither the good check nor the refused requests may leave a batch behind.
  EXPECT_TRUE(server->statistics().batches().empty());
}

TEST_F(StatsCollectorRoutesTest, AnEventFileIsTakenWithItsSenderButNotItsToken) {
  httplib::MultipartFormDataItems fields = defaultFields();
  fields.push_back({"userid", "1001", "", ""});
  fields.push_back({"token", "md5-of-the-user-token", "", ""});
  auto result = upload(gzipped(batchJSON(500)), fields);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(json(result->body)["received"], Value(500));

  auto batches = server->statistics().batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].appName, "qor");
  EXPECT_EQ(batches[0].apikey, "key&1");
  EXPECT_EQ(batches[0].did, "d1d");
  EXPECT_EQ(batches[0].userID, 1001u);
  // The batch records that a token came along; the checks on the request log below make sure its
  // value is not stored there.
  EXPECT_TRUE(batches[0].withToken);
  EXPECT_FALSE(batches[0].single);
  ASSERT_EQ(batches[0].events.count(), 500u);
  // Events are numbered from 0, so the last of 500 is e499.
  EXPECT_EQ(batches[0].events.at(499)["nm"].string(), "e499");

  auto log = server->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].statistics, "stats 500 events user 1001");
  for (const auto& [name, value] : log[0].headers) EXPECT_EQ(value.find("md5-of-the-user-token"), std::string::npos);
  EXPECT_EQ((log[0].target + log[0].body + requestLogBody(log[0])).find("md5-of-the-user-token"), std::string::npos);
}

TEST_F(StatsCollectorRoutesTest, ASingleEventComesAsAFormWithItsFieldsInTheQuery) {
  std::string target = "/stats?app_name=qor&apikey=k&did=d1d&userid=7&token=the-token";
  // The whole JSON text is escaped because it is the value of one form field, where a raw & or +
  // would change its meaning.
  auto result = client->Post(target.c_str(), "logs=" + hvk_encodingStringUsingURLEscape(batchJSON(1)),
                             "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  auto batches = server->statistics().batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].single);
  EXPECT_EQ(batches[0].userID, 7u);
  EXPECT_EQ(batches[0].events.at(0)["nm"].string(), "e0");
  auto log = server->requests();
  // One event is logged in the singular, unlike the "500 events" of a larger batch.
  EXPECT_EQ(log.at(0).statistics, "stats 1 event user 7");
  EXPECT_EQ(log.at(0).target.find("the-token"), std::string::npos) << log.at(0).target;
}

TEST_F(StatsCollectorRoutesTest, BatchesItCannotReadAreRefusedAndNotKept) {
  httplib::MultipartFormDataItems withoutKey = {{"app_name", "qor", "", ""}, {"did", "d", "", ""}};
  httplib::MultipartFormDataItems badUser = defaultFields();
  badUser.push_back({"userid", "12x", "", ""});
  // Sixteen megabytes and one byte of zeros: a few kilobytes on the wire.
  std::string bomb = gzipped(std::string((16u << 20) + 1, ' '));
  // The text is 16777217 bytes long, but its compressed form must stay below 1048576. That way the
  // refusal comes from the inflated size and not from a large upload.
  ASSERT_LT(bomb.size(), 1u << 20);
  // The brackets balance, so depth is what sets this text apart, not a missing end.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The first two cases pair a good file with a faulty form; the others pair the default form with
  // a faulty file.
  struct Case {
    const char* what;
    std::string ziplogs;
    httplib::MultipartFormDataItems fields;
  } cases[] = {
      {"no app key", gzipped(batchJSON(1)), withoutKey},
      {"a user id that is no number", gzipped(batchJSON(1)), badUser},
      {"a part that is not gzip", batchJSON(1), defaultFields()},
      {"a gzip stream cut short", gzipped(batchJSON(50)).substr(0, 40), defaultFields()},
      {"a gzip stream that inflates beyond the limit", bomb, defaultFields()},
      {"an empty gzip stream", gzipped(""), defaultFields()},
      {"JSON that is no batch", gzipped("{\"logs\": []}"), defaultFields()},
      {"events that are not objects", gzipped("{\"logs\": [{\"ets\": [1, 2]}]}"), defaultFields()},
      {"a log without events", gzipped("{\"logs\": [{\"ai\": {}}]}"), defaultFields()},
      {"text that is not JSON", gzipped("logs"), defaultFields()},
      {"JSON nested past any parser's depth", gzipped(deep), defaultFields()},
  };
  for (const Case& c : cases) {
    auto result = upload(c.ziplogs, c.fields);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 400) << c.what;
    // rfind with position 0 is a prefix test. The last logged request is the one just sent, since
    // the uploads run one after another.
    EXPECT_EQ(server->requests().back().statistics.rfind("stats refused: ", 0), 0u) << c.what;
  }
  // The default fields alone, without the ziplogs part that upload() would add.
  auto noPart = client->Post(StatsCollectorRoutes::kPath, defaultFields());
  ASSERT_TRUE(noPart);
  EXPECT_EQ(noPart->status, 400);
  auto noLogs = client->Post("/stats?app_name=qor&apikey=k&did=d", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(noLogs);
  EXPECT_EQ(noLogs->status, 400);
  // Checked once at the end, so it covers all the refused uploads above.
  EXPECT_TRUE(server->statistics().batches().empty());
}

TEST_F(StatsCollectorRoutesTest, AFaultCanTurnTheCollectorOffOrFailItsUploads) {
  server->addFault(*ServerFault::failureFromText("GET /stats/check2=200 {\"on\":0}", nullptr));
  // "x1" limits this fault to one use: the first upload below gets 500 and the second reaches the
  // collector.
  server->addFault(*ServerFault::failureFromText("POST /stats=500 x1", nullptr));
  auto check = client->Get("/stats/check2?app_name=qor&apikey=k&did=d");
  ASSERT_TRUE(check);
  EXPECT_EQ(json(check->body)["on"], Value(0));
  EXPECT_EQ(upload(gzipped(batchJSON(1)))->status, 500);
  EXPECT_EQ(upload(gzipped(batchJSON(1)))->status, 200);
  // The upload that met the fault was not kept, so one batch remains from two attempts.
  EXPECT_EQ(server->statistics().batches().size(), 1u);
}

// The app's statistics library against the server as `qor serve` runs it: it
// asks, is told to upload hourly, and its event files arrive in order.
TEST(StatsCollectorWithTheLibraryTest, TheLibraryUploadsItsEventFilesToTheServer) {
  StatFixture fixture;
  auto server = startStatsServer(true);
  ASSERT_TRUE(server);
  // The library connects over HTTPS, so the server's own certificate authority has to be trusted
  // by this process before the first request.
  ASSERT_TRUE(SecTrustAddProcessAnchorCertificatesFromPEMFile(server->certificateAuthorityPath()));
  HVKStatSettings settings = HVKStatSettings::current();
  settings.collectorURL = server->baseURL("localhost") + StatsCollectorRoutes::kPath;
  // The collector address must be in place before startWithAppkey, which sets off the check
  // awaited below.
  HVKStatSettings::setCurrent(settings);

  auto imp = HVKMobileStatImp::sharedInstance();
  HVKMobileStat::startWithAppkey("qor-key", "qor", std::nullopt);
  ASSERT_TRUE(pumpMainUntil([&] { return imp->finishedChecks() > 0; }));
  EXPECT_TRUE(imp->isServiceAvailable());
  // This is the time_limit the server gave in its answer to the check.
  EXPECT_EQ(HVKStatConfig::localConfig().intervalSeconds(), 3600);

  HVKMobileStat::bindUserUID(1001, "user-token-secret");
  for (int i = 0; i < 501; ++i) imp->event("read" + std::to_string(i), "works=3", 1);
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  // Event files are written asynchronously; listing them before the writes end could miss some.
  storage->waitUntilAllWritesAreFinished();
  ASSERT_EQ(storage->sortedPathsOfNormalLogFilesByTimeIncrease().size(), 2u);
  imp->uploadAllEvents();
  imp->networkQueue()->waitUntilAllOperationsAreFinished();
  // Lets work handed to the main thread finish before the library's state is read.
  pumpMainUntilIdle();

  EXPECT_TRUE(storage->sortedPathsOfNormalLogFilesByTimeIncrease().empty());
  EXPECT_TRUE(imp->lastUploadTime().has_value());
  auto batches = server->statistics().batches();
  ASSERT_EQ(batches.size(), 2u);
  // Names are gathered batch by batch, so the order is tested across the two files as well as
  // inside each.
  std::vector<std::string> names;
  for (const auto& batch : batches) {
    EXPECT_EQ(batch.appName, "qor");
    EXPECT_EQ(batch.apikey, "qor-key");
    EXPECT_EQ(batch.userID, 1001u);
    EXPECT_TRUE(batch.withToken);
    for (const Value& event : batch.events.arrayItems()) names.push_back(event["nm"].string());
  }
  // The library's own launch events come first; ours follow in the order recorded.
  auto first = std::find(names.begin(), names.end(), "read0");
  ASSERT_NE(first, names.end());
  // A distance of exactly 501 means nothing follows read500, and it keeps first[i] within bounds
  // in the loop below.
  ASSERT_EQ(names.end() - first, 501);
  for (int i = 0; i < 501; ++i) EXPECT_EQ(first[i], "read" + std::to_string(i));

  // The token is searched for both as its MD5 digest and as plain text, in every logged request.
  const std::string token = hvk_md5(std::string_view("user-token-secret"));
  size_t taken = 0;
  for (const auto& request : server->requests()) {
    std::string all = request.target + request.body + requestLogBody(request) + request.statistics;
    for (const auto& [name, value] : request.headers) all += value;
    EXPECT_EQ(all.find(token), std::string::npos) << request.method << " " << request.target;
    EXPECT_EQ(all.find("user-token-secret"), std::string::npos);
    // Refused uploads are logged with the same "stats " prefix, so the status is needed to count
    // accepted ones.
    if (request.statistics.rfind("stats ", 0) == 0 && request.status == 200) ++taken;
  }
  EXPECT_EQ(taken, 2u);
}

}  // namespace
