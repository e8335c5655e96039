/*
 * Builds and edits a linear row whose cells stay sorted by symbol. Lookups share the binary search
 * in position, and add and remove work at the index it returns, so the order survives each edit.
 */
#include "platform/solver/Row.h"

#include <algorithm>

namespace solver::detail {

Row::Row(std::vector<Cell> cells, double constant) : constant(constant) {
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.symbol < b.symbol; });
  cells_.reserve(cells.size());
  for (const Cell& cell : cells) {
    if (!cells_.empty() && cells_.back().symbol == cell.symbol) {
      cells_.back().coefficient += cell.coefficient;
    } else {
      // A sum is tested only once its symbol's run has ended: 6e-9 twice makes 1.2e-8, which is
      // kept, though either part alone counts as 0. The last run is tested after the loop.
      if (!cells_.empty() && nearZero(cells_.back().coefficient)) cells_.pop_back();
      cells_.push_back(cell);
    }
  }
  if (!cells_.empty() && nearZero(cells_.back().coefficient)) cells_.pop_back();
}

size_t Row::position(Symbol symbol) const {
  auto it = std::lower_bound(cells_.begin(), cells_.end(), symbol,
                             [](const Cell& cell, Symbol wanted) { return cell.symbol < wanted; });
  return static_cast<size_t>(it - cells_.begin());
}

Cell* Row::find(Symbol symbol) {
  size_t at = position(symbol);
  return at < cells_.size() && cells_[at].symbol == symbol ? &cells_[at] : nullptr;
}

double Row::coefficientFor(Symbol symbol) const {
  size_t at = position(symbol);
  return at < cells_.size() && cells_[at].symbol == symbol ? cells_[at].coefficient : 0.0;
}

void Row::add(Symbol symbol, double coefficient) {
  size_t at = position(symbol);
  if (at < cells_.size() && cells_[at].symbol == symbol) {
    cells_[at].coefficient += coefficient;
    if (nearZero(cells_[at].coefficient)) cells_.erase(cells_.begin() + at);
    return;
  }
  if (!nearZero(coefficient)) cells_.insert(cells_.begin() + at, Cell{symbol, coefficient});
}

double Row::remove(Symbol symbol) {
  size_t at = position(symbol);
  if (at == cells_.size() || cells_[at].symbol != symbol) return 0.0;
  double coefficient = cells_[at].coefficient;
  cells_.erase(cells_.begin() + at);
  return coefficient;
}

void Row::scale(double factor) {
  constant *= factor;
  for (Cell& cell : cells_) cell.coefficient *= factor;
}

void Row::solveFor(Symbol subject) {
  double coefficient = remove(subject);
  // The subject must be among the cells, or there is no coefficient to divide by. Solving 0 = 6 +
  // 2x - 4y for x scales the rest by -0.5, giving x = -3 + 2y.
  scale(-1.0 / coefficient);
}

void Row::solveFor(Symbol lhs, Symbol rhs) {
  // Moving lhs across gives the `0 = ...` form the other overload needs: y = 4 + 2x becomes 0 = 4
  // + 2x - y, then x = -2 + 0.5y.
  add(lhs, -1.0);
  solveFor(rhs);
}

}  // namespace solver::detail
