#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIView.h"

// A view that names itself to assistive tools and to scripts that act on the
// screen by name (a cell labelled with its book's title, say).
class UIAccessibilityLabelled {
 public:
  virtual ~UIAccessibilityLabelled() = default;
  virtual std::string accessibilityLabel() const = 0;
};

// Names a view from outside, as an image-only button is named ("Back"); ""
// takes the name away. Kept beside the view until it dies. Any thread.
void UIAccessibilitySetLabel(UIView& view, std::string label);

// The view's accessibility label: the one set on it, else its own when it
// names itself, else "".
std::string UIAccessibilityLabelOfView(const UIView& view);

// What a user reads as the view's name: its accessibility label, else a
// button's current title, else a label's text, else an empty text field's
// placeholder.
std::string UIAccessibilityTextOfView(const UIView& view);

// The first view of the tree under `root` (itself included, depth first,
// front-most subviews first) that is not hidden and carries the label.
UIView* UIAccessibilityFindViewWithLabel(UIView& root, std::string_view label);

// The views of the window whose text (UIAccessibilityTextOfView) equals
// `text` and that a finger would reach: shown, inside the window, and where a
// touch at the view's centre lands on the view or inside it, or else on a view
// that holds it (not the window). Of nested views with the text only the
// outermost counts. Those that take the touch themselves first, each kind
// front-most first.
std::vector<Ref<UIView>> UIAccessibilityFindTouchableViewsWithText(UIView& window, std::string_view text);

// The views of the window whose text equals `text` and that show: not hidden
// or transparent (nor any view holding them), with some of them inside the
// window. Front-most first.
std::vector<Ref<UIView>> UIAccessibilityFindVisibleViewsWithText(UIView& window, std::string_view text);
