#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIImage.h"

class _ZKTabBarItemBadge;
class _ZKTabBarItemButton;
class _ZKTabBarItemTitleLabel;

// One button of the kit tab bar: an icon, a title for the pill above it and a
// badge dot, with a handler run when the button is tapped. The item makes and
// owns its three views; the bar places them. "image", "_selectedImage",
// "title" and "showsBadge" are observable (valueForKey / objectValueForKey
// and change announcements); the views follow them. Main thread.
class ZKTabBarItem : public NSObject {
 public:
  using Handler = std::function<void(ZKTabBarItem& item)>;

  static Ref<ZKTabBarItem> create() { return make<ZKTabBarItem>(); }
  ZKTabBarItem() = default;

  bool showsBadge() const { return showsBadge_; }
  void setShowsBadge(bool shows);
  // The icon of the button's normal states.
  const Ref<UIImage>& image() const { return image_; }
  virtual void setImage(const Ref<UIImage>& image);
  // The icon of the selected states; nullptr for regular items.
  const Ref<UIImage>& _selectedImage() const { return selectedImage_; }
  void _setSelectedImage(const Ref<UIImage>& image);
  // "" is no title: the pill hides.
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const Handler& handler() const { return handler_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }

  const Ref<_ZKTabBarItemButton>& _button() const { return button_; }
  const Ref<_ZKTabBarItemTitleLabel>& _titleLabel() const { return titleLabel_; }
  const Ref<_ZKTabBarItemBadge>& _badge() const { return badge_; }

  // Runs the handler with the item, when there is one.
  void _didClickButton();

  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  virtual std::string className() const { return "ZKTabBarItem"; }

 protected:
  // Makes the item, then its views, which need the item to refer back to.
  template <class T>
  static Ref<T> make() {
    Ref<T> item = std::make_shared<T>();
    static_cast<ZKTabBarItem&>(*item).setUpViews();
    return item;
  }
  // The badge class of the item kind.
  virtual Ref<_ZKTabBarItemBadge> makeBadge();
  virtual void setUpViews();

 private:
  bool showsBadge_ = false;
  Ref<UIImage> selectedImage_;
  Ref<_ZKTabBarItemButton> button_;
  Ref<_ZKTabBarItemTitleLabel> titleLabel_;
  Ref<_ZKTabBarItemBadge> badge_;
  Ref<UIImage> image_;
  std::string title_;
  Handler handler_;
};

// An item apart from the regular ones (the cart): a number badge instead of
// the dot, a button that is always selected and one icon for every state.
// "badgeNumber" is observable.
class ZKTabBarAuxiliaryItem : public ZKTabBarItem {
 public:
  static Ref<ZKTabBarAuxiliaryItem> create() { return make<ZKTabBarAuxiliaryItem>(); }

  // Also the selected image.
  void setImage(const Ref<UIImage>& image) override;
  uint64_t badgeNumber() const { return badgeNumber_; }
  void setBadgeNumber(uint64_t number);

  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "ZKTabBarAuxiliaryItem"; }

 protected:
  Ref<_ZKTabBarItemBadge> makeBadge() override;
  void setUpViews() override;

 private:
  uint64_t badgeNumber_ = 0;
};

// The bar's own first item, which folds and unfolds the others: "ic_nav",
// and "ic_nav_close" while selected (the bar expanded), both as templates.
class _ZKTabBarCollapsedItem : public ZKTabBarItem {
 public:
  static Ref<_ZKTabBarCollapsedItem> create() { return make<_ZKTabBarCollapsedItem>(); }
  std::string className() const override { return "_ZKTabBarCollapsedItem"; }

 protected:
  Ref<_ZKTabBarItemBadge> makeBadge() override;
  void setUpViews() override;
};
