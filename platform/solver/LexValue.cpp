/*
 * Keeps sparse costs by priority, with one merge, addScaled, beneath the rest: scaled merges into
 * an empty value, and operator< takes the sign of a merged difference.
 */
#include "platform/solver/LexValue.h"

#include "platform/solver/Row.h"

namespace solver::detail {

LexValue LexValue::at(double priority, double value) {
  LexValue result;
  if (!nearZero(value)) result.levels_.emplace_back(priority, value);
  return result;
}

int LexValue::sign() const {
  // Components are never stored near 0, so the first one decides.
  if (levels_.empty()) return 0;
  return levels_.front().second < 0 ? -1 : 1;
}

void LexValue::addScaled(const LexValue& other, double factor) {
  std::vector<std::pair<double, double>> merged;
  merged.reserve(levels_.size() + other.levels_.size());
  auto mine = levels_.begin();
  auto theirs = other.levels_.begin();
  auto keep = [&merged](double priority, double value) {
    if (!nearZero(value)) merged.emplace_back(priority, value);
  };
  // Both lists run from high to low priority, so the larger head goes out first and the result
  // stays sorted. With factor 2, {(3, 1)} plus {(3, 1), (1, 4)} gives {(3, 3), (1, 8)}.
  while (mine != levels_.end() || theirs != other.levels_.end()) {
    if (theirs == other.levels_.end() || (mine != levels_.end() && mine->first > theirs->first)) {
      merged.push_back(*mine++);
    } else if (mine == levels_.end() || theirs->first > mine->first) {
      keep(theirs->first, factor * theirs->second);
      ++theirs;
    } else {
      keep(mine->first, mine->second + factor * theirs->second);
      ++mine;
      ++theirs;
    }
  }
  // Swapping only after the loop lets other be this same object, since both lists are read in full
  // first.
  levels_.swap(merged);
}

LexValue LexValue::scaled(double factor) const {
  LexValue result;
  result.addScaled(*this, factor);
  return result;
}

bool operator<(const LexValue& lhs, const LexValue& rhs) {
  LexValue difference = lhs;
  difference.addScaled(rhs, -1.0);
  return difference.sign() < 0;
}

}  // namespace solver::detail
