#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <thread>

#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKDataAdditions.h"
#include "net/shared/HVKDigest.h"
#include "net/stats/HVKNetworkReachability.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIApplication.h"
#include "tests/net/stats/StatFixture.h"

namespace {

// One part of a multipart body.
struct Part {
  std::string headers;
  std::string content;
};

// Splits a body made by writePostBodyToRequest; fails the test on a shape the
// collector would not read.
std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<Part> parts;
  const std::string delimiter = "\r\n--" + boundary;
  EXPECT_EQ(body.rfind(delimiter, 0), 0u) << "the body starts with CR LF and the delimiter";
  EXPECT_TRUE(body.size() >= delimiter.size() + 4 &&
              body.compare(body.size() - delimiter.size() - 4, std::string::npos, delimiter + "--\r\n") == 0)
      << "the body ends with the closing delimiter";
  size_t at = 0;
  while (true) {
    size_t start = body.find(delimiter, at);
    if (start == std::string::npos) break;
    start += delimiter.size();
    if (body.compare(start, 2, "--") == 0) break;
    EXPECT_EQ(body.compare(start, 2, "\r\n"), 0);
    start += 2;
    size_t headersEnd = body.find("\r\n\r\n", start);
    size_t next = body.find(delimiter, headersEnd);
    parts.push_back({body.substr(start, headersEnd - start), body.substr(headersEnd + 4, next - headersEnd - 4)});
    at = next;
  }
  return parts;
}

class HVKMobileStatTest : public ::testing::Test {
 protected:
  Ref<HVKMobileStatImp> imp() { return HVKMobileStatImp::sharedInstance(); }
  std::shared_ptr<HVKMobileStatEventStorage> storage() { return HVKMobileStatEventStorage::sharedInstance(); }
  std::vector<std::string> eventFiles() { return HVKMobileStatFileUtil::sortedPathsByTimeIncrease(storage()->directory()); }
  Value::Array eventsIn(const std::string& path) {
    Value content = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
    return content.isArray() ? content.arrayItems() : Value::Array{};
  }
  // Starts the library with the check answered by `answer`, and waits for it.
  void start(const std::string& answer = "{\"on\":1}") {
    collector.server.respond("/check2", 200, answer, "application/json");
    HVKMobileStat::startWithAppkey("key&1", "app name", std::nullopt);
    ASSERT_TRUE(pumpMainUntil([&] { return collector.server.requestCount() >= 1; }));
    pumpMainUntil([&] { return false; }, 0.2);
  }
  void finishUploads() {
    imp()->networkQueue()->waitUntilAllOperationsAreFinished();
    pumpMainUntilIdle();
  }

  StatFixture fixture;
  LoopbackCollector collector;
};

// --- reachability --------------------------------------------------------------------

TEST_F(HVKMobileStatTest, InternetFlagTable) {
  auto internet = HvkReachability::reachabilityForInternetConnection();
  EXPECT_EQ(internet->key(), "InternetConnection");
  struct Case {
    uint32_t flags;
    uint32_t status;
  } cases[] = {
      {kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN, 1},
      {kZKReachabilityFlagReachable, 2},
      {kZKReachabilityFlagReachable | kZKReachabilityFlagTransientConnection | kZKReachabilityFlagConnectionRequired, 0},
      {kZKReachabilityFlagReachable | kZKReachabilityFlagConnectionRequired | kZKReachabilityFlagConnectionOnTraffic, 2},
      // Looks inverted, kept as the library always answered.
      {kZKReachabilityFlagReachable | kZKReachabilityFlagConnectionOnTraffic, 0},
      {kZKReachabilityFlagReachable | kZKReachabilityFlagIsLocalAddress | kZKReachabilityFlagIsDirect, 2},
      {kZKReachabilityFlagReachable | kZKReachabilityFlagTransientConnection, 2},
      {0, 0},
      {kZKReachabilityFlagIsWWAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(internet->networkStatusForFlags(c.flags), c.status) << std::hex << c.flags;
}

TEST_F(HVKMobileStatTest, LocalWiFiFlagTableAndAddressKey) {
  auto wifi = HvkReachability::reachabilityForLocalWiFi();
  EXPECT_EQ(wifi->key(), "LocalWiFiConnection");
  EXPECT_EQ(wifi->networkStatusForFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsDirect), 2u);
  EXPECT_EQ(wifi->networkStatusForFlags(kZKReachabilityFlagReachable), 0u);
  EXPECT_EQ(wifi->networkStatusForFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN), 0u);
  EXPECT_EQ(HvkReachability::makeAddressKey(htonl(0xA9FE0000)), "169.254.0.0");

  // The environment's flags: a non-cellular default route is the local link.
  fixture.environment->flags = kZKReachabilityFlagReachable;
  EXPECT_TRUE(wifi->isReachableViaWiFi());
  fixture.environment->flags = kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN;
  EXPECT_FALSE(wifi->isReachable());
  EXPECT_TRUE(HvkReachability::reachabilityForInternetConnection()->isReachableViaWWAN());
  fixture.environment->flags = kZKReachabilityFlagReachable | kZKReachabilityFlagConnectionRequired | kZKReachabilityFlagConnectionOnTraffic;
  EXPECT_TRUE(wifi->isConnectionOnDemand());
  EXPECT_FALSE(wifi->isInterventionRequired());
}

