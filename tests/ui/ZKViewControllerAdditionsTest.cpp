/*
 * Drives view controllers through presentation, navigation and containment and compares what they
 * report with written-out sequences. Recorders, a notification observer and completion blocks
 * append to one shared journal, so the order of lines across these sources is itself under test.
 * Work moves on when a test pumps the main queue and, for animated steps, advances a manual clock,
 * so the test decides when a transition ends.
 */
#include "ui/controllers/ZKViewControllerAdditions.h"

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/ZKViewAdditions.h"

namespace {

std::vector<std::string> journal;
// Keyed by address. A recorder enters itself when built and leaves when destroyed, so a later
// controller at the same address doesn't inherit an old name. A plain UIViewController comes out
// as "?".
std::map<const void*, std::string> names;

std::string nameOf(const void* controller) {
  auto it = names.find(controller);
  return it == names.end() ? "?" : it->second;
}

// Reads the three states at the moment of the call, so a journal line shows what was true inside
// that step rather than afterwards.
std::string flags(const UIViewController& c) {
  return std::string(" onScreen=") + (zk_isOnScreen(c) ? "1" : "0") + " presented=" + (zk_isPresented(c) ? "1" : "0") +
         " implicit=" + (zk_isBeingDismissedImplicitly(c) ? "1" : "0");
}

// Writes its platform steps and its hooks to the journal.
class PresentationRecorder : public UIViewController, public ZKPresentationHooks {
 public:
  explicit PresentationRecorder(std::string name) : name_(std::move(name)) { names[this] = name_; }
  ~PresentationRecorder() override { names.erase(this); }
  void viewWillAppear(bool) override { journal.push_back(name_ + " viewWillAppear"); }
  void viewDidAppear(bool) override { journal.push_back(name_ + " viewDidAppear" + flags(*this)); }
  void viewWillDisappear(bool) override { journal.push_back(name_ + " viewWillDisappear" + flags(*this)); }
  void viewDidDisappear(bool) override { journal.push_back(name_ + " viewDidDisappear" + flags(*this)); }
  // The line is written before the inherited hook runs, so whatever that hook sets off is
  // journaled after it. The other three hooks keep this order.
  void zk_willBePresentedAnimated(bool animated) override {
    journal.push_back(name_ + " willBePresented");
    ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  }
  void zk_wasPresentedAnimated(bool animated) override {
    journal.push_back(name_ + " wasPresented");
    ZKPresentationHooks::zk_wasPresentedAnimated(animated);
  }
  void zk_willBeDismissedAnimated(bool animated) override {
    journal.push_back(name_ + " willBeDismissed");
    ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  }
  void zk_wasDismissedAnimated(bool animated) override {
    journal.push_back(name_ + " wasDismissed");
    ZKPresentationHooks::zk_wasDismissedAnimated(animated);
  }

 private:
  std::string name_;
};

class ZKViewControllerAdditionsTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so ZKKitInstall has to bear being called repeatedly in
  // one process. The four observers are registered under the fixture's address, which lets
  // TearDown remove them with one call.
  void SetUp() override {
    ZKKitInstall();
    journal.clear();
    for (const char* name : {ZKViewControllerWillBePresentedNotification, ZKViewControllerWasPresentedNotification,
                             ZKViewControllerWillBeDismissedNotification, ZKViewControllerWasDismissedNotification}) {
      NSNotificationCenter::defaultCenter()->addObserver(
          this,
          [](const Ref<NSNotification>& n) {
            // Cuts the 16 characters of the prefix and then the 12 of the suffix, which turns
            // ZKViewControllerWasDismissedNotification into WasDismissed.
            std::string shortName = n->name().substr(std::string("ZKViewController").size());
            shortName = shortName.substr(0, shortName.size() - std::string("Notification").size());
            const bool animated = n->userInfo()[ZKViewControllerAnimatedUserInfoKey].asBool();
            journal.push_back("post " + shortName + " " + nameOf(n->object().get()) + (animated ? " animated" : ""));
          },
          name);
    }
  }
  // The observers go first, so letting go of the window can't add posts to the journal. The pump
  // then runs what the release may have queued, before the next test starts.
  void TearDown() override {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    window = nullptr;
    pumpMainUntilIdle();
  }

