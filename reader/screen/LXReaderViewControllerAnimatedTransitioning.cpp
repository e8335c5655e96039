/*
 * Keeps a controller's transition type as a number stamped on its transitioning delegate, not on
 * the controller itself. Setting a type other than none builds the matching delegate, stamps it
 * and installs it; reading goes from the controller through the delegate to the stamp.
 */
#include "reader/screen/LXReaderViewControllerAnimatedTransitioning.h"

#include <optional>

#include "foundation/ZKFatal.h"
#include "reader/screen/LXReaderViewControllerAnimatedFadeTransitioning.h"
#include "reader/screen/LXReaderViewControllerAnimatedReaderTransitioning.h"
#include "ui/ZKSideTable.h"

namespace {

ZKSideTable<std::optional<uint64_t>>& typeStamps() {
  static ZKSideTable<std::optional<uint64_t>> stamps;
  return stamps;
}

}  // namespace

uint64_t _lx_reader_viewControllerAnimatedTransitioningType(const NSObject& object) {
  return typeStamps().read(object, kLXReaderNoTransitioningType,
                           [](const std::optional<uint64_t>& type) { return type.value_or(kLXReaderNoTransitioningType); });
}

void _lx_reader_setViewControllerAnimatedTransitioningType(NSObject& object, uint64_t type) {
  typeStamps().with(object, [type](std::optional<uint64_t>& stamp) { stamp = type; });
}

Ref<UIViewControllerTransitioningDelegate> _lx_reader_animatedTransitioningDelegate(const UIViewController& controller) {
  return controller.transitioningDelegate();
}

void _lx_reader_setAnimatedTransitioningDelegate(UIViewController& controller,
                                                 const Ref<UIViewControllerTransitioningDelegate>& delegate) {
  // UIKit's own property holds its delegate weakly, and the setter's local reference below ends
  // when that returns, so the delegate goes in through the retaining call.
  controller.setRetainedTransitioningDelegate(delegate);
}

uint64_t lx_reader_animatedTransitioningType(const UIViewController& controller) {
  Ref<UIViewControllerTransitioningDelegate> delegate = _lx_reader_animatedTransitioningDelegate(controller);
  // No delegate reads as none, while a delegate without a stamp, such as one set by other code,
  // reads as the no-type value.
  if (!delegate) return LXReaderViewControllerAnimatedTransitioningTypeNone;
  auto* object = dynamic_cast<const NSObject*>(delegate.get());
  return object ? _lx_reader_viewControllerAnimatedTransitioningType(*object) : kLXReaderNoTransitioningType;
}

void lx_reader_setAnimatedTransitioningType(UIViewController& controller, uint64_t type) {
  // Keeps a matching delegate in place instead of building another. It also lets the no-type value
  // pass quietly when the current delegate has no stamp; otherwise that value is fatal below.
  if (type == lx_reader_animatedTransitioningType(controller)) return;
  Ref<UIViewControllerTransitioningDelegate> delegate;
  switch (type) {
    case LXReaderViewControllerAnimatedTransitioningTypeNone:
      _lx_reader_setAnimatedTransitioningDelegate(controller, nullptr);
      return;
    case LXReaderViewControllerAnimatedTransitioningTypeFade:
      delegate = ZKAnimatedTransitioning::transitioningDelegate<LXReaderViewControllerAnimatedFadeTransitioning>();
      break;
    case LXReaderViewControllerAnimatedTransitioningTypeReader:
      delegate = ZKAnimatedTransitioning::transitioningDelegate<LXReaderViewControllerAnimatedReaderTransitioning>();
      break;
    case kLXReaderNoTransitioningType:
      ZKFatal("Unexpected transitioning type %lu.", static_cast<unsigned long>(type));
    default:
      ZKFatal("Unrecognized transitioning type %lu.", static_cast<unsigned long>(type));
  }
  // Stamped before it is installed, so the controller never shows this delegate without its type.
  _lx_reader_setViewControllerAnimatedTransitioningType(dynamic_cast<NSObject&>(*delegate), type);
  _lx_reader_setAnimatedTransitioningDelegate(controller, delegate);
}
