/*
 * Records drawing calls as a list of elements and answers geometric questions about them. Shapes
 * are built from the move, line, curve and close calls, which keep the current point and the
 * subpath start in step with the list. Those calls put a move before any other element, and
 * flattened relies on it when it appends to the last polygon. containsPoint tests the flattened
 * polygons, whereas boundingBox and hash read the stored points directly.
 */
#include "platform/graphics/CGPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Loops over an element's points stop at this count, so unused slots play no part in equality,
// hashing, bounds or transforms.
int pointCount(CGPathElementType type) {
  switch (type) {
    case CGPathElementType::MoveToPoint:
    case CGPathElementType::AddLineToPoint:
      return 1;
    case CGPathElementType::AddQuadCurveToPoint:
      return 2;
    case CGPathElementType::AddCurveToPoint:
      return 3;
    case CGPathElementType::CloseSubpath:
      return 0;
  }
  return 0;
}

// A cubic's control-point distance that best approximates a quarter circle.
constexpr double kQuarterKappa = 0.5522847498307936;

// Pieces for a curve whose control polygon spans `length`, within `tolerance`.
int flatteningSteps(double length, double tolerance) {
  // The error of a chord falls with the square of the number of pieces, hence the root: length 100
  // at tolerance 0.25 gives 20. At least one piece is made, so even a curve of no length yields
  // its end point.
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(length / tolerance))), 1, 256);
}

double distance(CGPoint a, CGPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

bool CGPathElement::operator==(const CGPathElement& other) const {
  if (type != other.type) return false;
  for (int i = 0; i < pointCount(type); ++i) {
    if (!(points[i] == other.points[i])) return false;
  }
  return true;
}

void CGPath::moveToPoint(CGPoint point) {
  elements_.push_back({CGPathElementType::MoveToPoint, {point}});
  // The start is kept apart from the current point so that closeSubpath can return to it.
  current_ = subpathStart_ = point;
  hasCurrentPoint_ = true;
}

void CGPath::addLineToPoint(CGPoint point) {
  // With no current point there is nothing to draw from, so the line only begins a subpath at its
  // end.
  if (!hasCurrentPoint_) return moveToPoint(point);
  elements_.push_back({CGPathElementType::AddLineToPoint, {point}});
  current_ = point;
}

void CGPath::addQuadCurveToPoint(CGPoint control, CGPoint end) {
  // A curve without a current point begins at its own first control point and is still added.
  if (!hasCurrentPoint_) moveToPoint(control);
  elements_.push_back({CGPathElementType::AddQuadCurveToPoint, {control, end}});
  current_ = end;
}

void CGPath::addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end) {
  if (!hasCurrentPoint_) moveToPoint(control1);
  elements_.push_back({CGPathElementType::AddCurveToPoint, {control1, control2, end}});
  current_ = end;
}

void CGPath::closeSubpath() {
  if (!hasCurrentPoint_) return;
  elements_.push_back({CGPathElementType::CloseSubpath, {}});
  // A current point remains after closing, so a line added next continues from the subpath's start
  // without a new move element.
  current_ = subpathStart_;
}

void CGPath::addRect(CGRect rect) {
  // Negative sides are turned round first, so x 10 with width -4 spans 6 to 10 and the corners are
  // visited in the same direction as for any other rectangle.
  rect = CGRectStandardize(rect);
  double x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
  moveToPoint({x0, y0});
  addLineToPoint({x1, y0});
  addLineToPoint({x1, y1});
  addLineToPoint({x0, y1});
  closeSubpath();
}

