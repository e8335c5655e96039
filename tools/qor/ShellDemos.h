#pragma once

#include <memory>

#include "platform/uikit/UIWindow.h"

// The app shell's demo windows of `qor ui-render`: the root container on the
// Local tab with the bar unfolded, a dot on Mine and 3 in the cart
// ("shell-root"); the welcome screen after its intro, its prompt showing
// ("shell-welcome"). The screens of layers still to come are placeholders.
// `keepAlive` holds the root container and the demo's clock while the window
// is drawn.
Ref<UIWindow> shellRootDemo(std::shared_ptr<void>& keepAlive);
Ref<UIWindow> shellWelcomeDemo(std::shared_ptr<void>& keepAlive);
