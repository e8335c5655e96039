#include "ui/widgets/LXScrollableToolbarController.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets/ZKDeviceClassValue.h"

LXScrollableToolbarController::LXScrollableToolbarController(const Ref<UIScrollView>& scrollView,
                                                             const Ref<UIView>& toolbar, CGRect topFrame,
                                                             CGRect bottomFrame, double transformY)
    : scrollView_(scrollView), toolbar_(toolbar), midY_(transformY), bottomRect_(bottomFrame), topRect_(topFrame) {}

LXScrollableToolbarTransformBlock LXScrollableToolbarController::transformBlockWithType(uint64_t type) {
  if (type > 1) return nullptr;
  const bool bothEdges = type == 1;
  return [bothEdges](double distance, CGRect start, CGRect end) {
    const double dx = CGRectGetMinX(end) - CGRectGetMinX(start);
    const double t = std::max(dx - distance, 0.0);
    // A quarter circle: quick at first, all of dx once the distance reaches it.
    const double off = zk_floorToPixel(std::sqrt(dx * dx - t * t));
    CGRect frame = start;
    frame.origin.x = start.origin.x + off;
    frame.origin.y = start.origin.y - distance;
    frame.size.width = start.size.width - (bothEdges ? 2 * off : off);
    return frame;
  };
}

void LXScrollableToolbarController::updateToolbarFrame() {
  Ref<UIScrollView> scrollView = scrollView_.lock();
  Ref<UIView> toolbar = toolbar_.lock();
  if (!scrollView || !toolbar) return;
  const double y = zk_floorToPixel(initialY_ - scrollView->contentInset().top - scrollView->contentOffset().y);
  CGRect frame;
  if (y >= CGRectGetMinY(bottomRect_)) {
    frame = bottomRect_;
  } else if (y <= CGRectGetMinY(topRect_)) {
    frame = topRect_;
  } else if (y >= midY_) {
    frame = bottomRect_;
    frame.origin.y = y;
  } else if (!transformBlock_) {
    frame = topRect_;
    frame.origin.y = y;
  } else {
    CGRect start = bottomRect_;
    start.origin.y = midY_;
    frame = transformBlock_(midY_ - y, start, topRect_);
    frame.origin.y = y;
  }
  toolbar->setFrame(frame);
  if (Ref<LXScrollableToolbarControllerDelegate> delegate = delegate_.lock())
    delegate->scrollableToolbarControllerDidChangeToolbarFrame(*this, frame);
}

void LXScrollableToolbarController::stabilizeToolbarFrame() {
  Ref<UIScrollView> scrollView = scrollView_.lock();
  if (!scrollView) return;
  const double top = scrollView->contentInset().top;
  const double y = initialY_ - top - scrollView->contentOffset().y;
  const double topY = CGRectGetMinY(topRect_);
  if (!(y > topY && y < midY_)) return;
  const double target = y >= (topY + midY_) / 2 ? midY_ : topY;
  scrollView->setContentOffset({0, (initialY_ - top) - target}, true);
}
