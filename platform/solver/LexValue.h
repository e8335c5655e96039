#pragma once

#include <utility>
#include <vector>

namespace solver::detail {

// A cost with one component per priority, compared component by component from
// the highest priority down. Keeping priorities apart instead of folding them
// into one number with large factors is what makes no amount of low-priority
// error worth one unit of a higher one.
class LexValue {
 public:
  LexValue() = default;
  static LexValue at(double priority, double value);

  bool isZero() const { return levels_.empty(); }
  // -1, 0 or 1: the sign of the highest component that is not near 0.
  int sign() const;

  // this += factor * other; near-zero components are dropped.
  void addScaled(const LexValue& other, double factor);
  LexValue scaled(double factor) const;

  // Lexicographic order, components closer than round-off counted equal.
  friend bool operator<(const LexValue& lhs, const LexValue& rhs);

 private:
  // (priority, value), priorities descending, values never near 0.
  std::vector<std::pair<double, double>> levels_;
};

}  // namespace solver::detail
