#pragma once

#include "platform/uikit/UIWindow.h"

// The wrapper kit's demo windows of `qor ui-render`: engine-set labels, a text
// view and a loupe ("kit-text"); a page on an OpenGL ES layer with its
// selection marks ("kit-gl").
Ref<UIWindow> kitTextDemo();
Ref<UIWindow> kitGLDemo();
