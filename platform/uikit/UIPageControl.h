#pragma once

#include "platform/uikit/UIControl.h"

// A row of dots, one per page, the current one brighter. A tap right of the
// current dot moves one page on, left of it one page back, and sends value-changed.
class UIPageControl : public UIControl {
 public:
  static constexpr double kDotDiameter = 7;
  static constexpr double kDotPitch = 16;
  static constexpr double kHeight = 37;

  static Ref<UIPageControl> create(CGRect frame = CGRectZero) { return std::make_shared<UIPageControl>(frame); }
  explicit UIPageControl(CGRect frame = CGRectZero);

  int64_t numberOfPages() const { return pages_; }
  // Negative counts read as none; the current page is kept within the count.
  void setNumberOfPages(int64_t pages);
  int64_t currentPage() const { return current_; }
  // Clamped to the pages; programmatic changes send no event.
  void setCurrentPage(int64_t page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  Ref<UIColor> pageIndicatorTintColor() const;
  void setPageIndicatorTintColor(Ref<UIColor> color);
  Ref<UIColor> currentPageIndicatorTintColor() const;
  void setCurrentPageIndicatorTintColor(Ref<UIColor> color);
  // The size the dots of that many pages need.
  CGSize sizeForNumberOfPages(int64_t pages) const;

  CGSize intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
  CGSize sizeThatFits(CGSize) const override { return sizeForNumberOfPages(pages_); }
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UIPageControl"; }

 private:
  int64_t pages_ = 0;
  int64_t current_ = 0;
  bool hidesForSinglePage_ = false;
  Ref<UIColor> pageTint_;
  Ref<UIColor> currentPageTint_;
};
