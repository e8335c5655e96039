#include "platform/solver/Solver.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/solver/LexValue.h"
#include "platform/solver/Row.h"

namespace solver {

using detail::Cell;
using detail::kEpsilon;
using detail::kindOf;
using detail::isRestricted;
using detail::LexValue;
using detail::nearZero;
using detail::Row;
using detail::Symbol;
using detail::SymbolKind;

namespace {
// How far past the inputs' own scale a value may go before it counts as blown up.
constexpr double kBlowUpFactor = 1e15;
}  // namespace

const char* statusName(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::DuplicateConstraint: return "duplicate constraint";
    case Status::UnsatisfiableConstraint: return "unsatisfiable constraint";
    case Status::UnknownConstraint: return "unknown constraint";
    case Status::DuplicateEditVariable: return "duplicate edit variable";
    case Status::UnknownEditVariable: return "unknown edit variable";
    case Status::BadRequiredStrength: return "bad required strength";
    case Status::InvalidValue: return "invalid value";
    case Status::NumericFailure: return "numeric failure";
  }
  return "unknown status";
}

// The simplex tableau: rows keyed by their basic symbol, a column index that
// says which rows hold each symbol (so a pivot touches only the rows it
// changes), and a lexicographic objective over the error symbols.
class Solver::Tableau {
 public:
  Status addConstraint(const Constraint& constraint);
  Status removeConstraint(const Constraint& constraint);
  Status replaceConstant(const Constraint& constraint, const Constraint& replacement);
  bool hasConstraint(const Constraint& constraint) const { return constraints_.count(constraint.identity()) != 0; }
  size_t constraintCount() const { return constraints_.size(); }

  Status addEditVariable(const Variable& variable, Strength strength);
  Status removeEditVariable(const Variable& variable);
  bool hasEditVariable(const Variable& variable) const { return edits_.count(variable.identity()) != 0; }
  Status suggestValue(const Variable& variable, double value);

  double valueOf(const Variable& variable) const;
  void updateVariables();

  // Whether round-off has driven a value past any size the inputs allow.
  bool hasBlownUp() const { return blownUp_; }
  // Everything the tableau holds, to rebuild it from: constraints in the order
  // they came (edits apart), and each edit with its last suggestion.
  struct Contents {
    std::vector<Constraint> constraints;
    std::vector<std::tuple<Variable, Strength, double>> edits;
  };
  Contents contents() const;

 private:
  // The symbols a constraint brought: `marker` finds its equation again,
  // `other` is the second error symbol of a weighted equation.
  struct Tag {
    Symbol marker = 0;
    Symbol other = 0;
  };
  struct ConstraintEntry {
    Constraint constraint;
    Tag tag;
    std::vector<const void*> variables;  // each variable it names, once
    uint64_t order;                      // when it came
  };
  struct VariableEntry {
    Variable variable;
    Symbol symbol;
    size_t references;  // constraints naming it; at 0 the solver forgets it
    uint64_t stamp;     // the last retainVariables() that counted it
  };
  struct EditEntry {
    Variable variable;
    Constraint constraint;
    double constant;  // the value last suggested
  };

  Symbol makeSymbol(SymbolKind kind) { return (nextSymbol_++ << 2) | static_cast<Symbol>(kind); }

  std::vector<const void*> retainVariables(const Expression& expression);
  void releaseVariables(const std::vector<const void*>& variables);
  Row makeRow(const Constraint& constraint, Tag& tag);
  Symbol chooseSubject(const Row& row, const Tag& tag) const;
  bool addWithArtificialVariable(Row row);

  void joinColumn(Symbol basic, Cell& cell);
  void leaveColumn(const Cell& cell);
  std::vector<Symbol> holders(Symbol symbol) const;
  void insertRow(Symbol basic, Row row);
  Row takeRow(Symbol basic);
  void forgetSymbol(Symbol symbol);
  void substitute(Symbol symbol, const Row& definition);
  void pivot(Symbol entering, Symbol leaving);

  void addCost(Symbol symbol, const LexValue& cost, double factor);
  void removeErrorCost(Symbol error, const LexValue& weight);

