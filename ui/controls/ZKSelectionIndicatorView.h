#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

// The round check mark of lists in selection mode: a 25-point disc with a soft
// shadow showing "ic_checked" or "ic_unchecked" (nothing while disabled). It
// only displays state: touches pass through to the row or control behind it.
class ZKSelectionIndicatorView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<ZKSelectionIndicatorView> create(CGRect frame = CGRectZero);
  explicit ZKSelectionIndicatorView(CGRect frame);

  bool isEnabled() const { return flags_ & kEnabled; }
  void setEnabled(bool enabled);
  bool isSelected() const { return flags_ & kSelected; }
  void setSelected(bool selected);
  const Ref<UIImageView>& imageView() const { return imageView_; }

  // 25 x 25 points.
  CGSize intrinsicContentSize() const override;
  // Corner radius and shadow in whole device pixels.
  void layoutSubviews() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "ZKSelectionIndicatorView"; }

 private:
  static constexpr uint8_t kEnabled = 1 << 0;
  static constexpr uint8_t kSelected = 1 << 1;

  void stateDidChange();
  // Adds the image view and its centring constraints once the indicator is owned.
  void installImageView();

  Ref<UIImageView> imageView_;
  uint8_t flags_ = kEnabled;
};
