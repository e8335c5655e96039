/*
 * Computes with points, sizes, rectangles and affine transforms held as plain values, and turns
 * them into strings and back. Rectangles may come in with negative sizes, so the edge, overlap and
 * transform code first flips them to a standard form. An infinite origin marks the null rectangle,
 * which means "no rectangle" and is tested before any arithmetic, because sums with infinity would
 * yield more infinities or NaN. Transforms treat points as row vectors, so in a concatenation the
 * left operand acts first.
 */
#include "platform/graphics/CGGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Half the largest double, so that the width of CGRectInfinite (2 * kHuge) is still finite, and so
// is its far edge: -kHuge + 2 * kHuge = kHuge.
constexpr double kHuge = std::numeric_limits<double>::max() / 2;

}  // namespace

// Gives the shortest digits that read back as the same double, such as "0.1" or "100". The longest
// finite result has 24 characters, so the buffer suffices; to_chars writes no terminating zero,
// hence the string is built from the end pointer.
std::string CGFloatDescription(double value) {
  if (value == 0) return "0";  // also for -0
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

// The numbers of a string form in order of appearance.
std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> numbers;
  const char* p = text.c_str();
  while (*p) {
    // Braces, commas, spaces and letters never start a number, so "{1, -2.5}" yields 1 and -2.5.
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
      char* end = nullptr;
      double value = std::strtod(p, &end);
      // With a lone sign or point strtod consumes nothing; the scan then moves on by one character
      // instead of looping forever.
      if (end != p) {
        numbers.push_back(value);
        p = end;
        continue;
      }
    }
    ++p;
  }
  return numbers;
}

}  // namespace

// Only the infinite origin makes this null; the zero size alone would just be an empty rectangle.
const CGRect CGRectNull{{kInfinity, kInfinity}, {0, 0}};
const CGRect CGRectInfinite{{-kHuge, -kHuge}, {2 * kHuge, 2 * kHuge}};

// Moves the origin to the smallest corner while covering the same area: x 10 with width -4 becomes
// x 6 with width 4.
CGRect CGRectStandardize(CGRect rect) {
  if (CGRectIsNull(rect)) return rect;
  if (rect.size.width < 0) {
    rect.origin.x += rect.size.width;
    rect.size.width = -rect.size.width;
  }
  if (rect.size.height < 0) {
    rect.origin.y += rect.size.height;
    rect.size.height = -rect.size.height;
  }
  return rect;
}

double CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
double CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
double CGRectGetMaxX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width; }
double CGRectGetMaxY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height; }
double CGRectGetMidX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width / 2; }
double CGRectGetMidY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height / 2; }
// Flipping a negative side only changes its sign, so the absolute value does without
// standardizing.
double CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
double CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

// One infinite coordinate of either sign is enough. NaN does not count as null.
bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }
bool CGRectIsInfinite(CGRect rect) { return rect == CGRectInfinite; }
bool isFinitePoint(CGPoint point) { return std::isfinite(point.x) && std::isfinite(point.y); }
bool isFiniteRect(CGRect rect) {
  return isFinitePoint(rect.origin) && std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
}
// Tests for exactly zero, so a negative side, which still covers area, is not empty.
bool CGRectIsEmpty(CGRect rect) { return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0; }
// Null rectangles are equal to each other whatever their remaining fields hold; others are equal
// when they cover the same area, however their signs are written.
bool CGRectEqualToRect(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
  return CGRectStandardize(a) == CGRectStandardize(b);
}
bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }

// The minimum edges belong to the rectangle, the maximum edges do not, so a point on the border of
// two adjoining rectangles lies in just one. A rectangle with a zero side contains no point.
bool CGRectContainsPoint(CGRect rect, CGPoint point) {
  if (CGRectIsNull(rect)) return false;
  rect = CGRectStandardize(rect);
  return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y &&
         point.y < rect.origin.y + rect.size.height;
}

// The inner rectangle lies inside when uniting it with the outer one enlarges nothing.
bool CGRectContainsRect(CGRect outer, CGRect inner) {
  if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
  return CGRectEqualToRect(CGRectUnion(outer, inner), outer);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsNull(CGRectIntersection(a, b)); }

CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  double x0 = std::max(a.origin.x, b.origin.x), x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y0 = std::max(a.origin.y, b.origin.y), y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  // Touching edges share no area; a degenerate side of an input may still meet.
  bool degenerateX = a.size.width == 0 || b.size.width == 0;
  bool degenerateY = a.size.height == 0 || b.size.height == 0;
  if (x1 < x0 || y1 < y0) return CGRectNull;
  // For x 0...10 and 10...15 both x0 and x1 are 10 and neither width is zero, so the result is
  // null. If the second has zero width at 10, the result is a zero-width rectangle there, and
  // CGRectIntersectsRect reports true.
  if ((x1 == x0 && !degenerateX) || (y1 == y0 && !degenerateY)) return CGRectNull;
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Null is the neutral element, but an empty rectangle still counts by its position: a zero-size
// one at (0, 0) united with a 1 by 1 one at (5, 5) gives 6 by 6 at the origin.
CGRect CGRectUnion(CGRect a, CGRect b) {
  if (CGRectIsNull(a)) return CGRectStandardize(b);
  if (CGRectIsNull(b)) return CGRectStandardize(a);
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  double x0 = std::min(a.origin.x, b.origin.x), x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y0 = std::min(a.origin.y, b.origin.y), y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect CGRectInset(CGRect rect, double dx, double dy) {
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  rect.origin.x += dx;
  rect.origin.y += dy;
  rect.size.width -= 2 * dx;
  rect.size.height -= 2 * dy;
  // Insetting a 10 by 10 rectangle by 5 leaves an empty one at its centre; by 6 the sides would be
  // -2, which gives null rather than a flipped rectangle. Negative insets enlarge.
  if (rect.size.width < 0 || rect.size.height < 0) return CGRectNull;
  return rect;
}

CGRect CGRectOffset(CGRect rect, double dx, double dy) {
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  rect.origin.x += dx;
  rect.origin.y += dy;
  return rect;
}

// Rounds the edges outwards, not the size: x 1.2 with width 2 spans 1.2...3.2 and becomes 1...4,
// width 3.
CGRect CGRectIntegral(CGRect rect) {
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  double x0 = std::floor(rect.origin.x), y0 = std::floor(rect.origin.y);
  double x1 = std::ceil(rect.origin.x + rect.size.width), y1 = std::ceil(rect.origin.y + rect.size.height);
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return {c, s, -s, c, 0, 0};
}
bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }

// Applies t1, then t2. Moving by 10 and then scaling by 2 gives tx = 10 * 2 = 20; the other order
// gives tx = 10.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
  return {t1.a * t2.a + t1.b * t2.c,
          t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx,
          t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The new step goes in front of t, so its distances are measured in the coordinates t maps from;
// scaling and rotating below work the same way.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, double tx, double ty) {
  return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, double sx, double sy) {
  return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, double angle) {
  return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
  double det = t.a * t.d - t.b * t.c;
  // A transform that flattens the plane has no inverse and comes back unchanged, so the result
  // alone does not tell a caller that inversion failed.
  if (det == 0 || !std::isfinite(det)) return t;
  return {t.d / det,  -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
          (t.b * t.tx - t.a * t.ty) / det};
}
CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so tx and ty are left out; sides may turn negative.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
  return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// Returns the upright bounding box of the four mapped corners, which under a rotation can be
// larger than the shape itself.
CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t) {
  if (CGRectIsNull(rect)) return rect;
  rect = CGRectStandardize(rect);
  CGPoint corners[4] = {rect.origin,
                        {rect.origin.x + rect.size.width, rect.origin.y},
                        {rect.origin.x, rect.origin.y + rect.size.height},
                        {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}};
  // Starting inside out lets the first corner replace all four bounds.
  double x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity;
  for (CGPoint corner : corners) {
    CGPoint p = CGPointApplyAffineTransform(corner, t);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

std::string NSStringFromCGPoint(CGPoint p) { return "{" + CGFloatDescription(p.x) + ", " + CGFloatDescription(p.y) + "}"; }
std::string NSStringFromCGSize(CGSize s) {
  return "{" + CGFloatDescription(s.width) + ", " + CGFloatDescription(s.height) + "}";
}
std::string NSStringFromCGRect(CGRect r) {
  return "{" + NSStringFromCGPoint(r.origin) + ", " + NSStringFromCGSize(r.size) + "}";
}
std::string NSStringFromCGAffineTransform(CGAffineTransform t) {
  return "[" + CGFloatDescription(t.a) + ", " + CGFloatDescription(t.b) + ", " + CGFloatDescription(t.c) + ", " + CGFloatDescription(t.d) +
         ", " + CGFloatDescription(t.tx) + ", " + CGFloatDescription(t.ty) + "]";
}

// Only the count of numbers matters, not the punctuation: "1 2" reads like "{1, 2}", while "{1, 2,
// 3}" gives the zero point.
CGPoint CGPointFromString(const std::string& text) {
  std::vector<double> n = numbersIn(text);
  return n.size() == 2 ? CGPoint{n[0], n[1]} : CGPointZero;
}
CGSize CGSizeFromString(const std::string& text) {
  std::vector<double> n = numbersIn(text);
  return n.size() == 2 ? CGSize{n[0], n[1]} : CGSizeZero;
}
// The nested braces written by NSStringFromCGRect are skipped, leaving x, y, width and height in
// that order.
CGRect CGRectFromString(const std::string& text) {
  std::vector<double> n = numbersIn(text);
  return n.size() == 4 ? CGRectMake(n[0], n[1], n[2], n[3]) : CGRectZero;
}

QOR_END_IGNORING_GCC_BUG_105651
