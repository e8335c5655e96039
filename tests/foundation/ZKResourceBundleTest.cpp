#include "foundation/ZKResourceBundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/HVKLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/TempDir.h"

namespace {

// A container bundle with "Kit.bundle" inside, registered for the class "KitOwner".
struct ResourceBundleFixture : ::testing::Test {
  ScopedAppHome home;
  TempDir container;
  std::string log = home.path() + "/bundle.log";

  void SetUp() override {
    std::filesystem::create_directories(container.file("Kit.bundle"));
    writeTextFile(container.file("Kit.bundle/sheet.json"), "{}");
    writeTextFile(container.file("Kit.bundle/icon.png"), "plain");
    writeTextFile(container.file("Kit.bundle/icon@2x.png"), "retina");
    ZKResourceBundle::setContainerBundleForClass("KitOwner", NSBundle::bundleWithPath(container.path()));
    ZKResourceBundle::setContainerBundleForClass("OtherOwner", NSBundle::bundleWithPath(container.path()));
    HVKLogger::sharedLogger()->addFileWithPath(log);
  }
  void TearDown() override {
    HVKLogger::sharedLogger()->removeFileWithPath(log);
    ZKResourceBundle::setContainerBundleForClass("KitOwner", nullptr);
    ZKResourceBundle::setContainerBundleForClass("OtherOwner", nullptr);
  }
};

}  // namespace

TEST_F(ResourceBundleFixture, SharedInstancesPerNameAndContainerClass) {
  Ref<ZKResourceBundle> kit = ZKResourceBundle::bundleNamed("Kit", "KitOwner");
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->underlyingBundle()->bundlePath(), container.file("Kit.bundle"));
  EXPECT_EQ(kit->bundleName(), "Kit");
  EXPECT_EQ(kit->containerBundleClass(), "KitOwner");
  EXPECT_EQ(ZKResourceBundle::bundleNamed("Kit", "KitOwner"), kit);
  Ref<ZKResourceBundle> other = ZKResourceBundle::bundleNamed("Kit", "OtherOwner");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, kit);
  EXPECT_NE(ZKResourceBundle::initWithBundleName("Kit", "KitOwner"), kit);  // the initialiser does not share
}

TEST_F(ResourceBundleFixture, MissingBundleIsReportedEveryTime) {
  EXPECT_EQ(ZKResourceBundle::bundleNamed("Nowhere", "KitOwner"), nullptr);
  EXPECT_EQ(ZKResourceBundle::bundleNamed("Nowhere", "KitOwner"), nullptr);
  std::string text = readTextFile(log);
  size_t first = text.find("Failed to locate \"Nowhere.bundle\".");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("Failed to locate \"Nowhere.bundle\".", first + 1), std::string::npos);
}

TEST_F(ResourceBundleFixture, ResourceDataFollowsTheDeviceVariant) {
  // Made afresh: the shared cache may hold a bundle of an earlier test's directory.
  Ref<ZKResourceBundle> kit = ZKResourceBundle::initWithBundleName("Kit", "KitOwner");
  ASSERT_NE(kit, nullptr);
  auto text = [&](const char* name, const char* type) {
    std::optional<Data> data = kit->dataWithContentsOfResourceNamed(name, type);
    return data ? data->toString() : "(none)";
  };
  {
    ScopedDeviceProfile retina("iphone-4.7");
    EXPECT_EQ(text("icon", "png"), "retina");
  }
  {
    ScopedDeviceProfile plain("ipad");
    EXPECT_EQ(text("icon", "png"), "plain");
  }
  EXPECT_EQ(text("sheet", "json"), "{}");
  EXPECT_EQ(kit->dataWithContentsOfResourceNamed("absent", "json"), std::nullopt);
  EXPECT_NE(readTextFile(log).find("Invalid resource name \"absent\"."), std::string::npos);
}
