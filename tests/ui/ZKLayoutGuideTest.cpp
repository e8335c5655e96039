/*
 * Checks the layout guide that is backed by a hidden view: adding the guide to a view inserts the
 * backing view as a subview, and the guide's anchors are that view's anchors. The tests follow
 * ownership as a guide moves, is removed or goes away with its view, and they use key-value
 * observers to see when a change is announced. The last test compares the top and bottom support
 * guides with the platform's own guides after a real layout pass.
 */
#include "ui/layout/ZKLayoutGuide.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// Keeps just the key paths it is told of, in order, so a test can count the notifications.
class GuideRecorder : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    heard.push_back(keyPath);
  }
  std::vector<std::string> heard;
};

TEST(ZKLayoutGuideTest, AddingMovesTheBackingViewAndTwiceIsSilent) {
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
  auto recorder = std::make_shared<GuideRecorder>();
  // The observer is registered by raw pointer and the recorder is destroyed before the views, so
  // it has to be taken off both of them at the end of the test.
  a->addObserver(recorder.get(), "zk_layoutGuides", 0, nullptr);
  b->addObserver(recorder.get(), "zk_layoutGuides", 0, nullptr);

  EXPECT_EQ(guide->owningView(), nullptr);
  zk_addLayoutGuide(*a, guide);
  EXPECT_EQ(guide->owningView(), a);
  EXPECT_EQ(a->subviews().back(), guide->underlyingView());
  EXPECT_TRUE(guide->underlyingView()->isHidden());
  EXPECT_FALSE(guide->underlyingView()->translatesAutoresizingMaskIntoConstraints());
  EXPECT_EQ(recorder->heard.size(), 1u);

  // Adding the guide to the view that already owns it changes nothing: no second notification and
  // no second subview.
  zk_addLayoutGuide(*a, guide);
  EXPECT_EQ(recorder->heard.size(), 1u);
  EXPECT_EQ(a->subviews().size(), 1u);

  // The guide need not be removed from a first. Adding it to b takes both the guide and its
  // backing view out of a, so a guide has one owner at a time.
  zk_addLayoutGuide(*b, guide);
  EXPECT_EQ(guide->owningView(), b);
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(b->subviews().back(), guide->underlyingView());
  EXPECT_TRUE(zk_layoutGuides(*a).empty());
  EXPECT_EQ(zk_layoutGuides(*b), std::vector<Ref<ZKLayoutGuide>>{guide});

  zk_removeLayoutGuide(*a, guide);  // not a's: nothing
  EXPECT_EQ(guide->owningView(), b);
  zk_removeLayoutGuide(*b, guide);
  EXPECT_EQ(guide->owningView(), nullptr);
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_TRUE(zk_layoutGuides(*b).empty());
  a->removeObserver(recorder.get(), "zk_layoutGuides");
  b->removeObserver(recorder.get(), "zk_layoutGuides");
}

TEST(ZKLayoutGuideTest, WithoutAnOwnerTheFrameIsZeroAndLogged) {
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
  ScopedLogCapture log;
  // Without an owner there is no coordinate space to answer in, so the frame is the zero rectangle
  // with a log line; the description below prints N/A in its place.
  EXPECT_TRUE(CGRectEqualToRect(guide->layoutFrame(), CGRectZero));
  EXPECT_TRUE(log.contains("Attempted to access the layout frame while the owning view is nil."));
  std::string text = guide->description();
  EXPECT_EQ(text.rfind("<ZKLayoutGuide: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("; layoutFrame = <N/A>; owningView = nil; identifier = nil>"), std::string::npos) << text;
  guide->setIdentifier("spacer");
  EXPECT_NE(guide->description().find("identifier = spacer>"), std::string::npos);
}

TEST(ZKLayoutGuideTest, AnchorsAreTheBackingViewsAndPlaceTheGuide) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 300, 200));
  Ref<UIView> box = UIView::create();
  // Otherwise the platform would turn the box's autoresizing mask into constraints that compete
  // with the ones activated below.
  box->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(box);
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
  // The guide has to be in the window before activation, or its constraints would share no
  // ancestor with the window or the box.
  zk_addLayoutGuide(*window, guide);
  EXPECT_EQ(guide->topAnchor(), guide->topAnchor());
  // The guide makes no anchors of its own, so constraints on the guide are ordinary constraints on
  // its backing view.
  EXPECT_EQ(guide->topAnchor(), zk_topAnchor(*guide->underlyingView()));

  auto recorder = std::make_shared<GuideRecorder>();
  guide->addObserver(recorder.get(), "layoutFrame", 0, nullptr);
  zk_activateConstraints({
      guide->leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(*window), 20),
      guide->topAnchor()->constraintEqualToAnchor(zk_topAnchor(*window), 10),
      guide->widthAnchor()->constraintEqualToConstant(100),
      guide->heightAnchor()->constraintEqualToConstant(40),
      zk_leadingAnchor(*box)->constraintEqualToAnchor(guide->trailingAnchor()),
      zk_centerYAnchor(*box)->constraintEqualToAnchor(guide->centerYAnchor()),
      zk_widthAnchor(*box)->constraintEqualToConstant(30),
      zk_heightAnchor(*box)->constraintEqualToConstant(20),
  });
  window->layoutIfNeeded();
  EXPECT_TRUE(CGRectEqualToRect(guide->layoutFrame(), CGRectMake(20, 10, 100, 40)))
      << NSStringFromCGRect(guide->layoutFrame());
  // The box starts where the guide ends, at 20 + 100 = 120. The guide's vertical centre is 10 + 40
  // / 2 = 30, so a box 20 high has its top at 30 - 10 = 20.
  EXPECT_TRUE(CGRectEqualToRect(box->frame(), CGRectMake(120, 20, 30, 20))) << NSStringFromCGRect(box->frame());
  // Asks for at least one frame notification; how many a layout pass sends is left open.
  EXPECT_FALSE(recorder->heard.empty());
  guide->removeObserver(recorder.get(), "layoutFrame");
}

