#pragma once

#include <optional>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "tools/qor/Command.h"

// What the commands that talk to the API server share.

// The user-defaults key of the session `qor login` made last.
inline constexpr const char* kSessionIDKey = "sessionID";
// Requests wait this long of real time for their callbacks.
inline constexpr double kRequestWallSeconds = 120;

// The session of that identifier (a new one for nullopt), on the persistent storage.
Ref<LXAPISession> openSession(const std::optional<std::string>& identifier);
// The identifier given with --session, else the one `qor login` remembered;
// nullopt when neither is a UUID (the identifier names a directory).
std::optional<std::string> sessionIdentifier(const QorArguments& args);
// Credentials never reach the output, whatever a reply holds.
Value redacted(const Value& value);
std::string errorText(const Ref<NSError>& error);

// Waits until the user's profile and unread-count requests answered, so the
// process ends with none under way.
void settle(const Ref<LXAppContext>& context);
// The shared context with the session the app restores at start ("sessionID"),
// once the user's first refreshes answered. Only warnings and errors reach the terminal.
Ref<LXAppContext> restoredContext();
