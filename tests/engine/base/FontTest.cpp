/*
 * Checks how a chain of sized faces picks a face for a code point, merges metrics and hands out
 * glyph records. sizedFace and entry build the chain, and the Font takes it over by move. A lookup
 * goes from code point to chain index, then to that entry's face, its glyph and its advance. The
 * record tests add a step: glyph_record_index gives a code point a stable number, and glyph_record
 * and glyph_record_advance read back by that number. Two tests share one Font between eight
 * threads and look at the outcome after the join.
 */
#include "engine/base/Font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/base/FontFile.h"
#include "engine/base/FontRegistry.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/TempDir.h"

using namespace veltrix::font;
using veltrix::utility::CodePointSet;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

namespace {

// With 72 and 1 as the last arguments a point comes out as one pixel, which the figures below rely
// on: 10 points on a 1000-unit em make 100 units one pixel.
IntrusivePtr<SizedFontFace> sizedFace(const std::string& path, uint64_t pointSize = 12) {
  auto file = make_intrusive<FontFile>(path.c_str());
  EXPECT_GE(file->face_count(), 1u) << path;
  // EXPECT_GE reports but does not return, so this test keeps face(0) from being called on a file
  // without faces. The caller then gets null.
  if (file->face_count() == 0) return nullptr;
  return make_intrusive<SizedFontFace>(file->face(0), pointSize, 72, 1);
}

// By default the entry may serve any code point. A narrower set limits it even where its face has
// the glyph.
FontChainEntry entry(IntrusivePtr<SizedFontFace> face, CodePointSet coverage = CodePointSet(true)) {
  return FontChainEntry{std::move(coverage), std::move(face)};
}

TEST(FontTest, ChainOfLatinAndCjkPicksTheFaceThatHasTheGlyph) {
  FontChain chain;
  chain.push_back(entry(sizedFace(latinFontPath())));
  chain.push_back(entry(sizedFace(cjkFontPath())));
  auto font = make_intrusive<Font>(std::move(chain), false);
  // The constructor must really take the entries out of the caller's chain, not just read them.
  EXPECT_TRUE(chain.empty());
  ASSERT_EQ(font->chain_size(), 2u);
  EXPECT_EQ(font->chain_index(0x41), 0);
  EXPECT_EQ(font->chain_index(0x4E2D), 1);
  EXPECT_EQ(font->chain_index(0x10FFFD), -1);  // private use: no face has it
  // Asked twice on purpose: a miss has to give -1 again when the same code point comes back.
  EXPECT_EQ(font->chain_index(0x10FFFD), -1);
  EXPECT_EQ(Font::face_index_for_code_point(*font, 0x4E2D), 1);
}

TEST(FontTest, AnEntryIsNeverAskedForCodePointsOutsideItsCoverage) {
  CodePointSet onlyOne(false);
  onlyOne.insert(0x4E00);
  FontChain chain;
  chain.push_back(entry(sizedFace(cjkFontPath()), onlyOne));
  chain.push_back(entry(sizedFace(latinFontPath())));
  auto font = make_intrusive<Font>(std::move(chain), false);
  EXPECT_EQ(font->chain_index(0x4E00), 0);
  // Entry 0 is passed over because 'A' is not in its set, so the search goes on to entry 1 instead
  // of ending.
  EXPECT_EQ(font->chain_index('A'), 1);
  EXPECT_EQ(font->chain_index(0x4E2D), -1);  // the CJK face has it, but may not serve it
}

TEST(FontTest, MetricsOfASingleFaceChainInPixels) {
  FontChain chain;
  chain.push_back(entry(sizedFace(testFontPath("QorTest-Regular.ttf"), 10)));
  auto font = make_intrusive<Font>(std::move(chain), false);
  const FontMetrics& m = font->metrics();
  EXPECT_EQ(m.units_per_em, 1000u);
  // 800 units at 10 pixels per 1000 units are 8 pixels. The descender below is a positive
  // distance, unlike the underline position.
  EXPECT_DOUBLE_EQ(m.ascender, 8);
  EXPECT_DOUBLE_EQ(m.descender, 2);
  EXPECT_DOUBLE_EQ(m.cap_height, 7);
  EXPECT_DOUBLE_EQ(m.x_height, 5);
  EXPECT_DOUBLE_EQ(m.max_advance_width, 6);
  EXPECT_DOUBLE_EQ(m.max_advance_height, 6);
  EXPECT_LT(m.underline_position, 0);  // a negative position is kept
  EXPECT_DOUBLE_EQ(m.underline_position, font->sized_face(0).metrics().underline_position);
  EXPECT_DOUBLE_EQ(m.underline_thickness, 0.5);
  // The box holds the origin and the face's box (0..6 by 0..7).
  EXPECT_DOUBLE_EQ(m.bbox_x, 0);
  EXPECT_DOUBLE_EQ(m.bbox_y, 0);
  EXPECT_DOUBLE_EQ(m.bbox_width, 6);
  EXPECT_DOUBLE_EQ(m.bbox_height, 7);
}

// The face itself reports a positive position, but the font's value stops at 0. A negative one
// passes through unchanged, as in the test before.
TEST(FontTest, AnUnderlineAboveTheBaselineIsClampedToIt) {
  FontChain chain;
  chain.push_back(entry(sizedFace(testFontPath("QorTestOdd.ttf"), 10)));
  auto font = make_intrusive<Font>(std::move(chain), false);
  EXPECT_GT(font->sized_face(0).metrics().underline_position, 0);
  EXPECT_DOUBLE_EQ(font->metrics().underline_position, 0);
  EXPECT_DOUBLE_EQ(font->metrics().cap_height, 0);
}

TEST(FontTest, ChainMetricsTakeTheLargestOverTheEntries) {
  FontChain chain;
  chain.push_back(entry(sizedFace(testFontPath("QorTest-Regular.ttf"), 10)));
  chain.push_back(entry(sizedFace(latinFontPath(), 10)));
  auto font = make_intrusive<Font>(std::move(chain), false);
  const FontMetrics& latin = font->sized_face(1).metrics();
  const FontMetrics& m = font->metrics();
  EXPECT_EQ(m.units_per_em, 1000u);  // the first face's
  EXPECT_DOUBLE_EQ(m.ascender, std::max(8.0, latin.ascender));
  // 10.9 is the first face's line height at 10 pixels. The Latin face's own figure is read at run
  // time, so the test holds whichever of the two is larger.
  EXPECT_DOUBLE_EQ(m.line_height, std::max(10.9, latin.line_height));
  EXPECT_DOUBLE_EQ(m.max_advance_width, std::max(6.0, latin.max_advance_width));
  // The underline takes the minimum, not the maximum: positions are negative below the baseline,
  // so the smaller value is the lower line.
  EXPECT_DOUBLE_EQ(m.underline_position, std::min(font->sized_face(0).metrics().underline_position,
                                                  latin.underline_position));
  // The merged box must reach at least as far left and down as each face's box, so only an upper
  // bound is checked.
  EXPECT_LE(m.bbox_x, std::min(0.0, latin.bbox_x));
  EXPECT_LE(m.bbox_y, latin.bbox_y);
}

TEST(FontTest, SystemFallbacksFollowTheRequestedFaces) {
  FontChain chain;
  chain.push_back(entry(sizedFace(testFontPath("QorTest-Regular.ttf"), 12)));
  // Passing true appends the system's fallback faces after the requested entry, which keeps index
  // 0.
  auto font = make_intrusive<Font>(std::move(chain), true);
  // ASSERT rather than EXPECT, since entries 1 and 2 are read next and would not exist in a
  // shorter chain.
  ASSERT_GE(font->chain_size(), 3u);
  // The system cascade: the Latin user-interface face, then a CJK face.
  EXPECT_STREQ(font->sized_face(1).face().postscript_name(), "DejaVuSans");
  EXPECT_NE(font->sized_face(2).face().has_glyph(0x4E2D), 0u);
  // Fallbacks must be made at the size of the requested face, or mixed text would change size
  // within a line.
  for (size_t i = 1; i < font->chain_size(); ++i) {
    EXPECT_EQ(font->sized_face(i).point_size(), 12u);
    EXPECT_EQ(font->sized_face(i).pixel_size(), 12u);
  }
  EXPECT_EQ(font->chain_index('A'), 0);
  // Index 2 also shows that neither the requested face nor the first fallback serves this
  // character.
  EXPECT_EQ(font->chain_index(0x4E2D), 2);
  EXPECT_EQ(font->chain_index(0x2192), 1);  // an arrow: DejaVu Sans has it, the test font does not
}

TEST(FontTest, EightThreadsLookUpGlyphsThroughOneChainAtOnce) {
  FontChain chain;
  chain.push_back(entry(sizedFace(testFontPath("QorTest-Regular.ttf"))));
  chain.push_back(entry(sizedFace(latinFontPath())));
  chain.push_back(entry(sizedFace(cjkFontPath())));
  auto font = make_intrusive<Font>(std::move(chain), false);
  // More code points than a cache has slots, so entries are replaced while read.
  std::vector<uint32_t> text;
  // 351 code points here and 256 in the next loop make 607 in all.
  for (uint32_t c = 0x20; c < 0x17F; ++c) text.push_back(c);
  for (uint32_t c = 0x4E00; c < 0x4F00; ++c) text.push_back(c);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < text.size(); ++k) {
          // 7 has no common factor with 607, so a round meets each code point once. The offset of
          // 31 per thread makes the threads start at different places and collide on different
          // entries.
          const uint32_t c = text[(k * 7 + size_t(t) * 31) % text.size()];
          const int64_t index = font->chain_index(c);
          // The static lookup serves as the reference: an answer torn or mixed up by another
          // thread's write would differ from it.
          if (index != Font::face_index_for_code_point(*font, c)) ++wrong;
          // A code point without a face gives -1, which would turn into a huge index in the cast
          // below.
          if (index < 0) continue;
          SizedFontFace& face = font->sized_face(size_t(index));
          const uint32_t glyph = face.face().has_glyph(c);
          const double advance = face.advance(glyph);
          // The plain face gives the advance as a fraction of the em, so multiplying by the pixel
          // size must give exactly the sized face's value.
          if (advance != face.face().advance(glyph) * double(face.pixel_size())) ++wrong;
          // The results of these three calls are dropped. They put more lookups in flight at once,
          // with outlines at 12, 24 or 36 pixels depending on the thread.
          face.glyph_metrics(glyph);
          face.kerning(glyph, face.face().has_glyph('V'));
          if (k % 16 == 0) face.face().glyph_outline(glyph, 12 + uint64_t(t % 3) * 12);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(font->chain_index('A'), 0);
  EXPECT_EQ(font->chain_index(0x4E2D), 2);
}

// ---------------------------------------------------------------------------
// Glyph-run records

// QorTest-Regular.ttf with U+0391 drawn by the glyph of A and U+2005 by the
// space (make_glyph_record_fonts.py); 1000 units per em.
const std::string& recordFontPath() {
  // Both variables are static, so the font is made on the first call and later calls return the
  // same path. The directory comes first because the lambda writes into it.
  static TempDir directory;
  static const std::string path = [] {
    const std::string made = directory.path() + "/QorRecords.ttf";
    std::string output;
    const int status = runCommand("/usr/bin/python3 " + sourceDir() + "/tests/engine/base/make_glyph_record_fonts.py " +
                                      testFontPath("QorTest-Regular.ttf") + " " + made,
                                  &output, true);
    // A failed script shows its output here, but the path is returned all the same, so the tests
    // that use it fail later too.
    EXPECT_EQ(status, 0) << output;
    return made;
  }();
  return path;
}

// The record font alone at 20 pixels per em, so 1000 units are 20 pixels.
IntrusivePtr<Font> recordFont() {
  // Each call builds a new Font, so a test starts with record 0 alone and can expect exact record
  // numbers.
  FontChain chain;
  chain.push_back(entry(sizedFace(recordFontPath(), 20)));
  return make_intrusive<Font>(std::move(chain), false);
}

TEST(GlyphRecordTest, ACodePointNoEntryServesGetsRecordZeroAndNoMapEntry) {
  auto font = recordFont();
  EXPECT_EQ(font->glyph_record_count(), 1u);  // record 0 comes with the font
  EXPECT_EQ(font->glyph_map_capacity(), 0u);
  // The second round shows that a miss is not stored: the map stays empty however often the code
  // point is asked for.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(glyph_record_index(*font, 0x4E2D), 0u);
    EXPECT_EQ(font->glyph_map_size(), 0u);
  }
  EXPECT_EQ(font->glyph_record_count(), 1u);
  const GlyphRunRecord none = font->glyph_record(0);
  // All bits set marks "no chain entry", because 0 is a valid chain index.
  EXPECT_EQ(none.chain_index, ~uint64_t{0});
  EXPECT_EQ(none.glyph, 0u);

