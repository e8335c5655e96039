/*
 * Exercises trees of progress objects, in which a parent sets aside some of its units for a child
 * and is credited with them when that child finishes. Children join either by being created while
 * a parent is current on the thread, or by naming the parent and the pending units. Fractions
 * travel up the tree, while cancelling, pausing and resuming travel down. A recorder attached as a
 * key-value observer collects announced values, so tests can compare the notifications as well as
 * the end state.
 */
#include "platform/foundation/NSProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the new values of one observed key.
class ValueRecorder : public NSObject {
 public:
  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord& change, void*) override {
    // In the many-thread test several workers update children of the observed root, so the vector
    // is guarded, and values() returns a copy made under the same lock.
    std::lock_guard lock(mutex_);
    values_.push_back(change.newValue);
  }
  std::vector<Value> values() {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::vector<Value> values_;
};

TEST(NSProgress, PendingUnitsAndFractionThroughTwoLevels) {
  auto root = NSProgress::progressWithTotalUnitCount(10);
  auto recorder = std::make_shared<ValueRecorder>();
  root->addObserver(recorder.get(), "fractionCompleted", NSKeyValueObservingOptionNew, nullptr);

  root->becomeCurrentWithPendingUnitCount(4);
  auto child = NSProgress::progressWithTotalUnitCount(2);
  auto unrelated = NSProgress::progressWithTotalUnitCount(5);  // only the first becomes the child
  root->resignCurrent();
  // One of the child's 2 units now stands for the grandchild, and the child itself stands for 4 of
  // the root's 10.
  child->becomeCurrentWithPendingUnitCount(1);
  auto grandchild = NSProgress::progressWithTotalUnitCount(4);
  child->resignCurrent();

  // The grandchild is half done: 0.5 of 1 unit in 2 makes 0.25 of the child, and 0.25 of 4 units
  // in 10 makes 0.1 of the root.
  grandchild->setCompletedUnitCount(2);
  EXPECT_DOUBLE_EQ(child->fractionCompleted(), 0.25);
  EXPECT_DOUBLE_EQ(root->fractionCompleted(), 0.1);

  grandchild->setCompletedUnitCount(4);  // finishes: its unit is credited to the child
  EXPECT_EQ(child->completedUnitCount(), 1);
  EXPECT_DOUBLE_EQ(root->fractionCompleted(), 0.2);

  // The count is absolute, so 2 replaces the 1 unit credited by the grandchild instead of adding
  // to it.
  child->setCompletedUnitCount(2);  // finishes: its 4 units go to the root
  EXPECT_EQ(root->completedUnitCount(), 4);
  EXPECT_DOUBLE_EQ(root->fractionCompleted(), 0.4);

  unrelated->setCompletedUnitCount(5);
  EXPECT_EQ(root->completedUnitCount(), 4);

  // A step that makes no progress of its own completes its units at resignCurrent.
  root->becomeCurrentWithPendingUnitCount(6);
  root->resignCurrent();
  EXPECT_EQ(root->completedUnitCount(), 10);
  EXPECT_TRUE(root->isFinished());

  // Attaching the child and the grandchild is announced too.
  std::vector<Value> expected{0.0, 0.0, 0.1, 0.2, 0.4, 1.0};
  // The two leading zeros are the attachments. Each later change appears once, even when a child
  // finishes and its share moves from a partial fraction into the parent's completed units.
  EXPECT_EQ(recorder->values(), expected);
}

TEST(NSProgress, CancellingTheRootCancelsEveryDescendant) {
  auto root = NSProgress::discreteProgressWithTotalUnitCount(2);
  auto child = NSProgress::progressWithTotalUnitCount(10, root, 1);
  auto grandchild = NSProgress::progressWithTotalUnitCount(10, child, 10);
  std::vector<std::string> handled;
  root->setCancellationHandler([&] { handled.push_back("root"); });
  grandchild->setCancellationHandler([&] { handled.push_back("grandchild"); });
  auto recorder = std::make_shared<ValueRecorder>();
  grandchild->addObserver(recorder.get(), "cancelled", NSKeyValueObservingOptionNew, nullptr);

  root->cancel();
  EXPECT_TRUE(root->isCancelled());
  EXPECT_TRUE(child->isCancelled());
  EXPECT_TRUE(grandchild->isCancelled());
  // Cancellation runs the handlers from the root downwards, and this order is part of what is
  // checked.
  EXPECT_EQ(handled, (std::vector<std::string>{"root", "grandchild"}));
  EXPECT_EQ(recorder->values(), (std::vector<Value>{true}));

  root->cancel();  // once is enough
  EXPECT_EQ(handled.size(), 2u);

  // Zero pending units still attach the child, so it takes on the cancelled state without adding
  // to its parent's work.
  auto late = NSProgress::progressWithTotalUnitCount(1, child, 0);
  EXPECT_TRUE(late->isCancelled()) << "a child added to a cancelled tree is cancelled";
  bool lateHandled = false;
  late->setCancellationHandler([&] { lateHandled = true; });
  EXPECT_TRUE(lateHandled) << "a handler set after cancellation runs at once";
}

TEST(NSProgress, PauseAndResumeReachChildren) {
  auto root = NSProgress::discreteProgressWithTotalUnitCount(1);
  // The test marks the root alone as pausable, yet the child's handlers run too.
  root->setPausable(true);
  auto child = NSProgress::progressWithTotalUnitCount(1, root, 1);
  std::vector<std::string> events;
  child->setPausingHandler([&] { events.push_back("paused"); });
  child->setResumingHandler([&] { events.push_back("resumed"); });
  root->pause();
  EXPECT_TRUE(child->isPaused());
  root->resume();
  EXPECT_FALSE(child->isPaused());
  EXPECT_EQ(events, (std::vector<std::string>{"paused", "resumed"}));
}

