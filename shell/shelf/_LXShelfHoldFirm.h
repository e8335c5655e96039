#pragma once

#include "platform/uikit/UIView.h"

// The shelf's marks and pictures keep their intrinsic size on both axes.
inline void lx_holdIntrinsicSizeFirmly(UIView& view) {
  for (auto axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    view.setContentHuggingPriority(UILayoutPriorityRequired, axis);
    view.setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
}

// Content hugging and compression resistance alike, per axis.
inline void lx_holdWithPriorities(UIView& view, UILayoutPriority horizontal, UILayoutPriority vertical) {
  view.setContentHuggingPriority(horizontal, UILayoutConstraintAxisHorizontal);
  view.setContentCompressionResistancePriority(horizontal, UILayoutConstraintAxisHorizontal);
  view.setContentHuggingPriority(vertical, UILayoutConstraintAxisVertical);
  view.setContentCompressionResistancePriority(vertical, UILayoutConstraintAxisVertical);
}

// Both shelf toolbars give way across the screen but keep their own height.
inline void lx_holdAsShelfToolbar(UIView& view) { lx_holdWithPriorities(view, 50, 1000); }
