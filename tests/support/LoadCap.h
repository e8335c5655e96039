#pragma once

// How long a test waits for a page to load or to answer. A first load starts
// WebKit's processes, which is slow on a machine loaded at four times its
// cores; the waits end as soon as the page answers.
inline constexpr double kLoadCapSeconds = 60;
