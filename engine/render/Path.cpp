/*
 * Builds outlines from pooled segment records and answers queries about them. The drawing calls
 * hand the pen and their new points to append(), which opens a contour if none is open, stores the
 * segment and moves the pen to its end. Rectangles, rounded corners and arcs are composed of those
 * same calls and so follow the same pen rules. A contour stays open until a move, a close or a
 * trim ends it.
 */
#include "engine/render/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/render/PathPool.h"

namespace veltrix::graphics {

namespace {

template <typename T>
T* grow(T* array, size_t count, size_t capacity) {
  T* grown = static_cast<T*>(std::realloc(array, capacity * sizeof(T)));
  // With capacity 0 a null result is no failure, because realloc may free the block and return
  // null.
  if (grown == nullptr && capacity != 0) throw std::bad_alloc();
  (void)count;
  return grown;
}

}  // namespace

Path::Path(PathSegmentPool* segments, PathContourPool* contours)
    : segmentPool_(segments ? segments : PathSegmentPool::default_pool()),
      contourPool_(contours ? contours : PathContourPool::default_pool()) {}

Path::~Path() {
  for (size_t i = 0; i < contourCount_; ++i) {
    Contour* contour = contour_of(contours_[i]);
    for (uint64_t j = 0; j < contour->count; ++j) {
      const uintptr_t handle = contour->segments[j];
      // The low two bits tell the pool which kind of record comes back; the rest is its address.
      segmentPool_->release(unsigned(handle & 3), reinterpret_cast<void*>(handle & ~uintptr_t{3}));
    }
    std::free(contour->segments);
    contourPool_->release(contour);
  }
  std::free(contours_);
}

void Path::move_to(double x, double y) {
  end_contour();
  pen_ = {x, y};
}

void Path::line_to(double x, double y) {
  // Records hold the start, the end, then any control points. append() takes points[1] as the new
  // pen, so this order matters.
  const Point points[2] = {pen_, {x, y}};
  append(PathSegmentKind::Line, points, 2);
}

void Path::quad_to(double x, double y, double cx, double cy) {
  const Point points[3] = {pen_, {x, y}, {cx, cy}};
  append(PathSegmentKind::Quadratic, points, 3);
}

void Path::cubic_to(double x, double y, double c1x, double c1y, double c2x, double c2y) {
  const Point points[4] = {pen_, {x, y}, {c1x, c1y}, {c2x, c2y}};
  append(PathSegmentKind::Cubic, points, 4);
}

void Path::close() {
  if (current_ == 0) return;
  Contour* contour = contour_of(current_);
  // An open contour has at least one segment, because append() creates it only to put one in.
  const uintptr_t first = contour->segments[0];
  if ((first & 3) == 0) __builtin_trap();  // kinds are written here alone
  pen_ = points_of(first)[0];
  // The open contour is the last in the array. Its record's low address bit is free for the flag,
  // and contour_of() masks it off.
  contours_[contourCount_ - 1] |= 1;
  end_contour();
}

void Path::shrink_to_fit() {
  end_contour();
  if (contourCapacity_ != contourCount_) {
    contours_ = grow(contours_, contourCount_, contourCount_);
    contourCapacity_ = contourCount_;
  }
}

void Path::append(PathSegmentKind kind, const Point* points, int count) {
  auto* record = static_cast<Point*>(segmentPool_->allocate(unsigned(kind)));
  if (record == nullptr) throw std::bad_alloc();
  std::copy(points, points + count, record);
  pen_ = points[1];
  if (current_ == 0) {
    if (contourCount_ == contourCapacity_) {
      // The capacity runs 2, 4, 6, 8, 12, 18, staying even.
      contourCapacity_ += std::max<size_t>(2, contourCapacity_ / 2 & ~size_t{1});
      contours_ = grow(contours_, contourCount_, contourCapacity_);
    }
    auto* contour = static_cast<Contour*>(contourPool_->allocate());
    if (contour == nullptr) throw std::bad_alloc();
    *contour = {nullptr, 0};
    current_ = reinterpret_cast<uintptr_t>(contour);
    contours_[contourCount_++] = current_;
    currentSegmentCapacity_ = 0;
  }
  Contour* contour = contour_of(current_);
  // A new contour starts with capacity 0, so its first segment allocates the array. The room then
  // runs 4, 8, 12, 16, 24, 36.
  if (contour->count == currentSegmentCapacity_) {
    // Steps of 4 as long as contours are glyph-sized; half again beyond, so
    // that a contour of a million segments is not copied a quarter million times.
    currentSegmentCapacity_ += std::max<size_t>(4, currentSegmentCapacity_ / 2 & ~size_t{3});
    contour->segments = grow(contour->segments, contour->count, currentSegmentCapacity_);
  }
  contour->segments[contour->count++] = reinterpret_cast<uintptr_t>(record) | uintptr_t(kind);
}

// The pen is left alone, so a segment added next without a move starts a new contour where the
// last one stopped.
void Path::end_contour() {
  if (current_ == 0) return;
  // Only the open contour keeps spare room; cached glyph paths carry none.
  Contour* contour = contour_of(current_);
  if (currentSegmentCapacity_ != contour->count) contour->segments = grow(contour->segments, contour->count, contour->count);
  current_ = 0;
  currentSegmentCapacity_ = 0;
}

bool Path::is_contour_closed(size_t contour) const { return contour < contourCount_ && (contours_[contour] & 1); }

size_t Path::segment_count(size_t contour) const {
  return contour < contourCount_ ? contour_of(contours_[contour])->count : 0;
}

PathSegmentKind Path::segment(size_t contour, size_t index, Point* p0, Point* p1, Point* p2, Point* p3) const {
  if (contour >= contourCount_) return PathSegmentKind::None;
  const Contour* record = contour_of(contours_[contour]);
  if (index >= record->count) return PathSegmentKind::None;
  const uintptr_t handle = record->segments[index];
  const auto kind = PathSegmentKind(handle & 3);
  const Point* points = points_of(handle);
  if (p0) *p0 = points[0];
  if (p1) *p1 = points[1];
  // Outputs the kind has no point for are left untouched, p2 for a line and p3 for anything but a
  // cubic.
  if (kind != PathSegmentKind::Line && p2) *p2 = points[2];
  if (kind == PathSegmentKind::Cubic && p3) *p3 = points[3];
  return kind;
}

Rect Path::bounds() const {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  auto include = [&](const Point& p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  };
  for (size_t i = 0; i < contourCount_; ++i) {
    const Contour* contour = contour_of(contours_[i]);
    for (uint64_t j = 0; j < contour->count; ++j) {
      const uintptr_t handle = contour->segments[j];
      const Point* points = points_of(handle);
      // Later segments start at the end of the one before, so only the first start point needs
      // including.
      if (j == 0) include(points[0]);
      const int count = int(handle & 3) + 1;  // end point plus the kind's control points
      for (int k = 1; k < count; ++k) include(points[k]);
    }
  }
  // Rounding goes outward: x from 1.2 to 3.5 gives x 1 and width 3.
  const double x = std::floor(minX), y = std::floor(minY);
  return {x, y, std::ceil(maxX) - x, std::ceil(maxY) - y};
}

void Path::add_rect(const Rect& rect) {
  move_to(rect.x, rect.y);
  line_to(rect.x + rect.w, rect.y);
  line_to(rect.x + rect.w, rect.y + rect.h);
  line_to(rect.x, rect.y + rect.h);
  close();
}

void Path::add_rounded_rect(const Rect& rect, double r1, double r2, double r3, double r4) {
  // In a 10 by 4 rectangle m is 2, so a radius of 5 becomes 2.
  const double m = std::min(rect.w / 2, rect.h / 2);
  r1 = std::min(m, r1);
  r2 = std::min(m, r2);
  r3 = std::min(m, r3);
  r4 = std::min(m, r4);
  const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  move_to(x, y + h - r1);
  // The pen already stands at the arc's start, so the line that add_arc() draws first has
  // practically no length. The same holds for the other corners.
  add_arc({-1, 0}, {x + r1, y + h - r1}, {0, 1}, r1, true);
  line_to(x + w - r2, y + h);
  add_arc({0, 1}, {x + w - r2, y + h - r2}, {1, 0}, r2, true);
  line_to(x + w, y + r3);
  add_arc({1, 0}, {x + w - r3, y + r3}, {0, -1}, r3, true);
  line_to(x + r4, y);
  add_arc({0, -1}, {x + r4, y + r4}, {-1, 0}, r4, true);
  close();
}

namespace {

constexpr double t = kArcTangent;
constexpr double s = kArcDiagonal;
// Even entries lie on the unit circle 45° apart, and odd ones are the control points between them.
// The first point is repeated at the end so that the last octant can read its end too.
constexpr Point kOctants[17] = {{1, 0},  {1, t},   {s, s},   {t, 1},   {0, 1},  {-t, 1},  {-s, s}, {-1, t}, {-1, 0},
                                {-1, -t}, {-s, -s}, {-t, -1}, {0, -1}, {t, -1}, {s, -s}, {1, -t}, {1, 0}};

// Whether n / d is a root strictly inside (0, 1); stores it.
bool accept_root(double n, double d, double* root) {
  if (n < 0) {
    n = -n;
    d = -d;
  }
  // With n made positive, n >= d rejects negative divisors and quotients of 1 or more before
  // dividing.
  if (d == 0 || n == 0 || n >= d) return false;
  const double r = n / d;
  if (!(r > 0)) return false;
  *root = r;
  return true;
}

// The single parameter in (0, 1) where a2 t² + a1 t + a0 = 0; false for none or two.
bool unit_quadratic_root(double a2, double a1, double a0, double* root) {
  double roots[2];
  int found = 0;
  if (a2 == 0) {
    found += accept_root(-a0, a1, &roots[found]);
  } else {
    const double d = a1 * a1 - 4 * a2 * a0;
    if (d < 0) return false;
    const double r = std::sqrt(d);
    // Taking the sign of a1 avoids subtracting nearly equal numbers. For 2t² - 3t + 1, q is 2 and
    // the roots are 2 / 2 = 1, rejected, and 1 / 2 = 0.5, kept.
    const double q = a1 >= 0 ? -(a1 + r) / 2 : -(a1 - r) / 2;
    found += accept_root(q, a2, &roots[found]);
    found += accept_root(a0, q, &roots[found]);
  }
  if (found == 1 || (found == 2 && roots[0] == roots[1])) {
    *root = roots[0];
    return true;
  }
  return false;
}

}  // namespace

void Path::add_arc(Point u, Point centre, Point v, double r, bool clockwise) {
  // x and y are the cosine and sine of the turn from u to v, so the work below can treat u as (1,
  // 0).
  double x = u.x * v.x + u.y * v.y;
  double y = u.x * v.y - u.y * v.x;
  Point points[19];
  int count = 0;
  // When v equals u, or the turn falls just short of a full circle, only the line to the start is
  // drawn.
  if (x > 0 && std::fabs(y) <= 1.0 / 4096 && (clockwise ? y >= 0 : y <= 0)) {
    points[count++] = {1, 0};
  } else {
    // Clockwise arcs are worked out as counterclockwise ones and mirrored back at the end.
    if (clockwise) y = -y;
    int octant;
    if (y == 0) {
      octant = 4;
    } else if (x == 0) {
      octant = y > 0 ? 2 : 6;
    } else {
      const bool sameSign = (x > 0) == (y > 0);
      // For (-0.8, 0.6) this gives 0 + 2 + 1 = 3, the octant from 135° to 180°.
      octant = (y < 0 ? 4 : 0) + (sameSign ? 0 : 2) + ((std::fabs(x) < std::fabs(y)) == sameSign ? 1 : 0);
    }
    for (int i = 0; i <= 2 * octant; ++i) points[count++] = kOctants[i];
    if (octant < 8) {
      const Point q0 = kOctants[2 * octant], q1 = kOctants[2 * octant + 1], q2 = kOctants[2 * octant + 2];
      // The coordinate of smaller size changes faster along the octant, so it fixes the cut more
      // precisely.
      const bool useX = std::fabs(x) < std::fabs(y);
      const double c0 = useX ? q0.x : q0.y, c1 = useX ? q1.x : q1.y, c2 = useX ? q2.x : q2.y;
      const double target = useX ? x : y;
      double root;
      if (unit_quadratic_root(c0 - 2 * c1 + c2, 2 * (c1 - c0), c0 - target, &root)) {
        // Cutting a quadratic at root puts the first part's control point that far along from q0
        // to q1. An arc ending exactly on an octant boundary finds no root and adds nothing.
        points[count++] = {q0.x + root * (q1.x - q0.x), q0.y + root * (q1.y - q0.y)};
        points[count++] = {x, y};
      } else if ((target > c1 && c0 < c2) || (target < c1 && c0 > c2)) {
        points[count++] = q1;
        points[count++] = {x, y};
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    Point p = points[i];
    if (clockwise) p.y = -p.y;
    // Multiplying by u as a complex number turns (1, 0) onto u; then the radius and centre are
    // applied.
    points[i] = {(p.x * u.x - p.y * u.y) * r + centre.x, (p.x * u.y + p.y * u.x) * r + centre.y};
  }
  line_to(points[0].x, points[0].y);
  // Points alternate control, end after the first, while quad_to() takes the end first.
  for (int k = 1; k + 1 < count; k += 2) quad_to(points[k + 1].x, points[k + 1].y, points[k].x, points[k].y);
}

}  // namespace veltrix::graphics
