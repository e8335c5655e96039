/*
 * Pins down how a path records contours and segments, what its shape builders append, and how it
 * manages storage. Moves and closes only steer the pen and the contour state, while lines and
 * curves add records that are read back by contour and segment index. Rectangles, rounded
 * rectangles and arcs are checked through the same records, so their exact segment counts and
 * order are part of what is tested. The last two tests cover array capacities and the reuse of
 * record blocks through a shared pool.
 */
#include "engine/render/Path.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/PathPool.h"

using veltrix::graphics::FillRule;
using veltrix::graphics::Path;
using veltrix::graphics::PathSegmentKind;
using veltrix::graphics::Point;

namespace {

TEST(PathTest, ContoursBeginWithTheirFirstSegment) {
  Path path;
  EXPECT_EQ(path.contour_count(), 0u);
  EXPECT_EQ(path.fill_rule, FillRule::NonZero);
  // A move opens no contour, so the second one simply replaces the pen position and the line
  // starts at (3, 4).
  path.move_to(1, 2);
  path.move_to(3, 4);
  EXPECT_EQ(path.contour_count(), 0u);
  path.line_to(5, 6);
  ASSERT_EQ(path.contour_count(), 1u);
  EXPECT_FALSE(path.is_contour_closed(0));
  Point p0, p1;
  EXPECT_EQ(path.segment(0, 0, &p0, &p1, nullptr, nullptr), PathSegmentKind::Line);
  EXPECT_EQ(p0, (Point{3, 4}));
  EXPECT_EQ(p1, (Point{5, 6}));
}

TEST(PathTest, SegmentsKeepTheirPointsInRecordOrder) {
  Path path;
  path.move_to(0, 0);
  // The end point comes first and the control points after it: this curve ends at (4, 0) and bends
  // towards (2, 3).
  path.quad_to(4, 0, 2, 3);
  path.cubic_to(8, 0, 5, 1, 7, 2);
  EXPECT_EQ(path.pen(), (Point{8, 0}));
  ASSERT_EQ(path.segment_count(0), 2u);
  Point p[4];
  EXPECT_EQ(path.segment(0, 0, &p[0], &p[1], &p[2], &p[3]), PathSegmentKind::Quadratic);
  EXPECT_EQ(p[0], (Point{0, 0}));
  EXPECT_EQ(p[1], (Point{4, 0}));
  EXPECT_EQ(p[2], (Point{2, 3}));
  // Segments read back as start, end, then controls. The start is the previous segment's end, here
  // (4, 0).
  EXPECT_EQ(path.segment(0, 1, &p[0], &p[1], &p[2], &p[3]), PathSegmentKind::Cubic);
  EXPECT_EQ(p[0], (Point{4, 0}));
  EXPECT_EQ(p[1], (Point{8, 0}));
  EXPECT_EQ(p[2], (Point{5, 1}));
  EXPECT_EQ(p[3], (Point{7, 2}));
}

TEST(PathTest, CloseReturnsThePenAndTheNextSegmentStartsANewContour) {
  Path path;
  // Closing a path that has no contour yet does nothing.
  path.close();
  EXPECT_EQ(path.contour_count(), 0u);
  path.move_to(1, 1);
  path.line_to(5, 1);
  path.line_to(5, 5);
  path.close();
  EXPECT_TRUE(path.is_contour_closed(0));
  EXPECT_EQ(path.pen(), (Point{1, 1}));
  // No move precedes this line, so it opens a second contour at the pen, which the close put back
  // at (1, 1).
  path.line_to(0, 0);
  ASSERT_EQ(path.contour_count(), 2u);
  EXPECT_FALSE(path.is_contour_closed(1));
  Point start;
  path.segment(1, 0, &start, nullptr, nullptr, nullptr);
  EXPECT_EQ(start, (Point{1, 1}));
}

TEST(PathTest, OutOfRangeIndexesGiveNothing) {
  Path path;
  path.move_to(0, 0);
  path.line_to(1, 1);
  path.shrink_to_fit();
  // The odd value shows that a failed lookup leaves the caller's point unwritten.
  Point untouched{42, 42};
  EXPECT_EQ(path.segment(0, 1, &untouched, nullptr, nullptr, nullptr), PathSegmentKind::None);
  EXPECT_EQ(path.segment(1, 0, &untouched, nullptr, nullptr, nullptr), PathSegmentKind::None);
  EXPECT_EQ(untouched, (Point{42, 42}));
  EXPECT_EQ(path.segment_count(3), 0u);
  EXPECT_FALSE(path.is_contour_closed(3));
}

}  // namespace

