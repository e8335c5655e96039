#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"

struct UIEdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const UIEdgeInsets&) const = default;
};

struct UIOffset {
  double horizontal = 0;
  double vertical = 0;
  bool operator==(const UIOffset&) const = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline constexpr UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
  return {top, left, bottom, right};
}
inline bool UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsets a, UIEdgeInsets b) { return a == b; }

// The rectangle with each edge moved inwards by its inset (outwards for negative ones).
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets) {
  rect = CGRectStandardize(rect);
  return {{rect.origin.x + insets.left, rect.origin.y + insets.top},
          {rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom}};
}

// "{top, left, bottom, right}"
std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets);
// The reverse: any text with exactly four numbers; zero insets otherwise.
UIEdgeInsets UIEdgeInsetsFromString(const std::string& text);
