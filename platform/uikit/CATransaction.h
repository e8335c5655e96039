#pragma once

#include <functional>

#include "platform/uikit/CAMediaTimingFunction.h"

// Groups layer changes. Layers never animate on their own here, so a
// transaction carries only settings read by explicit animations and a
// completion that runs once every animation added inside it has ended (at the
// next main turn when there were none, never inside commit). `lock` guards
// layer trees that other threads touch; it is recursive and the renderer holds
// it while it draws.
class CATransaction {
 public:
  static void begin();
  static void commit();
  // Runs pending completions of implicit outer transactions; nothing else to flush here.
  static void flush();

  static bool disableActions();
  static void setDisableActions(bool disable);
  static double animationDuration();  // 0.25 unless set
  static void setAnimationDuration(double duration);
  static Ref<CAMediaTimingFunction> animationTimingFunction();
  static void setAnimationTimingFunction(Ref<CAMediaTimingFunction> function);
  static void setCompletionBlock(std::function<void()> block);

  static void lock();
  static void unlock();

  // For the kit: counts an animation added inside the innermost open
  // transaction; the returned callback is to be called once when it ends.
  static std::function<void()> retainCompletion();
};

// Holds the transaction lock for a scope.
class CATransactionLock {
 public:
  CATransactionLock() { CATransaction::lock(); }
  ~CATransactionLock() { CATransaction::unlock(); }
  CATransactionLock(const CATransactionLock&) = delete;
  CATransactionLock& operator=(const CATransactionLock&) = delete;
};
