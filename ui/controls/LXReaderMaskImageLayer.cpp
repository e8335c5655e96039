/*
 * Paints a colour through an image by using the layer's background as the colour and the image as
 * the contents of its mask layer, which layout keeps at the layer's bounds and scale.
 */
#include "ui/controls/LXReaderMaskImageLayer.h"

Ref<LXReaderMaskImageLayer> LXReaderMaskImageLayer::layer() { return std::make_shared<LXReaderMaskImageLayer>(); }

void LXReaderMaskImageLayer::setMaskImage(const Ref<UIImage>& image) {
  maskImage_ = image;
  if (!image) {
    setMask(nullptr);
    return;
  }
  // One mask layer is reused from image to image; later calls only swap its contents.
  if (!mask()) {
    Ref<CALayer> plain = CALayer::layer();
    plain->setFrame(bounds());
    plain->setContentsScale(contentsScale());
    setMask(plain);
  }
  mask()->setContents(image->CGImage());
}

Ref<UIColor> LXReaderMaskImageLayer::imageColor() const {
  std::optional<CGColor> color = backgroundColor();
  return color ? UIColor::colorWithCGColor(*color) : nullptr;
}

void LXReaderMaskImageLayer::setImageColor(const Ref<UIColor>& color) {
  setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
}

void LXReaderMaskImageLayer::layoutSublayers() {
  if (const Ref<CALayer>& m = mask()) {
    m->setFrame(bounds());
    m->setContentsScale(contentsScale());
  }
  CALayer::layoutSublayers();
}