TEST_F(HVKMobileStatTest, NetworkChangeUpdatesTheEventsNetworkKind) {
  imp();
  EXPECT_EQ(HVKAppInfo::getNet(), "wifi");
  fixture.environment->changeFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN);
  ASSERT_TRUE(pumpMainUntil([] { return HVKAppInfo::getNet() == "3G"; }));
  fixture.environment->changeFlags(0);
  ASSERT_TRUE(pumpMainUntil([] { return HVKAppInfo::getNet() == "unknown"; }));
}

TEST_F(HVKMobileStatTest, NetworkWatcherPostsOnlyChangesOfItsStatus) {
  auto watcher = HVKNetworkReachability::create(false);
  EXPECT_EQ(watcher->currentStatus(), 2);
  int posts = 0;
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>&) { ++posts; }, kHVKNetworkReachabilityStatusNotification, watcher.get());
  fixture.environment->changeFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN);
  pumpMainUntilIdle();
  EXPECT_EQ(posts, 0);  // not started yet
  watcher->startNotifier();
  watcher->startNotifier();  // the second call does nothing
  fixture.environment->changeFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN);
  ASSERT_TRUE(pumpMainUntil([&] { return posts == 1; }));
  EXPECT_EQ(watcher->currentStatus(), 1);
  // Other flags, same status: nothing posted.
  fixture.environment->changeFlags(kZKReachabilityFlagReachable | kZKReachabilityFlagIsWWAN |
                                   kZKReachabilityFlagTransientConnection);
  pumpMainUntilIdle();
  EXPECT_EQ(posts, 1);
  fixture.environment->changeFlags(0);
  ASSERT_TRUE(pumpMainUntil([&] { return posts == 2; }));
  EXPECT_EQ(watcher->currentStatus(), 0);
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// --- events and storage ------------------------------------------------------------

TEST_F(HVKMobileStatTest, EventDictionaryForm) {
  start();
  HVKMobileStat::setLocation(std::make_shared<CLLocation>(91, 10));
  HVKMobileStat::event("zero", std::nullopt, 0);
  HVKMobileStat::setLocation(std::make_shared<CLLocation>(31.23456, 121.5));
  HVKMobileStat::event("placed", "", 3);
  HVKMobileStat::beginEvent("read", "{\"id\":1}");
  storage()->waitUntilAllWritesAreFinished();
  ASSERT_EQ(eventFiles().size(), 1u);
  Value::Array events = eventsIn(eventFiles()[0]);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].find("cnt"), nullptr);
  EXPECT_EQ(events[0].find("lat"), nullptr);
  EXPECT_EQ(events[0]["net"].string(), "wifi");
  EXPECT_TRUE(std::regex_match(events[0]["tm"].string(), std::regex("1700000000\\.000000")));
  EXPECT_EQ(events[1]["cnt"].string(), "3");
  EXPECT_EQ(events[1]["lb"].string(), "");
  EXPECT_EQ(events[1]["lat"].string(), "31.2346");
  EXPECT_EQ(events[1]["lng"].string(), "121.5000");
  EXPECT_EQ(events[2]["ac"].string(), "beginEvent");
  EXPECT_EQ(events[2].find("cnt"), nullptr);
}

