/*
 * Draws one notification as wrapped text with an unread dot, and works out the row height that
 * text needs. The drawn label and the measuring label take their text from the same attributed
 * string and use the same page inset for their width, and the two must stay alike or rows would
 * cut off or pad their text. Setting up a cell changes its colors, dot and text, while the frames
 * are set in the layout pass it asks for.
 */
#include "shell/notifications/LXSimpleNotificationCell.h"

#include <cmath>
#include <map>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutAnchor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Width and height of the dot; half of it, 4, is the corner radius that makes the square view a
// circle.
constexpr double kDotSize = 8;

struct ContentMetrics {
  double fontSize;
  double minimumLineHeight;
};

// The table is made once; the entry follows the running profile.
ContentMetrics contentMetrics() {
  static const std::map<std::string, ContentMetrics> table{
        {"block@2x", {15, 20}}, {"block-568h@2x", {15, 20}}, {"block-667h@2x", {16, 22}},
        {"block@3x", {16, 22}}, {"block~ipad", {16, 22}},    {"block~ipad@2x", {16, 22}},
  };
  // The table is static, so the pointer found stays valid after the lookup. A device with no
  // matching entry gets size 15 with lines of at least 20.
  const ContentMetrics* found = zk_deviceSpecificObjectForKey(table, std::string("block"));
  return found ? *found : ContentMetrics{15, 20};
}

}  // namespace

Ref<LXSimpleNotificationCell> LXSimpleNotificationCell::create() {
  return std::make_shared<LXSimpleNotificationCell>();
}

LXSimpleNotificationCell::LXSimpleNotificationCell() {
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  notificationLabel_ = UILabel::create();
  // Zero means no limit on lines. The measuring label has the same setting, as the height is
  // worked out for the full text.
  notificationLabel_->setNumberOfLines(0);
  notificationLabel_->setLineBreakMode(NSLineBreakByWordWrapping);
  contentView()->addSubview(notificationLabel_);
  bottomSeparatorView_ = ZKSeparatorView::create();
  bottomSeparatorView_->setSeparatorAxis(0);
  bottomSeparatorView_->setSeparatorSizeClass(1);
  bottomSeparatorView_->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
  // Without this, constraints made from the autoresizing mask would conflict with the ones
  // activated below.
  bottomSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView()->addSubview(bottomSeparatorView_);
  UIView& content = *contentView();
  zk_setActive(zk_leadingAnchor(*bottomSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(content)), true);
  zk_setActive(zk_trailingAnchor(*bottomSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(content)), true);
  // The separator's top sits on the content's bottom edge, so the line is drawn just below the
  // content and takes no room from the text.
  zk_setActive(zk_topAnchor(*bottomSeparatorView_)->constraintEqualToAnchor(zk_bottomAnchor(content)), true);
}

Ref<NSAttributedString> LXSimpleNotificationCell::attributedContentForNotification(
    const LXMyNotification& notification) {
  const ContentMetrics metrics = contentMetrics();
  // A copy is changed because the default paragraph style is shared.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  // Word wrapping: here a tail-truncating paragraph keeps to one line, and the
  // text is meant to show whole.
  paragraph->lineBreakMode = NSLineBreakByWordWrapping;
  paragraph->minimumLineHeight = metrics.minimumLineHeight;
  return NSAttributedString::create(
      notification.content,
      {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(metrics.fontSize))},
       {NSForegroundColorAttributeName, Ref<NSObject>(notification.hasRead ? zk_grayColor() : zk_blackColor())},
       {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}});
}

double LXSimpleNotificationCell::heightForNotification(const LXMyNotification& notification, double cellWidth) {
  // Made on the first call and reused, with its text replaced each time. This relies on calls
  // coming from one thread, as UIKit requires of views anyway.
  static const Ref<UILabel> measuringLabel = [] {
    auto label = UILabel::create();
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakByWordWrapping);
    return label;
  }();
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  measuringLabel->setAttributedText(attributedContentForNotification(notification));
  // The same width that layoutSubviews gives the label. For a cell 320 wide and a page inset of
  // 15, the text is measured at 290; a text 40 high with a content inset of 10 then gives a row of
  // 60.
  const double width = cellWidth - 2 * constants.pageInset();
  // The height of 1e6 stands for no limit, so the fitted height depends on the text and width
  // alone.
  return measuringLabel->sizeThatFits({width, 1e6}).height + 2 * constants.defaultContentInset();
}

// Sets both looks in full, because a reused cell may have shown a notification of the other kind
// before.
void LXSimpleNotificationCell::setupWithNotification(const LXMyNotification& notification) {
  if (notification.hasRead) {
    setBackgroundColor(UIColor::clearColor());
    if (redDot_) redDot_->setAlpha(0);
  } else {
    setBackgroundColor(zk_whiteColor());
    // The dot is made for the first unread notification and then kept; later changes only switch
    // its alpha between 0 and 1.
    if (!redDot_) {
      redDot_ = UIView::create();
      redDot_->layer()->setCornerRadius(kDotSize / 2);
      redDot_->setBackgroundColor(zk_redColor());
      redDot_->setClipsToBounds(true);
      contentView()->addSubview(redDot_);
    }
    redDot_->setAlpha(1);
  }
  notificationLabel_->setAttributedText(attributedContentForNotification(notification));
  // A dot made just now has no frame until layoutSubviews runs.
  setNeedsLayout();
}

void LXSimpleNotificationCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const double inset = lx_currentLayoutConstants().pageInset();
  const CGRect b = bounds();
  // The label takes the full height of the cell, and since UILabel centers its text vertically,
  // the content insets counted in the row height end up above and below it.
  notificationLabel_->setFrame({{b.origin.x + inset, b.origin.y}, {b.size.width - 2 * inset, b.size.height}});
  if (redDot_) {
    const double labelX = notificationLabel_->frame().origin.x;
    // Centers the dot in the margin left of the label and rounds to whole points. With an inset of
    // 20, x is (20 - 8) / 2 = 6; in a row 61 high, y is 26.5, rounded to 27.
    redDot_->setFrame({{b.origin.x + std::round((labelX - b.origin.x - kDotSize) * 0.5),
                        b.origin.y + std::round((b.size.height - kDotSize) * 0.5)},
                       {kDotSize, kDotSize}});
  }
}

void LXSimpleNotificationCell::setHighlighted(bool highlighted, bool) {
  // The platform's own highlight is left out: the cell shows none but this.
  setBackgroundColor(highlighted ? zk_whiteColor() : zk_lightBackgroundColor());
}
