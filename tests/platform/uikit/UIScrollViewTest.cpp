/*
 * Plays touches into a scroll view on a manual clock and checks where the content comes to rest,
 * which delegate calls are made and in what order, and what the scroll indicators show. The driver
 * sends touches to the window and moves time forward, so drags, decelerations, animations and
 * fades give repeatable numbers. The fixture offers one 320 by 480 view with content 2000 high,
 * and the logging delegate records the calls. Tests that leave the finger down go on to move or
 * lift it themselves, and settle() runs a deceleration to its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

// Logs every delegate call by name; runs of didScroll collapse into one "didScroll…".
class LoggingDelegate : public UIScrollViewDelegate {
 public:
  // Collapsing makes the expected logs independent of the number of frames. Scroll, scroll,
  // willEndDragging, scroll is kept as "didScroll…", "willEndDragging", "didScroll…": any other
  // call in between starts a new run.
  void add(const std::string& call) {
    if (call == "didScroll" && !log.empty() && log.back() == "didScroll…") return;
    log.push_back(call == "didScroll" ? "didScroll…" : call);
  }
  void scrollViewDidScroll(UIScrollView&) override { add("didScroll"); }
  void scrollViewWillBeginDragging(UIScrollView&) override { add("willBeginDragging"); }
  // The target is passed by reference, and what is written to it decides where the scroll ends.
  // The proposed value is saved before it is replaced, so a test can check both.
  void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint& target) override {
    velocity = v;
    proposed = target;
    if (overrideTarget) target = *overrideTarget;
    add("willEndDragging");
  }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    add(decelerate ? "didEndDragging(YES)" : "didEndDragging(NO)");
  }
  void scrollViewWillBeginDecelerating(UIScrollView&) override { add("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(UIScrollView&) override { add("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(UIScrollView&) override { add("didEndScrollingAnimation"); }
  void scrollViewDidScrollToTop(UIScrollView&) override { add("didScrollToTop"); }
  // Counted and kept out of the log, so zooming does not disturb the expected call orders.
  void scrollViewDidZoom(UIScrollView&) override { ++zooms; }
  // Null until a test sets zoomView. The delegate's reference keeps the view alive behind the raw
  // pointer.
  UIView* viewForZoomingInScrollView(UIScrollView&) override { return zoomView.get(); }

  std::vector<std::string> log;
  CGPoint velocity = CGPointZero;
  CGPoint proposed = CGPointZero;
  std::optional<CGPoint> overrideTarget;
  Ref<UIView> zoomView;
  int zooms = 0;
};

class UIScrollViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    scroll->setContentSize({320, 2000});
    scroll->setDelegate(delegate);
    window->addSubview(scroll);
  }
  void TearDown() override { pumpMainUntilIdle(); }

  // Lets frames run until the scroll view rests.
  void settle() {
    // The limit of 600 steps turns a deceleration that never ends into a failed check and not a
    // hanging test. The extra second lets what follows the rest, such as a fade, run as well.
    for (int i = 0; i < 600 && scroll->isDecelerating(); ++i) driver.wait(UITouchDriver::kStepSeconds);
    driver.wait(1);
  }

  // Comes before the window, the scroll view and the driver, so they are built with the manual
  // clock in place and destroyed before it goes.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UIScrollView> scroll = UIScrollView::create(CGRectMake(0, 0, 320, 480));
  Ref<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>();
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(UIScrollViewTest, PullPastTheTopFollowsTheFingerAndSpringsBack) {
  driver.drag({160, 100}, {160, 156}, 0.2, 14, false);
  EXPECT_EQ(scroll->contentOffset().y, -56);  // 1:1 past the edge
  EXPECT_TRUE(scroll->isDragging());
  EXPECT_TRUE(scroll->isTracking());
  // Four more points, so the finger lifts with the content 60 points past the top. The return to 0
  // is reported to the delegate as a deceleration.
  driver.move({{160, 160}});
  driver.lift();
  EXPECT_TRUE(scroll->isDecelerating());
  settle();
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"willBeginDragging", "didScroll…", "willEndDragging",
                                                     "didEndDragging(YES)", "willBeginDecelerating", "didScroll…",
                                                     "didEndDecelerating"}));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_FALSE(scroll->isDragging());
}

TEST_F(UIScrollViewTest, DelegateOrderTable) {
  struct Case {
    const char* sentence;
    // Takes the fixture as a parameter because the table is built from lambdas that capture
    // nothing.
    std::function<void(UIScrollViewTest&)> play;
    std::vector<std::string> log;
    // The expected resting offset. For the fling, 100 points are dragged and 0.4 * 0.998 / 0.002 =
    // 199.6 more are coasted, 299.6 in all.
    double offsetY;
  } cases[] = {
      {"a drag that stops before lifting does not decelerate",
       [](UIScrollViewTest& t) {
         t.driver.drag({160, 300}, {160, 200}, 0.2, 10, false);
         // Half a second without movement brings the finger's speed to zero, so the lift starts no
         // deceleration.
         t.driver.wait(0.5);
         t.driver.lift();
       },
       {"willBeginDragging", "didScroll…", "willEndDragging", "didEndDragging(NO)"},
       100},
      {"a fling decelerates by 0.998 per ms",
       [](UIScrollViewTest& t) { t.driver.drag({160, 300}, {160, 200}, 0.25, 15); },  // 0.4 pt/ms
       {"willBeginDragging", "didScroll…", "willEndDragging", "didEndDragging(YES)", "willBeginDecelerating",
        "didScroll…", "didEndDecelerating"},
       100 + 0.4 * 0.998 / 0.002},
      {"a fling into the bottom stops at the bottom",
       [](UIScrollViewTest& t) {
         // The largest offset is 2000 - 480 = 1520. The 200-point drag from 1400 would lead to
         // 1600, so the bottom edge has to hold it.
         t.scroll->setContentOffset({0, 1400});
         // Drops whatever the jump to 1400 logged; only the drag is compared.
         t.delegate->log.clear();
         t.driver.drag({160, 300}, {160, 100}, 0.1, 10);
       },
       {"willBeginDragging", "didScroll…", "willEndDragging", "didEndDragging(YES)", "willBeginDecelerating",
        "didScroll…", "didEndDecelerating"},
       1520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    scroll->setContentOffset(CGPointZero);
    delegate->log.clear();
    c.play(*this);
    settle();
    EXPECT_EQ(delegate->log, c.log);
    EXPECT_NEAR(scroll->contentOffset().y, c.offsetY, 1e-3);  // the clock steps 0.24 µs
  }
}

TEST_F(UIScrollViewTest, DecelerationFollowsItsCurveOnTheClock) {
  driver.drag({160, 300}, {160, 200}, 0.25, 15);
  // Velocity is in points per millisecond: 100 points in 250 ms.
  EXPECT_NEAR(delegate->velocity.y, 0.4, 1e-6);
  EXPECT_NEAR(delegate->proposed.y, 100 + 199.6, 1e-3);
  driver.wait(0.1);  // 100 ms: 1 - 0.998^100 of the way
  // About 18.1% of the 199.6 points are covered after 100 ms, which puts the offset near 136.2.
  // Checking a point on the way catches a wrong curve that still ends in the right place.
  EXPECT_NEAR(scroll->contentOffset().y, 100 + 199.6 * (1 - std::pow(0.998, 100)), 1e-3);
  settle();
}

TEST_F(UIScrollViewTest, PagingSnapsToPages) {
  scroll->setPagingEnabled(true);
  // Five pages side by side and no spare height, so only x can scroll.
  scroll->setContentSize({320 * 5, 480});
  struct Case {
    const char* sentence;
    CGPoint from, to;
    double seconds;
    // Half a page is 160 points. A slow drag of 80 falls back and one of 200 goes on to 320, while
    // a flick of only 50 points in 0.1 s turns the page by its speed.
    double pageX;
  } cases[] = {
      {"a slow short drag falls back", {200, 200}, {120, 200}, 1.0, 0},
      {"a slow drag past half a page turns it", {300, 200}, {100, 200}, 1.0, 320},
      {"a quick flick turns it", {200, 200}, {150, 200}, 0.1, 320},
      {"a flick right on the first page stays", {100, 200}, {150, 200}, 0.1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    scroll->setContentOffset(CGPointZero);
    delegate->log.clear();
    driver.drag(c.from, c.to, c.seconds, 10, false);
    driver.lift();
    settle();
    EXPECT_EQ(scroll->contentOffset().x, c.pageX);
    // Holds for pages that fall back or stay as well as for those that turn.
    EXPECT_EQ(delegate->log.back(), "didEndDecelerating");
  }
}

TEST_F(UIScrollViewTest, DelegateMayMoveTheTarget) {
  // Lies behind the 100 points already dragged, so the content has to turn round. Left alone, it
  // would coast on to 299.6.
  delegate->overrideTarget = CGPoint{0, 40};
  driver.drag({160, 300}, {160, 200}, 0.25, 15);
  settle();
  EXPECT_EQ(scroll->contentOffset().y, 40);
}

TEST_F(UIScrollViewTest, NoBounceClampsAndDirectionalLockKeepsOneAxis) {
  scroll->setBounces(false);
  driver.drag({160, 100}, {160, 200}, 0.5, 10, false);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  // Holding still before the lift leaves no speed that could carry into the second half of the
  // test.
  driver.wait(0.5);
  driver.lift();
  scroll->setBounces(true);
  scroll->setContentSize({2000, 2000});
  scroll->setContentOffset({500, 500});
  scroll->setDirectionalLockEnabled(true);
  // The finger moves 20 points sideways and 100 up. The lock keeps the larger direction, so x
  // stays at 500 and y becomes 500 + 100.
  driver.drag({160, 300}, {140, 200}, 0.5, 10, false);
  EXPECT_EQ(scroll->contentOffset().x, 500);
  EXPECT_EQ(scroll->contentOffset().y, 600);
  driver.wait(0.5);
  driver.lift();
}

TEST_F(UIScrollViewTest, ContentOffsetIsObservable) {
  struct Observer : NSObject {
    void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord& change,
                                void*) override {
      seen.push_back(keyPath + "=" + change.newValue.string());
    }
    std::vector<std::string> seen;
  };
  auto observer = std::make_shared<Observer>();
  // The observer is passed as a raw pointer, so it has to be removed before the local reference
  // goes away at the end of the test.
  scroll->addObserver(observer.get(), "contentOffset", NSKeyValueObservingOptionNew, nullptr);
  scroll->setContentOffset({0, 25});
  scroll->setContentOffset({0, 25});  // no change, no news
  EXPECT_EQ(observer->seen, (std::vector<std::string>{"contentOffset={0, 25}"}));
  scroll->removeObserver(observer.get(), "contentOffset");
}

TEST_F(UIScrollViewTest, AnimatedOffsetsAndScrollToTop) {
  scroll->setContentInset({64, 0, 0, 0});
  scroll->setContentOffset({0, 300}, true);
  // An animated change does not move the content within the call; it needs time on the clock.
  EXPECT_EQ(scroll->contentOffset().y, 0);
  driver.wait(0.15);
  EXPECT_GT(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentOffset().y, 300);
  driver.wait(0.2);
  EXPECT_EQ(scroll->contentOffset().y, 300);
  EXPECT_EQ(delegate->log.back(), "didEndScrollingAnimation");
  scroll->scrollRectToVisible(CGRectMake(0, 1000, 10, 100), false);
  // Scrolls just far enough to bring the rectangle's bottom, 1000 + 100, to the bottom of the
  // view: offset 620.
  EXPECT_EQ(scroll->contentOffset().y, 1100 - 480);
  EXPECT_TRUE(UIScrollView::scrollToTopInWindow(*window));
  driver.wait(1);
  EXPECT_EQ(scroll->contentOffset().y, -64);  // the top includes the inset
  EXPECT_EQ(delegate->log.back(), "didScrollToTop");
  // Two candidates: nobody scrolls.
  auto other = UIScrollView::create(CGRectMake(0, 0, 10, 10));
  window->addSubview(other);
  EXPECT_FALSE(UIScrollView::scrollToTopInWindow(*window));
  // Opting out leaves one candidate again. The call returns true although the content already
  // rests at its top.
  other->setScrollsToTop(false);
  EXPECT_TRUE(UIScrollView::scrollToTopInWindow(*window));
  driver.wait(1);
}

TEST_F(UIScrollViewTest, TrackingModeWhileDragging) {
  int defaultFires = 0, commonFires = 0;
  // Both timers fall due 0.05 s into a 0.3 s drag, so only their run loop modes can explain a
  // difference between them.
  auto inDefault = RunLoop::main()->performAfterDelay(0.05, [&] { ++defaultFires; }, {kRunLoopDefaultMode});
  auto inCommon = RunLoop::main()->performAfterDelay(0.05, [&] { ++commonFires; }, {kRunLoopCommonModes});
  driver.drag({160, 300}, {160, 200}, 0.3, 10, false);
  EXPECT_EQ(currentEventRunLoopMode(), UITrackingRunLoopMode);
  EXPECT_EQ(defaultFires, 0);  // held back while the finger drags
  EXPECT_EQ(commonFires, 1);
  driver.wait(0.3);
  driver.lift();
  EXPECT_EQ(currentEventRunLoopMode(), kRunLoopDefaultMode);
  settle();
  // The default-mode timer was late, not lost: it runs once tracking is over. Settling first also
  // makes sure it fires while the captured counters still exist.
  EXPECT_EQ(defaultFires, 1);
}

TEST_F(UIScrollViewTest, TouchDownCatchesADecelerationAndTheFirstGestureWins) {
  auto content = UIView::create(CGRectMake(0, 0, 320, 2000));
  scroll->addSubview(content);
  std::vector<std::string> seen;
  auto tap = std::make_shared<UITapGestureRecognizer>();
  tap->addTarget("tap", [&](UIGestureRecognizer&) { seen.push_back("tap"); });
  auto press = std::make_shared<UILongPressGestureRecognizer>();
  press->addTarget("press", [&](UIGestureRecognizer& g) {
    // A long press calls its target for later states too; only the beginning is logged.
    if (g.state() == UIGestureRecognizerStateBegan) seen.push_back("press");
  });
  content->addGestureRecognizer(tap);
  content->addGestureRecognizer(press);
  // Starts on the content that carries both recognizers, so the scroll view's pan has to compete
  // with them.
  driver.drag({160, 300}, {160, 100}, 0.2, 10);
  EXPECT_TRUE(seen.empty());  // the pan won
  driver.wait(0.05);
  ASSERT_TRUE(scroll->isDecelerating());
  double caught = scroll->contentOffset().y;
  // The finger only comes down here. That alone has to stop the motion, and the second that
  // follows shows that it does not start again.
  driver.down({{160, 200}});
  EXPECT_FALSE(scroll->isDecelerating());
  driver.wait(1);
  EXPECT_EQ(scroll->contentOffset().y, caught);
  driver.lift();
  // What the catching touch itself led to is not checked, so the log starts afresh.
  seen.clear();
  driver.tap({160, 200});
  EXPECT_EQ(seen, (std::vector<std::string>{"tap"}));
  driver.hold({160, 200}, 0.6);
  EXPECT_EQ(seen, (std::vector<std::string>{"tap", "press"}));
  // Once the press began, moving the finger does not scroll.
  double offset = scroll->contentOffset().y;
  driver.down({{160, 200}});
  driver.wait(0.6);
  // A move of 100 points would be a drag if the press had not begun first.
  driver.move({{160, 100}});
  driver.lift();
  EXPECT_EQ(scroll->contentOffset().y, offset);
}

TEST_F(UIScrollViewTest, PinchZoomsTheDelegatesView) {
  delegate->zoomView = UIView::create(CGRectMake(0, 0, 320, 480));
  scroll->addSubview(delegate->zoomView);
  scroll->setContentSize({320, 480});
  scroll->setMaximumZoomScale(3);
  driver.pinch({160, 240}, 100, 200);
  // The fingers go from 100 to 200 points apart, a scale of 2. Content point 160 then lies at 320,
  // and keeping it under the fingers at 160 needs an offset of 320 - 160 = 160.
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize().width, 640);
  EXPECT_NEAR(scroll->contentOffset().x, 160, 1e-9);  // the point under the fingers stays
  EXPECT_GT(delegate->zooms, 0);
  scroll->setZoomScale(10);
  // Limited to the maximum set above.
  EXPECT_EQ(scroll->zoomScale(), 3);
  scroll->setZoomScale(1, true);
  driver.wait(0.5);
  EXPECT_EQ(scroll->zoomScale(), 1);
  // At scale 1 the content is again as wide as the view, so no sideways offset is left.
  EXPECT_EQ(scroll->contentOffset().x, 0);
}

TEST_F(UIScrollViewTest, HostileValues) {
  // An offset that is not finite must not reach the layout.
  scroll->setContentOffset({NAN, INFINITY});
  EXPECT_EQ(scroll->contentOffset().y, 0);
  scroll->setContentSize({-5, INFINITY});
  // At a rate of 1 nothing slows down, and a stopping distance of v * rate / (1 - rate) would
  // divide by zero. The enormous content height below keeps an edge from ending the fling early.
  scroll->setDecelerationRate(1);
  scroll->setContentSize({320, 1e12});
  driver.drag({160, 400}, {160, 0}, 0.05, 2);
  settle();
  EXPECT_TRUE(std::isfinite(scroll->contentOffset().y));
  scroll->setZoomScale(NAN);
  scroll.reset();  // dies while its link may run
  // Waits through the driver because settle() would use the reference that was just cleared.
  driver.wait(1);
}

TEST_F(UIScrollViewTest, ZoomingToARectangleCentresIt) {
  delegate->zoomView = UIView::create(CGRectMake(0, 0, 320, 480));
  scroll->addSubview(delegate->zoomView);
  scroll->setContentSize({320, 480});
  scroll->setMaximumZoomScale(4);
  // The rectangle is half the view in both directions, so the scale is 2. Its centre (120, 180)
  // moves to (240, 360), and taking off half the view, (160, 240), gives the offset (80, 120).
  scroll->zoomToRect(CGRectMake(40, 60, 160, 240), true);
  driver.wait(0.5);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_NEAR(scroll->contentOffset().x, 80, 1e-9);
  EXPECT_NEAR(scroll->contentOffset().y, 120, 1e-9);
  // Beyond the limit: the largest scale, still about the rectangle's centre.
  scroll->zoomToRect(CGRectMake(150, 230, 20, 20), false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
  EXPECT_NEAR(scroll->contentOffset().x, 160 * 4 - 160, 1e-9);
  // An empty or NaN rectangle has no usable scale and leaves the zoom as it was.
  scroll->zoomToRect(CGRectMake(0, 0, 0, NAN), false);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
}

// --- Indicators ---

// The darkness of a pixel of the window's picture at a point: 0 white, 255 black.
int darknessAt(const CGImage& picture, double scale, CGPoint p) {
  uint32_t pixel = picture.pixelAt(size_t(p.x * scale), size_t(p.y * scale));
  return 255 - int(pixel & 0xff);
}

TEST_F(UIScrollViewTest, IndicatorShowsWhileDraggingAndFadesAfter) {
  window->setBackgroundColor(UIColor::whiteColor());
  scroll->setContentOffset({0, 500});  // set in code: no indicator
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 0);
  // A bar 2.5 wide in the 3 points at the right edge, as long as the share of
  // the content on screen, placed as far down its track as the offset.
  const double track = 480 - 2 * 3, length = track * 480 / 2000;
  CGRect bar = scroll->verticalScrollIndicatorFrame();
  EXPECT_DOUBLE_EQ(bar.origin.x, 317);
  EXPECT_DOUBLE_EQ(bar.size.width, UIScrollView::kScrollIndicatorThickness);
  EXPECT_DOUBLE_EQ(bar.size.height, length);
  // The frame is in content coordinates, hence the leading 500. The bar has 360.24 points of free
  // track and 500 / 1520 of it is used, 118.5, so its top is at 621.5.
  EXPECT_DOUBLE_EQ(bar.origin.y, 500 + 3 + (track - length) * 500 / (2000 - 480));
  EXPECT_TRUE(CGRectIsNull(scroll->horizontalScrollIndicatorFrame()));  // nothing to scroll sideways

  // Worked out anew at each call because the bar moves with the content. Taking off the offset
  // turns content coordinates into window ones, as the scroll view sits at the window's origin.
  auto barMiddle = [&] {
    CGRect b = scroll->verticalScrollIndicatorFrame();
    return CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b) - scroll->contentOffset().y);
  };
  Ref<CGImage> still = window->snapshotImage();
  const double scale = double(still->width()) / 320;
  // The bar already has a frame but is not drawn: the pixel is plain white.
  EXPECT_EQ(darknessAt(*still, scale, barMiddle()), 0);

  driver.drag({160, 300}, {160, 200}, 0.3, 10, false);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 1);
  Ref<CGImage> dragging = window->snapshotImage();
  // Writes the picture to a file for viewing when the variable is set; the checks do not depend on
  // it.
  if (const char* out = std::getenv("QOR_SCROLL_INDICATOR_PNG")) dragging->pngData().writeToFile(out);
  // Black at 35% over white, about 89.
  EXPECT_NEAR(darknessAt(*dragging, scale, barMiddle()), 255 * 0.35, 3);
  EXPECT_EQ(darknessAt(*dragging, scale, {310, barMiddle().y}), 0);  // only the thin bar

  driver.lift();
  // Not settle(): its extra second would use up the hold and the fade that are measured next.
  for (int i = 0; i < 600 && scroll->isDecelerating(); ++i) driver.wait(UITouchDriver::kStepSeconds);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 1);  // it stays a moment after the content rests
  driver.wait(UIScrollView::kScrollIndicatorHold + UIScrollView::kScrollIndicatorFade / 2);
  EXPECT_NEAR(scroll->scrollIndicatorAlpha(), 0.5, 0.07);  // the rest came within a frame
  driver.wait(UIScrollView::kScrollIndicatorFade);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 0);
  EXPECT_EQ(darknessAt(*window->snapshotImage(), scale, barMiddle()), 0);
}

TEST_F(UIScrollViewTest, AnimatedScrollsAndFlashesShowTheIndicatorsInTheirStyle) {
  scroll->setContentOffset({0, 300}, true);
  driver.wait(0.1);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 1);
  // Long enough for the animation, the hold and the fade together.
  driver.wait(2);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 0);

  window->setBackgroundColor(UIColor::blackColor());
  scroll->setIndicatorStyle(UIScrollViewIndicatorStyleWhite);
  scroll->flashScrollIndicators();
  EXPECT_EQ(scroll->scrollIndicatorFlashCount(), 1u);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 1);
  Ref<CGImage> flashed = window->snapshotImage();
  const double scale = double(flashed->width()) / 320;
  CGRect b = scroll->verticalScrollIndicatorFrame();
  // The offset is still 300 from the animated scroll, so it is taken off to find the bar in the
  // window.
  uint32_t pixel = flashed->pixelAt(size_t(CGRectGetMidX(b) * scale), size_t((CGRectGetMidY(b) - 300) * scale));
  EXPECT_NEAR(double(pixel & 0xff), 255 * 0.5, 3);  // white at half strength over black
  driver.wait(1);
  EXPECT_EQ(scroll->scrollIndicatorAlpha(), 0);
}

TEST_F(UIScrollViewTest, IndicatorFramesFollowOffsetInsetsAndSettings) {
  // With 960 points of content the track is 474 and the bar half of it, 237. At offset 480 it
  // starts at 480 + 3 + 237 = 720. With two bars, each track gives up 3 more points for the
  // corner: (474 - 3) / 2 = 235.5.
  struct Case {
    const char* what;
    CGSize content;
    // Insets shorten the track but not the share on screen: 480 - 64 - 49 - 6 = 361, of which half
    // is 180.5.
    UIEdgeInsets indicatorInsets;
    // May lie outside the content. At -100 the bar loses the 100 points pulled, 237 - 100 = 137,
    // and at -5000 a stub of 5 remains. The bar for very long content stops shrinking at 36.
    CGPoint offset;
    bool showsVertical;
    CGRect vertical;    // CGRectNull: not shown
    CGRect horizontal;
  } cases[] = {
      {"at the top the bar starts its track", {320, 960}, {}, {0, 0}, true, CGRectMake(317, 3, 2.5, 237), CGRectNull},
      {"at the end it ends its track", {320, 960}, {}, {0, 480}, true, CGRectMake(317, 480 + 240, 2.5, 237), CGRectNull},
      {"insets move the track in", {320, 960}, {64, 0, 49, 10}, {0, 0}, true,
       CGRectMake(307, 67, 2.5, (480 - 64 - 49 - 6) / 2.0), CGRectNull},
      {"pulled past the top it shrinks against the top", {320, 960}, {}, {0, -100}, true,
       CGRectMake(317, -97, 2.5, 137), CGRectNull},
      {"pulled far past it keeps a stub", {320, 960}, {}, {0, -5000}, true, CGRectMake(317, -4997, 2.5, 5), CGRectNull},
      {"a long content keeps the shortest bar", {320, 1e9}, {}, {0, 0}, true, CGRectMake(317, 3, 2.5, 36), CGRectNull},
      {"content that fits has none", {320, 480}, {}, {0, 0}, true, CGRectNull, CGRectNull},
      {"switched off it has none", {320, 960}, {}, {0, 0}, false, CGRectNull, CGRectNull},
      {"both bars leave each other the corner", {640, 960}, {}, {0, 0}, true, CGRectMake(317, 3, 2.5, 235.5),
       CGRectMake(3, 477, 155.5, 2.5)},
      {"sideways only", {640, 480}, {}, {160, 0}, false, CGRectNull, CGRectMake(160 + 3 + (314 - 157) / 2.0, 477, 157, 2.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scroll->setContentSize(c.content);
    scroll->setScrollIndicatorInsets(c.indicatorInsets);
    scroll->setShowsVerticalScrollIndicator(c.showsVertical);
    scroll->setContentOffset(c.offset);
    auto expectRect = [](CGRect got, CGRect want) {
      // Handled first because a null rectangle has no edges worth comparing.
      if (CGRectIsNull(want)) {
        EXPECT_TRUE(CGRectIsNull(got)) << NSStringFromCGRect(got);
        return;
      }
      // Leaves only this lambda on failure, so the other bar and the remaining cases are still
      // checked.
      ASSERT_FALSE(CGRectIsNull(got));
      EXPECT_NEAR(got.origin.x, want.origin.x, 1e-6);
      EXPECT_NEAR(got.origin.y, want.origin.y, 1e-6);
      EXPECT_NEAR(got.size.width, want.size.width, 1e-6);
      EXPECT_NEAR(got.size.height, want.size.height, 1e-6);
    };
    expectRect(scroll->verticalScrollIndicatorFrame(), c.vertical);
    expectRect(scroll->horizontalScrollIndicatorFrame(), c.horizontal);
  }
}

}  // namespace
