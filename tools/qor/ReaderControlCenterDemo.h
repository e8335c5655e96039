#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The reader's control center over a rendered sample page: the title with
// its purchase button, progress 0.3 (`reader-control-center`); or, with
// `drag`, the knob pulled up into chapter granularity at the fourth of twelve
// chapters, the eighth unavailable (`reader-control-center-drag`). `keepAlive`
// holds the control center's host while the window is drawn. nullptr with
// the reason in `error`.
Ref<UIWindow> readerControlCenterDemo(bool drag, bool dark, std::shared_ptr<void>& keepAlive, std::string& error);
