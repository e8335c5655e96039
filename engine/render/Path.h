#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix::graphics {

class PathSegmentPool;
class PathContourPool;

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// x, y is the lower-left corner (y grows upward).
struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool operator==(const Rect&) const = default;
};

enum class PathSegmentKind : uint8_t { None = 0, Line = 1, Quadratic = 2, Cubic = 3 };

enum class FillRule : uint32_t { NonZero = 0, EvenOdd = 1 };

// tan(22.5°) and the nearest double to sqrt(1/2) as the octant table stores it:
// the quarter-circle control points of rounded corners sit r·kArcTangent from
// the corner's ends.
inline constexpr double kArcTangent = 0.4142135623730951;
inline constexpr double kArcDiagonal = 0.707106781186548;

// The engine's vector outline: contours of straight, quadratic and cubic
// segments in pixels, y pointing up, with one fill rule for the whole path.
// A contour comes into being with its first segment. Segment and contour
// records come from shared pools, since glyphs make paths by the thousand.
// Used by one thread at a time; the pools are shared.
class Path {
 public:
  // Null pools mean the default ones.
  explicit Path(PathSegmentPool* segments = nullptr, PathContourPool* contours = nullptr);
  virtual ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // Ends the current contour and moves the pen.
  void move_to(double x, double y);
  void line_to(double x, double y);
  // The end point comes first, then the control point.
  void quad_to(double x, double y, double cx, double cy);
  void cubic_to(double x, double y, double c1x, double c1y, double c2x, double c2y);
  // Closes the current contour: the pen goes back to its first point. No
  // segment is added; the closed flag stands for the edge back.
  void close();
  // Ends the current contour and trims every array to its size, for paths
  // that are kept.
  void shrink_to_fit();

  // One closed contour of three lines from (x, y) round the rectangle.
  void add_rect(const Rect& rect);
  // One closed contour with quarter-circle corners: r1 top left, r2 top right,
  // r3 bottom right, r4 bottom left, each clamped to half the shorter side.
  void add_rounded_rect(const Rect& rect, double r1, double r2, double r3, double r4);
  // Arc of radius r round the centre from unit direction u to unit direction
  // v: a line to its start, then quadratics of at most 45° each.
  void add_arc(Point u, Point centre, Point v, double r, bool clockwise);

  size_t contour_count() const { return contourCount_; }
  bool is_contour_closed(size_t contour) const;
  size_t segment_count(size_t contour) const;
  // Kind of segment `index` of a contour (None when out of range); copies the
  // start to p0, the end to p1 and the control points to p2 and p3.
  PathSegmentKind segment(size_t contour, size_t index, Point* p0, Point* p1, Point* p2, Point* p3) const;
  // Whole-pixel box round every point, control points included. Meaningless
  // without contours.
  Rect bounds() const;

  Point pen() const { return pen_; }

  // Filled by the producers directly.
  FillRule fill_rule = FillRule::NonZero;

  // Room of the contour array and of the open contour's segment array.
  size_t contour_capacity() const { return contourCapacity_; }
  size_t current_segment_capacity() const { return currentSegmentCapacity_; }

 private:
  struct Contour {
    uintptr_t* segments;  // handles: record address | kind
    uint64_t count;
  };

  static Contour* contour_of(uintptr_t handle) { return reinterpret_cast<Contour*>(handle & ~uintptr_t{1}); }
  static const Point* points_of(uintptr_t segment) { return reinterpret_cast<const Point*>(segment & ~uintptr_t{3}); }
  void append(PathSegmentKind kind, const Point* points, int count);
  void end_contour();

  PathSegmentPool* segmentPool_;
  PathContourPool* contourPool_;
  uintptr_t* contours_ = nullptr;  // handles: record address | closed bit
  size_t contourCount_ = 0;
  size_t contourCapacity_ = 0;
  Point pen_;
  uintptr_t current_ = 0;
  size_t currentSegmentCapacity_ = 0;
};

}  // namespace veltrix::graphics
