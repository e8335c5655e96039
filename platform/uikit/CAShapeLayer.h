/*
 * Declares a layer that keeps a path with its fill and stroke settings and draws them in
 * drawOwnContent. Each setter calls noteChange before it stores the new value. Animations reach
 * some of the same fields by key path, and makePresentationCopy carries the fields over to a fresh
 * layer.
 */
#pragma once

#include <optional>

#include "platform/uikit/CALayer.h"

// Rules are compared as strings, and any value other than even-odd fills as non-zero.
inline constexpr const char* kCAFillRuleNonZero = "non-zero";
inline constexpr const char* kCAFillRuleEvenOdd = "even-odd";

// A layer that fills and strokes a path above its contents and below its sublayers.
class CAShapeLayer : public CALayer {
 public:
  static Ref<CAShapeLayer> layer();

  const std::optional<CGPath>& path() const { return path_; }
  // With nullopt or an empty path neither fill nor stroke is drawn.
  void setPath(std::optional<CGPath> path) { noteChange(); path_ = std::move(path); }
  // Opaque black unless set; nullopt fills nothing.
  std::optional<CGColor> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<CGColor> color) { noteChange(); fillColor_ = color; }
  // No stroke unless set.
  std::optional<CGColor> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<CGColor> color) { noteChange(); strokeColor_ = color; }
  const std::string& fillRule() const { return fillRule_; }
  void setFillRule(std::string rule) { noteChange(); fillRule_ = std::move(rule); }
  double lineWidth() const { return lineWidth_; }
  // Stored unclamped; a width of zero or less draws no stroke.
  void setLineWidth(double width) { noteChange(); lineWidth_ = width; }
  // The part of the path stroked, as fractions of its length.
  double strokeStart() const { return strokeStart_; }
  // Clamped on its own and not checked against strokeEnd, so the two can be set in either order.
  void setStrokeStart(double s) { noteChange(); strokeStart_ = std::clamp(s, 0.0, 1.0); }
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double e) { noteChange(); strokeEnd_ = std::clamp(e, 0.0, 1.0); }
  // An empty pattern gives a solid line.
  void setLineDashPattern(std::vector<double> pattern) { noteChange(); lineDashPattern_ = std::move(pattern); }
  void setLineCap(CGLineCap cap) { noteChange(); lineCap_ = cap; }
  void setLineJoin(CGLineJoin join) { noteChange(); lineJoin_ = join; }

  // Inside the path by its fill rule.
  bool containsPoint(CGPoint point) const override;
  CAAnimationValue valueForAnimationKeyPath(const std::string& keyPath) const override;
  // Returns true when a key of this class matches with the right value type; otherwise the result
  // is CALayer's.
  bool setValueForAnimationKeyPath(const std::string& keyPath, const CAAnimationValue& value) override;

 protected:
  Ref<CALayer> makePresentationCopy() const override;
  void drawOwnContent(CGContext& context) override;

 private:
  // Fields from here on are copied one by one in makePresentationCopy, so a new one must be added
  // there too.
  std::optional<CGPath> path_;
  std::optional<CGColor> fillColor_ = CGColor{0, 0, 0, 1};
  std::optional<CGColor> strokeColor_;
  std::string fillRule_ = kCAFillRuleNonZero;
  double lineWidth_ = 1;
  // The defaults 0 and 1 select the whole path, which is then stroked without being cut.
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
  std::vector<double> lineDashPattern_;
  CGLineCap lineCap_ = kCGLineCapButt;
  CGLineJoin lineJoin_ = kCGLineJoinMiter;
};
