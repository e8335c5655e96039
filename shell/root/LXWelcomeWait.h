#pragma once

#include <functional>

// Whether the app's window shows the welcome screen (the root is in welcome
// mode). Main thread.
bool LXWelcomeScreenIsUp();

// Runs `block` once the welcome screen is gone: now, when it is not up;
// otherwise once, on the main queue, after the root posts that welcome and
// walkthrough were dismissed. Links, pushes, shortcuts and activities that
// arrive during the intro wait here, so nothing opens under the welcome screen.
// Main thread.
void LXPerformAfterWelcome(std::function<void()> block);