  void optimize();
  void optimizeArtificial();
  // False when a row stays infeasible: no symbol can take it back.
  bool dualOptimize();
  Symbol leavingRowFor(Symbol entering) const;
  Symbol dualEnteringSymbol(const Row& row) const;
  Symbol markerLeavingRow(Symbol marker) const;

  void noteMagnitude(const Expression& expression);
  void checkConstant(double constant) {
    if (!(std::fabs(constant) <= blowUpLimit_)) blownUp_ = true;
  }

  uint64_t nextSymbol_ = 1;
  uint64_t nextOrder_ = 0;
  // Values past this are round-off gone wild, not an answer: far beyond what
  // the inputs' constants over their smallest coefficients can reach.
  double blowUpLimit_ = kBlowUpFactor;
  bool blownUp_ = false;
  uint64_t retainStamp_ = 0;
  std::unordered_map<const void*, ConstraintEntry> constraints_;
  std::unordered_map<const void*, VariableEntry> variables_;
  std::unordered_map<const void*, EditEntry> edits_;

  std::unordered_map<Symbol, Row> rows_;
  // For each symbol the basics of the rows holding it, in no order; each cell
  // of a row in the tableau knows its slot in its symbol's column.
  std::unordered_map<Symbol, std::vector<Symbol>> columns_;
  // Reduced costs of the non-basic symbols; `improving_` holds, in symbol
  // order, those whose cost is lexicographically negative.
  std::unordered_map<Symbol, LexValue> objective_;
  std::set<Symbol> improving_;
  // The phase-one objective while a constraint is added through an artificial symbol.
  std::unique_ptr<Row> artificial_;
  std::vector<Symbol> infeasible_;
};

namespace {

bool isFinite(const Expression& expression) {
  if (!std::isfinite(expression.constant())) return false;
  for (const Term& term : expression.terms()) {
    if (!std::isfinite(term.coefficient)) return false;
  }
  return true;
}

LexValue weightOf(Strength strength) { return LexValue::at(strength.priority(), strength.weight()); }

}  // namespace

void Solver::Tableau::noteMagnitude(const Expression& expression) {
  double smallest = 1.0;
  for (const Term& term : expression.terms()) {
    if (!nearZero(term.coefficient)) smallest = std::min(smallest, std::fabs(term.coefficient));
  }
  blowUpLimit_ = std::max(blowUpLimit_, kBlowUpFactor * (1 + std::fabs(expression.constant())) / smallest);
}

Solver::Tableau::Contents Solver::Tableau::contents() const {
  std::vector<const ConstraintEntry*> entries;
  for (const auto& [id, entry] : constraints_) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->order < b->order; });
  std::unordered_set<const void*> editConstraints;
  Contents result;
  for (const auto& [id, edit] : edits_) {
    editConstraints.insert(edit.constraint.identity());
    result.edits.emplace_back(edit.variable, edit.constraint.strength(), edit.constant);
  }
  for (const ConstraintEntry* entry : entries) {
    if (!editConstraints.count(entry->constraint.identity())) result.constraints.push_back(entry->constraint);
  }
  return result;
}

namespace {

}  // namespace

// --- Constraints ---------------------------------------------------------------

Status Solver::Tableau::addConstraint(const Constraint& constraint) {
  if (constraints_.count(constraint.identity())) return Status::DuplicateConstraint;
  if (!constraint.strength().isValid() || !isFinite(constraint.expression())) return Status::InvalidValue;

  noteMagnitude(constraint.expression());
  std::vector<const void*> variables = retainVariables(constraint.expression());
  Tag tag;
  Row row = makeRow(constraint, tag);
  Symbol subject = chooseSubject(row, tag);
  bool onlyDummies = true;
  for (const Cell& cell : row.cells()) onlyDummies = onlyDummies && kindOf(cell.symbol) == SymbolKind::Dummy;
  if (!subject && onlyDummies) {
    // Nothing but required equations left: the constraint repeats them, or contradicts them.
    if (!nearZero(row.constant)) {
      releaseVariables(variables);
      return Status::UnsatisfiableConstraint;
    }
    subject = tag.marker;
  }
  if (subject) {
    row.solveFor(subject);
    substitute(subject, row);
    insertRow(subject, std::move(row));
  } else if (!addWithArtificialVariable(std::move(row))) {
    releaseVariables(variables);
    // Phase one may have moved to another vertex of the same system.
    optimize();
    return Status::UnsatisfiableConstraint;
  }
  constraints_.emplace(constraint.identity(), ConstraintEntry{constraint, tag, std::move(variables), nextOrder_++});
  optimize();
  return Status::Ok;
}

