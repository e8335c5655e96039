#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrix::graphics {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

enum class PathSegmentKind : uint8_t { None = 0, Line = 1, Quadratic = 2, Cubic = 3 };

enum class FillRule : uint32_t { NonZero = 0, EvenOdd = 1 };

// The engine's vector outline: contours of straight, quadratic and cubic
// segments in pixels, y pointing up, with one fill rule for the whole path.
// A contour comes into being with its first segment. Used by one thread at a
// time.
class Path {
 public:
  Path() = default;
  virtual ~Path() = default;
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // Ends the current contour and moves the pen.
  void move_to(double x, double y);
  void line_to(double x, double y);
  // The end point comes first, then the control point.
  void quad_to(double x, double y, double cx, double cy);
  void cubic_to(double x, double y, double c1x, double c1y, double c2x, double c2y);
  // Closes the current contour: the pen goes back to its first point.
  void close();
  // Ends the current contour and trims every array to its size, for paths
  // that are kept.
  void shrink_to_fit();

  size_t contour_count() const { return contours_.size(); }
  bool is_contour_closed(size_t contour) const;
  size_t segment_count(size_t contour) const;
  // Kind of segment `index` of a contour (None when out of range); copies the
  // start to p0, the end to p1 and the control points to p2 and p3.
  PathSegmentKind segment(size_t contour, size_t index, Point* p0, Point* p1, Point* p2, Point* p3) const;

  Point pen() const { return pen_; }

  // Filled by the producers directly.
  FillRule fill_rule = FillRule::NonZero;

 private:
  struct Segment {
    PathSegmentKind kind;
    Point points[4];  // start, end, then the control points of the kind
  };
  struct Contour {
    std::vector<Segment> segments;
    bool closed = false;
  };

  void append(const Segment& segment);
  void end_contour();

  std::vector<Contour> contours_;
  bool hasCurrentContour_ = false;
  Point pen_;
};

}  // namespace veltrix::graphics