  // The journal is cleared only after the pump, so the root's own appearance isn't part of what a
  // test compares.
  void show(const Ref<UIViewController>& root) {
    window = UIWindow::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    pumpMainUntilIdle();
    journal.clear();
  }

  // Declared before window, so the profile is in force before a window is created and outlasts it
  // when the members are destroyed in reverse order.
  ScopedDeviceProfile profile{"iphone-4.7"};
  Ref<UIWindow> window;
};

// The rows tell one continuous story: the second dismisses what the first presented, and the
// fourth pops what the third pushed, through the navigation variable that the third fills. They
// can't be reordered or run alone.
TEST_F(ZKViewControllerAdditionsTest, HooksNotificationsAndStatesComeInTheirOrder) {
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  auto root = std::make_shared<UIViewController>();
  auto sheet = std::make_shared<PresentationRecorder>("sheet");
  auto first = std::make_shared<PresentationRecorder>("first");
  auto second = std::make_shared<PresentationRecorder>("second");
  Ref<UINavigationController> navigation;
  const Row rows[] = {
      {"presenting, animated",
       [&] {
         show(root);
         root->presentViewController(sheet, true);
       },
       {"sheet willBePresented", "post WillBePresented sheet animated", "sheet viewWillAppear", "sheet wasPresented",
        "post WasPresented sheet animated", "sheet viewDidAppear onScreen=1 presented=1 implicit=0"}},
      {"dismissing, not animated",
       [&] { root->dismissViewControllerAnimated(false); },
       {"sheet viewWillDisappear onScreen=1 presented=1 implicit=0", "sheet willBeDismissed",
        "post WillBeDismissed sheet", "sheet viewDidDisappear onScreen=0 presented=1 implicit=0", "sheet wasDismissed",
        "post WasDismissed sheet"}},
      {"pushing covers the first controller without a post",
       [&] {
         // first is the root of the stack, so being covered and uncovered is neither a
         // presentation nor a dismissal: it reads presented=0 throughout, and the posts are about
         // second.
         navigation = UINavigationController::createWithRootViewController(first);
         show(navigation);
         navigation->pushViewController(second, true);
       },
       {"first viewWillDisappear onScreen=1 presented=0 implicit=0", "second willBePresented",
        "post WillBePresented second animated", "second viewWillAppear",
        "first viewDidDisappear onScreen=0 presented=0 implicit=0", "second wasPresented",
        "post WasPresented second animated", "second viewDidAppear onScreen=1 presented=1 implicit=0"}},
      {"popping brings the first back without a post",
       [&] { navigation->popViewControllerAnimated(true); },
       {"second viewWillDisappear onScreen=1 presented=1 implicit=0", "second willBeDismissed",
        "post WillBeDismissed second animated", "first viewWillAppear",
        "second viewDidDisappear onScreen=0 presented=1 implicit=0", "second wasDismissed",
        "post WasDismissed second animated", "first viewDidAppear onScreen=1 presented=0 implicit=0"}},
  };
  ScopedManualClock clock;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The first pump lets the step begin, the advance makes the end of an animated transition due,
    // and the second pump delivers it. Without the advance the closing lines of the animated rows
    // would be missing.
    row.act();
    pumpMainUntilIdle();
    clock.advance(UIViewController::kTransitionDuration);
    pumpMainUntilIdle();
    EXPECT_EQ(journal, row.expected);
    journal.clear();
  }
  // The flag still read 1 in viewDidDisappear, so this checks that it is cleared once the
  // dismissal is over.
  EXPECT_FALSE(zk_isPresented(*sheet));
  EXPECT_FALSE(zk_isOnScreen(*second));
  EXPECT_TRUE(zk_isOnScreen(*first));
  EXPECT_FALSE(zk_isPresented(*second));
}

