/*
 * Feeds constraint systems to a solver and checks the values and statuses it answers with, first
 * from tables of hand-worked rows, then through scripted and random sequences of changes. Table
 * rows build their constraints by lambda from variables made afresh for each row, and each row
 * gets a solver of its own. Where no answer is worked out by hand, the solver that was changed
 * step by step is compared with a new solver given the resulting list, and in the last tests also
 * with a brute-force optimum. That comparison needs a single best answer, so each variable there
 * carries a weak stay at a priority of its own. The random tests seed their generator with a
 * constant, so a failure can be repeated on the same build.
 */
#include "platform/solver/Solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "tests/platform/solver/BruteForceOptimum.h"

using solver::Constraint;
using solver::Expression;
using solver::Relation;
using solver::Solver;
using solver::Status;
using solver::Strength;
using solver::Variable;

namespace {

// Absolute tolerance for answers worked out by hand. The random comparisons use looser ones, since
// both sides there are computed and carry rounding.
constexpr double kTolerance = 1e-6;
const Strength kRequired = Strength::required();
// Priority ranks first: a wish beats any number of wishes at a lower priority. Weight only counts
// among wishes of equal priority, so rows leave it at 1 unless they test just that.
Strength weighted(double priority, double weight = 1.0) { return Strength::weighted(priority, weight); }

// Values have to be read back through the same Vars that built the constraints, which is why a
// test makes one per row and passes it to the lambdas by reference.
struct Vars {
  Variable a{"a"}, b{"b"}, c{"c"}, d{"d"};
};

// A variable that no constraint of the row names is expected at 0, the solver's answer for a
// variable it does not hold. All four values must be listed, because expectValues compares the
// lengths first.
struct SystemCase {
  const char* says;
  std::function<std::vector<Constraint>(const Vars&)> constraints;
  std::vector<double> expected;  // a, b, c, d
};

// The answers follow by hand. In the bar row a = 0 and c = b + 8, so c + d = 200 with b = d gives
// 2b + 8 = 200: b and d are 96, c is 104. In the centring row 2b + 100 = 320 gives b = 110. In the
// last row 2 + 3 - 1 leaves 4a - 8 = 0, so a = 2.
const SystemCase kSystems[] = {
    {"an equation fixes a variable", [](const Vars& v) { return std::vector<Constraint>{v.a == 10}; }, {10, 0, 0, 0}},
    {"equations chain from one to the next",
     [](const Vars& v) { return std::vector<Constraint>{v.a == 10, v.b == v.a + 5, v.c == 2 * v.b, v.d == v.c - v.a}; },
     {10, 15, 30, 20}},
    {"a coefficient divides out", [](const Vars& v) { return std::vector<Constraint>{3 * v.a == 12, v.b / 4 == 0.25}; },
     {4, 1, 0, 0}},
    {"a required lower bound overrides a weaker wish",
     [](const Vars& v) { return std::vector<Constraint>{v.a >= 20, (v.a == 10) | weighted(250)}; },
     {20, 0, 0, 0}},
    {"a required upper bound overrides a weaker wish",
     [](const Vars& v) { return std::vector<Constraint>{v.a <= 5, (v.a == 100) | weighted(999)}; },
     {5, 0, 0, 0}},
    {"the higher priority of two wishes wins",
     [](const Vars& v) { return std::vector<Constraint>{(v.a == 10) | weighted(250), (v.a == 20) | weighted(750)}; },
     {20, 0, 0, 0}},
    {"within one priority the heavier weight wins",
     [](const Vars& v) {
       // Errors count linearly, so the heavier wish wins outright instead of pulling the answer to
       // a middle value. Between 10 and 20 the cost is 2(a - 10) + (20 - a) = a, which is least at
       // a = 10.
       return std::vector<Constraint>{(v.a == 10) | weighted(500, 2), (v.a == 20) | weighted(500, 1)};
     },
     {10, 0, 0, 0}},
    {"a wish that holds costs nothing next to a bound",
     [](const Vars& v) { return std::vector<Constraint>{v.a >= 0, v.a <= 100, (v.a == 40) | weighted(1)}; },
     {40, 0, 0, 0}},
    {"a sum is shared out by the wishes on its parts",
     [](const Vars& v) { return std::vector<Constraint>{v.a + v.b == 100, (v.a == 30) | weighted(500)}; },
     {30, 70, 0, 0}},
    {"a child view is centred in its superview",
     [](const Vars& v) {
       // a: superview width, b: child left, c: child width.
       return std::vector<Constraint>{v.a == 320, v.c == 100, 2 * v.b + v.c == v.a};
     },
     {320, 110, 100, 0}},
    {"side by side views with spacing fill a bar",
     [](const Vars& v) {
       // a, c: lefts; b, d: widths of two views in a 200-wide bar, 8 apart, equal widths.
       return std::vector<Constraint>{v.a == 0, v.c == v.a + v.b + 8, v.c + v.d == 200, v.b == v.d};
     },
     {0, 96, 104, 96}},
    {"a weak inequality gives way to a stronger equation",
     [](const Vars& v) { return std::vector<Constraint>{(v.a <= 10) | weighted(250), (v.a == 50) | weighted(750)}; },
     {50, 0, 0, 0}},
    {"a weak inequality holds where nothing opposes it",
     [](const Vars& v) { return std::vector<Constraint>{(v.a >= 10) | weighted(250), (v.a == 5) | weighted(100)}; },
     {10, 0, 0, 0}},
    {"two required inequalities that meet fix the value",
     [](const Vars& v) { return std::vector<Constraint>{v.a >= 10, v.a <= 10, v.b >= v.a + 1, v.b <= 11}; },
     {10, 11, 0, 0}},
    {"a repeated equation is accepted",
     [](const Vars& v) { return std::vector<Constraint>{v.a == 10, 2 * v.a == 20, v.a + v.a == 20}; },
     {10, 0, 0, 0}},
    {"terms of one variable add up",
     [](const Vars& v) { return std::vector<Constraint>{Constraint(Expression({{v.a, 2}, {v.a, 3}, {v.a, -1}}, -8), Relation::Equal)}; },
     {2, 0, 0, 0}},
};

// Asks the solver directly, so updateVariables need not have run. The order a, b, c, d has to
// match the expected lists.
std::vector<double> solvedValues(Solver& solver, const Vars& v) {
  return {solver.valueOf(v.a), solver.valueOf(v.b), solver.valueOf(v.c), solver.valueOf(v.d)};
}

// The size check guards the indexing below. A failed ASSERT returns from this helper only, so the
// calling test carries on, and the text in says is what identifies the row.
void expectValues(const std::vector<double>& expected, const std::vector<double>& actual, const char* says) {
  ASSERT_EQ(expected.size(), actual.size()) << says;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], actual[i], kTolerance) << says << ", value " << i;
}

