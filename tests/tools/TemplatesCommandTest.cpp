#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// One check cycle of `qor templates --check` against `qor serve`, then the
// hourly throttle.
TEST(TemplatesCommandTest, ACheckInstallsTheServersPackageAndTheNextIsThrottled) {
  ServedHome served;
  ASSERT_TRUE(served.started()) << served.serve().text();
  int status = -1;
  std::string output = runQor("templates", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("version: 0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("last check: never\n"), std::string::npos) << output;

  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.rfind("installed 1\n", 0), 0u) << output;
  EXPECT_NE(output.find("version: 1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("default: 1\n"), std::string::npos) << output;

  output = runQor("templates --check", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.rfind("throttled, ", 0), 0u) << output;
  EXPECT_NE(output.find(" s left\n"), std::string::npos) << output;
}

// `--hold-templates-after` stalls template package downloads and says so.
TEST(TemplatesCommandTest, TheServerHoldsTemplateDownloadsWhenAsked) {
  ServeProcess serve({"--port", "0", "--hold-templates-after", "64"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  EXPECT_NE(serve.readThrough("Holding template package downloads after 64 bytes"), "") << serve.text();
  httplib::Client client("127.0.0.1", portOf(url));
  size_t received = 0;
  // The client leaves once it has the bytes before the hold.
  auto result = client.Get("/cdn/web-templates/1.zip", [&](const char*, size_t length) {
    received += length;
    return received < 64;
  });
  EXPECT_EQ(received, 64u);
  EXPECT_NE(serve.readThrough("templates: GET /cdn/web-templates/1.zip -> 200, held after 64 bytes"), "")
      << serve.text();
}

}  // namespace
