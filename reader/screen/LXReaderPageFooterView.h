#pragma once

#include <cstdint>
#include <vector>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

// The line at the foot of a content page: "‒ 3 / 12 ‒" for the third of twelve
// pages (figure dashes). The reader screen sets style, page number (from 0) and
// page count for each page it shows. Main thread.
class LXReaderPageFooterView : public UIView {
 public:
  static constexpr const char* kClassName = "LXReaderPageFooterView";
  static Ref<LXReaderPageFooterView> create(CGRect frame = CGRectZero);
  explicit LXReaderPageFooterView(CGRect frame = CGRectZero);

  const Ref<UILabel>& pageNumberLabel() const { return pageNumberLabel_; }
  // 0 light, 1 dark; any other value reads as light.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  uint64_t pageNumber() const { return pageNumber_; }
  void setPageNumber(uint64_t pageNumber);
  uint64_t numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(uint64_t numberOfPages);

  // No intrinsic width; the height is the paddings plus the text size.
  CGSize intrinsicContentSize() const override;
  void updateConstraints() override;
  std::string className() const override { return kClassName; }

  // The label's offset from the footer's vertical centre on this device.
  static double labelCenterOffset();

 private:
  void updateColor();
  void updateText();

  Ref<UILabel> pageNumberLabel_;
  std::vector<Ref<NSLayoutConstraint>> constraints_;
  uint64_t style_ = 0;
  uint64_t pageNumber_ = 0;
  uint64_t numberOfPages_ = 0;
};
