#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/CGGeometry.h"

// Corners of a rectangle, for rounding some of them.
enum UIRectCorner : uint64_t {
  UIRectCornerTopLeft = 1 << 0,
  UIRectCornerTopRight = 1 << 1,
  UIRectCornerBottomLeft = 1 << 2,
  UIRectCornerBottomRight = 1 << 3,
  UIRectCornerAllCorners = ~0ull,
};

enum class CGPathElementType : uint8_t { MoveToPoint, AddLineToPoint, AddQuadCurveToPoint, AddCurveToPoint, CloseSubpath };

// One step of a path; `points` holds the control points, then the end point.
struct CGPathElement {
  CGPathElementType type;
  CGPoint points[3];
  bool operator==(const CGPathElement&) const;
};

// An outline of subpaths made of lines and Bézier curves. A value: copies are
// independent and equal paths compare and hash equal, so paths serve as map keys.
class CGPath {
 public:
  CGPath() = default;

  void moveToPoint(CGPoint point);
  // A line from the current point; starts a subpath at `point` when there is none.
  void addLineToPoint(CGPoint point);
  void addQuadCurveToPoint(CGPoint control, CGPoint end);
  void addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end);
  void closeSubpath();

  // Closed subpaths of their own.
  void addRect(CGRect rect);
  void addEllipseInRect(CGRect rect);
  // A rectangle whose corners are quarter ellipses of the radii (clamped to
  // half the sides); zero radii give a plain rectangle.
  void addRoundedRect(CGRect rect, double cornerWidth, double cornerHeight);
  // The same with only the corners in `corners` rounded, by `radii`.
  void addRoundedRect(CGRect rect, UIRectCorner corners, CGSize radii);
  // An arc of the circle from angle `start` to `end` (radians, positive towards
  // +y); joined to the current point by a line when there is one.
  void addArc(CGPoint center, double radius, double startAngle, double endAngle, bool clockwise);
  void addPath(const CGPath& other, const CGAffineTransform& transform = CGAffineTransformIdentity);

  // A copy with every point transformed.
  CGPath copyByTransforming(const CGAffineTransform& transform) const;

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<CGPathElement>& elements() const { return elements_; }
  CGPoint currentPoint() const { return current_; }
  // The bounds of every point, control points included; null when empty.
  CGRect boundingBox() const;
  // Whether filling the path would paint the point; open subpaths count as closed.
  bool containsPoint(CGPoint point, bool evenOdd = false) const;
  // Straight-line approximations of the subpaths (closed ones end at their start),
  // curves flattened to within `tolerance`.
  std::vector<std::vector<CGPoint>> flattened(double tolerance = 0.1) const;

  bool operator==(const CGPath& other) const { return elements_ == other.elements_; }
  size_t hash() const;

 private:
  std::vector<CGPathElement> elements_;
  CGPoint current_;
  CGPoint subpathStart_;
  bool hasCurrentPoint_ = false;
};

template <>
struct std::hash<CGPath> {
  size_t operator()(const CGPath& path) const { return path.hash(); }
};