TEST(SolverTest, SmallSystemsSolve) {
  for (const SystemCase& system : kSystems) {
    Vars v;
    Solver solver;
    for (const Constraint& constraint : system.constraints(v)) {
      EXPECT_EQ(Status::Ok, solver.addConstraint(constraint)) << system.says;
    }
    expectValues(system.expected, solvedValues(solver, v), system.says);
    // The variables' own value() is read only after this call, which writes the solved numbers
    // into them. The check above went through valueOf and does not cover that path.
    solver.updateVariables();
    EXPECT_NEAR(system.expected[0], v.a.value(), kTolerance) << system.says;
  }
}

TEST(SolverTest, RemovingConstraintsRestoresEarlierAnswers) {
  Vars v;
  Solver solver;
  // Worked through: the wish a = 30 leaves b = 70, c follows as 140, and d may be anything up to
  // 140, so its weak wish takes it to 0.
  std::vector<Constraint> base = {v.a >= 0, v.a + v.b == 100, (v.a == 30) | weighted(250),
                                  (v.c == v.b * 2) | weighted(500), v.d <= v.c,
                                  (v.d == 0) | weighted(1)};
  for (const Constraint& constraint : base) ASSERT_EQ(Status::Ok, solver.addConstraint(constraint));
  std::vector<double> before = solvedValues(solver, v);
  expectValues({30, 70, 140, 0}, before, "base");

  // Each addition shifts the answer. a = 60 outranks the wish for 30 and makes b = 40; c is then
  // capped at 50 although its wish asks for 80; d becomes 45; and b >= d lifts b to 45, which
  // pushes a down to 55 because the sum stays 100.
  std::vector<Constraint> more = {(v.a == 60) | weighted(750), v.c <= 50, v.d == 45, v.b >= v.d};
  std::vector<std::vector<double>> steps;
  for (const Constraint& constraint : more) {
    ASSERT_EQ(Status::Ok, solver.addConstraint(constraint));
    steps.push_back(solvedValues(solver, v));
  }
  expectValues({55, 45, 50, 45}, steps.back(), "all added");

  // Removing the newest first walks back through every earlier answer.
  for (size_t i = more.size(); i-- > 0;) {
    ASSERT_EQ(Status::Ok, solver.removeConstraint(more[i]));
    // steps[i] was recorded with more[0] to more[i] held, so taking out more[i] must give steps[i
    // - 1], or the base answer when i is 0.
    expectValues(i == 0 ? before : steps[i - 1], solvedValues(solver, v), "walking back");
  }
  // And in the order they came.
  for (const Constraint& constraint : more) ASSERT_EQ(Status::Ok, solver.addConstraint(constraint));
  // Removing in this order passes through sets that were never solved on the way up, so there is
  // no recorded answer to compare until all four are gone.
  for (const Constraint& constraint : more) ASSERT_EQ(Status::Ok, solver.removeConstraint(constraint));
  expectValues(before, solvedValues(solver, v), "removed oldest first");

  for (const Constraint& constraint : base) ASSERT_EQ(Status::Ok, solver.removeConstraint(constraint));
  EXPECT_EQ(0u, solver.constraintCount());
  expectValues({0, 0, 0, 0}, solvedValues(solver, v), "empty");
}

