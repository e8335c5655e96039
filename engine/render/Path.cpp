#include "engine/render/Path.h"

namespace veltrix::graphics {

void Path::move_to(double x, double y) {
  end_contour();
  pen_ = {x, y};
}

void Path::line_to(double x, double y) { append({PathSegmentKind::Line, {pen_, {x, y}, {}, {}}}); }

void Path::quad_to(double x, double y, double cx, double cy) {
  append({PathSegmentKind::Quadratic, {pen_, {x, y}, {cx, cy}, {}}});
}

void Path::cubic_to(double x, double y, double c1x, double c1y, double c2x, double c2y) {
  append({PathSegmentKind::Cubic, {pen_, {x, y}, {c1x, c1y}, {c2x, c2y}}});
}

void Path::close() {
  if (!hasCurrentContour_) return;
  Contour& contour = contours_.back();
  pen_ = contour.segments.front().points[0];
  contour.closed = true;
  end_contour();
}

void Path::shrink_to_fit() {
  end_contour();
  contours_.shrink_to_fit();
}

bool Path::is_contour_closed(size_t contour) const {
  return contour < contours_.size() && contours_[contour].closed;
}

size_t Path::segment_count(size_t contour) const {
  return contour < contours_.size() ? contours_[contour].segments.size() : 0;
}

PathSegmentKind Path::segment(size_t contour, size_t index, Point* p0, Point* p1, Point* p2, Point* p3) const {
  if (contour >= contours_.size() || index >= contours_[contour].segments.size()) return PathSegmentKind::None;
  const Segment& segment = contours_[contour].segments[index];
  if (p0) *p0 = segment.points[0];
  if (p1) *p1 = segment.points[1];
  if (segment.kind != PathSegmentKind::Line && p2) *p2 = segment.points[2];
  if (segment.kind == PathSegmentKind::Cubic && p3) *p3 = segment.points[3];
  return segment.kind;
}

void Path::append(const Segment& segment) {
  if (!hasCurrentContour_) {
    contours_.emplace_back();
    hasCurrentContour_ = true;
  }
  contours_.back().segments.push_back(segment);
  pen_ = segment.points[1];
}

void Path::end_contour() {
  if (!hasCurrentContour_) return;
  // Only the open contour keeps spare room; cached glyph paths carry none.
  contours_.back().segments.shrink_to_fit();
  hasCurrentContour_ = false;
}

}  // namespace veltrix::graphics
