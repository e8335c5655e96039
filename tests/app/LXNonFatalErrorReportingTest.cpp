/*
 * Sends real HTTP requests to a loopback server and checks what a failed one leaves behind: a JSON
 * report in the recording analytics, a record in the recording crash reporter and a line in the
 * log. Completion callbacks are delivered while the test pumps the main queue, so a test pumps
 * until its callback has run, then until the queue is idle, and only then reads the report. Server
 * handlers share a mutex and two flags with the test when a request has to be held open. The
 * suites at the end call the error and URL helpers directly, without a server.
 */
#include "app/LXNonFatalErrorReporting.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

// The loading of a device without a network: every request fails at once.
class OfflineURLProtocol : public NSURLProtocol {
 public:
  using NSURLProtocol::NSURLProtocol;
  static const char* className() { return "OfflineURLProtocol"; }
  // Claims each request, so nothing reaches the loopback server even though the URL points at it.
  static bool canInitWithRequest(const NSURLRequest&) { return true; }
  void startLoading() override {
    // Fails without delivering a response first, which is why the report of such a request has no
    // status, headers or body.
    client()->URLProtocolDidFailWithError(
        this, NSURLErrorMake(-1009, "The Internet connection appears to be offline.",
                             request().URL()->absoluteString()));
  }
  // Nothing is left to stop, because startLoading has already given the outcome.
  void stopLoading() override {}
};

class LXNonFatalErrorReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests count events and records from zero, so what an earlier test recorded has to go first.
    LXNeighbours::reset();
    // Runs before each test, while the tests expect one record per failure. Registering again must
    // therefore not lead to a second report of the same task.
    LXNonFatalErrorReportingRegister();
    // Mixes headers that must not be reported, the cookie and the credentials, with one that must
    // survive, X-Request-Id.
    server.route("/api/refused", [](const httplib::Request&, httplib::Response& response) {
      response.status = 400;
      response.set_header("Set-Cookie", "session=secret");
      response.set_header("Authorization", "Bearer secret");
      response.set_header("X-Request-Id", "r-1");
      response.set_content(R"({"code":104,"msg":"no such works"})", "application/json");
    });
    // The body is valid JSON of 10004 bytes: 10000 letters, two quotes and two brackets. Only its
    // size can keep it from being reported whole.
    server.route("/api/huge", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("[\"" + std::string(10000, 'x') + "\"]", "application/json");
    });
    // 512 nested arrays take just 1025 bytes, well below the 4096 that the size cut allows, so
    // this route exercises depth alone.
    server.route("/api/deep", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content(std::string(512, '[') + "1" + std::string(512, ']'), "application/json");
    });
    // The target carries a token in its query and answers 400, so the redirect ends in a failure
    // whose final URL also has to be stripped.
    server.route("/api/moved", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/api/refused?token=secret");
    });
    server.route("/api/fine", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"ok":true})", "application/json");
    });
    // Holds the request open until the test releases it. One condition variable serves both
    // directions: stalled tells the test that the request has arrived, released tells the handler
    // to answer. Waiting gives up the mutex, so the test can take it meanwhile, and the ten
    // seconds bound the wait if no release comes.
    server.route("/api/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex);
      stalled = true;
      arrived.notify_all();
      arrived.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
      response.set_content("{}", "application/json");
    });
  }
  // Wakes a handler still held in the stall route, which would otherwise wait out its ten seconds.
  // The flag is set under the mutex, so the handler cannot miss the change between checking it and
  // going to sleep.
  void TearDown() override {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    arrived.notify_all();
  }

  Ref<HTTPSessionManager> makeManager(Ref<NSURLSessionConfiguration> configuration = nullptr) {
    if (!configuration) configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // The trailing slash matters: relative to "/api/" the path "refused" becomes "/api/refused",
    // whereas relative to "/api" it would replace the last segment.
    return HTTPSessionManager::managerWithBaseURL(NSURL::URLWithString(server.baseURL() + "/api/"), configuration);
  }

  // Asks the registry on each call instead of keeping a reference, so a test that resets the
  // registry halfway reads the current recorder.
  Ref<LXRecordingAnalytics> analytics() { return LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName); }
  Ref<LXRecordingCrashReporter> crashReporter() {
    return LXNeighbours::shared<LXRecordingCrashReporter>(LXCrashReporter::kClassName);
  }

  // GETs the path and returns the one report it made (null when none came).
  Value reportOfGET(const Ref<HTTPSessionManager>& manager, const std::string& path) {
    bool done = false;
    manager->GET(
        path, Value(), [&](const Ref<NSURLSessionDataTask>&, const Value&) { done = true; },
        [&](const Ref<NSURLSessionDataTask>&, const Ref<NSError>&, const Value&) { done = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    // The report need not be there yet when the callback runs. Draining the queue also gives
    // weight to a null result, since a late report would have arrived by then.
    pumpMainUntilIdle();
    return lastReport();
  }

  // Returns null when there is no event. Otherwise it parses the report back from the JSON text
  // stored in the tracking info, so a report that is not valid JSON fails here, for each test that
  // reads one.
  Value lastReport() {
    auto events = analytics()->events();
    if (events.empty()) return Value();
    EXPECT_EQ(events.back().name, "logNonFatalError");
    EXPECT_EQ(events.back().trackingInfo["nonFatalErrorName"].string(), "URLSessionTaskFailure");
    auto report = NSJSONSerialization::JSONObjectWithData(Data(events.back().trackingInfo["nonFatalErrorReason"].string()));
    EXPECT_TRUE(report);
    return report.value_or(Value());
  }

  LoopbackServer server;
  std::mutex mutex;
  std::condition_variable arrived;
  bool stalled = false;
  bool released = false;
};

TEST_F(LXNonFatalErrorReportingTest, AnOfflineDeviceReportsNotConnectedWithoutAStatus) {
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  configuration->setProtocolClasses({NSURLProtocolClassOf<OfflineURLProtocol>()});
  ScopedLogCapture log;
  // Query and fragment are there to be dropped: the word "secret" must not turn up in the URL or
  // anywhere else in the report.
  Value report = reportOfGET(makeManager(configuration), "search?q=secret+words#frag");

  EXPECT_EQ(report["URL"].string(), server.baseURL() + "/api/search");
  EXPECT_EQ(report["HTTPMethod"].string(), "GET");
  EXPECT_EQ(report.find("HTTPStatusCode"), nullptr);
  EXPECT_EQ(report.find("HTTPHeaderFields"), nullptr);
  EXPECT_EQ(report.find("ResponseObject"), nullptr);
  EXPECT_EQ(report["Error"]["Domain"].string(), NSURLErrorDomain);
  EXPECT_EQ(report["Error"]["Code"].asInt64(), -1009);
  EXPECT_EQ(report["Error"]["Name"].string(), "NotConnectedToInternet");
  EXPECT_EQ(report["Error"]["LocalizedDescription"].string(), "The Internet connection appears to be offline.");
  EXPECT_EQ(report["Error"]["LocalizedFailureReason"].string(), "");
  EXPECT_TRUE(report["Error"]["UnderlyingError"].isNull());
  // The key has to be present with a null value, unlike the status, header and body keys above,
  // which are absent altogether.
  ASSERT_NE(report["Error"].find("UnderlyingError"), nullptr);

  // Searches the raw text and not single fields, so a leak under an unexpected key is caught as
  // well.
  std::string reason = analytics()->events().back().trackingInfo["nonFatalErrorReason"].string();
  EXPECT_EQ(reason.find("secret"), std::string::npos);
  EXPECT_TRUE(log.contains("!!! ZKNonFatal: URLSessionTaskFailure (" + reason + ")"));

  // The crash reporter gets an error made for the report, with the failure's name as domain and
  // code 0. The network error itself travels only inside the reason text, which must equal the one
  // sent to analytics.
  auto records = crashReporter()->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].error->domain(), "URLSessionTaskFailure");
  EXPECT_EQ(records[0].error->code(), 0);
  EXPECT_EQ(records[0].additionalUserInfo["nonFatalErrorName"].string(), "URLSessionTaskFailure");
  EXPECT_EQ(records[0].additionalUserInfo["nonFatalErrorReason"].string(), reason);
}