// The edit at 999 outranks the wish for 200 at 500 but not the required range 100 to 400, so a
// suggestion outside that range ends at the nearer limit.
TEST(SolverTest, EditsMoveAVariableWithinItsRequiredLimits) {
  Variable width("width"), left("left"), right("right");
  Solver solver;
  ASSERT_EQ(Status::Ok, solver.addConstraint(left == 0));
  ASSERT_EQ(Status::Ok, solver.addConstraint(right == left + width));
  ASSERT_EQ(Status::Ok, solver.addConstraint(width >= 100));
  ASSERT_EQ(Status::Ok, solver.addConstraint(width <= 400));
  ASSERT_EQ(Status::Ok, solver.addConstraint((width == 200) | weighted(500)));

  ASSERT_EQ(Status::Ok, solver.addEditVariable(width, weighted(999)));
  EXPECT_NEAR(200, solver.valueOf(width), kTolerance) << "adding the edit moves nothing";
  // One edit takes all the steps in turn, so each starts from where the last one left the solver.
  // They cover a repeated value, jumps far past either limit and a return to just inside the upper
  // one. right equals width throughout because left is fixed at 0.
  const struct {
    double suggested, width;
  } kSteps[] = {{320, 320}, {50, 100}, {1000, 400}, {250, 250}, {250, 250}, {-1e6, 100}, {399.5, 399.5}};
  for (const auto& step : kSteps) {
    ASSERT_EQ(Status::Ok, solver.suggestValue(width, step.suggested));
    EXPECT_NEAR(step.width, solver.valueOf(width), kTolerance) << "suggested " << step.suggested;
    EXPECT_NEAR(step.width, solver.valueOf(right), kTolerance) << "suggested " << step.suggested;
  }

  // A weaker edit loses to the stronger wish.
  ASSERT_EQ(Status::Ok, solver.removeEditVariable(width));
  // With the edit gone its last suggestion, 399.5, must lose its hold, and the wish for 200
  // decides again.
  EXPECT_NEAR(200, solver.valueOf(width), kTolerance);
  ASSERT_EQ(Status::Ok, solver.addEditVariable(width, weighted(100)));
  ASSERT_EQ(Status::Ok, solver.suggestValue(width, 300));
  EXPECT_NEAR(200, solver.valueOf(width), kTolerance);
  ASSERT_EQ(Status::Ok, solver.removeEditVariable(width));
  EXPECT_FALSE(solver.hasEditVariable(width));
}

TEST(SolverTest, EditsOnSeveralVariablesAndAnUnknownOne) {
  Variable x("x"), y("y"), fresh("fresh");
  Solver solver;
  ASSERT_EQ(Status::Ok, solver.addConstraint(y == x + 10));
  ASSERT_EQ(Status::Ok, solver.addEditVariable(x, weighted(500)));
  ASSERT_EQ(Status::Ok, solver.addEditVariable(y, weighted(400)));
  ASSERT_EQ(Status::Ok, solver.suggestValue(x, 5));
  // Both edits cannot be met, as y is always x + 10. The one on x is stronger, so x stays at 5 and
  // y ends at 15 instead of 100. The losing suggestion still returns Ok.
  ASSERT_EQ(Status::Ok, solver.suggestValue(y, 100));
  EXPECT_NEAR(5, solver.valueOf(x), kTolerance);
  EXPECT_NEAR(15, solver.valueOf(y), kTolerance);

  // A variable no constraint names yet starts its edit at its own value.
  fresh.setValue(42);
  ASSERT_EQ(Status::Ok, solver.addEditVariable(fresh, weighted(1)));
  EXPECT_NEAR(42, solver.valueOf(fresh), kTolerance);
  ASSERT_EQ(Status::Ok, solver.suggestValue(fresh, -7));
  solver.updateVariables();
  EXPECT_NEAR(-7, fresh.value(), kTolerance);
  EXPECT_NEAR(5, x.value(), kTolerance);
}

TEST(SolverTest, FailuresAreReportedAsStatuses) {
  Variable x("x"), y("y");
  Solver solver;
  Constraint fixed = x == 10;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  EXPECT_EQ(Status::UnknownConstraint, solver.removeConstraint(fixed));
  EXPECT_EQ(Status::Ok, solver.addConstraint(fixed));
  // A duplicate is the same constraint or a copy of it, not one that merely says the same. Two
  // separately built x == 10 are both accepted, which the optimum cases further down rely on.
  EXPECT_EQ(Status::DuplicateConstraint, solver.addConstraint(fixed));
  EXPECT_EQ(Status::Ok, solver.removeConstraint(fixed));
  EXPECT_EQ(Status::UnknownConstraint, solver.removeConstraint(fixed));

  // NaN and infinity are refused wherever they appear: coefficient, constant, priority or weight.
  // A weight must also be above zero.
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint(x * nan == 1));
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint(x == inf));
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint((x == 1) | weighted(nan)));
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint((x == 1) | weighted(10, 0)));
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint((x == 1) | weighted(inf, 1)));
  EXPECT_EQ(Status::InvalidValue, solver.addConstraint((x == 1) | weighted(10, -1)));

  EXPECT_EQ(Status::UnknownEditVariable, solver.suggestValue(x, 1));
  EXPECT_EQ(Status::UnknownEditVariable, solver.removeEditVariable(x));
  // An edit has to be able to give way, so it cannot be required. The refusal leaves no edit
  // behind, or the valid call two lines on would report a duplicate.
  EXPECT_EQ(Status::BadRequiredStrength, solver.addEditVariable(x, kRequired));
  EXPECT_EQ(Status::InvalidValue, solver.addEditVariable(x, weighted(nan)));
  EXPECT_EQ(Status::Ok, solver.addEditVariable(x, weighted(999)));
  // A new strength does not replace the old one. To change it, the edit must be removed and added
  // again.
  EXPECT_EQ(Status::DuplicateEditVariable, solver.addEditVariable(x, weighted(500)));
  // A refused suggestion leaves the edit in place, as the Ok for 3 below shows.
  EXPECT_EQ(Status::InvalidValue, solver.suggestValue(x, nan));
  EXPECT_EQ(Status::InvalidValue, solver.suggestValue(x, -inf));
  EXPECT_EQ(Status::Ok, solver.suggestValue(x, 3));
  EXPECT_NEAR(3, solver.valueOf(x), kTolerance);
  EXPECT_EQ(0, solver.valueOf(y)) << "a variable the solver does not hold";
  EXPECT_STREQ("unsatisfiable constraint", solver::statusName(Status::UnsatisfiableConstraint));
}