  EXPECT_EQ(glyph_record_index(*font, 'o'), 1u);
  EXPECT_EQ(font->glyph_map_size(), 1u);
  // The map has no slots until the first code point is served, and then starts with 16.
  EXPECT_EQ(font->glyph_map_capacity(), 16u);
  EXPECT_EQ(glyph_record_index(*font, 0x4E2D), 0u);
  EXPECT_EQ(font->glyph_map_size(), 1u);
}

// Records are keyed by code point, not by glyph. A and U+0391 share a glyph and a chain entry, yet
// get records 1 and 2.
TEST(GlyphRecordTest, CodePointsDrawnByOneGlyphGetARecordEach) {
  auto font = recordFont();
  const uint32_t latin = glyph_record_index(*font, 'A');
  const uint32_t greek = glyph_record_index(*font, 0x391);
  EXPECT_EQ(latin, 1u);
  EXPECT_EQ(greek, 2u);
  EXPECT_EQ(glyph_record_index(*font, 'A'), latin);
  EXPECT_EQ(font->glyph_record(latin).glyph, font->glyph_record(greek).glyph);
  EXPECT_EQ(font->glyph_record(latin).chain_index, 0u);
  EXPECT_EQ(font->glyph_record(greek).chain_index, 0u);
  // 600 of 1000 units at 20 pixels are 12 pixels.
  EXPECT_DOUBLE_EQ(glyph_record_advance(*font, latin), 12);
  EXPECT_DOUBLE_EQ(glyph_record_advance(*font, greek), 12);
  EXPECT_EQ(font->glyph_record_count(), 3u);
}

