#pragma once

#include <cstdint>
#include <limits>

#include "platform/uikit/UIViewController.h"

// How a view controller is presented and dismissed.
enum LXReaderViewControllerAnimatedTransitioningType : uint64_t {
  LXReaderViewControllerAnimatedTransitioningTypeNone = 0,
  LXReaderViewControllerAnimatedTransitioningTypeFade = 1,
  LXReaderViewControllerAnimatedTransitioningTypeReader = 2,
};

// All-ones: a transitioning delegate that carries no type.
inline constexpr uint64_t kLXReaderNoTransitioningType = std::numeric_limits<uint64_t>::max();

// The type of the controller's transitioning delegate: 0 without one, the
// type stamped on it otherwise (all-ones when it was set by other means).
uint64_t lx_reader_animatedTransitioningType(const UIViewController& controller);
// Installs a new delegate of the type's animations (1 fade, 2 reader) that
// lives as long as the controller; 0 removes it; the current type changes
// nothing. Other types stop the process.
void lx_reader_setAnimatedTransitioningType(UIViewController& controller, uint64_t type);

// The controller's transitioning delegate; setting one keeps it alive with the controller.
Ref<UIViewControllerTransitioningDelegate> _lx_reader_animatedTransitioningDelegate(const UIViewController& controller);
void _lx_reader_setAnimatedTransitioningDelegate(UIViewController& controller,
                                                 const Ref<UIViewControllerTransitioningDelegate>& delegate);
// The type stamped on an object, all-ones when none.
uint64_t _lx_reader_viewControllerAnimatedTransitioningType(const NSObject& object);
void _lx_reader_setViewControllerAnimatedTransitioningType(NSObject& object, uint64_t type);
