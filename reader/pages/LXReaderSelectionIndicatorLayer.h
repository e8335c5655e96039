#pragma once

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "ui/controls/LXReaderMaskImageLayer.h"

// The badge of the chosen setting: a green circle with a white border and a
// soft shadow, its image shown in white.
class LXReaderSelectionIndicatorLayer : public CALayer {
 public:
  static constexpr double kSide = 30;

  static Ref<LXReaderSelectionIndicatorLayer> layer();
  LXReaderSelectionIndicatorLayer();

  const Ref<UIImage>& indicatorImage() const { return indicatorImageLayer_->maskImage(); }
  void setIndicatorImage(const Ref<UIImage>& image);
  // The rasterization scale follows.
  void setScale(double scale);
  const Ref<LXReaderMaskImageLayer>& indicatorImageLayer() const { return indicatorImageLayer_; }

  void layoutSublayers() override;

 private:
  Ref<LXReaderMaskImageLayer> indicatorImageLayer_;
};

// Shows or removes `badge` on a selector button's layer: 30 × 30 at the right
// end, its right margin equal to its top margin.
void LXReaderPlaceSelectionIndicator(CALayer& buttonLayer, Ref<LXReaderSelectionIndicatorLayer>& badge, bool shows,
                                     const Ref<UIImage>& image);
