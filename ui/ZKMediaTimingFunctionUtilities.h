#pragma once

#include <string>

#include "platform/uikit/CAMediaTimingFunction.h"

// The function's value at time fraction `x`: X(t) = x solved by at most eight
// Newton rounds to 1e-5, then by bisection on [0, 1]; answers Y(t). Times
// outside 0...1 that Newton's method does not settle take t = 0 or 1.
double zk_valueForNormalizedTime(const CAMediaTimingFunction& function, double x);
// The function run backwards in time: control points (1 − x2, y1) and (1 − x1, y2).
Ref<CAMediaTimingFunction> zk_inverseFunction(const CAMediaTimingFunction& function);
// "[(0.00,  0), (0.42,  0), (1.00,  1), (1.00,  1)]": the four control points.
std::string zk_controlPointsDescription(const CAMediaTimingFunction& function);
