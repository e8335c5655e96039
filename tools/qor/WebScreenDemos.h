#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/ManualClock.h"

#include "platform/uikit/UIWindow.h"

class LXWebViewController;
class PublisherServer;

// Real time that each wait of a demo grants what it waits for (its page, the
// web engine, the in-process server): ample on a machine loaded at four times
// its cores, and well inside a test's limit. A wait ends as soon as what it
// waits for holds.
constexpr double kDemoWaitSeconds = 120;

// What a demo's wait that gave up says: what did not come, and after how long.
std::string demoWaitGaveUp(const std::string& what);

// Moves the clock a tenth at a time, letting the main run loop catch up for a
// moment after each step, until the condition holds; false when it still does
// not after kDemoWaitSeconds of real time.
bool passTimeUntil(ManualClock& clock, const std::function<bool()>& condition);

// Moves the clock `seconds` on a tenth at a time, letting the main run loop
// catch up for a moment after each step.
void passTime(ManualClock& clock, double seconds);

// Signs the fixture's reader (1001) in to the in-process publisher, as the
// app's session; false with the reason in `error` when it does not answer.
bool signInDemoReader(const PublisherServer& server, std::string& error);

// Lets a template screen's fades run to their end and its page run every
// script handed to it, then takes the page's picture for the window's; false
// with the reason in `error` when there is none.
bool finishDemoWebScreen(ManualClock& clock, LXWebViewController& screen, std::string& error);

// `qor ui-render web-screen`: a template screen under its bar showing the
// installed "store-index" with fixture sections handed over by script, in the
// state "loaded", "loading" (the loading view still covering the page) or
// "error" (the error view with both buttons); dark when asked. What must
// outlive the window goes to `keepAlive`. nullptr, with the reason in `error`,
// when the page cannot be shown (no display, an unknown state).
Ref<UIWindow> webScreenDemo(const std::string& state, bool dark, std::shared_ptr<void>& keepAlive,
                            std::string& error);

// `qor ui-render screen-buttons`: the screen-button family, light above and
// dark below: the bar buttons of every role (one disabled, one pressed), the
// mascot error view and a disabled refresh button.
Ref<UIWindow> screenButtonsDemo();
