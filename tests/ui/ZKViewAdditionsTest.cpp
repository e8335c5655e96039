/*
 * Checks the view helpers against a live window: who holds the first responder, how siblings are
 * reordered, and where the status bar lies in a view's own coordinates. The window is made key and
 * visible before the responder and status bar checks. The status bar test changes the shared
 * application and puts it back at its end, because that object outlives the test.
 */
#include "ui/ZKViewAdditions.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKResponderAdditions.h"
#include "ui/controllers/LXViewControllerStyle.h"

namespace {

TEST(ZKViewAdditionsTest, TheFirstResponderIsTheEditingFieldOrNothing) {
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  auto field = UITextField::create(CGRectMake(0, 0, 100, 30));
  window->addSubview(field);
  EXPECT_EQ(zk_firstResponder(), nullptr);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(zk_firstResponder(), field);
  field->resignFirstResponder();
  EXPECT_EQ(zk_firstResponder(), nullptr);
  pumpMainUntilIdle();
}

TEST(ZKViewAdditionsTest, FrontAndBackAmongSiblings) {
  Ref<UIView> parent = UIView::create();
  Ref<UIView> a = UIView::create(), b = UIView::create(), c = UIView::create();
  // Subviews run from back to front, so a, b, c becomes b, c, a once a is in front.
  for (const Ref<UIView>& v : {a, b, c}) parent->addSubview(v);
  zk_bringToFront(*a);
  EXPECT_EQ(parent->subviews(), (std::vector<Ref<UIView>>{b, c, a}));
  zk_sendToBack(*c);
  EXPECT_EQ(parent->subviews(), (std::vector<Ref<UIView>>{c, b, a}));
  // Without a superview there are no siblings to pass, and both calls must leave the view as it
  // is.
  Ref<UIView> alone = UIView::create();
  zk_bringToFront(*alone);
  zk_sendToBack(*alone);
  EXPECT_EQ(alone->superview(), nullptr);
}

TEST(ZKViewAdditionsTest, TheStatusBarFrameInAView) {
  ScopedDeviceProfile phone("iphone-4.7");
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  Ref<UIView> full = UIView::create(window->bounds());
  Ref<UIView> lower = UIView::create(CGRectMake(10, 100, 200, 200));
  window->addSubview(full);
  window->addSubview(lower);
  EXPECT_EQ(zk_statusBarFrame(*full), CGRectMake(0, 0, 375, 20));
  // lower starts at (10, 100), so the window's origin is (-10, -100) in its coordinates.
  EXPECT_EQ(zk_statusBarFrameInView(lower.get()), CGRectMake(-10, -100, 375, 20));
  EXPECT_EQ(zk_statusBarFrame(*UIView::create()), CGRectZero);
  EXPECT_EQ(zk_statusBarFrameInView(nullptr), CGRectZero);
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  // Hiding empties the size, but the origin is still converted, so this differs from CGRectZero.
  EXPECT_EQ(zk_statusBarFrame(*lower), CGRectMake(-10, -100, 0, 0));
  UIApplication::sharedApplication()->setStatusBarHidden(false);
}

TEST(ZKViewAdditionsTest, AControllerStyleIsLightUntilSet) {
  auto controller = std::make_shared<UIViewController>();
  EXPECT_EQ(lx_style(*controller), 0u);
  set_lx_style(*controller, 1);
  EXPECT_EQ(lx_style(*controller), 1u);
  set_lx_style(*controller, 0);
  EXPECT_EQ(lx_style(*controller), 0u);
}

}  // namespace
