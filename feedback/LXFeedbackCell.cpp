/*
 * Builds and fills the rows of the thread list, plain and unread. Each create() makes the object
 * first and then runs build(), which sets up the subviews and their constraints; setFeedback()
 * stores a thread and refills texts, fonts and colours through reloadModel(), which ends in
 * updateBackground(). A theme change runs the same refill, so the look follows from the stored
 * thread and the current theme. The unread row takes the plain layout and hangs the text below an
 * added icon line. Bold type, hint text and background follow the thread's unread flag, not the
 * class of the row.
 */
#include "feedback/LXFeedbackCell.h"

#include "feedback/LXFeedbackScreenParts.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Sizes chosen by device class at the first use and then shared by both kinds of row. The layout
// and the wrapping width both read inset from here, so they stay in step when it changes.
struct FeedbackCellMetrics {
  double inset;           // text sides, icon and text top
  double textToDate;      // text bottom to date top
  double bottom;          // date bottom to the cell's bottom
  double iconToHint;
  double iconToText;
  double textFontSize;
  double lineHeight;
  double dateFontSize;
  double hintFontSize;
  static const FeedbackCellMetrics& shared() {
    // The values are matched to the fields by position. As they are all doubles, a field moved or
    // inserted without its value here still compiles and shifts the sizes after it.
    static const FeedbackCellMetrics metrics{
        zk_deviceClassValue(15, 17), zk_deviceClassValue(15, 17), zk_deviceClassValue(17, 19),
        zk_deviceClassValue(6, 8),   zk_deviceClassValue(10, 12), zk_deviceClassValue(15, 16),
        zk_deviceClassValue(21, 23), zk_deviceClassValue(12, 13), zk_deviceClassValue(13, 14),
    };
    return metrics;
  }
  double top() const { return inset + 2; }  // 17 / 19
};

}  // namespace

// Cuts at each \r or \n and skips pieces of no length, so a \r\n pair or a blank line adds no
// extra space: "a\r\n\r\nb" gives "a b". Spaces inside a piece are kept. Empty text, or text made
// only of line breaks, gives an empty string.
std::string LXFeedbackCell::runningText(const std::string& text) {
  std::string result;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      if (!result.empty()) result += ' ';
      result.append(text, start, end - start);
    }
    // With no break left, end is the text's size, so start becomes size + 1 and the loop ends.
    start = end + 1;
  }
  return result;
}

Ref<LXFeedbackCell> LXFeedbackCell::create() {
  auto cell = std::make_shared<LXFeedbackCell>();
  // build() is virtual and therefore runs after construction; called from the constructor it would
  // not reach an override.
  cell->build();
  return cell;
}

LXFeedbackCell::LXFeedbackCell() { setReuseIdentifier(kReuseIdentifier); }

void LXFeedbackCell::build() {
  const FeedbackCellMetrics& m = FeedbackCellMetrics::shared();
  UIView& content = *contentView();
  // The icon and the hint label are created for both kinds of row but only the unread row adds
  // them to its content view. That lets reloadModel() fill the hint label without asking which
  // kind it serves.
  icon_ = UIImageView::create(zk_tintedImageUsingColor(UIImage::imageNamed("ic_horn"), zk_redColor()));
  icon_->setTranslatesAutoresizingMaskIntoConstraints(false);
  icon_->setContentMode(UIViewContentModeCenter);
  // Holds the icon to the width of its image, so that the hint label beside it takes up the
  // remaining space.
  icon_->setContentHuggingPriority(750, UILayoutConstraintAxisHorizontal);
  hintLabel_ = UILabel::create();
  hintLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  hintLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);

  contentLabel_ = UILabel::create();
  contentLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentLabel_->setNumberOfLines(2);
  contentLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  content.addSubview(contentLabel_);
  dateLabel_ = UILabel::create();
  dateLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  content.addSubview(dateLabel_);
  separatorView_ = ZKSeparatorView::create();
  separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  separatorView_->setSeparatorAxis(0);
  separatorView_->setSeparatorSizeClass(1);
  separatorView_->setSeparatorColors({zk_lightGrayColor()});
  content.addSubview(separatorView_);

  // Kept in a member because the unread row swaps it for a constraint below its icon.
  contentLabelTopConstraint_ = contentLabel_->topAnchor()->constraintEqualToAnchor(content.topAnchor(), m.top());
  // Text, date and bottom edge form one unbroken vertical chain, from which the row's height
  // follows. The separator is pinned to the bottom edge outside that chain and adds no height.
  NSLayoutConstraint::activateConstraints({
      contentLabelTopConstraint_,
      contentLabel_->leadingAnchor()->constraintEqualToAnchor(content.leadingAnchor(), m.inset),
      contentLabel_->trailingAnchor()->constraintEqualToAnchor(content.trailingAnchor(), -m.inset),
      dateLabel_->topAnchor()->constraintEqualToAnchor(contentLabel_->bottomAnchor(), m.textToDate),
      dateLabel_->bottomAnchor()->constraintEqualToAnchor(content.bottomAnchor(), -m.bottom),
      dateLabel_->leadingAnchor()->constraintEqualToAnchor(contentLabel_->leadingAnchor()),
      dateLabel_->trailingAnchor()->constraintEqualToAnchor(contentLabel_->trailingAnchor()),
      separatorView_->leadingAnchor()->constraintEqualToAnchor(content.leadingAnchor()),
      separatorView_->trailingAnchor()->constraintEqualToAnchor(content.trailingAnchor()),
      separatorView_->bottomAnchor()->constraintEqualToAnchor(content.bottomAnchor()),
  });
}

