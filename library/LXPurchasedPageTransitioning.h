#pragma once

#include <cstdint>

#include "library/LXPurchasedToolbar.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"

// A screen the purchased screen pushes over itself with its toolbar.
class LXPurchasedPushedScreen {
 public:
  virtual ~LXPurchasedPushedScreen() = default;
  virtual LXPurchasedToolbar& pushedToolbar() = 0;
};

// The pushed screen's toolbar starts where the purchased one stands, in its
// status and mode, and moves to its own place turning into the pushed
// status; the pop moves it back onto the purchased toolbar in that one's
// status. The purchased screen is never changed.
class LXPurchasedPageTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;

 protected:
  virtual uint64_t pushedStatus() const = 0;
  // The search field takes the keyboard once the push ends.
  virtual bool focusesSearchBarAfterPush() const { return false; }

 private:
  void animateForward();
  void animateInverse();
};

// A new forward T for a push, a new inverse T for a pop, else nullptr.
template <class T>
Ref<UIViewControllerAnimatedTransitioning> lx_purchasedPageTransitioning(UINavigationControllerOperation operation) {
  if (operation == UINavigationControllerOperationPush) return T::forwardTransitioning();
  if (operation == UINavigationControllerOperationPop) return T::inverseTransitioning();
  return nullptr;
}