// A presents B, B presents C, then A dismisses. C is on top and leaves explicitly, while B is
// carried off from below and reads implicit=1. C comes before B in both the will and the did
// phase, and A has appeared before either did step.
TEST_F(ZKViewControllerAdditionsTest, ADismissalFromBelowTakesTheMiddleControllerAwayImplicitly) {
  auto a = std::make_shared<PresentationRecorder>("A");
  auto b = std::make_shared<PresentationRecorder>("B");
  auto c = std::make_shared<PresentationRecorder>("C");
  show(a);
  a->presentViewController(b, false);
  pumpMainUntilIdle();
  // Over full screen keeps B's view in place beneath C, which is why B still reads onScreen=1 when
  // its own disappearance starts.
  c->setModalPresentationStyle(UIModalPresentationOverFullScreen);
  b->presentViewController(c, false);
  pumpMainUntilIdle();
  journal.clear();
  // B read implicit=1 and presented=1 in viewDidDisappear; by the time the caller's completion
  // runs, both must be back to 0.
  a->dismissViewControllerAnimated(false, [&] { journal.push_back("completion B" + flags(*b)); });
  for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  const std::vector<std::string> expected{
      "C viewWillDisappear onScreen=1 presented=1 implicit=0",
      "C willBeDismissed",
      "post WillBeDismissed C",
      "B viewWillDisappear onScreen=1 presented=1 implicit=1",
      "B willBeDismissed",
      "post WillBeDismissed B",
      "A viewWillAppear",
      "A viewDidAppear onScreen=1 presented=0 implicit=0",
      "C viewDidDisappear onScreen=0 presented=1 implicit=0",
      "C wasDismissed",
      "post WasDismissed C",
      "B viewDidDisappear onScreen=0 presented=1 implicit=1",
      "B wasDismissed",
      "post WasDismissed B",
      "completion B onScreen=0 presented=0 implicit=0",
  };
  EXPECT_EQ(journal, expected);
}

// With B alone above A, no controller is carried along in the middle, so implicit=1 must not turn
// up in the journal. The completed flag proves that the expectation inside the block was reached.
TEST_F(ZKViewControllerAdditionsTest, DismissingWithOneDescendantLeavesEveryoneExplicit) {
  auto a = std::make_shared<PresentationRecorder>("A");
  auto b = std::make_shared<PresentationRecorder>("B");
  show(a);
  a->presentViewController(b, false);
  pumpMainUntilIdle();
  bool completed = false;
  a->dismissViewControllerAnimated(false, [&] {
    completed = true;
    EXPECT_FALSE(zk_isPresented(*b));
  });
  for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  EXPECT_TRUE(completed);
  for (const std::string& line : journal) EXPECT_EQ(line.find("implicit=1"), std::string::npos) << line;
}

// Follows the keyboard with a bottom inset and records each frame it is told.
class Follower : public UIViewController, public ZKKeyboardFollowing {
 public:
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override {
    frames.push_back(frame);
    // The alpha makes the effect of the animation block visible: 0.5 when the keyboard's top edge
    // is above the view's bottom, otherwise 1. This works only if the frame arrives in the view's
    // own coordinates.
    animate([this, frame] { view()->setAlpha(frame.origin.y < view()->bounds().size.height ? 0.5 : 1); },
            [this](bool finished) { completions.push_back(finished); });
    // A nil completion is allowed.
    animate([] {}, nullptr);
  }
  std::vector<CGRect> frames;
  std::vector<bool> completions;
};

