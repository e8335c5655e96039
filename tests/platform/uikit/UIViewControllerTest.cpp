/*
 * Checks the order of appearance callbacks, completions and tracking hooks while controllers are
 * presented, dismissed, pushed, popped and swapped. Screen and the hooks write lines through note
 * into the current fixture's journal. A test acts, calls settle to run transitions out on the
 * manual clock, then compares what take returns with the full expected list. Animators that hold
 * their context let a test stop in the middle of a transition and end it by hand. The later tests
 * turn to the status bar, popovers, layout guides and the cross-dissolve style.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Every call and hook of a scenario, in order.
std::vector<std::string>* journal = nullptr;
// Controllers the dismissal hook marked as leaving with a controller beneath them.
std::set<const UIViewController*> implicitlyDismissed;

// Does nothing while no fixture has its journal installed, so a callback that arrives between
// tests is dropped.
void note(const std::string& line) {
  if (journal) journal->push_back(line);
}

// Writes one line per appearance callback, prefixed with its name. The hooks wrap these overrides,
// so a hook's own line lands before or after the Screen's line depending on where the hook calls
// original.
class Screen : public UIViewController {
 public:
  explicit Screen(std::string name) : name(std::move(name)) {}
  void viewWillAppear(bool) override { note(name + " viewWillAppear"); }
  void viewDidAppear(bool) override { note(name + " viewDidAppear"); }
  void viewWillDisappear(bool) override { note(name + " viewWillDisappear"); }
  void viewDidDisappear(bool) override { note(name + " viewDidDisappear"); }
  std::string name;
};

std::string nameOf(UIViewController& c) {
  auto* s = dynamic_cast<Screen*>(&c);
  // A controller that is not a Screen, such as a navigation controller, has no name to give and
  // reads as "container".
  return s ? s->name : "container";
}

// True for a controller that is newly entering. One that merely comes back into view, like A after
// B is popped, has neither flag, and so gets a plain viewWillAppear without a presented line.
bool coming(UIViewController& c) { return c.isBeingPresented() || c.isMovingToParentViewController(); }
bool going(UIViewController& c) {
  // The third test covers a controller in the middle of a dismissed stack, which leaves without a
  // flag of its own; the dismiss hook marks it in the set.
  return c.isBeingDismissed() || c.isMovingFromParentViewController() || implicitlyDismissed.count(&c);
}

// The kit's presentation tracking, installed the way the app installs it.
void installTrackingHooks() {
  // Each hook receives the call together with original, which carries on to the controller's own
  // method. On the way in the tracking line is written first and then original runs; on the way
  // out it is the reverse, and the expected lists depend on that order.
  UIViewControllerHooks hooks;
  hooks.viewWillAppear = [](UIViewController& c, bool, const std::function<void()>& original) {
    if (coming(c)) note(nameOf(c) + " will-be-presented");
    original();
  };
  hooks.viewDidAppear = [](UIViewController& c, bool, const std::function<void()>& original) {
    if (coming(c)) note(nameOf(c) + " was-presented");
    original();
  };
  hooks.viewWillDisappear = [](UIViewController& c, bool, const std::function<void()>& original) {
    original();
    // Asked after original has returned, so the dismissal flags and the marks must still be in
    // place then. That is why the marks are cleared as late as the dismissal's completion.
    if (going(c)) note(nameOf(c) + " will-be-dismissed");
  };
  hooks.viewDidDisappear = [](UIViewController& c, bool, const std::function<void()>& original) {
    original();
    if (going(c)) note(nameOf(c) + " was-dismissed");
  };
  hooks.dismiss = [](UIViewController& c, bool animated, std::function<void()> completion,
                     const std::function<void(bool, std::function<void()>)>& original) {
    // Collects everything presented above c, nearest first. For P presenting Q presenting R, a
    // dismissal on P gives {Q, R}; R is dropped as the front-most, and Q is marked.
    std::vector<UIViewController*> chain;
    for (UIViewController* p = c.presentedViewController().get(); p; p = p->presentedViewController().get()) chain.push_back(p);
    // With one controller above, or none because c is closing itself, nobody is in the middle, and
    // the call goes through unchanged.
    if (chain.size() < 2) return original(animated, std::move(completion));
    chain.pop_back();  // the front-most is reported as being dismissed by the platform
    // Marked before original runs, because the disappearance hooks that look for the marks can
    // fire during that call.
    for (UIViewController* p : chain) implicitlyDismissed.insert(p);
    // The wrapped completion clears the marks before the caller's completion runs, so that code
    // already sees a clean set. The captured pointers serve only as keys for the erase and are not
    // followed. The caller may have passed no completion, hence the check.
    original(animated, [chain, completion = std::move(completion)] {
      for (UIViewController* p : chain) implicitlyDismissed.erase(p);
      note("marks cleared");
      if (completion) completion();
    });
  };
  UIViewController::installHooks(std::move(hooks));
}

class UIViewControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    installTrackingHooks();
    // From here on the lines of this test go into its own vector; TearDown has to undo this before
    // the vector is destroyed.
    journal = &lines;
  }
  void TearDown() override {
    // Runs leftover transitions while the journal still points at a living vector, and only then
    // detaches it.
    settle();
    journal = nullptr;
  }
  // Lets every transition run to its end on the clock.
  void settle() {
    // Several rounds, because finishing one step may put the next on the clock or the queue. In
    // all, four transition lengths pass, with a pump after each.
    for (int i = 0; i < 4; ++i) {
      clock.advance(UIViewController::kTransitionDuration);
      pumpMainUntilIdle();
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> out = std::move(lines);
    // A moved-from vector may hold anything valid, so it is emptied explicitly before the next
    // lines are added.
    lines.clear();
    return out;
  }
  // A window showing `root`.
  Ref<UIWindow> show(const Ref<UIViewController>& root) {
    Ref<UIWindow> window = UIWindow::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
    // Throws away the lines of the root's own appearance, so a test's first comparison starts with
    // its own first action.
    take();
    return window;
  }
  // Writes a line of its own, so the lists also fix where the completion falls among the
  // appearance callbacks.
  std::function<void()> completion = [] { note("completion"); };

  ScopedManualClock clock;
  std::vector<std::string> lines;
};

TEST_F(UIViewControllerTest, AppearanceOrderOfEveryTransition) {
  // The sheet rows need a pad: in UIKit a form sheet on a phone covers the screen, and the
  // presenter would then disappear and come back.
  ScopedDeviceProfile pad("ipad-retina");
  // One step of a continuous scenario. The rows share their controllers and build on each other,
  // as the pop needs the push before it, so their order matters. The whole journal is compared,
  // which means an extra line fails as much as a missing one.
  struct Row {
    const char* sentence;
    std::function<void(UIViewControllerTest&)> act;
    std::vector<std::string> expected;
  };
  auto A = std::make_shared<Screen>("A");
  auto B = std::make_shared<Screen>("B");
  auto C = std::make_shared<Screen>("C");
  auto nav = UINavigationController::createWithRootViewController(A);
  Ref<UIWindow> window = show(nav);
  auto P = std::make_shared<Screen>("P");
  auto Q = std::make_shared<Screen>("Q");
  auto R = std::make_shared<Screen>("R");
  R->setModalPresentationStyle(UIModalPresentationFormSheet);
  auto S = std::make_shared<Screen>("S");
  S->setModalPresentationStyle(UIModalPresentationFormSheet);
  // Held outside the rows because the window made in one row must still be there for the two that
  // follow.
  Ref<UIWindow> second;

  std::vector<Row> rows = {
      {"push: old will-disappear, new will-appear, old did-disappear, new did-appear",
       [&](UIViewControllerTest&) { nav->pushViewController(B, true); },
       {"A viewWillDisappear", "B will-be-presented", "B viewWillAppear", "A viewDidDisappear", "B was-presented",
        "B viewDidAppear"}},
      {"pop mirrors the push",
       [&](UIViewControllerTest&) { nav->popViewControllerAnimated(true); },
       {"B viewWillDisappear", "B will-be-dismissed", "A viewWillAppear", "B viewDidDisappear", "B was-dismissed",
        "A viewDidAppear"}},
      {"full-screen present: the presenter goes last",
       [&](UIViewControllerTest& t) { A->presentViewController(C, true, t.completion); },
       {"A viewWillDisappear", "C will-be-presented", "C viewWillAppear", "C was-presented", "C viewDidAppear",
        "A viewDidDisappear", "completion"}},
      {"dismissal mirrors the presentation",
       [&](UIViewControllerTest& t) { C->dismissViewControllerAnimated(true, t.completion); },
       {"C viewWillDisappear", "C will-be-dismissed", "A viewWillAppear", "A viewDidAppear", "C viewDidDisappear",
        "C was-dismissed", "completion"}},
      {"a form sheet leaves the presenter alone",
       [&](UIViewControllerTest& t) { nav->presentViewController(S, true, t.completion); },
       {"S will-be-presented", "S viewWillAppear", "S was-presented", "S viewDidAppear", "completion"}},
      {"and so does its dismissal",
       [&](UIViewControllerTest& t) { nav->dismissViewControllerAnimated(false, t.completion); },
       {"S viewWillDisappear", "S will-be-dismissed", "S viewDidDisappear", "S was-dismissed", "completion"}},
      {"set up P presenting Q presenting the sheet R",
       [&](UIViewControllerTest&) {
         // Made by hand and not with show, so P's own first appearance stays in the journal and
         // opens the expected list.
         second = UIWindow::create();
         second->setRootViewController(P);
         second->makeKeyAndVisible();
         P->presentViewController(Q, false);
       },
       {"P viewWillAppear", "P viewDidAppear", "P viewWillDisappear", "Q will-be-presented", "Q viewWillAppear",
        "Q was-presented", "Q viewDidAppear", "P viewDidDisappear"}},
      {"", [&](UIViewControllerTest&) { Q->presentViewController(R, false); },
       {"R will-be-presented", "R viewWillAppear", "R was-presented", "R viewDidAppear"}},
      {"dismissing from the bottom closes all above; the middle one leaves implicitly",
       [&](UIViewControllerTest& t) { P->dismissViewControllerAnimated(true, t.completion); },
       {"R viewWillDisappear", "R will-be-dismissed", "Q viewWillDisappear", "Q will-be-dismissed",
        "P viewWillAppear", "P viewDidAppear", "R viewDidDisappear", "R was-dismissed", "Q viewDidDisappear",
        "Q was-dismissed", "marks cleared", "completion"}},
  };
  for (const Row& row : rows) {
    row.act(*this);
    // Each row's transition has to run out before the next begins, or its late callbacks would be
    // counted in the next row's list.
    settle();
    EXPECT_EQ(take(), row.expected) << row.sentence;
  }
  EXPECT_EQ(P->presentedViewController(), nullptr);
  EXPECT_EQ(Q->presentingViewController(), nullptr);
  EXPECT_EQ(R->view()->superview(), nullptr);
  // The set is shared by all tests in this file. A mark left behind would make a later plain
  // disappearance of that controller read as a dismissal.
  EXPECT_TRUE(implicitlyDismissed.empty());
  EXPECT_EQ(nav->viewControllers(), std::vector<Ref<UIViewController>>{A});
}

// A screen settles things as its view loads that its will-appear reads.
class LoadingScreen : public Screen {
 public:
  using Screen::Screen;
  // Kept in a subclass so that plain Screens add no loading line to the other tests' lists.
  void viewDidLoad() override { note(name + " viewDidLoad"); }
};

TEST_F(UIViewControllerTest, AScreensViewLoadsBeforeItHearsItWillAppear) {
  auto A = std::make_shared<Screen>("A");
  auto nav = UINavigationController::createWithRootViewController(A);
  Ref<UIWindow> window = show(nav);
  nav->pushViewController(std::make_shared<LoadingScreen>("pushed"), true);
  settle();
  // The loading line comes before the tracking line as well as before viewWillAppear: the hook too
  // must find a loaded view. The old screen hears that it will disappear before the new view is
  // loaded.
  EXPECT_EQ(take(), (std::vector<std::string>{"A viewWillDisappear", "pushed viewDidLoad", "pushed will-be-presented",
                                              "pushed viewWillAppear", "A viewDidDisappear", "pushed was-presented",
                                              "pushed viewDidAppear"}));
  // The navigation controller does the presenting, but the disappearance is passed on to its top
  // screen, "pushed".
  nav->presentViewController(std::make_shared<LoadingScreen>("presented"), true);
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{"pushed viewWillDisappear", "presented viewDidLoad",
                                              "presented will-be-presented", "presented viewWillAppear",
                                              "presented was-presented", "presented viewDidAppear",
                                              "pushed viewDidDisappear"}));
  nav->dismissViewControllerAnimated(false);
  settle();
}

TEST_F(UIViewControllerTest, CompletionsNeverRunInsideTheCall) {
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto shown = std::make_shared<Screen>("shown");
  bool done = false;
  root->presentViewController(shown, false, [&] { done = true; });
  EXPECT_FALSE(done);
  // Even without animation the presentation stays open until the next turn, and the flag is
  // cleared in the same turn that runs the completion.
  EXPECT_TRUE(shown->isBeingPresented());
  pumpMainUntilIdle();
  EXPECT_TRUE(done);
  EXPECT_FALSE(shown->isBeingPresented());
  EXPECT_EQ(shown->view()->frame(), window->bounds());
  done = false;
  // Dismissing with nothing presented still answers, at the next turn.
  shown->dismissViewControllerAnimated(false, [&] { done = true; });
  pumpMainUntilIdle();
  EXPECT_TRUE(done);
  done = false;
  // The screen closed itself in the step before, so root has nothing above it now. The completion
  // is still owed and comes one turn later, not inside the call.
  root->dismissViewControllerAnimated(false, [&] { done = true; });
  EXPECT_FALSE(done);
  pumpMainUntilIdle();
  EXPECT_TRUE(done);
  // Presenting twice, or from outside any window, is refused.
  auto stray = std::make_shared<Screen>("stray");
  stray->presentViewController(std::make_shared<Screen>("never"), false, [&] { note("never"); });
  pumpMainUntilIdle();
  // The count matches whole lines, so it looks for the line of the completion itself; an
  // appearance of that screen would read "never viewWillAppear".
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "never"), 0);
}

// Takes the transition and does not end it. The context is kept as an owning reference, so the
// transition stays open after animateTransition returns, until the test calls completeTransition
// on it. The stated duration of 1 does not end it either.
class HeldAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  double transitionDuration(UIViewControllerContextTransitioning&) override { return 1; }
  void animateTransition(UIViewControllerContextTransitioning& context) override {
    held = context.selfAs<UIViewControllerContextTransitioning>();
  }
  void animationEnded(bool completed) override { note(std::string("animationEnded ") + (completed ? "YES" : "NO")); }
  Ref<UIViewControllerContextTransitioning> held;
};

// Reports progress of 0.4 and keeps the context. It does not cancel anything on its own; the test
// makes the cancelling calls.
class Cancelling : public UIViewControllerInteractiveTransitioning {
 public:
  void startInteractiveTransition(UIViewControllerContextTransitioning& context) override {
    held = context.selfAs<UIViewControllerContextTransitioning>();
    context.updateInteractiveTransition(0.4);
  }
  Ref<UIViewControllerContextTransitioning> held;
};

class TransitioningDelegate : public UIViewControllerTransitioningDelegate {
 public:
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController&,
                                                                                        UIViewController&,
                                                                                        UIViewController&) override {
    // The same animator on each request, so that a test can reach the held context through the
    // delegate.
    return animator;
  }
  Ref<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      UIViewControllerAnimatedTransitioning&) override {
    return interaction;
  }
  Ref<HeldAnimator> animator = std::make_shared<HeldAnimator>();
  // Null unless a test fills it in; with null the animator alone runs the presentation, and with
  // an object the presentation starts as an interactive one.
  Ref<Cancelling> interaction;
};

TEST_F(UIViewControllerTest, CustomAnimatorEndsOnlyAtCompleteTransition) {
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto custom = std::make_shared<Screen>("custom");
  custom->setModalPresentationStyle(UIModalPresentationCustom);
  auto delegate = std::make_shared<TransitioningDelegate>();
  custom->setTransitioningDelegate(delegate);
  root->presentViewController(custom, true, completion);
  // Two settles pass eight transition lengths. The journal still holds nothing but the "will"
  // lines, so it is not time that ends the transition.
  settle();
  settle();
  ASSERT_TRUE(delegate->animator->held);
  EXPECT_EQ(take(), (std::vector<std::string>{"custom will-be-presented", "custom viewWillAppear"}));
  // The reference stays good for the rest of the test because the animator's held member owns the
  // context.
  UIViewControllerContextTransitioning& context = *delegate->animator->held;
  EXPECT_EQ(context.viewControllerForKey(UITransitionContextToViewControllerKey), custom);
  EXPECT_EQ(context.viewControllerForKey(UITransitionContextFromViewControllerKey), root);
  EXPECT_EQ(context.viewForKey(UITransitionContextFromViewKey), nullptr);  // custom keeps the presenter
  EXPECT_EQ(context.containerView().get(), window.get());
  context.completeTransition(true);
  // Ending the transition reports nothing inside the call. The closing callbacks, animationEnded
  // and the completion follow at the next turn, in that order.
  EXPECT_TRUE(take().empty());
  pumpMainUntilIdle();
  EXPECT_EQ(take(), (std::vector<std::string>{"custom was-presented", "custom viewDidAppear", "animationEnded YES",
                                              "completion"}));
  context.completeTransition(true);  // a second call changes nothing
  pumpMainUntilIdle();
  EXPECT_TRUE(take().empty());
}

// Presents the way a full-screen reader does: its view replaces the presenter's in the window.
class TakingAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  double transitionDuration(UIViewControllerContextTransitioning&) override { return 0; }
  // Removes the presenter's view itself and completes within the same call. Since the animator
  // took that view out of the window, the dismissal has to bring it back, which the next test
  // checks.
  void animateTransition(UIViewControllerContextTransitioning& context) override {
    Ref<UIViewController> from = context.viewControllerForKey(UITransitionContextFromViewControllerKey);
    if (from) from->view()->removeFromSuperview();
    context.completeTransition(true);
  }
};

class TakingDelegate : public UIViewControllerTransitioningDelegate {
 public:
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController&,
                                                                                        UIViewController&,
                                                                                        UIViewController&) override {
    return std::make_shared<TakingAnimator>();
  }
};

TEST_F(UIViewControllerTest, DismissingAStackFromBelowBringsBackTheViewItsBottomTookAway) {
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto reader = std::make_shared<Screen>("reader");
  auto delegate = std::make_shared<TakingDelegate>();
  reader->setTransitioningDelegate(delegate);
  root->presentViewController(reader, true);
  settle();
  // The precondition of the test: if the presenter's view were still in the window, finding it
  // there after the dismissal would prove nothing.
  ASSERT_EQ(root->view()->superview(), nullptr);
  auto sheet = std::make_shared<Screen>("sheet");
  reader->presentViewController(sheet, true);
  settle();
  // Closes two controllers at once. The sheet is the front-most, but it was the reader beneath it
  // that removed root's view, so looking at the top controller alone would not bring the view
  // back.
  root->dismissViewControllerAnimated(true, completion);
  settle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(root->view()->superview().get(), window.get());
  // A single subview means root's view came back once and the views of both dismissed controllers
  // are gone.
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_TRUE(root->isAppeared());
}

TEST_F(UIViewControllerTest, CancelledInteractivePresentationRestoresBoth) {
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto sheet = std::make_shared<Screen>("sheet");
  auto delegate = std::make_shared<TransitioningDelegate>();
  delegate->interaction = std::make_shared<Cancelling>();
  sheet->setTransitioningDelegate(delegate);
  root->presentViewController(sheet, true, completion);
  // Nothing has been pumped or advanced yet: the interactive start runs within the present call.
  ASSERT_TRUE(delegate->interaction->held);
  UIViewControllerContextTransitioning& context = *delegate->interaction->held;
  EXPECT_TRUE(context.isInteractive());
  EXPECT_DOUBLE_EQ(context.percentComplete(), 0.4);
  // The cancellation is announced first, and completeTransition(false) then closes the transition.
  // The two belong together, as a held transition does not end by itself.
  context.cancelInteractiveTransition();
  context.completeTransition(false);
  pumpMainUntilIdle();
  // Both sides are walked back. The sheet disappears without ever having had viewDidAppear, and
  // root appears again. The sheet gets no dismissed line, since it carries no dismissal flag or
  // mark here, and the completion runs although the presentation failed.
  EXPECT_EQ(take(), (std::vector<std::string>{"root viewWillDisappear", "sheet will-be-presented",
                                              "sheet viewWillAppear", "sheet viewWillDisappear",
                                              "sheet viewDidDisappear", "root viewWillAppear", "root viewDidAppear",
                                              "animationEnded NO", "completion"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_TRUE(root->isAppeared());
}

TEST_F(UIViewControllerTest, ChildrenSwapWithTransitionFromViewController) {
  auto parent = std::make_shared<Screen>("parent");
  Ref<UIWindow> window = show(parent);
  auto first = std::make_shared<Screen>("first");
  auto second = std::make_shared<Screen>("second");
  parent->addChildViewController(first);
  parent->view()->addSubview(first->view());  // appears with its shown parent
  first->didMoveToParentViewController(parent.get());
  parent->addChildViewController(second);
  // The child catches up with its visible parent as soon as its view is added, without a pump or a
  // clock step.
  EXPECT_EQ(take(), (std::vector<std::string>{"first viewWillAppear", "first viewDidAppear"}));
  std::optional<bool> finished;
  parent->transitionFromViewController(first, second, 0.3, 0, [&] { second->view()->setAlpha(0.5); },
                                       [&](bool f) { finished = f; });
  // The call itself puts the second view into the parent, ahead of the animation; the first view
  // goes only when the animation has ended.
  EXPECT_EQ(second->view()->superview(), parent->view());
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{"first viewWillDisappear", "second viewWillAppear",
                                              "first viewDidDisappear", "second viewDidAppear"}));
  EXPECT_TRUE(finished.value_or(false));
  EXPECT_EQ(first->view()->superview(), nullptr);
}

// A stack put in while its parent comes back from under a full-screen sheet
// (a sign-up page closing as the app's tabs are built) appears with the
// parent, and so do the screens pushed on it later.
TEST_F(UIViewControllerTest, AChildAddedWhileItsParentReappearsAppearsWithIt) {
  auto parent = std::make_shared<Screen>("parent");
  Ref<UIWindow> window = show(parent);
  auto sheet = std::make_shared<Screen>("sheet");
  parent->presentViewController(sheet, false);
  settle();
  take();
  sheet->dismissViewControllerAnimated(true);
  // Makes sure the stack is added in the gap between the parent's viewWillAppear and
  // viewDidAppear, the case this test is about.
  ASSERT_TRUE(parent->isAppearing());
  auto first = std::make_shared<Screen>("first");
  auto stack = UINavigationController::createWithRootViewController(first);
  parent->addChildViewController(stack);
  parent->view()->addSubview(stack->view());
  stack->didMoveToParentViewController(parent.get());
  settle();
  const std::vector<std::string> shown = take();
  // The index of a line, or the length of the list if it is missing. The two count checks come
  // first, so the comparisons further down work on lines that exist exactly once.
  auto position = [&](const std::string& line) { return std::find(shown.begin(), shown.end(), line) - shown.begin(); };
  ASSERT_EQ(std::count(shown.begin(), shown.end(), "first viewWillAppear"), 1) << ::testing::PrintToString(shown);
  ASSERT_EQ(std::count(shown.begin(), shown.end(), "first viewDidAppear"), 1) << ::testing::PrintToString(shown);
  EXPECT_LT(position("parent viewWillAppear"), position("first viewWillAppear"));
  EXPECT_LT(position("parent viewDidAppear"), position("first viewDidAppear"));
  EXPECT_TRUE(stack->isAppeared());
  auto second = std::make_shared<Screen>("second");
  stack->pushViewController(second, true);
  settle();
  // A full set of lines for the push shows that the stack reached the appeared state; a stack
  // stuck halfway could not pass the calls on to its screens.
  EXPECT_EQ(take(), (std::vector<std::string>{"first viewWillDisappear", "second will-be-presented",
                                              "second viewWillAppear", "first viewDidDisappear",
                                              "second was-presented", "second viewDidAppear"}));
}

TEST_F(UIViewControllerTest, NavigationStackAndDelegateAnimators) {
  class Counting : public UINavigationControllerDelegate {
   public:
    void didShowViewController(UINavigationController&, UIViewController& c, bool) override { note("didShow " + nameOf(c)); }
    Ref<UIViewControllerAnimatedTransitioning> animationControllerForOperation(UINavigationController&,
                                                                               UINavigationControllerOperation op,
                                                                               UIViewController&, UIViewController&) override {
      // Hands out an animator for pops alone. Pushes get null and use the built-in transition, so
      // they end on the clock while the pop waits for the test.
      return op == UINavigationControllerOperationPop ? animator : nullptr;
    }
    Ref<HeldAnimator> animator = std::make_shared<HeldAnimator>();
  };
  auto a = std::make_shared<Screen>("a");
  auto b = std::make_shared<Screen>("b");
  auto c = std::make_shared<Screen>("c");
  auto nav = UINavigationController::createWithRootViewController(a);
  auto delegate = std::make_shared<Counting>();
  nav->setDelegate(delegate);
  Ref<UIWindow> window = show(nav);
  window->layoutIfNeeded();
  // The top 64 points are 20 for the status bar and 44 for the navigation bar, which leaves 603 of
  // a height of 667.
  EXPECT_EQ(a->view()->frame(), CGRectMake(0, 64, 375, 603));  // below the status and navigation bars
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);  // refused: the first push is under way
  settle();
  // The refused push left no trace, so c can be pushed now. Its parent is set within the call,
  // while the moving flag lasts until the transition has ended.
  nav->pushViewController(c, true);
  EXPECT_EQ(c->parentViewController(), nav.get());
  EXPECT_TRUE(c->isMovingToParentViewController());
  settle();
  EXPECT_FALSE(c->isMovingToParentViewController());
  EXPECT_EQ(nav->viewControllers(), (std::vector<Ref<UIViewController>>{a, b, c}));
  EXPECT_EQ(c->navigationController(), nav.get());
  take();
  std::vector<Ref<UIViewController>> popped = nav->popToRootViewControllerAnimated(true);
  // The removed controllers come back in stack order, bottom first. Only c was showing, so b
  // leaves without a line in the journal.
  EXPECT_EQ(popped, (std::vector<Ref<UIViewController>>{b, c}));
  settle();
  ASSERT_TRUE(delegate->animator->held);
  // The pop is held open by the delegate's animator; the remaining lines wait for
  // completeTransition.
  EXPECT_EQ(take(), (std::vector<std::string>{"c viewWillDisappear", "c will-be-dismissed", "a viewWillAppear"}));
  delegate->animator->held->completeTransition(true);
  pumpMainUntilIdle();
  EXPECT_EQ(take(), (std::vector<std::string>{"c viewDidDisappear", "c was-dismissed", "a viewDidAppear", "didShow a",
                                              "animationEnded YES"}));
  EXPECT_EQ(nav->viewControllers(), std::vector<Ref<UIViewController>>{a});
  // The root cannot be popped, and null says that nothing was removed.
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);
}

TEST_F(UIViewControllerTest, StatusBarFollowsTheShownController) {
  class Dark : public Screen {
   public:
    using Screen::Screen;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    bool prefersStatusBarHidden() const override { return hide; }
    bool hide = false;
  };
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto dark = std::make_shared<Dark>("dark");
  root->presentViewController(dark, false);
  settle();
  Ref<UIApplication> app = UIApplication::sharedApplication();
  EXPECT_EQ(app->statusBarStyle(), UIStatusBarStyleLightContent);
  dark->hide = true;
  // Changing the member tells the application nothing. This call makes it ask again, and the
  // answer takes effect without a pump.
  dark->setNeedsStatusBarAppearanceUpdate();
  EXPECT_TRUE(app->isStatusBarHidden());
  root->dismissViewControllerAnimated(false);
  settle();
  // Once the dark screen is gone, root's answers count again, so both the style and the hidden
  // state go back.
  EXPECT_EQ(app->statusBarStyle(), UIStatusBarStyleDefault);
  EXPECT_FALSE(app->isStatusBarHidden());
}

TEST_F(UIViewControllerTest, PopoverPointsAtItsRectangle) {
  ScopedDeviceProfile pad("ipad");
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto content = std::make_shared<Screen>("content");
  content->setPreferredContentSize({300, 200});
  auto popover = UIPopoverController::createWithContentViewController(content);
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 30), root->view(), UIPopoverArrowDirectionAny, true);
  EXPECT_TRUE(popover->isPopoverVisible());
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{"content viewWillAppear", "content viewDidAppear"}));
  // There is room below the rectangle, so the popover opens beneath it and its arrow points up.
  EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
  // Centred on the rectangle's middle at x = 120, a 300-wide panel would start at -30; it is moved
  // in to 10. Its top is the rectangle's lower edge, 100 + 30 = 130, and the arrow's height is
  // added to the content's 200.
  EXPECT_EQ(popover->popoverView()->frame(), CGRectMake(10, 130, 300, 200 + UIPopoverController::kArrowHeight));
  // Near the bottom edge it opens upwards.
  popover->dismissPopoverAnimated(false);
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{"content viewWillDisappear", "content viewDidDisappear"}));
  popover->presentPopoverFromRect(CGRectMake(300, 950, 40, 30), root->view(), UIPopoverArrowDirectionAny, false);
  EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionDown);
  // Opening upwards, the panel and its arrow end where the rectangle begins, at y = 950.
  EXPECT_EQ(CGRectGetMaxY(popover->popoverView()->frame()), 950);
  popover->dismissPopoverAnimated(false);
  settle();
  EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(UIViewControllerTest, APopoverWithADismissalHandlerEndsOnATapOutsideAndKeepsItsColour) {
  ScopedDeviceProfile pad("ipad");
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto content = std::make_shared<Screen>("content");
  content->setPreferredContentSize({300, 200});
  auto popover = UIPopoverController::createWithContentViewController(content);
  popover->setBackgroundColor(UIColor::blackColor());
  int dismissals = 0;
  popover->setDidDismissHandler([&](UIPopoverController& p) {
    EXPECT_EQ(&p, popover.get());
    // By the time the handler runs the popover already counts as closed, so it may be asked about
    // its state.
    EXPECT_FALSE(p.isPopoverVisible());
    ++dismissals;
  });
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 30), root->view(), UIPopoverArrowDirectionAny, false);
  settle();
  // The fill under the arrow is the popover's colour, and follows it.
  CAShapeLayer* outline = dynamic_cast<CAShapeLayer*>(popover->popoverView()->layer()->sublayers().front().get());
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->fillColor(), UIColor::blackColor()->CGColor());
  popover->setBackgroundColor(UIColor::whiteColor());
  // Read through the same pointer as before: the colour change reaches the existing outline layer
  // while the popover is on screen.
  EXPECT_EQ(outline->fillColor(), UIColor::whiteColor()->CGColor());
  take();
  // A tap inside the panel is the content's.
  UITouchDriver touches(window, clock.clock());
  // The panel covers x from 10 to 310 and starts at y = 130, so this point is inside it and {600,
  // 900} is well outside.
  touches.tap({150, 250});
  settle();
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(dismissals, 0);
  touches.tap({600, 900});
  settle();
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"content viewWillDisappear", "content viewDidDisappear"}));
  // Dismissed in code it says nothing; without a handler taps outside pass through.
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 30), root->view(), UIPopoverArrowDirectionAny, false);
  settle();
  // The handler is still set here. The count stays at 1 further down, which shows that it answers
  // to taps outside and not to this call.
  popover->dismissPopoverAnimated(false);
  settle();
  popover->setDidDismissHandler(nullptr);
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 30), root->view(), UIPopoverArrowDirectionAny, false);
  settle();
  // With the handler removed, a point outside the panel reaches root's view, so nothing lies over
  // the rest of the window to catch the tap.
  EXPECT_EQ(window->hitTest({600, 900}, nullptr), root->view().get());
  EXPECT_EQ(dismissals, 1);
  popover->dismissPopoverAnimated(false);
  settle();
}

TEST_F(UIViewControllerTest, TopLayoutGuideCoversTheStatusAndNavigationBars) {
  auto plain = std::make_shared<Screen>("plain");
  Ref<UIWindow> window = show(plain);
  auto header = UIView::create();
  header->setTranslatesAutoresizingMaskIntoConstraints(false);
  plain->view()->addSubview(header);
  // The guides take part in the format strings like views, under the names given here.
  NSLayoutConstraint::Views views{{"top", plain->topLayoutGuide()}, {"bottom", plain->bottomLayoutGuide()},
                                  {"header", header}};
  for (const char* format : {"V:[top]-5-[header(10)]", "H:|[header]|"}) {
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
  }
  window->layoutIfNeeded();
  EXPECT_EQ(plain->topLayoutGuide()->length(), 20) << "the status bar";
  // The guide ends at 20, and the format leaves a gap of 5 below it.
  EXPECT_EQ(header->frame().origin.y, 25);
  EXPECT_EQ(plain->bottomLayoutGuide()->length(), 0);
  // With no bar at the bottom the guide has no height, but it still lies at the view's lower edge,
  // so constraints tied to it hold to that edge.
  EXPECT_EQ(plain->bottomLayoutGuide()->layoutFrame().origin.y, plain->view()->bounds().size.height);
  EXPECT_EQ(plain->topLayoutGuide(), plain->topLayoutGuide()) << "made once";

  auto inside = std::make_shared<Screen>("inside");
  auto nav = UINavigationController::createWithRootViewController(inside);
  Ref<UIWindow> navWindow = show(nav);
  navWindow->layoutIfNeeded();
  const Ref<UINavigationBar>& bar = nav->navigationBar();
  // A null target converts to window coordinates. Both edges are taken there because the bar and
  // the screen's view have different superviews.
  double barBottom = CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr));
  double viewTop = inside->view()->convertPointToView(CGPointZero, nullptr).y;
  // Asked for ahead of the layout pass, so that its length is read after a pass with the guide in
  // place.
  inside->topLayoutGuide();
  navWindow->layoutIfNeeded();
  EXPECT_GT(barBottom, 20);
  // The guide measures only how far the bar reaches over this view. A view that starts right at
  // the bar's lower edge gets 0, one that starts at the top of the window gets the bar's full
  // bottom edge, and the maximum keeps a view further down from a negative length.
  EXPECT_EQ(inside->topLayoutGuide()->length(), std::max(0.0, barBottom - viewTop));
}

// A cross-dissolving controller fades in and out where it stands, rather than
// sliding up from the bottom, and leaves opaque for its next presentation.
TEST_F(UIViewControllerTest, ACrossDissolveFadesInPlace) {
  auto root = std::make_shared<Screen>("root");
  Ref<UIWindow> window = show(root);
  auto viewer = std::make_shared<Screen>("viewer");
  viewer->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
  // The second round presents the same controller again and would show any alpha or position left
  // over from the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    root->presentViewController(viewer, true);
    clock.advance(UIViewController::kTransitionDuration / 2);
    pumpMainUntilIdle();
    Ref<CALayer> shown = viewer->view()->layer()->presentationLayer();
    EXPECT_EQ(shown->frame().origin.y, 0);
    // The bounds are wide on purpose: they show that the fade is somewhere between its ends,
    // without fixing its curve.
    EXPECT_GT(shown->opacity(), 0.05);
    EXPECT_LT(shown->opacity(), 0.95);
    settle();
    EXPECT_EQ(viewer->view()->alpha(), 1);
    EXPECT_EQ(viewer->view()->layer()->presentationLayer()->opacity(), 1);

    root->dismissViewControllerAnimated(true);
    clock.advance(UIViewController::kTransitionDuration / 2);
    pumpMainUntilIdle();
    // Fetched again, since the layer read during the presentation stands for that earlier moment.
    shown = viewer->view()->layer()->presentationLayer();
    EXPECT_EQ(shown->frame().origin.y, 0);
    EXPECT_LT(shown->opacity(), 0.95);
    settle();
    EXPECT_EQ(viewer->view()->superview(), nullptr);
    // The view was faded out and then removed. Its alpha has to be back at 1, or the next
    // presentation would start from an invisible view.
    EXPECT_EQ(viewer->view()->alpha(), 1);
    take();
  }
  // The default still slides.
  auto sheet = std::make_shared<Screen>("sheet");
  root->presentViewController(sheet, true);
  clock.advance(UIViewController::kTransitionDuration / 2);
  pumpMainUntilIdle();
  // Halfway through, the sheet is still below its final place and fully opaque, the opposite of
  // the dissolve on both counts.
  EXPECT_GT(sheet->view()->layer()->presentationLayer()->frame().origin.y, 1);
  EXPECT_EQ(sheet->view()->layer()->presentationLayer()->opacity(), 1);
}

}  // namespace
