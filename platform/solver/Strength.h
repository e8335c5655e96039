#pragma once

#include <cmath>

namespace solver {

// How much a constraint matters. A required constraint must hold. Weighted ones
// are met as well as possible, lexicographically by priority: one unit of error
// at a higher priority outweighs any amount of error at all lower priorities.
// Within one priority, errors add up scaled by their weights.
class Strength {
 public:
  static constexpr Strength required() { return Strength(true, 0.0, 1.0); }
  // `priority` any finite number (higher wins); `weight` finite and positive.
  static constexpr Strength weighted(double priority, double weight = 1.0) { return Strength(false, priority, weight); }

  bool isRequired() const { return required_; }
  double priority() const { return priority_; }
  double weight() const { return weight_; }
  // False for a weighted strength with a NaN or infinite priority, or a weight
  // that is not finite and positive: such strengths are refused.
  bool isValid() const { return required_ || (std::isfinite(priority_) && std::isfinite(weight_) && weight_ > 0); }

  friend bool operator==(const Strength&, const Strength&) = default;

 private:
  constexpr Strength(bool required, double priority, double weight)
      : required_(required), priority_(priority), weight_(weight) {}
  bool required_;
  double priority_;
  double weight_;
};

}  // namespace solver
