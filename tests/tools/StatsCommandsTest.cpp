/*
 * Checks the `device-info` and `stats` commands of `qor` as separate processes: what they print,
 * what they leave in the app's home, and what an upload sends. Events recorded by one process are
 * listed or uploaded by a later one, so the home is the state the steps share. Uploads go to a
 * loopback collector run by the test, or to the collector inside `qor serve`; both are asked at
 * /check2 before the events are posted. The upload tests are skipped on a machine without a
 * default route.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

class StatsCommandsTest : public ::testing::Test {
 protected:
  // `qor device-info` on that profile, parsed.
  Value deviceInfo(const std::string& profile) {
    std::string output;
    // The locale and time zone are fixed here because the output repeats them: en_GB gives `cn` GB
    // and `lu` en, and TZ comes back as `tz`. Without them the expected values would depend on the
    // machine.
    int status = runCommand("env QOR_DEVICE=" + profile + " LC_ALL=en_GB.UTF-8 TZ=Europe/London " +
                                qorExecutable() + " device-info",
                            &output);
    EXPECT_EQ(status, 0) << output;
    std::optional<Value> document = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(output)));
    EXPECT_TRUE(document && document->isDictionary()) << output;
    // Output that does not parse has already failed the test above; an empty Value is returned so
    // that the optional is not read without a value.
    return document ? *document : Value();
  }

  ScopedAppHome home;
};

TEST_F(StatsCommandsTest, DeviceInfoPrintsBothDictionaries) {
  Value phone = deviceInfo("iphone-5.5");
  EXPECT_EQ(phone["ai"]["sv"].string(), "1.9.0");
  EXPECT_EQ(phone["ai"]["net"].string(), "unknown");
  EXPECT_EQ(phone["di"]["rt"].string(), "1242 x 2208");
  EXPECT_EQ(phone["di"]["dv"].string(), "iPhone7,1");
  EXPECT_EQ(phone["di"]["cn"].string(), "GB");
  EXPECT_EQ(phone["di"]["lu"].string(), "en");
  EXPECT_EQ(phone["di"]["tz"].string(), "Europe/London");

  Value pad = deviceInfo("ipad");
  EXPECT_EQ(pad["di"]["rt"].string(), "768 x 1024");
  EXPECT_EQ(pad["di"]["dv"].string(), "iPad2,1");

  int status = -1;
  runQor("device-info extra", &status);
  EXPECT_NE(status, 0);
}

TEST_F(StatsCommandsTest, IdentifiersAreStableAcrossProcessesAndNewAfterTheAppHomeIsWiped) {
  Value first = deviceInfo("iphone-4.7");
  Value second = deviceInfo("iphone-4.7");
  ASSERT_TRUE(first["di"]["ifv"].isString());
  for (const char* key : {"ifv", "did", "app_did"}) EXPECT_EQ(first["di"][key], second["di"][key]) << key;

  // The star stands outside the quotes so that the shell expands it: the contents go, the home
  // folder stays.
  ASSERT_EQ(runCommand("rm -rf '" + home.path() + "'/*"), 0);
  Value wiped = deviceInfo("iphone-4.7");
  for (const char* key : {"ifv", "did", "app_did"}) {
    ASSERT_TRUE(wiped["di"][key].isString()) << key;
    EXPECT_NE(wiped["di"][key], first["di"][key]) << key;
  }
}

// Whether the system has a default route (uploads wait for the network).
bool hasDefaultRoute() {
  std::ifstream routes("/proc/net/route");
  std::string line;
  // The first line of the table holds the column titles. If the file cannot be opened, the reads
  // fail and the answer is false.
  std::getline(routes, line);
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interfaceName, destination;
    fields >> interfaceName >> destination;
    if (destination == "00000000") return true;
  }
  return false;
}

TEST_F(StatsCommandsTest, RecordAndListEvents) {
  int status = -1;
  EXPECT_EQ(runQor("stats record open book=1", &status), "");
  EXPECT_EQ(status, 0);
  runQor("stats record close", &status);
  std::string output = runQor("stats events", &status);
  EXPECT_EQ(status, 0) << output;
  std::optional<Value> files = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(output)));
  ASSERT_TRUE(files && files->isArray()) << output;
  ASSERT_EQ(files->count(), 1u);
  const Value& events = files->at(0)["ets"];
  ASSERT_EQ(events.count(), 2u);
  EXPECT_EQ(events.at(0)["nm"].string(), "open");
  EXPECT_EQ(events.at(0)["lb"].string(), "book=1");
  // An event recorded without a label has no `lb` key at all, rather than an empty one.
  EXPECT_EQ(events.at(1).find("lb"), nullptr);

  for (const char* bad : {"stats", "stats record", "stats record a b c", "stats events x", "stats bogus"}) {
    runQor(bad, &status);
    EXPECT_NE(status, 0) << bad;
  }
}

TEST_F(StatsCommandsTest, UploadToALoopbackCollector) {
  if (!hasDefaultRoute()) GTEST_SKIP() << "no default route: the library holds uploads back";
  TempDir dir;
  TestCertificateAuthority authority(dir.path());
  LoopbackServer collector(authority.leafFor("localhost"));
  collector.respond("/check2", 200, "{\"on\":1}", "application/json");
  std::mutex mutex;
  std::vector<std::string> apikeys;
  std::vector<std::string> names;
  collector.route("/", [&](const httplib::Request& request, httplib::Response& response) {
    // The handler runs on the server's thread, so the lists are filled under the lock. The test
    // reads them after the upload process has ended.
    std::lock_guard<std::mutex> lock(mutex);
    apikeys.push_back(request.get_file_value("apikey").content);
    names.push_back(request.get_file_value("ziplogs").filename);
    response.status = 200;
  });
  int status = -1;
  runQor("stats record one", &status);
  ASSERT_EQ(status, 0);
  // The & in the key tests the quoting: the shell needs the single quotes, the form field must
  // hold k&1, and the query string must hold k%261.
  std::string options = "--url " + collector.baseURL("localhost") + " --key 'k&1' --cacert " + authority.certificatePath();
  std::string output = runQor("stats " + options + " upload", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "sent 1 of 1 event files\n");
  ASSERT_EQ(apikeys.size(), 1u);
  EXPECT_EQ(apikeys[0], "k&1");
  EXPECT_EQ(names[0], "ziplog.txt.gz");
  EXPECT_NE(collector.requests().at(0).target.find("apikey=k%261"), std::string::npos);
  EXPECT_EQ(runQor("stats events", &status), "[]\n");

  // The collector says no: nothing goes, the file stays.
  runQor("stats record two", &status);
  collector.respond("/check2", 200, "{\"on\":0}", "application/json");
  output = runQor("stats " + options + " upload", &status);
  EXPECT_NE(status, 0) << output;
  // Still the one upload from before: no second post arrived.
  EXPECT_EQ(apikeys.size(), 1u);
  EXPECT_NE(runQor("stats events", &status), "[]\n");
}

TEST(StatsServeCommandTest, EventsGoToTheCollectorOfQorServeAndItsRequestLog) {
  if (!hasDefaultRoute()) GTEST_SKIP() << "no default route: the library holds uploads back";
  TempDir dir;
  ServedHome served({"--request-log", dir.file("requests.log")});
  ASSERT_TRUE(served.started()) << served.serve().text();
  EXPECT_EQ(served.serve().readThrough("Statistics collector: "),
            "Statistics collector: /stats under that address (for QOR_STATS_URL)\n");
  const std::string collector = std::getenv("QOR_SERVER") + std::string("/stats");

  int status = -1;
  runQor("stats record opened works=3", &status);
  ASSERT_EQ(status, 0);
  std::string output = runQor("stats --url " + collector + " --key 'k&1' upload", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "sent 1 of 1 event files\n");
  EXPECT_EQ(runQor("stats events", &status), "[]\n");
  // The server is stopped first, so its output and the log are complete when they are read.
  EXPECT_EQ(served.serve().stop(), 0);
  // Scripts take every address the output shows for the server's own.
  const std::string& printed = served.serve().text();
  // The first and the last match are at the same place, so the address is printed no more than
  // once.
  EXPECT_EQ(printed.find("http://"), printed.rfind("http://")) << printed;

  std::ifstream file(dir.file("requests.log"));
  std::stringstream log;
  log << file.rdbuf();
  EXPECT_TRUE(std::regex_search(log.str(), std::regex("GET /stats/check2\\?app_name=qor&apikey=k%261&sdkVersion=1\\.9\\.0"
                                                      "&did=[0-9a-f]{40} 200\n")))
      << log.str();
  // The leading line end requires a line before this one, so the post cannot be the log's first
  // entry.
  EXPECT_NE(log.str().find("\nPOST /stats 200 stats 1 event\n"), std::string::npos) << log.str();
}

}  // namespace
