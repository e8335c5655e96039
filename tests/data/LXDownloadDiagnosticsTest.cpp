/*
 * Checks what LXLogPackageDownloadRecords sends out once a download run is over: an analytics
 * event for each task record, a summary event after them, and one non-fatal crash report that
 * holds the same records as JSON text. A test builds its records by hand and passes them to
 * reportRun, which pumps the main loop until the crash report is in. It then reads the recording
 * analytics and crash reporter that LXNeighbours shares, which SetUp resets so that one test's
 * recordings stay out of the next. Host names resolve through a fake network environment, which
 * fixes the addresses expected in the events.
 */
#include "data/LXDownloadDiagnostics.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"

namespace {

class LXDownloadDiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXNeighbours::reset();
    // Just these two names get addresses. A test that needs a host that does not resolve uses a
    // name left out here, such as gone.test.
    network.environment->hosts["cdn.test"] = {"127.0.0.1", "::1"};
    network.environment->hosts["mirror.test"] = {"127.0.0.2"};
  }

  // A status of 0 stands for a task that got no answer: the response stays unset, and the event
  // must then show null fields. The epoch decides the place of the record among the events.
  static Ref<_LXDownloadOperationDataTaskRecord> record(const std::string& method, const std::string& url,
                                                        int64_t status, Ref<NSError> error, double epoch) {
    auto made = std::make_shared<_LXDownloadOperationDataTaskRecord>();
    NSURLRequest request(NSURL::URLWithString(url));
    request.setHTTPMethod(method);
    made->setOriginalRequest(request);
    if (status)
      made->setResponse(std::make_shared<NSHTTPURLResponse>(
          NSURL::URLWithString(url), status,
          NSHTTPHeaderFields{{"Content-Length", "1024"}, {"ETag", "\"e1\""}, {"Set-Cookie", "cdn=secret"}}));
    made->setError(std::move(error));
    made->setEpoch(Date(epoch));
    return made;
  }

  Ref<LXRecordingAnalytics> analytics() { return LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName); }
  Ref<LXRecordingCrashReporter> crashReporter() {
    return LXNeighbours::shared<LXRecordingCrashReporter>(LXCrashReporter::kClassName);
  }

  // Reports the run and waits for its non-fatal report, the last thing it sends.
  void reportRun(bool failed, const std::vector<Ref<_LXDownloadOperationDataTaskRecord>>& records) {
    LXLogPackageDownloadRecords(failed, 7, "RUN-UUID", records);
    // Thousands of records under the sanitizers on a busy machine take a while.
    ASSERT_TRUE(pumpMainUntil([&] { return !crashReporter()->records().empty(); }, 120));
  }

  // Keeps the events of single records in the order they were sent and leaves out the summary,
  // whose name has Success or Failure at its end.
  std::vector<LXRecordingAnalytics::Event> packageEvents() {
    std::vector<LXRecordingAnalytics::Event> found;
    for (const auto& event : analytics()->events())
      if (event.name == "logPackageDownload") found.push_back(event);
    return found;
  }

  // Parses the report's JSON text back into a value so that it can be compared with the events
  // themselves. Text that does not parse fails the test and yields an empty value.
  Value reportedTrackingInfos() {
    auto records = crashReporter()->records();
    EXPECT_EQ(records.size(), 1u);
    auto parsed = NSJSONSerialization::JSONObjectWithData(Data(records.back().additionalUserInfo["trackingInfos"].string()));
    EXPECT_TRUE(parsed);
    return parsed.value_or(Value());
  }

  NetworkFixture network;
};

TEST_F(LXDownloadDiagnosticsTest, ARunWithoutRecordsStillSendsItsSummaryAndAnEmptyReport) {
  reportRun(true, {});
  auto events = analytics()->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "logPackageDownloadFailure");
  // Compared as a whole dictionary, so a field added to the summary fails here as well.
  EXPECT_EQ(events[0].trackingInfo, Value::dictionary({{"OperationUUID", "RUN-UUID"}, {"WorksID", 7}}));
  auto records = crashReporter()->records();
  EXPECT_EQ(records[0].error->domain(), "PackageDownloadFailure");
  EXPECT_EQ(records[0].error->code(), 0);
  EXPECT_TRUE(records[0].error->userInfo().count() == 0);
  EXPECT_EQ(records[0].additionalUserInfo["trackingInfos"].string(), "[]");
}

