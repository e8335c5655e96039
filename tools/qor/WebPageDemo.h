#pragma once

#include <string>

#include "platform/uikit/UIWindow.h"

// `qor ui-render web-page`: a native title over a UIWebView showing the
// installed "store-index" template with fixture sections. nullptr, with the
// reason in `error`, when the page cannot be shown (no display, say).
Ref<UIWindow> webPageDemo(std::string& error);
