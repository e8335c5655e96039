/*
 * Ties a view tree to the application's record of windows and to a root view controller. Showing
 * or hiding a window tells the application first and then runs the root controller through an
 * appearance transition. Replacing the root takes the old view out before the new one is sized and
 * added, and layout keeps that view filling the bounds.
 */
#include "platform/uikit/UIWindow.h"

#include <cmath>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

Ref<UIWindow> UIWindow::create() { return create(UIScreen::mainScreen()->bounds()); }

Ref<UIWindow> UIWindow::create(CGRect frame) { return std::make_shared<UIWindow>(frame); }

// The base setter is called directly, so a new window starts hidden without telling the
// application. The first setHidden(false) is then a real change.
UIWindow::UIWindow(CGRect frame) : UIView(frame) { UIView::setHidden(true); }

UIWindow::~UIWindow() {
  UIApplication::sharedApplication()->windowDidBecomeHidden(this);
  // Views kept alive elsewhere must not remember a window that is gone.
  std::vector<UIView*> pending;
  // Walks all descendants with an explicit stack instead of recursion. The raw pointers stay valid
  // because the tree is not altered during the walk.
  for (const Ref<UIView>& child : subviews()) pending.push_back(child.get());
  while (!pending.empty()) {
    UIView* view = pending.back();
    pending.pop_back();
    view->window_ = nullptr;
    for (const Ref<UIView>& child : view->subviews()) pending.push_back(child.get());
  }
}

Ref<UIScreen> UIWindow::screen() const { return UIScreen::mainScreen(); }

void UIWindow::setHidden(bool hidden) {
  requireMainThread("UIWindow::setHidden");
  // Repeated calls stop here, so the application and the root controller hear only of real
  // changes.
  if (hidden == isHidden()) return;
  UIView::setHidden(hidden);
  if (hidden) UIApplication::sharedApplication()->windowDidBecomeHidden(this);
  else UIApplication::sharedApplication()->windowDidBecomeVisible(this);
  if (rootViewController_) {
    rootViewController_->beginAppearanceTransition(!hidden, false);
    rootViewController_->endAppearanceTransition();
  }
}

void UIWindow::makeKeyAndVisible() {
  requireMainThread("UIWindow::makeKeyAndVisible");
  // Shown before it becomes key; for a window already visible this does nothing and only the key
  // status is requested.
  setHidden(false);
  makeKeyWindow();
}

void UIWindow::makeKeyWindow() { UIApplication::sharedApplication()->makeKey(this); }

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

void UIWindow::setRootViewController(Ref<UIViewController> controller) {
  requireMainThread("UIWindow::setRootViewController");
  if (rootViewController_ == controller) return;
  if (rootViewController_) {
    if (!isHidden()) rootViewController_->beginAppearanceTransition(false, false);
    // Asking isViewLoaded first avoids loading a view just to remove it, and the superview test
    // leaves alone a view that has since been moved elsewhere.
    if (rootViewController_->isViewLoaded() && rootViewController_->view()->superview().get() == this) {
      rootViewController_->view()->removeFromSuperview();
    }
    rootViewController_->endAppearanceTransition();
  }
  rootViewController_ = std::move(controller);
  // A null controller is allowed and leaves the window without a root.
  if (!rootViewController_) return;
  const Ref<UIView>& view = rootViewController_->view();
  view->setFrame(bounds());
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  if (!isHidden()) rootViewController_->beginAppearanceTransition(true, false);
  addSubview(view);
  rootViewController_->endAppearanceTransition();
}

void UIWindow::layoutSubviews() {
  // Layout does not force the root's view to load.
  if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->setFrame(bounds());
}

// The responder chain goes from the window straight to the application, not to a superview.
UIResponder* UIWindow::nextResponder() const { return UIApplication::sharedApplication().get(); }

Ref<CGImage> UIWindow::snapshotImage() {
  requireMainThread("UIWindow::snapshotImage");
  double scale = screen()->scale();
  CGSize size = bounds().size;
  Ref<CGContext> context = CGContext::createBitmap(UIGraphicsPixelsForPoints(size.width, scale),
                                                   UIGraphicsPixelsForPoints(size.height, scale), scale);
  // Callers get null when no bitmap could be made for this size.
  if (!context) return nullptr;
  // The tree as it is, whether or not the window was ever shown.
  layer()->renderInContext(*context, true);
  return context->makeImage();
}
