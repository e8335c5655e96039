#pragma once

#include <vector>

#include "platform/uikit/CALayer.h"

inline constexpr const char* kCAGradientLayerAxial = "axial";

// A layer filled with an axial gradient over its bounds: colours at locations
// (spread evenly when none are given) along the line from startPoint to
// endPoint, both in the unit square of the bounds. Beyond the ends the end
// colours continue.
class CAGradientLayer : public CALayer {
 public:
  static Ref<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

  const std::vector<CGColor>& colors() const { return colors_; }
  void setColors(std::vector<CGColor> colors) { noteChange(); colors_ = std::move(colors); }
  // Ignored unless there is one per colour.
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations) { noteChange(); locations_ = std::move(locations); }
  CGPoint startPoint() const { return startPoint_; }
  void setStartPoint(CGPoint point) { noteChange(); startPoint_ = point; }
  CGPoint endPoint() const { return endPoint_; }
  void setEndPoint(CGPoint point) { noteChange(); endPoint_ = point; }
  // Only the axial kind is drawn.
  const std::string& type() const { return type_; }
  void setType(std::string type) { noteChange(); type_ = std::move(type); }

  CAAnimationValue valueForAnimationKeyPath(const std::string& keyPath) const override;
  bool setValueForAnimationKeyPath(const std::string& keyPath, const CAAnimationValue& value) override;

 protected:
  Ref<CALayer> makePresentationCopy() const override;
  void drawOwnContent(CGContext& context) override;

 private:
  std::vector<CGColor> colors_;
  std::vector<double> locations_;
  CGPoint startPoint_{0.5, 0};
  CGPoint endPoint_{0.5, 1};
  std::string type_ = kCAGradientLayerAxial;
};
