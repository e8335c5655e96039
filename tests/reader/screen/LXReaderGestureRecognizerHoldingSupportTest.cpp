/*
 * Runs the holding support against a long press and a pan recognizer, with a scripted finger and a
 * clock that moves only when told to, so half-second holds are timed exactly. Each call to the
 * recognizer's targets is logged with the corner and activation the support gives at that moment,
 * and the tests read both that log and the live support. A gesture has to be under way before the
 * finger goes to a corner, hence the shared start routine. The last two tests build their own
 * objects: one for a support that goes away in mid-hold, one for the pan that begins at
 * touch-down.
 */
#include "reader/screen/LXReaderGestureRecognizerHoldingSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderLongPressGestureRecognizer.h"
#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"
#include "reader/screen/LXReaderPanGestureRecognizer.h"

namespace {

constexpr double kWidth = 375;
constexpr double kHeight = 667;
// 20 points inside the bottom-right corner.
constexpr CGPoint kBottomRight = {kWidth - 20, kHeight - 20};

// Answers the hot-corner insets the test asks for.
// (Any recognizer's delegate may answer them.)
class InsetsDelegate : public LXReaderLongPressGestureRecognizerDelegate {
 public:
  // An empty optional means the delegate gives no answer, which is a different case from insets of
  // zero.
  std::optional<UIEdgeInsets> hotCornerEdgeInsetsInGestureRecognizer(UIGestureRecognizer&) override { return insets; }
  std::optional<UIEdgeInsets> insets;
};

// One report to the recognizer's targets, with what its holding support said then.
struct Report {
  // Seconds since the end of SetUp, not absolute clock time.
  double time;
  UIGestureRecognizerState state;
  // Copied when the report is made, because the support clears its state after a lift or cancel
  // and could not be asked later.
  bool activated;
  uint64_t corner;
};

// The base class depends on the template parameter, so the typed tests must reach its members
// through `this->`.
template <class Recognizer>
class HoldingTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    view = UIView::create(CGRectMake(0, 0, kWidth, kHeight));
    window->addSubview(view);
    recognizer = std::make_shared<Recognizer>();
    recognizer->setCancelsTouchesInView(false);
    // The support is fetched from the recognizer on each call; the local name hides the fixture's
    // own `support` member, which is set further down.
    recognizer->addTarget("record", [this](UIGestureRecognizer& r) {
      const auto& support = recognizer->holdingSupport();
      reports.push_back({clock.now() - start, r.state(), support->isHotCornerActivated(), support->currentHotCorner()});
    });
    view->addGestureRecognizer(recognizer);
    support = recognizer->holdingSupport();
    start = clock.now();
  }
  // Runs pending main-queue work while the fixture's members still exist, since the recorder
  // captures `this`.
  void TearDown() override { pumpMainUntilIdle(); }

  // Puts a finger down in the middle and gets the gesture under way.
  void beginGesture() {
    // One sequence has to start both recognizer types: the 0.6 second wait serves the long press,
    // the two moves of 20 points each way serve the pan. A failed assertion here leaves this
    // helper but not the calling test.
    driver.down({{150, 300}});
    driver.wait(0.6);
    driver.move({{170, 320}});
    driver.move({{190, 340}});
    ASSERT_TRUE(recognizer->isActive());
  }
  // Rests the finger for `seconds`, a hold interval at a time.
  void rest(double seconds) {
    // rest(0.6) waits 0.5 and then about 0.1. The 1e-9 limit drops a remainder that is only
    // floating-point rounding.
    for (; seconds >= 0.5; seconds -= 0.5) driver.wait(0.5);
    if (seconds > 1e-9) driver.wait(seconds);
  }
  // Times of the reports made while a corner was active, from report `first` on.
  std::vector<double> activeReports(size_t first = 0) const {
    std::vector<double> times;
    for (size_t i = first; i < reports.size(); ++i) {
      // Rounded to hundredths so that times built from sums of doubles can be compared with ==.
      if (reports[i].activated) times.push_back(std::round(reports[i].time * 100) / 100);
    }
    return times;
  }

  // Declared first because the driver below is built from it and from the window; members are
  // built in this order and destroyed in reverse.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, kWidth, kHeight));
  UITouchDriver driver{window, clock.clock()};
  Ref<UIView> view;
  Ref<Recognizer> recognizer;
  Ref<LXReaderGestureRecognizerHoldingSupport> support;
  std::vector<Report> reports;
  double start = 0;
};

using Recognizers = ::testing::Types<LXReaderLongPressGestureRecognizer, LXReaderPanGestureRecognizer>;
// Every TYPED_TEST below runs twice, once for each recognizer type, each time with a new fixture.
TYPED_TEST_SUITE(HoldingTest, Recognizers);

