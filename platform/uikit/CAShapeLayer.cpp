/*
 * Draws a path as a fill followed by a stroke, and lets animations read and write the values
 * behind both. A partial stroke is cut from a flattened copy of the path by walking its length.
 * The animation accessors handle this class's own keys and pass other keys to CALayer.
 */
#include "platform/uikit/CAShapeLayer.h"

#include <cmath>

namespace {

// The stretch of the flattened path between two fractions of its length.
CGPath partOfPath(const CGPath& path, double start, double end) {
  // Flattening turns curves into short straight segments, so length can be summed and cut
  // linearly.
  std::vector<std::vector<CGPoint>> polylines = path.flattened(0.05);
  double total = 0;
  for (const auto& line : polylines) {
    for (size_t i = 1; i < line.size(); ++i) total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  }
  // The fractions cover the total length of all subpaths together, so a cut can begin in one
  // subpath and end in another.
  double from = start * total, to = end * total, walked = 0;
  CGPath part;
  for (const auto& line : polylines) {
    // Reset for each polyline, so no line is drawn across the gap between two subpaths.
    bool drawing = false;
    for (size_t i = 1; i < line.size(); ++i) {
      CGPoint a = line[i - 1], b = line[i];
      double length = std::hypot(b.x - a.x, b.y - a.y);
      // Clips the wanted stretch to this segment. With from = 25 and a segment covering 20 to 30,
      // s is 25 and e is 30, so drawing starts at its midpoint.
      double s = std::max(from, walked), e = std::min(to, walked + length);
      if (length > 0 && e > s) {
        auto at = [&](double d) { double f = (d - walked) / length; return CGPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; };
        // Moving only at the start of a run keeps consecutive segments connected, so they get line
        // joins rather than caps.
        if (!drawing) part.moveToPoint(at(s));
        part.addLineToPoint(at(e));
        drawing = true;
      } else {
        drawing = false;
      }
      walked += length;
    }
  }
  return part;
}

}  // namespace

Ref<CAShapeLayer> CAShapeLayer::layer() { return std::make_shared<CAShapeLayer>(); }

bool CAShapeLayer::containsPoint(CGPoint point) const {
  // Only the filled area counts, whatever the stroke or fill colour; without a path no point is
  // inside.
  return path_ && path_->containsPoint(point, fillRule_ == kCAFillRuleEvenOdd);
}

Ref<CALayer> CAShapeLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CAShapeLayer>();
  copyPropertiesTo(*copy);
  copy->path_ = path_;
  copy->fillColor_ = fillColor_;
  copy->strokeColor_ = strokeColor_;
  copy->fillRule_ = fillRule_;
  copy->lineWidth_ = lineWidth_;
  copy->strokeStart_ = strokeStart_;
  copy->strokeEnd_ = strokeEnd_;
  copy->lineDashPattern_ = lineDashPattern_;
  copy->lineCap_ = lineCap_;
  copy->lineJoin_ = lineJoin_;
  return copy;
}

void CAShapeLayer::drawOwnContent(CGContext& context) {
  if (!path_ || path_->isEmpty()) return;
  if (fillColor_ && fillColor_->alpha > 0) {
    context.setFillColor(*fillColor_);
    context.beginPath();
    context.addPath(*path_);
    if (fillRule_ == kCAFillRuleEvenOdd) context.eoFillPath();
    else context.fillPath();
  }
  // An empty or reversed range, such as start 0.8 with end 0.3, strokes nothing.
  if (strokeColor_ && strokeColor_->alpha > 0 && lineWidth_ > 0 && strokeEnd_ > strokeStart_) {
    context.saveGState();
    context.setStrokeColor(*strokeColor_);
    context.setLineWidth(lineWidth_);
    context.setLineCap(lineCap_);
    context.setLineJoin(lineJoin_);
    if (!lineDashPattern_.empty()) context.setLineDash(0, lineDashPattern_);
    context.beginPath();
    // The full range strokes the original path, which keeps its curves and skips the flattening.
    context.addPath(strokeStart_ <= 0 && strokeEnd_ >= 1 ? *path_ : partOfPath(*path_, strokeStart_, strokeEnd_));
    context.strokePath();
    context.restoreGState();
  }
}

CAAnimationValue CAShapeLayer::valueForAnimationKeyPath(const std::string& k) const {
  if (k == "strokeStart") return strokeStart_;
  if (k == "strokeEnd") return strokeEnd_;
  if (k == "lineWidth") return lineWidth_;
  // An unset colour reads as clear, so the caller still receives a colour value.
  if (k == "fillColor") return fillColor_.value_or(CGColor::clear());
  if (k == "strokeColor") return strokeColor_.value_or(CGColor::clear());
  return CALayer::valueForAnimationKeyPath(k);
}

bool CAShapeLayer::setValueForAnimationKeyPath(const std::string& k, const CAAnimationValue& v) {
  const double* number = std::get_if<double>(&v);
  const CGColor* color = std::get_if<CGColor>(&v);
  // The setters clamp, so an animated value of 1.2 is stored as 1. A known key with the wrong
  // value type falls through to CALayer.
  if (k == "strokeStart" && number) setStrokeStart(*number);
  else if (k == "strokeEnd" && number) setStrokeEnd(*number);
  else if (k == "lineWidth" && number) lineWidth_ = *number;
  else if (k == "fillColor" && color) fillColor_ = *color;
  else if (k == "strokeColor" && color) strokeColor_ = *color;
  else return CALayer::setValueForAnimationKeyPath(k, v);
  return true;
}