TEST(GlyphRecordTest, TheMapDoublesWhenItsTwelfthEntryComes) {
  FontChain chain;
  chain.push_back(entry(sizedFace(latinFontPath())));
  auto font = make_intrusive<Font>(std::move(chain), false);
  for (uint32_t n = 1; n <= 20; ++n) {
    EXPECT_EQ(glyph_record_index(*font, 'a' + n - 1), n);
    // Eleven entries still fit in 16 slots; the twelfth, three quarters of 16, brings 32. Twenty
    // entries stay below the same share of 32, which is 24.
    EXPECT_EQ(font->glyph_map_capacity(), n < 12 ? 16u : 32u) << n << " entries";
  }
  // Every entry survives the move into the larger array.
  for (uint32_t n = 1; n <= 20; ++n) EXPECT_EQ(glyph_record_index(*font, 'a' + n - 1), n);
  // One more than the map holds, because record 0 has no map entry.
  EXPECT_EQ(font->glyph_record_count(), 21u);
  EXPECT_EQ(font->glyph_map_size(), 20u);
}

TEST(GlyphRecordTest, MeasuringOnlyTheFourPerEmSpaceMakesOneRecordBesidesRecordZero) {
  auto font = recordFont();
  for (int round = 0; round < 3; ++round) {
    const uint32_t record = glyph_record_index(*font, 0x2005);
    ASSERT_EQ(record, 1u);
    // A quarter of the 20-pixel em is 5 pixels.
    EXPECT_DOUBLE_EQ(glyph_record_advance(*font, record), 5);
  }
  EXPECT_EQ(font->glyph_record_count(), 2u);
}