Status Solver::Tableau::removeConstraint(const Constraint& constraint) {
  auto found = constraints_.find(constraint.identity());
  if (found == constraints_.end()) return Status::UnknownConstraint;
  ConstraintEntry entry = std::move(found->second);
  constraints_.erase(found);

  Tag tag = entry.tag;
  LexValue weight = weightOf(entry.constraint.strength());
  if (kindOf(tag.marker) == SymbolKind::Error) removeErrorCost(tag.marker, weight);
  if (tag.other) removeErrorCost(tag.other, weight);

  if (rows_.count(tag.marker)) {
    takeRow(tag.marker);
  } else if (Symbol leaving = markerLeavingRow(tag.marker)) {
    Row row = takeRow(leaving);
    row.solveFor(leaving, tag.marker);
    substitute(tag.marker, row);
  }
  // The equation is gone, so the marker and the second error symbol are tied
  // to nothing: a row left for either is a mere definition, and a column of
  // either has only round-off left in it.
  forgetSymbol(tag.marker);
  if (tag.other) forgetSymbol(tag.other);
  releaseVariables(entry.variables);
  optimize();
  return Status::Ok;
}

// The row of a constraint reads `expression + sign * marker (+ ...) = 0`, so
// moving the expression's constant by delta is renaming the marker to
// marker + sign * delta: only the constants of the rows holding the marker
// shift, and the dual simplex restores feasibility from there.
Status Solver::Tableau::replaceConstant(const Constraint& constraint, const Constraint& replacement) {
  auto found = constraints_.find(constraint.identity());
  if (found == constraints_.end()) return Status::UnknownConstraint;
  const Expression& before = constraint.expression();
  const Expression& after = replacement.expression();
  bool sameShape = constraint.relation() == replacement.relation() && constraint.strength() == replacement.strength() &&
                   before.terms().size() == after.terms().size();
  for (size_t i = 0; sameShape && i < before.terms().size(); ++i) {
    sameShape = before.terms()[i].variable.identity() == after.terms()[i].variable.identity() &&
                before.terms()[i].coefficient == after.terms()[i].coefficient;
  }
  if (!sameShape || !std::isfinite(after.constant())) return Status::InvalidValue;
  Tag tag = found->second.tag;
  // A basic dummy is a repeated equation: moved apart from its twin it cannot
  // hold, whichever of the two moves. The slow way sorts that out.
  if (kindOf(tag.marker) == SymbolKind::Dummy && rows_.count(tag.marker)) return Status::UnsatisfiableConstraint;
  for (Symbol holder : holders(tag.marker)) {
    if (kindOf(holder) == SymbolKind::Dummy) return Status::UnsatisfiableConstraint;
  }
  noteMagnitude(after);
  bool plusOne = constraint.relation() == Relation::LessOrEqual ||
                 (constraint.relation() == Relation::Equal && constraint.strength().isRequired());
  double delta = after.constant() - before.constant();
  double shift = plusOne ? delta : -delta;  // marker = renamed marker + shift
  if (auto basic = rows_.find(tag.marker); basic != rows_.end()) {
    basic->second.constant -= shift;
    checkConstant(basic->second.constant);
    if (basic->second.constant < -kEpsilon) infeasible_.push_back(tag.marker);
  } else {
    for (Symbol holder : holders(tag.marker)) {
      Row& row = rows_.at(holder);
      row.constant += shift * row.coefficientFor(tag.marker);
      checkConstant(row.constant);
      if (isRestricted(holder) && row.constant < -kEpsilon) infeasible_.push_back(holder);
    }
  }
  ConstraintEntry entry = std::move(found->second);
  constraints_.erase(found);
  entry.constraint = replacement;
  constraints_.emplace(replacement.identity(), std::move(entry));
  if (dualOptimize()) return Status::Ok;
  // The required constraint cannot move there: back to where it was.
  replaceConstant(replacement, constraint);
  return Status::UnsatisfiableConstraint;
}

