#pragma once

#include <cstdint>
#include <unordered_set>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

class UIView;

// The solver state a root view keeps between passes over its tree.
class LayoutTreeState;

// The constraint half of layout: collects the active constraints of a view
// tree, the translated autoresizing masks and the intrinsic sizes, solves them
// and sets the frames (snapped to the screen's pixels). Each root keeps its
// solver between passes, and a pass hands it only the constraints that
// changed, so a change costs what it touches rather than the whole tree.
class LayoutPass {
 public:
  // Solves the tree `view` is in when anything that feeds the solve changed
  // since its last solve (or the root's size did), and sets the frames.
  static void layOutTreeIfNeeded(UIView& view);
  // True while a pass sets the frames it solved.
  static bool isSolving();
  // The size `view`'s own tree of constraints gives it near `target`.
  static CGSize fittingSize(const UIView& view, CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical);
  // Called when `view` joined or left a tree: both trees solve again. Only
  // notes the view, so that building a deep tree does not walk it per view.
  static void noteTreeChange(UIView& view) {
    movedViews_.insert(&view);
    ++shapeEpoch_;
  }
  // Called when views lose their superview without a move (it went away).
  static void noteShapeChange() { ++shapeEpoch_; }
  // Called by a view as it goes.
  static void forget(const UIView& view) { movedViews_.erase(const_cast<UIView*>(&view)); }

 private:
  // Marks the roots of the trees the moved views are in, then forgets them.
  static void settleMovedViews();
  // The root of `view`'s tree; a view remembers it until the next change of
  // any tree's shape, so a pass over a deep tree finds it in constant time per view.
  static UIView* rootOf(UIView& view);
  static inline std::unordered_set<UIView*> movedViews_;
  static inline uint64_t shapeEpoch_ = 1;
};
