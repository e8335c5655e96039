/*
 * Shows a bar with a select-all indicator, a count of the selected items and a delete button. The
 * owner sets the two counts, and updateState() derives from them what is enabled, ticked and
 * written. Taps travel the other way: the toolbar only reports them to its delegate and changes no
 * count itself, so the owner must answer with new counts. create() is the way in, because the
 * setters need the subviews that it builds.
 */
#include "shell/shelf/LXShelfBottomToolbar.h"

#include <cmath>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "shell/shelf/_LXShelfHoldFirm.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kBackgroundAlpha = 0.95;
constexpr double kFontSize = 13;
constexpr double kDeletionButtonWidth = 90;
constexpr double kDeletionButtonHeight = 30;
// Indicator, its label, summary and button stand in one row with margins of 10. The gap between
// the two labels is at least 10 and takes up the spare width, which keeps the summary next to the
// button.
constexpr const char* kRowFormat =
    "H:|-10-[_selectionIndicator]-10-[_selectionIndicatorLabel]-(>=10)-[_summaryLabel]-10-[_deletionButton(90)]-10-|";
constexpr const char* kSummaryKey = "shelf-bottom-toolbar.summary-label.format-text.number-of-selected-items-%lu";

// The translation's "%lu" filled in by hand: a table's text is never a printf format.
std::string summaryText(uint64_t count) {
  std::string text = lx_localizedString(kSummaryKey);
  const size_t at = text.find("%lu");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(count));
  return text;
}

Ref<UILabel> makeLabel(const Ref<UIColor>& colour, NSTextAlignment alignment) {
  Ref<UILabel> label = UILabel::create();
  label->setFont(zk_systemFontOfSize(kFontSize));
  label->setTextColor(colour);
  label->setTextAlignment(alignment);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  return label;
}

}  // namespace

Ref<LXShelfBottomToolbar> LXShelfBottomToolbar::create(CGRect frame) {
  // Two steps, since buildSubviews() hands out references to the toolbar and these need a shared
  // pointer that already owns it.
  auto toolbar = std::make_shared<LXShelfBottomToolbar>(frame);
  toolbar->buildSubviews();
  return toolbar;
}

LXShelfBottomToolbar::LXShelfBottomToolbar(CGRect frame) : UIView(frame) {}

void LXShelfBottomToolbar::buildSubviews() {
  setClipsToBounds(true);
  setBackgroundColor(zk_lightBackgroundColor()->colorWithAlphaComponent(kBackgroundAlpha));
  setOpaque(false);
  lx_holdAsShelfToolbar(*this);

  // The toolbar owns the recogniser, which owns this block, so the block holds the toolbar weakly
  // to avoid a cycle.
  Weak<LXShelfBottomToolbar> weak = selfAs<LXShelfBottomToolbar>();
  tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer:", [weak](UIGestureRecognizer&) {
    auto self = weak.lock();
    if (!self) return;
    if (auto* delegate = self->delegate()) delegate->shelfBottomToolbarDidToggleSelection(*self);
  });
  // As its delegate, the toolbar narrows the recogniser to the indicator and its label in
  // shouldReceiveTouch(). Without this, a tap anywhere on the bar would toggle the selection.
  tapGestureRecognizer_->setDelegate(selfAs<LXShelfBottomToolbar>());
  // Recognising a tap must not cancel the touch for the view under it.
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  addGestureRecognizer(tapGestureRecognizer_);

  separatorView_ = ZKSeparatorView::create();
  separatorView_->setSeparatorAxis(0);
  separatorView_->setSeparatorSizeClass(1);
  separatorView_->setSeparatorColors({zk_lightGrayColor()});

  selectionIndicator_ = ZKSelectionIndicatorView::create();
  selectionIndicatorLabel_ = makeLabel(zk_blackColor(), NSTextAlignmentLeft);
  selectionIndicatorLabel_->setText(lx_localizedString("shelf-bottom-toolbar.selection-indicator-label.text"));

  deletionButton_ = LXPrimaryButton::create();
  deletionButton_->setTitle(lx_localizedString("shelf-bottom-toolbar.deletion-button.title"), UIControlStateNormal);
  deletionButton_->setFontWithSize(kFontSize);
  deletionButton_->setImageWithName(std::string("ic_trash"));
  deletionButton_->setPrimaryColor(zk_redColor());
  deletionButton_->addTarget(selfAs<UIResponder>(), "_didClickDeletionButton:", UIControlEventTouchUpInside,
                             [](UIResponder& receiver, NSObject*, UIEvent*) {
                               // The cast relies on the receiver being the toolbar itself, which
                               // is what is registered as the target just above.
                               auto& self = static_cast<LXShelfBottomToolbar&>(receiver);
                               if (auto* delegate = self.delegate())
                                 delegate->shelfBottomToolbarDidClickDeletionButton(self, *self.deletionButton_);
                             });

  summaryLabel_ = makeLabel(zk_grayColor(), NSTextAlignmentRight);

  const NSLayoutConstraint::Views views = {{"_separatorView", separatorView_},
                                           {"_selectionIndicator", selectionIndicator_},
                                           {"_selectionIndicatorLabel", selectionIndicatorLabel_},
                                           {"_summaryLabel", summaryLabel_},
                                           {"_deletionButton", deletionButton_}};
  // Views placed by constraints must not also get constraints made from their autoresizing mask,
  // as the two sets would conflict. A new subview listed in this map is switched over and added by
  // the same loop.
  for (const auto& [name, item] : views) {
    item.view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(item.view());
  }
  std::vector<Ref<NSLayoutConstraint>> constraints;
  auto add = [&](const std::string& format, uint64_t options = 0) {
    for (auto& constraint : NSLayoutConstraint::constraintsWithVisualFormat(format, options, {}, views))
      constraints.push_back(constraint);
  };
  add("H:|[_separatorView]|");
  add("V:|[_separatorView]");
  add(kRowFormat, NSLayoutFormatAlignAllCenterY);
  // The row format only lines its views up with one another. Fixing the indicator to the middle of
  // the toolbar centres the whole row.
  constraints.push_back(NSLayoutConstraint::constraintWithItem(selectionIndicator_, NSLayoutAttributeCenterY,
                                                               NSLayoutRelationEqual, selfAs<UIView>(),
                                                               NSLayoutAttributeCenterY, 1, 0));
  constraints.push_back(NSLayoutConstraint::constraintWithItem(deletionButton_, NSLayoutAttributeHeight,
                                                               NSLayoutRelationEqual, nullptr,
                                                               NSLayoutAttributeNotAnAttribute, 1,
                                                               kDeletionButtonHeight));
  NSLayoutConstraint::activateConstraints(constraints);
  // The format string can't use the constant, so this stops the build if the constant changes and
  // the 90 in kRowFormat is forgotten.
  static_assert(kDeletionButtonWidth == 90, "the row's format names the delete button's width");
  // Comes last, as it touches the indicator, button and summary. It gives the initial look for
  // counts the setters have not changed yet.
  updateState();
}

