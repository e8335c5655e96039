/*
 * Draws a blurred, tinted backdrop of whatever the context already holds beneath a view. The
 * view's layer is a private CALayer subclass that reads back the context's pixels, blurs them and
 * fills the style's tint on top, so it relies on the content behind having been drawn first.
 * setEffect hands the effect to that layer, and the content view is kept at the size of the
 * bounds.
 */
#include "platform/uikit/UIVisualEffectView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"

namespace {

// Draws the pixels already in the context under its bounds, blurred, and the
// effect's wash over them.
class CABackdropLayer : public CALayer {
 public:
  Ref<UIBlurEffect> blur;

 protected:
  Ref<CALayer> makePresentationCopy() const override {
    auto copy = std::make_shared<CABackdropLayer>();
    copyPropertiesTo(*copy);
    // Without this the presentation copy would have a null blur and drawOwnContent would return
    // before painting anything.
    copy->blur = blur;
    return copy;
  }

  void drawOwnContent(CGContext& context) override {
    if (!blur) return;
    CGRect b = bounds();
    CGAffineTransform ctm = context.getCTM();
    // The longer of the two transformed axes, so rotation does not change it. With a = d = 2 the
    // scale is 2, sigma is 20 pixels and the margin below is 40.
    double scale = std::max(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
    CGRect device = CGRectIntegral(CGRectApplyAffineTransform(b, ctm));
    double sigma = UIBlurEffect::kBlurRadius * scale;
    // Pixels a little outside the view blur into its edges, as they would on screen.
    double margin = std::ceil(sigma * 2);
    // Clamped to the bitmap, so the origin is never negative and the row copies below stay inside
    // the image.
    CGRect area = CGRectIntersection(CGRectInset(device, -margin, -margin),
                                     {{0, 0}, {double(context.pixelWidth()), double(context.pixelHeight())}});
    if (CGRectIsNull(area) || area.size.width < 1 || area.size.height < 1) return;
    Ref<CGImage> whole = context.makeImage();
    if (!whole) return;
    size_t x0 = size_t(area.origin.x), y0 = size_t(area.origin.y);
    size_t w = size_t(area.size.width), h = size_t(area.size.height);
    std::vector<uint32_t> pixels(w * h);
    for (size_t y = 0; y < h; ++y)
      std::copy_n(whole->pixels().begin() + long((y0 + y) * whole->width() + x0), w, pixels.begin() + long(y * w));
    Ref<CGImage> behind = CGImage::create(w, h, std::move(pixels));
    Ref<CGImage> blurred = behind ? CGImageCreateBlurred(*behind, sigma) : nullptr;
    context.saveGState();
    context.beginPath();
    context.addPath(boundsPath());
    context.clip();
    if (blurred) {
      context.saveGState();
      // The area is in device pixels, so the transform is undone for this one draw; the clip set
      // before it cuts off the margin.
      context.concatCTM(CGAffineTransformInvert(ctm));
      context.drawImage(area, *blurred);
      context.restoreGState();
    }
    context.setFillColor(blur->tint());
    context.fillRect(b);
    context.restoreGState();
  }
};

}  // namespace

CGColor UIBlurEffect::tint() const {
  switch (style_) {
    case UIBlurEffectStyleExtraLight:
      return {1, 1, 1, 0.7};
    case UIBlurEffectStyleDark:
      return {0.11, 0.11, 0.11, 0.73};
    default:
      return {0.97, 0.97, 0.97, 0.3};
  }
}

Ref<UIVisualEffectView> UIVisualEffectView::create(Ref<UIVisualEffect> effect) {
  auto view = std::make_shared<UIVisualEffectView>(std::move(effect));
  // Done here because the constructor only makes the content view and does not attach it.
  view->addSubview(view->contentView_);
  return view;
}

UIVisualEffectView::UIVisualEffectView(Ref<UIVisualEffect> effect)
    : UIView(CGRectZero, std::make_shared<CABackdropLayer>()), contentView_(UIView::create()) {
  setOpaque(false);
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  setEffect(std::move(effect));
}

void UIVisualEffectView::setEffect(Ref<UIVisualEffect> effect) {
  requireMainThread("UIVisualEffectView::setEffect");
  effect_ = std::move(effect);
  // The cast holds because the constructor always supplies a CABackdropLayer. An effect that is
  // not a blur leaves the layer's blur null, and nothing is drawn.
  static_cast<CABackdropLayer&>(*layer()).blur = std::dynamic_pointer_cast<UIBlurEffect>(effect_);
}

void UIVisualEffectView::layoutSubviews() { contentView_->setFrame(bounds()); }
