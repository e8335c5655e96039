/*
 * Shows one child controller at a time above a tab bar and keeps the selected index, the bar's
 * highlight and the visible view in agreement. Selections made in code go straight to show, while
 * a tap arrives from the bar through didSelectItem, where the delegate may refuse it. Before the
 * view is loaded, show records only the choice and the highlight, and loadView then installs the
 * chosen child's view.
 */
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIScreen.h"

Ref<UITabBarController> UITabBarController::create() { return std::make_shared<UITabBarController>(); }

UITabBarController* UIViewController::tabBarController() const {
  // Starts at the parent, so a tab bar controller does not find itself, and climbs through any
  // containers in between to the nearest one.
  for (UIViewController* p = parentViewController(); p; p = p->parentViewController()) {
    if (auto* tabs = dynamic_cast<UITabBarController*>(p)) return tabs;
  }
  return nullptr;
}

const Ref<UITabBar>& UITabBarController::tabBar() {
  // The bar is made on first request, so items can be set before the view is loaded.
  if (!bar_) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    bar_ = std::make_shared<UITabBar>(CGRectMake(0, screen.size.height - kUITabBarHeight, screen.size.width, kUITabBarHeight));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  }
  return bar_;
}

Ref<UIViewController> UITabBarController::selectedViewController() const {
  // An index past the end means nothing is selected and gives null.
  return selected_ < childViewControllers().size() ? childViewControllers()[selected_] : nullptr;
}

void UITabBarController::setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool) {
  requireMainThread("UITabBarController::setViewControllers");
  Ref<UIViewController> kept = selectedViewController();
  // From here kept is non-null only when the selected child is also in the new list.
  if (std::find(controllers.begin(), controllers.end(), kept) == controllers.end()) kept = nullptr;
  Ref<UIViewController> shown = selectedViewController();
  if (shown && shown != kept && isViewLoaded() && shown->isViewLoaded()) {
    if (isAppeared()) shown->beginAppearanceTransition(false, false);
    shown->view()->removeFromSuperview();
    if (isAppeared()) shown->endAppearanceTransition();
  }
  // Loops over a copy, because removing a child changes the list being walked.
  for (const Ref<UIViewController>& old : std::vector<Ref<UIViewController>>(childViewControllers())) {
    if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
    old->willMoveToParentViewController(nullptr);
    // Takes out only a view that still sits directly in this controller's view, and checks
    // isViewLoaded first to avoid asking for a view that is not there yet.
    if (old->isViewLoaded() && old->view()->superview().get() == (isViewLoaded() ? view().get() : nullptr)) {
      old->view()->removeFromSuperview();
    }
    old->removeFromParentViewController();
  }
  // The children become the given list, in its order.
  for (const Ref<UIViewController>& c : controllers) {
    // A child that stays is detached and added again, which puts it in its place in the new order.
    if (c->parentViewController() == this) {
      c->willMoveToParentViewController(nullptr);
      c->removeFromParentViewController();
    }
    addChildViewController(c);
    c->didMoveToParentViewController(this);
  }
  std::vector<Ref<UITabBarItem>> items;
  for (const Ref<UIViewController>& c : controllers) items.push_back(c->tabBarItem());
  tabBar()->setItems(items);
  // An index that matches no child makes show start with no previous controller. The old number
  // could now point to a different child and be mistaken for the one on screen.
  selected_ = ~0ull;
  uint64_t index = 0;
  if (kept) index = uint64_t(std::find(controllers.begin(), controllers.end(), kept) - controllers.begin());
  if (!controllers.empty()) {
    if (kept) {
      // The kept child's view was never taken out, so only its index and the highlight need
      // updating: with B selected in A, B, C, a new list C, B gives index 1.
      selected_ = index;
      bar_->setSelectedItem(kept->tabBarItem());
    } else {
      show(index);
    }
  }
}

void UITabBarController::setSelectedIndex(uint64_t index) {
  if (index >= childViewControllers().size()) return;
  show(index);
}

