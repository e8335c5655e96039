#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// `qor ui-render purchased`: the purchased list over the installed "owned-list"
// page, its works answered from memory: "list" (a first page of covers with
// every download state), "empty" (the hint and the store button) or "failed"
// (the error with its retry, the "Network failure" message over it). What must
// outlive the window goes to `keepAlive`; nullptr with the reason in `error`.
Ref<UIWindow> purchasedDemo(const std::string& state, std::shared_ptr<void>& keepAlive, std::string& error);