std::vector<const void*> Solver::Tableau::retainVariables(const Expression& expression) {
  std::vector<const void*> named;
  ++retainStamp_;
  for (const Term& term : expression.terms()) {
    const void* id = term.variable.identity();
    auto [it, isNew] = variables_.try_emplace(id, VariableEntry{term.variable, 0, 0, 0});
    if (isNew) it->second.symbol = makeSymbol(SymbolKind::External);
    if (it->second.stamp == retainStamp_) continue;
    it->second.stamp = retainStamp_;
    named.push_back(id);
    ++it->second.references;
  }
  return named;
}

void Solver::Tableau::releaseVariables(const std::vector<const void*>& variables) {
  for (const void* id : variables) {
    auto it = variables_.find(id);
    if (--it->second.references != 0) continue;
    forgetSymbol(it->second.symbol);
    variables_.erase(it);
  }
}

// The constraint as `0 = constant + cells` over non-basic symbols, with its
// slack, error or dummy symbols added and their costs put in the objective.
Row Solver::Tableau::makeRow(const Constraint& constraint, Tag& tag) {
  const Expression& expression = constraint.expression();
  // Gathered and sorted once: a long expression must not cost a merge per term.
  std::vector<Cell> cells;
  double constant = expression.constant();
  for (const Term& term : expression.terms()) {
    if (nearZero(term.coefficient)) continue;
    Symbol symbol = variables_.at(term.variable.identity()).symbol;
    auto basic = rows_.find(symbol);
    if (basic == rows_.end()) {
      cells.push_back(Cell{symbol, term.coefficient});
      continue;
    }
    constant += term.coefficient * basic->second.constant;
    for (const Cell& cell : basic->second.cells()) cells.push_back(Cell{cell.symbol, term.coefficient * cell.coefficient});
  }
  Row row(std::move(cells), constant);

  Strength strength = constraint.strength();
  switch (constraint.relation()) {
    case Relation::LessOrEqual:
    case Relation::GreaterOrEqual: {
      double sign = constraint.relation() == Relation::LessOrEqual ? 1.0 : -1.0;
      tag.marker = makeSymbol(SymbolKind::Slack);
      row.add(tag.marker, sign);
      if (!strength.isRequired()) {
        tag.other = makeSymbol(SymbolKind::Error);
        row.add(tag.other, -sign);
        addCost(tag.other, weightOf(strength), 1.0);
      }
      break;
    }
    case Relation::Equal:
      if (strength.isRequired()) {
        tag.marker = makeSymbol(SymbolKind::Dummy);
        row.add(tag.marker, 1.0);
      } else {
        tag.marker = makeSymbol(SymbolKind::Error);
        tag.other = makeSymbol(SymbolKind::Error);
        row.add(tag.marker, -1.0);
        row.add(tag.other, 1.0);
        addCost(tag.marker, weightOf(strength), 1.0);
        addCost(tag.other, weightOf(strength), 1.0);
      }
      break;
  }
  // A non-negative constant lets a restricted subject with a negative
  // coefficient enter at a feasible value.
  if (row.constant < 0) row.scale(-1.0);
  return row;
}

// A variable of the row, the oldest that no other row holds (so nothing needs
// rewriting) or else the oldest; else the constraint's own slack or error
// symbol when it can take the row at a feasible value; else none.
Symbol Solver::Tableau::chooseSubject(const Row& row, const Tag& tag) const {
  Symbol oldest = 0;
  for (const Cell& cell : row.cells()) {
    if (kindOf(cell.symbol) != SymbolKind::External) continue;
    if (!columns_.count(cell.symbol)) return cell.symbol;
    if (!oldest) oldest = cell.symbol;
  }
  if (oldest) return oldest;
  for (Symbol own : {tag.marker, tag.other}) {
    bool pivotable = kindOf(own) == SymbolKind::Slack || kindOf(own) == SymbolKind::Error;
    if (own && pivotable && row.coefficientFor(own) < 0) return own;
  }
  return 0;
}

