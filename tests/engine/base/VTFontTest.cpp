/*
 * Exercises the C interface to fonts, from a comma-separated name list and a size to a chain of
 * faces, with its getters, reference counting and refusals. Two font files are registered once,
 * before the first test. Bad names and sizes must give null, whereas a null or foreign object
 * handed to a getter must end the process.
 */
#include "engine/base/VTFont.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/fixtures/fonts/TestFonts.h"

namespace {

class VTFontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VTFontRegisterFontAtPath(testFontPath("QorTest-Regular.ttf").c_str());
    VTFontRegisterFontAtPath(testFontPath("QorTest.ttc").c_str());
  }
};

// Owns one reference to an interface font.
struct FontRef {
  // Takes over the reference that creation returns. Null is accepted, because creation can fail
  // and the test then checks the pointer itself.
  explicit FontRef(VTFont* font) : font(font) {}
  ~FontRef() {
    if (font) VTRelease(font);
  }
  VTFont* font;
};

TEST_F(VTFontTest, ANameListMakesAChainOfItsFacesThenTheSystemFallbacks) {
  FontRef ref(VTFontCreateWithName("QorTest-Regular,QorTest-Bold", 12, 72, 2));
  ASSERT_NE(ref.font, nullptr);
  EXPECT_EQ(VTGetTypeID(ref.font), VTFontGetTypeID());
  EXPECT_STREQ(VTFontGetName(ref.font), "QorTest-Regular,QorTest-Bold");
  EXPECT_STREQ(VTFontGetPostScriptName(ref.font), "QorTest-Regular");
  EXPECT_STREQ(VTFontGetFamilyName(ref.font), "QorTest");
  EXPECT_STREQ(VTFontGetStyleName(ref.font), "Regular");
  EXPECT_EQ(VTFontGetPointSize(ref.font), 12u);
  EXPECT_EQ(VTFontGetDeviceResolution(ref.font), 72u);
  EXPECT_EQ(VTFontGetBackingScale(ref.font), 2u);
  // 12 points × 72 dpi × scale 2 / 72 = 24 pixels.
  EXPECT_EQ(VTFontGetPixelSize(ref.font), 24u);
  const veltrix::font::Font& font = ref.font->font();
  // Two named faces and at least two fallbacks. The named ones keep the order of the list, and the
  // fallbacks begin at index 2.
  ASSERT_GE(font.chain_size(), 4u);
  EXPECT_STREQ(font.sized_face(0).face().postscript_name(), "QorTest-Regular");
  EXPECT_STREQ(font.sized_face(1).face().postscript_name(), "QorTest-Bold");
  EXPECT_STREQ(font.sized_face(2).face().postscript_name(), "DejaVuSans");
}

TEST_F(VTFontTest, FlagsDescribeTheFirstFace) {
  FontRef regular(VTFontCreateWithName("QorTest-Regular", 12, 72, 1));
  // Bold comes first here, so the font counts as bold although its second face is regular.
  FontRef bold(VTFontCreateWithName("QorTest-Bold,QorTest-Regular", 12, 72, 1));
  FontRef italic(VTFontCreateWithName("QorTest-Italic", 12, 72, 1));
  ASSERT_TRUE(regular.font && bold.font && italic.font);
  EXPECT_TRUE(VTFontHasHorizontal(regular.font));
  EXPECT_FALSE(VTFontHasVertical(regular.font));
  EXPECT_TRUE(VTFontIsScalable(regular.font));
  EXPECT_FALSE(VTFontIsMonospace(regular.font));
  EXPECT_FALSE(VTFontIsBold(regular.font));
  EXPECT_TRUE(VTFontIsBold(bold.font));
  EXPECT_FALSE(VTFontIsItalic(bold.font));
  EXPECT_TRUE(VTFontIsItalic(italic.font));
  for (VTFont* font : {regular.font, bold.font, italic.font}) EXPECT_FALSE(VTFontHasColorGlyphs(font));
}

TEST_F(VTFontTest, BadArgumentsGiveNull) {
  const struct {
    const char* name;
    uint64_t point, resolution, scale;
    const char* why;
  } cases[] = {
      {"QorTest-Regular", 0, 72, 1, "point size 0"},
      {"QorTest-Regular", 12, 0, 1, "resolution 0"},
      {"QorTest-Regular", 12, 72, 0, "backing scale 0"},
      {nullptr, 12, 72, 1, "no name"},
      {"", 12, 72, 1, "an empty name"},
      {"QorTest-Regular,", 12, 72, 1, "a comma at the end"},
      {",QorTest-Regular", 12, 72, 1, "a comma at the start"},
      {"QorTest-Regular,,QorTest-Bold", 12, 72, 1, "two commas in a row"},
      {"QorTest-Regular,NoSuchFont", 12, 72, 1, "an unknown sub-font"},
  };
  // One bad part refuses the whole list: a known name next to an empty or unknown one still gives
  // null.
  for (const auto& c : cases) {
    EXPECT_EQ(VTFontCreateWithName(c.name, c.point, c.resolution, c.scale), nullptr) << c.why;
  }
}

