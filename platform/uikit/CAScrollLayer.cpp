/*
 * Scrolls by moving the origin of the bounds, with scrollToRect working out a target point and
 * leaving the axis check to scrollToPoint.
 */
#include "platform/uikit/CAScrollLayer.h"

#include <cmath>

#include "platform/uikit/MainThreadGuard.h"

void CAScrollLayer::scrollToPoint(CGPoint point) {
  requireMainThread("CAScrollLayer::scrollToPoint");
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  CGRect b = bounds();
  bool horizontal = scrollMode_ == kCAScrollBoth || scrollMode_ == kCAScrollHorizontally;
  bool vertical = scrollMode_ == kCAScrollBoth || scrollMode_ == kCAScrollVertically;
  if (horizontal) b.origin.x = point.x;
  if (vertical) b.origin.y = point.y;
  // With a mode that allows neither axis, the bounds are set again unchanged.
  setBounds(b);
}

void CAScrollLayer::scrollToRect(CGRect rect) {
  requireMainThread("CAScrollLayer::scrollToRect");
  CGRect b = bounds();
  // With origin 0 and extent 100, a span from 120 to 150 gives 50, and one from 20 to 60 stays at
  // 0. A span longer than the extent is aligned at its start.
  auto axis = [](double origin, double extent, double start, double length) {
    if (start < origin || length > extent) return start;
    if (start + length > origin + extent) return start + length - extent;
    return origin;
  };
  scrollToPoint({axis(b.origin.x, b.size.width, rect.origin.x, rect.size.width),
                 axis(b.origin.y, b.size.height, rect.origin.y, rect.size.height)});
}

Ref<CALayer> CAScrollLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CAScrollLayer>();
  copyPropertiesTo(*copy);
  copy->scrollMode_ = scrollMode_;
  return copy;
}
