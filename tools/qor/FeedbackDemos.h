#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The help desk's image viewer presented over a plain screen on the second of
// three pages: a picture ("loaded"), or an address that cannot be loaded, with
// its failure hint, full red bar and retry button ("failed")
// ("feedback-viewer"). nullptr with the reason in `error`.
Ref<UIWindow> feedbackViewerDemo(const std::string& state, std::shared_ptr<void>& keepAlive, std::string& error);
