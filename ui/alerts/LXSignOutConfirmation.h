#pragma once

#include <functional>
#include <string>

#include "app/LXAppContext.h"
#include "platform/uikit/UIAlertController.h"
#include "ui/look/ZKThemeStyle.h"

// The sign-out as every screen that offers it asks and runs it. The question
// says what goes (the downloaded contents) and, when some of the user's notes,
// bookmarks or reading positions are not yet saved to the account, how many
// of each, and that they stay on this device for the next sign-in.
// How long a sign-out waits for the round that sends what the server lacks.
inline constexpr double kLXSignOutSyncTimeout = 10;

std::string lx_signOutConfirmationMessage(const LXUnsentRowCounts& unsent);
// The clean-up's question: everything local goes but, when there are some,
// the notes, bookmarks and positions the server has not taken, which stay.
std::string lx_cleanUpConfirmationMessage(const LXUnsentRowCounts& unsent);
// "Confirm to logout?" with "Logout" (runs `confirmed`) and "Cancel".
Ref<UIAlertController> lx_signOutConfirmation(const Ref<LXAppContext>& context, std::function<void()> confirmed);
// Sends what the server lacks first (at most `seconds`, under a HUD in
// `style`), then signs out. A sign-out refused because the unsent rows could
// not be kept is told by the storage fault bar, the user still signed in.
void lx_signOutSendingFirst(const Ref<LXAppContext>& context, ZKThemeStyle style, double seconds);
