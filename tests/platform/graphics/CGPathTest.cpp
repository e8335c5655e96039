/*
 * Builds paths from ellipses, rounded rectangles, arcs and plain rectangles, and probes them with
 * single points whose side of the outline is known. Containment takes an optional flag that
 * selects the even-odd rule; without it the non-zero rule applies. Other tests cover bounding
 * boxes, equality and hashing, and a path with very many subpaths.
 */
#include "platform/graphics/CGPath.h"

#include <cmath>
#include <unordered_map>

#include <gtest/gtest.h>

namespace {

CGPath ring() {
  // Two concentric ellipses drawn the same way round: the even-odd rule sees a
  // hole in the middle, the non-zero rule does not.
  CGPath path;
  // The radii are 50 and 25 about (50, 50). The outlines wind twice round the centre, which
  // non-zero counts as inside and even-odd as outside. The point (10, 50) is 40 from the centre,
  // so just the outer one winds round it.
  path.addEllipseInRect(CGRectMake(0, 0, 100, 100));
  path.addEllipseInRect(CGRectMake(25, 25, 50, 50));
  return path;
}

TEST(CGPathTest, RingContainmentDependsOnTheRule) {
  CGPath path = ring();
  struct Case {
    const char* sentence;
    CGPoint point;
    bool nonZero;
    bool evenOdd;
  } cases[] = {
      {"the centre is inside only for non-zero", {50, 50}, true, false},
      {"the band between the ellipses is inside for both", {10, 50}, true, true},
      {"a point beyond the outer ellipse is inside for neither", {2, 2}, false, false},
      {"a point far away is inside for neither", {500, 50}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path.containsPoint(c.point, false), c.nonZero) << c.sentence;
    EXPECT_EQ(path.containsPoint(c.point, true), c.evenOdd) << c.sentence;
  }
}

TEST(CGPathTest, RoundedRectangleCornersAndMask) {
  CGPath all;
  all.addRoundedRect(CGRectMake(0, 0, 100, 50), 20, 20);
  EXPECT_FALSE(all.containsPoint({1, 1}));
  EXPECT_FALSE(all.containsPoint({99, 49}));
  EXPECT_TRUE(all.containsPoint({50, 25}));
  EXPECT_TRUE(all.containsPoint({1, 25}));

  CGPath topLeftOnly;
  topLeftOnly.addRoundedRect(CGRectMake(0, 0, 100, 50), UIRectCornerTopLeft, {20, 20});
  EXPECT_FALSE(topLeftOnly.containsPoint({1, 1}));
  EXPECT_TRUE(topLeftOnly.containsPoint({99, 1}));
  EXPECT_TRUE(topLeftOnly.containsPoint({99, 49}));
  EXPECT_TRUE(topLeftOnly.containsPoint({1, 49}));

  // Radii beyond half a side are clamped, leaving a capsule.
  CGPath capsule;
  // The radius becomes 10, half the height. The point (1, 1) is about 12.7 from the corner's
  // centre at (10, 10), hence outside.
  capsule.addRoundedRect(CGRectMake(0, 0, 100, 20), 500, 500);
  EXPECT_TRUE(capsule.containsPoint({50, 10}));
  EXPECT_FALSE(capsule.containsPoint({1, 1}));
}

TEST(CGPathTest, ArcsAndBounds) {
  CGPath half;
  half.moveToPoint({50, 50});
  // The arc runs from (90, 50) through (50, 90) to (10, 50), and closing the subpath returns to
  // the centre.
  half.addArc({50, 50}, 40, 0, M_PI, false);
  half.closeSubpath();
  // Angles grow towards +y, so this half disc lies below the centre.
  EXPECT_TRUE(half.containsPoint({50, 80}));
  EXPECT_FALSE(half.containsPoint({50, 20}));
  CGRect box = half.boundingBox();
  EXPECT_NEAR(box.origin.x, 10, 1e-9);
  EXPECT_NEAR(CGRectGetMaxX(box), 90, 1e-9);
  EXPECT_TRUE(CGRectIsNull(CGPath().boundingBox()));
  EXPECT_FALSE(CGPath().containsPoint({0, 0}));
}

TEST(CGPathTest, PathsAreMapKeys) {
  std::unordered_map<CGPath, int> marks;
  marks[ring()] = 1;
  CGPath square;
  square.addRect(CGRectMake(0, 0, 1, 1));
  marks[square] = 2;
  // This ring is built afresh, so the lookup succeeds only if equal paths also hash alike.
  EXPECT_EQ(marks.at(ring()), 1);
  EXPECT_EQ(marks.size(), 2u);
  CGPath moved = square.copyByTransforming(CGAffineTransformMakeTranslation(1, 0));
  EXPECT_FALSE(moved == square);
  EXPECT_EQ(marks.count(moved), 0u);
}

TEST(CGPathTest, HugePathsStayLinear) {
  CGPath path;
  for (int i = 0; i < 100000; ++i) path.addRect(CGRectMake(i * 2, 0, 1, 1));
  EXPECT_TRUE(path.containsPoint({0.5, 0.5}));
  // Squares cover x from 0 to 1 and from 2 to 3, so 1.5 falls in a gap.
  EXPECT_FALSE(path.containsPoint({1.5, 0.5}));
}

}  // namespace
