#pragma once

#include "platform/uikit/UIWindow.h"

// `qor ui-render kit-alerts`: a light and a dark bar screen, with a green, a
// light and a dark alert bar (one of two lines) hanging under their bars.
Ref<UIWindow> kitAlertsDemo();
// `qor ui-render kit-hud`: the working overlay over an action sheet.
Ref<UIWindow> kitHudDemo();
