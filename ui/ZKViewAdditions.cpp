/*
 * Reorders a view among its siblings by asking its superview, and maps the status bar's rectangle
 * from screen to window to view coordinates.
 */
#include "ui/ZKViewAdditions.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

void zk_bringToFront(UIView& view) {
  if (Ref<UIView> superview = view.superview()) superview->bringSubviewToFront(&view);
}

void zk_sendToBack(UIView& view) {
  if (Ref<UIView> superview = view.superview()) superview->sendSubviewToBack(&view);
}

CGRect zk_statusBarFrameInView(const UIView* view) {
  if (!view) return CGRectZero;
  UIWindow* window = view->window();
  if (!window) return CGRectZero;
  Ref<UIApplication> application = UIApplication::sharedApplication();
  CGRect onScreen = application->isStatusBarHidden() ? CGRectZero : application->statusBarFrame();
  // Screen to window: windows sit untransformed at their frame's origin.
  CGRect inWindow = CGRectOffset(onScreen, -window->frame().origin.x, -window->frame().origin.y);
  // A null source view stands for the window's coordinates. With the window's origin at y = 20, a
  // bar at y = 0 arrives here at y = -20.
  return view->convertRectFromView(inWindow, nullptr);
}

CGRect zk_statusBarFrame(const UIView& view) { return zk_statusBarFrameInView(&view); }
