#pragma once

#include <string>
#include <string_view>

#include "platform/uikit/UIView.h"

// A view that names itself to assistive tools and to scripts that act on the
// screen by name (a cell labelled with its book's title, say).
class UIAccessibilityLabelled {
 public:
  virtual ~UIAccessibilityLabelled() = default;
  virtual std::string accessibilityLabel() const = 0;
};

// The view's accessibility label: its own when it names itself, else "".
inline std::string UIAccessibilityLabelOfView(const UIView& view) {
  if (const auto* labelled = dynamic_cast<const UIAccessibilityLabelled*>(&view)) return labelled->accessibilityLabel();
  return {};
}

// The first view of the tree under `root` (itself included, depth first,
// front-most subviews first) that is not hidden and carries the label.
inline UIView* UIAccessibilityFindViewWithLabel(UIView& root, std::string_view label) {
  if (root.isHidden()) return nullptr;
  if (UIAccessibilityLabelOfView(root) == label) return &root;
  const auto& subviews = root.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (UIView* found = UIAccessibilityFindViewWithLabel(**it, label)) return found;
  return nullptr;
}
