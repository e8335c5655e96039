#pragma once

#include <cstddef>
#include <memory>

#include "platform/solver/Constraint.h"
#include "platform/solver/Strength.h"
#include "platform/solver/Variable.h"

namespace solver {

enum class Status {
  Ok,
  DuplicateConstraint,      // the constraint is already in the solver
  UnsatisfiableConstraint,  // a required constraint cannot hold with the required ones already there
  UnknownConstraint,        // the constraint is not in the solver
  DuplicateEditVariable,    // the variable is already being edited
  UnknownEditVariable,      // the variable is not being edited
  BadRequiredStrength,      // edits cannot be required
  InvalidValue,             // a NaN or infinite number, or a strength that is not valid()
  NumericFailure,           // round-off ran away even when solved from scratch; the answer cannot be trusted
};

// The status's name, for logs.
const char* statusName(Status status);

// An incremental simplex solver for systems of linear equations and
// inequalities with strengths. Each change re-solves from the previous answer:
// adds and removes by primal simplex, edits by dual simplex. Every choice
// between equally good pivots follows the order in which constraints and their
// variables first reached the solver, so an ambiguous system always gets the
// same answer. A failed call changes nothing the caller can see and leaves the
// solver usable. A change after which round-off has run a value far past
// anything the inputs allow is re-solved from scratch; if that fails too the
// call reports NumericFailure. A required constraint refused incrementally is
// tried once more from scratch before it is refused. Not thread-safe.
class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  Status addConstraint(const Constraint& constraint);
  Status removeConstraint(const Constraint& constraint);
  // Puts `replacement` in the place of `constraint`: the same terms, relation
  // and strength with another constant (else InvalidValue), at the cost of a
  // dual simplex step instead of a removal and an addition. A required
  // constraint that would no longer hold is refused and `constraint` stays.
  Status replaceConstant(const Constraint& constraint, const Constraint& replacement);
  bool hasConstraint(const Constraint& constraint) const;
  size_t constraintCount() const;

  // Lets suggestValue() move `variable` with the given (not required) strength.
  // Until the first suggestion the edit holds the variable where it is.
  Status addEditVariable(const Variable& variable, Strength strength);
  Status removeEditVariable(const Variable& variable);
  bool hasEditVariable(const Variable& variable) const;
  // Asks for `value`; the edit's strength decides how far it is granted.
  Status suggestValue(const Variable& variable, double value);

  // The solved value of `variable` (0 for a variable the solver does not hold).
  double valueOf(const Variable& variable) const;
  // Writes the solved values into the value() of every variable the solver holds.
  void updateVariables();

  // Forgets every constraint and edit.
  void reset();

 private:
  class Tableau;
  bool rebuild(const Constraint* skip, const Constraint* extra);
  std::unique_ptr<Tableau> tableau_;
};

}  // namespace solver
