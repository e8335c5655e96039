#pragma once

#include "platform/uikit/UIButton.h"

// Every button answers touches over at least 44 × 44 points: bounds narrower
// or lower than that grow evenly, by whole points, to reach it. Buttons whose
// class decides hits itself keep their own rule.
bool _lx_pointInside(const UIButton& button, CGPoint point, UIEvent* event);
// Makes the rule the platform's for buttons; ZKKitInstall calls it.
void LXTappableButtonInstall();
