#include "ui/widgets/LXStatusBarFrame.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

CGRect lx_statusBarFrameInView(const UIView& view) {
  const UIWindow* window = dynamic_cast<const UIWindow*>(&view);
  if (!window) window = view.window();
  if (!window) return CGRectZero;
  CGRect frame = UIApplication::sharedApplication()->statusBarFrame();
  // A window's frame is its place on the screen.
  const CGRect windowFrame = window->frame();
  frame.origin.x -= windowFrame.origin.x;
  frame.origin.y -= windowFrame.origin.y;
  if (window == &view) return frame;
  return view.convertRectFromView(frame, window);
}