// Phase one for a row no symbol can take: an artificial symbol stands for the
// row's value and is minimised; the constraint can hold exactly when it reaches 0.
bool Solver::Tableau::addWithArtificialVariable(Row row) {
  Symbol artificial = makeSymbol(SymbolKind::Slack);
  artificial_ = std::make_unique<Row>(row);
  insertRow(artificial, std::move(row));
  optimizeArtificial();
  bool success = nearZero(artificial_->constant);
  artificial_.reset();

  if (rows_.count(artificial)) {
    Row left = takeRow(artificial);
    // On failure the row is the only place the constraint's own symbols
    // reached (each of them would have pivoted the artificial symbol out), so
    // dropping it leaves the earlier system exactly.
    if (!success || left.empty()) return success;
    Symbol entering = left.cells().front().symbol;
    for (const Cell& cell : left.cells()) {
      if (kindOf(cell.symbol) != SymbolKind::Dummy) {
        entering = cell.symbol;
        break;
      }
    }
    left.solveFor(artificial, entering);
    substitute(entering, left);
    insertRow(entering, std::move(left));
  }
  forgetSymbol(artificial);
  return success;
}

// --- Edits ---------------------------------------------------------------------

Status Solver::Tableau::addEditVariable(const Variable& variable, Strength strength) {
  if (edits_.count(variable.identity())) return Status::DuplicateEditVariable;
  if (!strength.isValid()) return Status::InvalidValue;
  if (strength.isRequired()) return Status::BadRequiredStrength;
  bool known = variables_.count(variable.identity()) != 0;
  double current = known ? valueOf(variable) : variable.value();
  if (!std::isfinite(current)) current = 0;
  Constraint constraint(Expression(variable) - current, Relation::Equal, strength);
  Status status = addConstraint(constraint);
  if (status != Status::Ok) return status;
  edits_.emplace(variable.identity(), EditEntry{variable, constraint, current});
  return Status::Ok;
}

Status Solver::Tableau::removeEditVariable(const Variable& variable) {
  auto found = edits_.find(variable.identity());
  if (found == edits_.end()) return Status::UnknownEditVariable;
  Constraint constraint = found->second.constraint;
  edits_.erase(found);
  return removeConstraint(constraint);
}

Status Solver::Tableau::suggestValue(const Variable& variable, double value) {
  auto found = edits_.find(variable.identity());
  if (found == edits_.end()) return Status::UnknownEditVariable;
  if (!std::isfinite(value)) return Status::InvalidValue;
  noteMagnitude(Expression(value));
  double delta = value - found->second.constant;
  found->second.constant = value;
  const Tag& tag = constraints_.at(found->second.constraint.identity()).tag;

  // The edit's equation reads `v - constant - plus + minus = 0`. Moving the
  // constant by delta is renaming plus to plus + delta (or minus to minus - delta),
  // which shifts only the constants of the rows that hold that symbol.
  auto markInfeasible = [this](Symbol basic, const Row& row) {
    checkConstant(row.constant);
    if (isRestricted(basic) && row.constant < -kEpsilon) infeasible_.push_back(basic);
  };
  if (auto plus = rows_.find(tag.marker); plus != rows_.end()) {
    plus->second.constant -= delta;
    markInfeasible(tag.marker, plus->second);
  } else if (auto minus = rows_.find(tag.other); minus != rows_.end()) {
    minus->second.constant += delta;
    markInfeasible(tag.other, minus->second);
  } else {
    for (Symbol basic : holders(tag.marker)) {
      Row& row = rows_.at(basic);
      row.constant += delta * row.coefficientFor(tag.marker);
      markInfeasible(basic, row);
    }
  }
  dualOptimize();
  return Status::Ok;
}

// --- Values --------------------------------------------------------------------

double Solver::Tableau::valueOf(const Variable& variable) const {
  auto known = variables_.find(variable.identity());
  if (known == variables_.end()) return 0.0;
  auto row = rows_.find(known->second.symbol);
  return row == rows_.end() ? 0.0 : row->second.constant;
}

void Solver::Tableau::updateVariables() {
  for (auto& [id, entry] : variables_) entry.variable.setValue(valueOf(entry.variable));
}

// --- Tableau bookkeeping -------------------------------------------------------