TEST_F(HVKMobileStatTest, EventsBeforeTheStartAreDroppedAndNothingIsSent) {
  HVKMobileStat::event("early");
  HVKMobileStat::startWithAppkey("key", std::nullopt, std::nullopt);
  HVKMobileStat::event("still early");
  imp()->uploadAllEvents();
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification);
  storage()->waitUntilAllWritesAreFinished();
  finishUploads();
  EXPECT_TRUE(eventFiles().empty());
  EXPECT_TRUE(fixture.logged("App api key should not be nil"));
  EXPECT_TRUE(fixture.logged("App key or name should not be nil"));
  EXPECT_TRUE(fixture.logged("Should start HVKMobileStat first"));
  EXPECT_FALSE(imp()->started());
  EXPECT_EQ(collector.server.requestCount(), 0u);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(HVKMobileStatTest, FiveHundredEventsAFileAndNoFileIsTakenOver) {
  start();
  // The clock stands still: every file is named in the same millisecond.
  for (int i = 0; i < 501; ++i) imp()->event("e" + std::to_string(i), std::nullopt, 1);
  storage()->waitUntilAllWritesAreFinished();
  std::vector<std::string> files = eventFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
  EXPECT_EQ(eventsIn(files[0]).size(), 500u);
  EXPECT_EQ(eventsIn(files[0])[0]["nm"].string(), "e0");
  ASSERT_EQ(eventsIn(files[1]).size(), 1u);
  EXPECT_EQ(eventsIn(files[1])[0]["nm"].string(), "e500");
  // Appending keeps the file exactly as writing the whole list would.
  EXPECT_EQ(readTextFile(files[0]),
            NSPropertyListSerialization::dataWithPropertyList(Value(eventsIn(files[0])), NSPropertyListXMLFormat_v1_0)
                .toString());
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(HVKMobileStatTest, ASendingFileIsNotAppendedToAndAnUnreadableOneIsReplaced) {
  start();
  imp()->event("one", std::nullopt, 1, true);
  std::string first = eventFiles().at(0);
  storage()->addSendingPath(first);
  fixture.clock.advance(0.01);
  imp()->event("two", std::nullopt, 1, true);
  ASSERT_EQ(eventFiles().size(), 2u);
  EXPECT_EQ(eventsIn(first).size(), 1u);

  std::string second = eventFiles().at(1);
  writeTextFile(second, "");
  storage()->resetCachedFileIndexes();
  imp()->event("three", std::nullopt, 1, true);
  ASSERT_EQ(eventsIn(second).size(), 1u);
  EXPECT_EQ(eventsIn(second)[0]["nm"].string(), "three");
}

// The tests run as root, so permissions cannot make a create fail; a regular
// file standing where the directory should be does.
TEST_F(HVKMobileStatTest, AFailedCreateLeavesNoStaleFileListBehind) {
  start();
  imp()->event("one", std::nullopt, 1, true);
  const std::string dir = storage()->directory();
  const std::string first = eventFiles().at(0);
  storage()->addSendingPath(first);
  ASSERT_EQ(rename(dir.c_str(), (dir + ".away").c_str()), 0);
  writeTextFile(dir, "not a directory");
  fixture.clock.advance(0.01);
  imp()->event("lost", std::nullopt, 1, true);
  EXPECT_TRUE(fixture.logged("Failed to create new event file")) << fixture.logText();
  EXPECT_EQ(readTextFile(dir), "not a directory");

  // The directory comes back without the file (uploaded meanwhile) and the mark
  // is dropped: the next event must start a file of its own, not bring back the
  // old file's name from a list that no longer holds.
  ASSERT_EQ(unlink(dir.c_str()), 0);
  ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(dir, true));
  storage()->removeSendingPath(first);
  fixture.clock.advance(0.01);
  imp()->event("three", std::nullopt, 1, true);
  std::vector<std::string> files = eventFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0], first);
  ASSERT_EQ(eventsIn(files[0]).size(), 1u);
  EXPECT_EQ(eventsIn(files[0])[0]["nm"].string(), "three");
}

TEST_F(HVKMobileStatTest, CleanUpKeepsTheTenNewestAndRecordsIt) {
  start();
  std::string dir = storage()->directory();
  for (int i = 0; i < 12; ++i) writeTextFile(dir + "/normal_" + std::to_string(1000 + i) + ".plist", "x");
  imp()->clearOldNormalEventsIfNeeded();
  storage()->waitUntilAllWritesAreFinished();
  // The newest survivor held no event list, so the record went into it.
  std::vector<std::string> files = eventFiles();
  ASSERT_EQ(files.size(), 10u);
  EXPECT_EQ(lastPathComponent(files[0]), "normal_1002.plist");
  Value::Array recorded = eventsIn(files.back());
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["nm"].string(), "event_file_deleted");
  EXPECT_EQ(recorded[0]["lb"].string(), "n_2");

  // Ten or fewer: nothing deleted, nothing recorded.
  imp()->clearOldNormalEventsIfNeeded();
  storage()->waitUntilAllWritesAreFinished();
  EXPECT_EQ(eventFiles().size(), 10u);
  EXPECT_EQ(eventsIn(eventFiles().back()).size(), 1u);
}

