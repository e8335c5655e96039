#pragma once

#include "platform/uikit/UIWindow.h"

// Demo windows of `qor ui-render` that live in files of their own.
// The system controllers: tabs, a navigation stack with bar buttons, a page
// turn under way, an action sheet and an alert over them.
Ref<UIWindow> systemDemo();
