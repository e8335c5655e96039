#pragma once

#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

// For screens whose web page stands on the keyboard's top: how far the
// keyboard (a frame in the view's coordinates) reaches into the view from its
// bottom, 0 when it is below it.
double LXKeyboardOverlap(UIView& view, CGRect keyboard);
// Lays the controller's view out again inside the keyboard's animation; nothing
// once the controller is gone.
void LXLayOutWithKeyboard(UIViewController& controller, const ZKKeyboardAnimateHandler& animate);
