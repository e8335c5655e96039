/*
 * Builds constraints in one form, a single expression against zero: `lhs relation rhs` is kept as
 * `lhs - rhs relation 0`, so `x + 8 == y` becomes `x + 8 - y == 0`.
 */
#include "platform/solver/Constraint.h"

namespace solver {

// Each construction allocates its own Data, so constraints built separately from equal parts
// differ in identity().
Constraint::Constraint(Expression expression, Relation relation, Strength strength)
    : data_(std::make_shared<const Data>(Data{std::move(expression), relation, strength})) {}

Constraint::Constraint(const Expression& lhs, Relation relation, const Expression& rhs, Strength strength)
    : Constraint(lhs - rhs, relation, strength) {}

Constraint operator==(const Expression& lhs, const Expression& rhs) { return Constraint(lhs, Relation::Equal, rhs); }
Constraint operator<=(const Expression& lhs, const Expression& rhs) { return Constraint(lhs, Relation::LessOrEqual, rhs); }
Constraint operator>=(const Expression& lhs, const Expression& rhs) {
  return Constraint(lhs, Relation::GreaterOrEqual, rhs);
}

}  // namespace solver