TYPED_TEST(HoldingTest, StartsWithTheDefaults) {
  EXPECT_EQ(this->support->gestureRecognizer(), this->recognizer.get());
  // The mask is a sum of corner bits: 1 for top left and 8 for bottom right make 9, so those two
  // are enabled from the start.
  EXPECT_EQ(this->support->hotCorners(), 9u);
  EXPECT_EQ(this->support->minimumHoldDuration(), 0.5);
  EXPECT_EQ(this->support->allowableHoldMovement(), 30);
  EXPECT_EQ(this->support->hotCornerEdgeInsets(), UIEdgeInsetsMake(44, 44, 44, 44));
  EXPECT_EQ(this->support->minimumHotCornerEdgeInsets(), UIEdgeInsetsMake(44, 44, 44, 44));
  EXPECT_EQ(this->recognizer->holdingSupport(), this->support);  // made once
  EXPECT_FALSE(this->support->isHolding());
}

TYPED_TEST(HoldingTest, AFingerRestingInTheBottomRightCornerCallsTheTargetsEveryHalfSecond) {
  this->beginGesture();
  // Read from the clock instead of assumed to be 0.6, so any time the driver spends on moves is
  // counted.
  double entered = this->clock.now() - this->start;
  this->driver.move({kBottomRight});
  // The support sees the move before the platform reports it.
  EXPECT_EQ(this->reports.back().corner, 8u);
  // The corner is known as soon as the finger is in it; activation needs the full 0.5 seconds on
  // top.
  EXPECT_FALSE(this->reports.back().activated);
  this->rest(1.5);
  EXPECT_EQ(this->activeReports(), (std::vector<double>{std::round((entered + 0.5) * 100) / 100,
                                                        std::round((entered + 1.0) * 100) / 100,
                                                        std::round((entered + 1.5) * 100) / 100}));
  EXPECT_EQ(this->reports.back().state, UIGestureRecognizerStateChanged);
  EXPECT_EQ(this->reports.back().corner, 8u);

  // Within 30 points the hold goes on, even outside the corner area.
  this->driver.move({{kBottomRight.x - 25, kBottomRight.y - 15}});
  EXPECT_TRUE(this->support->isHotCornerActivated());
  this->driver.move({kBottomRight});
  this->rest(0.5);
  EXPECT_EQ(this->activeReports().size(), 6u);  // the two moves and the timer once more

  // The lift still reports the held corner; the reset that follows clears it.
  this->driver.lift();
  EXPECT_EQ(this->reports.back().state, UIGestureRecognizerStateEnded);
  EXPECT_EQ(this->reports.back().corner, 8u);
  EXPECT_FALSE(this->support->isHolding());
  EXPECT_EQ(this->support->currentHotCorner(), 0u);
  size_t count = this->reports.size();
  // Two hold intervals pass with no new report, so no timer survived the lift.
  this->rest(1);
  EXPECT_EQ(this->reports.size(), count);
}

TYPED_TEST(HoldingTest, AMoveOfMoreThanThirtyPointsRestartsTheHoldInsideTheCornerAndEndsItOutside) {
  this->beginGesture();
  // Starting 2 points from both edges leaves room for a 31-point move that ends 33 in, still under
  // 44.
  this->driver.move({{kWidth - 2, kHeight - 2}});
  this->rest(0.5);
  ASSERT_TRUE(this->support->isHotCornerActivated());

  this->driver.move({{kWidth - 33, kHeight - 2}});  // 31 points, still in the corner
  EXPECT_TRUE(this->support->isHolding());
  EXPECT_FALSE(this->support->isHotCornerActivated());
  // Marks where the new hold starts, so reports from the first one are not counted.
  size_t restarted = this->reports.size();
  // The two waits bracket the half second: nothing at 0.45, one report by 0.55. A timer still
  // counting from the first hold would break the pattern.
  this->rest(0.45);
  EXPECT_TRUE(this->activeReports(restarted).empty());
  this->rest(0.1);
  EXPECT_EQ(this->activeReports(restarted).size(), 1u);

  // Now 64 points in from the right edge, past the 44-point area, so there is no corner in which
  // to start again.
  this->driver.move({{kWidth - 64, kHeight - 2}});  // 31 points more, out of the corner
  EXPECT_FALSE(this->support->isHolding());
  EXPECT_FALSE(this->support->isHotCornerActivated());
  EXPECT_EQ(this->support->currentHotCorner(), 0u);
  size_t left = this->reports.size();
  this->rest(1.5);
  EXPECT_TRUE(this->activeReports(left).empty());
  this->driver.lift();
}

