/*
 * Runs view controller transitions through a small animator subclass and checks what it is given
 * and what comes back: its mode and duration, the views it sees, and whether it ends completed or
 * cancelled. Some tests call animateTransition by hand on a context they build; another presents
 * and dismisses through a real window, where the main queue has to be pumped before the outcome
 * can be seen. What the animator does is written as lines of text, whose order is then compared.
 */
#include "ui/controllers/ZKAnimatedTransitioning.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Fade writes through this pointer without a null check, so a test that runs a transition first
// points it at a vector of its own and clears it before that vector goes out of scope.
std::vector<std::string>* transitionJournal = nullptr;

// Slides the coming view in at once and records what the base gave it.
class Fade : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override {
    transitionJournal->push_back(std::string(mode() == ZKAnimatedTransitioningModeForward ? "forward" : "inverse") +
                       (isInitiallyInteractive() ? " interactive" : "") + " animate");
    sawContainer = containerView() != nullptr;
    // True only if fromView() hands out the controller's own view; a context that carries some
    // other view makes it false.
    sawFromView = fromView() == fromViewController()->view();
    if (mode() == ZKAnimatedTransitioningModeForward) {
      Ref<UIView> to = toView();
      to->setFrame(finalFrameForViewController(toViewController().get()));
      containerView()->addSubview(to);
    } else {
      fromView()->removeFromSuperview();
    }
    // Ends the transition in the same call, as nothing is left running. A cancelled context is
    // told NO by this same call, so no branch is needed here.
    completeTransition();
  }
  void animationDidStop(bool completed) override {
    transitionJournal->push_back(std::string("did stop ") + (completed ? "YES" : "NO"));
  }
  bool sawContainer = false;
  bool sawFromView = false;
};

TEST(ZKAnimatedTransitioningTest, NewInstancesStartIdleWithTheirMode) {
  Ref<Fade> forward = ZKAnimatedTransitioning::forwardTransitioning<Fade>();
  Ref<Fade> inverse = ZKAnimatedTransitioning::inverseTransitioning<Fade>();
  EXPECT_EQ(forward->mode(), ZKAnimatedTransitioningModeForward);
  EXPECT_EQ(inverse->mode(), ZKAnimatedTransitioningModeInverse);
  EXPECT_EQ(forward->duration(), 0.25);
  EXPECT_FALSE(forward->isInitiallyInteractive());
  forward->setDuration(0.4);
  // The duration comes from the animator's own property, so a context without controllers is
  // enough.
  auto context = std::make_shared<UIViewControllerContextTransitioning>(UIView::create(), nullptr, nullptr, true, false);
  EXPECT_EQ(forward->transitionDuration(*context), 0.4);
}

TEST(ZKAnimatedTransitioningTest, TheDelegateAnimatesPresentationAndDismissalWithFreshInstances) {
  std::vector<std::string> lines;
  transitionJournal = &lines;
  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  pumpMainUntilIdle();

  Ref<UIViewControllerTransitioningDelegate> delegate = ZKAnimatedTransitioning::transitioningDelegate<Fade>();
  // Root fills all three roles, since only the identity of the results counts. Both results are
  // held together, so a new object cannot pass for the old one by reusing its address.
  auto first = delegate->animationControllerForPresentedController(*root, *root, *root);
  auto second = delegate->animationControllerForPresentedController(*root, *root, *root);
  EXPECT_NE(first, second);
  // With no interaction controller the presentation runs straight through, which is why no journal
  // line below says "interactive".
  EXPECT_EQ(delegate->interactionControllerForPresentation(*first), nullptr);

  auto sheet = std::make_shared<UIViewController>();
  // Style and delegate have to be in place before the presentation starts, as that is when the
  // delegate is asked for an animator.
  sheet->setModalPresentationStyle(UIModalPresentationCustom);
  sheet->setTransitioningDelegate(delegate);
  root->presentViewController(sheet, true);
  pumpMainUntilIdle();
  EXPECT_TRUE(sheet->view()->window());
  root->dismissViewControllerAnimated(true);
  pumpMainUntilIdle();
  EXPECT_FALSE(sheet->view()->window());
  // One "did stop" follows each "animate", and the dismissal got the inverse mode without the test
  // choosing it.
  EXPECT_EQ(lines, (std::vector<std::string>{"forward animate", "did stop YES", "inverse animate", "did stop YES"}));
  transitionJournal = nullptr;
}

