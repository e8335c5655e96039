/*
 * Lays out and draws settings rows: a base cell with a label and separator lines, a switch row
 * that reports changes to its delegate, and a button row with an unread badge. Construction is
 * finished in setUp, where each override calls the base first. Separators and badge are placed by
 * constraints, while label and switch get frames on every layout pass. Reuse resets the switch and
 * the badge, but the position flags, text and stored base value stay until set again.
 */
#include "shell/settings/LXSettingsCell.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutAnchor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kTextFontSize = 15;
constexpr double kSwitchTrailingMargin = 13;
constexpr double kBadgeTrailingMargin = 13;
constexpr double kBadgeFontSize = 12;
constexpr uint64_t kBadgeCap = 999;

// With interaction off, the view does not take touches meant for the row.
Ref<UIView> plainView(const Ref<UIColor>& color) {
  auto view = UIView::create();
  view->setBackgroundColor(color);
  view->setUserInteractionEnabled(false);
  return view;
}

}  // namespace

LXSettingsCell::LXSettingsCell() = default;

// Runs once from build, after the cell is owned by a shared pointer; until then the label and the
// bottom line are null.
void LXSettingsCell::setUp() {
  textLabel_ = UILabel::create();
  textLabel_->setFont(zk_systemFontOfSize(kTextFontSize));
  contentView()->addSubview(textLabel_);
  setBackgroundColor(zk_whiteColor());
  setSelectedBackgroundView(plainView(zk_lightGrayColor()));
  // A new cell: no top line, an inset bottom line.
  firstRowInSectionDidChange();
  // Both updates are called directly because the setters return early on an unchanged flag, and
  // false is the starting value.
  lastRowInSectionDidChange();
}

void LXSettingsCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  CGRect content = contentView()->bounds();
  // The left inset comes off both sides: with 15, a content view 320 wide gives a label 290 wide
  // starting at 15.
  textLabel_->setFrame(CGRectInset(content, separatorInset_.left, 0));
}

void LXSettingsCell::setFirstRowInSection(bool first) {
  if (firstRowInSection_ == first) return;
  firstRowInSection_ = first;
  firstRowInSectionDidChange();
}

void LXSettingsCell::setLastRowInSection(bool last) {
  if (lastRowInSection_ == last) return;
  lastRowInSection_ = last;
  lastRowInSectionDidChange();
}

Ref<ZKSeparatorView> LXSettingsCell::makeSeparator() {
  auto separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  separator->setSeparatorColors({zk_lightGrayColor()});
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  return separator;
}

// Brings the top line in step with the flag. The stored list is the record of what was installed,
// so the old constraints are removed before it is cleared.
void LXSettingsCell::firstRowInSectionDidChange() {
  contentView()->removeConstraints(topConstraints_);
  topConstraints_.clear();
  if (!firstRowInSection_) {
    // The view is only detached, ready for the next time this cell is a first row.
    if (topSeparatorView_) topSeparatorView_->removeFromSuperview();
    return;
  }
  if (!topSeparatorView_) topSeparatorView_ = makeSeparator();
  // Taking the line out and adding it again puts it in front of subviews added in the meantime.
  topSeparatorView_->removeFromSuperview();
  contentView()->addSubview(topSeparatorView_);
  NSLayoutConstraint::Views views{{"_topSeparatorView", topSeparatorView_}};
  // Pins both sides and the top but gives no height, so the thickness has to come from the
  // separator view itself.
  for (const char* format : {"H:|[_topSeparatorView]|", "V:|[_topSeparatorView]"}) {
    auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
    topConstraints_.insert(topConstraints_.end(), made.begin(), made.end());
  }
  contentView()->addConstraints(topConstraints_);
}

// Unlike the top line this one is present on every row, so only its insets change, and the
// constraints are rebuilt to apply them.
void LXSettingsCell::lastRowInSectionDidChange() {
  if (!bottomSeparatorView_) bottomSeparatorView_ = makeSeparator();
  contentView()->removeConstraints(bottomConstraints_);
  bottomConstraints_.clear();
  bottomSeparatorView_->removeFromSuperview();
  contentView()->addSubview(bottomSeparatorView_);
  // In a row 320 wide the line runs from 15 to 320, or from 0 to 320 on the last row.
  NSLayoutConstraint::Metrics metrics{{"leftInset", lastRowInSection_ ? 0 : separatorInset_.left},
                                      {"rightInset", lastRowInSection_ ? 0 : separatorInset_.right}};
  NSLayoutConstraint::Views views{{"_bottomSeparatorView", bottomSeparatorView_}};
  for (const char* format : {"H:|-leftInset-[_bottomSeparatorView]-rightInset-|", "V:[_bottomSeparatorView]|"}) {
    auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views);
    bottomConstraints_.insert(bottomConstraints_.end(), made.begin(), made.end());
  }
  contentView()->addConstraints(bottomConstraints_);
}

// --- Switch row

