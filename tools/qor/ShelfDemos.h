#pragma once

#include <memory>

#include "platform/uikit/UIWindow.h"

// The shelf's demo window of `qor ui-render` ("shelf-cells"): a grid of shelf
// cells, downloaded and unread, a sample, pending, downloading at 0.375,
// paused at 0.4 with its track, failed, and two in editing mode with one
// selected; on a tablet the empty-shelf hint stands beside the grid. `keepAlive`
// holds the entries, their progress objects and the demo's clock.
Ref<UIWindow> shelfCellsDemo(std::shared_ptr<void>& keepAlive);