TEST_F(ZKViewControllerAdditionsTest, AFollowerSeesKeyboardFramesInItsViewWhileItsResponderIsInside) {
  ScopedManualClock clock;
  auto container = std::make_shared<UIViewController>();
  show(container);
  auto follower = std::make_shared<Follower>();
  container->addChildViewController(follower);
  // The view covers y 100 to 667 of the window, so its coordinates differ from the keyboard's by
  // 100 and an unconverted frame would be noticed.
  follower->view()->setFrame(CGRectMake(0, 100, 375, 567));
  container->view()->addSubview(follower->view());
  follower->didMoveToParentViewController(container.get());
  auto inside = UITextField::create(CGRectMake(10, 10, 200, 30));
  follower->view()->addSubview(inside);
  auto outside = UITextField::create(CGRectMake(10, 10, 200, 30));
  container->view()->addSubview(outside);
  zk_sendToBack(*outside);
  pumpMainUntilIdle();

  inside->becomeFirstResponder();
  ASSERT_EQ(follower->frames.size(), 1u);
  CGRect keyboard = UIKeyboard::frame();
  EXPECT_EQ(follower->frames[0], CGRectOffset(keyboard, 0, -100));
  // The animation block has already run here, while its completion waits until the clock has
  // passed the keyboard's duration.
  EXPECT_EQ(follower->view()->alpha(), 0.5);
  clock.advance(UIKeyboard::kAnimationDuration);
  pumpMainUntilIdle();
  EXPECT_EQ(follower->completions, std::vector<bool>{true});

  // The first responder elsewhere: not this controller's keyboard.
  outside->becomeFirstResponder();
  // This lowers the keyboard, yet the count stays at 1: the follower hears neither of the takeover
  // by outside nor of the lowering.
  outside->resignFirstResponder();
  EXPECT_EQ(follower->frames.size(), 1u);

  // Once it disappears it no longer listens.
  inside->becomeFirstResponder();
  ASSERT_EQ(follower->frames.size(), 2u);
  inside->resignFirstResponder();
  EXPECT_EQ(follower->frames.size(), 3u);
  // Ends the appearance by hand while the view and its field stay in the hierarchy, so the silence
  // afterwards comes from the disappearance and not from a missing responder.
  follower->beginAppearanceTransition(false, false);
  follower->endAppearanceTransition();
  inside->becomeFirstResponder();
  EXPECT_EQ(follower->frames.size(), 3u);
  inside->resignFirstResponder();
  pumpMainUntilIdle();
}

// What counts is the part of a child's view that shows inside the container. small shows 100 × 100
// = 10,000, large and twin 175 × 167 = 29,225 each. After its move large lies fully inside and
// shows 40,000, which needs no tie rule.
TEST_F(ZKViewControllerAdditionsTest, TheDescendantStepPicksTheChildCoveringMost) {
  auto container = std::make_shared<UIViewController>();
  show(container);
  auto small = std::make_shared<UIViewController>();
  auto large = std::make_shared<UIViewController>();
  auto twin = std::make_shared<UIViewController>();
  for (auto& [child, frame] : std::vector<std::pair<Ref<UIViewController>, CGRect>>{
           {small, CGRectMake(0, 0, 100, 100)}, {large, CGRectMake(200, 500, 300, 300)}, {twin, CGRectMake(0, 0, 175, 167)}}) {
    container->addChildViewController(child);
    child->view()->setFrame(frame);
    container->view()->addSubview(child->view());
    child->didMoveToParentViewController(container.get());
  }
  // large shows 175 × 167 of its 300 × 300, as much as twin: the earlier one wins.
  EXPECT_EQ(zk_descendantViewController(*container), large);
  large->view()->setFrame(CGRectMake(100, 100, 200, 200));
  EXPECT_EQ(zk_descendantViewController(*container), large);
  // The three remain child controllers, but with no view in the container none of them is a
  // candidate.
  for (const Ref<UIViewController>& child : {small, large, twin}) child->view()->removeFromSuperview();
  EXPECT_EQ(zk_descendantViewController(*container), nullptr);
  auto sheet = std::make_shared<UIViewController>();
  container->presentViewController(sheet, false);
  pumpMainUntilIdle();
  EXPECT_EQ(zk_descendantViewController(*container), sheet);
  EXPECT_EQ(zk_farthestDescendantViewController(*container), sheet);
  EXPECT_EQ(zk_ancestorViewController(*sheet), container);
}

