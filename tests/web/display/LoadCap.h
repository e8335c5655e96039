#pragma once

// How long a display test waits for a page to load or to answer. A first load
// starts WebKit's processes, which takes a while on a loaded machine.
inline constexpr double kLoadCapSeconds = 15;
