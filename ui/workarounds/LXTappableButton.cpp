/*
 * Widens the touch area of small buttons by testing each touch against enlarged bounds, through a
 * hook set on the platform's button class.
 */
#include "ui/workarounds/LXTappableButton.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kMinimumTappableSide = 44;

// Half the shortfall goes to each edge, rounded up: a side of 31 gains ceil(6.5) = 7 per edge and
// answers over 45 points.
double growth(double side) { return side >= kMinimumTappableSide ? 0 : std::ceil((kMinimumTappableSide - side) / 2); }

}  // namespace

bool _lx_pointInside(const UIButton& button, CGPoint point, UIEvent*) {
  const CGRect bounds = button.bounds();
  const double dx = growth(bounds.size.width);
  const double dy = growth(bounds.size.height);
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  if (dx <= epsilon && dy <= epsilon) return CGRectContainsPoint(bounds, point);
  return CGRectContainsPoint(CGRectInset(bounds, -dx, -dy), point);
}

void LXTappableButtonInstall() { UIButton::installPointInsideHook(_lx_pointInside); }