void Solver::Tableau::joinColumn(Symbol basic, Cell& cell) {
  std::vector<Symbol>& column = columns_[cell.symbol];
  cell.slot = static_cast<uint32_t>(column.size());
  column.push_back(basic);
}

// Takes the cell's row out of the cell's column: the last entry moves into its slot.
void Solver::Tableau::leaveColumn(const Cell& cell) {
  auto found = columns_.find(cell.symbol);
  std::vector<Symbol>& column = found->second;
  Symbol moved = column.back();
  column.pop_back();
  if (cell.slot < column.size()) {
    column[cell.slot] = moved;
    rows_.at(moved).find(cell.symbol)->slot = cell.slot;
  }
  if (column.empty()) columns_.erase(found);
}

// The rows holding `symbol`, oldest first.
std::vector<Symbol> Solver::Tableau::holders(Symbol symbol) const {
  auto found = columns_.find(symbol);
  if (found == columns_.end()) return {};
  std::vector<Symbol> basics = found->second;
  std::sort(basics.begin(), basics.end());
  return basics;
}

void Solver::Tableau::insertRow(Symbol basic, Row row) {
  checkConstant(row.constant);
  Row& inserted = rows_.emplace(basic, std::move(row)).first->second;
  for (Cell& cell : inserted.cells()) joinColumn(basic, cell);
}

Row Solver::Tableau::takeRow(Symbol basic) {
  auto found = rows_.find(basic);
  Row row = std::move(found->second);
  rows_.erase(found);
  for (const Cell& cell : row.cells()) leaveColumn(cell);
  return row;
}

// Drops every trace of a symbol nothing depends on any more.
void Solver::Tableau::forgetSymbol(Symbol symbol) {
  if (rows_.count(symbol)) takeRow(symbol);
  for (Symbol basic : holders(symbol)) rows_.at(basic).remove(symbol);
  columns_.erase(symbol);
  objective_.erase(symbol);
  improving_.erase(symbol);
}

// Replaces `symbol` by its definition in every row and in the objectives.
void Solver::Tableau::substitute(Symbol symbol, const Row& definition) {
  // Every row holding the symbol loses it, so its column goes as a whole.
  std::vector<Symbol> rows = holders(symbol);
  columns_.erase(symbol);
  for (Symbol basic : rows) {
    Row& row = rows_.at(basic);
    double coefficient = row.remove(symbol);
    row.addScaled(definition, coefficient, [this, basic](Cell& cell, bool present) {
      if (present) {
        joinColumn(basic, cell);
      } else {
        leaveColumn(cell);
      }
    });
    checkConstant(row.constant);
    if (isRestricted(basic) && row.constant < -kEpsilon) infeasible_.push_back(basic);
  }
  if (auto cost = objective_.find(symbol); cost != objective_.end()) {
    LexValue value = std::move(cost->second);
    objective_.erase(cost);
    improving_.erase(symbol);
    for (const Cell& cell : definition.cells()) addCost(cell.symbol, value, cell.coefficient);
  }
  if (artificial_) {
    double coefficient = artificial_->remove(symbol);
    if (coefficient != 0.0) artificial_->addScaled(definition, coefficient, [](Cell&, bool) {});
  }
}

void Solver::Tableau::pivot(Symbol entering, Symbol leaving) {
  Row row = takeRow(leaving);
  row.solveFor(leaving, entering);
  substitute(entering, row);
  insertRow(entering, std::move(row));
}

void Solver::Tableau::addCost(Symbol symbol, const LexValue& cost, double factor) {
  auto [it, isNew] = objective_.try_emplace(symbol);
  it->second.addScaled(cost, factor);
  int sign = it->second.sign();
  if (sign == 0) objective_.erase(it);
  // Dummies are pinned at 0; they never enter.
  if (sign < 0 && kindOf(symbol) != SymbolKind::Dummy) {
    improving_.insert(symbol);
  } else {
    improving_.erase(symbol);
  }
}

// objective -= weight * error, the error written through its row when basic.
void Solver::Tableau::removeErrorCost(Symbol error, const LexValue& weight) {
  auto row = rows_.find(error);
  if (row == rows_.end()) {
    addCost(error, weight, -1.0);
    return;
  }
  for (const Cell& cell : row->second.cells()) addCost(cell.symbol, weight, -cell.coefficient);
}

