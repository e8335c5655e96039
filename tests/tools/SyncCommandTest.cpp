#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// `qor sync` restores the session like the app at start and runs one round of the runtime's manager.
TEST(SyncCommandTest, OneRoundPerProcessReportsEveryKind) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");
  int status = -1;

  std::string refused = runQor("sync", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(has(refused, "not signed in")) << refused;
  runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
  ASSERT_EQ(status, 0);
  for (int round = 0; round < 2; ++round) {
    std::string out = runQor("sync", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* kind : {"annotation: up 0, ", "bookmark: up 0, ", "progress: up 0, "})
      EXPECT_TRUE(has(out, kind)) << out;
    EXPECT_TRUE(has(out, "unsynced 0\n")) << out;
  }
  for (const char* arguments : {"sync --watch 0", "sync --watch x", "sync extra"}) {
    std::string out = runQor(arguments, &status);
    EXPECT_EQ(status, 1) << arguments << "\n" << out;
  }
  EXPECT_EQ(serve.stop(), 0);
  // Two rounds, two change queries; nothing else failed.
  EXPECT_FALSE(has(serve.text(), " 500 ")) << serve.text();
}

}  // namespace
