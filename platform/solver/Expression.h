#pragma once

#include <vector>

#include "platform/solver/Variable.h"

namespace solver {

struct Term {
  Variable variable;
  double coefficient = 1.0;
};

// constant + sum of coefficient * variable. Terms keep the order they were
// written in; that order, not any address, decides which of several equally
// good answers the solver picks.
class Expression {
 public:
  Expression() = default;
  Expression(double constant) : constant_(constant) {}  // NOLINT: implicit by design
  Expression(const Variable& variable) : terms_{Term{variable, 1.0}} {}  // NOLINT
  Expression(Term term) : terms_{std::move(term)} {}  // NOLINT
  Expression(std::vector<Term> terms, double constant) : terms_(std::move(terms)), constant_(constant) {}

  const std::vector<Term>& terms() const { return terms_; }
  double constant() const { return constant_; }
  // The expression's value with the variables' current value().
  double value() const;

  Expression& operator+=(const Expression& other);
  Expression& operator-=(const Expression& other);
  Expression& operator*=(double factor);

 private:
  std::vector<Term> terms_;
  double constant_ = 0;
};

Expression operator+(Expression lhs, const Expression& rhs);
Expression operator-(Expression lhs, const Expression& rhs);
Expression operator-(Expression operand);
Expression operator*(Expression lhs, double factor);
Expression operator*(double factor, Expression rhs);
Expression operator/(Expression lhs, double divisor);

}  // namespace solver
