/*
 * Plays touches on a control and checks which control events go out, in what order and to which
 * targets. SetUp registers one action per entry of kEventNames, and each appends its short name to
 * the log, so a gesture is checked as a list of words. RoundControl narrows the touchable area to
 * a circle, which separates inside from outside without regard to the square bounds. The driver
 * and the manual clock set the timing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

// The order matters: SetUp registers targets in this order, and a send with several event bits
// follows it, so cancel is logged before value. The name also serves as the action name by which a
// target is removed.
const std::pair<uint64_t, const char*> kEventNames[] = {
    {UIControlEventTouchDown, "down"},         {UIControlEventTouchDownRepeat, "repeat"},
    {UIControlEventTouchDragInside, "inside"}, {UIControlEventTouchDragOutside, "outside"},
    {UIControlEventTouchDragEnter, "enter"},   {UIControlEventTouchDragExit, "exit"},
    {UIControlEventTouchUpInside, "up-in"},    {UIControlEventTouchUpOutside, "up-out"},
    {UIControlEventTouchCancel, "cancel"},     {UIControlEventValueChanged, "value"},
};

// A control whose touchable area is a circle inside its square bounds.
class RoundControl : public UIControl {
 public:
  using UIControl::UIControl;
  bool pointInside(CGPoint p, UIEvent*) const override {
    // The point is in the control's own coordinates, with the centre at (50, 50). The rim counts
    // as inside: (50, 100) gives 2500 <= 2500.
    double dx = p.x - 50, dy = p.y - 50;
    return dx * dx + dy * dy <= 50 * 50;
  }
};

class UIControlTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(control);
    for (auto [bit, name] : kEventNames) {
      std::string n = name;
      // The name is captured by value as a string, since the loop variable is gone when the action
      // runs.
      control->addTarget(receiver, n, bit, [this, n](UIResponder&, NSObject* sender, UIEvent*) {
        EXPECT_EQ(sender, control.get());
        log.push_back(n);
      });
    }
  }
  void TearDown() override { pumpMainUntilIdle(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<RoundControl> control = std::make_shared<RoundControl>(CGRectMake(100, 100, 100, 100));
  // The fixture keeps the receiver alive for the whole test, because the control does not do so
  // for its targets.
  Ref<UIResponder> receiver = std::make_shared<UIResponder>();
  UITouchDriver driver{window, clock.clock()};
  std::vector<std::string> log;
};

TEST_F(UIControlTest, EventTable) {
  struct Case {
    const char* sentence;
    std::function<void(UITouchDriver&)> play;
    std::vector<std::string> events;
  } cases[] = {
      {"a tap", [](UITouchDriver& d) { d.tap({150, 150}); }, {"down", "up-in"}},
      {"a double tap repeats", [](UITouchDriver& d) { d.tap({150, 150}, 2); }, {"down", "up-in", "down", "repeat", "up-in"}},
      {"drag out and lift: up outside",
       [](UITouchDriver& d) { d.drag({150, 150}, {150, 250}, 0.1, 2); },
       {"down", "inside", "outside", "exit", "up-out"}},
      {"out and back in",
       [](UITouchDriver& d) {
         // The control's centre is at (150, 150) in the window, so y = 260 is 110 points away and
         // y = 160 only 10. Each crossing logs the drag event first and then exit or enter.
         d.down({{150, 150}});
         d.move({{150, 260}});
         d.move({{150, 160}});
         d.lift();
       },
       {"down", "outside", "exit", "inside", "enter", "up-in"}},
      {"lifting in the square's corner, outside the circle, is up outside",
       [](UITouchDriver& d) {
         d.down({{150, 150}});
         // (195, 195) is (95, 95) in the control, within the square, but 45² + 45² = 4050 is more
         // than 2500.
         d.move({{195, 195}});
         d.lift();
       },
       {"down", "outside", "exit", "up-out"}},
      {"a cancelled touch", [](UITouchDriver& d) {
         d.down({{150, 150}});
         d.cancel();
       },
       {"down", "cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    log.clear();
    // The pause keeps the first touch of a case from counting as a repeat of the tap before it, as
    // they land on the same point.
    driver.wait(1);
    c.play(driver);
    EXPECT_EQ(log, c.events);
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
  }
}

TEST_F(UIControlTest, StatesAndHighlightWhileTracking) {
  EXPECT_EQ(control->state(), UIControlStateNormal);
  driver.down({{150, 150}});
  EXPECT_EQ(control->state(), UIControlStateHighlighted);
  EXPECT_TRUE(control->isTracking());
  driver.move({{150, 260}});
  // Leaving the area drops the highlight before the finger lifts.
  EXPECT_EQ(control->state(), UIControlStateNormal);
  driver.lift();
  control->setSelected(true);
  control->setEnabled(false);
  // State is a set of bits: disabled and selected show together, and neither replaces the other.
  EXPECT_EQ(control->state(), UIControlStateDisabled | UIControlStateSelected);
  driver.tap({150, 150});  // a disabled control sends nothing
  // The same four entries as before the control was disabled, so the tap added none.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "outside", "exit", "up-out"}));
}

TEST_F(UIControlTest, TargetsAndSendActions) {
  log.clear();
  control->sendActionsForControlEvents(UIControlEventValueChanged | UIControlEventTouchCancel);
  EXPECT_EQ(log, (std::vector<std::string>{"cancel", "value"}));  // in the order added
  // Target, action name and event together pick out the registration. It was the only one for this
  // event, so the bit disappears from allControlEvents as well.
  control->removeTarget(receiver.get(), "value", UIControlEventValueChanged);
  EXPECT_EQ(control->allControlEvents() & UIControlEventValueChanged, 0u);
  // A nil target is the first responder at the time of sending, and nobody there means nothing is sent.
  int calls = 0;
  control->addTarget(nullptr, "first", UIControlEventValueChanged, [&](UIResponder&, NSObject*, UIEvent*) { ++calls; });
  control->sendActionsForControlEvents(UIControlEventValueChanged);
  EXPECT_EQ(calls, 0);
  // A target that died gets nothing and is not replaced by the first responder.
  auto shortLived = std::make_shared<UIResponder>();
  // Adding 10, where the action above adds 1, makes a wrong total show which action ran. That
  // earlier one, with the nil target, is still registered during the next send.
  control->addTarget(shortLived, "gone", UIControlEventValueChanged, [&](UIResponder&, NSObject*, UIEvent*) { calls += 10; });
  shortLived.reset();
  control->sendActionsForControlEvents(UIControlEventValueChanged);
  EXPECT_EQ(calls, 0);
}

TEST_F(UIControlTest, ARecognizerAboveCancelsTheControlsTouch) {
  auto pan = std::make_shared<UIPanGestureRecognizer>();
  window->addGestureRecognizer(pan);
  log.clear();
  driver.drag({150, 150}, {150, 190}, 0.1, 2);
  // No drag or up event follows: once the pan recognizer takes the touch, the control hears only
  // the cancel.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
}

}  // namespace
