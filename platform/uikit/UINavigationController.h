#pragma once

#include <vector>

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPercentDrivenInteractiveTransition.h"
#include "platform/uikit/UIViewController.h"

class UINavigationController;

enum UINavigationControllerOperation : int {
  UINavigationControllerOperationNone = 0,
  UINavigationControllerOperationPush = 1,
  UINavigationControllerOperationPop = 2,
};

// Told of a navigation controller's changes; supplies animators for pushes and pops.
class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void willShowViewController(UINavigationController& /*navigation*/, UIViewController& /*controller*/,
                                      bool /*animated*/) {}
  virtual void didShowViewController(UINavigationController& /*navigation*/, UIViewController& /*controller*/,
                                     bool /*animated*/) {}
  // nullptr means the default slide.
  virtual Ref<UIViewControllerAnimatedTransitioning> animationControllerForOperation(
      UINavigationController& /*navigation*/, UINavigationControllerOperation /*operation*/,
      UIViewController& /*from*/, UIViewController& /*to*/) {
    return nullptr;
  }
  virtual Ref<UIViewControllerInteractiveTransitioning> interactionControllerForAnimationController(
      UINavigationController& /*navigation*/, UIViewControllerAnimatedTransitioning& /*animator*/) {
    return nullptr;
  }
};

// A stack of controllers under a bar showing their navigation items; only the
// top one is shown. A push or pop asked for while another is under way is
// refused (logged). A drag from the left edge pops interactively.
class UINavigationController : public UIViewController, public UINavigationBarDelegate {
 public:
  static Ref<UINavigationController> createWithRootViewController(const Ref<UIViewController>& root);

  const std::vector<Ref<UIViewController>>& viewControllers() const { return childViewControllers(); }
  void setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool animated);
  Ref<UIViewController> topViewController() const;
  // The top controller, or what it presents.
  Ref<UIViewController> visibleViewController() const;

  void pushViewController(const Ref<UIViewController>& controller, bool animated);
  // The popped controller; nullptr when only the root is left.
  Ref<UIViewController> popViewControllerAnimated(bool animated);
  std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);
  std::vector<Ref<UIViewController>> popToViewController(const UIViewController* controller, bool animated);

  Ref<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }
  const Ref<UINavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden);
  bool isTransitioning() const { return transitioning_; }
  // The drag from the left edge that pops the top controller. It never begins
  // with one controller on the stack; its delegate (settable) may refuse it too.
  const Ref<UIPanGestureRecognizer>& interactivePopGestureRecognizer();
  static constexpr double kPopEdgeWidth = 20;

  // The back button pops the top controller.
  bool shouldPopItem(UINavigationBar& bar, UINavigationItem& item) override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<Ref<UIViewController>> childrenForAppearance() const override;
  UIViewController* childViewControllerForStatusBarStyle() const override { return topViewController().get(); }

 private:
  CGRect contentFrame();
  // Replaces the shown top controller `from` by `to` (pushed or popped).
  void transition(const Ref<UIViewController>& from, const Ref<UIViewController>& to,
                  UINavigationControllerOperation operation, bool animated, std::function<void(bool)> finish);

  // The bar shows the items of the stack up to `top`.
  void showItemsUpTo(const UIViewController* top);
  void handlePopGesture(UIPanGestureRecognizer& pan);

  Weak<UINavigationControllerDelegate> delegate_;
  Ref<UINavigationBar> bar_;
  Ref<UIPanGestureRecognizer> popGesture_;
  // Drives the pop that the gesture started, until it ends.
  Ref<UIPercentDrivenInteractiveTransition> popInteraction_;
  bool barHidden_ = false;
  bool transitioning_ = false;
};
