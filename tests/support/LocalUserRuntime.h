#pragma once

#include "data/LXLocalUserRuntime.h"

// A test program that signs users in gets the data layer's runtime, as the app
// does at start.
inline const bool kLocalUserRuntimeRegistered = (LXLocalUserRuntime::registerWithAppContext(), true);
