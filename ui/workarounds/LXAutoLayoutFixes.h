#pragma once

#include "platform/uikit/UIScrollView.h"

// Before system 8.0 table and collection views measured with an empty content
// size reload their data at the next turn of the main run loop, after the
// layout pass that found them empty, and lay out again at once if they still
// need it. From 8.0 on their layout is the platform's own. The version is
// read at each layout.
void _lx_autoLayoutFixes_layoutSubviews(UIScrollView& list, const std::function<void()>& original);
// Wraps the lists' layout; ZKKitInstall calls it.
void LXAutoLayoutFixesInstall();
