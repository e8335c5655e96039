/*
 * Fades an ancestor's tab bar out when a view controller is presented and back in when it is
 * dismissed. Three notifications drive it: the first finds the bar and records it with its prior
 * visibility in a side table keyed by controller, the second reads that record to decide on the
 * fade-in, and the third lets go of the bar and guide. They have to arrive in that order, as the
 * later steps rely on what the first one stored. Controllers that own a bar themselves are left
 * out.
 */
#include "ui/tabbar/ZKTabBarPresentation.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/ZKSideTable.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

namespace {

struct Adopted {
  Ref<ZKTabBar> tabBar;
  Ref<ZKLayoutGuide> layoutGuide;
  // Unset means no choice was made and reads as true. The choice outlasts a dismissal, which
  // clears only the bar and the guide.
  std::optional<bool> hidesTabBarWhenPresented;
  // The bar was invisible already when the controller was about to be
  // presented: the controller never shows a bar it did not hide.
  bool tabBarHiddenPrior = false;
};

ZKSideTable<Adopted>& adoptedTable() {
  static ZKSideTable<Adopted> table;
  return table;
}

ZKTabBarOwner* ownerOf(UIViewController& controller) { return dynamic_cast<ZKTabBarOwner*>(&controller); }

void fadeBar(const Ref<ZKTabBar>& bar, double alpha, bool animated) {
  // The fade changes only the alpha, never the hidden flag. The block holds the bar strongly, so
  // it lives until the block has run.
  UIView::animateWithDuration(animated ? kZKTabBarFadeDuration : 0, [bar, alpha] { bar->setAlpha(alpha); });
}

bool isInvisible(const UIView& view) {
  return view.isHidden() || view.alpha() < std::numeric_limits<double>::epsilon();
}

bool hidesTabBar(UIViewController& controller) {
  // True is the answer both for a controller without an entry and for an entry without a choice.
  return adoptedTable().read(controller, true,
                             [](const Adopted& a) { return a.hidesTabBarWhenPresented.value_or(true); });
}

void onNotification(const char* name, void (*step)(UIViewController&, bool)) {
  NSNotificationCenter::defaultCenter()->addObserverForName(
      name, nullptr, nullptr, [step](const Ref<NSNotification>& notification) {
        auto* controller = dynamic_cast<UIViewController*>(notification->object().get());
        if (!controller) return;
        // A notification without the animated key counts as not animated.
        const Value* animated = notification->userInfo().find(ZKViewControllerAnimatedUserInfoKey);
        step(*controller, animated && animated->asBool());
      });
}

}  // namespace

Ref<ZKTabBar> zk_tabBar(UIViewController& controller) {
  // An owner answers with its own bar; any other controller gets the one adopted at presentation,
  // or null.
  if (ZKTabBarOwner* owner = ownerOf(controller)) return owner->zk_tabBar();
  return adoptedTable().read(controller, Ref<ZKTabBar>(), [](const Adopted& a) { return a.tabBar; });
}

Ref<ZKLayoutGuide> zk_tabBarLayoutGuide(UIViewController& controller) {
  if (ZKTabBarOwner* owner = ownerOf(controller)) return owner->zk_tabBarLayoutGuide();
  return adoptedTable().read(controller, Ref<ZKLayoutGuide>(), [](const Adopted& a) { return a.layoutGuide; });
}

bool zk_hidesTabBarWhenPresented(UIViewController& controller) { return hidesTabBar(controller); }

void zk_setHidesTabBarWhenPresented(UIViewController& controller, bool hides) {
  // The setting is read at presentation and again at dismissal; changing it from true to false in
  // between would leave the bar faded out. The call is logged, and the value is stored all the
  // same.
  if (zk_isPresented(controller)) {
    char name[64];
    std::snprintf(name, sizeof name, "<UIViewController: %p>", static_cast<const void*>(&controller));
    HVKLogger::sharedLogger()->logWithLevel(4, "Attempt to mutate \"%s\" of \"%s\" when presented.",
                                            "zk_hidesTabBarWhenPresented", name);
  }
  adoptedTable().with(controller, [hides](Adopted& a) { a.hidesTabBarWhenPresented = hides; });
}

void _zk_tabBar_viewControllerWillBePresentedAnimated(UIViewController& controller, bool animated) {
  if (ownerOf(controller)) return;
  ZKTabBarOwner* owner = nullptr;
  zk_enumerateAncestorViewControllers(controller, [&](UIViewController& ancestor, bool& stop) {
    owner = ownerOf(ancestor);
    // The walk ends at the first ancestor that owns a bar.
    stop = owner != nullptr;
  });
  if (owner) {
    Ref<ZKTabBar> bar = owner->zk_tabBar();
    Ref<ZKLayoutGuide> guide = owner->zk_tabBarLayoutGuide();
    adoptedTable().with(controller, [&](Adopted& a) {
      a.tabBar = bar;
      a.layoutGuide = guide;
    });
  }
  Ref<ZKTabBar> bar = zk_tabBar(controller);
  if (!bar) return;
  // This matters when presentations nest. If A fades the bar out and then presents B, B finds
  // alpha 0 and records true; dismissing B leaves the bar hidden, and dismissing A brings it back.
  const bool hiddenPrior = isInvisible(*bar);
  adoptedTable().with(controller, [hiddenPrior](Adopted& a) { a.tabBarHiddenPrior = hiddenPrior; });
  if (!hiddenPrior && hidesTabBar(controller)) fadeBar(bar, 0, animated);
}

void _zk_tabBar_viewControllerWillBeDismissedAnimated(UIViewController& controller, bool animated) {
  if (ownerOf(controller)) return;
  Ref<ZKTabBar> bar = zk_tabBar(controller);
  if (!bar) return;
  // This has to run before the was-dismissed step, which empties the bar reference used here.
  const bool hiddenPrior = adoptedTable().read(controller, false, [](const Adopted& a) { return a.tabBarHiddenPrior; });
  if (!hiddenPrior && hidesTabBar(controller)) fadeBar(bar, 1, animated);
}

void _zk_tabBar_viewControllerWasDismissedAnimated(UIViewController& controller, bool) {
  if (ownerOf(controller)) return;
  Ref<ZKTabBar> bar;
  Ref<ZKLayoutGuide> guide;
  adoptedTable().with(controller, [&](Adopted& a) {
    // Released outside the table's lock.
    bar = std::move(a.tabBar);
    guide = std::move(a.layoutGuide);
  });
}

void ZKTabBarPresentationInstall() {
  // The local static runs its initializer once, so repeated calls do not register the observers
  // twice and start each fade twice.
  static const bool installed = [] {
    onNotification(ZKViewControllerWillBePresentedNotification, _zk_tabBar_viewControllerWillBePresentedAnimated);
    onNotification(ZKViewControllerWillBeDismissedNotification, _zk_tabBar_viewControllerWillBeDismissedAnimated);
    onNotification(ZKViewControllerWasDismissedNotification, _zk_tabBar_viewControllerWasDismissedAnimated);
    return true;
  }();
  (void)installed;
}
