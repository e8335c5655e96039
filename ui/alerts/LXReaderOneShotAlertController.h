#pragma once

#include <functional>
#include <vector>

#include "ui/alerts/LXReaderAlertController.h"

// An alert bar that owns itself: a class-wide set holds it from its
// presentation until its dismissal has finished, then lets it go on a later
// turn of the main queue. Nobody else needs to keep it.
class LXReaderOneShotAlertController : public LXReaderAlertController {
 public:
  using LXReaderAlertController::LXReaderAlertController;

  // Joins the set first (from another thread: synchronously on the main queue).
  void presentInViewController(const Ref<UIViewController>& controller, CGSize offset, bool animated,
                               Completion completion) override;
  // Once the fade finished: the completion, then the set lets go (queued).
  void dismissAnimated(bool animated, Completion completion) override;

  // The controllers now presented, in no order. Main thread.
  static std::vector<Ref<LXReaderOneShotAlertController>> oneShotAlertControllers();
  // Dark, without dismiss button, centred, leaving after 1.5 seconds or when tapped.
  static Ref<LXReaderOneShotAlertController> informationalOneShotAlertController();
  // Green, with dismiss button; a tap starts the fade and runs the block.
  static Ref<LXReaderOneShotAlertController> activityOneShotAlertControllerWithBlock(std::function<void()> block);
};

class _LXReaderInformationalOneShotAlertController : public LXReaderOneShotAlertController,
                                                     public LXReaderAlertControllerDelegate {
 public:
  using LXReaderOneShotAlertController::LXReaderOneShotAlertController;
  void readerAlertControllerDidClick(LXReaderAlertController& controller) override;

 protected:
  void setUp() override;
};

class _LXReaderActivityOneShotAlertController : public LXReaderOneShotAlertController,
                                                public LXReaderAlertControllerDelegate {
 public:
  using LXReaderOneShotAlertController::LXReaderOneShotAlertController;
  const std::function<void()>& activityBlock() const { return activityBlock_; }
  void setActivityBlock(std::function<void()> block) { activityBlock_ = std::move(block); }
  void readerAlertControllerDidClick(LXReaderAlertController& controller) override;

 protected:
  void setUp() override;

 private:
  std::function<void()> activityBlock_;
};
