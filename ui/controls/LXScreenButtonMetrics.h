#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "ui/look/ZKThemeStyle.h"

// The sizes of the screen-button family on one device class, in points.
struct LXScreenButtonMetrics {
  double refreshButtonWidth = 0;
  double refreshButtonHeight = 0;
  double refreshImageRightInset = 0;
  double refreshTitleFontSize = 0;
  // Between the error view's picture and its refresh button.
  double errorViewGap = 0;

  // The running device's, resolved once per device profile (once per process
  // outside tests, which switch profiles).
  static const LXScreenButtonMetrics& current();
  // The entry the device suffixes pick; the small phones' when none matches.
  static LXScreenButtonMetrics forSuffixes(const std::vector<std::string>& suffixes);
};

// The family's colours. Dark is theme style 2; light (1) and inherited (0)
// look the same.
struct LXScreenButtonColors {
  static Ref<UIColor> normalTint();
  static Ref<UIColor> highlightedTint();
  static Ref<UIColor> disabledTint(ZKThemeStyle style);
  static Ref<UIColor> refreshBackground(ZKThemeStyle style);
  static Ref<UIColor> refreshHighlightedBackground(ZKThemeStyle style);
  static Ref<UIColor> refreshBorder(ZKThemeStyle style);
};
