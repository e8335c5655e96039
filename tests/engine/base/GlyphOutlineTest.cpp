/*
 * Checks that FreeType outlines turn into path segments and that a face keeps one outline per
 * glyph for reuse. The first tests compare exact segments through expectSegments, for a hand-made
 * outline and for glyphs of the test font. The later ones ask glyph_outline for several sizes and
 * watch the hit count and size tag of the glyph's record, first in a fixed order and then from
 * eight threads. The last covers a glyph number the font does not have.
 */
#include "engine/base/GlyphOutline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "engine/base/FontFile.h"
#include "tests/fixtures/fonts/TestFonts.h"

using namespace veltrix::font;
using veltrix::graphics::FillRule;
using veltrix::graphics::PathSegmentKind;
using veltrix::graphics::Point;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

namespace {

// One expected segment: kind, end point and (for curves) the first control point.
struct Segment {
  PathSegmentKind kind;
  Point end;
  // Not compared for lines, which have no control point, so those entries leave it empty.
  Point control;
};

// A failed ASSERT leaves this helper only; the calling test goes on. The start point is checked
// once, for segment 0, and a cubic's second control point is read but not compared.
void expectSegments(const veltrix::graphics::Path& path, size_t contour, Point start,
                    const std::vector<Segment>& expected) {
  ASSERT_EQ(path.segment_count(contour), expected.size());
  Point p0, p1, p2, p3;
  // Outputs that are not wanted may be null. Their order is start, end, first control, second
  // control.
  path.segment(contour, 0, &p0, nullptr, nullptr, nullptr);
  EXPECT_EQ(p0, start);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(path.segment(contour, i, &p0, &p1, &p2, &p3), expected[i].kind) << "segment " << i;
    EXPECT_EQ(p1, expected[i].end) << "segment " << i;
    if (expected[i].kind != PathSegmentKind::Line) {
      EXPECT_EQ(p2, expected[i].control) << "segment " << i;
    }
  }
}

TEST(GlyphOutlineTest, ConicBecomesQuadraticAndEvenOddIsKept) {
  // FreeType coordinates are in 1/64 pixel, so {64, 128} is the point (1, 2) and {192, 0} is (3,
  // 0).
  FT_Vector points[] = {{0, 0}, {64, 128}, {192, 0}};
  char tags[] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_CONIC, FT_CURVE_TAG_ON};
  // A contour is given by the index of its last point, so 2 covers all three points.
  short contours[] = {2};
  FT_Outline outline{};
  outline.n_points = 3;
  outline.n_contours = 1;
  outline.points = points;
  outline.tags = tags;
  outline.contours = contours;
  outline.flags = FT_OUTLINE_EVEN_ODD_FILL;
  auto glyph = make_intrusive<GlyphOutline>(outline);
  EXPECT_EQ(glyph->fill_rule, FillRule::EvenOdd);
  ASSERT_EQ(glyph->contour_count(), 1u);
  // The contour ends at (3, 0), and the expected line back to (0, 0) closes it.
  expectSegments(*glyph, 0, {0, 0},
                 {{PathSegmentKind::Quadratic, {3, 0}, {1, 2}}, {PathSegmentKind::Line, {0, 0}, {}}});

  outline.flags = 0;
  EXPECT_EQ(make_intrusive<GlyphOutline>(outline)->fill_rule, FillRule::NonZero);
}

TEST(GlyphOutlineTest, OutlinesOfKnownGlyphsDecomposeIntoTheirSegments) {
  auto file = make_intrusive<FontFile>(testFontPath("QorTest-Regular.ttf").c_str());
  ASSERT_EQ(file->face_count(), 1u);
  FontFace& face = *file->face(0);
  // At 1000 pixels one font unit is one pixel.
  auto i = face.load_outline(face.has_glyph('I'), 1000);
  ASSERT_TRUE(i);
  ASSERT_EQ(i->contour_count(), 1u);
  expectSegments(*i, 0, {100, 0},
                 {{PathSegmentKind::Line, {100, 700}, {}},
                  {PathSegmentKind::Line, {200, 700}, {}},
                  {PathSegmentKind::Line, {200, 0}, {}},
                  {PathSegmentKind::Line, {100, 0}, {}}});
  auto o = face.load_outline(face.has_glyph('o'), 1000);
  ASSERT_TRUE(o);
  ASSERT_EQ(o->contour_count(), 1u);
  // One curve from 100 to 500 units and a closing line. The thread test below relies on this end
  // point, half an em from the origin.
  expectSegments(*o, 0, {100, 0},
                 {{PathSegmentKind::Quadratic, {500, 0}, {300, 400}}, {PathSegmentKind::Line, {100, 0}, {}}});
  EXPECT_EQ(o->fill_rule, FillRule::NonZero);
  // The space has no contours, but it is an outline all the same.
  auto space = face.load_outline(face.has_glyph(' '), 1000);
  // Null means there is no outline, so a blank glyph must give an object with no contours instead.
  ASSERT_TRUE(space);
  EXPECT_EQ(space->contour_count(), 0u);
}

