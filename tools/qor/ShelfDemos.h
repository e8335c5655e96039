#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The shelf's demo window of `qor ui-render` ("shelf-cells"): a grid of shelf
// cells, downloaded and unread, a sample, pending, downloading at 0.375,
// paused at 0.4 with its track, failed, and two in editing mode with one
// selected; on a tablet the empty-shelf hint stands beside the grid. `keepAlive`
// holds the entries, their progress objects and the demo's clock.
Ref<UIWindow> shelfCellsDemo(std::shared_ptr<void>& keepAlive);

// The bookshelf screen in the root's shelf tab ("shelf"), signed in, offline:
// "normal" shows five books in the states downloaded (one unread), pending,
// downloading, paused and failed; "editing" the same with two selected;
// "searching" a search that finds nothing; "empty" an empty shelf. nullptr
// for another state.
Ref<UIWindow> shelfScreenDemo(const std::string& state, std::shared_ptr<void>& keepAlive);
