#pragma once

#include <string>

// Points, sizes, rectangles and affine transforms in points, y pointing down as
// in the app's views. Rectangles are half-open: a point on a minimum edge is
// inside, one on a maximum edge is not, and two rectangles sharing only an edge
// do not intersect.

struct CGPoint {
  double x = 0;
  double y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGVector {
  double dx = 0;
  double dy = 0;
  bool operator==(const CGVector&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  bool operator==(const CGRect&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
// The rectangle of no points at all: the start of a union, the result of a
// failed intersection.
extern const CGRect CGRectNull;
extern const CGRect CGRectInfinite;

inline constexpr CGPoint CGPointMake(double x, double y) { return {x, y}; }
inline constexpr CGSize CGSizeMake(double width, double height) { return {width, height}; }
inline constexpr CGVector CGVectorMake(double dx, double dy) { return {dx, dy}; }
inline constexpr CGRect CGRectMake(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }

// The same rectangle with a non-negative width and height.
CGRect CGRectStandardize(CGRect rect);
double CGRectGetMinX(CGRect rect);
double CGRectGetMidX(CGRect rect);
double CGRectGetMaxX(CGRect rect);
double CGRectGetMinY(CGRect rect);
double CGRectGetMidY(CGRect rect);
double CGRectGetMaxY(CGRect rect);
double CGRectGetWidth(CGRect rect);
double CGRectGetHeight(CGRect rect);

bool CGRectIsNull(CGRect rect);
// Whether every coordinate is a finite number (no NaN, no infinity).
bool isFinitePoint(CGPoint point);
bool isFiniteRect(CGRect rect);
bool CGRectIsInfinite(CGRect rect);
// Null, or of zero width or height.
bool CGRectIsEmpty(CGRect rect);
bool CGRectEqualToRect(CGRect a, CGRect b);
bool CGPointEqualToPoint(CGPoint a, CGPoint b);
bool CGSizeEqualToSize(CGSize a, CGSize b);

bool CGRectContainsPoint(CGRect rect, CGPoint point);
bool CGRectContainsRect(CGRect outer, CGRect inner);
bool CGRectIntersectsRect(CGRect a, CGRect b);
// The common part, or CGRectNull when the rectangles do not intersect.
CGRect CGRectIntersection(CGRect a, CGRect b);
// The smallest rectangle holding both; a null rectangle adds nothing.
CGRect CGRectUnion(CGRect a, CGRect b);
// Moves every edge inwards by dx and dy; null when nothing is left.
CGRect CGRectInset(CGRect rect, double dx, double dy);
CGRect CGRectOffset(CGRect rect, double dx, double dy);
// The smallest rectangle of whole coordinates holding the rectangle.
CGRect CGRectIntegral(CGRect rect);

// x' = a x + c y + tx, y' = b x + d y + ty
struct CGAffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline constexpr CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty) {
  return {a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty);
CGAffineTransform CGAffineTransformMakeScale(double sx, double sy);
// Rotation by `angle` radians; positive turns x towards y (clockwise on screen).
CGAffineTransform CGAffineTransformMakeRotation(double angle);
bool CGAffineTransformIsIdentity(CGAffineTransform t);
// `t1` followed by `t2`.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
// The translation, scale or rotation applied before `t`.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, double tx, double ty);
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, double sx, double sy);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, double angle);
// The inverse; `t` itself when it cannot be inverted.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);
CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t);
CGSize CGSizeApplyAffineTransform(CGSize size, CGAffineTransform t);
// The bounding box of the transformed corners.
CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t);

// "{x, y}", "{w, h}", "{{x, y}, {w, h}}", "[a, b, c, d, tx, ty]", numbers in
// their shortest exact form.
std::string NSStringFromCGPoint(CGPoint point);
// A number alone in the same form.
std::string CGFloatDescription(double value);
std::string NSStringFromCGSize(CGSize size);
std::string NSStringFromCGRect(CGRect rect);
std::string NSStringFromCGAffineTransform(CGAffineTransform t);
// Parses the forms above; zero values for text that is not one.
CGPoint CGPointFromString(const std::string& text);
CGSize CGSizeFromString(const std::string& text);
CGRect CGRectFromString(const std::string& text);
