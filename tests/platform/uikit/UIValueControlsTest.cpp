// The value controls as a user drives them: taps and drags change the value
// and send value-changed; code changes the value silently.
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIStepper.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A window, a touch driver on a manual clock and one event counter, shared by all the controls a
// test places.
class UIValueControlsTest : public ::testing::Test {
 public:
  void SetUp() override { window->makeKeyAndVisible(); }
  // Queued main-queue work runs while the window and the receiver still exist.
  void TearDown() override { pumpMainUntilIdle(); }

  // Puts the control in the window and counts its value-changed events.
  void place(const Ref<UIControl>& control, CGRect frame) {
    control->setFrame(frame);
    window->addSubview(control);
    // Every control reports to the same counter, so a test with several controls has to clear it
    // between steps to know which step sent what.
    control->addTarget(receiver, "changed", UIControlEventValueChanged, [this](UIResponder&, NSObject*, UIEvent*) { ++events; });
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  UITouchDriver driver{window, clock.clock()};
  int events = 0;
  Ref<UIResponder> receiver = std::make_shared<UIResponder>();
};

// The cases run in order on the same five controls, and each starts from the state the last one
// left: the second slider drag begins at 124 because the first ended there. Moving or removing a
// case changes what the later ones see.
TEST_F(UIValueControlsTest, GesturesAndTheirValues) {
  auto toggle = UISwitch::create();
  auto slider = UISlider::create();
  auto segments = UISegmentedControl::create({"A", "B", "C"});
  auto stepper = UIStepper::create();
  auto dots = UIPageControl::create();
  // The switch and the stepper are given no size, yet taps well inside the frame's corner reach
  // them, so they keep a size of their own.
  place(toggle, CGRectMake(10, 10, 0, 0));
  // At value 0 the knob is centred at x 24. A drag from 24 to 124 covers 100 of the 200 points and
  // gives 0.5, with one event for each of its five moves.
  place(slider, CGRectMake(10, 60, 228, 31));  // knob travel 200
  place(segments, CGRectMake(10, 110, 300, 29));
  place(stepper, CGRectMake(10, 160, 0, 0));
  place(dots, CGRectMake(10, 210, 300, 37));
  dots->setNumberOfPages(4);
  stepper->setMaximumValue(3);

  struct Case {
    const char* sentence;
    std::function<void()> act;
    std::function<double()> value;
    double expected;
    // Events sent by this step alone; 0 marks changes made in code and gestures that change
    // nothing.
    int events;
  } cases[] = {
      {"a tap turns the switch on", [&] { driver.tap({30, 25}); }, [&] { return double(toggle->isOn()); }, 1, 1},
      {"a touch lifted outside leaves the switch", [&] { driver.drag({30, 25}, {200, 400}, 0.2, 4); },
       [&] { return double(toggle->isOn()); }, 1, 0},
      {"setOn in code sends nothing", [&] { toggle->setOn(false); }, [&] { return double(toggle->isOn()); }, 0, 0},
      {"dragging the knob to the middle", [&] { driver.drag({24, 75}, {124, 75}, 0.2, 5); }, [&] { return slider->value(); },
       0.5, 5},
      {"dragging past the end clamps", [&] { driver.drag({124, 75}, {600, 75}, 0.2, 3); }, [&] { return slider->value(); }, 1,
       1},
      {"a slider value in code is clamped", [&] { slider->setValue(-4); }, [&] { return slider->value(); }, 0, 0},
      {"tapping the third segment selects it", [&] { driver.tap({270, 120}); },
       [&] { return double(segments->selectedSegmentIndex()); }, 2, 1},
      {"a disabled segment cannot be chosen",
       [&] {
         // Segments are 100 points wide, so the tap at x 20 falls in the disabled first one, and
         // the third stays selected.
         segments->setEnabled(false, 0);
         driver.tap({20, 120});
       },
       [&] { return double(segments->selectedSegmentIndex()); }, 2, 0},
      {"removing the selected segment clears the selection", [&] { segments->removeSegmentAtIndex(2); },
       [&] { return double(segments->selectedSegmentIndex()); }, -1, 0},
      {"plus twice", [&] {
         driver.tap({90, 170});
         driver.tap({90, 170});
       },
       [&] { return stepper->value(); }, 2, 2},
      {"plus at the maximum stops there", [&] {
         // The value goes from 2 to 3 on the first tap. The second changes nothing and so sends
         // nothing, hence one event for two taps.
         driver.tap({90, 170});
         driver.tap({90, 170});
       },
       [&] { return stepper->value(); }, 3, 1},
      {"wrapping goes past the maximum to the minimum", [&] {
         stepper->setWraps(true);
         driver.tap({90, 170});
       },
       [&] { return stepper->value(); }, 0, 1},
      {"minus from the minimum wraps to the maximum", [&] { driver.tap({20, 170}); }, [&] { return stepper->value(); }, 3, 1},
      {"a tap right of the current dot goes on a page", [&] { driver.tap({250, 225}); },
       [&] { return double(dots->currentPage()); }, 1, 1},
      {"a tap left goes back", [&] { driver.tap({30, 225}); }, [&] { return double(dots->currentPage()); }, 0, 1},
      {"no page before the first", [&] { driver.tap({30, 225}); }, [&] { return double(dots->currentPage()); }, 0, 0},
      {"fewer pages pull the current page in", [&] {
         // Pages count from 0, so 3 is the last of four. With two pages left the current one
         // becomes 1, silently, as code made the change.
         dots->setCurrentPage(3);
         dots->setNumberOfPages(2);
       },
       [&] { return double(dots->currentPage()); }, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    events = 0;
    // A second passes between steps, which keeps the gestures of neighbouring cases apart in time.
    clock.advance(1);
    c.act();
    EXPECT_DOUBLE_EQ(c.value(), c.expected);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(UIValueControlsTest, SliderSendsOnceWhenNotContinuous) {
  auto slider = UISlider::create();
  place(slider, CGRectMake(10, 60, 228, 31));
  slider->setContinuous(false);
  driver.drag({24, 75}, {174, 75}, 0.2, 6);
  // The drag has six moves, but a slider that is not continuous reports once. The knob went 150 of
  // 200 points, hence 0.75.
  EXPECT_EQ(events, 1);
  EXPECT_DOUBLE_EQ(slider->value(), 0.75);
  slider->setMinimumValue(10);  // the range moves and drags the value with it
  // A minimum above the old maximum of 1 pulls the maximum up to 10, which leaves 10 as the one
  // value in range.
  EXPECT_DOUBLE_EQ(slider->maximumValue(), 10);
  EXPECT_DOUBLE_EQ(slider->value(), 10);
}

TEST(UIProgressViewTest, ProgressIsClamped) {
  auto progress = UIProgressView::create();
  for (auto [given, kept] : {std::pair{0.5, 0.5}, {2.0, 1.0}, {-1.0, 0.0}, {NAN, 0.0}}) {
    // Starting from 0 each time keeps a pair's result independent of the one before. A value that
    // is not a number must end as 0 too.
    progress->setProgress(0.0);
    progress->setProgress(given);
    EXPECT_DOUBLE_EQ(progress->progress(), kept) << given;
  }
}

TEST(UIActivityIndicatorViewTest, TurnsOnTheClockWhileAnimatingInAWindow) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 100, 100));
  window->makeKeyAndVisible();
  auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
  EXPECT_TRUE(spinner->isHidden());
  window->addSubview(spinner);
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  // Slightly more than three steps, so rounding cannot leave the last one just short of due.
  // Pumping the main queue then lets the due turns happen.
  clock.advance(UIActivityIndicatorView::kStepInterval * 3 + 0.001);
  pumpMainUntilIdle();
  EXPECT_GT(spinner->phase(), 0);
  spinner->stopAnimating();
  // The phase is kept after stopping; a further second on the clock must not move it.
  int phase = spinner->phase();
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(spinner->phase(), phase);
  EXPECT_TRUE(spinner->isHidden());
}

}  // namespace

namespace {

TEST(UIValueControlsDeathTest, ChangingAControlOffTheMainThreadStopsWithTheMethod) {
  auto toggle = UISwitch::create();
  // The statement runs in a child process, whose error output must match the text below. Joining
  // the worker keeps that child from finishing before the call is made.
  EXPECT_DEATH(
      {
        std::thread worker([&] { toggle->setOn(true); });
        worker.join();
      },
      "UISwitch::setOn called off the main thread");
  // The death happened in the child, so this process's switch was never touched.
  EXPECT_FALSE(toggle->isOn());
}

}  // namespace
