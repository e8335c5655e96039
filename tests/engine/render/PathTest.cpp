#include "engine/render/Path.h"

#include <gtest/gtest.h>

using veltrix::graphics::FillRule;
using veltrix::graphics::Path;
using veltrix::graphics::PathSegmentKind;
using veltrix::graphics::Point;

namespace {

TEST(PathTest, ContoursBeginWithTheirFirstSegment) {
  Path path;
  EXPECT_EQ(path.contour_count(), 0u);
  EXPECT_EQ(path.fill_rule, FillRule::NonZero);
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
  path.quad_to(4, 0, 2, 3);
  path.cubic_to(8, 0, 5, 1, 7, 2);
  EXPECT_EQ(path.pen(), (Point{8, 0}));
  ASSERT_EQ(path.segment_count(0), 2u);
  Point p[4];
  EXPECT_EQ(path.segment(0, 0, &p[0], &p[1], &p[2], &p[3]), PathSegmentKind::Quadratic);
  EXPECT_EQ(p[0], (Point{0, 0}));
  EXPECT_EQ(p[1], (Point{4, 0}));
  EXPECT_EQ(p[2], (Point{2, 3}));
  EXPECT_EQ(path.segment(0, 1, &p[0], &p[1], &p[2], &p[3]), PathSegmentKind::Cubic);
  EXPECT_EQ(p[0], (Point{4, 0}));
  EXPECT_EQ(p[1], (Point{8, 0}));
  EXPECT_EQ(p[2], (Point{5, 1}));
  EXPECT_EQ(p[3], (Point{7, 2}));
}

TEST(PathTest, CloseReturnsThePenAndTheNextSegmentStartsANewContour) {
  Path path;
  path.close();
  EXPECT_EQ(path.contour_count(), 0u);
  path.move_to(1, 1);
  path.line_to(5, 1);
  path.line_to(5, 5);
  path.close();
  EXPECT_TRUE(path.is_contour_closed(0));
  EXPECT_EQ(path.pen(), (Point{1, 1}));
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
  Point untouched{42, 42};
  EXPECT_EQ(path.segment(0, 1, &untouched, nullptr, nullptr, nullptr), PathSegmentKind::None);
  EXPECT_EQ(path.segment(1, 0, &untouched, nullptr, nullptr, nullptr), PathSegmentKind::None);
  EXPECT_EQ(untouched, (Point{42, 42}));
  EXPECT_EQ(path.segment_count(3), 0u);
  EXPECT_FALSE(path.is_contour_closed(3));
}

}  // namespace
