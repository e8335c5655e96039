#pragma once

#include "reader/core/styles/LXReaderStyleTypes.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/LXReaderButtonLayer.h"

// A pill; its border width comes with the button's colours.
class _LXReaderOverlayButtonLayer : public LXReaderButtonLayer {
 public:
  void layoutSublayers() override;
};

// The translucent pill of the control center and the image viewer.
class LXReaderOverlayButton : public LXReaderButton {
 public:
  static Ref<LXReaderOverlayButton> create(CGRect frame, double translucentAlphaValue);
  // Alpha 0.95 when translucent, 1.0 when not.
  static Ref<LXReaderOverlayButton> create(CGRect frame, bool translucent = false);
  LXReaderOverlayButton(CGRect frame, double translucentAlphaValue);

  double translucentAlphaValue() const { return translucentAlphaValue_; }
  // Every alpha below 1.0.
  bool isTranslucent() const;
  LXReaderStyleThemeStyleType style() const { return style_; }
  void setStyle(LXReaderStyleThemeStyleType style);
  std::string className() const override { return "LXReaderOverlayButton"; }

 private:
  void applyColors();

  double translucentAlphaValue_;
  LXReaderStyleThemeStyleType style_ = LXReaderStyleThemeStyleTypeLight;
};
