/*
 * Keeps a stack of drawing contexts per thread, whose top is the current one. Pushed contexts are
 * borrowed, while an image context is owned by its entry and released when that entry is popped.
 * Each kind has its own pop, which does nothing while the other kind is on top, so push/pop and
 * begin/end pairs must nest properly.
 */
#include "platform/uikit/UIGraphics.h"

#include <cmath>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace {

struct Entry {
  CGContext* context;
  Ref<CGContext> owned;  // image contexts only
  bool isImageContext;
};

std::vector<Entry>& stack() {
  thread_local std::vector<Entry> entries;
  return entries;
}

}  // namespace

size_t UIGraphicsPixelsForPoints(double points, double scale) {
  double pixels = points * scale;
  // Negated so that NaN gives 0 too, like zero and negative lengths.
  if (!(pixels > 0)) return 0;
  // Anything past the image caps is refused later; keep the conversion defined.
  if (pixels > double(kCGImageMaxSide)) return kCGImageMaxSide + 1;
  // 20.0000000001 pixels stay 20, while 20.3 become 21.
  return static_cast<size_t>(std::ceil(pixels - 1e-9));
}

CGContext* UIGraphicsGetCurrentContext() { return stack().empty() ? nullptr : stack().back().context; }

void UIGraphicsPushContext(CGContext& context) { stack().push_back({&context, nullptr, false}); }

void UIGraphicsPopContext() {
  if (!stack().empty() && !stack().back().isImageContext) stack().pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
  if (scale <= 0) scale = UIScreen::mainScreen()->scale();
  size_t width = UIGraphicsPixelsForPoints(size.width, scale);
  size_t height = UIGraphicsPixelsForPoints(size.height, scale);
  Ref<CGContext> context = CGContext::createBitmap(width, height, scale, opaque);
  // Null when no bitmap was made; the entry then hides any outer context, so nothing is current
  // until the end call.
  CGContext* raw = context.get();
  stack().push_back({raw, std::move(context), true});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  if (stack().empty() || !stack().back().isImageContext || !stack().back().owned) return nullptr;
  const Ref<CGContext>& context = stack().back().owned;
  return UIImage::imageWithCGImage(context->makeImage(), context->scale(), UIImageOrientationUp);
}

void UIGraphicsEndImageContext() {
  if (!stack().empty() && stack().back().isImageContext) stack().pop_back();
}
