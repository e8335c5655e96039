#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// `qor ui-render works-profile`: the works profile of works 1 as "reader"
// sees it, its data fetched from a publisher server started on loopback for
// the picture, with reviews, author, similar works and tags on the page and
// the read and share buttons over it. What must outlive the window goes to
// `keepAlive`; nullptr, with the reason in `error`, when it cannot be shown.
Ref<UIWindow> worksProfileDemo(std::shared_ptr<void>& keepAlive, std::string& error);
