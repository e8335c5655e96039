#pragma once

#include <cstdint>

#include "platform/uikit/UIView.h"

class UIVisualEffectView;

// The translucent backdrop behind title bars, toolbars and bar views: light, it
// blurs what lies behind it (extra light); dark, or where the platform cannot
// blur, it is a 95 % tint of the kit's dark or light background. Content goes
// into contentView, which moves along when the backdrop changes. Main thread only.
class ZKBlurredBackgroundView : public UIView {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static Ref<ZKBlurredBackgroundView> create(CGRect frame = CGRectZero);
  ZKBlurredBackgroundView(Token, CGRect frame);

  // 1 is dark; 0 and every other value light. A change rebuilds the backdrop.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  // Keeps no colour: a dark colour selects the dark style, nil or any other
  // colour the light one.
  void setBackgroundColor(Ref<UIColor> color) override;
  // The effect view's content view while blurring, else the view itself.
  Ref<UIView> contentView();
  const Ref<UIVisualEffectView>& visualEffectView() const { return visualEffectView_; }

  // Whether the platform has the visual-effect and blur-effect classes (from
  // system 8.0 on).
  static bool isNativeBlurEffectAvailable();

  std::string className() const override { return "ZKBlurredBackgroundView"; }

 private:
  bool shouldUseNativeBlurEffect() const { return isNativeBlurEffectAvailable() && style_ != 1; }
  void styleDidChange();

  Ref<UIVisualEffectView> visualEffectView_;
  uint64_t style_ = 0;
};