TEST(ZKAnimatedTransitioningTest, ViewsComeFromTheContextFromEightOnElseFromTheControllers) {
  std::vector<std::string> lines;
  transitionJournal = &lines;
  auto from = std::make_shared<UIViewController>();
  auto to = std::make_shared<UIViewController>();
  Ref<UIView> container = UIView::create();
  // The two versions lie on either side of 8, where the source of the views changes.
  for (const char* version : {"7.1", "9.3"}) {
    SCOPED_TRACE(version);
    ScopedDeviceProfile profile(DeviceProfile{"test", "iPhone7,2", 0, 375, 667, 2, version});
    auto context = std::make_shared<UIViewControllerContextTransitioning>(container, from, to, true, true);
    // Differs from from->view(), so the sources can be told apart: at 7.1 the animator passes it
    // over for the controller's view, at 9.3 it gets this one.
    Ref<UIView> stand = UIView::create();
    context->setViews(stand, to->view());
    Ref<Fade> fade = ZKAnimatedTransitioning::forwardTransitioning<Fade>();
    fade->animateTransition(*context);
    EXPECT_TRUE(fade->sawContainer);
    EXPECT_EQ(fade->sawFromView, std::string(version) == "7.1");
    // Called by hand here. Afterwards the interactive flag reads false, although the context was
    // interactive.
    fade->animationEnded(true);
    EXPECT_FALSE(fade->isInitiallyInteractive());
  }
  EXPECT_EQ(lines.front(), "forward interactive animate");
  transitionJournal = nullptr;
}

TEST(ZKAnimatedTransitioningTest, ACancelledTransitionCompletesWithNo) {
  std::vector<std::string> lines;
  transitionJournal = &lines;
  auto from = std::make_shared<UIViewController>();
  auto to = std::make_shared<UIViewController>();
  for (bool cancel : {false, true}) {
    auto context = std::make_shared<UIViewControllerContextTransitioning>(UIView::create(), from, to, true, true);
    // Empty means that the handler has not run, which a plain bool could not tell from a NO.
    std::optional<bool> completed;
    context->setCompletionHandler([&](bool didComplete) { completed = didComplete; });
    // Comes before animateTransition, because Fade completes at once and the cancelled state must
    // already be there to be reported.
    if (cancel) context->cancelInteractiveTransition();
    Ref<Fade> fade = ZKAnimatedTransitioning::inverseTransitioning<Fade>();
    fade->animateTransition(*context);
    EXPECT_TRUE(fade->isInitiallyInteractive());
    EXPECT_EQ(fade->isTransitionCancelled(), cancel);
    // Has to stay inside the loop body, as the handler writes to a local of this turn.
    pumpMainUntilIdle();
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(*completed, !cancel);
  }
  transitionJournal = nullptr;
}

TEST(ZKAnimatedTransitioningDeathTest, AccessorsOutsideATransitionStop) {
  Ref<Fade> fade = ZKAnimatedTransitioning::forwardTransitioning<Fade>();
  // The expected text is a regular expression, hence the escaped full stop. The statement runs in
  // a child process, so the same object can serve the next check.
  EXPECT_DEATH(fade->containerView(), "!!! ZKFatal: ZKAnimatedTransitioning::containerView called outside a transition\\.");
  EXPECT_DEATH(fade->completeTransition(), "completeTransition called outside a transition");
}

}  // namespace
