#pragma once

#include "platform/uikit/UIViewController.h"

// The base of the content of tablet popovers. The root container never
// presents from one and leaves one in place when it pushes.
class LXPopoverController : public UIViewController {
 public:
};
