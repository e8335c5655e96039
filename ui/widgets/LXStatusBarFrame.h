#pragma once

#include "platform/uikit/UIView.h"

// The status bar's frame in the view's coordinates: empty while the status bar
// is hidden, zero for a view in no window. Main thread.
CGRect lx_statusBarFrameInView(const UIView& view);
