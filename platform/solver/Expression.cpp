/*
 * Evaluates linear expressions and builds them by arithmetic. The free operators take the operand
 * they change by value, run a compound operator on that copy and return it. Like terms are not
 * merged here: x - x keeps two terms, with coefficients 1 and -1.
 */
#include "platform/solver/Expression.h"

namespace solver {

double Expression::value() const {
  double sum = constant_;
  for (const Term& term : terms_) sum += term.coefficient * term.variable.value();
  return sum;
}

Expression& Expression::operator+=(const Expression& other) {
  terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
  constant_ += other.constant_;
  return *this;
}

Expression& Expression::operator-=(const Expression& other) {
  terms_.reserve(terms_.size() + other.terms_.size());
  for (const Term& term : other.terms_) terms_.push_back(Term{term.variable, -term.coefficient});
  constant_ -= other.constant_;
  return *this;
}

Expression& Expression::operator*=(double factor) {
  for (Term& term : terms_) term.coefficient *= factor;
  constant_ *= factor;
  return *this;
}

Expression operator+(Expression lhs, const Expression& rhs) { return lhs += rhs; }
Expression operator-(Expression lhs, const Expression& rhs) { return lhs -= rhs; }
Expression operator-(Expression operand) { return operand *= -1.0; }
Expression operator*(Expression lhs, double factor) { return lhs *= factor; }
Expression operator*(double factor, Expression rhs) { return rhs *= factor; }
// Scales by the reciprocal: dividing 2x + 6 by 4 multiplies by 0.25 and gives 0.5x + 1.5.
Expression operator/(Expression lhs, double divisor) { return lhs *= 1.0 / divisor; }

}  // namespace solver
