/*
 * Lets touches on the page's bare background fall through, while touches on its subviews still
 * land.
 */
#include "reader/screen/LXReaderPageView.h"

LXReaderPageView::LXReaderPageView(std::string reuseIdentifier)
    : UIView(CGRectZero), reuseIdentifier_(std::move(reuseIdentifier)) {}

UIView* LXReaderPageView::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  return hit == this ? nullptr : hit;
}