TEST_F(HVKMobileStatTest, KeepSizeCountsTheFilesKeptBefore) {
  TempDir dir;
  for (int i = 0; i < 4; ++i) writeTextFile(dir.file("f" + std::to_string(i)), std::string(600, 'x'));
  EXPECT_EQ(HVKMobileStatFileUtil::clearOldFilesInDirctory(dir.path(), 0, 1000), 2);
  std::vector<std::string> left = HVKMobileStatFileUtil::sortedPathsByTimeIncrease(dir.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(lastPathComponent(left[0]), "f2");
  EXPECT_EQ(HVKMobileStatFileUtil::clearOldFilesInDirctory(dir.path(), 0, 0), 0);
  EXPECT_EQ(HVKMobileStatFileUtil::clearOldFilesInDirctory(dir.path() + "/missing", 1, 1), 0);
}

// --- availability ------------------------------------------------------------------

TEST_F(HVKMobileStatTest, CheckCarriesEscapedValuesAndSetsTheTimer) {
  start("{\"on\":1,\"time_limit\":600}");
  auto request = collector.server.requests().at(0);
  EXPECT_EQ(request.path, "/check2");
  EXPECT_NE(request.target.find("app_name=app%20name&apikey=key%261&sdkVersion=1.9.0&did="), std::string::npos)
      << request.target;
  EXPECT_TRUE(std::regex_search(request.target, std::regex("&did=[0-9a-f]{40}$"))) << request.target;
  EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
  ASSERT_TRUE(pumpMainUntil([&] { return imp()->timer() != nullptr; }));
  EXPECT_TRUE(HVKStatConfig::localConfig().serviceAvailable());
  EXPECT_EQ(HVKStatConfig::localConfig().intervalSeconds(), 600);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("com.halvik.mobileStat.upload_interval"), 600);
  EXPECT_DOUBLE_EQ(imp()->timer()->timeInterval(), 600);

  // The timer uploads when 600 s passed on the clock.
  imp()->event("tick", std::nullopt, 1, true);
  collector.server.respond("/", 200, "ok");
  fixture.clock.advance(599);
  pumpMainUntilIdle();
  EXPECT_EQ(collector.server.requestCount(), 1u);
  fixture.clock.advance(1);
  pumpMainUntilIdle();
  finishUploads();
  EXPECT_EQ(collector.server.requestCount(), 2u);
}

TEST_F(HVKMobileStatTest, CheckAnswersSetServiceAndTimer) {
  struct Case {
    std::string answer;
    bool on;
    int64_t interval;
    double period;  // 0: no timer
  } cases[] = {
      {"{\"on\":1,\"time_limit\":10}", true, 10, 30},
      {"{\"on\":1,\"time_limit\":0}", true, 0, 0},
      {"{\"on\":0,\"time_limit\":600}", false, 0, 0},
      {"not json", false, 0, 0},
      {"{}", false, 0, 0},
  };
  for (const Case& c : cases) {
    HVKStatConfig::localConfig().setIntervalSeconds(77);
    imp()->saveServiceAvailable(true, 77);
    ASSERT_NE(imp()->timer(), nullptr);
    size_t before = collector.server.requestCount();
    collector.server.respond("/check2", 200, c.answer, "application/json");
    HVKMobileStat::startWithAppkey("key", "app", std::nullopt, "ch");
    ASSERT_TRUE(pumpMainUntil([&] { return HVKStatConfig::localConfig().intervalSeconds() != 77; })) << c.answer;
    EXPECT_EQ(collector.server.requestCount(), before + 1);
    EXPECT_EQ(HVKStatConfig::localConfig().serviceAvailable(), c.on) << c.answer;
    EXPECT_EQ(HVKStatConfig::localConfig().intervalSeconds(), c.interval) << c.answer;
    if (c.period == 0) {
      EXPECT_EQ(imp()->timer(), nullptr) << c.answer;
    } else {
      ASSERT_NE(imp()->timer(), nullptr);
      EXPECT_DOUBLE_EQ(imp()->timer()->timeInterval(), c.period);
    }
  }
}

