#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The reader's special pages for `qor ui-render reader-*`: the beginning,
// ending, not-purchased, gift and corrupted pages of a made-up publication,
// their server questions answered by a script (the ending page: a serial of
// 30 chapters with 12 written, for sale as a whole at 18.00). nullptr for an
// unknown demo name. `keepAlive` holds what the page refers to weakly (the
// reader screen's stand-in) while the window is drawn.
Ref<UIWindow> readerSpecialPageDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive);