void UITabBarController::setSelectedViewController(const Ref<UIViewController>& controller) {
  const auto& children = childViewControllers();
  auto it = std::find(children.begin(), children.end(), controller);
  if (it != children.end()) show(uint64_t(it - children.begin()));
}

void UITabBarController::show(uint64_t index) {
  requireMainThread("UITabBarController::setSelectedIndex");
  Ref<UIViewController> from = selectedViewController();
  Ref<UIViewController> to = childViewControllers()[index];
  // Recorded before the early return below, so loadView can find the right child later. The index
  // must already be within the children.
  selected_ = index;
  tabBar()->setSelectedItem(to->tabBarItem());
  if (from == to || !isViewLoaded()) return;
  bool appeared = isAppeared();
  // Both transitions begin before the views are swapped and end after it, so each child's
  // appearance calls surround the real change.
  if (appeared && from) from->beginAppearanceTransition(false, false);
  if (appeared) to->beginAppearanceTransition(true, false);
  if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
  to->view()->setFrame(contentFrame());
  // Goes in beneath the bar, which therefore stays on top of the content.
  view()->insertSubviewBelowSubview(to->view(), bar_.get());
  if (appeared && from) from->endAppearanceTransition();
  if (appeared) to->endAppearanceTransition();
  setNeedsStatusBarAppearanceUpdate();
}

void UITabBarController::didSelectItem(UITabBar&, UITabBarItem& item) {
  const auto& children = childViewControllers();
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const Ref<UIViewController>& c) { return c->tabBarItem().get() == &item; });
  if (it == children.end()) return;
  // Holds the controller through the delegate calls, even if the delegate drops it from the tabs.
  Ref<UIViewController> chosen = *it;
  Ref<UITabBarControllerDelegate> delegate = delegate_.lock();
  if (delegate && !delegate->shouldSelectViewController(*this, *chosen)) {
    // The bar moved on its own: put it back.
    if (Ref<UIViewController> current = selectedViewController()) bar_->setSelectedItem(current->tabBarItem());
    return;
  }
  show(uint64_t(it - children.begin()));
  if (delegate) delegate->didSelectViewController(*this, *chosen);
}

void UITabBarController::loadView() {
  Ref<UIView> root = UIView::create(UIScreen::mainScreen()->bounds());
  root->setBackgroundColor(UIColor::whiteColor());
  root->setClipsToBounds(true);
  // Must precede contentFrame, which reads its size from view().
  setView(root);
  tabBar()->setDelegate(std::static_pointer_cast<UITabBarDelegate>(selfAs<UITabBarController>()));
  CGRect b = root->bounds();
  bar_->setFrame(CGRectMake(0, b.size.height - kUITabBarHeight, b.size.width, kUITabBarHeight));
  root->addSubview(bar_);
  if (Ref<UIViewController> shown = selectedViewController()) {
    shown->view()->setFrame(contentFrame());
    root->insertSubviewBelowSubview(shown->view(), bar_.get());
  }
}

CGRect UITabBarController::contentFrame() {
  CGRect b = view()->bounds();
  // The area above the bar: a view of 375 by 667 leaves 375 by 618.
  return CGRectMake(0, 0, b.size.width, b.size.height - kUITabBarHeight);
}

void UITabBarController::viewDidLayoutSubviews() {
  CGRect b = view()->bounds();
  // Repeated at each layout so that the bar and the selected child follow a change of the view's
  // size.
  bar_->setFrame(CGRectMake(0, b.size.height - kUITabBarHeight, b.size.width, kUITabBarHeight));
  if (Ref<UIViewController> shown = selectedViewController()) shown->view()->setFrame(contentFrame());
}

std::vector<Ref<UIViewController>> UITabBarController::childrenForAppearance() const {
  Ref<UIViewController> shown = selectedViewController();
  // The other tabs' views are out of the hierarchy, so at most the selected child is listed.
  if (!shown) return {};
  return {shown};
}