TEST_F(HVKMobileStatTest, AFailedOrArrayAnswerChangesNothing) {
  for (auto [status, body] : {std::pair{500, std::string("{\"on\":0}")}, std::pair{200, std::string("[1]")}}) {
    collector.server.respond("/check2", status, body, "application/json");
    size_t before = collector.server.requestCount();
    HVKMobileStat::startWithAppkey("key", "app", std::nullopt);
    ASSERT_TRUE(pumpMainUntil([&] { return collector.server.requestCount() > before; }));
    pumpMainUntil([] { return false; }, 0.3);
    EXPECT_TRUE(HVKStatConfig::localConfig().serviceAvailable()) << body;
    EXPECT_EQ(imp()->timer(), nullptr);
  }
}

// --- upload ------------------------------------------------------------------------

TEST_F(HVKMobileStatTest, MultipartBodyShape) {
  NSURLRequest request(NSURL::URLWithString("https://localhost/"));
  Value fields = Value::dictionary({{"a", "1"}, {"b", "two"}});
  std::string boundary = HVKMobileStatImp::writePostBodyToRequest(request, fields, Data(std::string("\x1f\x8b\x00zz", 5)));
  EXPECT_TRUE(std::regex_match(boundary, std::regex("------\\d+__\\d+__\\d+")));
  EXPECT_EQ(request.HTTPMethod(), "POST");
  EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=" + boundary);
  std::vector<Part> parts = parseMultipart(request.HTTPBody().toString(), boundary);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].headers, "Content-Disposition: form-data; name=\"a\"");
  EXPECT_EQ(parts[0].content, "1");
  EXPECT_EQ(parts[2].headers,
            "Content-Disposition: form-data; name=\"ziplogs\"; filename=\"ziplog.txt.gz\"\r\n"
            "Content-Type: application/octet-stream");
  EXPECT_EQ(parts[2].content, std::string("\x1f\x8b\x00zz", 5));

  NSURLRequest bare(NSURL::URLWithString("https://localhost/"));
  boundary = HVKMobileStatImp::writePostBodyToRequest(bare, Value::dictionary({{"a", "1"}}), std::nullopt);
  EXPECT_EQ(parseMultipart(bare.HTTPBody().toString(), boundary).size(), 1u);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(HVKMobileStatTest, UploadSendsFilesOldestFirstOneAfterAnother) {
  start();
  HVKMobileStat::bindUserUID(42, "secret");
  for (int i = 0; i < 501; ++i) imp()->event("e" + std::to_string(i), std::nullopt, 1);
  storage()->waitUntilAllWritesAreFinished();
  std::vector<std::string> files = eventFiles();
  ASSERT_EQ(files.size(), 2u);

  struct Received {
    std::string body;
    std::string contentType;
    std::map<std::string, std::string> fields;
    std::string ziplogs;
    std::string ziplogsType;
    std::string ziplogsFilename;
  };
  std::mutex mutex;
  std::vector<Received> received;
  std::atomic<int> inFlight{0};
  std::atomic<int> overlapping{0};
  collector.server.route("/", [&](const httplib::Request& request, httplib::Response& response) {
    if (++inFlight > 1) ++overlapping;
    Received r{request.body, request.get_header_value("Content-Type"), {}, {}, {}, {}};
    for (const auto& [name, file] : request.files) {
      if (name == "ziplogs") {
        r.ziplogs = file.content;
        r.ziplogsType = file.content_type;
        r.ziplogsFilename = file.filename;
      } else {
        r.fields[name] = file.content;
        EXPECT_EQ(file.content_type, "") << name;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back(r);
    }
    --inFlight;
    response.status = 200;
    response.set_content("ok", "text/plain");
  });
  imp()->uploadAllEvents();
  finishUploads();
  {
    // The server's thread wrote them; the lock orders that before these reads.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(received.size(), 2u);
  }
  EXPECT_EQ(overlapping.load(), 0);
  EXPECT_TRUE(eventFiles().empty());
  EXPECT_TRUE(imp()->lastUploadTime().has_value());

  size_t expectedCounts[] = {500, 1};
  for (size_t i = 0; i < 2; ++i) {
    Received& r = received[i];
    EXPECT_EQ(r.fields["app_name"], "app name");
    EXPECT_EQ(r.fields["apikey"], "key&1");
    EXPECT_EQ(r.fields["userid"], "42");
    EXPECT_EQ(r.fields["token"], hvk_md5(std::string_view("secret")));
    EXPECT_TRUE(std::regex_match(r.fields["did"], std::regex("[0-9a-f]{40}")));
    EXPECT_TRUE(std::regex_match(r.fields["ltime"], std::regex("\\d+\\.\\d{6}")));
    EXPECT_EQ(r.ziplogsType, "application/octet-stream");
    EXPECT_EQ(r.ziplogsFilename, "ziplog.txt.gz");
    std::optional<Data> json = hvk_gzipInflate(Data(r.ziplogs));
    ASSERT_TRUE(json);
    std::optional<Value> document = NSJSONSerialization::JSONObjectWithData(*json);
    ASSERT_TRUE(document);
    const Value& log = (*document)["logs"].at(0);
    EXPECT_EQ(log["ai"]["sv"].string(), "1.9.0");
    EXPECT_EQ(log["ai"]["ch"].string(), "AppStore");
    EXPECT_EQ(log["ai"]["ui"].asInt64(), 42);
    EXPECT_EQ(log["di"]["os"].string(), "iOS");
    EXPECT_EQ(log["di"]["app_did"].string(), r.fields["did"]);
    ASSERT_EQ(log["ets"].count(), expectedCounts[i]);
    EXPECT_EQ(log["ets"].at(0)["nm"].string(), i == 0 ? "e0" : "e500");
  }
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(HVKMobileStatTest, StatusDecidesWhetherTheFileGoes) {
  start();
  for (auto [status, kept] : {std::pair{300, false}, std::pair{301, true}}) {
    imp()->event("e", std::nullopt, 1, true);
    ASSERT_EQ(eventFiles().size(), 1u);
    collector.server.respond("/", status, "answer");
    imp()->uploadAllEvents();
    finishUploads();
    EXPECT_EQ(eventFiles().size(), kept ? 1u : 0u) << status;
    if (kept) {
      // The failure names the file and the status, never the batch.
      EXPECT_TRUE(fixture.logged("status 301"));
      EXPECT_FALSE(fixture.logged(HVKSharedUDID::sharedUDID()));
      EXPECT_FALSE(storage()->isSendingEventLogFile(eventFiles()[0]));
    }
  }
}

// A run with no collector configured asks nobody, sends nothing, keeps the
// events for a later run and says nothing of it.
TEST_F(HVKMobileStatTest, WithNoCollectorNothingIsAskedOrSentAndTheEventsWait) {
  HVKStatSettings settings = HVKStatSettings::current();
  settings.collectorURL.clear();
  HVKStatSettings::setCurrent(settings);
  HVKMobileStat::startWithAppkey("key&1", "app name", std::nullopt);
  pumpMainUntilIdle();
  imp()->event("e", std::nullopt, 1, true);
  imp()->uploadAllEvents();
  finishUploads();
  EXPECT_EQ(collector.server.requestCount(), 0u);
  EXPECT_EQ(eventFiles().size(), 1u);
  EXPECT_FALSE(fixture.logged("[ERROR]"));
}

TEST_F(HVKMobileStatTest, ServiceOffSendsNothingAndKeepsTheMarks) {
  start("{\"on\":0}");
  ASSERT_TRUE(pumpMainUntil([] { return !HVKStatConfig::localConfig().serviceAvailable(); }));
  imp()->event("e", std::nullopt, 1, true);
  size_t before = collector.server.requestCount();
  imp()->uploadAllEvents();
  finishUploads();
  EXPECT_EQ(collector.server.requestCount(), before);
  ASSERT_EQ(eventFiles().size(), 1u);
  EXPECT_TRUE(storage()->isSendingEventLogFile(eventFiles()[0]));
}

TEST_F(HVKMobileStatTest, UploadWhenDueWaitsForTheInterval) {
  start();
  collector.server.respond("/", 200, "ok");
  imp()->event("e", std::nullopt, 1, true);
  imp()->uploadAllEventsIfNeeded();
  finishUploads();
  size_t afterFirst = collector.server.requestCount();
  imp()->event("e", std::nullopt, 1, true);
  imp()->uploadAllEventsIfNeeded();
  finishUploads();
  EXPECT_EQ(collector.server.requestCount(), afterFirst);
  fixture.clock.advance(3601);
  imp()->uploadAllEventsIfNeeded();
  finishUploads();
  EXPECT_EQ(collector.server.requestCount(), afterFirst + 1);
}

TEST_F(HVKMobileStatTest, SingleEventBodyIsEscaped) {
  start();
  collector.server.respond("/", 200, "ok");
  auto event = imp()->_createEvent();
  event->name = "a&b=c";
  imp()->syncSendEventRequest(event);
  auto request = collector.server.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  ASSERT_EQ(request.body.rfind("logs=", 0), 0u);
  EXPECT_EQ(request.body.find('&'), std::string::npos);
  EXPECT_EQ(request.body.find('=', 5), std::string::npos);
  std::optional<std::string> json = zk_stringByRemovingPercentEncoding(request.body.substr(5));
  ASSERT_TRUE(json);
  EXPECT_EQ((*NSJSONSerialization::JSONObjectWithData(Data(*json)))["logs"].at(0)["ets"].at(0)["nm"].string(), "a&b=c");
  EXPECT_NE(request.target.find("apikey=key%261"), std::string::npos);
}

// --- lifecycle ---------------------------------------------------------------------

TEST_F(HVKMobileStatTest, FirstLaunchThenLaunchWithAnUploadBetween) {
  start();
  collector.server.respond("/", 200, "ok");
  imp()->event("before", std::nullopt, 1, true);
  Value options = Value::dictionary({{UIApplicationLaunchOptionsURLKey, "qor://open?book=1&x=2"},
                                     {UIApplicationLaunchOptionsSourceApplicationKey, "com.maker.app"}});
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, nullptr,
                                                              options);
  storage()->waitUntilAllWritesAreFinished();
  finishUploads();
  // The upload took the file holding "before" and "appFirstLaunch"; "appLaunch" came after.
  auto uploads = collector.server.requests();
  ASSERT_EQ(uploads.back().path, "/");
  std::vector<std::string> files = eventFiles();
  ASSERT_EQ(files.size(), 1u);
  Value::Array left = eventsIn(files[0]);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["nm"].string(), "appLaunch");
  EXPECT_EQ(left[0]["lb"].string(), "query=book=1&x=2|source=com.maker.app|");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("com.halvik.stat.first_launch"), 1);

  // A later launch records only "appLaunch".
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification);
  storage()->waitUntilAllWritesAreFinished();
  finishUploads();
  for (const std::string& file : eventFiles())
    for (const Value& event : eventsIn(file)) EXPECT_NE(event["nm"].string(), "appFirstLaunch");
}

