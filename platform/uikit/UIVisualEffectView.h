#pragma once

#include "platform/uikit/UIView.h"

enum UIBlurEffectStyle : int64_t {
  UIBlurEffectStyleExtraLight = 0,
  UIBlurEffectStyleLight = 1,
  UIBlurEffectStyleDark = 2,
};

// What a visual effect view does to what lies behind it.
class UIVisualEffect : public NSObject {};

// A blur of what lies behind, washed with the style's tint.
class UIBlurEffect : public UIVisualEffect {
 public:
  static Ref<UIBlurEffect> effectWithStyle(UIBlurEffectStyle style) { return std::make_shared<UIBlurEffect>(style); }
  explicit UIBlurEffect(UIBlurEffectStyle style) : style_(style) {}
  UIBlurEffectStyle style() const { return style_; }
  // The blur's standard deviation in points and the wash drawn over it.
  static constexpr double kBlurRadius = 10;
  CGColor tint() const;

 private:
  UIBlurEffectStyle style_;
};

// A view that shows the views behind it through its effect (nothing without
// one); content goes into contentView, which lies above the effect.
class UIVisualEffectView : public UIView {
 public:
  static Ref<UIVisualEffectView> create(Ref<UIVisualEffect> effect);
  explicit UIVisualEffectView(Ref<UIVisualEffect> effect);

  const Ref<UIVisualEffect>& effect() const { return effect_; }
  void setEffect(Ref<UIVisualEffect> effect);
  const Ref<UIView>& contentView() const { return contentView_; }

  void layoutSubviews() override;
  std::string className() const override { return "UIVisualEffectView"; }

 private:
  Ref<UIVisualEffect> effect_;
  Ref<UIView> contentView_;
};