// The held constraints must be satisfiable together, and the conflicting one satisfiable alone,
// because the test also adds it to an empty solver.
struct ConflictCase {
  const char* says;
  std::function<std::vector<Constraint>(const Vars&)> held;
  std::function<Constraint(const Vars&)> conflicting;
  std::vector<double> expected;  // a, b, c, d, before and after the refusal
};

// The conflicts follow by hand. Two parts of at least 6 cannot sum to 10. Pinned sides give b =
// 320 - 16 = 304 and c = 304 - 16 = 288, so a required 262 does not fit. The last row has no
// wishes, so many points satisfy it; its expected 10 and 10 record where this solver comes to
// rest, at the bounds.
const ConflictCase kConflicts[] = {
    {"a second value for a fixed variable", [](const Vars& v) { return std::vector<Constraint>{v.a == 10}; },
     [](const Vars& v) { return v.a == 20; }, {10, 0, 0, 0}},
    {"an upper bound below a fixed value", [](const Vars& v) { return std::vector<Constraint>{v.a == 10}; },
     [](const Vars& v) { return v.a <= 5; }, {10, 0, 0, 0}},
    {"a lower bound above a derived value",
     [](const Vars& v) { return std::vector<Constraint>{v.a == 10, v.b == v.a * 2, (v.c == 7) | weighted(300)}; },
     [](const Vars& v) { return v.b >= 25; }, {10, 20, 7, 0}},
    {"a sum that its parts' bounds cannot reach",
     [](const Vars& v) {
       return std::vector<Constraint>{v.a >= 6, v.b >= 6, (v.a == 8) | weighted(250), (v.b == 9) | weighted(250)};
     },
     [](const Vars& v) { return v.a + v.b == 10; }, {8, 9, 0, 0}},
    {"pinned sides and a required width that does not fit",
     [](const Vars& v) {
       // a: left, b: right, c: width, d: container width.
       return std::vector<Constraint>{v.d == 320, v.a == 16, v.b == v.d - 16, v.c == v.b - v.a};
     },
     [](const Vars& v) { return v.c == 262; }, {16, 304, 288, 320}},
    {"contradicting inequalities", [](const Vars& v) { return std::vector<Constraint>{v.a >= 10, v.b >= v.a}; },
     [](const Vars& v) { return v.b <= 9; }, {10, 10, 0, 0}},
};

TEST(SolverTest, ConflictingRequiredConstraintsAreRefusedAndTheSolverStaysUsable) {
  for (const ConflictCase& conflict : kConflicts) {
    Vars v;
    Solver solver;
    std::vector<Constraint> held = conflict.held(v);
    for (const Constraint& constraint : held) ASSERT_EQ(Status::Ok, solver.addConstraint(constraint)) << conflict.says;
    expectValues(conflict.expected, solvedValues(solver, v), conflict.says);

    // A refused add must be undone in full: the constraint is neither reported as held nor
    // removable, and all four values are what they were before the attempt.
    Constraint refused = conflict.conflicting(v);
    EXPECT_EQ(Status::UnsatisfiableConstraint, solver.addConstraint(refused)) << conflict.says;
    EXPECT_FALSE(solver.hasConstraint(refused)) << conflict.says;
    EXPECT_EQ(Status::UnknownConstraint, solver.removeConstraint(refused)) << conflict.says;
    expectValues(conflict.expected, solvedValues(solver, v), conflict.says);

    // The same constraint, no longer required, is met as far as the others allow.
    EXPECT_EQ(Status::Ok, solver.addConstraint(refused.withStrength(weighted(100)))) << conflict.says;
    // Without the earlier constraints the refused one holds.
    solver.reset();
    Solver fresh;
    EXPECT_EQ(Status::Ok, fresh.addConstraint(refused)) << conflict.says;
  }
}

// Guards against a refusal that still registers the constraint: the second attempt would then
// report a duplicate instead of Ok.
TEST(SolverTest, ARefusedConstraintCanBeAddedOnceItsOpponentIsGone) {
  Variable x("x");
  Solver solver;
  Constraint ten = x == 10;
  Constraint twenty = x == 20;
  ASSERT_EQ(Status::Ok, solver.addConstraint(ten));
  ASSERT_EQ(Status::UnsatisfiableConstraint, solver.addConstraint(twenty));
  ASSERT_EQ(Status::Ok, solver.removeConstraint(ten));
  ASSERT_EQ(Status::Ok, solver.addConstraint(twenty));
  EXPECT_NEAR(20, solver.valueOf(x), kTolerance);
}

