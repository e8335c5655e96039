#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace solver::detail {

// A symbol of the tableau. Its number counts up from 1 in the order the solver
// makes symbols, and its low two bits give its kind, so sorting symbols sorts
// them by creation: every choice between symbols follows insertion order.
using Symbol = uint64_t;

enum class SymbolKind : uint8_t {
  External = 0,  // a caller's variable, unrestricted in sign
  Slack = 1,     // >= 0, turns an inequality into an equation
  Error = 2,     // >= 0, how far a weighted constraint is missed
  Dummy = 3,     // held at 0, marks a required equation
};

inline SymbolKind kindOf(Symbol symbol) { return static_cast<SymbolKind>(symbol & 3); }
inline bool isRestricted(Symbol symbol) { return kindOf(symbol) != SymbolKind::External; }

// Coefficients closer to 0 than this are 0: round-off must not keep dead cells
// alive nor make a row look infeasible.
constexpr double kEpsilon = 1e-8;
inline bool nearZero(double value) { return std::fabs(value) < kEpsilon; }

struct Cell {
  Symbol symbol;
  double coefficient;
  // Where the row stands in the symbol's column while the row is in a
  // tableau, so leaving the column costs no search.
  uint32_t slot = 0;
};

// constant + sum of coefficient * symbol, cells sorted by symbol. As a tableau
// row it reads `basic = constant + cells`; before it has a basic symbol it reads
// `0 = constant + cells`.
class Row {
 public:
  double constant = 0;

  Row() = default;
  // A row of cells in any order; cells of one symbol add up in the order given.
  Row(std::vector<Cell> cells, double constant);

  const std::vector<Cell>& cells() const { return cells_; }
  std::vector<Cell>& cells() { return cells_; }
  // The cell of `symbol`, or nullptr.
  Cell* find(Symbol symbol);
  bool empty() const { return cells_.empty(); }
  double coefficientFor(Symbol symbol) const;

  // Adds `coefficient * symbol`; a cell that cancels out is dropped.
  void add(Symbol symbol, double coefficient);
  // Drops the cell of `symbol` and returns its coefficient (0 if none).
  double remove(Symbol symbol);
  // this += factor * other (its constant too). `changed(cell, present)` hears
  // of every cell that enters (true; the cell may be written) or leaves (false).
  template <class Changed>
  void addScaled(const Row& other, double factor, Changed&& changed);
  void scale(double factor);
  // Rewrites `0 = constant + cells` as `subject = ...`; the subject's cell goes.
  void solveFor(Symbol subject);
  // Rewrites `lhs = constant + cells` (rhs among the cells) as `rhs = ...`.
  void solveFor(Symbol lhs, Symbol rhs);

 private:
  // Index of the first cell whose symbol is not below `symbol`.
  size_t position(Symbol symbol) const;
  std::vector<Cell> cells_;
};

template <class Changed>
void Row::addScaled(const Row& other, double factor, Changed&& changed) {
  constant += factor * other.constant;
  std::vector<Cell> merged;
  merged.reserve(cells_.size() + other.cells_.size());
  auto mine = cells_.begin();
  auto theirs = other.cells_.begin();
  while (mine != cells_.end() || theirs != other.cells_.end()) {
    if (theirs == other.cells_.end() || (mine != cells_.end() && mine->symbol < theirs->symbol)) {
      merged.push_back(*mine++);
    } else if (mine == cells_.end() || theirs->symbol < mine->symbol) {
      double coefficient = factor * theirs->coefficient;
      if (!nearZero(coefficient)) {
        merged.push_back(Cell{theirs->symbol, coefficient});
        changed(merged.back(), true);
      }
      ++theirs;
    } else {
      double coefficient = mine->coefficient + factor * theirs->coefficient;
      if (nearZero(coefficient)) {
        changed(*mine, false);
      } else {
        merged.push_back(Cell{mine->symbol, coefficient, mine->slot});
      }
      ++mine;
      ++theirs;
    }
  }
  cells_.swap(merged);
}

}  // namespace solver::detail
