/*
 * Opens small synthetic fonts, whose measures are known exactly, and installed fonts, which are
 * checked by bounds. A font file is mapped and split into faces; a face answers glyph questions in
 * fractions of the em, and a sized face multiplies those answers by a whole pixel size. Glyph
 * answers and images are remembered on the way, so several tests ask for more than the caches
 * hold, from four threads at once, and compare with answers taken on a single thread or with the
 * same images.
 */
#include "engine/base/FontFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/base/FontFile.h"
#include "engine/base/FontFileCache.h"
#include "engine/base/GlyphMemo.h"
#include "engine/base/SizedFontFace.h"
#include "tests/fixtures/fonts/TestFonts.h"

using namespace veltrix::font;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;
using veltrix::utility::MappedFile;

namespace {

IntrusivePtr<FontFile> openFile(const std::string& path) { return make_intrusive<FontFile>(path.c_str()); }

// Builds a face straight from a mapping of its own, past FontFile, so two calls give two faces
// that share no remembered answers. An unusable face still yields an object; is_open tells the
// difference.
IntrusivePtr<FontFace> openFace(const std::string& path, bool horizontal, uint64_t index = 0) {
  auto mapping = make_intrusive<MappedFile>(path.c_str(), false);
  return make_intrusive<FontFace>(mapping, horizontal, index);
}

TEST(FontFaceTest, SyntheticFaceHasExactMetricsInEm) {
  auto file = openFile(testFontPath("QorTest-Regular.ttf"));
  ASSERT_EQ(file->face_count(), 1u);
  EXPECT_EQ(file->postscript_name(0), "QorTest-Regular");
  FontFace& face = *file->face(0);
  const FontMetrics& m = face.metrics();
  // With 1000 units per em, an ascender of 0.8 stands for 800 font units.
  EXPECT_EQ(m.units_per_em, 1000u);
  EXPECT_DOUBLE_EQ(m.ascender, 0.8);
  // The descender is a positive distance, while the underline position further down is negative
  // because it lies below the baseline.
  EXPECT_DOUBLE_EQ(m.descender, 0.2);
  EXPECT_DOUBLE_EQ(m.line_gap, 0.09);
  // Ascender, descender and line gap together: 0.8 + 0.2 + 0.09.
  EXPECT_DOUBLE_EQ(m.line_height, 1.09);
  // Ascender and descender fill the em exactly. The tolerance allows for rounding in the sum.
  EXPECT_NEAR(m.internal_leading, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(m.cap_height, 0.7);
  EXPECT_DOUBLE_EQ(m.x_height, 0.5);
  EXPECT_DOUBLE_EQ(m.bbox_x, 0.0);
  EXPECT_DOUBLE_EQ(m.bbox_width, 0.6);
  EXPECT_DOUBLE_EQ(m.bbox_height, 0.7);
  EXPECT_DOUBLE_EQ(m.max_advance_width, 0.6);
  EXPECT_DOUBLE_EQ(m.italic_angle, 0.0);
  EXPECT_LT(m.underline_position, 0.0);
  EXPECT_DOUBLE_EQ(m.underline_thickness, 0.05);
  // The mask picks three flags and expects all of them; the next check expects none of its four.
  EXPECT_EQ(face.flags() & (kFontFaceScalable | kFontFaceHasHorizontalMetrics | kFontFaceHasKerning),
            kFontFaceScalable | kFontFaceHasHorizontalMetrics | kFontFaceHasKerning);
  EXPECT_EQ(face.flags() & (kFontFaceHasStrikes | kFontFaceBold | kFontFaceItalic | kFontFaceHasVerticalMetrics), 0);
  EXPECT_STREQ(face.family_name(), "QorTest");
  EXPECT_STREQ(face.style_name(), "Regular");
}

TEST(FontFaceTest, GlyphQueriesInEm) {
  auto file = openFile(testFontPath("QorTest-Regular.ttf"));
  FontFace& face = *file->face(0);
  // has_glyph returns the glyph's index and not just a yes or no; 0 means that the font lacks the
  // character.
  const uint32_t a = face.has_glyph('A');
  const uint32_t v = face.has_glyph('V');
  const uint32_t i = face.has_glyph('I');
  ASSERT_NE(a, 0u);
  ASSERT_NE(v, 0u);
  EXPECT_EQ(face.has_glyph(0x4E2D), 0u);
  EXPECT_DOUBLE_EQ(face.advance(a), 0.6);
  EXPECT_DOUBLE_EQ(face.advance(i), 0.3);
  EXPECT_DOUBLE_EQ(face.advance(face.has_glyph(' ')), 0.25);
  EXPECT_DOUBLE_EQ(face.kerning(a, v), -0.08);
  // Kerning depends on the order of the pair: A before V is drawn together, V before A is not.
  EXPECT_DOUBLE_EQ(face.kerning(v, a), 0.0);
  EXPECT_EQ(face.glyph_metrics(i), (GlyphMetrics{0.1, 0.7, 0.1, 0.7}));
  // A glyph FreeType cannot load measures nothing, now and when asked again.
  EXPECT_EQ(face.glyph_metrics(9999), GlyphMetrics{});
  EXPECT_EQ(face.glyph_metrics(9999), GlyphMetrics{});
}

TEST(FontFaceTest, CollectionGivesAFaceAndANamePerFaceInIndexOrder) {
  auto file = openFile(testFontPath("QorTest.ttc"));
  ASSERT_EQ(file->face_count(), 3u);
  const struct {
    const char* name;
    uint8_t style;
  } expected[] = {{"QorTest-Regular", 0}, {"QorTest-Bold", kFontFaceBold}, {"QorTest-Italic", kFontFaceItalic}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file->postscript_name(i), expected[i].name);
    // Faces keep the index they have in the collection, so a name's position in the file also
    // finds its face.
    EXPECT_EQ(file->face(i)->face_index(), i);
    EXPECT_EQ(file->face(i)->flags() & (kFontFaceBold | kFontFaceItalic), expected[i].style) << expected[i].name;
    EXPECT_EQ(file->face(i)->face_count(), 3u);
  }
}

TEST(FontFaceTest, ACollectionHandsOutOneFaceOfEachIndexWhenAskedForIt) {
  // Faces keep the glyph answers they gave: two requests must share them.
  auto file = openFile(testFontPath("QorTest.ttc"));
  ASSERT_EQ(file->face_count(), 3u);
  // The order goes back to an index after another one was asked for, so remembering just the
  // latest face would not do.
  for (size_t i : {2, 1, 2, 0}) EXPECT_EQ(file->face(i).get(), file->face(i).get()) << i;
  FontFileCache files;
  const std::string path = testFontPath("QorTest.ttc");
  auto bold = files.open_face(path.c_str(), "QorTest-Bold", true);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->face_index(), 1u);
  EXPECT_NE(bold->has_glyph('A'), 0u);
  // The first face is still held here, so an equal address means the same face and not a new one
  // in freed memory.
  EXPECT_EQ(files.open_face(path.c_str(), "QorTest-Bold", true).get(), bold.get());
}

