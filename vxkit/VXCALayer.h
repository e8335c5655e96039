#pragma once

#include <mutex>

#include "platform/uikit/CALayer.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXDrawable.h"

// A layer that renders a kit page into a bitmap of its own pixel size, gives
// the text its shadow and shows the result as its contents. Pages may be
// rendered into it from any thread.
class VXCALayer : public CALayer, public VXDrawable, public VXTextAttributable {
 public:
  static Ref<VXCALayer> layer() { return std::make_shared<VXCALayer>(); }

  // A new bitmap and a layout pass when the bounds change.
  void setBounds(CGRect bounds) override;
  // With bounds: contentsScale follows the screen and the bitmap the pixel size.
  void layoutSublayers() override;
  // A provider stops the process: this layer draws no selections.
  void renderPage(const VXDrawablePage& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                  VXTextSelectionMnemonicProvider* textSelectionMnemonicProvider) override;

  Ref<NSShadow> textShadow() const override;
  void setTextShadow(const Ref<NSShadow>& shadow) override;

  // The backing bitmap (nullptr until the layer has bounds).
  Ref<VXBitmap> bitmap() const;

 private:
  // Under the lock: contentsScale from the screen, a bitmap of the pixel size.
  void updateBitmap();

  mutable std::recursive_mutex mutex_;
  Ref<VXBitmap> bitmap_;
  Ref<NSShadow> textShadow_;
};