TEST_F(LXDownloadDiagnosticsTest, ProbesAndATransferBecomeOneEventEachOldestFirst) {
  // The word secret stands in this query and in the cookie that record() adds. The end of the test
  // searches the whole report text for it.
  const std::string url = "https://cdn.test/works/7/101.zip?Expires=9&Signature=secret";
  auto unreachable = NSURLErrorMake(NSURLErrorCannotConnectToHost, "Failed to connect", url);
  // Handed over out of order: the transfer finished last but is listed first.
  reportRun(false, {record("GET", url, 206, nullptr, 1000040),
                    record("HEAD", url, 0, unreachable, 1000000),
                    record("HEAD", url, 0, unreachable, 1000010),
                    record("HEAD", url, 200, nullptr, 1000020)});

  auto events = packageEvents();
  ASSERT_EQ(events.size(), 4u);
  std::vector<std::string> methods;
  for (const auto& event : events) methods.push_back(event.trackingInfo["HTTPMethod"].string());
  // The epochs 1000000, 1000010 and 1000020 belong to the probes and 1000040 to the transfer, so
  // the GET comes last although it was handed over first.
  EXPECT_EQ(methods, (std::vector<std::string>{"HEAD", "HEAD", "HEAD", "GET"}));

  const Value& failure = events[0].trackingInfo;
  EXPECT_EQ(failure["OperationUUID"].string(), "RUN-UUID");
  EXPECT_EQ(failure["WorksID"].asUInt64(), 7u);
  EXPECT_EQ(failure["URL"].string(), "https://cdn.test/works/7/101.zip");
  EXPECT_TRUE(failure["HTTPResponseStatusCode"].isNull());
  EXPECT_TRUE(failure["HTTPResponseHeaderFields"].isNull());
  // The lookup above would also read as null for an absent key; this shows that the key is there
  // and holds null.
  EXPECT_NE(failure.find("HTTPResponseHeaderFields"), nullptr);
  EXPECT_EQ(failure["Error"]["Name"].string(), "CannotConnectToHost");
  EXPECT_EQ(failure["ResolvedAddresses"], Value::dictionary({{"cdn.test", Value::array({"127.0.0.1", "::1"})}}));
  EXPECT_EQ(failure["Epoch"].string(), zk_ISO8601Representation(Date(1000000)));

  const Value& transfer = events[3].trackingInfo;
  EXPECT_EQ(transfer["HTTPResponseStatusCode"].asInt64(), 206);
  // Three headers went in, and Set-Cookie must be missing here.
  EXPECT_EQ(transfer["HTTPResponseHeaderFields"], Value::dictionary({{"Content-Length", "1024"}, {"ETag", "\"e1\""}}));
  EXPECT_TRUE(transfer["Error"].isNull());

  EXPECT_EQ(analytics()->events().back().name, "logPackageDownloadSuccess");
  Value reported = reportedTrackingInfos();
  ASSERT_EQ(reported.count(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(reported.at(i), events[i].trackingInfo) << i;
  std::string text = crashReporter()->records()[0].additionalUserInfo["trackingInfos"].string();
  EXPECT_NE(text.find("\n  {"), std::string::npos) << "pretty-printed";
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(LXDownloadDiagnosticsTest, ACancelledRunThatDidNotFailIsASuccess) {
  auto cancelled = NSURLErrorMake(NSURLErrorCancelled, "cancelled", "https://cdn.test/p.zip");
  // The record carries an error while the run is flagged as not failed: the flag alone picks the
  // summary's name and the report's domain.
  reportRun(false, {record("GET", "https://cdn.test/p.zip", 0, cancelled, 1000000)});
  EXPECT_EQ(packageEvents()[0].trackingInfo["Error"]["Name"].string(), "Cancelled");
  EXPECT_EQ(analytics()->events().back().name, "logPackageDownloadSuccess");
  EXPECT_EQ(crashReporter()->records()[0].error->domain(), "PackageDownloadSuccess");
}

TEST_F(LXDownloadDiagnosticsTest, AHostThatNoLongerResolvesMapsToAnEmptyArray) {
  // Both records have the same epoch, so the events must keep the order in which they were handed
  // over.
  reportRun(true, {record("HEAD", "https://gone.test/p.zip", 0, nullptr, 1000000),
                   record("HEAD", "https://mirror.test/p.zip", 200, nullptr, 1000000)});
  auto events = packageEvents();
  ASSERT_EQ(events.size(), 2u);
  // Each event lists the host of its own URL only, and a host without addresses keeps its key.
  EXPECT_EQ(events[0].trackingInfo["ResolvedAddresses"], Value::dictionary({{"gone.test", Value::Array{}}}));
  EXPECT_EQ(events[1].trackingInfo["ResolvedAddresses"],
            Value::dictionary({{"mirror.test", Value::array({"127.0.0.2"})}}));
}

TEST_F(LXDownloadDiagnosticsTest, ManyRecordsOfOneHostAreReportedInTheirOrder) {
  std::vector<Ref<_LXDownloadOperationDataTaskRecord>> records;
  // The integer division i / 10 gives records 0 to 9 the epoch 1000000 and records 10 to 19 the
  // epoch 1000001. A sort that does not keep equal epochs in their given order would mix up the
  // URLs.
  for (int i = 0; i < 5000; ++i)
    records.push_back(record("GET", "https://cdn.test/" + std::to_string(i) + ".zip", 200, nullptr, 1000000 + i / 10));
  reportRun(false, records);
  auto events = packageEvents();
  ASSERT_EQ(events.size(), records.size());
  // Looks at six events: 0, 997, 1994, 2991, 3988 and 4985. The step is no multiple of ten, so
  // they fall on different places within their groups of equal epochs.
  for (size_t i = 0; i < events.size(); i += 997)
    EXPECT_EQ(events[i].trackingInfo["URL"].string(), "https://cdn.test/" + std::to_string(i) + ".zip");
}

}  // namespace
