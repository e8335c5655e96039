#pragma once

#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITabBarItem.h"

class UITabBar;

inline constexpr double kUITabBarHeight = 49;

class UITabBarDelegate {
 public:
  virtual ~UITabBarDelegate() = default;
  // A tap selected the item (not sent for selections made in code).
  virtual void didSelectItem(UITabBar& /*bar*/, UITabBarItem& /*item*/) {}
};

// The bar of tabs along the bottom: one button per item, side by side in
// equal widths (at most kMaximumItemWidth each, centred), the selected one
// in the tint colour, a badge on any item with a badge value.
class UITabBar : public UIView {
 public:
  static constexpr double kMaximumItemWidth = 120;

  explicit UITabBar(CGRect frame = CGRectZero);
  ~UITabBar() override;

  const std::vector<Ref<UITabBarItem>>& items() const { return items_; }
  void setItems(std::vector<Ref<UITabBarItem>> items, bool animated = false);
  // nullptr, or one of the items.
  const Ref<UITabBarItem>& selectedItem() const { return selected_; }
  void setSelectedItem(const Ref<UITabBarItem>& item);
  Ref<UITabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UITabBarDelegate>& delegate) { delegate_ = delegate; }
  // Items not selected; nullptr: grey.
  const Ref<UIColor>& unselectedItemTintColor() const { return unselectedTint_; }
  void setUnselectedItemTintColor(Ref<UIColor> color);
  const Ref<UIColor>& barTintColor() const { return barTint_; }
  void setBarTintColor(Ref<UIColor> color);

  // The button of an item (nullptr when not an item), and the badge label on
  // it (nullptr without a badge): what a user sees of the item.
  Ref<UIControl> buttonForItem(const UITabBarItem* item) const;
  Ref<UILabel> badgeLabelForItem(const UITabBarItem* item) const;
  // Does what a tap on the item's button does: selects an enabled item and tells the delegate.
  void tapItem(const Ref<UITabBarItem>& item);

  CGSize sizeThatFits(CGSize size) const override { return {size.width, kUITabBarHeight}; }
  void layoutSubviews() override;
  void tintColorDidChange() override { refresh(); }
  std::string className() const override { return "UITabBar"; }

 private:
  void rebuild();
  void refresh();

  std::vector<Ref<UITabBarItem>> items_;
  Ref<UITabBarItem> selected_;
  Weak<UITabBarDelegate> delegate_;
  Ref<UIColor> unselectedTint_, barTint_;
  Ref<UIView> hairline_;
  std::vector<Ref<UIControl>> buttons_;
};
