#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplicationDelegate.h"

// The program entry's preparation, before the shared app context is made: the
// shell's neighbours, the user runtime's local data and the works contexts of
// the shelf, and the kit's platform hooks.
void LXAppPrepareEntry();
// Makes the app's delegate, LXAppDelegate.
UIApplicationDelegateFactory LXAppDelegateFactory();
// The program entry: prepares, then runs the application loop with the app
// delegate until the app terminates. Returns 0.
int LXAppMain(int argc, char* argv[], const Value& launchOptions = {});