TEST(GlyphOutlineTest, CompactFontFormatGlyphsGiveCubicSegments) {
  auto file = make_intrusive<FontFile>(systemFontPath("STIXGeneral:style=Regular").c_str());
  ASSERT_GE(file->face_count(), 1u);
  FontFace& face = *file->face(0);
  auto o = face.glyph_outline(face.has_glyph('o'), 48);
  ASSERT_TRUE(o);
  ASSERT_GE(o->contour_count(), 2u);  // outer and inner ring
  size_t cubics = 0;
  for (size_t c = 0; c < o->contour_count(); ++c) {
    for (size_t s = 0; s < o->segment_count(c); ++s) {
      // Only the kind is needed, so all points are null. The comparison adds 1 for a cubic and 0
      // for anything else.
      cubics += o->segment(c, s, nullptr, nullptr, nullptr, nullptr) == PathSegmentKind::Cubic;
    }
  }
  EXPECT_GE(cubics, 4u);
}

// The record holds one outline, its size and a hit count. A request for the kept size adds a hit.
// Another size gets its own outline and lowers the count, and at 0 it takes the record over with
// one hit. The counts here fit halving, rounded down: 3 to 1, 2 to 1, 1 to 0.
TEST(GlyphOutlineTest, RecordKeepsTheMostRequestedSize) {
  auto file = make_intrusive<FontFile>(testFontPath("QorTest-Regular.ttf").c_str());
  FontFace& face = *file->face(0);
  const uint32_t g = face.has_glyph('I');
  auto record = face.outline_record(g);
  auto kept = face.glyph_outline(g, 24);
  ASSERT_TRUE(kept);
  EXPECT_EQ(record->hits(), 1);
  // Equal pointers show that the kept outline itself is returned, not a new one of the same shape.
  EXPECT_EQ(face.glyph_outline(g, 24), kept);
  EXPECT_EQ(face.glyph_outline(g, 24), kept);
  EXPECT_EQ(record->hits(), 3);
  EXPECT_EQ(record->size_tag(), 24);

  auto large = face.glyph_outline(g, 48);
  ASSERT_TRUE(large);
  EXPECT_NE(large, kept);
  EXPECT_EQ(record->hits(), 1);
  EXPECT_EQ(record->size_tag(), 24);
  // This request raises the count from 1 to 2, which is why two more requests for 48 are needed
  // below.
  EXPECT_EQ(face.glyph_outline(g, 24), kept);  // still the kept one

  auto adopted = face.glyph_outline(g, 48);  // hits 2 -> 1: not yet
  EXPECT_EQ(record->size_tag(), 24);
  adopted = face.glyph_outline(g, 48);  // hits 1 -> 0: the record takes the 48-pixel outline
  EXPECT_EQ(record->size_tag(), 48);
  EXPECT_EQ(record->hits(), 1);
  EXPECT_EQ(face.glyph_outline(g, 48), adopted);
  // Points scale with the size: the stem is 0.1 em wide.
  Point p0, p1;
  // Segment 1 of 'I' is its top edge, 100 units long, which makes 4.8 pixels at size 48.
  adopted->segment(0, 1, &p0, &p1, nullptr, nullptr);
  EXPECT_NEAR(p1.x - p0.x, 4.8, 0.5);
}

TEST(GlyphOutlineTest, ThreadsAskingForOneGlyphAtTwoSizesLeaveOneConsistentRecord) {
  auto file = make_intrusive<FontFile>(testFontPath("QorTest-Regular.ttf").c_str());
  FontFace& face = *file->face(0);
  const uint32_t g = face.has_glyph('o');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&face, g, t] {
      for (int k = 0; k < 200; ++k) {
        // Each thread switches size on every request, and neighbouring threads are in opposite
        // step, so hits and misses mix and the record can change hands often.
        const uint64_t size = (t + k) % 2 ? 24 : 48;
        auto outline = face.glyph_outline(g, size);
        ASSERT_TRUE(outline);
        Point end;
        outline->segment(0, 0, nullptr, &end, nullptr, nullptr);
        // The end point is near 12 for size 24 and near 24 for size 48, so a tolerance of 1 still
        // tells the two apart.
        ASSERT_NEAR(end.x, 0.5 * double(size), 1.0);  // an outline of the size asked for
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto record = face.outline_record(g);
  const uint16_t tag = record->size_tag();
  ASSERT_TRUE(tag == 24 || tag == 48) << tag;
  // A count that falls to 0 is replaced by a takeover with one hit, so 0 must not remain once the
  // threads are done.
  EXPECT_GE(record->hits(), 1);
  // The kept outline is the one of the kept size.
  Point end;
  // Asking for the tagged size returns the kept outline, so a tag and an outline from different
  // requests would show up here.
  face.glyph_outline(g, tag)->segment(0, 0, nullptr, &end, nullptr, nullptr);
  EXPECT_NEAR(end.x, 0.5 * tag, 1.0);
}

TEST(GlyphOutlineTest, GlyphsWithoutOutlinesGiveNothing) {
  auto file = make_intrusive<FontFile>(testFontPath("QorTest-Regular.ttf").c_str());
  FontFace& face = *file->face(0);
  EXPECT_FALSE(face.glyph_outline(9999, 24));  // no such glyph
  // The second request checks that the failed first one left nothing behind that would be returned
  // as an outline.
  EXPECT_FALSE(face.glyph_outline(9999, 24));
}

}  // namespace
