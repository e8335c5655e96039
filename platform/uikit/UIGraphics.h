#pragma once

#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGContext.h"

class UIImage;

// The current graphics context of this thread: the top of a stack that image
// contexts and pushed contexts share. Drawing calls of the kit (colours set,
// images and paths drawn) go to it.
CGContext* UIGraphicsGetCurrentContext();
// The context must outlive its time on the stack.
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

// Starts an image context of `size` points at `scale` (0 means the main
// screen's), transparent unless opaque, and makes it current. A size without
// area makes no context, but still takes a place on the stack so that the end
// call pairs with it.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
void UIGraphicsBeginImageContext(CGSize size);
// The image drawn so far into the current image context, at its scale; nullptr
// when the current entry is not an image context.
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// Pixels for `points` at `scale`, rounded up but forgiving float noise.
size_t UIGraphicsPixelsForPoints(double points, double scale);
