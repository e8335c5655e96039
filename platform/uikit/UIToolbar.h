#pragma once

#include <vector>

#include "platform/uikit/UIBarButtonItem.h"

inline constexpr double kUIToolbarHeight = 44;

// A bar of button items from the leading edge on: flexible spaces share the
// width left over, fixed spaces take their width.
class UIToolbar : public UIView {
 public:
  static constexpr double kEdgeMargin = 8;
  static constexpr double kItemSpacing = 8;

  explicit UIToolbar(CGRect frame = CGRectZero);
  ~UIToolbar() override;

  const std::vector<Ref<UIBarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<Ref<UIBarButtonItem>> items, bool animated = false);
  const Ref<UIColor>& barTintColor() const { return barTint_; }
  void setBarTintColor(Ref<UIColor> color);

  CGSize sizeThatFits(CGSize size) const override { return {size.width, kUIToolbarHeight}; }
  void layoutSubviews() override;
  std::string className() const override { return "UIToolbar"; }

 private:
  void rebuild();

  std::vector<Ref<UIBarButtonItem>> items_;
  std::vector<Ref<UIView>> views_;
  Ref<UIColor> barTint_;
  Ref<UIView> hairline_;
};