TEST(FontFaceTest, FilesWithAnUnusableFaceHaveNoFaces) {
  // A bitmap-only face, as an old X11 font is.
  const std::string bdf = testFontPath("qortest.bdf");
  writeTextFile(bdf,
                "STARTFONT 2.1\nFONT -misc-qortest-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
                "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
                "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\n"
                "ENDCHAR\nENDFONT\n");
  const std::string garbage = testFontPath("garbage.ttf");
  writeTextFile(garbage, "this is not a font");
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {testFontPath("QorTestColor.ttf"), "a face with bitmap strikes, like an emoji font, is refused"},
      {bdf, "a bitmap-only face is refused"},
      {testFontPath("QorTest-BadSecond.ttc"), "a collection whose second face cannot be opened"},
      {testFontPath("QorTestNameless.ttf"), "a face without a PostScript name cannot be found by name"},
      {garbage, "bytes that are no font"},
      {testFontPath("missing.ttf"), "a file that does not exist"},
  };
  for (const auto& c : cases) {
    // A file is taken whole or not at all: one refused face leaves no faces and no names, even
    // where the first face of a collection is sound.
    auto file = openFile(c.path);
    EXPECT_EQ(file->face_count(), 0u) << c.why;
    EXPECT_TRUE(file->postscript_names().empty()) << c.why;
  }
  EXPECT_EQ(make_intrusive<FontFile>(nullptr)->face_count(), 0u);
}