Ref<LXUnreadFeedbackCell> LXUnreadFeedbackCell::create() {
  auto cell = std::make_shared<LXUnreadFeedbackCell>();
  // Replaces the identifier the base constructor has set; otherwise rows of two different layouts
  // would share one reuse identifier.
  cell->setReuseIdentifier(kReuseIdentifier);
  cell->build();
  return cell;
}

void LXUnreadFeedbackCell::build() {
  // Must come first: the code below needs the text label and its top constraint to exist.
  LXFeedbackCell::build();
  const FeedbackCellMetrics& m = FeedbackCellMetrics::shared();
  UIView& content = *contentView();
  // Both views have to be in the content view before constraints that tie them to it are
  // activated.
  content.addSubview(icon_);
  content.addSubview(hintLabel_);
  // The old top constraint is released before its replacement is activated, since the text cannot
  // sit both at the row's top and below the icon.
  contentLabelTopConstraint_->setActive(false);
  contentLabelTopConstraint_ = contentLabel_->topAnchor()->constraintEqualToAnchor(icon_->bottomAnchor(), m.iconToText);
  NSLayoutConstraint::activateConstraints({
      contentLabelTopConstraint_,
      icon_->topAnchor()->constraintEqualToAnchor(content.topAnchor(), m.top()),
      icon_->leadingAnchor()->constraintEqualToAnchor(contentLabel_->leadingAnchor()),
      hintLabel_->topAnchor()->constraintEqualToAnchor(icon_->topAnchor()),
      hintLabel_->leadingAnchor()->constraintEqualToAnchor(icon_->trailingAnchor(), m.iconToHint),
      hintLabel_->trailingAnchor()->constraintEqualToAnchor(contentLabel_->trailingAnchor()),
      hintLabel_->heightAnchor()->constraintEqualToAnchor(icon_->heightAnchor()),
  });
}

void LXFeedbackCell::setFeedback(const Ref<LXFeedback>& feedback) {
  feedback_ = feedback;
  reloadModel();
}

void LXFeedbackCell::setContentViewWidth(double width) {
  // Takes off the same insets the constraints use on both sides, so the measured line breaks match
  // the shown ones: a width of 375 with an inset of 15 wraps at 345.
  contentLabel_->setPreferredMaxLayoutWidth(width - 2 * FeedbackCellMetrics::shared().inset);
}

// Also works without a thread: the row then counts as read and its texts are empty, which clears
// whatever a reused row showed before.
void LXFeedbackCell::reloadModel() {
  const FeedbackCellMetrics& m = FeedbackCellMetrics::shared();
  const bool unread = feedback_ && feedback_->hasUnreadFollowup();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  // The default style is a shared object, so a copy is changed instead.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->minimumLineHeight = m.lineHeight;
  // The paragraph style of attributed text governs its line breaking, so the truncation set on the
  // label is repeated here.
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  Ref<UIFont> font = unread ? zk_boldSystemFontOfSize(m.textFontSize) : zk_systemFontOfSize(m.textFontSize);
  contentLabel_->setAttributedText(NSAttributedString::create(
      feedback_ ? runningText(feedback_->text()) : "",
      {{NSFontAttributeName, Ref<NSObject>(font)},
       {NSForegroundColorAttributeName,
        Ref<NSObject>(dark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor())},
       {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));

  dateLabel_->setText(feedback_ ? lx_feedbackDateString(feedback_->createTime()) : "");
  dateLabel_->setFont(zk_systemFontOfSize(m.dateFontSize));
  dateLabel_->setTextColor(dark ? UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1) : zk_grayColor());

  hintLabel_->setText(unread ? lx_localizedString("LXFeedbackViewController.LXFeedbackCell.newReplyHintLabel.text") : "");
  hintLabel_->setFont(zk_systemFontOfSize(m.hintFontSize));
  hintLabel_->setTextColor(zk_redColor());
  updateBackground();
}

void LXFeedbackCell::updateBackground() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  const bool unread = feedback_ && feedback_->hasUnreadFollowup();
  Ref<UIColor> color = unread ? (dark ? UIColor::blackColor() : zk_whiteColor())
                              : (dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  setBackgroundColor(color);
  // The content view lies over the cell's own background, so both get the same colour.
  contentView()->setBackgroundColor(color);
}

void LXFeedbackCell::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // reloadModel() does not touch the separator, so its colour is renewed here.
  separatorView_->setSeparatorColors({zk_lightGrayColor()});
  reloadModel();
}
