#pragma once

#include <string>
#include <string_view>

#include "platform/uikit/UIViewController.h"

// A screen's name in analytics: its class name without the prefix "LX" and
// without one suffix, "ViewController" or else "Controller"
// (LXShelfViewController is "Shelf", LXPopoverController "Popover").
std::string lx_screenName(const UIViewController& screen);
std::string lx_screenNameOfClass(std::string_view className);

// Logs "visit" and the screen name, with the screen's tracking information,
// each time one of the app's own screens (classes of the main bundle) is
// presented or pushed; platform screens log nothing. Only the first call counts.
void LXAutomatedEventTrackingInstall();
