#pragma once

#include "platform/uikit/UIView.h"

enum UIProgressViewStyle : int64_t { UIProgressViewStyleDefault = 0, UIProgressViewStyleBar = 1 };

// A thin bar filled from the left in proportion to progress (0...1).
class UIProgressView : public UIView {
 public:
  static constexpr double kHeight = 2;

  static Ref<UIProgressView> create(UIProgressViewStyle style = UIProgressViewStyleDefault) {
    return std::make_shared<UIProgressView>(style);
  }
  explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyleDefault);

  UIProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(UIProgressViewStyle style);
  double progress() const { return progress_; }
  // Clamped to 0...1; a value that is not a number is ignored.
  void setProgress(double progress, bool animated = false);
  // The filled part (the tint unless set) and the rest (light gray; clear for the bar style).
  Ref<UIColor> progressTintColor() const;
  void setProgressTintColor(Ref<UIColor> color);
  Ref<UIColor> trackTintColor() const;
  void setTrackTintColor(Ref<UIColor> color);

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UIProgressView"; }

 private:
  UIProgressViewStyle style_;
  double progress_ = 0;
  Ref<UIColor> progressTint_;
  Ref<UIColor> trackTint_;
};
