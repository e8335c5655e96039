// Large systems: they must build, edit and come apart in time that grows with
// their size, not its square (these tests time out otherwise), and must not crash.
#include <gtest/gtest.h>

#include <vector>

#include "platform/solver/Solver.h"
#include "tests/platform/solver/ViewChain.h"

using solver::Constraint;
using solver::Solver;
using solver::Status;
using solver::Strength;
using solver::Variable;

namespace {

TEST(SolverLargeSystemTest, AChainOf500ViewsLaysOutEditsAndComesApart) {
  ViewChain chain(500);
  Solver solver;
  chain.addTo(solver, 30000);
  EXPECT_EQ(chain.constraints.size() + 501, solver.constraintCount());
  for (size_t i : {size_t{0}, size_t{1}, size_t{250}, size_t{499}}) {
    EXPECT_NEAR(8 + 48.0 * static_cast<double>(i), solver.valueOf(chain.leading[i]), 1e-6) << i;
    EXPECT_NEAR(40, solver.valueOf(chain.width[i]), 1e-6) << i;
  }

  // A wider gap early on moves every later view.
  ASSERT_EQ(Status::Ok, solver.suggestValue(chain.spacing[10], 20));
  EXPECT_NEAR(8 + 48.0 * 499 + 12, solver.valueOf(chain.leading[499]), 1e-6);
  // A container too narrow for 40-wide views squeezes some of them, never below 10.
  ASSERT_EQ(Status::Ok, solver.suggestValue(chain.containerWidth, 23000));
  double right = solver.valueOf(chain.leading[499]) + solver.valueOf(chain.width[499]);
  EXPECT_LE(right + 8, 23000 + 1e-6);
  for (size_t i = 0; i < 500; ++i) EXPECT_GE(solver.valueOf(chain.width[i]), 10 - 1e-6);
  ASSERT_EQ(Status::Ok, solver.suggestValue(chain.containerWidth, 30000));
  EXPECT_NEAR(40, solver.valueOf(chain.width[0]), 1e-6);

  for (const Constraint& constraint : chain.constraints) ASSERT_EQ(Status::Ok, solver.removeConstraint(constraint));
  for (const Variable& gap : chain.spacing) ASSERT_EQ(Status::Ok, solver.removeEditVariable(gap));
  ASSERT_EQ(Status::Ok, solver.removeEditVariable(chain.containerWidth));
  EXPECT_EQ(0u, solver.constraintCount());
  EXPECT_EQ(0, solver.valueOf(chain.leading[499]));
}

TEST(SolverLargeSystemTest, AHundredThousandConstraintsComeAndGo) {
  // 25,000 views in one container, four constraints each.
  constexpr size_t kViews = 25000;
  Variable container("container");
  std::vector<Variable> left(kViews), width(kViews);
  std::vector<Constraint> constraints;
  constraints.reserve(4 * kViews);
  for (size_t i = 0; i < kViews; ++i) {
    double offset = static_cast<double>(i % 100);
    constraints.push_back(left[i] == container + offset);
    constraints.push_back(width[i] >= 10);
    constraints.push_back((width[i] == 40) | Strength::weighted(250));
    constraints.push_back(left[i] + width[i] <= container + offset + 30);
  }
  Solver solver;
  for (const Constraint& constraint : constraints) ASSERT_EQ(Status::Ok, solver.addConstraint(constraint));
  EXPECT_EQ(4 * kViews, solver.constraintCount());
  EXPECT_NEAR(30, solver.valueOf(width[kViews - 1]), 1e-6);

  ASSERT_EQ(Status::Ok, solver.addEditVariable(container, Strength::weighted(999)));
  ASSERT_EQ(Status::Ok, solver.suggestValue(container, 100));
  EXPECT_NEAR(100 + 99, solver.valueOf(left[kViews - 1]), 1e-6);
  ASSERT_EQ(Status::Ok, solver.removeEditVariable(container));

  // The first half goes oldest first, the second newest first.
  for (size_t i = 0; i < constraints.size() / 2; ++i) ASSERT_EQ(Status::Ok, solver.removeConstraint(constraints[i]));
  EXPECT_EQ(0, solver.valueOf(width[0]));
  EXPECT_NEAR(30, solver.valueOf(width[kViews - 1]), 1e-6);
  for (size_t i = constraints.size(); i-- > constraints.size() / 2;) {
    ASSERT_EQ(Status::Ok, solver.removeConstraint(constraints[i]));
  }
  EXPECT_EQ(0u, solver.constraintCount());

  // One expression of 100,000 terms, half of them repeating a variable.
  std::vector<solver::Term> terms;
  for (size_t i = 0; i < 50000; ++i) {
    terms.push_back({left[kViews - 1 - i % kViews], 1.0});
    terms.push_back({container, 1.0});
  }
  ASSERT_EQ(Status::Ok, solver.addConstraint(Constraint(solver::Expression(terms, -100000), solver::Relation::Equal)));
}

}  // namespace
