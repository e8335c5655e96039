#pragma once

#include "platform/uikit/UIWindow.h"

// The kit look and buttons demo of `qor ui-render kit-buttons`: the palette,
// the interface fonts, separators, selection indicators, every app and reader
// button class on a light and a dark panel, and tinted, desaturated and
// rounded copies of one image.
Ref<UIWindow> kitButtonsDemo();
