/*
 * Checks alert controllers from the choice of an action to the handler's call, and where alerts
 * and sheets are placed on phone and tablet. Most tests set a device profile, show a root in a
 * window, present an alert and let the manual clock run before looking at the result. Handlers
 * write to a shared list, which shows both what ran and in which order. A choice is accepted at
 * once, but its handler runs later, so a test must settle or pump the main loop between the two.
 * The last test checks that presenting and choosing stop the process when done off the main
 * thread.
 */
#include "platform/uikit/UIAlertController.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// Holds the clock and the list of calls. The device profile is left to the tests, since rows
// switch between phone and tablet.
class UIAlertControllerTest : public ::testing::Test {
 public:
  void settle() {
    settleOnClock(clock.clock());
  }
  // Settles before returning, so that a presentation starts with no earlier work pending.
  Ref<UIWindow> show(const Ref<UIViewController>& root) {
    Ref<UIWindow> window = showInWindow(root);
    settle();
    return window;
  }
  // An alert or sheet whose actions count their handler's calls; on a tablet
  // a sheet points at `rect` of `source`.
  Ref<UIAlertController> make(UIAlertControllerStyle style, const Ref<UIView>& source = nullptr, CGRect rect = CGRectZero) {
    auto alert = UIAlertController::alertControllerWithTitle("Delete book?", "It leaves this device.", style);
    for (auto [title, actionStyle] : {std::pair{"Keep", UIAlertActionStyleDefault},
                                      std::pair{"Delete", UIAlertActionStyleDestructive},
                                      std::pair{"Cancel", UIAlertActionStyleCancel}}) {
      // Records the title, so the list tells which action ran and how often. The handler captures
      // the fixture, which outlives the alerts made in a test.
      alert->addAction(UIAlertAction::actionWithTitle(title, actionStyle, [this](UIAlertAction& a) { calls.push_back(a.title()); }));
    }
    // A sheet on a phone has no popover, so there the source is ignored. Without a source the
    // popover is left as it is, and the caller sets one before presenting.
    if (Ref<UIPopoverPresentationController> popover = alert->popoverPresentationController(); popover && source) {
      popover->setSourceView(source);
      popover->setSourceRect(rect);
    }
    return alert;
  }

  ScopedManualClock clock;
  std::vector<std::string> calls;
};

