/*
 * Plays scripted touches on a window and checks which recognizers report, in which states and in
 * what order. The driver sends touches through the window to the view that was hit and to its
 * recognizers, while a manual clock supplies the time, so holds and tap intervals take no real
 * time. Recognizers made with add() append "name:state" to one shared list, and most tests compare
 * that list with an expected sequence. Table-driven tests clear the list and remove their
 * recognizers after each case, since both outlive a single gesture.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

// A view that writes down the touches it is told of.
class RecordingView : public UIView {
 public:
  using UIView::UIView;
  // The overrides don't call UIView's versions, so a touch stops here. That is why the parent's
  // log stays empty while a child view takes a drag.
  void touchesBegan(const std::vector<Ref<UITouch>>&, UIEvent*) override { log.push_back("began"); }
  void touchesMoved(const std::vector<Ref<UITouch>>&, UIEvent*) override { log.push_back("moved"); }
  void touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) override { log.push_back("ended"); }
  void touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) override { log.push_back("cancelled"); }
  std::vector<std::string> log;
};

// Indexes the table by the enum's value, so the names must stay in the order of the states and the
// state must lie between 0 and 5.
const char* stateName(UIGestureRecognizerState s) {
  static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
  return names[s];
}

// Holds one window with a full-size recording view, driven by a manual clock. The reports of all
// recognizers made with add() share one list, so their relative order can be checked too.
class UIGestureRecognizerTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(view);
  }
  // Runs the work still queued on the main thread while the fixture's members are alive, since the
  // callbacks made by add() point into the fixture.
  void TearDown() override { pumpMainUntilIdle(); }

  // Adds the recognizer to the view, logging its reports as "name:state".
  template <class R>
  Ref<R> add(const std::string& name, UIView* on = nullptr) {
    auto r = std::make_shared<R>();
    // The state is read when the action fires, so a gesture that begins, changes and ends leaves
    // three entries.
    r->addTarget(name, [this, name](UIGestureRecognizer& g) { reports.push_back(name + ":" + stateName(g.state())); });
    (on ? on : view.get())->addGestureRecognizer(r);
    return r;
  }

  // Members are built in the order declared. The clock and the window must stay above the driver,
  // whose initializer uses both.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<RecordingView> view = std::make_shared<RecordingView>(CGRectMake(0, 0, 320, 480));
  UITouchDriver driver{window, clock.clock()};
  std::vector<std::string> reports;
};

TEST_F(UIGestureRecognizerTest, TouchesGoToTheViewHitThroughTheResponderChain) {
  auto child = std::make_shared<RecordingView>(CGRectMake(10, 10, 50, 50));
  auto inner = UIView::create(CGRectMake(5, 5, 10, 10));  // passes its touches up to `child`
  child->addSubview(inner);
  view->addSubview(child);
  UITouchDriver d(window, clock.clock());
  // The window point (20, 20) lies in `inner`, which covers 15 to 25 on both axes. The drag leaves
  // `child` on its way to (100, 100), yet the log shows the touch staying with the view where it
  // started. Two steps give two moves.
  d.drag({20, 20}, {100, 100}, 0.1, 2);
  EXPECT_EQ(child->log, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  EXPECT_TRUE(view->log.empty());
  d.tap({200, 200});
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(UIGestureRecognizerTest, TapAndLongPressByTimingAndSlop) {
  struct Case {
    const char* sentence;
    std::function<void(UITouchDriver&)> play;
    std::vector<std::string> reports;
  } cases[] = {
      {"a quick tap is a tap", [](UITouchDriver& d) { d.tap({100, 100}); }, {"tap:ended"}},
      {"resting 0.4 s is still a tap", [](UITouchDriver& d) { d.hold({100, 100}, 0.4); }, {"tap:ended"}},
      {"resting 0.5 s is a long press, and the tap fails",
       [](UITouchDriver& d) { d.hold({100, 100}, 0.5); },
       {"press:began", "press:ended"}},
      {"moving 9 pt before 0.5 s keeps the press",
       [](UITouchDriver& d) {
         // The two waits add up to 0.5 s, so the press begins during the second one. The 9 pt move
         // is within the slop and doesn't restart the time; the move after the begin is reported
         // as a change.
         d.down({{100, 100}});
         d.wait(0.2);
         d.move({{109, 100}});
         d.wait(0.3);
         d.move({{105, 100}});
         d.lift();
       },
       {"press:began", "press:changed", "press:ended"}},
      {"moving 11 pt fails both",
       [](UITouchDriver& d) {
         // The 11 pt move comes before the wait, so the press has already failed when its 0.5 s
         // would be up.
         d.down({{100, 100}});
         d.move({{111, 100}});
         d.wait(0.6);
         d.lift();
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    reports.clear();
    auto tap = add<UITapGestureRecognizer>("tap");
    auto press = add<UILongPressGestureRecognizer>("press");
    c.play(driver);
    // Gives the recognizers time to finish and return to the possible state, which the checks
    // below expect even after a failure.
    driver.wait(1);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(tap->state(), UIGestureRecognizerStatePossible);
    EXPECT_EQ(press->state(), UIGestureRecognizerStatePossible);
    // The view keeps its recognizers between cases, so without the removal the next case would
    // have two of each reporting under the same names.
    view->removeGestureRecognizer(tap.get());
    view->removeGestureRecognizer(press.get());
  }
}

TEST_F(UIGestureRecognizerTest, PanBeginsPastItsThresholdAndTranslatesFromTouchDown) {
  auto pan = add<UIPanGestureRecognizer>("pan");
  std::vector<double> translations;
  pan->addTarget("t", [&](UIGestureRecognizer&) { translations.push_back(pan->translationInView(view.get()).y); });
  driver.down({{100, 100}});
  // 9 pt is one short of the distance at which the pan begins; the next move makes it exactly 10,
  // which is enough.
  driver.move({{100, 109}});
  EXPECT_EQ(pan->state(), UIGestureRecognizerStatePossible);
  driver.move({{100, 110}});
  driver.move({{100, 156}});
  driver.lift();
  EXPECT_EQ(reports, (std::vector<std::string>{"pan:began", "pan:changed", "pan:ended"}));
  // The translation counts from the touch-down at y 100, not from where the pan began: 110 gives
  // 10 and 156 gives 56. Lifting the finger reports the last translation again.
  EXPECT_EQ(translations, (std::vector<double>{10, 56, 56}));
  // A touch that never moves far enough fails the pan quietly.
  reports.clear();
  driver.tap({100, 100});
  EXPECT_TRUE(reports.empty());
}

TEST_F(UIGestureRecognizerTest, PanVelocityFollowsTheLastMoves) {
  auto pan = add<UIPanGestureRecognizer>("pan");
  CGPoint velocity = CGPointZero;
  // Each report overwrites the value, so the checks see the velocity at the end of the pan.
  pan->addTarget("v", [&](UIGestureRecognizer&) { velocity = pan->velocityInView(nullptr); });
  // 100 pt in 0.25 s is 400 pt/s, and it is negative because y grows downwards.
  driver.drag({100, 300}, {100, 200}, 0.25, 15);  // 400 pt/s upwards
  EXPECT_NEAR(velocity.y, -400, 1);
  EXPECT_NEAR(velocity.x, 0, 1e-9);
}

TEST_F(UIGestureRecognizerTest, SwipeDirections) {
  struct Case {
    const char* sentence;
    // A bit mask, so one recognizer can accept several directions, as the "left or up" case does.
    uint64_t direction;
    CGPoint to;
    double seconds;
    bool recognized;
  } cases[] = {
      {"right swipe to the right", UISwipeGestureRecognizerDirectionRight, {260, 200}, 0.1, true},
      {"right swipe to the left fails", UISwipeGestureRecognizerDirectionRight, {40, 200}, 0.1, false},
      {"left or up, up", UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionUp, {160, 60}, 0.1, true},
      {"down, diagonal drifts too far", UISwipeGestureRecognizerDirectionDown, {230, 280}, 0.1, false},
      {"too slow", UISwipeGestureRecognizerDirectionRight, {260, 200}, 2.0, false},
      {"too short", UISwipeGestureRecognizerDirectionRight, {200, 200}, 0.1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    reports.clear();
    auto swipe = add<UISwipeGestureRecognizer>("swipe");
    swipe->setDirection(c.direction);
    // Every drag starts at (160, 200). The accepted ones cover 100 pt to the right and 140 pt up
    // in 0.1 s; the short one covers 40 pt, and the diagonal drifts 70 pt sideways while going 80
    // pt down.
    driver.drag({160, 200}, c.to, c.seconds, 10);
    // A swipe is a single event: it reports its end once, with no began or changed, and a failure
    // reports nothing.
    EXPECT_EQ(reports, c.recognized ? std::vector<std::string>{"swipe:ended"} : std::vector<std::string>{});
    view->removeGestureRecognizer(swipe.get());
  }
}

TEST_F(UIGestureRecognizerTest, PinchScalesWithTheFingers) {
  auto pinch = add<UIPinchGestureRecognizer>("pinch");
  double scale = 0;
  pinch->addTarget("s", [&](UIGestureRecognizer&) { scale = pinch->scale(); });
  // The scale is the ratio of the finger distances: 250 / 100 = 2.5.
  driver.pinch({160, 240}, 100, 250);
  EXPECT_DOUBLE_EQ(scale, 2.5);
  EXPECT_EQ(reports.front(), "pinch:began");
  EXPECT_EQ(reports.back(), "pinch:ended");
  // One finger is no pinch.
  reports.clear();
  driver.drag({10, 10}, {200, 200});
  EXPECT_TRUE(reports.empty());
}

TEST_F(UIGestureRecognizerTest, FailureRequirements) {
  struct Case {
    const char* sentence;
    int taps;
    std::vector<std::string> reports;
  } cases[] = {
      {"a single tap waits for the double tap to fail", 1, {"single:ended"}},
      {"a double tap wins and fails the single tap", 2, {"double:ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    reports.clear();
    auto single = add<UITapGestureRecognizer>("single");
    auto twice = add<UITapGestureRecognizer>("double");
    twice->setNumberOfTapsRequired(2);
    // Holds back the single tap's report until the double tap has failed. If the double tap
    // succeeds, the single tap fails instead.
    single->requireGestureRecognizerToFail(twice);
    driver.tap({100, 100}, c.taps);
    // After one tap the single tap has been recognized but is withheld, because a second tap could
    // still arrive.
    if (c.taps == 1) {
      EXPECT_TRUE(reports.empty());  // still waiting for the second tap
      EXPECT_TRUE(single->isWaitingForFailures());
    }
    // Once this interval has passed without another tap, the double tap fails and the single tap
    // is released. In the two-tap case the wait must add no further report.
    driver.wait(kUITapMaximumInterval);
    EXPECT_EQ(reports, c.reports);
    view->removeGestureRecognizer(single.get());
    view->removeGestureRecognizer(twice.get());
  }
}

TEST_F(UIGestureRecognizerTest, CancelsTouchesInView) {
  struct Case {
    bool cancels;
    std::vector<std::string> viewLog;
  } cases[] = {
      {true, {"began", "cancelled"}},
      {false, {"began", "moved", "moved", "moved", "ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cancels);
    view->log.clear();
    auto pan = add<UIPanGestureRecognizer>("pan");
    pan->setCancelsTouchesInView(c.cancels);
    driver.drag({100, 100}, {100, 160}, 0.1, 3);  // 20 pt a step: the pan begins at the first move
    // With cancelling on, the view gets "cancelled" in place of the move that starts the pan and
    // hears no more of that touch. With it off, the view sees all three moves and the end.
    EXPECT_EQ(view->log, c.viewLog);
    view->removeGestureRecognizer(pan.get());
  }
}

// The delegate can refuse touches, beginnings, and allow two at once.
class Delegate : public UIGestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override {
    return simultaneous;
  }
  bool shouldReceiveTouch(UIGestureRecognizer&, UITouch& touch) override {
    // The cut-off lets the same delegate accept drags at x 100 and refuse the one at x 310.
    return touch.locationInView(nullptr).x < 300;
  }
  // The tests change these flags between gestures, so one delegate object covers several policies.
  bool begin = true;
  bool simultaneous = false;
};

TEST_F(UIGestureRecognizerTest, DelegateDecides) {
  auto delegate = std::make_shared<Delegate>();
  auto pan = add<UIPanGestureRecognizer>("pan");
  auto press = add<UILongPressGestureRecognizer>("press");
  // Only the pan has a delegate. Its consent alone is enough for the two recognizers to run
  // together later on.
  pan->setDelegate(delegate);
  // The 0.6 s wait starts the press before anything moves; the 30 pt move is then far enough for
  // the pan to begin as well, if it may.
  auto pressThenDrag = [&] {
    driver.down({{100, 100}});
    driver.wait(0.6);
    driver.move({{100, 130}});
    driver.lift();
  };
  // Exclusive by default: the press began first, so the pan fails.
  pressThenDrag();
  EXPECT_EQ(reports, (std::vector<std::string>{"press:began", "press:changed", "press:ended"}));
  reports.clear();
  delegate->simultaneous = true;
  pressThenDrag();
  // On the move and on the lift the pan reports before the press, in the order they were added to
  // the view.
  EXPECT_EQ(reports, (std::vector<std::string>{"press:began", "pan:began", "press:changed", "pan:ended", "press:ended"}));
  // With the press gone, a silent pan can only be due to its own delegate and not to a competing
  // recognizer.
  view->removeGestureRecognizer(press.get());
  reports.clear();
  // The drag goes well past the pan's threshold, but the refused beginning keeps it from reporting
  // at all.
  delegate->begin = false;
  driver.drag({100, 100}, {100, 200});
  EXPECT_TRUE(reports.empty());
  delegate->begin = true;
  driver.drag({310, 100}, {310, 200});  // touch refused
  EXPECT_TRUE(reports.empty());
}

// What the app's subclasses do: begin at touch-down, call every target at will.
class ImmediatePan : public UIPanGestureRecognizer {
 public:
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPanGestureRecognizer::touchesBegan(touches, event);
    // Setting the state here reports the beginning at touch-down, without the 10 pt of movement a
    // plain pan needs.
    setState(UIGestureRecognizerStateBegan);
  }
};

TEST_F(UIGestureRecognizerTest, SubclassHooksStateAndTargets) {
  auto pan = add<ImmediatePan>("pan");
  auto owner = std::make_shared<NSObject>();
  int calls = 0;
  pan->addTarget(owner, "handle", [&](UIGestureRecognizer&) { ++calls; });
  // A target is identified by its owner and action together, so this second block is dropped. If
  // it were kept, the touch-down would bring the count to 101, not 1.
  pan->addTarget(owner, "handle", [&](UIGestureRecognizer&) { calls += 100; });  // a duplicate counts once
  // One target comes from add() and one from the owner; they are listed in the order they were
  // added.
  ASSERT_EQ(pan->targets().size(), 2u);
  EXPECT_EQ(pan->targets()[1].action, "handle");
  driver.down({{50, 50}});
  EXPECT_EQ(reports, (std::vector<std::string>{"pan:began"}));
  EXPECT_EQ(calls, 1);
  // Calls the targets again directly, with no touch and no change of state.
  pan->sendActions();
  EXPECT_EQ(calls, 2);
  driver.lift();
  // Removes only the pair with this owner and action; the logging target from add() stays.
  pan->removeTarget(owner.get(), "handle");
  EXPECT_EQ(pan->targets().size(), 1u);
  owner.reset();
  driver.tap({50, 50});
}

TEST_F(UIGestureRecognizerTest, DeadTargetsAndDisabledRecognizersStayQuiet) {
  auto tap = add<UITapGestureRecognizer>("tap");
  auto owner = std::make_shared<NSObject>();
  int calls = 0;
  tap->addTarget(owner, "handle", [&](UIGestureRecognizer&) { ++calls; });
  // The recognizer doesn't keep the owner alive. Once the owner is gone its action is skipped,
  // while the target from add(), which has no owner, still reports the tap.
  owner.reset();
  driver.tap({50, 50});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(reports.size(), 1u);
  tap->setEnabled(false);
  // The count stays at the one report from the earlier tap.
  driver.tap({50, 50});
  EXPECT_EQ(reports.size(), 1u);
}

// Passes as long as nothing crashes, so the recognizers' states and reports are not checked.
TEST_F(UIGestureRecognizerTest, HostileInputNeverCrashes) {
  auto pan = add<UIPanGestureRecognizer>("pan");
  auto pinch = add<UIPinchGestureRecognizer>("pinch");
  auto tap = add<UITapGestureRecognizer>("tap");
  driver.lift();  // nothing down
  // Five fingers go down at once, with huge and non-finite positions among them, and the next move
  // gives positions for only two of them.
  driver.down({{1e300, -1e300}, {NAN, 0}, {0, 0}, {5, 5}, {6, 6}});
  driver.move({{INFINITY, 0}, {0, NAN}});
  driver.cancel();
  // A view removed while its touch is down.
  auto child = std::make_shared<RecordingView>(CGRectMake(0, 0, 50, 50));
  view->addSubview(child);
  driver.down({{10, 10}});
  child->removeFromSuperview();
  // Drops the test's own reference, so the moves that follow concern a touch whose view has left
  // the window and may no longer exist.
  child.reset();
  driver.move({{30, 30}});
  driver.lift();
  // The recognizer's view goes while it tracks.
  driver.down({{10, 10}});
  view->removeFromSuperview();
  // This empties the fixture's own member, so add() without an explicit view can't be used after
  // this point. The three recognizers live on through the local references.
  view.reset();
  driver.move({{80, 80}});
  driver.lift();
  // Lets timers started by the interrupted gestures run out while their view is gone.
  driver.wait(1);
  SUCCEED();
}

}  // namespace
