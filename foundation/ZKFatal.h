#pragma once

#include <functional>
#include <string>

// The kit's stop for programming errors: logs "!!! ZKFatal: " and the formatted
// message at level 2 through the shared HVKLogger, after handing the message to
// the crash reporter's log hook, then aborts.
[[noreturn]] void ZKFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each fatal message (prefix included) before the process stops; an
// empty function removes the hook.
void ZKSetFatalLogHook(std::function<void(const std::string& message)> hook);