TEST_F(UIAlertControllerTest, ActionsChosenByTitleCallTheirHandlersOnce) {
  struct Row {
    const char* sentence;
    const char* profile;
    UIAlertControllerStyle style;
    std::function<void(UIAlertController&)> disable;  // before presenting
    std::vector<const char*> choices;
    std::vector<bool> accepted;
    std::vector<std::string> handled;
  };
  const std::vector<Row> rows = {
      {"a default action of an alert", "iphone-4.7", UIAlertControllerStyleAlert, nullptr, {"Keep"}, {true}, {"Keep"}},
      {"the cancel action of an alert", "iphone-4.7", UIAlertControllerStyleAlert, nullptr, {"Cancel"}, {true}, {"Cancel"}},
      {"a destructive action of a phone's sheet", "iphone-4.7", UIAlertControllerStyleActionSheet, nullptr, {"Delete"}, {true}, {"Delete"}},
      {"a sheet on a tablet still has its cancel action", "ipad", UIAlertControllerStyleActionSheet, nullptr, {"Cancel"}, {true}, {"Cancel"}},
      {"a second choice is ignored", "iphone-4.7", UIAlertControllerStyleAlert, nullptr, {"Keep", "Delete"}, {true, false}, {"Keep"}},
      {"the same title twice counts once", "iphone-4.7", UIAlertControllerStyleAlert, nullptr, {"Keep", "Keep"}, {true, false}, {"Keep"}},
      {"an unknown title chooses nothing", "iphone-4.7", UIAlertControllerStyleAlert, nullptr, {"Archive"}, {false}, {}},
      {"a disabled action cannot be chosen, another still can", "iphone-4.7", UIAlertControllerStyleAlert,
       [](UIAlertController& a) { a.actions()[0]->setEnabled(false); }, {"Keep", "Cancel"}, {false, true}, {"Cancel"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    // Set before the root and window are created, so they are built for this row's device. Being
    // declared first, it is also destroyed after them.
    ScopedDeviceProfile profile(row.profile);
    // The list belongs to the fixture and would otherwise carry over from the row before.
    calls.clear();
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    Ref<UIAlertController> alert = make(row.style, root->view(), CGRectMake(100, 100, 40, 40));
    // Runs after the actions are added, as it reaches them by index: 0 is "Keep".
    if (row.disable) row.disable(*alert);
    root->presentViewController(alert, true);
    settle();
    ASSERT_EQ(root->presentedViewController(), alert);
    // Choices follow one another without settling, so a second one arrives while the first is
    // still being carried out. With "Keep" then "Delete" the results are true and false, and only
    // "Keep" is handled.
    for (size_t i = 0; i < row.choices.size(); ++i) {
      EXPECT_EQ(alert->selectActionWithTitle(row.choices[i]), row.accepted[i]) << row.choices[i];
    }
    EXPECT_TRUE(calls.empty()) << "a handler runs only once the alert has gone";
    settle();
    EXPECT_EQ(calls, row.handled);
    // The alert goes exactly when an action was handled. For "Archive" nothing is handled, so both
    // sides are false: the alert is still presented and its view still has a superview.
    EXPECT_EQ(root->presentedViewController() == nullptr, !row.handled.empty());
    EXPECT_EQ(alert->view()->superview() == nullptr, !row.handled.empty());
  }
}

TEST_F(UIAlertControllerTest, TappingAButtonOrOutsideChoosesAsAUserWould) {
  struct Row {
    const char* sentence;
    const char* profile;
    UIAlertControllerStyle style;
    bool outside;  // tap the window's corner instead of the button
    std::vector<std::string> handled;
  };
  const std::vector<Row> rows = {
      {"a tap on an alert's button", "iphone-4.7", UIAlertControllerStyleAlert, false, {"Keep"}},
      {"a tap beside an alert does nothing", "iphone-4.7", UIAlertControllerStyleAlert, true, {}},
      {"a tap above a phone's sheet cancels it", "iphone-4.7", UIAlertControllerStyleActionSheet, true, {"Cancel"}},
      {"a tap outside a tablet's popover cancels it", "ipad", UIAlertControllerStyleActionSheet, true, {"Cancel"}},
      {"a tap on a popover's button", "ipad", UIAlertControllerStyleActionSheet, false, {"Keep"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    ScopedDeviceProfile profile(row.profile);
    calls.clear();
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    Ref<UIAlertController> alert = make(row.style, root->view(), CGRectMake(300, 300, 60, 30));
    root->presentViewController(alert, true);
    settle();
    // Shares the fixture's clock, so the touches and the transitions run on the same time.
    UITouchDriver touch(window, clock.clock());
    if (row.outside) {
      // Clear of everything shown: an alert 270 wide centred on a screen 375 wide starts at x
      // 52.5, and the popover's source rect starts at 300, 300.
      touch.tap({5, 30});
    } else {
      // Index 0 is "Keep", the first action added by make().
      Ref<UIButton> button = alert->buttonForAction(alert->actions()[0].get());
      ASSERT_TRUE(button);
      // The middle of the button, converted from its own coordinates to the window's, which is
      // what a null target view means.
      touch.tap(button->convertPointToView({button->bounds().size.width / 2, button->bounds().size.height / 2}, nullptr));
    }
    settle();
    EXPECT_EQ(calls, row.handled);
  }
}

TEST_F(UIAlertControllerTest, TheWillDismissHandlerRunsOnceJustBeforeTheAlertGoes) {
  struct Row {
    const char* sentence;
    const char* profile;
    UIAlertControllerStyle style;
    bool withCancel;
    bool outside;  // a tap outside instead of choosing "Keep"
    std::vector<std::string> calls;
  };
  // The last row has no cancel action: the tap still dismisses the sheet, but only the
  // will-dismiss handler has anything to run. In the others it comes before the action's handler.
  const std::vector<Row> rows = {
      {"a chosen action", "iphone-4.7", UIAlertControllerStyleAlert, true, false, {"will dismiss", "Keep"}},
      {"a tap outside a tablet's sheet that cancels", "ipad", UIAlertControllerStyleActionSheet, true, true,
       {"will dismiss", "Cancel"}},
      {"a tap outside a tablet's sheet without a cancel action", "ipad", UIAlertControllerStyleActionSheet, false,
       true, {"will dismiss"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    ScopedDeviceProfile profile(row.profile);
    calls.clear();
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    auto alert = UIAlertController::alertControllerWithTitle("Open link?", "", row.style);
    alert->addAction(UIAlertAction::actionWithTitle("Keep", UIAlertActionStyleDefault, [this](UIAlertAction& a) { calls.push_back(a.title()); }));
    if (row.withCancel)
      alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, [this](UIAlertAction& a) { calls.push_back(a.title()); }));
    // Null in the phone row; on the tablet the sheet needs something to point at before it is
    // presented.
    if (Ref<UIPopoverPresentationController> popover = alert->popoverPresentationController()) {
      popover->setSourceView(root->view());
      popover->setSourceRect(CGRectMake(300, 300, 60, 30));
    }
    // Captures a raw pointer on purpose: the alert holds this handler, and a counted reference
    // inside it would keep the alert alive through itself.
    alert->setWillDismissHandler([this, alert = alert.get()] {
      // A presenting controller that is still set shows that the handler runs before the dismissal
      // ends, not after it.
      EXPECT_EQ(alert->presentingViewController() != nullptr, true) << "still on screen";
      calls.push_back("will dismiss");
    });
    root->presentViewController(alert, true);
    settle();
    if (row.outside) UITouchDriver(window, clock.clock()).tap({5, 30});
    else alert->selectActionWithTitle("Keep");
    settle();
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The rest chooses again in an alert that has gone. The choice must be refused, and neither
    // handler may run a second time.
    if (!row.withCancel) continue;
    EXPECT_FALSE(alert->selectActionWithTitle("Keep"));
    settle();
    EXPECT_EQ(calls, row.calls) << "once";
  }
}

TEST_F(UIAlertControllerTest, AlertsCentreAndSheetsRiseOrPointAtTheirSource) {
  {
    ScopedDeviceProfile phone("iphone-4.7");
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    Ref<UIAlertController> alert = make(UIAlertControllerStyleAlert);
    root->presentViewController(alert, false);
    settle();
    CGRect frame = alert->view()->frame();
    EXPECT_EQ(frame.size.width, 270);
    // Half of a screen 375 by 667 is 187.5 by 333.5. The tolerance of half a point leaves room for
    // a frame rounded to whole points.
    EXPECT_NEAR(CGRectGetMidX(frame), 187.5, 0.5);
    EXPECT_NEAR(CGRectGetMidY(frame), 333.5, 0.5);
    // Three actions stack; the cancel button comes last.
    EXPECT_GT(alert->buttonForAction(alert->actions()[2].get())->frame().origin.y,
              alert->buttonForAction(alert->actions()[1].get())->frame().origin.y);
  }
  {
    ScopedDeviceProfile phone("iphone-4.7");
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    Ref<UIAlertController> sheet = make(UIAlertControllerStyleActionSheet);
    EXPECT_EQ(sheet->popoverPresentationController(), nullptr) << "a phone shows no popover";
    root->presentViewController(sheet, true);
    settle();
    // The sheet ends 8 points above the bottom edge: 667 - 8 = 659.
    EXPECT_EQ(CGRectGetMaxY(sheet->view()->frame()), 667 - 8);
  }
  {
    ScopedDeviceProfile pad("ipad");
    auto root = std::make_shared<UIViewController>();
    Ref<UIWindow> window = show(root);
    Ref<UIAlertController> sheet = make(UIAlertControllerStyleActionSheet);
    Ref<UIView> source = UIView::create(CGRectMake(600, 900, 80, 40));
    root->view()->addSubview(source);
    // make() was given no source here, so it is set by hand, before presenting. No source rect is
    // set, and the panel is expected to point at the view itself.
    sheet->popoverPresentationController()->setSourceView(source);
    root->presentViewController(sheet, true);
    settle();
    CGRect frame = sheet->view()->frame();
    // No room below the source: the panel stands above it, its arrow pointing down.
    EXPECT_EQ(sheet->popoverPresentationController()->arrowDirection(), UIPopoverArrowDirectionDown);
    // The source's top edge is at y 900; the panel stops short of it by the arrow's height, so
    // that the arrow fills the gap.
    EXPECT_EQ(CGRectGetMaxY(frame), 900 - UIPopoverPresentationController::kArrowHeight);
    EXPECT_EQ(frame.size.width, 304);
    // The cancel action stays in actions() at index 2, though no button is made for it. It can
    // still be chosen by title or by a tap outside.
    EXPECT_EQ(sheet->buttonForAction(sheet->actions()[2].get()), nullptr) << "a popover shows no cancel button";
  }
}

TEST_F(UIAlertControllerTest, TwoActionsShareARowOnlyWhenBothTitlesFit) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = show(root);
  struct Case {
    const char* cancel;
    const char* other;
    bool sideBySide;
  };
  const Case cases[] = {
      {"Cancel", "OK", true},
      // A bold title wider than half the alert would be cut: the two stack.
      {"Keep subscription", "Unsubscribe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancel);
    auto alert = UIAlertController::alertControllerWithTitle("Title", "Message", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle(c.cancel, UIAlertActionStyleCancel, nullptr));
    // Added after the cancel action, so the order on screen when stacked is not the order of
    // adding.
    alert->addAction(UIAlertAction::actionWithTitle(c.other, UIAlertActionStyleDefault, nullptr));
    root->presentViewController(alert, false);
    settle();
    CGRect cancel = alert->buttonForAction(alert->actions()[0].get())->frame();
    CGRect other = alert->buttonForAction(alert->actions()[1].get())->frame();
    // Equal tops mean one row, different tops a stack.
    EXPECT_EQ(cancel.origin.y == other.origin.y, c.sideBySide);
    if (!c.sideBySide) {
      // A stacked button takes the full width of the alert instead of sharing it.
      EXPECT_EQ(cancel.size.width, 270);
      EXPECT_GT(cancel.origin.y, other.origin.y) << "the cancel button comes last";
    }
    // The same root presents the next case, so this alert must be gone first.
    alert->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(UIAlertControllerTest, AHugeMessageLeavesTheButtonsOnScreen) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = show(root);
  // Grows by 31 characters a turn: 32,258 copies make 999,998, one short step below the limit, so
  // the loop ends with 1,000,029.
  std::string message;
  while (message.size() < 1'000'000) message += "A message that goes on and on. ";
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle("Long", message, UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, nullptr));
  root->presentViewController(alert, false);
  settle();
  CGRect frame = alert->view()->frame();
  // Together with the check below, this keeps the whole panel between y 0 and the screen's bottom
  // at 667, so the text has to give way.
  EXPECT_GE(frame.origin.y, 0);
  EXPECT_LE(CGRectGetMaxY(frame), 667);
  alert->dismissViewControllerAnimated(false);
  settle();

  // A title of one unbroken run (a link) as long: cut the same way.
  auto sheet = UIAlertController::alertControllerWithTitle("https://x.example/" + std::string(100'000, 'a'), "",
                                                           UIAlertControllerStyleActionSheet);
  sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
  root->presentViewController(sheet, false);
  settle();
  frame = sheet->view()->frame();
  EXPECT_GE(frame.origin.y, 0);
  EXPECT_LE(CGRectGetMaxY(frame), 667);
}

TEST_F(UIAlertControllerTest, TextFieldsBelongToAlertsOnly) {
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle("Sign in", "", UIAlertControllerStyleAlert);
  alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.setPlaceholder("Name"); });
  alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.setSecureTextEntry(true); });
  // Stops the test here if a field is missing, as the lines below index both.
  ASSERT_EQ(alert->textFields().size(), 2u);
  EXPECT_EQ(alert->textFields()[0]->placeholder(), "Name");
  EXPECT_TRUE(alert->textFields()[1]->isSecureTextEntry());

  Ref<UIAlertController> sheet = UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyleActionSheet);
  // The call is accepted without a configuration handler, but a sheet gains no field from it.
  sheet->addTextFieldWithConfigurationHandler();
  EXPECT_TRUE(sheet->textFields().empty());
  sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
  // A second cancel action is dropped: two are added and one is counted.
  sheet->addAction(UIAlertAction::actionWithTitle("Close", UIAlertActionStyleCancel, nullptr));
  EXPECT_EQ(sheet->actions().size(), 1u) << "one cancel action at most";
}

