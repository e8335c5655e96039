/*
 * Checks the helpers that evaluate a timing curve at a given time, reverse it and print its
 * control points. A curve gives both time and value as functions of a hidden parameter, so the
 * helper must first solve for that parameter, which is why results are compared within tolerances.
 */
#include "ui/ZKMediaTimingFunctionUtilities.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(ZKMediaTimingFunctionUtilitiesTest, LinearAnswersTheTimeItself) {
  Ref<CAMediaTimingFunction> linear = CAMediaTimingFunction::functionWithControlPoints(0, 0, 1, 1);
  for (int i = 0; i <= 100; ++i) {
    double x = i / 100.0;
    EXPECT_NEAR(zk_valueForNormalizedTime(*linear, x), x, 1e-5) << x;
  }
}

TEST(ZKMediaTimingFunctionUtilitiesTest, CurvesAnswerTheirValueAtATime) {
  // The ease-out row uses the ease-in points turned about the centre, so its value at 0.5 is one
  // minus ease-in's: 1 - 0.3154 = 0.6846.
  struct Row {
    const char* what;
    double c1x, c1y, c2x, c2y, x, y, tolerance;
  } rows[] = {
      {"ease-in at 0.5", 0.42, 0, 1, 1, 0.5, 0.3154, 1e-4},
      {"ease-in at the start", 0.42, 0, 1, 1, 0, 0, 1e-6},
      {"ease-in at the end", 0.42, 0, 1, 1, 1, 1, 1e-5},
      {"ease-out mirrors ease-in", 0, 0, 0.58, 1, 0.5, 1 - 0.3154, 1e-4},
      {"a time past the end takes the end", 0.42, 0, 1, 1, 2, 1, 1e-9},
      {"a time before the start takes the start", 0.42, 0, 1, 1, -1, 0, 1e-9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Ref<CAMediaTimingFunction> f = CAMediaTimingFunction::functionWithControlPoints(row.c1x, row.c1y, row.c2x, row.c2y);
    EXPECT_NEAR(zk_valueForNormalizedTime(*f, row.x), row.y, row.tolerance);
  }
}

TEST(ZKMediaTimingFunctionUtilitiesTest, ANewtonStepThatFliesOffFallsBackToBisection) {
  // X(t) = 1 − (1 − t)³ is nearly flat near its end: from t = 0.999 Newton's
  // first step lands far outside 0...1. X(t) = 0.999 at t = 0.9, where Y = t³.
  Ref<CAMediaTimingFunction> f = CAMediaTimingFunction::functionWithControlPoints(1, 0, 1, 0);
  // At t = 0.999 the error is about 0.001 and the slope 0.000003, so the step would be about 333
  // long.
  EXPECT_NEAR(zk_valueForNormalizedTime(*f, 0.999), 0.729, 1e-3);
}

TEST(ZKMediaTimingFunctionUtilitiesTest, TheInverseRunsBackwardsAndDescribesItsPoints) {
  Ref<CAMediaTimingFunction> easeIn = CAMediaTimingFunction::functionWithControlPoints(0.42, 0, 1, 1);
  Ref<CAMediaTimingFunction> inverse = zk_inverseFunction(*easeIn);
  // Reversing swaps the two middle points and takes each coordinate from one: (1, 1) becomes (0,
  // 0), and (0.42, 0) becomes (0.58, 1).
  EXPECT_EQ(zk_controlPointsDescription(*inverse), "[(0.00,  0), (0.00,  0), (0.58,  1), (1.00,  1)]");
  EXPECT_EQ(zk_controlPointsDescription(*easeIn), "[(0.00,  0), (0.42,  0), (1.00,  1), (1.00,  1)]");
}

}  // namespace
