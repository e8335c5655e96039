/*
 * Lays out the cart's bottom bar and keeps all it shows in step with three values: the item count,
 * the selected count and the amount due. Each setter drops an equal value and otherwise runs
 * stateDidChange, which rebuilds the texts, sets the enabled, selected and hidden states and asks
 * for a new layout. A change of theme takes the same path before it sets the remaining colours. A
 * tap recognizer covers the whole bar, and the bar, as its delegate, lets through the touches that
 * land on the select-all mark or its label.
 */
#include "commerce/cart/_LXStoreCartViewController_Toolbar.h"

#include <cfloat>
#include <cmath>

#include "commerce/cart/LXStoreCartViews.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIEvent.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// The bar's measures are functions because zk_deviceClassValue chooses between the two numbers
// when it is called.
double cartBarHeight() { return zk_deviceClassValue(45, 47); }
double cartIndicatorToLabelGap() { return zk_deviceClassValue(10, 12); }
double cartLabelToGuideGap() { return zk_deviceClassValue(15, 17); }
double cartCountToAmountGap() { return zk_deviceClassValue(5, 7); }
double cartGuideToButtonGap() { return zk_deviceClassValue(15, 17); }
double cartConfirmationButtonWidth() { return zk_deviceClassValue(100, 102); }
constexpr double kCartMinimumHitLength = 44;


}  // namespace

Ref<_LXStoreCartViewController_Toolbar_ConfirmationButton> _LXStoreCartViewController_Toolbar_ConfirmationButton::create() {
  return std::make_shared<_LXStoreCartViewController_Toolbar_ConfirmationButton>(CGRectZero);
}

_LXStoreCartViewController_Toolbar_ConfirmationButton::_LXStoreCartViewController_Toolbar_ConfirmationButton(CGRect frame)
    : UIButton(frame) {
  // Just the font and title are set here; the backgrounds and title colours depend on the theme
  // and come from zk_themeStyleDidChange.
  titleLabel()->setFont(zk_systemFontOfSize(zk_deviceClassValue(16, 17)));
  setTitle(lx_localizedString("LXStoreCartViewController.toolbar.confirmationButton.title"), UIControlStateNormal);
}

void _LXStoreCartViewController_Toolbar_ConfirmationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = lx_storeCartIsDark(*this);
  const std::pair<uint64_t, Ref<UIColor>> backgrounds[] = {
      {UIControlStateNormal, zk_greenColor()},
      {UIControlStateHighlighted, zk_highlightedColor(zk_greenColor())},
      {UIControlStateDisabled, dark ? lx_storeCartGrey(34) : zk_lightGrayColor()},
  };
  for (const auto& [state, colour] : backgrounds) {
    // UIButton takes a background image per state but no background colour per state, so each
    // colour is turned into a solid image.
    setBackgroundImage(zk_solidColorImageWithColor(colour), state);
    setTitleColor(zk_whiteColor(), state);
  }
}

// setUp runs after make_shared because it asks for weak and shared references to the toolbar,
// which don't exist yet inside the constructor. A toolbar built by its constructor alone has null
// subviews.
Ref<_LXStoreCartViewController_Toolbar> _LXStoreCartViewController_Toolbar::create() {
  auto toolbar = std::make_shared<_LXStoreCartViewController_Toolbar>(CGRectZero);
  toolbar->setUp();
  return toolbar;
}

_LXStoreCartViewController_Toolbar::_LXStoreCartViewController_Toolbar(CGRect frame) : UIView(frame) {}

void _LXStoreCartViewController_Toolbar::setUp() {
  topSeparatorView_ = ZKSeparatorView::create();
  topSeparatorView_->setSeparatorAxis(0);
  topSeparatorView_->setSeparatorSizeClass(1);
  addSubview(topSeparatorView_);
  selectionIndicatorView_ = ZKSelectionIndicatorView::create();
  addSubview(selectionIndicatorView_);
  selectionIndicatorLabel_ = UILabel::create();
  selectionIndicatorLabel_->setText(lx_localizedString("LXStoreCartViewController.toolbar.selectionIndicatorLabel.text"));
  selectionIndicatorLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(14, 15)));
  addSubview(selectionIndicatorLabel_);
  tap_ = std::make_shared<UITapGestureRecognizer>();
  // The toolbar owns the recognizer and the recognizer holds this closure, so a strong capture
  // would keep the toolbar alive for good.
  Weak<_LXStoreCartViewController_Toolbar> weak = weakSelfAs<_LXStoreCartViewController_Toolbar>();
  tap_->addTarget("_handleSelectionIndicatorTapGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (!self || recognizer.state() != UIGestureRecognizerStateEnded) return;
    if (self->selectionIndicatorAction_) self->selectionIndicatorAction_(*self->selectionIndicatorView_);
  });
  tap_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(selfAs<_LXStoreCartViewController_Toolbar>()));
  addGestureRecognizer(tap_);
  numberOfSelectedItemsLabel_ = UILabel::create();
  numberOfSelectedItemsLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(12, 13)));
  numberOfSelectedItemsLabel_->setTextAlignment(NSTextAlignmentRight);
  addSubview(numberOfSelectedItemsLabel_);
  amountDueLabel_ = UILabel::create();
  addSubview(amountDueLabel_);
  confirmationButton_ = _LXStoreCartViewController_Toolbar_ConfirmationButton::create();
  addSubview(confirmationButton_);
  // Fills in the state of an empty cart, so the bar is consistent before any setter runs. It
  // counts as the first update.
  stateDidChange();
}

