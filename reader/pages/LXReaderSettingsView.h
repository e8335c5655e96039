#pragma once

#include <cstdint>
#include <vector>

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "reader/pages/LXReaderSelectorButtons.h"
#include "reader/pages/LXReaderSlider.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

// The reader's settings panel: the brightness slider between its suns, the
// Light and Dark pills and the four content sizes. It applies nothing: each
// choice changes its own style, font size or brightness between a will- and a
// did-message to its delegate. Its layout depends on its bounds alone. While it
// has a superview, a transparent control below it catches taps outside it.
// Main thread only.
class LXReaderSettingsView : public LXReaderSettingsViewInterface, public LXReaderSliderDelegate {
 public:
  // Layout of the panel, from its top edge.
  static constexpr double kInset = 13;
  static constexpr double kSliderHeight = 53;
  static constexpr double kStyleButtonGap = 6;
  static constexpr double kStyleButtonHeight = 40;
  static constexpr double kStyleButtonSpacing = 15;
  static constexpr double kNoteHeight = 13;
  static constexpr double kFontSizeButtonHeight = 45;
  static constexpr double kFontSizeButtonsOffset = 70;
  static constexpr double kFontSizeButtonsOffsetBelowNote = 98;

  static Ref<LXReaderSettingsView> create(CGRect frame = CGRectZero);
  explicit LXReaderSettingsView(CGRect frame);

  // 303 points with style selection, 331 without; the bounds are not used.
  static double preferredHeightForBounds(CGRect bounds, bool allowsStyleSelection);

  Ref<LXReaderSettingsViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderSettingsViewDelegate>& delegate) override { delegate_ = delegate; }
  // 0 light, 1 dark; another value stops the process.
  uint64_t style() const override { return style_; }
  void setStyle(uint64_t style) override;
  // 0 Small to 3 Extra Large; a larger value marks no button.
  uint64_t fontSize() const override { return fontSize_; }
  void setFontSize(uint64_t fontSize) override;
  // The slider's value; observable as "brightness". Setting sends nothing.
  float brightness() const override { return brightnessSlider_->value(); }
  void setBrightness(float brightness) override { brightnessSlider_->setValue(brightness); }
  bool allowsStyleSelection() const override { return allowsStyleSelection_; }
  void setAllowsStyleSelection(bool allows) override;
  bool areButtonsEnabled() const override { return buttonsEnabled_; }
  void setButtonsEnabled(bool enabled) override;

  const Ref<LXReaderBrightnessSlider>& brightnessSlider() const { return brightnessSlider_; }
  const Ref<LXReaderStyleSelectorButton>& lightStyleSelectorButton() const { return lightStyleSelectorButton_; }
  const Ref<LXReaderStyleSelectorButton>& darkStyleSelectorButton() const { return darkStyleSelectorButton_; }
  // Exists only while style selection is not allowed (after a layout).
  const Ref<UILabel>& styleSelectorDisallowanceLabel() const { return styleSelectorDisallowanceLabel_; }
  // Small, Medium, Large, Extra Large.
  std::vector<Ref<LXReaderFontSizeSelectorButton>> fontSizeSelectorButtons() const;
  const Ref<CALayer>& shadowLayer() const { return shadowLayer_; }
  Ref<UIControl> wildTapControl() const { return wildTapControl_.lock(); }
  // The y of each separator pair, from the last layout.
  const std::vector<double>& horizontalSeparatorYOrdinates() const { return horizontalSeparatorYOrdinates_; }
  // The two colours of a separator pair, top first.
  std::pair<Ref<UIColor>, Ref<UIColor>> separatorColors() const;
  Ref<UIColor> styleSelectorDisallowanceLabelTextColor() const;

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  void willMoveToSuperview(UIView* newSuperview) override;
  void didMoveToSuperview() override;
  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderSettingsView"; }

  // LXReaderSliderDelegate
  void sliderWillBeginDragging(LXReaderSlider& slider) override;
  void sliderDidEndDragging(LXReaderSlider& slider) override;
  void sliderDidDrag(LXReaderSlider& slider) override;

 private:
  void finishInit();
  void setStyleAndInformDelegate(uint64_t style);
  void setFontSizeAndInformDelegate(uint64_t fontSize);
  void didClickWildTapControl(UIEvent* event);
  void updateStyleButtonsEnabling();
  void updateFontSizeButtonsEnabling();
  Ref<UIColor> backgroundColorForStyle() const;
  Ref<UIColor> shadowColor() const;
  Ref<UIColor> alternateForegroundColor() const;
  void layoutShadowLayer();
  void layoutBrightnessSlider();
  void layoutStyleSelectors();
  void layoutFontSizeSelectors();

  Weak<UIControl> wildTapControl_;
  Ref<CALayer> shadowLayer_;
  Ref<CAShapeLayer> shadowMaskLayer_;
  std::vector<double> horizontalSeparatorYOrdinates_;
  Ref<LXReaderBrightnessSlider> brightnessSlider_;
  Ref<LXReaderStyleSelectorButton> lightStyleSelectorButton_;
  Ref<LXReaderStyleSelectorButton> darkStyleSelectorButton_;
  Ref<UILabel> styleSelectorDisallowanceLabel_;
  Ref<LXReaderFontSizeSelectorButton> smallFontSizeSelectorButton_;
  Ref<LXReaderFontSizeSelectorButton> mediumFontSizeSelectorButton_;
  Ref<LXReaderFontSizeSelectorButton> largeFontSizeSelectorButton_;
  Ref<LXReaderFontSizeSelectorButton> extraLargeFontSizeSelectorButton_;
  bool allowsStyleSelection_ = true;
  bool buttonsEnabled_ = true;
  Weak<LXReaderSettingsViewDelegate> delegate_;
  uint64_t style_ = 0;
  uint64_t fontSize_ = 0;
};