namespace {

using veltrix::graphics::kArcTangent;
using veltrix::graphics::PathSegmentPool;
using veltrix::graphics::Rect;

TEST(PathTest, RectangleIsOneClosedContourOfThreeLines) {
  Path path;
  path.add_rect({0.5, 0.5, 2, 2});
  ASSERT_EQ(path.contour_count(), 1u);
  EXPECT_TRUE(path.is_contour_closed(0));
  // The fourth side is implied by the closed flag and has no record of its own.
  EXPECT_EQ(path.segment_count(0), 3u);
  // The sides at 0.5 and 2.5 round outwards to 0 and 3.
  EXPECT_EQ(path.bounds(), (Rect{0, 0, 3, 3}));
  EXPECT_EQ(path.pen(), (Point{0.5, 0.5}));
}

// Bounds enclose control points as well as end points, then grow to whole units. In the last case
// x runs from -1.5 to 3 and y from -2.2 to 4, which gives an origin of (-2, -3) and a size of 5 by
// 7.
TEST(PathTest, BoundsTable) {
  struct Case {
    const char* what;
    void (*build)(Path&);
    Rect bounds;
  };
  const Case cases[] = {
      {"a quadratic's control point counts", [](Path& p) { p.move_to(0, 0); p.quad_to(2, 0, 1, 10); }, {0, 0, 2, 10}},
      {"negative coordinates round outwards",
       [](Path& p) { p.add_rect({-5, -3.5, 3, 1}); }, {-5, -4, 3, 2}},
      {"a cubic's controls count", [](Path& p) { p.move_to(1, 1); p.cubic_to(3, 1, -1.5, 4, 2, -2.2); },
       {-2, -3, 5, 7}},
  };
  for (const Case& c : cases) {
    Path path;
    c.build(path);
    EXPECT_EQ(path.bounds(), c.bounds) << c.what;
  }
}

TEST(PathTest, RoundedRectangleClampsRadiiAndHasFifteenSegments) {
  Path path;
  // A radius of 5 does not fit a height of 4, so each is cut to 2.
  path.add_rounded_rect({1, 2, 10, 4}, 5, 5, 5, 5);
  ASSERT_EQ(path.contour_count(), 1u);
  EXPECT_TRUE(path.is_contour_closed(0));
  // Four corners of one line and two quadratics make 12 segments, and three lines joining the
  // corners bring the total to 15.
  ASSERT_EQ(path.segment_count(0), 15u);
  Point p[4];
  // A zero-length line to the arc's start, then the first 45° quadratic.
  EXPECT_EQ(path.segment(0, 0, &p[0], &p[1], nullptr, nullptr), PathSegmentKind::Line);
  EXPECT_EQ(p[0], (Point{1, 4}));
  EXPECT_EQ(p[1], (Point{1, 4}));
  EXPECT_EQ(path.segment(0, 1, &p[0], &p[1], &p[2], nullptr), PathSegmentKind::Quadratic);
  EXPECT_DOUBLE_EQ(p[2].x, 1);
  // The control point lies on the tangent, kArcTangent times the radius away from the arc's start.
  EXPECT_DOUBLE_EQ(p[2].y, 4 + 2 * kArcTangent);
  EXPECT_EQ(path.bounds(), (Rect{1, 2, 10, 4}));
  // Corner 2 ends on the right edge, corner 4 back at the left one.
  EXPECT_EQ(path.segment(0, 6, &p[0], &p[1], &p[2], nullptr), PathSegmentKind::Quadratic);
  EXPECT_NEAR(p[1].x, 11, 1e-12);
  EXPECT_NEAR(p[1].y, 4, 1e-12);
  EXPECT_EQ(path.segment(0, 14, &p[0], &p[1], &p[2], nullptr), PathSegmentKind::Quadratic);
  EXPECT_NEAR(p[1].x, 1, 1e-12);
  EXPECT_NEAR(p[1].y, 4, 1e-12);
}

// Points are written for a unit circle around the origin; the loop scales them by the radius 2 and
// moves them to the centre (10, 20). In the last case the counter-clockwise turn would be almost a
// full circle if taken literally, but it collapses to its starting line.
TEST(PathTest, ArcControlPointsTable) {
  const double t = kArcTangent, s = veltrix::graphics::kArcDiagonal;
  struct Case {
    const char* what;
    Point u, v;
    bool clockwise;
    std::vector<Point> points;  // line end, then (control, end) pairs
  };
  const Case cases[] = {
      {"a counter-clockwise quarter", {1, 0}, {0, 1}, false, {{1, 0}, {1, t}, {s, s}, {t, 1}, {0, 1}}},
      {"a clockwise quarter from the left", {-1, 0}, {0, 1}, true, {{-1, 0}, {-1, t}, {-s, s}, {-t, 1}, {0, 1}}},
      {"an eighth", {1, 0}, {s, s}, false, {{1, 0}, {1, t}, {s, s}}},
      {"a half turn", {1, 0}, {-1, 0}, false,
       {{1, 0}, {1, t}, {s, s}, {t, 1}, {0, 1}, {-t, 1}, {-s, s}, {-1, t}, {-1, 0}}},
      {"nearly no turn is a single point", {1, 0}, {1, -1.0 / 8192}, false, {{1, 0}}},
  };
  for (const Case& c : cases) {
    Path path;
    // The pen is placed on the arc's start, so the arc's leading line has no length.
    path.move_to(c.u.x * 2 + 10, c.u.y * 2 + 20);
    path.add_arc(c.u, {10, 20}, c.v, 2, c.clockwise);
    // One line plus one quadratic per (control, end) pair: the quarter's five points give 1 + 4 /
    // 2 = 3 segments.
    ASSERT_EQ(path.segment_count(0), 1 + (c.points.size() - 1) / 2) << c.what;
    Point p[4];
    path.segment(0, 0, &p[0], &p[1], nullptr, nullptr);
    EXPECT_NEAR(p[1].x, c.points[0].x * 2 + 10, 1e-12) << c.what;
    EXPECT_NEAR(p[1].y, c.points[0].y * 2 + 20, 1e-12) << c.what;
    for (size_t k = 1; k + 1 < c.points.size(); k += 2) {
      EXPECT_EQ(path.segment(0, (k + 1) / 2, &p[0], &p[1], &p[2], nullptr), PathSegmentKind::Quadratic) << c.what;
      EXPECT_NEAR(p[2].x, c.points[k].x * 2 + 10, 1e-12) << c.what << " control " << k;
      EXPECT_NEAR(p[2].y, c.points[k].y * 2 + 20, 1e-12) << c.what << " control " << k;
      EXPECT_NEAR(p[1].x, c.points[k + 1].x * 2 + 10, 1e-12) << c.what << " end " << k;
      EXPECT_NEAR(p[1].y, c.points[k + 1].y * 2 + 20, 1e-12) << c.what << " end " << k;
    }
  }
}

TEST(PathTest, ArraysGrowInStepsAndEndedContoursAreTrimmed) {
  Path path;
  path.move_to(0, 0);
  path.line_to(1, 0);
  EXPECT_EQ(path.contour_capacity(), 2u);
  EXPECT_EQ(path.current_segment_capacity(), 4u);
  for (int i = 0; i < 4; ++i) path.line_to(i, 1);
  // The first line and these four make five segments, one more than the initial four slots hold.
  EXPECT_EQ(path.current_segment_capacity(), 8u);
  path.close();
  // After a close there is no open contour, hence no current segment array to measure.
  EXPECT_EQ(path.current_segment_capacity(), 0u);
  // Each move followed by a line ends the previous contour and starts another, so these three join
  // the closed one to make four.
  for (int i = 0; i < 3; ++i) {
    path.move_to(0, 0);
    path.line_to(1, 1);
  }
  EXPECT_EQ(path.contour_count(), 4u);
  EXPECT_EQ(path.contour_capacity(), 4u);
  path.shrink_to_fit();
  EXPECT_EQ(path.contour_capacity(), 4u);
}

TEST(PathTest, SegmentRecordsAreRecycledThroughThePool) {
  // The pool is declared outside the loop because it has to outlive each path that draws records
  // from it.
  PathSegmentPool pool;
  for (int round = 0; round < 50; ++round) {
    Path path(&pool, nullptr);
    for (int i = 0; i < 1000; ++i) path.line_to(i, i);
  }
  // The rounds record 50,000 lines in total, yet one block is enough, because each path gives its
  // records back when its round ends.
  EXPECT_EQ(pool.sub_pool(1).block_count(), 1u);
  EXPECT_EQ(pool.sub_pool(2).block_count(), 0u);
}

}  // namespace
