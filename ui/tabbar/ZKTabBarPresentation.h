#pragma once

#include "platform/uikit/UIViewController.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/tabbar/ZKTabBar.h"

// The root container owns the kit tab bar and the guide marking its space. A
// controller presented anywhere above the owner adopts both when it is about
// to be presented, fades the bar out (0.3 s, at once when not animated) unless
// told not to or the bar was already invisible, fades it back in when it is
// about to be dismissed, and forgets both once dismissed. Main thread.

// Implemented by owners of the bar.
class ZKTabBarOwner {
 public:
  virtual ~ZKTabBarOwner() = default;
  virtual Ref<ZKTabBar> zk_tabBar() const = 0;
  virtual Ref<ZKLayoutGuide> zk_tabBarLayoutGuide() const = 0;
};

inline constexpr double kZKTabBarFadeDuration = 0.3;

// The bar and guide the controller knows: an owner's own, else the adopted ones.
Ref<ZKTabBar> zk_tabBar(UIViewController& controller);
Ref<ZKLayoutGuide> zk_tabBarLayoutGuide(UIViewController& controller);
// Whether the bar fades while the controller is presented (default true). A
// change while presented is logged at level 4 and takes effect at the next
// dismissal.
bool zk_hidesTabBarWhenPresented(UIViewController& controller);
void zk_setHidesTabBarWhenPresented(UIViewController& controller, bool hides);

// The steps the presentation notifications drive.
void _zk_tabBar_viewControllerWillBePresentedAnimated(UIViewController& controller, bool animated);
void _zk_tabBar_viewControllerWillBeDismissedAnimated(UIViewController& controller, bool animated);
void _zk_tabBar_viewControllerWasDismissedAnimated(UIViewController& controller, bool animated);

// Observes the presentation notifications; ZKKitInstall calls it once.
void ZKTabBarPresentationInstall();
