/*
 * Arranges the tab bar's buttons in a row or stacks them at the collapsed item's button, and
 * switches between the two by swapping one set of horizontal constraints. Vertical constraints are
 * made once per item, while badges are placed by frame on each layout pass. The collapsed flag
 * steers the rest: setCollapsed changes it, updateConstraints picks the arrangement from it, the
 * fold animation takes the items' alpha from it, and updateIdleTimer consults it before starting a
 * timer. That timer and the collapsed button's handler both lead back to setCollapsed.
 */
#include "ui/tabbar/ZKTabBar.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIDevice.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/tabbar/ZKTabBarItemViews.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Points; the tighter value is the 3.5- and 4-inch phones'.
double pillToButtonGap() { return zk_deviceClassValue(7, 9); }
double rowGap() { return zk_deviceClassValue(7, 9); }
double tabletAuxiliaryGap() { return zk_deviceClassValue(40, 42); }
// √2 / 4: from a circle's centre to its point at 45 degrees, over the diameter.
constexpr double kBadgeOffset = 0.3535533905932738;

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

bool isAuxiliary(const ZKTabBarItem& item) { return dynamic_cast<const ZKTabBarAuxiliaryItem*>(&item) != nullptr; }

// Title pill on top, the button below it, resting on the bar's bottom.
std::vector<Ref<NSLayoutConstraint>> verticalConstraints(UIView& bar, ZKTabBarItem& item) {
  // Pinned to the bar at both ends, this chain gives the bar its height: a 20-point pill, a gap of
  // 9 and a 50-point button make 79. The button's horizontal place is left to the caller.
  UIView& button = *item._button();
  UIView& pill = *item._titleLabel();
  return {
      zk_topAnchor(pill)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_topAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(pill), pillToButtonGap()),
      zk_bottomAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(pill)->constraintEqualToAnchor(zk_centerXAnchor(button)),
  };
}

}  // namespace

// For a 40 by 40 button at the origin and a 10 by 10 badge, x is 20 + 14.14 - 5 = 29.14 and y is
// 20 - 14.14 - 5 = 0.86, before rounding to pixels.
CGPoint _ZKTabBarBadgeOrigin(CGRect b, CGSize badge) {
  return {roundToScreenPixel(CGRectGetMidX(b) + b.size.width * kBadgeOffset - badge.width * 0.5),
          roundToScreenPixel(CGRectGetMidY(b) - b.size.height * kBadgeOffset - badge.height * 0.5)};
}

Ref<ZKTabBar> ZKTabBar::create(CGRect) {
  auto bar = std::make_shared<ZKTabBar>();
  // Runs after construction because setUp takes a weak reference to the bar, which needs its
  // shared owner to exist.
  bar->setUp();
  return bar;
}

ZKTabBar::ZKTabBar() : UIView(CGRectZero) {}

ZKTabBar::~ZKTabBar() {
  if (idleTimer_) idleTimer_->invalidate();
}

void ZKTabBar::setUp() {
  collapsedItem_ = _ZKTabBarCollapsedItem::create();
  // The bar owns the item and the item its handler, so a strong reference here would keep the bar
  // alive forever.
  Weak<ZKTabBar> weakSelf = selfAs<ZKTabBar>();
  collapsedItem_->setHandler([weakSelf](ZKTabBarItem&) {
    if (Ref<ZKTabBar> bar = weakSelf.lock()) bar->setCollapsed(!bar->isCollapsed(), true);
  });
  const Ref<_ZKTabBarItemButton>& button = collapsedItem_->_button();
  const Ref<_ZKTabBarItemTitleLabel>& pill = collapsedItem_->_titleLabel();
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  pill->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(button);
  addSubview(pill);
  addSubview(collapsedItem_->_badge());
  zk_setActive(zk_leadingAnchor(*button)->constraintEqualToAnchor(zk_leadingAnchor(*this)), true);
  for (const Ref<NSLayoutConstraint>& c : verticalConstraints(*this, *collapsedItem_)) zk_setActive(c, true);
}

