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

// The settings screen of a signed-in account with 1.2 MB of local data and 3
// unread feedback messages ("settings"); the about screen of that account
// ("about"); "My notification" with one unread and two read notifications,
// loaded from a publisher server on loopback ("notifications").
Ref<UIWindow> shellSettingsDemo(std::shared_ptr<void>& keepAlive);
Ref<UIWindow> shellAboutDemo(std::shared_ptr<void>& keepAlive);
Ref<UIWindow> shellNotificationsDemo(std::shared_ptr<void>& keepAlive);

// The URL opener's prompt sheet for an outside http link over the Local tab
// ("shell-url-sheet"): on a phone it rises from the bottom, on a tablet it
// points at the middle of the window.
Ref<UIWindow> shellURLSheetDemo(std::shared_ptr<void>& keepAlive);