TYPED_TEST(HoldingTest, OnlyTheEnabledCornersHold) {
  struct Case {
    const char* name;
    CGPoint point;
    uint64_t mask;
    bool holds;
  };
  // The corner area includes its edge and needs both coordinates inside: (44, 44) holds, while
  // (44.5, 44) fails on x alone. Bit 2 is the top right corner.
  const Case cases[] = {
      {"top right with the default mask is inert", {kWidth - 10, 10}, 9, false},
      {"bottom left with the default mask is inert", {10, kHeight - 10}, 9, false},
      {"top left holds", {10, 10}, 9, true},
      {"the corner edge counts (44 in)", {44, 44}, 9, true},
      {"just past the corner edge is no corner", {44.5, 44}, 9, false},
      {"top right once enabled", {kWidth - 10, 10}, 2, true},
      {"nothing holds with no corners", {10, 10}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask is set before the touch goes down, and the log is emptied so that reports from the
    // previous row cannot count for this one.
    this->support->setHotCorners(c.mask);
    this->reports.clear();
    this->beginGesture();
    this->driver.move({c.point});
    // A little over one hold interval, so a corner that holds has reported at least once.
    this->rest(0.6);
    EXPECT_EQ(this->support->isHolding(), c.holds);
    EXPECT_EQ(this->activeReports().empty(), !c.holds);
    this->driver.lift();
  }
}

TYPED_TEST(HoldingTest, DelegateInsetsAreRaisedToTheMinimum) {
  auto delegate = std::make_shared<InsetsDelegate>();
  this->recognizer->setDelegate(delegate);
  struct Case {
    const char* name;
    std::optional<UIEdgeInsets> insets;
    double inset;  // from the right and bottom edges
    bool holds;
  };
  const Case cases[] = {
      {"10 from the delegate reads 44: 40 in holds", UIEdgeInsetsMake(10, 10, 10, 10), 40, true},
      {"10 from the delegate reads 44: 50 in does not", UIEdgeInsetsMake(10, 10, 10, 10), 50, false},
      {"80 from the delegate: 70 in holds", UIEdgeInsetsMake(80, 80, 80, 80), 70, true},
      {"no answer keeps the support's own", std::nullopt, 40, true},
  };
  // The larger of the delegate's inset and the minimum of 44 counts: 10 becomes 44, so 40 in holds
  // and 50 does not; 80 stays 80, so 70 holds. No waiting is needed, since holding starts with the
  // move and only activation takes time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->insets = c.insets;
    this->beginGesture();
    this->driver.move({{kWidth - c.inset, kHeight - c.inset}});
    EXPECT_EQ(this->support->isHolding(), c.holds);
    this->driver.lift();
  }
}

TYPED_TEST(HoldingTest, ACancelReportsTheHeldCornerThenEndsTheHold) {
  this->beginGesture();
  this->driver.move({kBottomRight});
  this->rest(0.5);
  // A cancel must follow the same order as a lift: report first with corner 8 still set, then
  // clear the hold.
  this->driver.cancel();
  EXPECT_EQ(this->reports.back().state, UIGestureRecognizerStateCancelled);
  EXPECT_EQ(this->reports.back().corner, 8u);
  EXPECT_FALSE(this->support->isHolding());
  size_t count = this->reports.size();
  this->rest(1);
  EXPECT_EQ(this->reports.size(), count);
}

TEST(LXReaderGestureRecognizerHoldingSupportTest, AHoldEndsWithTheSupport) {
  ScopedManualClock clock;
  auto recognizer = std::make_shared<LXReaderPanGestureRecognizer>();
  int calls = 0;
  recognizer->addTarget("count", [&](UIGestureRecognizer&) { ++calls; });
  Ref<UIView> view = UIView::create(CGRectMake(0, 0, 100, 100));
  view->addGestureRecognizer(recognizer);
  {
    // A separate support, fed its touch directly without window or driver. The point (99, 99) is 1
    // point from the right and bottom edges of the 100-point view. Leaving the block drops the
    // test's reference while the hold is running.
    auto support = LXReaderGestureRecognizerHoldingSupport::create(recognizer);
    auto touch = std::make_shared<UITouch>();
    touch->setLocation({99, 99});
    support->touchesMoved({touch}, nullptr);
    ASSERT_TRUE(support->isHolding());
  }
  // Two seconds would cover four hold intervals, so a timer that outlived the support would show
  // up in the count.
  clock.advance(2);
  pumpMainUntilIdle();
  EXPECT_EQ(calls, 0);
}

TEST(LXReaderImmediatePanGestureRecognizerTest, BeginsAtTouchDown) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, kWidth, kHeight));
  window->makeKeyAndVisible();
  UITouchDriver driver{window, clock.clock()};
  struct Case {
    const char* name;
    Ref<UIPanGestureRecognizer> pan;
    // States expected straight after touch-down, before any movement.
    std::vector<UIGestureRecognizerState> states;
  };
  Case cases[] = {
      {"immediate pan", std::make_shared<LXReaderImmediatePanGestureRecognizer>(), {UIGestureRecognizerStateBegan}},
      {"plain pan", std::make_shared<LXReaderPanGestureRecognizer>(), {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets its own view, removed at the end so that it cannot take the next row's
    // touches.
    Ref<UIView> view = UIView::create(CGRectMake(0, 0, kWidth, kHeight));
    window->addSubview(view);
    std::vector<UIGestureRecognizerState> states;
    c.pan->addTarget("record", [&](UIGestureRecognizer& r) { states.push_back(r.state()); });
    view->addGestureRecognizer(c.pan);
    driver.down({{100, 100}});
    EXPECT_EQ(states, c.states);
    // The 40-point move also gets the plain pan going; without it `states` could still be empty
    // when back() is called.
    driver.move({{140, 100}});
    driver.lift();
    EXPECT_EQ(states.back(), UIGestureRecognizerStateEnded);
    view->removeFromSuperview();
  }
}

}  // namespace