CGSize _LXStoreCartViewController_Toolbar::intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, cartBarHeight()}; }

void _LXStoreCartViewController_Toolbar::layoutSubviews() {
  UIView::layoutSubviews();
  const double w = bounds().size.width, h = bounds().size.height;
  const double hairline = topSeparatorView_->intrinsicContentSize().height;
  // A separator without a positive intrinsic height gets one point instead of a zero or negative
  // frame.
  topSeparatorView_->setFrame(CGRectMake(0, 0, w, hairline > 0 ? hairline : 1));
  const CGSize mark = selectionIndicatorView_->intrinsicContentSize();
  // Centred and rounded to whole points: in a bar 45 high, a mark 20 high starts at 12.5, rounded
  // to 13.
  const CGRect markFrame = CGRectMake(LXStoreCartMetrics::edgeInset(), std::round((h - mark.height) / 2), mark.width, mark.height);
  selectionIndicatorView_->setFrame(markFrame);
  const CGSize label = selectionIndicatorLabel_->intrinsicContentSize();
  const CGRect labelFrame = CGRectMake(CGRectGetMaxX(markFrame) + cartIndicatorToLabelGap(),
                                       std::round(CGRectGetMidY(markFrame) - label.height / 2), label.width, label.height);
  selectionIndicatorLabel_->setFrame(labelFrame);
  const double buttonWidth = cartConfirmationButtonWidth();
  confirmationButton_->setFrame(CGRectMake(w - buttonWidth, 0, buttonWidth, h));
  // The count and the amount share the span between these guides, after the label and before the
  // button. The label has to be placed first, as its frame gives the left guide.
  const double guideLeft = CGRectGetMaxX(labelFrame) + cartLabelToGuideGap();
  const double guideRight = w - buttonWidth - cartGuideToButtonGap();
  const CGSize count = numberOfSelectedItemsLabel_->intrinsicContentSize();
  const CGSize amount = amountDueLabel_->intrinsicContentSize();
  const double lineHeight = std::max(count.height, amount.height);
  const double top = std::round((h - lineHeight) / 2);
  // The count is served first and the amount gets what is left. With guides at 150 and 205, a
  // count 70 wide is cut to 55; with a gap of 5 the amount would then start at 210, past the right
  // guide, so its width is held at 0 rather than -5.
  const double countWidth = std::max(0.0, std::min(count.width, guideRight - guideLeft));
  numberOfSelectedItemsLabel_->setFrame(CGRectMake(guideLeft, top, countWidth, lineHeight));
  const double amountLeft = guideLeft + countWidth + cartCountToAmountGap();
  amountDueLabel_->setFrame(CGRectMake(amountLeft, top, std::max(0.0, guideRight - amountLeft), lineHeight));
}

void _LXStoreCartViewController_Toolbar::setNumberOfSelectedItems(uint64_t count) {
  if (count == numberOfSelectedItems_) return;
  numberOfSelectedItems_ = count;
  stateDidChange();
}

void _LXStoreCartViewController_Toolbar::setNumberOfItems(uint64_t count) {
  if (count == numberOfItems_) return;
  numberOfItems_ = count;
  stateDidChange();
}

void _LXStoreCartViewController_Toolbar::setAmountDue(const std::optional<NSDecimalNumber>& amount) {
  // Equal means both absent, or both present with the same number; the test for presence comes
  // first, so an empty optional is never read. Going from absent to zero still counts as a change,
  // though both show the same amount.
  if (amount.has_value() == amountDue_.has_value() && (!amount || *amount == *amountDue_)) return;
  amountDue_ = amount;
  stateDidChange();
}

