#pragma once

#include "platform/uikit/CALayer.h"

// Pure colours, so that a probed pixel tells which layer it came from.
inline constexpr CGColor kRed{1, 0, 0, 1};
inline constexpr CGColor kBlue{0, 0, 1, 1};

// The layer tree drawn into a fresh transparent bitmap of that many pixels.
inline Ref<CGImage> render(const Ref<CALayer>& root, size_t width, size_t height, double scale = 1) {
  Ref<CGContext> context = CGContext::createBitmap(width, height, scale);
  root->renderInContext(*context);
  return context->makeImage();
}
