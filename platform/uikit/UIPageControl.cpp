/*
 * Draws a centred row of page dots and turns a tap into a step of one page. Everything rests on a
 * page count and a current index that the setters keep in range, so drawing and tracking use them
 * unchecked. sizeForNumberOfPages gives the row's width to layout, drawing and hit testing alike,
 * which keeps taps lined up with the dots on screen.
 */
#include "platform/uikit/UIPageControl.h"

#include <algorithm>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGraphics.h"

UIPageControl::UIPageControl(CGRect frame) : UIControl(frame) { setOpaque(false); }

void UIPageControl::setNumberOfPages(int64_t pages) {
  requireMainThread("UIPageControl::setNumberOfPages");
  pages_ = std::max<int64_t>(0, pages);
  // Shrinking the count pulls the current page back: at page 4 of 5, a count of 3 gives page 2.
  // The inner max keeps the upper bound at 0 for an empty control, because std::clamp needs low <=
  // high.
  current_ = std::clamp<int64_t>(current_, 0, std::max<int64_t>(0, pages_ - 1));
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UIPageControl::setCurrentPage(int64_t page) {
  requireMainThread("UIPageControl::setCurrentPage");
  current_ = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, pages_ - 1));
  setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
  requireMainThread("UIPageControl::setHidesForSinglePage");
  hidesForSinglePage_ = hides;
  setNeedsDisplay();
}

Ref<UIColor> UIPageControl::pageIndicatorTintColor() const {
  static Ref<UIColor> dim = UIColor::colorWithWhite(1, 0.35);
  // Setting a null tint brings this shared default back.
  return pageTint_ ? pageTint_ : dim;
}

void UIPageControl::setPageIndicatorTintColor(Ref<UIColor> color) {
  requireMainThread("UIPageControl::setPageIndicatorTintColor");
  noteAppearancePropertySet("pageIndicatorTintColor");
  pageTint_ = std::move(color);
  setNeedsDisplay();
}

Ref<UIColor> UIPageControl::currentPageIndicatorTintColor() const {
  return currentPageTint_ ? currentPageTint_ : UIColor::whiteColor();
}

void UIPageControl::setCurrentPageIndicatorTintColor(Ref<UIColor> color) {
  requireMainThread("UIPageControl::setCurrentPageIndicatorTintColor");
  noteAppearancePropertySet("currentPageIndicatorTintColor");
  currentPageTint_ = std::move(color);
  setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(int64_t pages) const {
  // The last dot needs no gap after it: 3 pages take 2 * 16 + 7 = 39 points. With no pages the
  // width is 0 but the height stays.
  return {pages > 0 ? double(pages - 1) * kDotPitch + kDotDiameter : 0, kHeight};
}

void UIPageControl::endTrackingWithTouch(UITouch* touch, UIEvent*) {
  requireMainThread("UIPageControl::endTrackingWithTouch");
  if (!touch || !isTouchInside() || pages_ < 2) return;
  CGRect b = bounds();
  double dotsStart = b.origin.x + (b.size.width - sizeForNumberOfPages(pages_).width) / 2;
  // Centre of the current dot. In a width of 100 with 3 pages the row starts at 30.5, so page 1 is
  // centred on 30.5 + 16 + 3.5 = 50, and a tap at 70 goes to page 2.
  double currentX = dotsStart + double(current_) * kDotPitch + kDotDiameter / 2;
  int64_t before = current_;
  setCurrentPage(current_ + (touch->locationInView(this).x > currentX ? 1 : -1));
  // The setter clamps, so a tap beyond the first or last page changes nothing and sends no event.
  if (current_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
  CGRect b = bounds();
  double x = b.origin.x + (b.size.width - sizeForNumberOfPages(pages_).width) / 2;
  double y = b.origin.y + (b.size.height - kDotDiameter) / 2;
  // Thousands of pages would draw dots far outside the bounds: only the visible ones.
  int64_t first = std::max<int64_t>(0, int64_t((b.origin.x - x) / kDotPitch) - 1);
  // The extra dot at either end makes up for truncation and for dots cut by the edge. With 1000
  // pages in a width of 100, x is -7945.5 and only dots 495 to 503 are drawn.
  int64_t last = std::min<int64_t>(pages_ - 1, int64_t((b.origin.x + b.size.width - x) / kDotPitch) + 1);
  for (int64_t i = first; i <= last; ++i) {
    context->setFillColor(i == current_ ? currentPageIndicatorTintColor()->CGColor() : pageIndicatorTintColor()->CGColor());
    context->fillEllipseInRect({{x + double(i) * kDotPitch, y}, {kDotDiameter, kDotDiameter}});
  }
}
