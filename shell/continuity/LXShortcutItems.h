#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIUserNotifications.h"

class LXRootViewController;

// The home-screen quick actions: the bundle identifier followed by these.
inline constexpr const char* LXShortcutItemSearchStoreSuffix = ".search-store";
inline constexpr const char* LXShortcutItemOpenStoreSuffix = ".open-store";
inline constexpr const char* LXShortcutItemOpenMineSuffix = ".open-mine";
inline constexpr const char* LXShortcutItemOpenShelfSuffix = ".open-shelf";

// How long the store search waits for the store tab before it is pushed.
inline constexpr double LXShortcutItemSearchDelay = 1.0;

// Runs the quick action on the root container: a tab, and for the search the
// store search screen a second later. The handler gets NO for a type that is
// none of the app's (nothing changes), else YES once the action ran; while the
// welcome screen is up the action and the handler wait for it to go. Main thread.
void LXPerformShortcutItem(const Ref<UIApplicationShortcutItem>& item, const Ref<LXRootViewController>& root,
                           std::function<void(bool)> completionHandler);
