#pragma once

#include <memory>

#include "platform/solver/Expression.h"
#include "platform/solver/Strength.h"

namespace solver {

// The values follow the layout relations: less-or-equal -1, equal 0, greater-or-equal 1.
enum class Relation : int { LessOrEqual = -1, Equal = 0, GreaterOrEqual = 1 };

// `expression relation 0` with a strength. A handle: copies are the same
// constraint to a Solver; the parts are fixed once made.
class Constraint {
 public:
  Constraint(Expression expression, Relation relation, Strength strength = Strength::required());
  // `lhs relation rhs`.
  Constraint(const Expression& lhs, Relation relation, const Expression& rhs,
             Strength strength = Strength::required());

  const Expression& expression() const { return data_->expression; }
  Relation relation() const { return data_->relation; }
  Strength strength() const { return data_->strength; }

  // A new constraint with the same expression and relation.
  Constraint withStrength(Strength strength) const { return Constraint(expression(), relation(), strength); }

  // Stable for the life of the constraint; for lookup only, never for ordering.
  const void* identity() const { return data_.get(); }

 private:
  struct Data {
    Expression expression;
    Relation relation;
    Strength strength;
  };
  std::shared_ptr<const Data> data_;
};

// Required constraints between expressions: `x + 8 == y`, `width >= 20`.
Constraint operator==(const Expression& lhs, const Expression& rhs);
Constraint operator<=(const Expression& lhs, const Expression& rhs);
Constraint operator>=(const Expression& lhs, const Expression& rhs);
// `(x == 40) | Strength::weighted(250)`.
inline Constraint operator|(const Constraint& constraint, Strength strength) { return constraint.withStrength(strength); }

}  // namespace solver
