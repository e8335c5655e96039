/*
 * Builds cubic timing curves from a name or from two control points and evaluates them, with solve
 * relying on the x clamping in functionWithControlPoints to have a single crossing to search for.
 */
#include "platform/uikit/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
  if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42, 0, 1, 1);
  if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionDefault) return functionWithControlPoints(0.25, 0.1, 0.25, 1);
  return functionWithControlPoints(0, 0, 1, 1);
}

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(double c1x, double c1y, double c2x,
                                                                           double c2y) {
  // x must stay monotonic for the curve to be a function of time.
  return std::make_shared<CAMediaTimingFunction>(CGPoint{std::clamp(c1x, 0.0, 1.0), c1y},
                                                 CGPoint{std::clamp(c2x, 0.0, 1.0), c2y});
}

CGPoint CAMediaTimingFunction::controlPointAtIndex(size_t index) const {
  switch (index) {
    case 0: return {0, 0};
    case 1: return c1_;
    case 2: return c2_;
    default: return {1, 1};
  }
}

double CAMediaTimingFunction::solve(double fraction) const {
  double x = std::clamp(fraction, 0.0, 1.0);
  // The end points are built in: the term for 0 drops out and the one for 1 is the bare t * t * t.
  auto bezier = [](double t, double p1, double p2) {
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // Bisection is plenty at animation precision and cannot diverge.
  double lo = 0, hi = 1, t = x;
  // Each pass halves the interval holding the t for x. For ease-in at x = 0.5, the first t of 0.5
  // gives an x of 0.6575, so hi drops to 0.5.
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    if (bezier(t, c1_.x, c2_.x) < x) lo = t;
    else hi = t;
  }
  // This y is not clamped, so control points with y outside 0...1 can make the result overshoot.
  return bezier(t, c1_.y, c2_.y);
}