void _LXStoreCartViewController_Toolbar::stateDidChange() {
  ++numberOfUpdates_;
  const bool dark = lx_storeCartIsDark(*this);
  const bool enabled = numberOfItems_ != 0;
  selectionIndicatorView_->setEnabled(enabled);
  // The mark is selected when every item is: 3 of 3, but not 2 of 3. Without the enabled test an
  // empty cart would show it selected, since 0 >= 0.
  selectionIndicatorView_->setSelected(enabled && numberOfSelectedItems_ >= numberOfItems_);
  selectionIndicatorLabel_->setTextColor(enabled ? (dark ? lx_storeCartGrey(149) : zk_blackColor()) : (dark ? lx_storeCartGrey(34) : zk_lightGrayColor()));
  numberOfSelectedItemsLabel_->setText(
      lx_localizedFormat("LXStoreCartViewController.toolbar.numberOfSelectedItemsLabel.text[numberOfSelectedItems=%@]",
                         std::to_string(numberOfSelectedItems_)));

  auto paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentRight;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  auto text = NSMutableAttributedString::create();
  text->appendAttributedString(
      NSAttributedString(lx_localizedString("LXStoreCartViewController.toolbar.amountDueLabel.attributedText.prefix")));
  text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(2));
  text->appendAttributedString(NSAttributedString(" " + lx_storeCartFormattedAmount(amountDue_.value_or(NSDecimalNumber::zero()))));
  // Applied once all the pieces are appended, so that the range covers the prefix, the coin and
  // the number alike. Right alignment puts the amount against the guide before the button, and a
  // long one is cut at its tail.
  text->addAttributes({{NSForegroundColorAttributeName, Ref<NSObject>(dark ? lx_storeCartGrey(149) : zk_blackColor())},
                       {NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(zk_deviceClassValue(13, 14)))},
                       {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}},
                      NSRange{0, text->length()});
  amountDueLabel_->setAttributedText(text);

  confirmationButton_->setEnabled(numberOfSelectedItems_ != 0);
  // With nothing selected the button is disabled, and the count and amount are hidden with it
  // rather than shown as zeros.
  numberOfSelectedItemsLabel_->setHidden(!confirmationButton_->isEnabled());
  amountDueLabel_->setHidden(!confirmationButton_->isEnabled());
  // The new texts may have other widths, and layoutSubviews places the labels from their intrinsic
  // sizes.
  setNeedsLayout();
}

void _LXStoreCartViewController_Toolbar::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // The amount's colour is part of its attributed text, so a new theme has to rebuild that text.
  // The count's colour is a plain label property and is set below.
  stateDidChange();
  const bool dark = lx_storeCartIsDark(*this);
  setBackgroundColor(dark ? UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1) : zk_whiteColor());
  topSeparatorView_->setSeparatorColors({dark ? lx_storeCartGrey(23) : zk_lightGrayColor()});
  numberOfSelectedItemsLabel_->setTextColor(dark ? lx_storeCartGrey(102) : zk_grayColor());
}

CGRect _LXStoreCartViewController_Toolbar::selectionHitArea() const {
  CGRect area = CGRectUnion(selectionIndicatorView_->frame(), selectionIndicatorLabel_->frame());
  // Half of what is missing goes on each side, rounded up, so the area may end slightly over 44.
  // An area 80 by 21 gets dx 0 and dy 12 (from 11.5), which makes it 80 by 45.
  const double dx = area.size.width < kCartMinimumHitLength ? std::ceil((kCartMinimumHitLength - area.size.width) / 2) : 0;
  const double dy = area.size.height < kCartMinimumHitLength ? std::ceil((kCartMinimumHitLength - area.size.height) / 2) : 0;
  // CGRectInset shrinks by positive amounts, so the negated ones grow the area around its centre.
  if (dx > DBL_EPSILON || dy > DBL_EPSILON) area = CGRectInset(area, -dx, -dy);
  return area;
}

bool _LXStoreCartViewController_Toolbar::acceptsSelectionTapAtPoint(CGPoint point) const {
  // The mark is disabled while the cart has no items, so taps are refused then wherever they land.
  return selectionIndicatorView_->isEnabled() && CGRectContainsPoint(selectionHitArea(), point);
}

bool _LXStoreCartViewController_Toolbar::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // The area test applies to the select-all recognizer alone; another recognizer that has this bar
  // as its delegate gets its touches unfiltered.
  if (&recognizer != tap_.get()) return true;
  return acceptsSelectionTapAtPoint(touch.locationInView(this));
}

QOR_END_IGNORING_GCC_BUG_105651
