#include "engine/base/GlyphRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Bitmap.h"
#include "engine/base/FontFile.h"
#include "engine/base/RenderTarget.h"
#include "engine/bitmap/PNG.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using layout::Float;
using layout::TextualRunNode;
using utility::IntrusivePtr;
using utility::make_intrusive;

// QorTest at 20 px per em: A and V advance 12 with ink 12 x 14 on the
// baseline, a space 5, and the pair A,V kerned by -1.6.
IntrusivePtr<TextualRunNode> run_of(const std::u32string& text, uint8_t flags,
                                    const IntrusivePtr<font::Font>& font = testFont()) {
  auto run = make_intrusive<TextualRunNode>();
  run->font = font;
  run->flags = flags;
  run->set_code_points(reinterpret_cast<const uint32_t*>(text.data()), text.size());
  run->layout();
  return run;
}

TEST(GlyphRunTest, MeasuresAdvancesKerningAndTheLastGlyph) {
  using namespace layout;
  struct Case {
    const char* what;
    std::u32string text;
    uint8_t flags;
    std::vector<Float> advances;
    Float width;
  } cases[] = {
      {"kerned pair", U"AV", kAdvanceLastGlyph | kApplyKerning, {10.4, 12}, 22.4},
      {"kerning off", U"AV", kAdvanceLastGlyph, {12, 12}, 24},
      {"unkerned pair order", U"VA", kAdvanceLastGlyph | kApplyKerning, {12, 12}, 24},
      // The last glyph ends at its ink (bearing 0 + width 12); a space has no ink.
      {"ink end", U"A ", kApplyKerning, {12, 5}, 12},
      {"missing code point as a space", U"A\uE000", kAdvanceLastGlyph, {12, 5}, 17},
      {"empty", U"", kAdvanceLastGlyph, {}, 0},
  };
  for (const Case& c : cases) {
    auto run = run_of(c.text, c.flags);
    std::vector<Float> advances(run->advances.begin(), run->advances.end());
    ASSERT_EQ(advances.size(), c.advances.size()) << c.what;
    for (size_t i = 0; i < advances.size(); ++i) EXPECT_NEAR(advances[i], c.advances[i], 1e-9) << c.what << " " << i;
    EXPECT_NEAR(run->frame.w, c.width, 1e-9) << c.what;
    EXPECT_EQ(run->frame.x, 0) << c.what;
  }
}

TEST(GlyphRunTest, AscentIsTheInkHeightAboveTheDeepestDescent) {
  // DejaVu Sans: "A" sits on the baseline and "g" descends; the ascent is the
  // tallest ink less the depth, not the tallest bearing.
  auto font = systemFont(latinFontPath(), 40);
  auto run = run_of(U"Ag", layout::kAdvanceLastGlyph | layout::kApplyKerning, font);
  font::SizedFontFace& face = font->sized_face(0);
  const font::GlyphMetrics a = face.glyph_metrics(face.face().has_glyph('A'));
  const font::GlyphMetrics g = face.glyph_metrics(face.face().has_glyph('g'));
  ASSERT_GT(g.height - g.bearing_y, 1);
  const Float height = std::max(a.height, g.height);
  EXPECT_DOUBLE_EQ(run->frame.h, height);
  EXPECT_DOUBLE_EQ(run->depth, g.height - g.bearing_y);
  EXPECT_DOUBLE_EQ(run->ascent, height - run->depth);
  EXPECT_EQ(run->glyph_origin, (graphics::Point{0, run->depth}));

  auto flat = run_of(U"Ag", layout::kAdvanceLastGlyph | layout::kSkipInkExtents, font);
  EXPECT_EQ(flat->frame.h, 0);
  EXPECT_EQ(flat->depth, 0);
  EXPECT_EQ(flat->glyph_origin, (graphics::Point{0, 0}));
}

TEST(GlyphRunTest, SingleFaceModeMeasuresLikeTheFont) {
  auto run = make_intrusive<TextualRunNode>();
  run->face = IntrusivePtr<font::SizedFontFace>(&testFont()->sized_face(0));
  const std::u32string text = U"AV";
  run->set_code_points(reinterpret_cast<const uint32_t*>(text.data()), text.size());
  run->layout();
  EXPECT_NEAR(run->frame.w, 22.4, 1e-9);
  EXPECT_EQ(run->frame.h, 14);
}

TEST(GlyphRunTest, CaretsFindGlyphMiddlesAndPenPositions) {
  auto run = run_of(U"AVA", layout::kAdvanceLastGlyph);  // advances 12, 12, 12
  struct Case {
    Float x;
    size_t index;
  } cases[] = {{-5, 0}, {6, 0}, {6.01, 1}, {18, 1}, {30, 2}, {30.5, 3},
               {std::numeric_limits<Float>::quiet_NaN(), 3}};
  for (const Case& c : cases) EXPECT_EQ(run->index_at_x(c.x), c.index) << c.x;
  EXPECT_EQ(run->x_of_index(0), 0);
  EXPECT_EQ(run->x_of_index(3), 36);
  EXPECT_EQ(run->x_of_index(4), 0);
}

TEST(GlyphRunTest, DrawsInkWhereTheGlyphsAreFromARoundedPen) {
  auto run = run_of(U"AV", layout::kAdvanceLastGlyph | layout::kApplyKerning);
  auto bitmap = greyBitmap(40, 24);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  // The pen starts at (10.5, 3.2) rounded: (11, 3).
  run->draw(target, {10.5, 3.2}, {});
  writeArtifact(*bitmap, "glyph-run-AV.png");
  // "A" is a triangle standing on its base at x 11..23, y 3; "V" one on its
  // point from the pen at 21.4 (images land on whole pixels: 21..33).
  EXPECT_GT(coverage(*bitmap, 17, 4), 200);   // A's base, middle
  EXPECT_GT(coverage(*bitmap, 17, 15), 100);  // A's apex column
  EXPECT_GT(coverage(*bitmap, 27, 16), 200);  // V's top, middle
  EXPECT_GT(coverage(*bitmap, 27, 4), 100);   // V's point
  EXPECT_EQ(coverage(*bitmap, 17, 2), 0);     // below the baseline
  EXPECT_EQ(coverage(*bitmap, 10, 4), 0);     // left of the pen
  EXPECT_EQ(coverage(*bitmap, 34, 16), 0);    // right of the kerned V
  EXPECT_EQ(coverage(*bitmap, 17, 18), 0);    // above the ink
  EXPECT_EQ(inkBox(*bitmap), (graphics::Rect{11, 3, 22, 14}));
}

TEST(GlyphRunTest, EmptyRunDrawsNothing) {
  auto run = run_of(U"", layout::kAdvanceLastGlyph);
  EXPECT_EQ(run->frame, layout::Frame{});
  auto bitmap = greyBitmap(4, 4);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  run->draw(target, {0, 0}, {});
  EXPECT_EQ(inkBox(*bitmap), graphics::Rect{});
}

TEST(GlyphRunTest, AMillionCodePointsMeasureInOnePass) {
  std::u32string text(1 << 20, U'A');
  auto run = run_of(text, layout::kAdvanceLastGlyph);
  EXPECT_DOUBLE_EQ(run->frame.w, 12.0 * (1 << 20));
  EXPECT_EQ(run->index_at_x(run->frame.w + 1), text.size());
}

}  // namespace