// t is wished to be 1 by one constraint; every x_i is tied to t and wished to be
// 0 by a weaker one. No number or weight of weaker errors may move t.
TEST(SolverTest, PrioritiesWeighLexicographically) {
  // If priorities were folded into one summed weight, the crowd could win: in the second case 1000
  // weaker errors of weight 1e9 add up to 1e12 against a single 1e-3.
  const struct {
    const char* says;
    int count;
    Strength weak, strong;
  } kCases[] = {
      {"a thousand errors one priority step lower", 1000, weighted(749), weighted(750)},
      {"a thousand heavy errors far lower", 1000, weighted(1, 1e9), weighted(2, 1e-3)},
      {"errors between neighbouring fractional priorities", 300, weighted(999.25), weighted(999.5)},
  };
  for (const auto& c : kCases) {
    Variable t("t");
    Solver solver;
    std::vector<Variable> xs(c.count);
    for (Variable& x : xs) {
      ASSERT_EQ(Status::Ok, solver.addConstraint(x == t));
      ASSERT_EQ(Status::Ok, solver.addConstraint((x == 0) | c.weak));
    }
    // The strong wish comes last, when t already rests at 0 with the weaker wishes met, so this
    // single call has to move the whole tied group to 1.
    ASSERT_EQ(Status::Ok, solver.addConstraint((t == 1) | c.strong));
    EXPECT_NEAR(1, solver.valueOf(t), kTolerance) << c.says;
    EXPECT_NEAR(1, solver.valueOf(xs.back()), kTolerance) << c.says;
  }
}

// The two priorities meet through an edit as well: the edit's suggestion beats
// any number of weaker wishes and loses to one stronger.
TEST(SolverTest, EditsWeighLexicographicallyToo) {
  Variable t("t");
  Solver solver;
  std::vector<Variable> xs(500);
  for (Variable& x : xs) {
    ASSERT_EQ(Status::Ok, solver.addConstraint(x == t));
    ASSERT_EQ(Status::Ok, solver.addConstraint((x == 0) | weighted(10, 1e6)));
  }
  ASSERT_EQ(Status::Ok, solver.addEditVariable(t, weighted(11)));
  ASSERT_EQ(Status::Ok, solver.suggestValue(t, 5));
  EXPECT_NEAR(5, solver.valueOf(t), kTolerance);
  // At priority 12 this caps t at 2 although the edit still asks for 5. A suggestion of 1 lies
  // within the cap, so the edit gets its way again, and once the cap is removed 9 is reachable.
  Constraint stronger = (t <= 2) | weighted(12);
  ASSERT_EQ(Status::Ok, solver.addConstraint(stronger));
  EXPECT_NEAR(2, solver.valueOf(t), kTolerance);
  ASSERT_EQ(Status::Ok, solver.suggestValue(t, 1));
  EXPECT_NEAR(1, solver.valueOf(t), kTolerance);
  ASSERT_EQ(Status::Ok, solver.removeConstraint(stronger));
  ASSERT_EQ(Status::Ok, solver.suggestValue(t, 9));
  EXPECT_NEAR(9, solver.valueOf(t), kTolerance);
}

// Numbers at the edges of what doubles hold, as coefficients, constants,
// weights and suggestions: every call answers with a status, nothing crashes or
// hangs, and once they are gone the solver answers ordinary questions right.
TEST(SolverTest, DegenerateNumbersNeverBreakTheSolver) {
  // The mix contains pairs whose quotient no double can hold, such as 1e300 / 1e-300, so dividing
  // a row by a tiny coefficient can overflow. All of them are finite, so InvalidValue is not an
  // acceptable answer below.
  const double kNumbers[] = {0, 1e-300, -1e-300, 5e-324, 1e-9, 1, -1, 1e300, -1e300,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
  const Relation kRelations[] = {Relation::Equal, Relation::LessOrEqual, Relation::GreaterOrEqual};
  // A priority may be huge or negative as long as it is finite, while the weights here stay above
  // zero as the solver demands. The required strength comes first so that edits can skip it by
  // starting at index 1.
  const Strength kStrengths[] = {kRequired, weighted(1), weighted(1e300, 1e-300), weighted(-1e300, 1e300)};
  std::mt19937 random(7);
  auto number = [&] { return kNumbers[random() % std::size(kNumbers)]; };
  Variable x("x"), y("y"), z("z");
  Solver solver;
  std::vector<Constraint> in;
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 4) {
      case 0:
      case 1: {
        Constraint constraint(number() * Expression(x) + number() * Expression(y) - number() * Expression(z) + number(),
                              kRelations[random() % 3], kStrengths[random() % 4]);
        Status status = solver.addConstraint(constraint);
        ASSERT_TRUE(status == Status::Ok || status == Status::UnsatisfiableConstraint || status == Status::NumericFailure)
            << solver::statusName(status);
        // Only accepted constraints are listed, because removing a refused one would return
        // UnknownConstraint, which the removal step does not allow.
        if (status == Status::Ok) in.push_back(constraint);
        break;
      }
      case 2:
        if (!in.empty()) {
          Status status = solver.removeConstraint(in.front());
          // A removal that reports NumericFailure still counts as done: the entry leaves the list
          // either way, and the final count of 0 holds only if the solver has dropped the
          // constraint too.
          ASSERT_TRUE(status == Status::Ok || status == Status::NumericFailure) << solver::statusName(status);
          in.erase(in.begin());
        }
        break;
      default: {
        const Variable& variable = random() % 2 ? x : y;
        // The status of the add goes unchecked, but the suggestion after it may not answer
        // UnknownEditVariable, so the edit has to be held by then.
        if (!solver.hasEditVariable(variable)) solver.addEditVariable(variable, kStrengths[1 + random() % 3]);
        Status status = solver.suggestValue(variable, number());
        ASSERT_TRUE(status == Status::Ok || status == Status::NumericFailure) << solver::statusName(status);
      }
    }
  }
  for (const Constraint& constraint : in) solver.removeConstraint(constraint);
  for (const Variable& variable : {x, y}) {
    if (solver.hasEditVariable(variable)) solver.removeEditVariable(variable);
  }
  ASSERT_EQ(0u, solver.constraintCount());
  ASSERT_EQ(Status::Ok, solver.addConstraint(x == 3));
  ASSERT_EQ(Status::Ok, solver.addConstraint(y == x * 2 + 1));
  EXPECT_NEAR(3, solver.valueOf(x), kTolerance);
  EXPECT_NEAR(7, solver.valueOf(y), kTolerance);
}

