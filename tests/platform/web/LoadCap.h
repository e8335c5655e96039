#pragma once

// How long a test waits for a page: a first load starts WebKit's processes,
// which takes a while on a loaded machine.
inline constexpr double kLoadCapSeconds = 15;
