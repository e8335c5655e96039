#pragma once

#include "platform/uikit/UIWindow.h"

// The controls demo of `qor ui-render controls`: a search bar, a sectioned
// table refreshing under its pull control, the kit's controls, a gradient
// under a blur, and a card in perspective.
Ref<UIWindow> controlsDemoWindow();