TEST_F(ZKViewControllerAdditionsTest, AncestorsThroughNavigationAndPresentation) {
  auto top = std::make_shared<UIViewController>();
  auto navigation = UINavigationController::createWithRootViewController(top);
  show(navigation);
  EXPECT_EQ(zk_ancestorViewController(*top), navigation);
  EXPECT_EQ(zk_farthestAncestorViewController(*top), navigation);
  // The starting controller isn't its own ancestor, so with nothing above it the result is null.
  EXPECT_EQ(zk_farthestAncestorViewController(*navigation), nullptr);

  auto sheet = std::make_shared<UIViewController>();
  top->presentViewController(sheet, false);
  pumpMainUntilIdle();
  // The nearest ancestor is top, which was asked to present, and the walk goes on from there to
  // navigation. Downwards the chain is the same: navigation, top, sheet.
  EXPECT_EQ(zk_ancestorViewController(*sheet), top);
  EXPECT_EQ(zk_farthestAncestorViewController(*sheet), navigation);
  EXPECT_EQ(zk_farthestDescendantViewController(*navigation), sheet);
  std::vector<Ref<UIViewController>> up;
  zk_enumerateAncestorViewControllers(*sheet, [&](UIViewController& c, bool& stop) {
    up.push_back(c.selfAs<UIViewController>());
    // Without the stop the walk would go on to navigation, and up would hold two entries.
    stop = true;
  });
  EXPECT_EQ(up, std::vector<Ref<UIViewController>>{top});

  auto tabs = std::make_shared<UITabBarController>();
  auto one = std::make_shared<UIViewController>();
  auto two = std::make_shared<UIViewController>();
  tabs->setViewControllers({one, two});
  tabs->setSelectedIndex(1);
  EXPECT_EQ(zk_descendantViewController(*tabs), two);
}

// A sheet that some callers push and others present leaves the way it came,
// and what it does once gone (a word of success) waits until it has gone.
TEST_F(ZKViewControllerAdditionsTest, PopOrDismissLeavesTheWayItCameThenCompletes) {
  auto root = std::make_shared<UIViewController>();
  auto navigation = UINavigationController::createWithRootViewController(root);
  show(navigation);
  ScopedManualClock clock;
  // Returns the order of events while the sheet leaves. The completion writes to the local seen by
  // reference, so it has to run before leave returns; the advance and the second pump are there to
  // bring it about.
  auto leave = [&](const Ref<UIViewController>& sheet) {
    std::vector<std::string> seen;
    popOrDismiss(*sheet, [&] {
      seen.push_back(std::string("completion: ") + (navigation->topViewController() == root ? "root on top" : "stacked") +
                     (navigation->presentedViewController() ? ", presented" : ""));
    });
    pumpMainUntilIdle();
    seen.push_back("before the transition ends");
    clock.advance(UIViewController::kTransitionDuration);
    pumpMainUntilIdle();
    return seen;
  };
  // One expectation serves both exits: nothing completes before the transition ends, and by then
  // root is on top with nothing presented.
  const std::vector<std::string> expected = {"before the transition ends", "completion: root on top"};

  auto pushed = std::make_shared<UIViewController>();
  navigation->pushViewController(pushed, false);
  pumpMainUntilIdle();
  EXPECT_EQ(leave(pushed), expected) << "pushed";
  EXPECT_EQ(navigation->viewControllers(), std::vector<Ref<UIViewController>>{root});

  auto presented = std::make_shared<UIViewController>();
  navigation->presentViewController(presented, false);
  pumpMainUntilIdle();
  EXPECT_EQ(leave(presented), expected) << "presented";
  EXPECT_EQ(navigation->presentedViewController(), nullptr);

  // Neither pushed nor presented, so there is no way back to take. Just the count is checked,
  // which leaves open whether the completion comes before or after the marker line.
  auto alone = std::make_shared<UIViewController>();
  std::vector<std::string> seen = leave(alone);
  EXPECT_EQ(seen.size(), 2u) << "neither: the completion still runs";
}

// UIKit has its own loadViewIfNeeded from iOS 9 on, so the two versions lie on either side of it.
// On both, a second call must keep the view that the first one loaded.
TEST_F(ZKViewControllerAdditionsTest, LoadingTheViewOnDemandOnEverySystem) {
  for (const char* version : {"8.4", "9.3"}) {
    ScopedDeviceProfile system(DeviceProfile{"test", "iPhone7,2", 0, 375, 667, 2, version});
    auto controller = std::make_shared<UIViewController>();
    zk_loadViewIfNeeded(*controller);
    EXPECT_TRUE(controller->isViewLoaded()) << version;
    const UIView* loaded = controller->view().get();
    zk_loadViewIfNeeded(*controller);
    EXPECT_EQ(controller->view().get(), loaded);
  }
}

}  // namespace