TEST(GlyphRecordTest, RecordsPointIntoTheChainEntryThatDrawsTheCodePoint) {
  FontChain chain;
  chain.push_back(entry(sizedFace(recordFontPath(), 20)));
  chain.push_back(entry(sizedFace(latinFontPath(), 20)));
  auto font = make_intrusive<Font>(std::move(chain), false);
  const uint32_t arrow = glyph_record_index(*font, 0x2192);  // only DejaVu Sans has it
  ASSERT_NE(arrow, 0u);
  const GlyphRunRecord record = font->glyph_record(arrow);
  EXPECT_EQ(record.chain_index, 1u);
  EXPECT_EQ(record.glyph, font->sized_face(1).face().has_glyph(0x2192));
  // The advance must come from the face of the entry stored in the record. Taking entry 0 would
  // measure a glyph number of the wrong font.
  EXPECT_DOUBLE_EQ(glyph_record_advance(*font, arrow), font->sized_face(1).advance(record.glyph));
}

TEST(GlyphRecordTest, EightThreadsMeetingNewCodePointsMakeOneRecordEach) {
  FontChain chain;
  chain.push_back(entry(sizedFace(recordFontPath())));
  chain.push_back(entry(sizedFace(latinFontPath())));
  chain.push_back(entry(sizedFace(cjkFontPath())));
  auto font = make_intrusive<Font>(std::move(chain), false);
  // More code points than the chain-index cache has slots, a shared glyph, and
  // code points no face has.
  std::vector<uint32_t> text = {0x391, 0x10FFFD, 0xE000};
  for (uint32_t c = 0x20; c < 0x17F; ++c) text.push_back(c);
  for (uint32_t c = 0x4E00; c < 0x4F00; ++c) text.push_back(c);
  // Each thread writes its own row, so the answers need no lock. The 610 code points have no
  // common factor with the step of 7, so each row is filled completely.
  std::vector<std::vector<uint32_t>> answers(8, std::vector<uint32_t>(text.size()));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < text.size(); ++k) {
        // Each thread walks the text in its own order.
        const size_t i = (k * 7 + t * 31) % text.size();
        const uint32_t record = glyph_record_index(*font, text[i]);
        answers[t][i] = record;
        if (record != 0) glyph_record_advance(*font, record);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<uint32_t> records;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t record = answers[0][i];
    for (size_t t = 1; t < 8; ++t) EXPECT_EQ(answers[t][i], record) << std::hex << text[i];
    const int64_t chainIndex = font->chain_index(text[i]);
    // A chain index of -1 and record 0 must go together. Such code points are left out of the set,
    // which then holds real records only.
    if (chainIndex < 0) {
      EXPECT_EQ(record, 0u) << std::hex << text[i];
      continue;
    }
    // The text has no repeated code point, so a record number seen before would mean two code
    // points share one record.
    EXPECT_TRUE(records.insert(record).second) << "record " << record << " made twice";
    EXPECT_EQ(font->glyph_record(record).chain_index, uint64_t(chainIndex));
    EXPECT_EQ(font->glyph_record(record).glyph, font->sized_face(size_t(chainIndex)).face().has_glyph(text[i]));
  }
  EXPECT_EQ(records.count(0), 0u);
  // The count catches spare records: if two threads each made one for the same code point, the
  // total would exceed the distinct numbers plus record 0.
  EXPECT_EQ(font->glyph_record_count(), records.size() + 1);
}

TEST(GlyphRecordDeathTest, AskingForARecordThatDoesNotExistStops) {
  // This style runs the test binary again for the dying statement instead of only forking, which
  // is the sounder choice in a program that also starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto font = recordFont();
  // Record 0 exists but has no face to measure with, while record 1 is past the end of a new font.
  // Both must stop the process with a backtrace on stderr.
  EXPECT_DEATH(glyph_record_advance(*font, 0), ">>> stack backtrace");
  EXPECT_DEATH(glyph_record_advance(*font, 1), ">>> stack backtrace");
}

}  // namespace