void ZKTabBar::removeItemViews() {
  for (const Ref<ZKTabBarItem>& item : items_) {
    // Without this, a dropped item's badge changes would still call the bar.
    zk_cancelObservingObject(this, item.get(), "showsBadge");
    item->_button()->removeFromSuperview();
    item->_titleLabel()->removeFromSuperview();
    item->_badge()->removeFromSuperview();
  }
}

void ZKTabBar::setItems(const std::vector<Ref<ZKTabBarItem>>& items) {
  // Items compare by identity.
  if (items == items_) return;
  removeItemViews();
  items_ = items;
  // With items A and B the order from back to front is B's button, pill and badge, then A's, then
  // the collapsed item's views, so folded items lie beneath the collapsed button.
  for (const Ref<ZKTabBarItem>& item : items_) {
    item->_button()->setTranslatesAutoresizingMaskIntoConstraints(false);
    item->_titleLabel()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Each later item lies behind the earlier ones; within an item the badge
    // is in front and the button at the back.
    insertSubviewAtIndex(item->_badge(), 0);
    insertSubviewAtIndex(item->_titleLabel(), 0);
    insertSubviewAtIndex(item->_button(), 0);
    for (const Ref<NSLayoutConstraint>& c : verticalConstraints(*this, *item)) zk_setActive(c, true);
    zk_observeObject(this, item.get(), "showsBadge", 0, ZKKVOAction(&ZKTabBar::itemShowsBadgeDidChange));
  }
  setNeedsUpdateConstraints();
}

void ZKTabBar::updateConstraints() {
  // The old set goes first: a button cannot both share the collapsed button's leading edge and
  // follow its neighbour's trailing edge.
  zk_deactivateConstraints(horizontalLayoutConstraints_);
  horizontalLayoutConstraints_.clear();
  if (!items_.empty()) {
    std::vector<Ref<NSLayoutConstraint>> constraints;
    ZKTabBarItem* previous = collapsedItem_.get();
    for (const Ref<ZKTabBarItem>& item : items_) {
      UIView& button = *item->_button();
      if (collapsed_) {
        constraints.push_back(
            zk_leadingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(*collapsedItem_->_button())));
        previous = item.get();
      } else if (!isAuxiliary(*item)) {
        constraints.push_back(
            zk_leadingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(*previous->_button()), rowGap()));
        previous = item.get();
      }
    }
    // Phones chain auxiliary items from the right, hence the reverse walk: of X and Y, Y touches
    // the bar's trailing edge and X ends one row gap before Y.
    if (!collapsed_ && !isTablet()) {
      UIView* placed = nullptr;
      for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!isAuxiliary(**it)) continue;
        UIView& button = *(*it)->_button();
        if (!placed)
          constraints.push_back(zk_trailingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(*this)));
        else
          constraints.push_back(zk_trailingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(*placed), -rowGap()));
        placed = &button;
      }
    } else if (!collapsed_) {
      // Here previous is still the last regular item, or the collapsed item if there is none. On a
      // tablet, an auxiliary item after a regular one starts 42 points on, and the next auxiliary
      // 9 points after that.
      for (const Ref<ZKTabBarItem>& item : items_) {
        if (!isAuxiliary(*item)) continue;
        const double gap = isAuxiliary(*previous) ? rowGap() : tabletAuxiliaryGap();
        constraints.push_back(
            zk_leadingAnchor(*item->_button())->constraintEqualToAnchor(zk_trailingAnchor(*previous->_button()), gap));
        previous = item.get();
      }
    }
    horizontalLayoutConstraints_ = std::move(constraints);
    zk_activateConstraints(horizontalLayoutConstraints_);
  }
  UIView::updateConstraints();
}

void ZKTabBar::layoutSubviews() {
  UIView::layoutSubviews();
  // Badges follow the buttons' frames, so they are placed only after the base class has laid out.
  layoutBadgeOfItem(*collapsedItem_);
  for (const Ref<ZKTabBarItem>& item : items_) layoutBadgeOfItem(*item);
}

