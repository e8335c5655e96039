#pragma once

#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"
#include "ui/tabbar/ZKTabBarItem.h"

// The root screen's floating tab bar: a transparent row of round buttons, each
// with its title pill and badge. The first button belongs to the bar's own
// collapsed item, which folds the others under it and unfolds them; an
// expanded bar on screen folds itself after 5 idle seconds. Auxiliary items
// stand apart: flush right on phones, after a wider gap on tablets. Its height
// comes from its items; the owner pins its sides. "collapsed" and
// "idleTimerDisabled" are observable. Only the buttons take touches. Main thread.
class ZKTabBar : public UIView {
 public:
  static constexpr double kIdleInterval = 5.0;
  static constexpr double kFoldDuration = 0.3;

  // The frame is ignored: the bar's size comes from constraints.
  static Ref<ZKTabBar> create(CGRect frame = CGRectZero);
  ZKTabBar();
  ~ZKTabBar() override;

  const std::vector<Ref<ZKTabBarItem>>& items() const { return items_; }
  // An equal list keeps the current views.
  void setItems(const std::vector<Ref<ZKTabBarItem>>& items);
  bool isCollapsed() const { return collapsed_; }
  void setCollapsed(bool collapsed) { setCollapsed(collapsed, false); }
  // Folds or unfolds the items over 0.3 s (at once when not animated).
  void setCollapsed(bool collapsed, bool animated);
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled);

  const Ref<_ZKTabBarCollapsedItem>& _collapsedItem() const { return collapsedItem_; }
  // The running idle timer, or nullptr.
  const Ref<NSTimer>& _idleTimer() const { return idleTimer_; }

  void updateConstraints() override;
  void layoutSubviews() override;
  // An item button or nothing: touches elsewhere reach the views behind.
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  void didMoveToWindow() override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "ZKTabBar"; }

 private:
  void setUp();
  void layoutBadgeOfItem(ZKTabBarItem& item);
  void itemShowsBadgeDidChange();
  void updateBadgeAppearanceForCollapsedItem();
  void updateIdleTimer();
  void idleTimerDidFire();
  void removeItemViews();

  Ref<_ZKTabBarCollapsedItem> collapsedItem_;
  std::vector<Ref<NSLayoutConstraint>> horizontalLayoutConstraints_;
  Ref<NSTimer> idleTimer_;
  bool collapsed_ = false;
  bool idleTimerDisabled_ = false;
  std::vector<Ref<ZKTabBarItem>> items_;
};

// Places a badge of the given size with its centre on the button circle's
// upper-right point (45 degrees), on device pixels.
CGPoint _ZKTabBarBadgeOrigin(CGRect buttonFrame, CGSize badgeSize);
