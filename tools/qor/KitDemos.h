#pragma once

#include "platform/uikit/UIWindow.h"

// The wrapper kit's demo windows of `qor ui-render`: engine-set labels, a text
// view and a loupe ("kit-text"); a page on an OpenGL ES layer with its
// selection marks ("kit-gl").
Ref<UIWindow> kitTextDemo();
Ref<UIWindow> kitGLDemo();
// The kit's layout demo ("kit-layout"): views placed by kit anchors and guides
// below a navigation bar's support guide, with the in-call status bar.
Ref<UIWindow> kitLayoutDemo();