TEST(FontFaceTest, NameFromTheChineseWindowsRecordWhenFreeTypeHasNone) {
  auto file = openFile(testFontPath("QorTestZh.ttf"));
  ASSERT_EQ(file->face_count(), 1u);
  EXPECT_EQ(file->postscript_name(0), "Qor Test Zh");
  // The face and the file agree on the substitute name, which keeps its spaces, unlike the other
  // names in these fonts.
  EXPECT_STREQ(file->face(0)->postscript_name(), "Qor Test Zh");
}

TEST(FontFaceTest, CapHeightIsZeroWithoutACapitalI) {
  auto file = openFile(testFontPath("QorTestOdd.ttf"));
  ASSERT_EQ(file->face_count(), 1u);
  EXPECT_EQ(file->face(0)->has_glyph('I'), 0u);
  // The cap height is taken from the letter I, so a font without it reports zero while its
  // x-height is unaffected.
  EXPECT_DOUBLE_EQ(file->face(0)->metrics().cap_height, 0.0);
  EXPECT_DOUBLE_EQ(file->face(0)->metrics().x_height, 0.5);
}

TEST(FontFaceTest, VerticalLayoutNeedsVerticalMetrics) {
  // The same file opens for horizontal layout, so the refusal comes from the missing vertical
  // metrics and not from the file.
  EXPECT_FALSE(openFace(testFontPath("QorTest-Regular.ttf"), false)->is_open());
  EXPECT_TRUE(openFace(testFontPath("QorTest-Regular.ttf"), true)->is_open());
}

TEST(FontFaceTest, InstalledLatinAndCjkFaces) {
  auto latin = openFile(latinFontPath());
  ASSERT_EQ(latin->face_count(), 1u);
  EXPECT_EQ(latin->postscript_name(0), "DejaVuSans");
  EXPECT_NE(latin->face(0)->has_glyph('A'), 0u);
  EXPECT_EQ(latin->face(0)->has_glyph(0x4E2D), 0u);

  auto cjk = openFile(cjkFontPath());
  // The installed font may be a collection, and its exact widths are not known here, hence a lower
  // bound on the faces and on the advance.
  ASSERT_GE(cjk->face_count(), 1u);
  EXPECT_NE(cjk->face(0)->has_glyph(0x4E2D), 0u);
  EXPECT_GT(cjk->face(0)->advance(cjk->face(0)->has_glyph(0x4E2D)), 0.5);
}

// The size is point * resolution * scale / 72, divided once at the end and rounded down. Dividing
// 96 by 72 first would turn 10 points into 10 pixels instead of 13.
TEST(SizedFontFaceTest, PixelSizeFromPointSizeResolutionAndScale) {
  const struct {
    uint64_t point, resolution, scale, pixels;
  } cases[] = {
      {12, 72, 2, 24},   // a Retina phone at 72 dpi
      {10, 96, 1, 13},   // 960 / 72 rounded down
      {12, 72, 1, 12},
      {1, 1, 1, 0},
      {16, 132, 2, 58},  // 4224 / 72 = 58.67
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizedFontFace::pixel_size_for(c.point, c.resolution, c.scale), c.pixels)
        << c.point << "pt " << c.resolution << "dpi x" << c.scale;
  }
}

TEST(SizedFontFaceTest, PixelMetricsAndGlyphQueriesScaleTheEmValues) {
  auto file = openFile(testFontPath("QorTest-Regular.ttf"));
  // 10 points at 96 dpi are 13.33 pixels, but every length below is scaled by the whole 13.
  SizedFontFace sized(file->face(0), 10, 96, 1);
  EXPECT_EQ(sized.pixel_size(), 13u);
  EXPECT_EQ(sized.point_size(), 10u);
  EXPECT_EQ(sized.device_resolution(), 96u);
  EXPECT_EQ(sized.backing_scale(), 1u);
  const FontMetrics& em = file->face(0)->metrics();
  const FontMetrics& px = sized.metrics();
  EXPECT_DOUBLE_EQ(px.ascender, em.ascender * 13);
  EXPECT_DOUBLE_EQ(px.descender, em.descender * 13);
  EXPECT_DOUBLE_EQ(px.line_height, em.line_height * 13);
  EXPECT_DOUBLE_EQ(px.cap_height, em.cap_height * 13);
  EXPECT_DOUBLE_EQ(px.underline_position, em.underline_position * 13);
  // Units per em and the italic angle are not lengths and stay as they are.
  EXPECT_EQ(px.units_per_em, 1000u);
  EXPECT_DOUBLE_EQ(px.italic_angle, em.italic_angle);

  const uint32_t a = file->face(0)->has_glyph('A');
  const uint32_t v = file->face(0)->has_glyph('V');
  EXPECT_DOUBLE_EQ(sized.advance(a), 0.6 * 13);
  // Asked twice on purpose: a remembered advance must equal the one first computed.
  EXPECT_DOUBLE_EQ(sized.advance(a), 0.6 * 13);
  EXPECT_DOUBLE_EQ(sized.kerning(a, v), -0.08 * 13);
  EXPECT_DOUBLE_EQ(sized.glyph_metrics(a).width, 0.6 * 13);
}