// The warning is checked through qor font.
TEST_F(VTFontTest, SizesWhosePixelSizeDoesNotFitAreRefused) {
  // Both the product of the three numbers and the resulting pixel size have to fit. With 12, 72
  // and 2^60 the product is 54 × 2^64, which wraps to exactly 0, so testing only the wrapped
  // result would miss it.
  const struct {
    uint64_t point, resolution, scale;
    bool fits;
  } cases[] = {
      {UINT64_MAX, 72, 1, false},             // the product wraps around
      {UINT64_MAX / 72 + 1, 72, 1, false},    // just past 64 bits
      {1ull << 32, 1ull << 32, 1, false},     // wraps to 0
      {65535, 72, 1, true},                   // the largest pixel size
      {65536, 72, 1, false},
      {12, 72, 1ull << 60, false},
      {36, 326, 3, true},                     // a large phone size: 489 px
  };
  for (const auto& c : cases) {
    // The size check and the creation function must agree on every row.
    EXPECT_EQ(veltrix::font::SizedFontFace::pixel_size_fits(c.point, c.resolution, c.scale), c.fits) << c.point;
    VTFont* font = VTFontCreateWithName("QorTest-Regular", c.point, c.resolution, c.scale);
    EXPECT_EQ(font != nullptr, c.fits) << c.point;
    if (font) {
      // Multiplying in 64 bits cannot wrap here, because only accepted sizes get this far. For the
      // phone size, 36 × 326 × 3 / 72 = 489.
      EXPECT_EQ(VTFontGetPixelSize(font), c.point * c.resolution * c.scale / 72);
      VTRelease(font);
    }
  }
}

TEST_F(VTFontTest, RetainAndReleaseShareTheFont) {
  VTFont* font = VTFontCreateWithName("QorTest-Regular", 12, 72, 1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(VTRetain(font), font);
  // One reference from creation and one from the retain. The name is read after the first release
  // to show that the font is still alive.
  EXPECT_EQ(font->reference_count(), 2u);
  VTRelease(font);
  EXPECT_STREQ(VTFontGetName(font), "QorTest-Regular");
  VTRelease(font);
}

TEST_F(VTFontTest, ThreadsMakeMeasureAndDropFontsAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      // Four rounds per thread make and drop the same font repeatedly while the other threads do
      // likewise. Odd threads use one face, even ones a list of two, and the sizes run from 10 to
      // 17.
      for (int k = 0; k < 4; ++k) {
        FontRef ref(VTFontCreateWithName(t % 2 ? "QorTest-Bold" : "QorTest-Regular,QorTest-Italic",
                                         uint64_t(10 + t), 72, 1));
        ASSERT_NE(ref.font, nullptr);
        veltrix::font::Font& font = ref.font->font();
        // The last two characters are a CJK ideograph and an arrow, so lookups may have to go past
        // the named faces; each must still find a face in the chain.
        for (uint32_t c : {uint32_t('A'), uint32_t('V'), uint32_t(0x4E2D), uint32_t(0x2192)}) {
          const int64_t index = font.chain_index(c);
          ASSERT_GE(index, 0);
          // has_glyph returns the glyph's index rather than a yes or no, and advance takes that
          // index.
          font.sized_face(size_t(index)).advance(font.sized_face(size_t(index)).face().has_glyph(c));
        }
        // At 72 dpi and scale 1 the pixel size equals the point size, so a font mixed up with
        // another thread's would show here.
        EXPECT_EQ(VTFontGetPixelSize(ref.font), uint64_t(10 + t));
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

class NotAFont : public VTObject {
 public:
  VTTypeID type_id() const override { return 1; }
};

TEST_F(VTFontTest, NullOrForeignObjectsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Any output: the stop is the point, and the backtrace differs between builds.
  const auto anything = ::testing::A<const std::string&>();
  EXPECT_DEATH(VTFontGetPixelSize(nullptr), anything);
  NotAFont other;
  // The cast goes through VTObject first, so the pointer addresses a real object header whose type
  // is not the font's. The type check, not a stray read, is what should stop the process.
  EXPECT_DEATH(VTFontGetName(reinterpret_cast<VTFont*>(static_cast<VTObject*>(&other))), anything);
}

}  // namespace
