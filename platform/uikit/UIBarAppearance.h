#pragma once

#include "platform/uikit/UIView.h"

// What the navigation bar, the toolbar and the tab bar share: a light
// background unless tinted, and a hairline along the edge facing the content.
Ref<UIColor> UIBarBackgroundColor(const Ref<UIColor>& barTint);
// Adds the hairline along the bar's bottom (or top) edge; it follows the bar's width.
Ref<UIView> UIBarAddHairline(UIView& bar, bool atTop);
