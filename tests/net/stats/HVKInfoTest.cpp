#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "net/shared/HVKSharedUDID.h"
#include "net/stats/HVKAppInfo.h"
#include "net/stats/HVKDeviceInfo.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/security/SecItem.h"
#include "tests/support/TempDir.h"

namespace {

std::set<std::string> keysOf(const Value& dictionary) {
  std::set<std::string> keys;
  for (const auto& [key, value] : dictionary.dictionaryItems()) keys.insert(key);
  return keys;
}

class HVKInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecKeyStoreSettings::setCurrent(SecKeyStoreSettings());
    HVKSharedUDID::resetCachedIdentifiersForTesting();
  }
  void TearDown() override {
    HVKAppInfo::setCurrentNetworkStatus(HVKAppInfo::kNotReachable);
    NSBundle::overrideMainBundle(nullptr);
    HVKSharedUDID::resetCachedIdentifiersForTesting();
  }

  // A main bundle whose Info.plist holds these entries; no file at all for "".
  void useBundle(const std::string& entries) {
    if (!entries.empty()) {
      writeTextFile(bundle.file("Info.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries +
                        "</dict></plist>");
    }
    NSBundle::overrideMainBundle(std::make_shared<NSBundle>(bundle.path()));
  }

  ScopedAppHome home;
  TempDir bundle;
  ScopedEnvironmentVariable lcAll{"LC_ALL", "zh_CN.UTF-8"};
  ScopedEnvironmentVariable zone{"TZ", "Asia/Shanghai"};
};

TEST_F(HVKInfoTest, NetworkKindFollowsTheStatus) {
  struct Case {
    uint32_t status;
    const char* net;
  } cases[] = {{0, "unknown"}, {1, "3G"}, {2, "wifi"}, {3, "unknown"}, {UINT32_MAX, "unknown"}};
  for (const Case& c : cases) {
    HVKAppInfo::setCurrentNetworkStatus(c.status);
    EXPECT_EQ(HVKAppInfo::getNet(), c.net) << c.status;
    EXPECT_EQ(HVKAppInfo::toMutableDic()["net"].string(), c.net) << c.status;
  }
}

TEST_F(HVKInfoTest, AppDictionaryFromTheMainBundle) {
  useBundle("<key>CFBundleShortVersionString</key><string>4.2.1</string>"
            "<key>CFBundleDisplayName</key><string>阅读</string>"
            "<key>CFBundleIdentifier</key><string>com.halvik.Qor</string>");
  HVKAppInfo::setCurrentNetworkStatus(HVKAppInfo::kReachableViaWiFi);
  EXPECT_EQ(HVKAppInfo::toMutableDic(),
            Value::dictionary({{"net", "wifi"}, {"vc", "4.2.1"}, {"apn", "阅读"}, {"sv", "1.9.0"}}));
  EXPECT_EQ(HVKAppInfo::getPackageName(), "com.halvik.Qor");
}

TEST_F(HVKInfoTest, AppDictionaryLeavesOutWhatTheBundleLacks) {
  // Information without a display name or version: both keys absent.
  useBundle("<key>CFBundleIdentifier</key><string>com.halvik.Qor</string>");
  EXPECT_EQ(HVKAppInfo::toMutableDic(), Value::dictionary({{"net", "unknown"}, {"sv", "1.9.0"}}));

  // No information dictionary at all: the display name is "", the version absent.
  TempDir bare;
  NSBundle::overrideMainBundle(std::make_shared<NSBundle>(bare.path()));
  EXPECT_EQ(HVKAppInfo::toMutableDic(), Value::dictionary({{"net", "unknown"}, {"apn", ""}, {"sv", "1.9.0"}}));
  EXPECT_EQ(HVKAppInfo::getPackageName(), "");
}

TEST_F(HVKInfoTest, DeviceDictionaryForTwoProfiles) {
  struct Case {
    const char* profile;
    const char* machine;
    const char* resolution;
  } cases[] = {{"iphone-4.7", "iPhone7,2", "750 x 1334"}, {"ipad-pro-12.9", "iPad6,7", "2048 x 2732"}};
  std::optional<std::string> firstVendor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ScopedDeviceProfile profile(c.profile);
    Value info = HVKDeviceInfo::infoDic();
    EXPECT_EQ(keysOf(info), (std::set<std::string>{"cn", "cr", "rt", "tz", "lu", "os", "dv", "osv", "did", "app_did",
                                                   "ifv"}));
    EXPECT_EQ(info["cn"].string(), "CN");
    EXPECT_EQ(info["cr"].string(), "");
    EXPECT_EQ(info["rt"].string(), c.resolution);
    EXPECT_EQ(info["tz"].string(), "Asia/Shanghai");
    EXPECT_EQ(info["lu"].string(), "zh");
    EXPECT_EQ(info["os"].string(), "iOS");
    EXPECT_EQ(info["dv"].string(), c.machine);
    EXPECT_EQ(info["osv"].string(), DeviceProfile::named(c.profile)->systemVersion);
    EXPECT_TRUE(std::regex_match(info["did"].string(), std::regex("[0-9a-f]{40}")));
    EXPECT_TRUE(std::regex_match(info["app_did"].string(), std::regex("[0-9a-f]{40}")));
    EXPECT_NE(info["did"], info["app_did"]);
    EXPECT_TRUE(std::regex_match(info["ifv"].string(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
    // The identifiers belong to the device's storage, not to the profile.
    if (firstVendor) {
      EXPECT_EQ(info["ifv"].string(), *firstVendor);
    }
    firstVendor = info["ifv"].string();
  }
}

TEST_F(HVKInfoTest, ResolutionTruncatesPointsThenPixels) {
  DeviceProfile odd = *DeviceProfile::named("iphone-4.7");
  odd.screenWidth = 101.9;  // 101 points × 1.5 = 151.5 → 151
  odd.screenHeight = 200.5;  // 200 × 1.5 = 300
  odd.scale = 1.5;
  ScopedDeviceProfile profile(odd);
  EXPECT_EQ(HVKDeviceInfo::getResolution(), "151 x 300");
}

TEST_F(HVKInfoTest, LocaleWithoutARegionAndAnUnreadableVendorIdentifier) {
  ScopedEnvironmentVariable french("LC_ALL", "fr");
  ASSERT_TRUE(HVKDeviceInfo::getIdentityForVender());
  writeTextFile(home.path() + "/Library/identifierForVendor", "not a uuid");
  Value info = HVKDeviceInfo::infoDic();
  EXPECT_EQ(info["cn"].string(), "unknown");
  EXPECT_EQ(info["lu"].string(), "fr");
  EXPECT_EQ(info.find("ifv"), nullptr);
}

}  // namespace