TEST_F(LXNonFatalErrorReportingTest, ARefusedRequestReportsStatusHeadersAndBodyWithoutCookiesOrCredentials) {
  Value report = reportOfGET(makeManager(), "refused?signature=abc");

  EXPECT_EQ(report["URL"].string(), server.baseURL() + "/api/refused");
  EXPECT_EQ(report["HTTPStatusCode"].asInt64(), 400);
  EXPECT_EQ(report["HTTPHeaderFields"]["X-Request-Id"].string(), "r-1");
  EXPECT_EQ(report["HTTPHeaderFields"]["Content-Type"].string(), "application/json");
  EXPECT_EQ(report["HTTPHeaderFields"].find("Set-Cookie"), nullptr);
  EXPECT_EQ(report["HTTPHeaderFields"].find("Authorization"), nullptr);
  // A body that is JSON and small enough is nested as a value, not quoted as text.
  EXPECT_EQ(report["ResponseObject"], Value::dictionary({{"code", 104}, {"msg", "no such works"}}));
  // The exchange itself succeeded. It is the 400 status that reaches the report as a URL loading
  // error.
  EXPECT_EQ(report["Error"]["Code"].asInt64(), -1011);
  EXPECT_EQ(report["Error"]["Name"].string(), "BadServerResponse");
  // Present only when the request ended at another URL than it started from; the next test shows
  // that case.
  EXPECT_EQ(report.find("RedirectedURL"), nullptr);
}

TEST_F(LXNonFatalErrorReportingTest, ARedirectedRequestNamesWhereItEnded) {
  Value report = reportOfGET(makeManager(), "moved?q=words");
  EXPECT_EQ(report["URL"].string(), server.baseURL() + "/api/moved");
  // The token in the Location header is gone, so the final URL passes through the same stripping
  // as the first. The status below is that of the final reply, not the 302.
  EXPECT_EQ(report["RedirectedURL"].string(), server.baseURL() + "/api/refused");
  EXPECT_EQ(report["HTTPStatusCode"].asInt64(), 400);
}

TEST_F(LXNonFatalErrorReportingTest, AHugeReplyIsCutToItsFirstFourKilobytes) {
  Value report = reportOfGET(makeManager(), "huge");
  EXPECT_EQ(report["HTTPStatusCode"].asInt64(), 500);
  // Cut short, the body no longer parses as JSON, so it is reported as a string and not as an
  // array.
  ASSERT_TRUE(report["ResponseObject"].isString());
  // The opening bracket and quote take 2 bytes, which leaves 4094 letters of the 4096.
  EXPECT_EQ(report["ResponseObject"].string(), "[\"" + std::string(4094, 'x'));
}

TEST_F(LXNonFatalErrorReportingTest, AReplyTooDeepToWriteIsLeftOutOfAWritableReport) {
  Value report = reportOfGET(makeManager(), "deep");
  // Only the body is given up; the status and the rest of the report still arrive.
  EXPECT_EQ(report["HTTPStatusCode"].asInt64(), 500);
  EXPECT_EQ(report.find("ResponseObject"), nullptr);
}

TEST_F(LXNonFatalErrorReportingTest, ACancelledRequestIsReported) {
  auto manager = makeManager();
  bool done = false;
  auto task = manager->GET(
      "stall", Value(), [&](const Ref<NSURLSessionDataTask>&, const Value&) { done = true; },
      [&](const Ref<NSURLSessionDataTask>&, const Ref<NSError>&, const Value&) { done = true; });
  {
    std::unique_lock lock(mutex);
    // Cancels only once the server holds the request, so the task is stopped in flight and not
    // before it was sent. The lock ends with this block.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [this] { return stalled; }));
  }
  task->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  pumpMainUntilIdle();
  Value report = lastReport();
  EXPECT_EQ(report["Error"]["Code"].asInt64(), -999);
  EXPECT_EQ(report["Error"]["Name"].string(), "Cancelled");
}

