#pragma once

#include "foundation/ZKKVOController.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "ui/look/ZKThemeStyle.h"

class ZKTabBarAuxiliaryItem;
class ZKTabBarItem;

// The views a tab bar item owns. Each refers to its item weakly and follows
// it through observation, showing nothing of it until a property changes after
// the view was made; each restyles on theme changes.

// The mixin that makes a view's observation controller hold the observed item
// weakly: the item owns the view.
class _ZKTabBarItemObserving : public ZKKVOControllerCustomizing {
 public:
  ZKKVOControllerOptions zk_KVOControllerOptions() const override {
    return ZKKVOControllerCustomizing::zk_KVOControllerOptions() & ~ZKKVOControllerOptionRetainsObservedObjects;
  }
};

// The title pill above the button: hidden while the title is empty.
class _ZKTabBarItemTitleLabel : public UILabel, public ZKThemeStyleObserving, public _ZKTabBarItemObserving {
 public:
  static Ref<_ZKTabBarItemTitleLabel> initWithTabBarItem(const Ref<ZKTabBarItem>& item);
  _ZKTabBarItemTitleLabel() : UILabel(CGRectZero) {}

  Ref<ZKTabBarItem> tabBarItem() const { return tabBarItem_.lock(); }
  void layoutSubviews() override;
  // The pill's size on this device.
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKTabBarItemTitleLabel"; }

 private:
  void tabBarItemTitleDidChange(const NSKeyValueChangeRecord& change, NSObject* item);

  Weak<ZKTabBarItem> tabBarItem_;
};

// The round button: a green disc (blue while selected) ringed in white with
// the icon in white, and a soft shadow.
// It answers with the item's title, which a user names the tab by.
class _ZKTabBarItemButton : public UIButton,
                            public ZKThemeStyleObserving,
                            public _ZKTabBarItemObserving,
                            public UIAccessibilityLabelled {
 public:
  static Ref<_ZKTabBarItemButton> initWithTabBarItem(const Ref<ZKTabBarItem>& item);
  _ZKTabBarItemButton() : UIButton(CGRectZero) {}
  ~_ZKTabBarItemButton() override;

  Ref<ZKTabBarItem> tabBarItem() const { return tabBarItem_.lock(); }
  void layoutSubviews() override;
  // Square: 48 or 50 on phones, 60 on tablets.
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string accessibilityLabel() const override;
  // How many times the button restyled; for tests of the coalescing.
  uint64_t restyleCount() const { return restyleCount_; }
  std::string className() const override { return "_ZKTabBarItemButton"; }

 private:
  // Image changes within one run-loop turn restyle once, at the next turn.
  void tabBarItemImageDidChange();
  void tabBarItemImageDidChange2();

  Weak<ZKTabBarItem> tabBarItem_;
  Ref<NSTimer> pendingRestyle_;
  uint64_t restyleCount_ = 0;
};

// The red dot on the button's rim, placed by frame; shown with the item's
// showsBadge.
class _ZKTabBarItemBadge : public UIView, public ZKThemeStyleObserving, public _ZKTabBarItemObserving {
 public:
  static Ref<_ZKTabBarItemBadge> initWithTabBarItem(const Ref<ZKTabBarItem>& item);
  _ZKTabBarItemBadge();

  Ref<ZKTabBarItem> tabBarItem() const { return tabBarItem_.lock(); }
  void layoutSubviews() override;
  // The intrinsic size whatever is offered.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKTabBarItemBadge"; }

 protected:
  virtual void setUp(const Ref<ZKTabBarItem>& item);
  virtual void tabBarItemShowsBadgeDidChange(const NSKeyValueChangeRecord& change, NSObject* item);

 private:
  Weak<ZKTabBarItem> tabBarItem_;
};

// The collapsed item's dot: it hides by alpha, so that hiding and showing it
// inside an animation fades it; its own hidden flag stays off.
class _ZKTabBarCollapsedItemBadge : public _ZKTabBarItemBadge {
 public:
  static Ref<_ZKTabBarCollapsedItemBadge> initWithTabBarItem(const Ref<ZKTabBarItem>& item);

  void setHidden(bool hidden) override;
  // Whether the alpha is 0.
  bool isHidden() const;
  std::string className() const override { return "_ZKTabBarCollapsedItemBadge"; }
};

// The auxiliary item's red pill with its number: hidden at 0, "99+" from 100,
// resized about its centre.
class _ZKTabBarAuxiliaryItemBadge : public _ZKTabBarItemBadge {
 public:
  static Ref<_ZKTabBarAuxiliaryItemBadge> initWithTabBarItem(const Ref<ZKTabBarAuxiliaryItem>& item);

  const Ref<UILabel>& numberLabel() const { return numberLabel_; }
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKTabBarAuxiliaryItemBadge"; }

 protected:
  void setUp(const Ref<ZKTabBarItem>& item) override;
  // The number badge ignores showsBadge.
  void tabBarItemShowsBadgeDidChange(const NSKeyValueChangeRecord&, NSObject*) override {}

 private:
  void tabBarItemBadgeNumberDidChange(const NSKeyValueChangeRecord& change, NSObject* item);

  Ref<UILabel> numberLabel_;
};
