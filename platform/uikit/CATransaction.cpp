/*
 * Keeps a stack of open transactions per thread, with their settings, and counts when each one's
 * completion is due. commit and the callbacks from retainCompletion release the same count, and
 * the last release posts the block to the main queue. The tree lock is separate and shared by all
 * threads.
 */
#include "platform/uikit/CATransaction.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"

namespace {

// The completion of one transaction: runs on the main queue once the commit
// happened and every animation counted in it has ended.
struct Completion {
  std::function<void()> block;
  int pending = 1;  // the commit itself

  // With two animations pending is 3: commit leaves 2, and the second animation to end reaches 0
  // and posts the block.
  static void release(const std::shared_ptr<Completion>& c) {
    if (--c->pending > 0 || !c->block) return;
    DispatchQueue::main()->async([block = std::move(c->block)] { block(); });
  }
};

struct Transaction {
  bool disableActions = false;
  double duration = 0.25;
  Ref<CAMediaTimingFunction> timingFunction;
  std::shared_ptr<Completion> completion = std::make_shared<Completion>();
};

std::vector<Transaction>& transactions() {
  thread_local std::vector<Transaction> stack;
  return stack;
}

Transaction& current() {
  // Just the setters come here; the getters fall back to defaults and leave the stack empty.
  if (transactions().empty()) transactions().emplace_back();  // an implicit one, closed by flush
  return transactions().back();
}

std::recursive_mutex& treeLock() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

void CATransaction::begin() { transactions().emplace_back(); }

void CATransaction::commit() {
  if (transactions().empty()) return;
  // The pointer is taken before the pop destroys the transaction; running animations may still
  // share it.
  std::shared_ptr<Completion> completion = transactions().back().completion;
  transactions().pop_back();
  Completion::release(completion);
}

// Commits the innermost first until this thread's stack is empty.
void CATransaction::flush() {
  while (!transactions().empty()) commit();
}

bool CATransaction::disableActions() { return !transactions().empty() && transactions().back().disableActions; }
void CATransaction::setDisableActions(bool disable) { current().disableActions = disable; }
double CATransaction::animationDuration() { return transactions().empty() ? 0.25 : transactions().back().duration; }
void CATransaction::setAnimationDuration(double duration) { current().duration = duration; }
Ref<CAMediaTimingFunction> CATransaction::animationTimingFunction() {
  return transactions().empty() ? nullptr : transactions().back().timingFunction;
}
void CATransaction::setAnimationTimingFunction(Ref<CAMediaTimingFunction> function) {
  current().timingFunction = std::move(function);
}
void CATransaction::setCompletionBlock(std::function<void()> block) { current().completion->block = std::move(block); }

void CATransaction::lock() { treeLock().lock(); }
void CATransaction::unlock() { treeLock().unlock(); }

std::function<void()> CATransaction::retainCompletion() {
  if (transactions().empty()) return [] {};
  std::shared_ptr<Completion> completion = transactions().back().completion;
  ++completion->pending;
  // Copies of the callback share one flag, so calling it twice releases once.
  return [completion, released = std::make_shared<bool>(false)] {
    if (*released) return;
    *released = true;
    Completion::release(completion);
  };
}
