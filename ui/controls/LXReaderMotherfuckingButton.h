#pragma once

#include "reader/core/styles/LXReaderStyleTypes.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/LXReaderButtonLayer.h"

// A pill with a one-pixel border and a vertical separator line 8 points after
// the title area, in the border's colour.
class _LXReaderMotherfuckingButtonLayer : public LXReaderButtonLayer {
 public:
  _LXReaderMotherfuckingButtonLayer();
  const Ref<CALayer>& separatorLayer() const { return separatorLayer_; }
  // The border colour, which the separator shares.
  void setBorderColor(const CGColor& color);
  void layoutSublayers() override;

 private:
  Ref<CALayer> separatorLayer_;
};

// The control center's green pill, its image and title leading, with a
// separator after the title.
class LXReaderMotherfuckingButton : public LXReaderButton {
 public:
  static Ref<LXReaderMotherfuckingButton> create(CGRect frame = CGRectZero);
  explicit LXReaderMotherfuckingButton(CGRect frame);

  _LXReaderMotherfuckingButtonLayer& separatorOwningLayer() const;
  LXReaderStyleThemeStyleType style() const { return style_; }
  void setStyle(LXReaderStyleThemeStyleType style);
  bool showsSeparator() const;
  void setShowsSeparator(bool shows);
  // The separator follows the title rect, so the layer lays out again.
  void setTitleEdgeInsets(UIEdgeInsets insets) override;
  std::string className() const override { return "LXReaderMotherfuckingButton"; }

 private:
  void applyColors();

  LXReaderStyleThemeStyleType style_ = LXReaderStyleThemeStyleTypeLight;
};
