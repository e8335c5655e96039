#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// `qor ui-render annotation-card`: the annotation card over a plain page, on
// the second of three annotations (a public one), signed in as a reader with
// no picture or anonymous, light or dark. Needs a display (scripts/with-display).
// nullptr with `error`.
Ref<UIWindow> annotationCardDemo(bool dark, bool anonymous, std::shared_ptr<void>& keepAlive, std::string& error);
