#pragma once

#include <cstdint>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

class UIView;

// The constraint half of layout: collects the active constraints of a view
// tree, the translated autoresizing masks and the intrinsic sizes, solves them
// in one solver and sets the frames (snapped to the screen's pixels).
class LayoutPass {
 public:
  // Solves the tree `view` is in when anything that feeds the solve changed
  // since its last solve (or the root's size did), and sets the frames.
  static void layOutTreeIfNeeded(UIView& view);
  // The size `view`'s own tree of constraints gives it near `target`.
  static CGSize fittingSize(const UIView& view, CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical);
  // Called on every change that feeds a solve: constraints, intrinsic sizes,
  // priorities, the tree's shape.
  static void noteChange() { ++generation_; }
  static uint64_t generation() { return generation_; }

 private:
  static inline uint64_t generation_ = 1;
};