void LXSwitchSettingsCell::setUp() {
  LXSettingsCell::setUp();
  // The row itself does not highlight, as the switch is what the user operates.
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  switch_ = UISwitch::create();
  switch_->setOnTintColor(zk_greenColor());
  // The cell owns the switch and the switch holds this closure, so the capture is weak to avoid a
  // cycle.
  Weak<LXSwitchSettingsCell> weak = weakSelfAs<LXSwitchSettingsCell>();
  switch_->addTarget(selfAs<UIResponder>(), "didChangeValue", UIControlEventValueChanged,
                     [weak](UIResponder&, NSObject*, UIEvent*) {
                       if (auto self = weak.lock()) self->didChangeValue();
                     });
  contentView()->addSubview(switch_);
}

void LXSwitchSettingsCell::didChangeValue() {
  // The delegate is held weakly, so a change is dropped quietly when none is set or it no longer
  // exists.
  if (LXSettingsCellDelegate* delegate = this->delegate()) delegate->settingsCellDidChangeValue(*this);
}

void LXSwitchSettingsCell::prepareForReuse() {
  LXSettingsCell::prepareForReuse();
  // Otherwise a recycled row would show the previous row's position until a new value is set.
  switch_->setOn(false, false);
}

void LXSwitchSettingsCell::layoutSubviews() {
  LXSettingsCell::layoutSubviews();
  CGRect content = contentView()->bounds();
  CGSize size = switch_->sizeThatFits(CGSizeZero);
  // A 51 by 31 switch in a 320 by 44 row lands at x 256 and y 6.5.
  switch_->setFrame({{content.size.width - kSwitchTrailingMargin - size.width, (content.size.height - size.height) / 2},
                     size});
}

// --- Badge

_LXButtonSettingsCell_UnreadBadgeView::_LXButtonSettingsCell_UnreadBadgeView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  // The rounded shape and the text position depend on the bounds, so a resize must redraw instead
  // of stretching the old picture.
  setContentMode(UIViewContentModeRedraw);
}

void _LXButtonSettingsCell_UnreadBadgeView::setUnreadBadgeNumber(uint64_t number) {
  if (unreadBadgeNumber_ == number) return;
  unreadBadgeNumber_ = number;
  // The number is painted in drawRect, so a change shows only after a redraw.
  setNeedsDisplay();
}

std::string _LXButtonSettingsCell_UnreadBadgeView::badgeText() const {
  return std::to_string(std::min(unreadBadgeNumber_, kBadgeCap));
}

void _LXButtonSettingsCell_UnreadBadgeView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  CGPath path;
  // Half the height makes the ends full semicircles: 8 at the intrinsic height of 16.
  const double radius = std::round(b.size.height * 0.5);
  path.addRoundedRect(b, radius, radius);
  context->setFillColor(zk_redColor()->CGColor());
  context->addPath(path);
  context->fillPath();
  const NSAttributes attributes = {
      {NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(kBadgeFontSize))},
      {NSForegroundColorAttributeName, Ref<NSObject>(zk_whiteColor())},
  };
  const std::string text = badgeText();
  // The huge limits keep the number on one line while it is measured.
  const CGRect measured = boundingRectWithSize(text, {1e6, 1e6}, NSStringDrawingUsesLineFragmentOrigin, attributes);
  // Centres the text on whole points: 7 wide in 30 leaves 11.5, rounded to 12.
  const double x = b.origin.x + std::round((b.size.width - measured.size.width) * 0.5);
  const double y = b.origin.y + std::round((b.size.height - measured.size.height) * 0.5);
  // Rounding the size up keeps a fractional width from being too narrow for the text.
  drawInRect(text, {{x, y}, {std::ceil(measured.size.width), std::ceil(measured.size.height)}}, attributes);
}

// --- Button row

void LXButtonSettingsCell::setUp() {
  LXSettingsCell::setUp();
  setSelectionStyle(UITableViewCellSelectionStyleGray);
}

uint64_t LXButtonSettingsCell::unreadBadgeNumber() const {
  return unreadBadgeView_ ? unreadBadgeView_->unreadBadgeNumber() : 0;
}

// Creates the badge on the first nonzero number and afterwards only updates or hides it, so rows
// that never have unread items carry no extra view.
void LXButtonSettingsCell::setUnreadBadgeNumber(uint64_t number) {
  if (number != 0 && !unreadBadgeView_) {
    unreadBadgeView_ = _LXButtonSettingsCell_UnreadBadgeView::create();
    unreadBadgeView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(unreadBadgeView_);
    // Trailing edge and vertical centre are enough, because the badge's intrinsic size supplies
    // width and height. The constant is negative to move it inward from the edge.
    zk_setActive(zk_trailingAnchor(*unreadBadgeView_)
                     ->constraintEqualToAnchor(zk_trailingAnchor(*contentView()), -kBadgeTrailingMargin),
                 true);
    zk_setActive(zk_centerYAnchor(*unreadBadgeView_)->constraintEqualToAnchor(zk_centerYAnchor(*contentView())), true);
  }
  // Reached with no badge only when the number is 0, which needs nothing shown.
  if (!unreadBadgeView_) return;
  unreadBadgeView_->setUnreadBadgeNumber(number);
  unreadBadgeView_->setHidden(number == 0);
}

void LXButtonSettingsCell::prepareForReuse() {
  LXSettingsCell::prepareForReuse();
  // Hides a badge left from the previous row but keeps its view and constraints for the next
  // number.
  setUnreadBadgeNumber(0);
}
