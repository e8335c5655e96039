#pragma once

#include <vector>

#include "platform/solver/Solver.h"

// Views laid side by side in a container, as layout builds them: each view's
// leading edge `spacing` after the previous view's trailing edge, a width of
// at least 10 that wishes to be 40, and the last view's trailing edge within
// the container. The spacings are edit variables, the way a live constant is edited.
struct ViewChain {
  solver::Variable containerLeft{"container.left"};
  solver::Variable containerWidth{"container.width"};
  std::vector<solver::Variable> leading, width, spacing;
  std::vector<solver::Constraint> constraints;

  explicit ViewChain(size_t count) : leading(count), width(count), spacing(count) {
    using solver::Strength;
    constraints.push_back(containerLeft == 0);
    for (size_t i = 0; i < count; ++i) {
      solver::Expression previous = i == 0 ? solver::Expression(containerLeft) : leading[i - 1] + width[i - 1];
      constraints.push_back(leading[i] == previous + spacing[i]);
      constraints.push_back(width[i] >= 10);
      constraints.push_back((width[i] == 40) | Strength::weighted(250));
    }
    constraints.push_back(leading.back() + width.back() + 8 <= containerLeft + containerWidth);
  }

  // Adds the constraints, each spacing's edit (at 8) before the constraint
  // that uses it, the way a layout pass would, with the container
  // `containerSize` wide.
  void addTo(solver::Solver& solver, double containerSize) const {
    solver.addEditVariable(containerWidth, solver::Strength::weighted(1000));
    solver.suggestValue(containerWidth, containerSize);
    solver.addConstraint(constraints.front());
    for (size_t i = 0; i < spacing.size(); ++i) {
      solver.addEditVariable(spacing[i], solver::Strength::weighted(999));
      solver.suggestValue(spacing[i], 8);
      for (size_t k = 1 + 3 * i; k < 4 + 3 * i; ++k) solver.addConstraint(constraints[k]);
    }
    solver.addConstraint(constraints.back());
  }
};