// Random small systems changed step by step answer as a fresh solver given the
// constraints that are in at the end. Every variable carries a stay at a
// priority of its own below all others, which makes each answer unique.
TEST(SolverTest, IncrementalAnswersEqualAFreshSolve) {
  std::mt19937 random(20261213);
  // Gives 0 to n - 1. n must be above zero, so callers check that a list is not empty before
  // picking from it.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const Strength kStrengths[] = {kRequired, kRequired, weighted(750), weighted(500), weighted(250, 3)};
  const Relation kRelations[] = {Relation::Equal, Relation::LessOrEqual, Relation::GreaterOrEqual};

  for (int round = 0; round < 60; ++round) {
    const int count = 3 + pick(4);
    std::vector<Variable> vars(count);
    std::vector<Constraint> stays;
    // There are 3 to 6 variables, so the stays have priorities from 10 down to 5. The lowest
    // strength used for anything else is 20, hence a stay only decides what the rest leaves open.
    for (int i = 0; i < count; ++i) stays.push_back((vars[i] == pick(200) - 100) | weighted(10 - i));
    std::vector<Constraint> in;
    struct Edit {
      Variable variable;
      Strength strength;
      double value;
    };
    std::vector<Edit> edits;
    Solver solver;
    for (const Constraint& stay : stays) ASSERT_EQ(Status::Ok, solver.addConstraint(stay));

    for (int step = 0; step < 25; ++step) {
      int action = pick(10);
      if (action < 5) {
        Expression expression(pick(100) - 50);
        // Coefficients run from -2.5 to 3.5 in steps of 1, so the half keeps a single term from
        // being zero. The same variable may be picked twice, and its terms can still cancel, as
        // 2.5 and -2.5 do.
        for (int terms = 1 + pick(3); terms > 0; --terms) expression += (pick(7) - 3 + 0.5) * Expression(vars[pick(count)]);
        Constraint constraint(expression, kRelations[pick(3)], kStrengths[pick(5)]);
        Status status = solver.addConstraint(constraint);
        ASSERT_TRUE(status == Status::Ok || status == Status::UnsatisfiableConstraint);
        // A refused constraint stays off the list, so the fresh solver is given only what this one
        // holds.
        if (status == Status::Ok) in.push_back(constraint);
      } else if (action < 8 && !in.empty()) {
        size_t which = static_cast<size_t>(pick(static_cast<int>(in.size())));
        ASSERT_EQ(Status::Ok, solver.removeConstraint(in[which]));
        in.erase(in.begin() + static_cast<long>(which));
      } else {
        const Variable& variable = vars[pick(count)];
        double value = pick(400) - 200;
        if (!solver.hasEditVariable(variable)) {
          // The strength, 20, 420 or 820, is drawn once when the edit is added. Later suggestions
          // change only the value, so the recorded strength stays right.
          Strength strength = weighted(20 + pick(3) * 400);
          ASSERT_EQ(Status::Ok, solver.addEditVariable(variable, strength));
          edits.push_back(Edit{variable, strength, value});
        }
        ASSERT_EQ(Status::Ok, solver.suggestValue(variable, value));
        for (Edit& edit : edits) {
          // Compares identities because == between two variables builds a constraint instead of
          // testing whether they are the same.
          if (edit.variable.identity() == variable.identity()) edit.value = value;
        }
      }
    }

    // An edit weighs as a constraint to its last suggestion at its strength.
    Solver fresh;
    for (const Constraint& stay : stays) ASSERT_EQ(Status::Ok, fresh.addConstraint(stay));
    // These were all held together by the first solver, so a refusal here would mean that it had
    // accepted a contradiction or that the order of adding matters.
    for (const Constraint& constraint : in) ASSERT_EQ(Status::Ok, fresh.addConstraint(constraint)) << "round " << round;
    for (const Edit& edit : edits) ASSERT_EQ(Status::Ok, fresh.addConstraint((edit.variable == edit.value) | edit.strength));
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(fresh.valueOf(vars[i]), solver.valueOf(vars[i]), 1e-5) << "round " << round << ", variable " << i;
    }
  }
}


// A solver that keeps the list of what it holds, so its answer can be checked
// against a fresh solver and against the brute-force optimum of the same list.
struct Tracked {
  std::vector<Variable> vars;
  std::vector<Constraint> in;  // stays first, then what was added and not removed
  Solver solver;
  struct Edit {
    Variable variable;
    Strength strength;
    double value;
  };
  std::vector<Edit> edits;