TEST_F(LXNonFatalErrorReportingTest, AFailedPushRegistrationKeepsTheDeviceTokenOutOfTheReportAndTheLog) {
  // 64 hexadecimal digits, a length the URL stripping replaces. The route below contains the full
  // token, so the 503 also proves that the request itself went out unredacted.
  const std::string token = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  server.route("/api/push_notification/ios_device/" + token, [](const httplib::Request&, httplib::Response& response) {
    response.status = 503;
    response.set_content(R"({"msg":"later"})", "application/json");
  });
  ScopedLogCapture log;
  bool done = false;
  makeManager()->PUT(
      "push_notification/ios_device/" + token, Value(), [&](const Ref<NSURLSessionDataTask>&, const Value&) { done = true; },
      [&](const Ref<NSURLSessionDataTask>&, const Ref<NSError>&, const Value&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  pumpMainUntilIdle();
  Value report = lastReport();
  EXPECT_EQ(report["URL"].string(), server.baseURL() + "/api/push_notification/ios_device/REDACTED");
  EXPECT_EQ(report["HTTPStatusCode"].asInt64(), 503);
  // Shows that the failure was logged at all; without it the missing token on the next line would
  // prove nothing.
  EXPECT_TRUE(log.contains("ios_device/REDACTED"));
  EXPECT_FALSE(log.contains(token));
  EXPECT_EQ(analytics()->events().back().trackingInfo["nonFatalErrorReason"].string().find(token), std::string::npos);
}

// A caller that takes a status as an answer marks its task: that status is no
// fault, any other still is.
TEST_F(LXNonFatalErrorReportingTest, AnExpectedStatusIsNoFaultButAnotherStatusStillIs) {
  // The server answers 400 both times. Marked with 400 the task stays silent; marked with 404 it
  // is reported like any other failure.
  for (int64_t expected : {400, 404}) {
    SCOPED_TRACE(expected);
    // Starts the counts from zero for each pass. The reporting is not registered again, yet the
    // second pass expects a report, so the registration has to survive a reset of the registry.
    LXNeighbours::reset();
    ScopedLogCapture log;
    auto manager = makeManager();
    auto request = manager->requestSerializer()->requestWithMethod("GET", server.baseURL() + "/api/refused", Value());
    ASSERT_TRUE(request);
    bool done = false;
    auto task = manager->dataTaskWithRequest(
        *request, [&](const Ref<NSURLResponse>&, const Value&, const Ref<NSError>&) { done = true; });
    // The task is created suspended, so the mark is in place before the request starts and can be
    // read whenever it ends.
    task->setTaskDescription(LXNonFatalErrorExpectedStatusDescription(expected));
    task->resume();
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    pumpMainUntilIdle();
    const bool fault = expected != 400;
    EXPECT_EQ(analytics()->events().size(), fault ? 1u : 0u);
    EXPECT_EQ(crashReporter()->records().size(), fault ? 1u : 0u);
    EXPECT_EQ(log.contains("ZKNonFatal"), fault);
  }
}

TEST_F(LXNonFatalErrorReportingTest, ASuccessReportsNothing) {
  EXPECT_TRUE(reportOfGET(makeManager(), "fine").isNull());
  EXPECT_TRUE(crashReporter()->records().empty());
}

TEST(LXErrorDictionaryRepresentation, NestsUnderlyingErrorsAndNamesOnlyURLLoadingCodes) {
  // A null error gives a null value, which is also how the innermost UnderlyingError ends a chain.
  EXPECT_TRUE(LXErrorDictionaryRepresentation(nullptr).isNull());

  auto posix = NSError::posix(ENOENT, "/tmp/x");
  // The inner error has a POSIX domain: it is nested with its domain and code, but its name stays
  // empty because only URL loading codes are named.
  auto outer = NSError::create(NSURLErrorDomain, -3001, Value::dictionary({{NSLocalizedFailureReasonErrorKey, "disk"}}),
                               posix);
  Value dictionary = LXErrorDictionaryRepresentation(outer);
  EXPECT_EQ(dictionary["Name"].string(), "CannotOpenFile");
  EXPECT_EQ(dictionary["LocalizedFailureReason"].string(), "disk");
  EXPECT_EQ(dictionary["UnderlyingError"]["Domain"].string(), NSPOSIXErrorDomain);
  EXPECT_EQ(dictionary["UnderlyingError"]["Code"].asInt64(), ENOENT);
  EXPECT_EQ(dictionary["UnderlyingError"]["Name"].string(), "");
  EXPECT_TRUE(dictionary["UnderlyingError"]["UnderlyingError"].isNull());

  // The last three rows expect no name: two codes of the URL domain without one, and -1009, which
  // has a name in the URL domain but not in the Cocoa domain.
  struct Row {
    const char* domain;
    int64_t code;
    const char* name;
  } rows[] = {
      {NSURLErrorDomain, -1022, "AppTransportSecurityRequiresSecureConnection"},
      {NSURLErrorDomain, -995, "BackgroundSessionRequiresSharedContainer"},
      {NSURLErrorDomain, -1206, "ClientCertificateRequired"},
      {NSURLErrorDomain, -3007, "DownloadDecodingFailedToComplete"},
      {NSURLErrorDomain, -1100, "FileDoesNotExist"},
      {NSURLErrorDomain, -2000, "CannotLoadFromNetwork"},
      {NSURLErrorDomain, -998, ""},
      {NSURLErrorDomain, -1, ""},
      {NSCocoaErrorDomain, -1009, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(LXErrorDictionaryRepresentation(NSError::create(row.domain, row.code))["Name"].string(), row.name)
        << row.domain << " " << row.code;
}

TEST(LXErrorDictionaryRepresentation, AnEndlessChainStaysWritable) {
  Ref<NSError> error;
  // Each error wraps the one before, so the outermost has code 99999 and sits on 99999 others.
  for (int i = 0; i < 100000; ++i) error = NSError::create("Chain", i, Value(), error);
  Value dictionary = LXErrorDictionaryRepresentation(error);
  EXPECT_EQ(dictionary["Code"].asInt64(), 99999);
  // Following the whole chain would nest far too deep to be written, so success here means the
  // dictionary stops after a limited number of links.
  EXPECT_TRUE(NSJSONSerialization::dataWithJSONObject(dictionary));
  // Freed link by link: a chain this long would overflow the stack otherwise.
  while (error) error = Ref<NSError>(error->underlyingError());
}

// Long identifiers in a path are replaced as well, and length alone does not decide. The 32
// hexadecimal digits become REDACTED, while the 49-character title in lowercase words stays, as do
// short numeric ids. An "@" counts as the end of credentials only before the host, so "/a@b" is
// kept.
TEST(LXReportableURLString, DropsQueryFragmentAndCredentials) {
  struct Row {
    const char* url;
    const char* reported;
  } rows[] = {
      {"https://cdn.example.com/p/1.zip?Expires=1&Signature=abc", "https://cdn.example.com/p/1.zip"},
      {"http://127.0.0.1:8080/api/search?q=words#top", "http://127.0.0.1:8080/api/search"},
      {"https://user:pw@host.example/x", "https://host.example/x"},
      {"https://host.example/a@b", "https://host.example/a@b"},
      {"http://[::1]:80/", "http://[::1]:80/"},
      {"https://api.example/push_notification/ios_device/0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9",
       "https://api.example/push_notification/ios_device/REDACTED"},
      {"https://api.example/keys/Ab3dEfGh1jKlMn0pQrStUvWxYz_2345-6789AbCdEf/x",
       "https://api.example/keys/REDACTED/x"},
      {"https://api.example/works/1234567/chapters/201", "https://api.example/works/1234567/chapters/201"},
      {"https://api.example/topic/a-very-long-title-of-a-column-about-reading-books",
       "https://api.example/topic/a-very-long-title-of-a-column-about-reading-books"},
      {"https://api.example/0123456789abcdef0123456789abcdef", "https://api.example/REDACTED"},
  };
  for (const auto& row : rows) EXPECT_EQ(LXReportableURLString(NSURL::URLWithString(row.url)), row.reported) << row.url;
  EXPECT_EQ(LXReportableURLString(nullptr), "");
}

}  // namespace
