#pragma once

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

// Shows its colour only where its mask image is opaque; without an image the
// colour fills the whole bounds. The image is stretched over the bounds.
class LXReaderMaskImageLayer : public CALayer {
 public:
  static Ref<LXReaderMaskImageLayer> layer();
  LXReaderMaskImageLayer() = default;

  const Ref<UIImage>& maskImage() const { return maskImage_; }
  void setMaskImage(const Ref<UIImage>& image);
  // The layer's own background colour; nullptr when it has none.
  Ref<UIColor> imageColor() const;
  void setImageColor(const Ref<UIColor>& color);

  void layoutSublayers() override;

 private:
  Ref<UIImage> maskImage_;
};