// --- Simplex -------------------------------------------------------------------

// Primal simplex with the smallest improving symbol entering: insertion order
// decides ties, and the rule cannot cycle.
void Solver::Tableau::optimize() {
  while (!improving_.empty()) {
    Symbol entering = *improving_.begin();
    Symbol leaving = leavingRowFor(entering);
    // The objective is bounded below by 0, so only round-off can get here.
    if (!leaving) {
      improving_.erase(improving_.begin());
      continue;
    }
    pivot(entering, leaving);
  }
}

void Solver::Tableau::optimizeArtificial() {
  for (;;) {
    Symbol entering = 0;
    for (const Cell& cell : artificial_->cells()) {
      if (cell.coefficient < 0 && kindOf(cell.symbol) != SymbolKind::Dummy) {
        entering = cell.symbol;
        break;
      }
    }
    if (!entering) return;
    Symbol leaving = leavingRowFor(entering);
    if (!leaving) return;
    pivot(entering, leaving);
  }
}

// Restores feasibility after suggestions, keeping the objective optimal.
bool Solver::Tableau::dualOptimize() {
  bool feasible = true;
  for (size_t next = 0; next < infeasible_.size(); ++next) {
    Symbol leaving = infeasible_[next];
    auto row = rows_.find(leaving);
    if (row == rows_.end() || row->second.constant >= -kEpsilon) continue;
    Symbol entering = dualEnteringSymbol(row->second);
    if (entering) pivot(entering, leaving);
    else feasible = false;
  }
  infeasible_.clear();
  return feasible;
}

// The restricted row that first blocks `entering` as it grows; ties go to the oldest row.
Symbol Solver::Tableau::leavingRowFor(Symbol entering) const {
  auto column = columns_.find(entering);
  if (column == columns_.end()) return 0;
  double best = std::numeric_limits<double>::infinity();
  Symbol found = 0;
  for (Symbol basic : column->second) {
    if (!isRestricted(basic)) continue;
    const Row& row = rows_.at(basic);
    double coefficient = row.coefficientFor(entering);
    if (coefficient >= 0) continue;
    double ratio = -row.constant / coefficient;
    if (ratio < best || (ratio == best && basic < found)) {
      best = ratio;
      found = basic;
    }
  }
  return found;
}

Symbol Solver::Tableau::dualEnteringSymbol(const Row& row) const {
  Symbol found = 0;
  LexValue best;
  for (const Cell& cell : row.cells()) {
    if (cell.coefficient <= 0 || kindOf(cell.symbol) == SymbolKind::Dummy) continue;
    auto cost = objective_.find(cell.symbol);
    LexValue ratio = cost == objective_.end() ? LexValue() : cost->second.scaled(1.0 / cell.coefficient);
    if (!found || ratio < best) {
      best = std::move(ratio);
      found = cell.symbol;
    }
  }
  return found;
}

// The row to pivot a non-basic marker into before its row is dropped: the one
// that keeps every other row feasible, preferring restricted rows.
Symbol Solver::Tableau::markerLeavingRow(Symbol marker) const {
  auto column = columns_.find(marker);
  if (column == columns_.end()) return 0;
  // A required equation that repeats others left its own dummy basic, defined
  // by theirs. When one of those goes, the repeat takes its place: any other
  // row would drop the equation they share while its twin still stands.
  if (kindOf(marker) == SymbolKind::Dummy) {
    Symbol twin = 0;
    for (Symbol basic : column->second) {
      if (kindOf(basic) == SymbolKind::Dummy && (!twin || basic < twin)) twin = basic;
    }
    if (twin) return twin;
  }
  double firstRatio = std::numeric_limits<double>::infinity();
  double secondRatio = firstRatio;
  Symbol first = 0;
  Symbol second = 0;
  Symbol third = 0;
  for (Symbol basic : column->second) {
    const Row& row = rows_.at(basic);
    double coefficient = row.coefficientFor(marker);
    if (!isRestricted(basic)) {
      if (!third || basic < third) third = basic;
    } else if (coefficient < 0) {
      double ratio = -row.constant / coefficient;
      if (ratio < firstRatio || (ratio == firstRatio && basic < first)) {
        firstRatio = ratio;
        first = basic;
      }
    } else {
      double ratio = row.constant / coefficient;
      if (ratio < secondRatio || (ratio == secondRatio && basic < second)) {
        secondRatio = ratio;
        second = basic;
      }
    }
  }
  return first ? first : second ? second : third;
}