TEST(ZKLayoutGuideTest, AGuideGoneLeavesItsOwner) {
  Ref<UIView> view = UIView::create();
  Weak<ZKLayoutGuide> weak;
  {
    Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
    weak = guide;
    zk_addLayoutGuide(*view, guide);
  }
  EXPECT_FALSE(weak.expired());  // the view keeps it
  // Locking gives the test a strong reference, so the guide survives its removal from the view and
  // is freed by the reset that follows.
  Ref<ZKLayoutGuide> guide = weak.lock();
  zk_removeLayoutGuide(*view, guide);
  guide.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(view->subviews().empty());

  // A view that goes takes the guides it holds with it.
  Ref<ZKLayoutGuide> held = ZKLayoutGuide::create();
  weak = held;
  zk_addLayoutGuide(*view, held);
  Ref<ZKLayoutYAxisAnchor> top = held->topAnchor();
  // From here the view is the guide's only owner, so freeing the view frees the guide and its
  // backing view. The anchor in top outlives them, with a null item.
  held.reset();
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(top->item(), nullptr);
}

TEST(ZKLayoutGuideDeathTest, TheBackingViewTakesNoSubviews) {
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
  // The backing view exists only to be measured, so giving it content ends the process.
  EXPECT_DEATH(guide->underlyingView()->addSubview(UIView::create()),
               "!!! ZKFatal: _ZKLayoutGuideView::addSubview");
}

TEST(ZKLayoutGuideTest, SupportGuidesFollowThePlatformGuides) {
  Ref<UIViewController> plain = std::make_shared<UIViewController>();
  // One controller fills its window directly and the other sits in a navigation controller, so the
  // guides are compared in two different surroundings.
  Ref<UIViewController> inside = std::make_shared<UIViewController>();
  Ref<UINavigationController> navigation = UINavigationController::createWithRootViewController(inside);
  // Keeps both windows alive past the loop that makes them, since the checks below go through each
  // controller's window.
  std::vector<Ref<UIWindow>> windows;
  for (const Ref<UIViewController>& root : {plain, Ref<UIViewController>(navigation)}) {
    Ref<UIWindow> window = windows.emplace_back(UIWindow::create());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    pumpMainUntilIdle();
  }
  for (const Ref<UIViewController>& controller : {plain, inside}) {
    Ref<_ZKLayoutSupport> top = zk_topLayoutGuide(*controller);
    Ref<_ZKLayoutSupport> bottom = zk_bottomLayoutGuide(*controller);
    EXPECT_EQ(zk_topLayoutGuide(*controller), top);
    EXPECT_NE(bottom, top);
    // Exactly two, one for the top and one for the bottom: the repeated call above gave back the
    // first guide and added no third.
    EXPECT_EQ(zk_layoutGuides(*controller->view()).size(), 2u);
    // The support guides get their frames from layout, so the pass must run before any length or
    // position is read.
    controller->view()->window()->layoutIfNeeded();
    CGRect platformTop = controller->topLayoutGuide()->layoutFrame();
    EXPECT_DOUBLE_EQ(top->length(), controller->topLayoutGuide()->length());
    EXPECT_DOUBLE_EQ(top->layoutFrame().origin.y, platformTop.origin.y);
    EXPECT_DOUBLE_EQ(bottom->length(), controller->bottomLayoutGuide()->length());
    EXPECT_DOUBLE_EQ(bottom->layoutFrame().origin.y, controller->bottomLayoutGuide()->layoutFrame().origin.y);
  }
  EXPECT_EQ(plain->topLayoutGuide()->length(), 20) << "the status bar";
}

}  // namespace
