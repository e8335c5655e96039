#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The reader's loading overlay and settings panel for `qor ui-render`:
// "reader-loading" (a download at 42 %), "reader-loading-failed",
// "reader-settings" and "reader-settings-fixed-theme" (the panel on the
// window's bottom edge on a phone, in its popover on a tablet). nullptr for an
// unknown demo name. `keepAlive` holds what must live while the window is drawn.
Ref<UIWindow> readerChromeDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive);
