/*
 * Evaluates a timing curve at a given time, derives a mirrored curve and describes control points
 * as text.
 */
#include "ui/ZKMediaTimingFunctionUtilities.h"

#include <cmath>
#include <cstdio>

namespace {

// Control points are read at float precision, as the platform stores them.
struct Cubic {
  // Turns the two inner control values into polynomial factors, with the ends fixed at 0 and 1.
  // Values 0.25 and 0.75 give c = 0.75, b = 0.75, a = -0.5, so at(0.5) is 0.5.
  Cubic(float p1, float p2) {
    c = 3.0 * p1;
    b = 3.0 * (p2 - p1) - c;
    a = 1.0 - c - b;
  }
  double a, b, c;
  double at(double t) const { return ((a * t + b) * t + c) * t; }
  double slopeAt(double t) const { return (3.0 * a * t + 2.0 * b) * t + c; }
};

constexpr double kEpsilon = 1e-5;

}  // namespace

double zk_valueForNormalizedTime(const CAMediaTimingFunction& function, double x) {
  CGPoint p1 = function.controlPointAtIndex(1);
  CGPoint p2 = function.controlPointAtIndex(2);
  Cubic curveX(static_cast<float>(p1.x), static_cast<float>(p2.x));
  Cubic curveY(static_cast<float>(p1.y), static_cast<float>(p2.y));

  // Newton's method looks for the t whose x matches, starting from x itself, which is exact for a
  // linear curve.
  double t = x;
  for (int round = 0; round < 8; ++round) {
    double error = curveX.at(t) - x;
    if (std::fabs(error) < kEpsilon) return curveY.at(t);
    double slope = curveX.slopeAt(t);
    // Dividing by a slope near zero would throw t far off, so bisection takes over.
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }

  if (x < 0) return curveY.at(0);
  if (x > 1) return curveY.at(1);
  double lower = 0, upper = 1;
  t = x;
  while (lower < upper) {
    double value = curveX.at(t);
    if (std::fabs(value - x) < kEpsilon) break;
    if (value < x) {
      lower = t;
    } else {
      upper = t;
    }
    double middle = (lower + upper) / 2;
    // Bounds that no longer part leave the middle where it was.
    if (middle == t) break;
    t = middle;
  }
  return curveY.at(t);
}

Ref<CAMediaTimingFunction> zk_inverseFunction(const CAMediaTimingFunction& function) {
  CGPoint p1 = function.controlPointAtIndex(1);
  CGPoint p2 = function.controlPointAtIndex(2);
  // Mirrors the x values and swaps them: (0.42, 0, 1, 1) becomes (0, 0, 0.58, 1).
  return CAMediaTimingFunction::functionWithControlPoints(1 - p2.x, p1.y, 1 - p1.x, p2.y);
}

std::string zk_controlPointsDescription(const CAMediaTimingFunction& function) {
  std::string text = "[";
  for (size_t i = 0; i < 4; ++i) {
    CGPoint p = function.controlPointAtIndex(i);
    char point[64];
    std::snprintf(point, sizeof point, "(%.2f, %2.f)", static_cast<float>(p.x), static_cast<float>(p.y));
    if (i) text += ", ";
    text += point;
  }
  return text + "]";
}
