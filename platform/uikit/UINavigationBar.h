#pragma once

#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

class UINavigationBar;

inline constexpr double kUINavigationBarHeight = 44;

// Asked before the back button pops the top item; a navigation controller
// answers by popping its controller (and the bar with it) and saying no.
class UINavigationBarDelegate {
 public:
  virtual ~UINavigationBarDelegate() = default;
  virtual bool shouldPopItem(UINavigationBar& /*bar*/, UINavigationItem& /*item*/) { return true; }
  virtual void didPopItem(UINavigationBar& /*bar*/, UINavigationItem& /*item*/) {}
};

// The bar across the top of a navigation controller's view: the top item's
// title (or title view) centred, its left items or a back button with a
// chevron reading the item below's back title, its right items at the end.
class UINavigationBar : public UIView {
 public:
  static constexpr double kEdgeMargin = 8;
  static constexpr double kItemSpacing = 8;
  static constexpr double kTitleFontSize = 17;

  explicit UINavigationBar(CGRect frame = CGRectZero);
  ~UINavigationBar() override;

  const std::vector<Ref<UINavigationItem>>& items() const { return items_; }
  void setItems(std::vector<Ref<UINavigationItem>> items, bool animated = false);
  void pushNavigationItem(const Ref<UINavigationItem>& item, bool animated = false);
  // The popped item; nullptr when only one is left.
  Ref<UINavigationItem> popNavigationItemAnimated(bool animated = false);
  Ref<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  Ref<UINavigationItem> backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

  Ref<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UINavigationBarDelegate>& delegate) { delegate_ = delegate; }
  // The bar's background; nullptr for the default light grey.
  const Ref<UIColor>& barTintColor() const { return barTint_; }
  void setBarTintColor(Ref<UIColor> color);
  const Ref<UIColor>& titleColor() const { return titleColor_; }
  void setTitleColor(Ref<UIColor> color);

  // The views now shown, for tests and scripts: nullptr when absent.
  const Ref<UIButton>& backButton() const { return backButton_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  // Does what a tap on the back button does.
  void tapBackButton();

  CGSize sizeThatFits(CGSize size) const override { return {size.width, kUINavigationBarHeight}; }
  void layoutSubviews() override;
  std::string className() const override { return "UINavigationBar"; }

 private:
  void watch(const Ref<UINavigationItem>& item);
  void rebuild();

  std::vector<Ref<UINavigationItem>> items_;
  Weak<UINavigationBarDelegate> delegate_;
  Ref<UIColor> barTint_;
  Ref<UIColor> titleColor_;
  Ref<UIView> hairline_;
  // What rebuild made for the top item.
  Ref<UIButton> backButton_;
  Ref<UILabel> titleLabel_;
  Ref<UIView> titleView_;
  std::vector<Ref<UIView>> leftViews_, rightViews_;
};

// The chevron of a back button, as a template image.
Ref<UIImage> UINavigationBarBackIndicatorImage();
