#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "net/shared/HVKSharedUDID.h"
#include "platform/foundation/NSBundle.h"
#include "platform/security/SecItem.h"
#include "tests/support/TempDir.h"

namespace {

bool isIdentifier(const std::string& text) { return std::regex_match(text, std::regex("[0-9a-f]{40}")); }

Value appItem() {
  return Value::dictionary({{kSecClass, kSecClassGenericPassword},
                            {kSecAttrAccessGroup, "QOR7H4LV1K.com.halvik.HVKSharedUDID"},
                            {kSecAttrService, "com.halvik.Qor"},
                            {kSecAttrAccount, "HVKSharedUDID"}});
}

class HVKSharedUDIDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecKeyStoreSettings::setCurrent(SecKeyStoreSettings());
    HVKSharedUDID::resetCachedIdentifiersForTesting();
  }
  void TearDown() override {
    NSBundle::overrideMainBundle(nullptr);
    SecKeyStoreSettings::setCurrent(SecKeyStoreSettings());
    HVKSharedUDID::resetCachedIdentifiersForTesting();
  }

  ScopedAppHome home;
};

TEST_F(HVKSharedUDIDTest, KeptInThePrivateStoreAndNewAfterTheItemIsDeleted) {
  std::string first = HVKSharedUDID::sharedUDID();
  EXPECT_TRUE(isIdentifier(first)) << first;
  EXPECT_EQ(HVKSharedUDID::sharedUDID(), first);

  // A later process reads the stored value.
  HVKSharedUDID::resetCachedIdentifiersForTesting();
  EXPECT_EQ(HVKSharedUDID::sharedUDID(), first);

  struct stat info {};
  ASSERT_EQ(::stat(SecKeyStoreSettings::current().storePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_EQ(SecItemDelete(appItem()), errSecSuccess);
  HVKSharedUDID::resetCachedIdentifiersForTesting();
  std::string second = HVKSharedUDID::sharedUDID();
  EXPECT_TRUE(isIdentifier(second));
  EXPECT_NE(second, first);
}

TEST_F(HVKSharedUDIDTest, AStoredValueIsReturnedAsStored) {
  Value item = appItem();
  item.set(kSecAttrType, "group");
  item.set(kSecValueData, Data(std::string_view("Not-A-Hex-Value")));
  ASSERT_EQ(SecItemAdd(item, nullptr), errSecSuccess);
  EXPECT_EQ(HVKSharedUDID::sharedUDID(), "Not-A-Hex-Value");
}

TEST_F(HVKSharedUDIDTest, TwoBundlesShareTheMakerWideIdentifier) {
  std::string makerWide = HVKSharedUDID::sharedUDIDForHalvikApplications();
  std::string app = HVKSharedUDID::sharedUDID();
  EXPECT_TRUE(isIdentifier(makerWide));
  EXPECT_NE(makerWide, app);

  TempDir bundle;
  writeTextFile(bundle.file("Info.plist"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>com.halvik.Other</string></dict></plist>");
  NSBundle::overrideMainBundle(std::make_shared<NSBundle>(bundle.path()));
  HVKSharedUDID::resetCachedIdentifiersForTesting();
  EXPECT_EQ(HVKSharedUDID::sharedUDIDForHalvikApplications(), makerWide);
  std::string otherApp = HVKSharedUDID::sharedUDID();
  EXPECT_TRUE(isIdentifier(otherApp));
  EXPECT_NE(otherApp, app);
}

TEST_F(HVKSharedUDIDTest, WithoutTheSharedGroupEachProcessGetsAFreshOne) {
  SecKeyStoreSettings settings;
  settings.accessGroups.clear();
  SecKeyStoreSettings::setCurrent(settings);
  std::string first = HVKSharedUDID::sharedUDID();
  HVKSharedUDID::resetCachedIdentifiersForTesting();
  std::string second = HVKSharedUDID::sharedUDID();
  EXPECT_TRUE(isIdentifier(first));
  EXPECT_NE(first, second);
}

TEST_F(HVKSharedUDIDTest, ThreadsAgreeOnOneValue) {
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = HVKSharedUDID::sharedUDIDForHalvikApplications(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_TRUE(isIdentifier(seen.front()));
}

TEST_F(HVKSharedUDIDTest, TheVendorIdentifierIsKeptInTheAppHome) {
  std::optional<std::string> vendor = HVKSharedUDID::identifierForVendor();
  ASSERT_TRUE(vendor);
  EXPECT_TRUE(std::regex_match(*vendor, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << *vendor;
  EXPECT_EQ(HVKSharedUDID::identifierForVendor(), vendor);
  writeTextFile(home.path() + "/Library/identifierForVendor", "garbage");
  EXPECT_EQ(HVKSharedUDID::identifierForVendor(), std::nullopt);
}

}  // namespace