void ZKTabBar::layoutBadgeOfItem(ZKTabBarItem& item) {
  UIView& badge = *item._badge();
  badge.sizeToFit();
  CGRect frame = badge.frame();
  frame.origin = _ZKTabBarBadgeOrigin(item._button()->frame(), frame.size);
  badge.setFrame(frame);
}

void ZKTabBar::itemShowsBadgeDidChange() { updateBadgeAppearanceForCollapsedItem(); }

void ZKTabBar::updateBadgeAppearanceForCollapsedItem() {
  bool shows = false;
  // An expanded bar shows the items' own badges; folded, those are transparent, so one badge on
  // the collapsed item stands for them.
  if (collapsed_) {
    for (const Ref<ZKTabBarItem>& item : items_) {
      if (item->showsBadge()) {
        shows = true;
        break;
      }
    }
  }
  collapsedItem_->setShowsBadge(shows);
}

void ZKTabBar::setCollapsed(bool collapsed, bool animated) {
  if (collapsed == collapsed_) return;
  // Uses the value from before the change, so the button is selected while the bar is expanded:
  // unfolding passes true, folding false.
  collapsedItem_->_button()->setSelected(collapsed_);
  // Settles pending layout first, so that the animation covers only the fold itself.
  layoutIfNeeded();
  changeValueForKey("collapsed", [&] { collapsed_ = collapsed; });
  setNeedsUpdateConstraints();
  setNeedsLayout();
  Weak<ZKTabBar> weakSelf = selfAs<ZKTabBar>();
  UIView::animateWithDuration(
      animated ? kFoldDuration : 0,
      [weakSelf] {
        Ref<ZKTabBar> bar = weakSelf.lock();
        if (!bar) return;
        // UIKit also skips nearly transparent views in hit testing, so folded buttons take no
        // touches.
        const double alpha = bar->collapsed_ ? 0 : 1;
        for (const Ref<ZKTabBarItem>& item : bar->items_) {
          item->_button()->setAlpha(alpha);
          item->_titleLabel()->setAlpha(alpha);
          item->_badge()->setAlpha(alpha);
        }
        bar->updateBadgeAppearanceForCollapsedItem();
        bar->layoutIfNeeded();
      },
      [weakSelf](bool finished) {
        Ref<ZKTabBar> bar = weakSelf.lock();
        if (bar && finished) bar->updateIdleTimer();
      });
}

void ZKTabBar::setIdleTimerDisabled(bool disabled) {
  if (disabled == idleTimerDisabled_) return;
  changeValueForKey("idleTimerDisabled", [&] { idleTimerDisabled_ = disabled; });
  updateIdleTimer();
}

void ZKTabBar::updateIdleTimer() {
  // Dropping the old timer first keeps at most one running and makes each call restart the full
  // interval.
  if (idleTimer_) idleTimer_->invalidate();
  idleTimer_ = nullptr;
  if (!window() || collapsed_ || idleTimerDisabled_) return;
  Weak<ZKTabBar> weakSelf = selfAs<ZKTabBar>();
  idleTimer_ = NSTimer::create(kIdleInterval, false, [weakSelf](const Ref<NSTimer>&) {
    if (Ref<ZKTabBar> bar = weakSelf.lock()) bar->idleTimerDidFire();
  });
  // Common modes, so that the bar also folds while the user scrolls.
  RunLoop::main()->addTimer(idleTimer_, kRunLoopCommonModes);
}

void ZKTabBar::idleTimerDidFire() { setCollapsed(true, true); }

UIView* ZKTabBar::hitTest(CGPoint point, UIEvent* event) {
  // A hit on a pill or on the bar itself becomes nullptr, as does a miss.
  UIView* hit = UIView::hitTest(point, event);
  return dynamic_cast<_ZKTabBarItemButton*>(hit) ? hit : nullptr;
}

void ZKTabBar::didMoveToWindow() {
  UIView::didMoveToWindow();
  // Entering a window starts the countdown for an expanded bar; leaving one cancels it.
  updateIdleTimer();
}

Value ZKTabBar::valueForKey(const std::string& key) const {
  if (key == "collapsed") return collapsed_;
  if (key == "idleTimerDisabled") return idleTimerDisabled_;
  return UIView::valueForKey(key);
}