// --- Solver --------------------------------------------------------------------

Solver::Solver() : tableau_(std::make_unique<Tableau>()) {}
Solver::~Solver() = default;

// Re-solves from scratch what the tableau holds, without `skip`, and with
// `extra` added last; false (and the old tableau kept) when the fresh one
// blows up too or refuses `extra`.
bool Solver::rebuild(const Constraint* skip, const Constraint* extra) {
  Tableau::Contents contents = tableau_->contents();
  auto fresh = std::make_unique<Tableau>();
  for (const Constraint& constraint : contents.constraints) {
    if (skip && constraint.identity() == skip->identity()) continue;
    // A required constraint that held before holds from scratch, unless round-off decides.
    if (fresh->addConstraint(constraint) != Status::Ok) return false;
  }
  for (const auto& [variable, strength, value] : contents.edits) {
    if (fresh->addEditVariable(variable, strength) != Status::Ok || fresh->suggestValue(variable, value) != Status::Ok) {
      return false;
    }
  }
  if (extra && fresh->addConstraint(*extra) != Status::Ok) return false;
  if (fresh->hasBlownUp()) return false;
  tableau_ = std::move(fresh);
  return true;
}

Status Solver::addConstraint(const Constraint& constraint) {
  Status status = tableau_->addConstraint(constraint);
  if (status == Status::UnsatisfiableConstraint && constraint.strength().isRequired()) {
    // The incremental path can refuse on round-off what a fresh solve accepts.
    return rebuild(nullptr, &constraint) ? Status::Ok : status;
  }
  if (!tableau_->hasBlownUp()) return status;
  if (rebuild(nullptr, nullptr)) return status;
  // The system cannot take the constraint in doubles: it leaves again.
  if (!rebuild(&constraint, nullptr)) tableau_->removeConstraint(constraint);
  return Status::NumericFailure;
}

Status Solver::replaceConstant(const Constraint& constraint, const Constraint& replacement) {
  Status status = tableau_->replaceConstant(constraint, replacement);
  if (status == Status::UnsatisfiableConstraint) {
    // The slow way tells a conflict from a repeat.
    status = removeConstraint(constraint);
    if (status != Status::Ok) return status;
    status = addConstraint(replacement);
    if (status != Status::Ok) addConstraint(constraint);
    return status;
  }
  if (!tableau_->hasBlownUp() || rebuild(nullptr, nullptr)) return status;
  return Status::NumericFailure;
}

Status Solver::removeConstraint(const Constraint& constraint) {
  Status status = tableau_->removeConstraint(constraint);
  if (!tableau_->hasBlownUp() || rebuild(nullptr, nullptr)) return status;
  return Status::NumericFailure;
}
bool Solver::hasConstraint(const Constraint& constraint) const { return tableau_->hasConstraint(constraint); }
size_t Solver::constraintCount() const { return tableau_->constraintCount(); }

Status Solver::addEditVariable(const Variable& variable, Strength strength) {
  return tableau_->addEditVariable(variable, strength);
}
Status Solver::removeEditVariable(const Variable& variable) { return tableau_->removeEditVariable(variable); }
bool Solver::hasEditVariable(const Variable& variable) const { return tableau_->hasEditVariable(variable); }
Status Solver::suggestValue(const Variable& variable, double value) {
  Status status = tableau_->suggestValue(variable, value);
  if (!tableau_->hasBlownUp() || rebuild(nullptr, nullptr)) return status;
  return Status::NumericFailure;
}

double Solver::valueOf(const Variable& variable) const { return tableau_->valueOf(variable); }
void Solver::updateVariables() { tableau_->updateVariables(); }
void Solver::reset() { tableau_ = std::make_unique<Tableau>(); }

}  // namespace solver
