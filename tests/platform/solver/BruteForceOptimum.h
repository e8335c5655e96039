#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/solver/Constraint.h"
#include "platform/solver/Variable.h"

// An optimum found without the simplex, for checking the solver against. Where
// the answer is unique it sits on a vertex of the arrangement the constraints'
// hyperplanes make (inside any cell every error is linear, so a unique minimum
// cannot lie on a segment), so trying every vertex finds it: each choice of as
// many hyperplanes as there are variables, solved by elimination, kept if it
// meets every required constraint, scored per priority. Exponential; meant for
// a handful of variables and a few dozen constraints.
inline std::optional<std::vector<double>> bruteForceOptimum(const std::vector<solver::Variable>& variables,
                                                            const std::vector<solver::Constraint>& constraints) {
  using Cost = std::map<double, double, std::greater<double>>;  // priority -> weighted error
  const size_t n = variables.size();
  struct Plane {
    std::vector<double> a;
    double b;
    const solver::Constraint* constraint;
  };
  std::vector<Plane> planes;
  for (const solver::Constraint& c : constraints) {
    Plane plane{std::vector<double>(n, 0.0), c.expression().constant(), &c};
    for (const solver::Term& term : c.expression().terms()) {
      for (size_t i = 0; i < n; ++i) {
        if (term.variable.identity() == variables[i].identity()) plane.a[i] += term.coefficient;
      }
    }
    planes.push_back(std::move(plane));
  }
  auto lower = [](const Cost& x, const Cost& y) {
    Cost difference = x;
    for (const auto& [priority, value] : y) difference[priority] -= value;
    for (const auto& [priority, d] : difference) {
      double scale = 1e-7 + 1e-13 * ((x.count(priority) ? std::fabs(x.at(priority)) : 0) +
                                     (y.count(priority) ? std::fabs(y.at(priority)) : 0));
      if (d < -scale) return true;
      if (d > scale) return false;
    }
    return false;
  };

  std::optional<std::vector<double>> best;
  Cost bestCost;
  std::vector<size_t> chosen(n);
  std::function<void(size_t, size_t)> choose = [&](size_t depth, size_t from) {
    if (depth < n) {
      for (size_t k = from; k < planes.size(); ++k) {
        chosen[depth] = k;
        choose(depth + 1, k + 1);
      }
      return;
    }
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 1));
    for (size_t r = 0; r < n; ++r) {
      for (size_t i = 0; i < n; ++i) m[r][i] = planes[chosen[r]].a[i];
      m[r][n] = -planes[chosen[r]].b;
    }
    for (size_t column = 0; column < n; ++column) {
      size_t pivot = column;
      for (size_t r = column + 1; r < n; ++r) {
        if (std::fabs(m[r][column]) > std::fabs(m[pivot][column])) pivot = r;
      }
      if (std::fabs(m[pivot][column]) < 1e-9) return;  // these hyperplanes meet in no single point
      std::swap(m[pivot], m[column]);
      for (size_t r = 0; r < n; ++r) {
        if (r == column) continue;
        double factor = m[r][column] / m[column][column];
        for (size_t k = column; k <= n; ++k) m[r][k] -= factor * m[column][k];
      }
    }
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = m[i][n] / m[i][i];
    Cost cost;
    for (const Plane& plane : planes) {
      double value = plane.b;
      for (size_t i = 0; i < n; ++i) value += plane.a[i] * x[i];
      const solver::Constraint& c = *plane.constraint;
      double miss = c.relation() == solver::Relation::Equal         ? std::fabs(value)
                    : c.relation() == solver::Relation::LessOrEqual ? std::max(0.0, value)
                                                                     : std::max(0.0, -value);
      if (c.strength().isRequired()) {
        if (miss > 1e-7 * (1 + std::fabs(plane.b))) return;
      } else {
        cost[c.strength().priority()] += c.strength().weight() * miss;
      }
    }
    if (!best || lower(cost, bestCost)) {
      best = x;
      bestCost = cost;
    }
  };
  choose(0, 0);
  return best;
}