// A page of Chinese draws more distinct glyphs than the 256-slot cache holds:
// a glyph pushed out of it comes back as the same image, not a new mask.
// A text of more glyphs than the fixed caches hold: four threads asking at
// once, over and over, get what a face of its own answers for each glyph.
TEST(FontFaceTest, MetricsOfMoreGlyphsThanTheCachesHoldStayTheSameFromManyThreads) {
  auto shared = openFace(cjkFontPath(), true);
  // This face is asked from the main thread alone and supplies the expected answers, so no other
  // thread can have disturbed them.
  auto alone = openFace(cjkFontPath(), true);
  ASSERT_TRUE(shared->is_open());
  constexpr uint32_t kGlyphs = 1500;
  std::vector<GlyphMetrics> metrics;
  std::vector<double> advances;
  for (uint32_t i = 0; i < kGlyphs; ++i) {
    const uint32_t glyph = alone->has_glyph(0x4E00 + i);
    metrics.push_back(alone->glyph_metrics(glyph));
    advances.push_back(alone->advance(glyph));
  }
  // The threads count differences in an atomic instead of checking one by one, and the total is
  // judged once after the join.
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (uint32_t k = 0; k < kGlyphs; ++k) {
          // 7 and 1500 have no common factor, so each round visits all the glyphs once in a
          // scattered order. The offset of 311 per thread keeps the threads on different glyphs at
          // the same moment.
          const uint32_t i = (k * 7 + t * 311) % kGlyphs;
          const uint32_t glyph = shared->has_glyph(0x4E00 + i);
          // Both faces compute from the same font data, so the doubles are compared exactly.
          if (!(shared->glyph_metrics(glyph) == metrics[i]) || shared->advance(glyph) != advances[i]) ++differing;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
  EXPECT_GT(metrics[0].width, 0.5);  // U+4E00, one long stroke
  EXPECT_GT(advances[kGlyphs - 1], 0.5);
}

// Four threads laying text out with one size at once, past every fixed cache
// (Chinese glyphs, and more Latin pairs than the kerning memo's first tables
// hold), get what a size of its own answers alone.
TEST(SizedFontFaceTest, GlyphsAndPairsAskedFromManyThreadsAnswerAsAlone) {
  auto cjk = openFile(cjkFontPath());
  auto latin = openFile(latinFontPath());
  ASSERT_GE(cjk->face_count(), 1u);
  ASSERT_GE(latin->face_count(), 1u);
  // Both sizes stand on the same face, so what differs is what each size remembers by itself.
  SizedFontFace sharedCjk(cjk->face(0), 16, 72, 2), aloneCjk(cjk->face(0), 16, 72, 2);
  SizedFontFace sharedLatin(latin->face(0), 16, 72, 2), aloneLatin(latin->face(0), 16, 72, 2);
  std::vector<uint32_t> hanzi, letters;
  for (uint32_t c = 0x4E00; c < 0x4E00 + 1200; ++c) hanzi.push_back(cjk->face(0)->has_glyph(c));
  // The printable ASCII characters without the space, 94 at most. Characters without a glyph are
  // left out, since index 0 would only repeat the same pair.
  for (uint32_t c = 0x21; c < 0x7F; ++c)
    if (uint32_t glyph = latin->face(0)->has_glyph(c)) letters.push_back(glyph);
  std::vector<double> advances, kernings;
  std::vector<GlyphMetrics> metrics;
  for (uint32_t glyph : hanzi) {
    advances.push_back(aloneCjk.advance(glyph));
    metrics.push_back(aloneCjk.glyph_metrics(glyph));
  }
  for (uint32_t left : letters)
    for (uint32_t right : letters) kernings.push_back(aloneLatin.kerning(left, right));
  // If no pair were kerned, the comparison below would pass on zeros alone.
  ASSERT_NE(std::count_if(kernings.begin(), kernings.end(), [](double k) { return k != 0; }), 0);

  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < hanzi.size(); ++k) {
          const size_t i = (k * 7 + t * 311) % hanzi.size();
          if (sharedCjk.advance(hanzi[i]) != advances[i] || !(sharedCjk.glyph_metrics(hanzi[i]) == metrics[i])) ++differing;
        }
        for (size_t k = 0; k < kernings.size(); ++k) {
          const size_t i = (k * 13 + t * 977) % kernings.size();
          // Undoes the nested loops that filled the list: with 94 letters, entry 200 is left
          // letter 2 and right letter 12, as 2 * 94 + 12 = 200.
          if (sharedLatin.kerning(letters[i / letters.size()], letters[i % letters.size()]) != kernings[i]) ++differing;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

// Glyph indices past 16 bits, the one pair that cannot be packed, and pairs
// past the memo's limit are answered right, loaded again when not kept.
TEST(GlyphMemoTest, AnswersPastTheTablesComeFromTheLoader) {
  GlyphMemo<double> memo;
  int loads = 0;
  for (int round = 0; round < 2; ++round) {
    for (uint32_t glyph : {0u, 65535u, 65536u, 0xFFFFFFFFu})
      EXPECT_EQ(memo.get(glyph, [&] { ++loads; return glyph * 0.5; }), glyph * 0.5);
  }
  // Four loads in the first round and none in the second, so indices above 16 bits are remembered
  // too.
  EXPECT_EQ(loads, 4);

  GlyphPairMemo pairs;
  loads = 0;
  const uint32_t side = 300;  // 90,000 pairs, past the limit
  for (int round = 0; round < 2; ++round) {
    for (uint32_t left = 0; left < side; ++left)
      for (uint32_t right = 0; right < side; ++right)
        ASSERT_EQ(pairs.get(left, right, [&] { ++loads; return left - right * 0.25; }), left - right * 0.25);
  }
  // The first round loads all 90,000 pairs. The second loads just those beyond the limit, which
  // also shows that a full memo keeps its early pairs instead of replacing them.
  EXPECT_EQ(loads, 2 * side * side - GlyphPairMemo::kMaximumPairs);
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(pairs.get(0xFFFFFFFFu, 0xFFFFFFFFu, [&] { ++loads; return 7.0; }), 7.0);
  // This pair is loaded in both rounds, hence two more loads.
  EXPECT_EQ(loads, 2 * side * side - GlyphPairMemo::kMaximumPairs + 2);
}

TEST(SizedFontFaceTest, GlyphImagesOutliveTheSmallCache) {
  auto cjk = openFile(cjkFontPath());
  ASSERT_GE(cjk->face_count(), 1u);
  SizedFontFace sized(cjk->face(0), 16, 72, 1);
  // Four threads make the images at once, each in its own order.
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // 3 and 1000 have no common factor, so each thread asks for all 1000 characters once,
      // starting 250 apart.
      for (uint32_t i = 0; i < 1000; ++i) sized.cached_glyph_image(cjk->face(0)->has_glyph(0x4E00 + (i * 3 + t * 250) % 1000));
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<IntrusivePtr<veltrix::graphics::Image>> first;
  // Holding these references keeps the images alive, so an equal pointer later cannot be a new
  // image at a reused address.
  for (uint32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) first.push_back(sized.cached_glyph_image(cjk->face(0)->has_glyph(c)));
  size_t drawn = 0, same = 0;
  for (uint32_t i = 0; i < 1000; ++i) {
    // Glyphs that have no image are left out of both counts.
    if (!first[i]) continue;
    ++drawn;
    same += sized.cached_glyph_image(cjk->face(0)->has_glyph(0x4E00 + i)) == first[i];
  }
  // Guards the next check, which would also hold if nothing had been drawn.
  EXPECT_GT(drawn, 900u);
  EXPECT_EQ(same, drawn);
  EXPECT_EQ(sized.cached_glyph_image(0), nullptr);  // glyph 0 has no image
}

}  // namespace
