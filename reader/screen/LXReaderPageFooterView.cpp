/*
 * Shows the page line in a single label stretched across the view. Each setter ignores an
 * unchanged value and otherwise refreshes just what depends on it, text or colour. The label's
 * offset, its font and the intrinsic height come from the same cached metrics, so the paddings
 * take effect without top or bottom constraints.
 */
#include "reader/screen/LXReaderPageFooterView.h"

#include <cmath>
#include <cstdio>

#include "foundation/ZKDeviceModel.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIFont.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Points, by device class (see LXReaderDeviceTable.h).
constexpr LXReaderDeviceRow kFooterTopPadding = {13, 13, 14, 13, 26, 26};
constexpr LXReaderDeviceRow kFooterBottomPadding = {9, 9, 14, 14, 22, 22};
constexpr LXReaderDeviceRow kTextSize = {10, 10, 11, 11, 11, 11};
// The small tablet's text and footer grow by a point.
constexpr double kFooterPadMiniExtra = 1;

struct FooterMetrics {
  double topPadding, bottomPadding, textSize, extra;
};

// Worked out on the first call and kept for the life of the process.
const FooterMetrics& footerMetrics() {
  static const FooterMetrics values{LXReaderDeviceValue(kFooterTopPadding), LXReaderDeviceValue(kFooterBottomPadding),
                                    LXReaderDeviceValue(kTextSize),
                                    zk_deviceCategory() == ZKDeviceCategoryPadMini ? kFooterPadMiniExtra : 0};
  return values;
}

}  // namespace

Ref<LXReaderPageFooterView> LXReaderPageFooterView::create(CGRect frame) {
  return std::make_shared<LXReaderPageFooterView>(frame);
}

double LXReaderPageFooterView::labelCenterOffset() {
  return std::round((footerMetrics().topPadding - footerMetrics().bottomPadding) * 0.5);
}

LXReaderPageFooterView::LXReaderPageFooterView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setClipsToBounds(false);
  setOpaque(false);
  // Priority 1000 holds the height at the intrinsic one, while 50 lets the surrounding layout
  // stretch the width.
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);

  pageNumberLabel_ = UILabel::create();
  pageNumberLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  pageNumberLabel_->setFont(zk_systemFontOfSize(footerMetrics().textSize + footerMetrics().extra));
  pageNumberLabel_->setTextAlignment(NSTextAlignmentCenter);
  pageNumberLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  // Called directly, as the setters return early for values the fields already hold and would
  // leave the new label blank.
  updateColor();
  updateText();
  addSubview(pageNumberLabel_);
  setNeedsUpdateConstraints();
}

void LXReaderPageFooterView::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  updateColor();
}

void LXReaderPageFooterView::setPageNumber(uint64_t pageNumber) {
  if (pageNumber == pageNumber_) return;
  pageNumber_ = pageNumber;
  updateText();
}

void LXReaderPageFooterView::setNumberOfPages(uint64_t numberOfPages) {
  if (numberOfPages == numberOfPages_) return;
  numberOfPages_ = numberOfPages;
  updateText();
}

void LXReaderPageFooterView::updateConstraints() {
  // Made here, not in the constructor: anchors need the view's shared owner.
  if (constraints_.empty()) {
    constraints_ = {
        pageNumberLabel_->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()),
        pageNumberLabel_->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()),
        pageNumberLabel_->centerYAnchor()->constraintEqualToAnchor(centerYAnchor(), labelCenterOffset()),
    };
    NSLayoutConstraint::activateConstraints(constraints_);
  }
  UIView::updateConstraints();
}

CGSize LXReaderPageFooterView::intrinsicContentSize() const {
  const FooterMetrics& m = footerMetrics();
  // Paddings of 13 and 9 with text of 10 and no extra make 32 points.
  return {UIViewNoIntrinsicMetric, m.topPadding + m.bottomPadding + m.textSize + m.extra};
}

void LXReaderPageFooterView::updateColor() {
  pageNumberLabel_->setTextColor(style_ == 1 ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_grayColor());
}

void LXReaderPageFooterView::updateText() {
  // The stored number counts from 0, the shown one from 1. Two 20-digit numbers plus 11 bytes of
  // dashes, spaces and slash still fit in the buffer.
  char text[96];
  std::snprintf(text, sizeof text, "\u2012 %llu / %llu \u2012", static_cast<unsigned long long>(pageNumber_ + 1),
                static_cast<unsigned long long>(numberOfPages_));
  pageNumberLabel_->setText(text);
}
