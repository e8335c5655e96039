#pragma once

#include "platform/uikit/UIView.h"

// Moves the view above (below) its siblings; nothing without a superview.
void zk_bringToFront(UIView& view);
void zk_sendToBack(UIView& view);

// The status bar's frame in `view`'s coordinates: zero when `view` is nullptr
// or not in a window; a hidden bar is a zero-sized rectangle at the screen's
// origin in those coordinates.
CGRect zk_statusBarFrameInView(const UIView* view);
// zk_statusBarFrameInView with the view itself.
CGRect zk_statusBarFrame(const UIView& view);
