#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"

namespace {

class StatsCommandsTest : public ::testing::Test {
 protected:
  // `qor device-info` on that profile, parsed.
  Value deviceInfo(const std::string& profile) {
    std::string output;
    int status = runCommand("env QOR_DEVICE=" + profile + " LC_ALL=en_GB.UTF-8 TZ=Europe/London " +
                                qorExecutable() + " device-info",
                            &output);
    EXPECT_EQ(status, 0) << output;
    std::optional<Value> document = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(output)));
    EXPECT_TRUE(document && document->isDictionary()) << output;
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

  ASSERT_EQ(runCommand("rm -rf '" + home.path() + "'/*"), 0);
  Value wiped = deviceInfo("iphone-4.7");
  for (const char* key : {"ifv", "did", "app_did"}) {
    ASSERT_TRUE(wiped["di"][key].isString()) << key;
    EXPECT_NE(wiped["di"][key], first["di"][key]) << key;
  }
}

}  // namespace