void LXShelfBottomToolbar::setNumberOfSelectedItems(uint64_t count) {
  // An equal count returns early, so setting the same value again costs no update and leaves
  // stateUpdates_ alone.
  if (count == numberOfSelectedItems_) return;
  numberOfSelectedItems_ = count;
  updateState();
}

void LXShelfBottomToolbar::setNumberOfItems(uint64_t count) {
  if (count == numberOfItems_) return;
  numberOfItems_ = count;
  updateState();
}

// With 5 items and 5 selected, the indicator is ticked and deletion enabled; with 3 of 5 selected
// it is unticked and deletion stays enabled. With 0 of 0 the counts are equal, but an empty shelf
// must not look fully selected, so the tick also requires items.
void LXShelfBottomToolbar::updateState() {
  ++stateUpdates_;
  const bool enabled = numberOfItems_ != 0;
  selectionIndicator_->setEnabled(enabled);
  selectionIndicator_->setSelected(enabled && numberOfSelectedItems_ == numberOfItems_);
  deletionButton_->setEnabled(numberOfSelectedItems_ != 0);
  summaryLabel_->setText(summaryText(numberOfSelectedItems_));
}

void LXShelfBottomToolbar::layoutSubviews() {
  UIView::layoutSubviews();
  // Half the height gives round ends: 15 for the button's height of 30. It is set after the base
  // class has laid out, and again on each layout, so that it follows the current bounds.
  deletionButton_->setCornerRadius(deletionButton_->bounds().size.height / 2);
}

// Grows a frame evenly on both sides until it reaches the minimum hit length, and leaves larger
// sides alone. If the minimum were 44, a width of 21 would lack 23, and half of that, 11.5, rounds
// up to 12 a side, giving 45. Rounding up means the result never falls short.
CGRect LXShelfBottomToolbar::hitRectForFrame(CGRect frame) {
  const double dx = std::ceil(std::max(0.0, kMinimumHitLength - frame.size.width) / 2);
  const double dy = std::ceil(std::max(0.0, kMinimumHitLength - frame.size.height) / 2);
  if (dx == 0 && dy == 0) return frame;
  // A negative inset enlarges the rectangle.
  return CGRectInset(frame, -dx, -dy);
}

bool LXShelfBottomToolbar::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // Only the toolbar's own recogniser is restricted; others get their touches as usual.
  if (&recognizer != tapGestureRecognizer_.get()) return true;
  // The indicator is disabled when there are no items, so a tap then reports nothing to the
  // delegate.
  if (!selectionIndicator_->isEnabled()) return false;
  // The point is taken in the toolbar's coordinates because the frames of its direct subviews are
  // in the same system.
  const CGPoint point = touch.locationInView(this);
  return CGRectContainsPoint(hitRectForFrame(selectionIndicator_->frame()), point) ||
         CGRectContainsPoint(hitRectForFrame(selectionIndicatorLabel_->frame()), point);
}
