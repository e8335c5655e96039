/*
 * Creates fonts by name and size and checks that sizes are cut to whole numbers, that bad sizes or
 * names give null, and that equality follows the cut values. It also covers conversion from
 * platform fonts and registration from a bundle's font list. The bundle tests write their own
 * Info.plist into a temporary directory and count the kit's messages; a registered font is then
 * looked up by name like the others.
 */
#include "vxkit/VXFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIFont.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/vxkit/KitTestSupport.h"

namespace {

constexpr const char* kLatin = "DejaVuSans";

}  // namespace

TEST(VXFontTest, SizesAreCutToWholeNumbers) {
  Ref<VXFont> font = VXFont::fontWithName(kLatin, 12.7, 72, 2);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->pointSize(), 12.0);
  EXPECT_EQ(font->deviceResolution(), 72.0);
  EXPECT_EQ(font->backingScale(), 2.0);
  // The pixel size comes from the cut value: 12 points at a resolution of 72 and a scale of 2 give
  // 24, where 12.7 would have given 25.4.
  EXPECT_EQ(font->pixelSize(), 24.0);
  EXPECT_EQ(font->fontName(), kLatin);
  EXPECT_EQ(font->postscriptName(), kLatin);
  EXPECT_EQ(font->familyName(), "DejaVu Sans");
  EXPECT_TRUE(font->isScalable());
  EXPECT_FALSE(font->isBold());
  EXPECT_EQ(font->description(), "VXFont<fontName=\"DejaVuSans\",pointSize=12.000000>");
}

TEST(VXFontTest, SizesThatCutToZeroOrOverflowGiveNoFont) {
  // 0.5 cuts to 0 and is refused like 0 itself. NaN and 1e300 have no integer value to cut to, and
  // converting them to an integer type is undefined in C++, so they must be caught before such a
  // cast.
  for (double size : {0.5, 0.0, -3.0, std::nan(""), 1e300}) {
    EXPECT_FALSE(VXFont::fontWithName(kLatin, size, 72, 1)) << size;
  }
  EXPECT_FALSE(VXFont::fontWithName(kLatin, 12, 0.9, 1));
  EXPECT_FALSE(VXFont::fontWithName(kLatin, 12, 72, 0));
  KitLog log;
  // An unknown name gives null and not a substitute face.
  EXPECT_FALSE(VXFont::fontWithName("NoSuchFace-Regular", 12, 72, 1));
  EXPECT_FALSE(VXFont::fontWithName("", 12, 72, 1));
}

TEST(VXFontTest, FontsAreEqualByNameAndWholeSizes) {
  // Cutting, not rounding, decides: 16.9 becomes 16 and equals 16, while 15.99 becomes 15 and does
  // not.
  struct Case {
    double a, b;
    bool equal;
  } cases[] = {{16, 16, true}, {16, 16.9, true}, {16.2, 16.8, true}, {16, 17, false}, {15.99, 16, false}};
  for (const Case& c : cases) {
    Ref<VXFont> first = VXFont::fontWithName(kLatin, c.a, 72, 2);
    Ref<VXFont> second = VXFont::fontWithName(kLatin, c.b, 72, 2);
    EXPECT_EQ(first->isEqual(*second), c.equal) << c.a << " " << c.b;
    // Unequal fonts may share a hash, so hashes are compared just for equal pairs.
    if (c.equal) {
      EXPECT_EQ(first->hash(), second->hash());
    }
  }
  Ref<VXFont> font = VXFont::fontWithName(kLatin, 16, 72, 3);
  Ref<VXFont> copy = font->copy();
  EXPECT_NE(copy, font);
  EXPECT_NE(copy->internalFont(), font->internalFont());
  EXPECT_TRUE(copy->isEqual(*font));
  // The backing scale takes part in equality: name and size agree here, but 3 differs from 2.
  EXPECT_FALSE(font->isEqual(*VXFont::fontWithName(kLatin, 16, 72, 2)));
  Ref<VXFont> larger = font->fontWithSize(20);
  EXPECT_EQ(larger->pointSize(), 20);
  EXPECT_EQ(larger->backingScale(), 3);
}

TEST(VXFontTest, TwoArgumentFormUsesTheCurrentScreen) {
  Ref<VXFont> font = VXFont::fontWithName(kLatin, 10);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->deviceResolution(), 72.0);
  EXPECT_EQ(font->backingScale(), std::trunc(VXFont::currentBackingScale()));
}

TEST(VXFontTest, SystemFontsAndPlatformFontsBridge) {
  Ref<VXFont> system = VXFont::systemFontOfSize(VXFont::systemFontSize());
  ASSERT_TRUE(system);
  EXPECT_EQ(system->pointSize(), VXFont::systemFontSize());
  Ref<VXFont> bold = VXFont::boldSystemFontOfSize(14);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->isBold());
  EXPECT_TRUE(VXFont::italicSystemFontOfSize(14));

  Ref<NSObject> platform = UIFont::fontWithName("HelveticaNeue", 18);
  Ref<VXFont> bridged = VXFont::fontWithArbitraryFont(platform);
  ASSERT_TRUE(bridged);
  EXPECT_EQ(bridged->pointSize(), 18);
  // A VXFont passes through as the same object, while an unrelated object or null gives null.
  EXPECT_EQ(VXFont::fontWithArbitraryFont(system), system);
  EXPECT_FALSE(VXFont::fontWithArbitraryFont(std::make_shared<NSObject>()));
  EXPECT_FALSE(VXFont::fontWithArbitraryFont(nullptr));
}

TEST(VXFontTest, BundleFontListRegistersFilesAndLogsMissingOnes) {
  TempDir dir;
  std::string bundlePath = dir.file("Fonts.bundle");
  std::filesystem::create_directories(bundlePath);
  // One of the two listed files is copied, so the list has a good entry and a missing one.
  std::filesystem::copy_file(testFontPath("QorTest-Regular.ttf"), bundlePath + "/QorTest-Regular.ttf");
  writeTextFile(bundlePath + "/Info.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<plist version=\"1.0\"><dict><key>UIAppFonts</key><array>"
                "<string>QorTest-Regular.ttf</string><string>Missing.ttf</string>"
                "</array></dict></plist>\n");
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(bundlePath);
  ASSERT_TRUE(bundle);
  KitLog log;
  VXFont::registerAppFontsOfBundle(*bundle);
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to locate font named \"Missing.ttf\"."), 1u);
  // The total of 1 shows that the file that was found registered without a message.
  EXPECT_EQ(log.count("--- VeltrixKit: "), 1u);
  Ref<VXFont> registered = VXFont::fontWithName("QorTest-Regular", 12, 72, 1);
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->postscriptName(), "QorTest-Regular");
}

TEST(VXFontTest, EmptyBundleFontListRegistersNothingQuietly) {
  TempDir dir;
  std::string bundlePath = dir.file("Empty.bundle");
  std::filesystem::create_directories(bundlePath);
  writeTextFile(bundlePath + "/Info.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<plist version=\"1.0\"><dict><key>UIAppFonts</key><array/></dict></plist>\n");
  KitLog log;
  VXFont::registerAppFontsOfBundle(*NSBundle::bundleWithPath(bundlePath));
  EXPECT_EQ(log.count("--- VeltrixKit: "), 0u);
}
