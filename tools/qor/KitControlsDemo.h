#pragma once

#include "platform/uikit/UIWindow.h"

// The kit controls demo of `qor ui-render kit-controls`: on a light and a dark
// half, an expanded tab bar (a badged item, the cart at "99+") and a collapsed
// one showing the dot, a selectable grid and list, and the segmented control in
// every style.
Ref<UIWindow> kitControlsDemo();
