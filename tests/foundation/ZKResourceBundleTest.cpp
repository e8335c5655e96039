/*
 * Builds a container directory with a small "Kit.bundle", registers it for two class names, and
 * looks up bundles, resource data and images in it. A log file attached during set-up lets the
 * tests check what a failed lookup reports. Tests that depend on file contents use
 * initWithBundleName, which gives an instance of its own, because bundleNamed shares instances for
 * longer than one test's directory lasts. The image decoder and the container registrations are
 * static state, so they are cleared again after use.
 */
#include "foundation/ZKResourceBundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/HVKLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/TempDir.h"

namespace {

// A container bundle with "Kit.bundle" inside, registered for the class "KitOwner".
struct ResourceBundleFixture : ::testing::Test {
  // Must stay declared before the log path, whose initialiser calls home.path(); members are
  // initialised in the order of declaration.
  ScopedAppHome home;
  TempDir container;
  std::string log = home.path() + "/bundle.log";

  void SetUp() override {
    std::filesystem::create_directories(container.file("Kit.bundle"));
    writeTextFile(container.file("Kit.bundle/sheet.json"), "{}");
    writeTextFile(container.file("Kit.bundle/icon.png"), "plain");
    writeTextFile(container.file("Kit.bundle/icon@2x.png"), "retina");
    ZKResourceBundle::setContainerBundleForClass("KitOwner", NSBundle::bundleWithPath(container.path()));
    // Both classes name the same directory, so two bundles that differ can differ only by the
    // class in the sharing key.
    ZKResourceBundle::setContainerBundleForClass("OtherOwner", NSBundle::bundleWithPath(container.path()));
    HVKLogger::sharedLogger()->addFileWithPath(log);
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the logger lets go of the file while the home
    // directory still exists.
    HVKLogger::sharedLogger()->removeFileWithPath(log);
    ZKResourceBundle::setContainerBundleForClass("KitOwner", nullptr);
    ZKResourceBundle::setContainerBundleForClass("OtherOwner", nullptr);
  }
};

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
  // Searching from one past the first match finds only a second message, so the repeated lookup
  // must have logged again.
  EXPECT_NE(text.find("Failed to locate \"Nowhere.bundle\".", first + 1), std::string::npos);
}

TEST_F(ResourceBundleFixture, ResourceDataFollowsTheDeviceVariant) {
  // Made afresh: the shared cache may hold a bundle of an earlier test's directory.
  Ref<ZKResourceBundle> kit = ZKResourceBundle::initWithBundleName("Kit", "KitOwner");
  ASSERT_NE(kit, nullptr);
  // Turns a missing resource into "(none)", so a failed lookup shows up as a readable mismatch.
  auto text = [&](const char* name, const char* type) {
    std::optional<Data> data = kit->dataWithContentsOfResourceNamed(name, type);
    return data ? data->toString() : "(none)";
  };
  {
    // Each profile lives in a block of its own, so the first is gone before the second is set up.
    // The same bundle object must then choose the file anew, so the choice cannot be fixed when
    // the bundle is made.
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

// Stands for the user-interface layer's image class.
struct FakeImage : NSObject {
  FakeImage(std::string bytes, double scale) : bytes(std::move(bytes)), scale(scale) {}
  std::string bytes;
  double scale;
};

TEST_F(ResourceBundleFixture, ImagesAreDecodedOncePerNameAndType) {
  int decoded = 0;
  // The decoder captures the local counter by reference and must be removed before the test
  // returns.
  ZKResourceBundle::setImageDecoder([&](const Data& data, double scale) -> Ref<NSObject> {
    ++decoded;
    if (data.toString() == "broken") return nullptr;
    return std::make_shared<FakeImage>(data.toString(), scale);
  });
  // A file without an extension, next to icon.png, shows that an empty type looks for the bare
  // name.
  writeTextFile(container.file("Kit.bundle/icon"), "untyped");
  writeTextFile(container.file("Kit.bundle/broken.png"), "broken");
  ScopedDeviceProfile retina("iphone-5.5");
  Ref<ZKResourceBundle> kit = ZKResourceBundle::initWithBundleName("Kit", "KitOwner");
  ASSERT_NE(kit, nullptr);

  auto typed = std::dynamic_pointer_cast<FakeImage>(kit->imageNamed("icon", "png"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->bytes, "plain");  // no @3x variant; the plain file
  // The decoder is handed the device's scale even though the plain file was used. The @2x file is
  // passed over on this 3x device.
  EXPECT_EQ(typed->scale, 3.0);
  EXPECT_EQ(kit->imageNamed("icon", "png"), typed);
  EXPECT_EQ(decoded, 1);
  auto untyped = std::dynamic_pointer_cast<FakeImage>(kit->imageNamed("icon", ""));
  ASSERT_NE(untyped, nullptr);  // a second cache entry under the bare name
  EXPECT_EQ(untyped->bytes, "untyped");
  EXPECT_EQ(decoded, 2);

  EXPECT_EQ(kit->imageNamed("broken", "png"), nullptr);
  EXPECT_EQ(kit->imageNamed("broken", "png"), nullptr);
  // Two images decoded once each, plus two attempts at the broken one, make 4.
  EXPECT_EQ(decoded, 4);  // failures are not cached
  EXPECT_NE(readTextFile(log).find("Failed to load image named \"broken\"."), std::string::npos);
  EXPECT_EQ(ZKResourceBundle::imageNamed("icon", "png", "Nowhere", "KitOwner"), nullptr);
  ZKResourceBundle::setImageDecoder(nullptr);
}

}  // namespace