  // One variable is made per stay, named a, b, c and so on. The stays fill the first places of the
  // list, so anything a test adds starts at index stays.size().
  explicit Tracked(std::vector<double> stays) {
    // A stay per variable at a priority of its own makes the optimum unique.
    for (size_t i = 0; i < stays.size(); ++i) {
      vars.emplace_back(std::string(1, static_cast<char>('a' + i)));
      add((vars[i] == stays[i]) | weighted(10 - static_cast<double>(i)));
    }
  }
  Status add(const Constraint& constraint) {
    Status status = solver.addConstraint(constraint);
    if (status == Status::Ok) in.push_back(constraint);
    return status;
  }
  // The entry leaves the list whatever the solver answers, so callers must assert the status
  // before they compare answers.
  Status remove(size_t which) {
    Status status = solver.removeConstraint(in[which]);
    in.erase(in.begin() + static_cast<long>(which));
    return status;
  }
  Status replaceConstant(size_t which, double constant) {
    const Constraint& old = in[which];
    Expression moved = old.expression();
    // Adds the difference so that the constant ends up at the wanted value: from 19 to 5 it adds
    // -14. The terms stay as they were.
    moved += constant - moved.constant();
    Constraint replacement(moved, old.relation(), old.strength());
    Status status = solver.replaceConstant(old, replacement);
    // On a refusal the list keeps the old constraint, so the next comparison also checks that the
    // solver still holds it. The reference old points into the list and stands for the replacement
    // after this line.
    if (status == Status::Ok) in[which] = replacement;
    return status;
  }
  // The strength only matters on the first call for a variable; an existing edit keeps the one it
  // was added with. The 0 stored for a new edit is overwritten by the loop that follows.
  Status suggest(const Variable& variable, Strength strength, double value) {
    if (!solver.hasEditVariable(variable)) {
      Status status = solver.addEditVariable(variable, strength);
      if (status != Status::Ok) return status;
      edits.push_back(Edit{variable, strength, 0});
    }
    for (Edit& edit : edits) {
      if (edit.variable.identity() == variable.identity()) edit.value = value;
    }
    return solver.suggestValue(variable, value);
  }
  // What the edits weigh as: a constraint to the last suggestion at the edit's strength.
  std::vector<Constraint> everything() const {
    std::vector<Constraint> all = in;
    for (const Edit& edit : edits) all.push_back((edit.variable == edit.value) | edit.strength);
    return all;
  }
  // Empty when the incremental answer, a fresh solve and the brute-force optimum agree.
  std::string disagreement() const {
    // The fresh solver gets each edit as an ordinary constraint, so a refusal here already shows
    // that the held list does not fit together.
    Solver fresh;
    for (const Constraint& constraint : everything()) {
      if (fresh.addConstraint(constraint) != Status::Ok) return "a fresh solver refuses what the solver holds";
    }
    std::optional<std::vector<double>> optimum = bruteForceOptimum(vars, everything());
    if (!optimum) return "the brute force finds no point meeting the required constraints";
    for (size_t i = 0; i < vars.size(); ++i) {
      double want = (*optimum)[i];
      // The allowance grows with the value: 1e-5 for an optimum at 0, about 1e-3 for one at 100.
      double tolerance = 1e-5 * (1 + std::fabs(want));
      double incremental = solver.valueOf(vars[i]), fromScratch = fresh.valueOf(vars[i]);
      // Both answers are measured against the optimum rather than each other, so a mistake the two
      // solvers share is caught as well.
      if (std::fabs(incremental - want) > tolerance || std::fabs(fromScratch - want) > tolerance) {
        return "variable " + vars[i].name() + ": incremental " + std::to_string(incremental) + ", fresh " +
               std::to_string(fromScratch) + ", optimum " + std::to_string(want);
      }
    }
    return "";
  }
};

std::string describe(const std::vector<Constraint>& constraints) {
  std::string text;
  for (const Constraint& c : constraints) {
    for (const solver::Term& term : c.expression().terms()) text += std::to_string(term.coefficient) + "*" + term.variable.name() + " ";
    text += "+ " + std::to_string(c.expression().constant()) + (c.relation() == Relation::Equal ? " == 0" : c.relation() == Relation::LessOrEqual ? " <= 0" : " >= 0");
    text += c.strength().isRequired() ? " required\n" : " at " + std::to_string(c.strength().priority()) + " weight " + std::to_string(c.strength().weight()) + "\n";
  }
  return text;
}

// The number of stays sets the number of variables. The steps return void because ASSERT needs
// that, and a failed one leaves only the lambda: the comparison with the optimum still runs.
struct OptimumCase {
  const char* says;
  std::vector<double> stays;
  std::function<void(Tracked&)> steps;
};

