#pragma once

#include "platform/uikit/UIResponder.h"

// The current first responder, found by sending an action along the responder
// chain with no target; nullptr when nothing is first responder. Calls are
// serialised; the chain itself belongs to the main thread.
Ref<UIResponder> zk_firstResponder();
