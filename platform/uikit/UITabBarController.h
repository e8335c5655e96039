#pragma once

#include <vector>

#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIViewController.h"

class UITabBarController;

class UITabBarControllerDelegate {
 public:
  virtual ~UITabBarControllerDelegate() = default;
  // Asked before a tap selects a tab; NO keeps the current one.
  virtual bool shouldSelectViewController(UITabBarController& /*tabs*/, UIViewController& /*controller*/) { return true; }
  // A tap selected the tab (also when it was selected already).
  virtual void didSelectViewController(UITabBarController& /*tabs*/, UIViewController& /*controller*/) {}
};

// Controllers side by side, one shown at a time above a tab bar made of
// their tab bar items. Every controller is a child; only the selected one's
// view is in the hierarchy and follows the container's appearance.
class UITabBarController : public UIViewController, public UITabBarDelegate {
 public:
  static Ref<UITabBarController> create();

  const std::vector<Ref<UIViewController>>& viewControllers() const { return childViewControllers(); }
  // Replaces the tabs; the selection stays on the same controller if it is
  // among the new ones, else it is the first.
  void setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool animated = false);
  // All-ones when there are no tabs.
  uint64_t selectedIndex() const { return selected_; }
  // An index out of range is ignored.
  void setSelectedIndex(uint64_t index);
  Ref<UIViewController> selectedViewController() const;
  void setSelectedViewController(const Ref<UIViewController>& controller);

  Ref<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UITabBarControllerDelegate>& delegate) { delegate_ = delegate; }
  const Ref<UITabBar>& tabBar();

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<Ref<UIViewController>> childrenForAppearance() const override;
  UIViewController* childViewControllerForStatusBarStyle() const override { return selectedViewController().get(); }
  void didSelectItem(UITabBar& bar, UITabBarItem& item) override;

 private:
  CGRect contentFrame();
  void show(uint64_t index);

  Weak<UITabBarControllerDelegate> delegate_;
  Ref<UITabBar> bar_;
  uint64_t selected_ = ~0ull;
};
