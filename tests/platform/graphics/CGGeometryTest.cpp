/*
 * Checks CGGeometry's value types with small figures whose results can be worked out on paper:
 * overlap, containment, union, affine transforms and string forms. The tests share no state, and
 * the first two walk tables whose sentence is printed when a row fails. Results that pass through
 * a rotation get a small tolerance, while the others are compared exactly. The null rectangle
 * recurs both as the answer "nothing" and as the starting value of a union.
 */
#include "platform/graphics/CGGeometry.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(CGGeometryTest, RectanglePredicates) {
  struct Case {
    const char* sentence;
    CGRect a;
    CGRect b;
    bool intersects;
  } cases[] = {
      {"rectangles sharing only a vertical edge do not intersect", CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10), false},
      {"rectangles sharing only a horizontal edge do not intersect", CGRectMake(0, 0, 10, 10), CGRectMake(0, 10, 10, 10), false},
      {"rectangles sharing only a corner do not intersect", CGRectMake(0, 0, 10, 10), CGRectMake(10, 10, 5, 5), false},
      {"overlapping rectangles intersect", CGRectMake(0, 0, 10, 10), CGRectMake(9, 9, 5, 5), true},
      {"a rectangle inside another intersects it", CGRectMake(0, 0, 10, 10), CGRectMake(2, 2, 2, 2), true},
      {"negative sizes are standardised first", CGRectMake(10, 10, -10, -10), CGRectMake(5, 5, 1, 1), true},
      {"the null rectangle meets nothing", CGRectNull, CGRectMake(0, 0, 10, 10), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), c.intersects) << c.sentence;
    EXPECT_EQ(CGRectIntersectsRect(c.b, c.a), c.intersects) << c.sentence;
    // The intersection is null exactly when the two do not overlap, so rectangles that merely
    // touch must give the null rectangle and not one of zero width.
    EXPECT_EQ(!CGRectIsNull(CGRectIntersection(c.a, c.b)), c.intersects) << c.sentence;
  }
  EXPECT_EQ(CGRectIntersection(CGRectMake(0, 0, 10, 10), CGRectMake(5, 2, 10, 4)), CGRectMake(5, 2, 5, 4));
}

TEST(CGGeometryTest, PointContainment) {
  struct Case {
    const char* sentence;
    CGPoint point;
    bool inside;
  } cases[] = {
      {"the minimum corner is inside", {0, 0}, true},
      {"a point on the minimum x edge is inside", {0, 5}, true},
      {"a point on the maximum x edge is outside", {10, 5}, false},
      {"a point on the maximum y edge is outside", {5, 20}, false},
      {"the centre is inside", {5, 10}, true},
      {"a point just short of the maximum is inside", {9.999, 19.999}, true},
  };
  // The minimum edges belong to the rectangle and the maximum edges do not, so rectangles laid
  // side by side never both claim a point.
  for (const Case& c : cases) EXPECT_EQ(CGRectContainsPoint(CGRectMake(0, 0, 10, 20), c.point), c.inside) << c.sentence;
  EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
}

TEST(CGGeometryTest, UnionStartsFromTheNullRectangle) {
  CGRect all = CGRectNull;
  // Null leaves the first rectangle as it is. The corners then spread to (-2, 3) and (6, 12),
  // which makes 8 by 9. A start from CGRectZero would have pulled the minimum y to 0.
  for (CGRect r : {CGRectMake(5, 5, 1, 1), CGRectMake(-2, 3, 1, 1), CGRectMake(0, 10, 4, 2)}) all = CGRectUnion(all, r);
  EXPECT_EQ(all, CGRectMake(-2, 3, 8, 9));
  EXPECT_EQ(CGRectUnion(CGRectNull, CGRectZero), CGRectZero);
  EXPECT_TRUE(CGRectIsNull(CGRectUnion(CGRectNull, CGRectNull)));
  EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
  // Taking 3 from both sides of a width of 4 leaves -2, which becomes the null rectangle and not a
  // negative size.
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 4, 4), 3, 0)));
  EXPECT_TRUE(CGRectContainsRect(CGRectMake(0, 0, 10, 10), CGRectMake(0, 0, 10, 10)));
  EXPECT_FALSE(CGRectContainsRect(CGRectMake(0, 0, 10, 10), CGRectMake(1, 1, 10, 1)));
  // The origin is rounded down to (0, 0) and the far corner (1.5, 1.2) up to (2, 2), so the result
  // covers the whole input.
  EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 0.2, 1, 1)), CGRectMake(0, 0, 2, 2));
}

TEST(CGGeometryTest, TransformsComposeInOrder) {
  // The first argument acts first: (1, 1) doubles to (2, 2) and then moves to (12, 2).
  CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2), CGAffineTransformMakeTranslation(10, 0));
  EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, t), CGPointMake(12, 2));
  // Translate applies its translation before the transform it is given.
  EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 10, 0)),
            CGPointMake(22, 2));
  CGPoint turned = CGPointApplyAffineTransform({1, 0}, CGAffineTransformMakeRotation(M_PI / 2));
  EXPECT_NEAR(turned.x, 0, 1e-12);
  EXPECT_NEAR(turned.y, 1, 1e-12);
  CGAffineTransform u = CGAffineTransformRotate(CGAffineTransformMakeTranslation(3, 4), 0.7);
  CGPoint back = CGPointApplyAffineTransform(CGPointApplyAffineTransform({5, -2}, u), CGAffineTransformInvert(u));
  EXPECT_NEAR(back.x, 5, 1e-12);
  EXPECT_NEAR(back.y, -2, 1e-12);
  // A scale of 0 has no inverse, and the transform comes back unchanged.
  EXPECT_EQ(CGAffineTransformInvert(CGAffineTransformMakeScale(0, 1)), CGAffineTransformMakeScale(0, 1));
  // A quarter turn takes (x, y) to (-y, x), so x runs from -20 to 0 and the two sides change
  // places.
  CGRect box = CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(M_PI / 2));
  EXPECT_NEAR(box.origin.x, -20, 1e-9);
  EXPECT_NEAR(box.size.width, 20, 1e-9);
  EXPECT_NEAR(box.size.height, 10, 1e-9);
}

TEST(CGGeometryTest, StringForms) {
  EXPECT_EQ(NSStringFromCGRect(CGRectMake(0, 1.5, 320, -2)), "{{0, 1.5}, {320, -2}}");
  EXPECT_EQ(NSStringFromCGPoint({0.1, 1e20}), "{0.1, 1e+20}");
  EXPECT_EQ(NSStringFromCGSize({1.0 / 3, 2}), "{0.3333333333333333, 2}");
  EXPECT_EQ(NSStringFromCGAffineTransform(CGAffineTransformIdentity), "[1, 0, 0, 1, 0, 0]");
  EXPECT_EQ(CGRectFromString("{{1, 2}, {3, 4.5}}"), CGRectMake(1, 2, 3, 4.5));
  EXPECT_EQ(CGPointFromString("{-1, 2e1}"), CGPointMake(-1, 20));
  EXPECT_EQ(CGSizeFromString("nonsense"), CGSizeZero);
}

}  // namespace
