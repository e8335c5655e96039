/*
 * Keeps presented alert bars alive without an outside owner and sets up two ready-made kinds of
 * them. Presenting puts a strong reference into the shared set and then hands over to the base
 * class; dismissing gives the base class a wrapped completion that ends by queuing the removal.
 * Both kinds act as their own delegate, so a tap comes back to the controller, which starts its
 * own dismissal.
 */
#include "ui/alerts/LXReaderOneShotAlertController.h"

#include <unordered_set>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"

namespace {

// The presented one-shot controllers; touched on the main thread only.
std::unordered_set<Ref<LXReaderOneShotAlertController>>& presented() {
  // Allocated once and not deleted, so no destructor releases controllers at process exit.
  static auto* set = new std::unordered_set<Ref<LXReaderOneShotAlertController>>();
  return *set;
}

}  // namespace

void LXReaderOneShotAlertController::presentInViewController(const Ref<UIViewController>& controller, CGSize offset,
                                                             bool animated, Completion completion) {
  Ref<LXReaderOneShotAlertController> self = selfAs<LXReaderOneShotAlertController>();
  if (isMainThread()) {
    presented().insert(self);
  } else {
    // Only off the main thread: a sync from the main thread onto its own queue would deadlock. The
    // reference capture holds because sync returns after the block has run.
    DispatchQueue::main()->sync([&] { presented().insert(self); });
  }
  LXReaderAlertController::presentInViewController(controller, offset, animated, std::move(completion));
}

void LXReaderOneShotAlertController::dismissAnimated(bool animated, Completion completion) {
  Ref<LXReaderOneShotAlertController> self = selfAs<LXReaderOneShotAlertController>();
  LXReaderAlertController::dismissAnimated(animated, [self, completion = std::move(completion)] {
    if (completion) completion();
    // Queued, so that the set's reference is not dropped while the base class is still running
    // this completion.
    DispatchQueue::main()->async([self] { presented().erase(self); });
  });
}

std::vector<Ref<LXReaderOneShotAlertController>> LXReaderOneShotAlertController::oneShotAlertControllers() {
  // A copy, so a caller can dismiss bars while looping over it even if the set changes.
  return {presented().begin(), presented().end()};
}

Ref<LXReaderOneShotAlertController> LXReaderOneShotAlertController::informationalOneShotAlertController() {
  return make<_LXReaderInformationalOneShotAlertController>();
}

Ref<LXReaderOneShotAlertController> LXReaderOneShotAlertController::activityOneShotAlertControllerWithBlock(
    std::function<void()> block) {
  Ref<_LXReaderActivityOneShotAlertController> controller = make<_LXReaderActivityOneShotAlertController>();
  controller->setActivityBlock(std::move(block));
  return controller;
}

void _LXReaderInformationalOneShotAlertController::setUp() {
  LXReaderOneShotAlertController::setUp();
  setStyle(LXReaderAlertControllerStyleDark);
  setShowsDismissButton(false);
  setAutomaticDismissalTimerEnabled(true);
  setTitleTextAlignment(NSTextAlignmentCenter);
  setDelegate(selfAs<_LXReaderInformationalOneShotAlertController>());
}

void _LXReaderInformationalOneShotAlertController::readerAlertControllerDidClick(LXReaderAlertController&) {
  dismissAnimated(true, nullptr);
}

void _LXReaderActivityOneShotAlertController::setUp() {
  LXReaderOneShotAlertController::setUp();
  setStyle(LXReaderAlertControllerStyleGreen);
  setShowsDismissButton(true);
  setAutomaticDismissalTimerEnabled(false);
  setDelegate(selfAs<_LXReaderActivityOneShotAlertController>());
}

void _LXReaderActivityOneShotAlertController::readerAlertControllerDidClick(LXReaderAlertController&) {
  dismissAnimated(true, nullptr);
  // The local copy keeps the block alive while it runs, even if it replaces activityBlock_.
  if (std::function<void()> block = activityBlock_) block();
}
