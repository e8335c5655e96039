#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/tabbar/ZKTabBarPresentation.h"

class LXAPISession;

// The remembered tab, kept in the user defaults under
// "LastChildViewControllerKindWhenSignedIn".
enum LXRootChildViewControllerKind : uint64_t {
  LXRootChildViewControllerKindStore = 0,
  LXRootChildViewControllerKindShelf = 1,
  LXRootChildViewControllerKindUserCenter = 2,
  LXRootChildViewControllerKindNone = UINT64_MAX,
};

// How a screen is opened: pushed on the selected tab, or presented.
enum LXRouterPresentingType : uint64_t { LXRouterPresentingTypePush = 0, LXRouterPresentingTypeModal = 1 };

inline constexpr const char* LXRootLastChildViewControllerKindKey = "LastChildViewControllerKindWhenSignedIn";
// Posted with the root as object at the end of leaving welcome mode.
inline constexpr const char* LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification =
    "LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification";

// The root of the app's window: one navigation controller per tab under the
// floating kit tab bar, or, in welcome mode, the welcome screen's navigation
// controller alone. Every screen opens others through its entry points. It
// keeps the bar's badges in step with the user's counts, remembers the last
// tab, and follows the app context's session changes (welcome mode on
// sign-out, tabs on sign-in, the migration prompt when an anonymous user signs
// in). Main thread.
class LXRootViewController : public UIViewController,
                             public ZKTabBarOwner,
                             public UINavigationControllerDelegate,
                             public UIGestureRecognizerDelegate {
 public:
  static constexpr double kCrossFadeDuration = 0.3;
  static constexpr double kBadgeRetryInterval = 0.5;

  // A root observing the session and badge notifications.
  static Ref<LXRootViewController> create();
  LXRootViewController() = default;
  ~LXRootViewController() override;

  // The children of the current mode: [welcome] or [store, shelf, Mine].
  const std::vector<Ref<UINavigationController>>& viewControllers() const { return viewControllers_; }
  void setViewControllers(std::vector<Ref<UINavigationController>> controllers) {
    viewControllers_ = std::move(controllers);
  }
  Ref<UINavigationController> selectedViewController() const { return selected_.lock(); }
  Ref<UINavigationController> oldSelectedViewController() const { return oldSelected_.lock(); }
  // Switches tabs; a controller not among viewControllers is ignored, the
  // selected one again scrolls to its top or pops to its root.
  void setSelectedViewController(const Ref<UINavigationController>& controller);

  // Made on first use.
  const Ref<UINavigationController>& storeNavController();
  const Ref<UINavigationController>& shelfNavController();
  const Ref<UINavigationController>& userCenterNavController();
  const Ref<UINavigationController>& welcomeNavController();
  // The welcome screen's navigation controller while welcome mode lasts, else nullptr.
  const Ref<UINavigationController>& welcomeNavControllerIfMade() const { return welcomeNavController_; }

  void openStore();
  void openShelf();
  void openUserCenter();
  void openWelcome();
  // Leaves welcome mode for the tabs; only while the welcome screen is on top.
  void dismissWelcomeViewControllerAnimated(bool animated);

  // The selected tab's top screen, or what its navigation controller presents.
  Ref<UIViewController> lx_topViewControlller() const;

  // --- Opening screens; all end in lx_openViewController. ---
  void lx_pushViewController(const Ref<UIViewController>& controller, bool animated = true,
                             std::function<void()> completion = nullptr);
  void lx_presentViewController(const Ref<UIViewController>& controller, bool animated = true,
                                std::function<void()> completion = nullptr);
  void lx_openViewController(const Ref<UIViewController>& controller, uint64_t presentingType, bool animated = true,
                             std::function<void()> completion = nullptr);
  // Presenting on the root presents from the top-most screen instead.
  void presentViewController(const Ref<UIViewController>& controller, bool animated,
                             std::function<void()> completion = nullptr);
  // Open requests waiting for the running cross-fade.
  size_t deferredOpenCount() const { return deferred_.size() + replay_.size(); }
  bool isCrossFading() const { return crossFade_ != 0; }
  // The badge notifications waiting to be handled again (welcome mode).
  size_t pendingBadgeRetries() const { return badgeRetries_.size(); }

  // The API session changed: welcome mode, tabs, or the migration prompt.
  void lx_sessionDidChange(const Ref<NSNotification>& notification);

  Ref<ZKTabBar> zk_tabBar() const override { return tabBar_; }
  Ref<ZKLayoutGuide> zk_tabBarLayoutGuide() const override { return tabBarLayoutGuide_; }
  const Ref<ZKTabBarItem>& tabBarItemStore() const { return tabBarItemStore_; }
  const Ref<ZKTabBarItem>& tabBarItemMine() const { return tabBarItemMine_; }
  const Ref<ZKTabBarItem>& tabBarItemShelf() const { return tabBarItemShelf_; }
  const Ref<ZKTabBarAuxiliaryItem>& tabBarItemCart() const { return tabBarItemCart_; }
  // The space between the bar and the screen's edges: 20 on tablets, 10 or 12 on phones.
  static double tabBarInset();

  bool shouldAutorotate() const { return true; }
  // Every orientation.
  uint64_t supportedInterfaceOrientations() const { return 30; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // UINavigationControllerDelegate
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForOperation(UINavigationController& navigation,
                                                                             UINavigationControllerOperation operation,
                                                                             UIViewController& from,
                                                                             UIViewController& to) override;
  void didShowViewController(UINavigationController& navigation, UIViewController& controller, bool animated) override;
  // UIGestureRecognizerDelegate
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

 private:
  struct DeferredOpen {
    uint64_t crossFade;
    Ref<UIViewController> controller;
    uint64_t presentingType;
    bool animated;
    std::function<void()> completion;
  };

  void observeNotifications();
  void buildTabBar();
  Ref<ZKTabBarItem> makeItem(const char* image, const char* title, void (LXRootViewController::*open)());
  Ref<UINavigationController> makeNavigationController(const Ref<UIViewController>& root, bool hidesTabBar);
  void applyTransitionAnimation();
  void crossFadeDidFinish(uint64_t crossFade, const Ref<UINavigationController>& from,
                          const Ref<UINavigationController>& to);
  void replayDeferredOpens();
  void restoreSelectedViewController();
  void pushAfterPreparing(const Ref<UIViewController>& controller, bool animated, std::function<void()> completion);
  void badgeNotification(const std::string& name);
  void tabBarCollapsedDidChange(bool collapsed);
  void presentMigrationPrompt(const Ref<LXAPISession>& oldSession, const Ref<LXAPISession>& newSession);
  // Signed out: the selected stack pops at once and the welcome screen fades in.
  void returnToWelcome();

  std::vector<Ref<UINavigationController>> viewControllers_;
  Ref<ZKLayoutGuide> tabBarLayoutGuide_;
  Ref<ZKTabBar> tabBar_;
  Ref<ZKTabBarItem> tabBarItemStore_, tabBarItemMine_, tabBarItemShelf_;
  Ref<ZKTabBarAuxiliaryItem> tabBarItemCart_;
  // The running cross-fade's number (0: none) and the opens waiting for it,
  // replayed in order when it completes.
  uint64_t crossFade_ = 0;
  uint64_t crossFadeCount_ = 0;
  std::vector<DeferredOpen> deferred_;
  // Opens of a finished cross-fade not yet replayed: a push waits while the
  // selected stack still moves.
  std::deque<DeferredOpen> replay_;
  Weak<UINavigationController> selected_;
  Weak<UINavigationController> oldSelected_;
  Ref<UINavigationController> storeNavController_, shelfNavController_, userCenterNavController_,
      welcomeNavController_;
  // One pending retry per badge notification name while in welcome mode.
  std::map<std::string, Ref<NSTimer>, std::less<>> badgeRetries_;
};

// The root container of the window that holds the controller's view, else of
// the key window (the app's window); nullptr when that root is something else.
Ref<LXRootViewController> lx_rootViewController(UIViewController& controller);
