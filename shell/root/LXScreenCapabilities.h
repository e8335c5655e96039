#pragma once

#include "platform/uikit/UINavigationController.h"

// What the root container asks of the screens of other layers. A screen that
// has the capability implements the interface; the root looks for it with a
// dynamic_cast.

// The tab roots (store home, shelf, Mine): scrolls the content to its top
// when the selected tab is tapped again.
class LXScrollsToTop {
 public:
  virtual ~LXScrollsToTop() = default;
  virtual void lx_scrollToTop() = 0;
};

// Screens with their own push and pop animation and pop-gesture answer (the
// store search, the purchased edit and search screens).
class LXNavigationTransitionProviding {
 public:
  virtual ~LXNavigationTransitionProviding() = default;
  // nullptr keeps the platform's slide.
  virtual Ref<UIViewControllerAnimatedTransitioning> lx_navigationControllerAnimationController(
      UINavigationController& navigation, UINavigationControllerOperation operation, UIViewController& from,
      UIViewController& to) = 0;
  virtual bool lx_interactivePopGestureRecognizerShouldBegin() { return true; }
};

// Screens that live only in a navigation stack, whose ways back pop them (the
// coupon redemption screen): asked to present one, the root pushes it on the
// selected tab instead, as a presented one would have no way back.
class LXLivesInNavigationStack {
 public:
  virtual ~LXLivesInNavigationStack() = default;
};

// Screens that stand for the same thing as another (a works profile of the
// same works): pushing one over its equal pushes nothing.
class LXViewControllerEquality {
 public:
  virtual ~LXViewControllerEquality() = default;
  virtual bool lx_isEqualToViewController(const UIViewController& other) const = 0;
};

// The sign-in and sign-up screens presented over the welcome screen; leaving
// welcome mode closes them.
class LXWelcomeAccountScreen {
 public:
  virtual ~LXWelcomeAccountScreen() = default;
};