TEST_F(HVKMobileStatTest, LaunchLabels) {
  auto label = [](Value options) {
    return HVKMobileStatImp::labelForLaunchNotification(
        NSNotification::create(UIApplicationDidFinishLaunchingNotification, nullptr, std::move(options)));
  };
  EXPECT_EQ(label(Value()), "");
  EXPECT_EQ(label(Value::dictionary({{UIApplicationLaunchOptionsSourceApplicationKey, "com.a.app"}})), "");
  EXPECT_EQ(label(Value::dictionary({{UIApplicationLaunchOptionsRemoteNotificationKey, Value::dictionary({})}})),
            "notification=remote|");
  EXPECT_EQ(label(Value::dictionary({{UIApplicationLaunchOptionsURLKey, "qor://open"},
                                     {UIApplicationLaunchOptionsLocalNotificationKey, true}})),
            "notification=local|");
}

TEST_F(HVKMobileStatTest, ChannelFromTheBundle) {
  TempDir bundle;
  for (auto [entries, channel] : {std::pair{std::string(""), std::string("AppStore")},
                                  std::pair{std::string("<key>HVKPublishChannel</key><string></string>"), std::string("AppStore")},
                                  std::pair{std::string("<key>HVKPublishChannel</key><integer>3</integer>"), std::string("AppStore")},
                                  std::pair{std::string("<key>HVKPublishChannel</key><string>shop</string>"), std::string("shop")}}) {
    writeTextFile(bundle.file("Info.plist"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>");
    NSBundle::overrideMainBundle(std::make_shared<NSBundle>(bundle.path()));
    EXPECT_EQ(HVKMobileStat::publishChannel(), channel) << entries;
  }
  NSBundle::overrideMainBundle(nullptr);
}

TEST_F(HVKMobileStatTest, BackgroundAndTermination) {
  start();
  collector.server.respond("/", 200, "ok");
  auto center = NSNotificationCenter::defaultCenter();
  center->postNotificationName(UIApplicationDidEnterBackgroundNotification);
  uint64_t first = HVKMobileStatUtils::heldBackgroundTask();
  EXPECT_NE(first, UIBackgroundTaskInvalid);
  finishUploads();
  EXPECT_TRUE(eventFiles().empty());  // "appTerminal" written at once, then uploaded
  center->postNotificationName(UIApplicationDidEnterBackgroundNotification);
  EXPECT_NE(HVKMobileStatUtils::heldBackgroundTask(), first);
  EXPECT_EQ(UIApplication::sharedApplication()->liveBackgroundTaskCount(), 1u);
  finishUploads();

  center->postNotificationName(UIApplicationWillTerminateNotification);
  ASSERT_EQ(eventFiles().size(), 1u);
  Value::Array events = eventsIn(eventFiles()[0]);
  EXPECT_EQ(events.back()["nm"].string(), "appTerminal");
  EXPECT_EQ(events.back().find("lb"), nullptr);
  HVKMobileStatUtils::endBackgroundTask();
  EXPECT_EQ(UIApplication::sharedApplication()->liveBackgroundTaskCount(), 0u);
}

// --- connection --------------------------------------------------------------------

TEST_F(HVKMobileStatTest, ConnectionStatusesAndBodies) {
  collector.server.respond("/300", 300, "");
  collector.server.respond("/301", 301, "moved");
  std::string base = HVKStatSettings::current().collectorURL;
  auto ok = KorvelConnection::create();
  bool succeeded = false;
  ok->get(base + "/300", Value(), false, [&](const Ref<KorvelConnection>&) { succeeded = true; }, nullptr);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(ok->fecthResponseString(), "");

  auto failed = KorvelConnection::create();
  bool failedCalled = false;
  failed->post(base + "/301", std::nullopt, false, nullptr, [&](const Ref<KorvelConnection>& c) {
    failedCalled = true;
    EXPECT_EQ(c->response()->statusCode(), 301);
  });
  EXPECT_TRUE(failedCalled);
  auto requests = collector.server.requests();
  EXPECT_EQ(requests.back().header("Content-Length"), "0");  // curl's, not the class's
  EXPECT_FALSE(KorvelConnection::postRequestForURL(base, std::nullopt).hasHTTPHeaderField("Content-Length"));
  EXPECT_EQ(KorvelConnection::postRequestForURL(base, "hello").valueForHTTPHeaderField("Content-Length"), "5");
}

TEST_F(HVKMobileStatTest, AsyncGetFromABackgroundThreadRunsOnMain) {
  collector.server.respond("/ping", 200, "pong");
  std::atomic<bool> done{false};
  std::atomic<bool> onMain{false};
  auto connection = KorvelConnection::create();
  std::thread([&] {
    connection->get(HVKStatSettings::current().collectorURL + "/ping", Value(), true,
                    [&](const Ref<KorvelConnection>& c) {
                      onMain = isMainThread();
                      done = c->fecthResponseString() == "pong";
                    },
                    nullptr);
  }).join();
  ASSERT_TRUE(pumpMainUntil([&] { return done.load(); }));
  EXPECT_TRUE(onMain.load());
}

TEST_F(HVKMobileStatTest, UrlEscapingAndQueryStrings) {
  EXPECT_EQ(HVKMobileStatUtils::urlEscapeString(Value()), "");
  EXPECT_EQ(HVKMobileStatUtils::urlEscapeString(Value("a b!*'\"();:@&=+$,/?%#[]~-_.")),
            "a%20b%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~-_.");
  EXPECT_EQ(HVKMobileStatUtils::urlEscapeString(Value(12)), "12");
  EXPECT_EQ(HVKMobileStatUtils::addQueryStringToUrlString("https://h/p", Value::dictionary({{"a", "1 2"}, {"b", 3}})),
            "https://h/p?a=1%202&b=3");
  EXPECT_EQ(HVKMobileStatUtils::addQueryStringToUrlString("https://h/p?x=1", Value::dictionary({{"a", "b"}})),
            "https://h/p?x=1&a=b");
  EXPECT_EQ(HVKMobileStatUtils::addQueryStringToUrlString("https://h/p", Value()), "https://h/p");
}

}  // namespace
