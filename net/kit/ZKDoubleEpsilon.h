#pragma once

// The gap between 1 and the next double. A time to live below it counts as
// none given: the answer it came with never expires.
inline constexpr double kDoubleEpsilon = 2.220446049250313e-16;
