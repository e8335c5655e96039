#pragma once

#include "platform/uikit/CALayer.h"
#include "ui/controls/LXReaderMaskImageLayer.h"
#include "ui/controls/LXReaderTextLayer.h"

class LXReaderButton;

// The reader button's layer: lays out an image sublayer and a title sublayer
// from the button's current values on every layout pass, without implicit
// actions. Each sublayer exists only while there is something to show.
class LXReaderButtonLayer : public CALayer {
 public:
  LXReaderButtonLayer() = default;

  // The button the layer belongs to; nullptr once it is gone.
  LXReaderButton* button() const;
  const Ref<LXReaderMaskImageLayer>& imageLayer() const { return imageLayer_; }
  const Ref<LXReaderTextLayer>& titleLayer() const { return titleLayer_; }

  // Contents scale of the main screen, the contents layout, then the base's.
  void layoutSublayers() override;

 private:
  void layoutContents();
  // The sublayer, made with this layer's contents scale when first wanted;
  // removed and dropped when not (nullptr then).
  template <class Layer>
  Layer* keepSublayer(Ref<Layer>& layer, bool wanted);

  Ref<LXReaderMaskImageLayer> imageLayer_;
  Ref<LXReaderTextLayer> titleLayer_;
};
