#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

// A screen's tracking information: the dictionary its analytics events carry
// ("referrer", a route's "__" entries). Kept beside the screen, any thread.

// The screen's tracking information; null when it has none.
Value lx_trackingInfo(const UIViewController& screen);
// Merges the entries into the screen's tracking information (the new value
// wins on a shared key), or sets it when there is none. Non-dictionaries change nothing.
void lx_updateTrackingInfo(UIViewController& screen, const Value& trackingInfo);
// Replaces the screen's tracking information with a copy of the dictionary;
// null (or any non-dictionary) removes it.
void lx_setTrackingInfo(UIViewController& screen, const Value& trackingInfo);