const OptimumCase kOptimumCases[] = {
    {"removing one of two identical required equations leaves the other holding", {19},
     [](Tracked& t) {
       Constraint first = t.vars[0] == 0, twin = t.vars[0] == 0;
       ASSERT_EQ(Status::Ok, t.add(first));
       ASSERT_EQ(Status::Ok, t.add(twin));
       // Index 0 is the stay, so this removes first. The twin alone must now hold a at 0; if it
       // had been dropped as redundant, the stay would pull a to 19.
       ASSERT_EQ(Status::Ok, t.remove(1));
       EXPECT_NEAR(0, t.solver.valueOf(t.vars[0]), kTolerance);
     }},
    {"a required equation repeated through another variable survives the removal of the first", {40, 3},
     [](Tracked& t) {
       ASSERT_EQ(Status::Ok, t.add(t.vars[1] == 9.5));
       // Says b = 9.5 again in another form, since -2b + 19 = 0. When index 2, the first equation
       // after the two stays, is removed, b must remain at 9.5 and a at 19 instead of going back
       // to 3 and 40.
       ASSERT_EQ(Status::Ok, t.add(-2 * Expression(t.vars[1]) + 19 == 0));
       ASSERT_EQ(Status::Ok, t.add(t.vars[0] == t.vars[1] * 2));
       ASSERT_EQ(Status::Ok, t.remove(2));
     }},
    {"weights of 1e6 to 1 in one priority refuse nothing satisfiable and stay finite", {5, 7, 11},
     [](Tracked& t) {
       const Variable &a = t.vars[0], &b = t.vars[1], &c = t.vars[2];
       ASSERT_EQ(Status::Ok, t.add((a == 100) | weighted(500, 1e6)));
       ASSERT_EQ(Status::Ok, t.add((b - a >= 40) | weighted(500, 1)));
       ASSERT_EQ(Status::Ok, t.add((c == b + 2.5) | weighted(500, 1e6)));
       ASSERT_EQ(Status::Ok, t.add(c <= 120));
       ASSERT_EQ(Status::Ok, t.add((a + b + c == 300) | weighted(500, 1e-6)));
       ASSERT_EQ(Status::Ok, t.add(a >= 0));
       ASSERT_EQ(Status::Ok, t.suggest(b, weighted(500, 1e6), 60));
       // With a near 100, b = -60 leaves b - a short of 40 by 200. That costs 200 at weight 1,
       // while giving up a single unit of the suggestion would cost 1e6, so the edit should win.
       ASSERT_EQ(Status::Ok, t.suggest(b, weighted(500, 1e6), -60));
       // Three stays and a == 100 come first, so index 4 is the inequality b - a >= 40.
       ASSERT_EQ(Status::Ok, t.remove(4));
     }},
};

TEST(SolverTest, ScriptedSystemsReachTheBruteForceOptimum) {
  for (const OptimumCase& row : kOptimumCases) {
    // Names the row in any failure reported from inside its steps, where the text is not otherwise
    // at hand.
    SCOPED_TRACE(row.says);
    Tracked tracked(row.stays);
    row.steps(tracked);
    EXPECT_EQ("", tracked.disagreement());
  }
}

// Random systems built and taken apart step by step, duplicates and weights
// far apart within a priority among them: after every step the incremental
// answer is a fresh solve's and the brute-force optimum.
TEST(SolverTest, IncrementalAnswersReachTheBruteForceOptimum) {
  std::mt19937 random(39);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const Strength kStrengths[] = {kRequired, weighted(500, 1e6), weighted(500, 1), weighted(250, 3), weighted(250, 1e-6)};
  const Relation kRelations[] = {Relation::Equal, Relation::LessOrEqual, Relation::GreaterOrEqual};
  for (int round = 0; round < 150; ++round) {
    std::vector<double> stays;
    // The count is drawn once, in the loop's first clause, and gives two or three variables.
    for (int i = 2 + pick(2); i > 0; --i) stays.push_back(pick(100) - 50);
    Tracked t(stays);
    const int count = static_cast<int>(stays.size());
    for (int step = 0; step < 10; ++step) {
      int action = pick(10);
      if (action < 5) {
        Expression expression(pick(60) - 30);
        for (int terms = 1 + pick(2); terms > 0; --terms) expression += (pick(5) - 2 + 0.5) * Expression(t.vars[pick(count)]);
        Constraint constraint(expression, kRelations[pick(3)], kStrengths[pick(5)]);
        Status status = t.add(constraint);
        ASSERT_TRUE(status == Status::Ok || status == Status::UnsatisfiableConstraint);
        if (status == Status::Ok && pick(3) == 0) {
          // Builds a new constraint with the same content, because adding the first one again
          // would be a duplicate. It demands nothing new, so it must be accepted even when
          // required.
          ASSERT_EQ(Status::Ok, t.add(Constraint(expression, constraint.relation(), constraint.strength())));
        }
      } else if (action < 8 && t.in.size() > stays.size()) {
        // Picks only among constraints added after the stays. Removing or changing a stay could
        // leave several equally good answers, and the comparison would then mean nothing.
        size_t which = stays.size() + static_cast<size_t>(pick(static_cast<int>(t.in.size() - stays.size())));
        if (pick(2)) {
          Status status = t.replaceConstant(which, pick(60) - 30);
          // A new constant can contradict the required constraints, so a refusal is allowed here,
          // unlike for the plain removal below.
          ASSERT_TRUE(status == Status::Ok || status == Status::UnsatisfiableConstraint) << solver::statusName(status);
        } else {
          ASSERT_EQ(Status::Ok, t.remove(which));
        }
      } else {
        // Index 0 is the required strength, which an edit cannot have, so the pick starts at 1.
        ASSERT_EQ(Status::Ok, t.suggest(t.vars[pick(count)], kStrengths[1 + pick(4)], pick(200) - 100));
      }
      // Checking after each step rather than at the end of a round pins a failure to the change
      // that caused it, and the message lists the system held at that moment.
      ASSERT_EQ("", t.disagreement()) << "round " << round << ", step " << step << "\n" << describe(t.everything());
    }
  }
}

}  // namespace