TEST_F(UIAlertControllerTest, AScriptChoosesInTheFrontMostAlertOfAWindow) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = show(root);
  EXPECT_FALSE(UIAlertController::selectActionInWindow(*window, "Keep")) << "no alert shown";
  Ref<UIAlertController> sheet = make(UIAlertControllerStyleActionSheet);
  root->presentViewController(sheet, false);
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle("Sure?", "", UIAlertControllerStyleAlert);
  // Writes a text of its own, because the sheet underneath has a "Keep" too and the list must tell
  // the two apart.
  alert->addAction(UIAlertAction::actionWithTitle("Keep", UIAlertActionStyleDefault, [this](UIAlertAction&) { calls.push_back("alert Keep"); }));
  // Presented from the sheet, not the root, which makes it the front-most of a chain of two.
  sheet->presentViewController(alert, false);
  settle();
  EXPECT_TRUE(UIAlertController::selectActionInWindow(*window, "Keep"));
  settle();
  EXPECT_EQ(calls, std::vector<std::string>{"alert Keep"});
  // Only the alert has gone. The sheet is now in front, so the same call with the same title
  // reaches the sheet's action next.
  EXPECT_EQ(sheet->presentedViewController(), nullptr);
  EXPECT_TRUE(UIAlertController::selectActionInWindow(*window, "Keep"));
  settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"alert Keep", "Keep"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(UIAlertControllerTest, AnAlertNeverPresentedStillRunsTheChosenHandler) {
  Ref<UIAlertController> alert = make(UIAlertControllerStyleAlert);
  EXPECT_TRUE(alert->selectActionWithTitle("Delete"));
  // No window and no transition are involved, so running the main loop is enough and the clock
  // need not move. The handler is still not expected before this.
  pumpMainUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"Delete"});
}

}  // namespace

namespace {

TEST(UIAlertControllerDeathTest, PresentingOrChoosingOffTheMainThreadStops) {
  // In this style the child process starts the test program afresh instead of only forking, which
  // suits statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle("Off main", "", UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, nullptr));
  auto root = std::make_shared<UIViewController>();
  // The statement runs in a child process, so the alert and root here are unchanged for the second
  // check. join() keeps the child waiting until the thread has made its call, and the text must
  // match what the child prints as it dies.
  EXPECT_DEATH(std::thread([&] { root->presentViewController(alert, false); }).join(),
               "UIViewController::presentViewController called off the main thread");
  EXPECT_DEATH(std::thread([&] { alert->selectActionWithTitle("OK"); }).join(),
               "UIAlertController::selectActionWithTitle called off the main thread");
}

}  // namespace
