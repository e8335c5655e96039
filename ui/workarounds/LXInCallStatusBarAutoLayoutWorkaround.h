#pragma once

#include <optional>
#include <string>
#include <vector>

// While the status bar changes its height (the in-call bar comes or goes) the
// platform animates in an old-style block; the front-most controller's view
// and the root controller's view lay out inside that block, so constraint
// changes move with the bar instead of jumping after it.

// The identifiers of this thread's open old-style blocks, innermost last
// (none for a block opened without one).
const std::vector<std::optional<std::string>>& _lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack();
// Wraps the platform's begin and commit; ZKKitInstall calls it.
void LXInCallStatusBarAutoLayoutWorkaroundInstall();