// A negative count on either side, or two zeros, makes the progress indeterminate, with fraction
// 0. Otherwise it is finished once completed reaches total, and the fraction is not capped: 6 of 4
// gives 1.5.
TEST(NSProgress, CountsDecideIndeterminateFinishedAndFraction) {
  struct Case {
    int64_t total, completed;
    bool indeterminate, finished;
    double fraction;
  } cases[] = {
      {-1, 0, true, false, 0.0},  // unknown amount of work
      {0, 0, true, false, 0.0},   // nothing set yet
      {4, -1, true, false, 0.0},
      {4, 0, false, false, 0.0},
      {4, 1, false, false, 0.25},
      {4, 4, false, true, 1.0},
      {4, 6, false, true, 1.5},  // overshooting is reported as it is
  };
  for (const Case& c : cases) {
    auto p = NSProgress::discreteProgressWithTotalUnitCount(c.total);
    p->setCompletedUnitCount(c.completed);
    SCOPED_TRACE(std::to_string(c.completed) + " of " + std::to_string(c.total));
    EXPECT_EQ(p->isIndeterminate(), c.indeterminate);
    EXPECT_EQ(p->isFinished(), c.finished);
    EXPECT_DOUBLE_EQ(p->fractionCompleted(), c.fraction);
  }
}

TEST(NSProgress, IndeterminateIsObservableThroughTheCounts) {
  auto p = NSProgress::discreteProgressWithTotalUnitCount(-1);
  auto recorder = std::make_shared<ValueRecorder>();
  // The Initial option delivers the present value during registration, which accounts for the
  // first true. The false follows from changing the total, as nothing sets "indeterminate"
  // directly.
  p->addObserver(recorder.get(), "indeterminate", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial,
                 nullptr);
  p->setTotalUnitCount(100);
  EXPECT_EQ(recorder->values(), (std::vector<Value>{true, false}));
  EXPECT_EQ(p->localizedDescription(), "0% completed");
  p->setCompletedUnitCount(42);
  EXPECT_EQ(p->localizedDescription(), "42% completed");
  p->setUserInfoObject(7u, "LXDownloadProgressWorksIDUserInfoKey");
  EXPECT_EQ(p->userInfo()["LXDownloadProgressWorksIDUserInfoKey"], Value(7));
}

TEST(NSProgress, CurrentProgressNestsPerThread) {
  auto outer = NSProgress::discreteProgressWithTotalUnitCount(1);
  auto inner = NSProgress::discreteProgressWithTotalUnitCount(1);
  EXPECT_EQ(NSProgress::currentProgress(), nullptr);
  outer->becomeCurrentWithPendingUnitCount(1);
  inner->becomeCurrentWithPendingUnitCount(0);
  std::thread([] { EXPECT_EQ(NSProgress::currentProgress(), nullptr); }).join();
  EXPECT_EQ(NSProgress::currentProgress(), inner);
  outer->resignCurrent();  // not the innermost: ignored
  EXPECT_EQ(NSProgress::currentProgress(), inner);
  inner->resignCurrent();
  outer->resignCurrent();
  EXPECT_EQ(NSProgress::currentProgress(), nullptr);
  // Resigning completed the one pending unit, since no child had been created under the outer
  // progress.
  EXPECT_TRUE(outer->isFinished());

  // A private progress made current shields the caller's progress.
  outer->setCompletedUnitCount(0);
  outer->becomeCurrentWithPendingUnitCount(1);
  auto shield = NSProgress::create();
  shield->becomeCurrentWithPendingUnitCount(0);
  // The new progress attaches to the shield, which is innermost, so finishing it leaves the outer
  // count at 0.
  auto work = NSProgress::progressWithTotalUnitCount(1);
  work->setCompletedUnitCount(1);
  shield->resignCurrent();
  EXPECT_EQ(outer->completedUnitCount(), 0);
  // Balances the earlier call, so this thread has no current progress left when the next test
  // creates its own.
  outer->resignCurrent();
}

TEST(NSProgress, ChildrenUpdatedOnManyThreads) {
  auto root = NSProgress::discreteProgressWithTotalUnitCount(4);
  auto recorder = std::make_shared<ValueRecorder>();
  root->addObserver(recorder.get(), "fractionCompleted", NSKeyValueObservingOptionNew, nullptr);
  std::vector<Ref<NSProgress>> children;
  for (int i = 0; i < 4; ++i) children.push_back(NSProgress::progressWithTotalUnitCount(100, root, 1));
  std::vector<std::thread> threads;
  for (auto& child : children) {
    // Capturing by value gives each thread its own reference to its child.
    threads.emplace_back([child] {
      for (int i = 1; i <= 100; ++i) child->setCompletedUnitCount(i);
    });
  }
  // Reads the fraction while the workers change it, so reading and updating overlap.
  threads.emplace_back([&] {
    for (int i = 0; i < 200; ++i) (void)root->fractionCompleted();
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(root->completedUnitCount(), 4);
  EXPECT_DOUBLE_EQ(root->fractionCompleted(), 1.0);
  EXPECT_EQ(recorder->values().size(), 4u + 400u) << "each child's attachment and each of its steps";
  auto values = recorder->values();
  // The search covers the whole list instead of checking the last entry, because threads may
  // deliver their notifications in a different order from their updates.
  EXPECT_NE(std::find(values.begin(), values.end(), Value(1.0)), values.end());
}

}  // namespace
