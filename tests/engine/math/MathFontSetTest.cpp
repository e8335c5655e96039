// The STIX font sets: registration, chains per face and scale, the per-thread
// set and the size variants of stretched delimiters.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/FontRegistry.h"
#include "engine/math/MathFontSet.h"

namespace {

using namespace veltrix;
using latex::DelimiterRequest;
using latex::MathFontSet;

// The PostScript name of the face that draws a code point in a font; "" when none does.
std::string faceDrawing(font::Font& font, uint32_t code_point) {
  const int64_t index = font.chain_index(code_point);
  if (index < 0) return "";
  const char* name = font.sized_face(size_t(index)).face().postscript_name();
  return name ? name : "";
}

MathFontSet& set10() {
  static utility::IntrusivePtr<latex::FontSet> fonts = latex::make_font_set(10, 72, 2);
  return fonts->set();
}

TEST(MathFontSetTest, RegistrationFromManyThreadsRegistersEachFileOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { latex::ensure_math_fonts_loaded(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(latex::math_font_files_registered(), 29u);
  latex::ensure_math_fonts_loaded();
  EXPECT_EQ(latex::math_font_files_registered(), 29u);
  for (const char* name : {"STIXGeneral-Regular", "STIXSizeFiveSym-Regular", "STIXVariants-Bold"})
    EXPECT_TRUE(font::FontRegistry::shared().is_registered(name)) << name;
}

TEST(MathFontSetTest, OneSetPerThreadForTheLastValues) {
  auto first = latex::font_set_for(10, 72, 2);
  EXPECT_EQ(latex::font_set_for(10, 72, 2).get(), first.get());
  auto other = latex::font_set_for(11, 72, 2);
  EXPECT_NE(other.get(), first.get());
  auto third = latex::font_set_for(10, 72, 2);
  EXPECT_NE(third.get(), first.get());
  EXPECT_NE(third.get(), other.get());
  EXPECT_TRUE(third->is_font_set());
  EXPECT_FALSE(third->is_formula());
  // Another thread has a slot of its own.
  latex::FontSet* elsewhere = nullptr;
  std::thread([&] { elsewhere = latex::font_set_for(10, 72, 2).get(); }).join();
  EXPECT_NE(elsewhere, third.get());
  EXPECT_EQ(latex::make_smaller_font_set(third->set())->size, 9u);
}

TEST(MathFontSetTest, FacesDrawLettersDigitsAndIntegralsFromTheirChains) {
  MathFontSet& set = set10();
  struct Case {
    uint32_t face, code_point;
    const char* expected;
  } cases[] = {
      {0, 'x', "STIXGeneral-Italic"},         {0, '1', "STIXGeneral-Regular"},
      {3, 'x', "STIXGeneral-Italic"},         {3, '1', "STIXGeneral-Italic"},
      {1, 'x', "STIXGeneral-Regular"},        {2, 'x', "STIXGeneral-Bold"},
      {4, 'x', "STIXGeneral-BoldItalic"},     {0, 0x222B, "STIXIntegralsD-Regular"},
      {2, 0x222B, "STIXIntegralsD-Bold"},
      // The italic entry comes first in face 3 but has no integral sign here.
      {3, 0x222B, "STIXIntegralsD-Regular"},  {3, 0x2202, "STIXGeneral-Italic"},
      {0, 0x221A, "STIXGeneral-Regular"},     {0, 0x2211, "STIXSizeOneSym-Regular"},
      {3, 0xE22D, "STIXNonUnicode-Italic"},  // the calligraphic capitals
  };
  for (const Case& c : cases) {
    auto font = set.font(c.face, 1.0);
    EXPECT_EQ(faceDrawing(*font, c.code_point), c.expected) << c.face << " U+" << std::hex << c.code_point;
  }
  EXPECT_EQ(set.font(0, 1.0).get(), set.font(0, 1.0).get());  // cached per face and point size
  EXPECT_EQ(set.cached_font(0, 10).get(), set.font(0, 1.0).get());
  EXPECT_EQ(set.font(0, 1.0)->sized_face(0).pixel_size(), 20u);
}

// The chain's size entry follows the scale; the big operators live only in
// the first size face of this STIX, so larger scales fall through to the
// general face for them.
TEST(MathFontSetTest, TheScaleChoosesTheSizeFaceOfTheChain) {
  EXPECT_STREQ(latex::size_symbol_face_name(1.0, false), "STIXSizeOneSym-Regular");
  EXPECT_STREQ(latex::size_symbol_face_name(1.352, false), "STIXSizeTwoSym-Regular");
  EXPECT_STREQ(latex::size_symbol_face_name(1.706, true), "STIXSizeThreeSym-Bold");
  EXPECT_STREQ(latex::size_symbol_face_name(2.059, true), "STIXSizeFourSym-Bold");
  EXPECT_STREQ(latex::size_symbol_face_name(3.0, true), "STIXSizeFiveSym-Regular");
  MathFontSet& set = set10();
  EXPECT_EQ(faceDrawing(*set.font(0, 1.352), 0x2211), "STIXGeneral-Regular");
  EXPECT_EQ(faceDrawing(*set.font(2, 3.0), 0x2211), "STIXGeneral-Bold");
  EXPECT_EQ(faceDrawing(*set.font(1, 3.0), '('), "STIXGeneral-Regular");
}

TEST(MathFontSetTest, DelimitersTakeTheFirstVariantTallEnough) {
  struct Case {
    uint32_t code_point;
    uint64_t height;
    const char* face;
    uint64_t points;
  } cases[] = {
      {'(', 0, "STIXGeneral-Regular", 10},
      {'(', 25, "STIXSizeOneSym-Regular", 11},  // 24.6 < 25 <= 27.06
      {0x221A, 25, "STIXSizeOneSym-Regular", 10},
      {'(', 100, "STIXSizeFourSym-Regular", 16},  // past the last variant: enlarged
      {'{', 40, "STIXSizeTwoSym-Regular", 11},
      {0x221A, 10, "STIXVariants-Regular", 10},
      // Enlarging stops at four times the requested size.
      {'(', 1000000, "STIXSizeFourSym-Regular", 40},
      {'[', UINT64_MAX, "STIXSizeFourSym-Regular", 40},
  };
  for (const Case& c : cases) {
    const latex::DelimiterChoice choice = latex::choose_delimiter_variant(72, 2, {c.code_point, 7, c.height, 10});
    EXPECT_STREQ(choice.face_name, c.face) << c.height;
    EXPECT_EQ(choice.point_size, c.points) << c.height;
  }
}

TEST(MathFontSetTest, ADelimiterFontHasTheOverlineFaceFirstAndTheVariantForItsCharacter) {
  MathFontSet& set = set10();
  auto font = set.delimiter_font({'(', 3, 25, 10});
  ASSERT_EQ(font->chain_size(), 2u);
  EXPECT_STREQ(font->sized_face(0).face().postscript_name(), "STIXGeneral-Regular");
  EXPECT_EQ(font->sized_face(0).point_size(), 11u);
  EXPECT_EQ(faceDrawing(*font, '('), "STIXSizeOneSym-Regular");
  EXPECT_EQ(faceDrawing(*font, ')'), "");
  EXPECT_EQ(set.delimiter_font({'(', 3, 25, 10}).get(), font.get());
  // Requests answered alike share one font: the width picks nothing, and every
  // height up to the variant's is the same variant.
  EXPECT_EQ(set.delimiter_font({'(', 300, 25, 10}).get(), font.get());
  EXPECT_EQ(set.delimiter_font({'(', 3, 27, 10}).get(), font.get());
  EXPECT_NE(set.delimiter_font({'(', 3, 28, 10}).get(), font.get());
  EXPECT_NE(set.delimiter_font({')', 3, 25, 10}).get(), font.get());
}

using MathFontSetDeathTest = ::testing::Test;

TEST(MathFontSetDeathTest, UnknownFacesAndDelimitersStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(latex::build_math_font(set10(), 5, 1.0), "");
  EXPECT_DEATH(latex::choose_delimiter_variant(72, 2, {'a', 0, 10, 10}), "");
}

}  // namespace
