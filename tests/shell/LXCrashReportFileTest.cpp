/*
 * Records errors through a reporter, then reads the file back as one JSON object per line. The
 * first test follows a single report through its fields: the user, the chain of causes, the extra
 * values and the bounded log. The second writes from several threads until the file has been moved
 * aside to a path ending in ".1", and checks that both files still hold whole reports.
 */
#include "shell/app/LXCrashReportFile.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"

namespace {

// Text after the last newline is ignored. A line that does not parse becomes a null Value instead
// of being skipped, so a damaged report still counts and fails the checks made on it later.
std::vector<Value> keptReports(const std::string& path) {
  std::vector<Value> lines;
  const std::string text = Data::contentsOfFile(path).toString();
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(text).substr(start, end - start))).value_or(Value()));
  return lines;
}

TEST(LXCrashReportFileTest, AnErrorIsKeptWithItsUserCausesAndTheLogBeforeIt) {
  ScopedAppHome home;
  ScopedManualClock clock;
  LXCrashReportFile reporter;
  EXPECT_EQ(reporter.path(), LXCrashReportFile::defaultPath());
  reporter.setUserIdentifier("1001");
  reporter.setUserName("reader");
  for (size_t i = 0; i < LXCrashReportFile::kLogLines + 2; ++i) reporter.log("line " + std::to_string(i));
  reporter.recordError(nullptr, Value());
  // The cause becomes the second entry of "errors", after the error that wraps it.
  auto cause = NSError::create("NSPOSIXErrorDomain", 2, Value::dictionary({{"path", "/a"}}));
  reporter.recordError(NSError::create("LXDownload", 7, Value(), cause), Value::dictionary({{"works", 1}}));

  const std::vector<Value> kept = keptReports(reporter.path());
  ASSERT_EQ(kept.size(), 1u) << "an absent error is no report";
  const Value& report = kept[0];
  EXPECT_EQ(report["user_id"].string(), "1001");
  EXPECT_EQ(report["user_name"].string(), "reader");
  ASSERT_EQ(report["errors"].count(), 2u);
  EXPECT_EQ(report["errors"].at(0)["domain"].string(), "LXDownload");
  EXPECT_EQ(report["errors"].at(0)["code"].asInt64(), 7);
  EXPECT_EQ(report["errors"].at(1)["user_info"]["path"].string(), "/a");
  EXPECT_EQ(report["additional_info"]["works"].asInt64(), 1);
  // The newest lines only, oldest first.
  ASSERT_EQ(report["log"].count(), LXCrashReportFile::kLogLines);
  EXPECT_EQ(report["log"].at(0).string(), "line 2");
  EXPECT_EQ(report["log"].at(LXCrashReportFile::kLogLines - 1).string(),
            "line " + std::to_string(LXCrashReportFile::kLogLines + 1));
}

TEST(LXCrashReportFileTest, AFullFileMovesAsideAndReportsFromManyThreadsStayWhole) {
  TempDir dir;
  LXCrashReportFile reporter(dir.file("deep/reports.jsonl"));
  // A megabyte of log lines makes each report long.
  reporter.log(std::string(200 * 1024, 'x'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&reporter, t] {
      for (int i = 0; i < 3; ++i) reporter.recordError(NSError::create("T", t * 10 + i), Value());
    });
  for (auto& thread : threads) thread.join();
  const std::vector<Value> current = keptReports(reporter.path()), aside = keptReports(reporter.path() + ".1");
  EXPECT_FALSE(aside.empty());
  // Twelve reports are written, but only the current file and one set aside are read, so the count
  // is a lower bound.
  EXPECT_GE(current.size() + aside.size(), 5u);
  for (const auto* kept : {&current, &aside})
    for (const Value& report : *kept) EXPECT_TRUE(report["errors"].arrayIf()) << "a report torn apart";
  EXPECT_LE(Data::contentsOfFile(reporter.path()).length(), LXCrashReportFile::kFileLimit);
}

}  // namespace
