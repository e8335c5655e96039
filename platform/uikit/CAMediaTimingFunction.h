#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

inline constexpr const char* kCAMediaTimingFunctionLinear = "linear";
inline constexpr const char* kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kCAMediaTimingFunctionDefault = "default";

// A cubic Bézier from (0, 0) to (1, 1) through two control points that maps
// the elapsed fraction of an animation to the fraction of its change.
class CAMediaTimingFunction : public NSObject {
 public:
  // One of the named curves; linear for an unknown name.
  static Ref<CAMediaTimingFunction> functionWithName(const std::string& name);
  static Ref<CAMediaTimingFunction> functionWithControlPoints(double c1x, double c1y, double c2x, double c2y);

  CAMediaTimingFunction(CGPoint c1, CGPoint c2) : c1_(c1), c2_(c2) {}

  // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1).
  CGPoint controlPointAtIndex(size_t index) const;
  // The curve's y where its x is `fraction` (clamped to 0...1).
  double solve(double fraction) const;

 private:
  CGPoint c1_;
  CGPoint c2_;
};