void CGPath::addEllipseInRect(CGRect rect) {
  rect = CGRectStandardize(rect);
  double rx = rect.size.width / 2, ry = rect.size.height / 2;
  double cx = rect.origin.x + rx, cy = rect.origin.y + ry;
  // Each quarter is one cubic whose handles run along the tangents: a radius of 10 gives handles
  // 5.52 long. The outline starts at the rightmost point and moves towards larger y.
  double kx = rx * kQuarterKappa, ky = ry * kQuarterKappa;
  moveToPoint({cx + rx, cy});
  addCurveToPoint({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  addCurveToPoint({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  addCurveToPoint({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  addCurveToPoint({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  closeSubpath();
}

void CGPath::addRoundedRect(CGRect rect, double cornerWidth, double cornerHeight) {
  addRoundedRect(rect, UIRectCornerAllCorners, {cornerWidth, cornerHeight});
}

void CGPath::addRoundedRect(CGRect rect, UIRectCorner corners, CGSize radii) {
  rect = CGRectStandardize(rect);
  // Each radius is limited by its own side: radii of 30 by 30 in a 100 by 20 rectangle become 30
  // by 10. Negative radii become 0.
  double rx = std::clamp(radii.width, 0.0, rect.size.width / 2);
  double ry = std::clamp(radii.height, 0.0, rect.size.height / 2);
  double x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
  auto radiusAt = [&](UIRectCorner corner) { return (corners & corner) ? CGSize{rx, ry} : CGSize{0, 0}; };
  CGSize tl = radiusAt(UIRectCornerTopLeft), tr = radiusAt(UIRectCornerTopRight);
  CGSize br = radiusAt(UIRectCornerBottomRight), bl = radiusAt(UIRectCornerBottomLeft);
  // Corner curves measure their control points from the corner, hence 1 - k: at radius 10 the
  // curve begins 10 before the corner and its handle ends 4.48 before it.
  double k = kQuarterKappa;
  moveToPoint({x0 + tl.width, y0});
  addLineToPoint({x1 - tr.width, y0});
  // A square corner has zero size here, so the neighbouring lines meet at the corner itself and no
  // curve is needed.
  if (tr.width > 0 && tr.height > 0)
    addCurveToPoint({x1 - tr.width * (1 - k), y0}, {x1, y0 + tr.height * (1 - k)}, {x1, y0 + tr.height});
  addLineToPoint({x1, y1 - br.height});
  if (br.width > 0 && br.height > 0)
    addCurveToPoint({x1, y1 - br.height * (1 - k)}, {x1 - br.width * (1 - k), y1}, {x1 - br.width, y1});
  addLineToPoint({x0 + bl.width, y1});
  if (bl.width > 0 && bl.height > 0)
    addCurveToPoint({x0 + bl.width * (1 - k), y1}, {x0, y1 - bl.height * (1 - k)}, {x0, y1 - bl.height});
  addLineToPoint({x0, y0 + tl.height});
  if (tl.width > 0 && tl.height > 0)
    addCurveToPoint({x0, y0 + tl.height * (1 - k)}, {x0 + tl.width * (1 - k), y0}, {x0 + tl.width, y0});
  closeSubpath();
}

void CGPath::addArc(CGPoint center, double radius, double startAngle, double endAngle, bool clockwise) {
  // "Clockwise" is meant on a y-up page; on our y-down page it turns the other way.
  double sweep = endAngle - startAngle;
  const double twoPi = 2 * M_PI;
  if (clockwise) {
    // fmod drops whole turns and the subtraction makes the sweep negative: from 0 to a quarter
    // turn becomes minus three quarters. A full positive turn becomes a full negative one.
    if (sweep > 0) sweep = std::fmod(sweep, twoPi) - twoPi;
    if (sweep < -twoPi) sweep = -twoPi;
  } else {
    // fmod keeps the sign of its first argument, so minus a quarter turn becomes plus three
    // quarters.
    if (sweep < 0) sweep = twoPi + std::fmod(sweep, twoPi);
    if (sweep > twoPi) sweep = twoPi;
  }
  CGPoint start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
  // An arc added to a path already under way is joined to it by a straight line.
  if (hasCurrentPoint_) addLineToPoint(start);
  else moveToPoint(start);
  // No piece spans more than about a quarter turn, where one cubic fits closely. The small
  // allowance keeps rounding from adding a fifth piece to a full circle; a sweep of zero still
  // makes one.
  int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
  double step = sweep / pieces;
  double a = startAngle;
  for (int i = 0; i < pieces; ++i) {
    double b = a + step;
    // The handle length for a unit circle: a quarter turn gives 0.5523, matching kQuarterKappa. It
    // is negative for a negative sweep, which turns both handles to face the direction of travel.
    double h = 4.0 / 3.0 * std::tan((b - a) / 4);
    CGPoint p0{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    CGPoint p3{center.x + radius * std::cos(b), center.y + radius * std::sin(b)};
    CGPoint c1{p0.x - h * radius * std::sin(a), p0.y + h * radius * std::cos(a)};
    CGPoint c2{p3.x + h * radius * std::sin(b), p3.y - h * radius * std::cos(b)};
    addCurveToPoint(c1, c2, p3);
    a = b;
  }
}

// Replays the elements through the ordinary calls, so the current point and subpath start follow
// along. Moving only the control points is exact, since an affine map of a Bézier curve is the
// curve of the mapped points.
void CGPath::addPath(const CGPath& other, const CGAffineTransform& transform) {
  for (const CGPathElement& e : other.elements_) {
    CGPoint p[3];
    for (int i = 0; i < pointCount(e.type); ++i) p[i] = CGPointApplyAffineTransform(e.points[i], transform);
    switch (e.type) {
      case CGPathElementType::MoveToPoint: moveToPoint(p[0]); break;
      case CGPathElementType::AddLineToPoint: addLineToPoint(p[0]); break;
      case CGPathElementType::AddQuadCurveToPoint: addQuadCurveToPoint(p[0], p[1]); break;
      case CGPathElementType::AddCurveToPoint: addCurveToPoint(p[0], p[1], p[2]); break;
      case CGPathElementType::CloseSubpath: closeSubpath(); break;
    }
  }
}

CGPath CGPath::copyByTransforming(const CGAffineTransform& transform) const {
  CGPath copy;
  copy.addPath(*this, transform);
  return copy;
}

CGRect CGPath::boundingBox() const {
  CGRect box = CGRectNull;
  for (const CGPathElement& e : elements_) {
    // Control points count too, so the box can be larger than the drawn curve: from (0, 0) by
    // control (5, 10) to (10, 0) it is 10 high, though the curve reaches only 5. A path without
    // points gives CGRectNull.
    for (int i = 0; i < pointCount(e.type); ++i) box = CGRectUnion(box, {e.points[i], {0, 0}});
  }
  return box;
}

std::vector<std::vector<CGPoint>> CGPath::flattened(double tolerance) const {
  std::vector<std::vector<CGPoint>> polygons;
  CGPoint pen;
  for (const CGPathElement& e : elements_) {
    switch (e.type) {
      case CGPathElementType::MoveToPoint:
        polygons.push_back({e.points[0]});
        pen = e.points[0];
        break;
      case CGPathElementType::AddLineToPoint:
        polygons.back().push_back(e.points[0]);
        pen = e.points[0];
        break;
      case CGPathElementType::AddQuadCurveToPoint: {
        CGPoint c = e.points[0], end = e.points[1];
        int steps = flatteningSteps(distance(pen, c) + distance(c, end), tolerance);
        // Counting starts at 1 because the pen's position is already in the polygon. The pen moves
        // only after the loop, as each step needs the curve's start.
        for (int i = 1; i <= steps; ++i) {
          double t = double(i) / steps, u = 1 - t;
          polygons.back().push_back({u * u * pen.x + 2 * u * t * c.x + t * t * end.x,
                                     u * u * pen.y + 2 * u * t * c.y + t * t * end.y});
        }
        pen = end;
        break;
      }
      case CGPathElementType::AddCurveToPoint: {
        CGPoint c1 = e.points[0], c2 = e.points[1], end = e.points[2];
        int steps = flatteningSteps(distance(pen, c1) + distance(c1, c2) + distance(c2, end), tolerance);
        for (int i = 1; i <= steps; ++i) {
          double t = double(i) / steps, u = 1 - t;
          double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          polygons.back().push_back({w0 * pen.x + w1 * c1.x + w2 * c2.x + w3 * end.x,
                                     w0 * pen.y + w1 * c1.y + w2 * c2.y + w3 * end.y});
        }
        pen = end;
        break;
      }
      case CGPathElementType::CloseSubpath:
        // Repeating the first point draws the closing edge. No polygon is begun here, so lines
        // following a close join the same one.
        polygons.back().push_back(polygons.back().front());
        pen = polygons.back().front();
        break;
    }
  }
  return polygons;
}

// Follows a ray from the point towards larger x and tallies the edges it crosses.
bool CGPath::containsPoint(CGPoint point, bool evenOdd) const {
  int winding = 0, crossings = 0;
  for (const std::vector<CGPoint>& polygon : flattened()) {
    size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
      // The last point is joined to the first, so open subpaths are tested as if closed. Where the
      // start was already repeated, this edge has no length and is skipped below.
      CGPoint a = polygon[i], b = polygon[(i + 1) % n];
      // Half-open in y so a vertex on the ray is counted once.
      bool upward = a.y <= point.y && b.y > point.y;
      bool downward = b.y <= point.y && a.y > point.y;
      if (!upward && !downward) continue;
      // Horizontal edges were skipped above, so the divisor is not zero. The edge from (0, 0) to
      // (10, 10) is met at x = 4 when the point's y is 4.
      double x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
      // A crossing at the point itself is not counted, so a rectangle's left edge is inside and
      // its right edge outside, matching CGRect.
      if (x <= point.x) continue;
      ++crossings;
      winding += upward ? 1 : -1;
    }
  }
  // Inside two nested squares drawn the same way the winding is 2 but so are the crossings: filled
  // by the winding rule, a hole by even-odd.
  return evenOdd ? (crossings % 2) == 1 : winding != 0;
}

size_t CGPath::hash() const {
  size_t h = elements_.size();
  // Mixing in the running value makes the result depend on the order of elements as well as their
  // contents.
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  for (const CGPathElement& e : elements_) {
    mix(static_cast<size_t>(e.type));
    for (int i = 0; i < pointCount(e.type); ++i) {
      // +0.0 and -0.0 compare equal, so they must hash equal.
      mix(std::hash<double>{}(e.points[i].x + 0.0));
      mix(std::hash<double>{}(e.points[i].y + 0.0));
    }
  }
  return h;
}
