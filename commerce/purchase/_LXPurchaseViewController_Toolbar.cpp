/*
 * Builds the bar's labels and buttons, lays them out once, and redraws them whenever an amount or
 * the look changes. The three amount setters go through one comparison and end in
 * updateAmountDueAndBalance, which rewrites the amount text, picks the confirmation title and
 * decides which button shows. A look change reaches the same method after recolouring the bar,
 * because the text colour is baked into the amount's attributed string. The buttons keep no
 * amounts of their own: the toolbar pushes the free-of-charge flag and the hidden state to them.
 * Use create(), since the constructor alone makes no subviews.
 */
#include "commerce/purchase/_LXPurchaseViewController_Toolbar.h"

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/UIImage.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "ui/LXLocalizedString.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Per device: the 3.5- and 4-inch phones, then every larger device.
double barHeight() { return zk_deviceClassValue(45, 47); }
double textSize() { return zk_deviceClassValue(16, 17); }
double amountToButtonGap() { return zk_deviceClassValue(15, 17); }
double confirmationButtonWidth() { return zk_deviceClassValue(100, 102); }
double topupImageRightInset() { return zk_deviceClassValue(6, 8); }

// Takes a grey level on the 0 to 255 scale and gives an opaque colour: 149 becomes 149/255, about
// 0.58 in each channel. The parameter is a double, so the division keeps its fraction.
Ref<UIColor> darkGray(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }
Ref<UIColor> darkBarColor() { return UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1); }
Ref<UIColor> textColor(bool dark) { return dark ? darkGray(149) : zk_blackColor(); }

// The pressed colour is derived from the normal one, so a caller passes a single colour and the
// two states can't drift apart.
void setSolidBackgrounds(UIButton& button, const Ref<UIColor>& color) {
  button.setBackgroundImage(zk_solidColorImageWithColor(color), UIControlStateNormal);
  button.setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(color)), UIControlStateHighlighted);
}

}  // namespace

// --- Confirmation button

Ref<_LXPurchaseViewController_Toolbar_ConfirmationButton> _LXPurchaseViewController_Toolbar_ConfirmationButton::create() {
  return std::make_shared<_LXPurchaseViewController_Toolbar_ConfirmationButton>(CGRectZero);
}

_LXPurchaseViewController_Toolbar_ConfirmationButton::_LXPurchaseViewController_Toolbar_ConfirmationButton(CGRect frame)
    : UIButton(frame) {
  titleLabel()->setFont(zk_systemFontOfSize(textSize()));
  // Called directly because freeOfCharge_ already starts as false, so setFreeOfCharge(false) would
  // return early and leave the button without a title.
  freeOfChargeDidChange();
}

void _LXPurchaseViewController_Toolbar_ConfirmationButton::setFreeOfCharge(bool freeOfCharge) {
  // The toolbar calls this on every update, so an unchanged flag leaves the title alone.
  if (freeOfCharge == freeOfCharge_) return;
  freeOfCharge_ = freeOfCharge;
  freeOfChargeDidChange();
}

void _LXPurchaseViewController_Toolbar_ConfirmationButton::freeOfChargeDidChange() {
  setTitle(lx_localizedString(freeOfCharge_ ? "purchase-view-controller.toolbar.confirmation-button.title[freeOfCharge=YES]"
                                            : "purchase-view-controller.toolbar.confirmation-button.title[freeOfCharge=NO]"),
           UIControlStateNormal);
}

// The colours are set here and not in the constructor, so the button has no background of its own
// until a look is applied. They are the same in every theme style.
void _LXPurchaseViewController_Toolbar_ConfirmationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setSolidBackgrounds(*this, zk_greenColor());
  setTitleColor(zk_whiteColor(), UIControlStateNormal);
  setTitleColor(zk_whiteColor(), UIControlStateHighlighted);
}

// --- Top-up button

Ref<_LXPurchaseViewController_Toolbar_TopupButton> _LXPurchaseViewController_Toolbar_TopupButton::create() {
  return std::make_shared<_LXPurchaseViewController_Toolbar_TopupButton>(CGRectZero);
}

_LXPurchaseViewController_Toolbar_TopupButton::_LXPurchaseViewController_Toolbar_TopupButton(CGRect frame)
    : ZKTrailingImageButton(frame) {
  // The right inset keeps the arrow off the bar's edge, since the toolbar stretches this button
  // over its full width.
  setImageEdgeInsets({0, 0, 0, topupImageRightInset()});
  setTitle(lx_localizedString("purchase-view-controller.toolbar.topup-button.title"), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(textSize()));
}

void _LXPurchaseViewController_Toolbar_TopupButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setSolidBackgrounds(*this, zk_redColor());
  // The image is looked up once for both states. If it isn't found, the button keeps its title and
  // colours and simply has no arrow.
  Ref<UIImage> arrow = UIImage::imageNamed("ic_next");
  for (uint64_t state : {UIControlStateNormal, UIControlStateHighlighted}) {
    setTitleColor(zk_whiteColor(), state);
    if (arrow) setImage(zk_tintedImageUsingColor(arrow, zk_whiteColor()), state);
  }
}

// --- Toolbar

Ref<_LXPurchaseViewController_Toolbar> _LXPurchaseViewController_Toolbar::create() {
  // Two steps: the toolbar is already owned by a Ref when setUp attaches its subviews. A toolbar
  // made without setUp has null labels and buttons, which the amount setters and the theme change
  // dereference.
  auto toolbar = std::make_shared<_LXPurchaseViewController_Toolbar>(CGRectZero);
  toolbar->setUp();
  return toolbar;
}

_LXPurchaseViewController_Toolbar::_LXPurchaseViewController_Toolbar(CGRect frame) : UIView(frame) {}

void _LXPurchaseViewController_Toolbar::setUp() {
  topSeparatorView_ = ZKSeparatorView::create();
  topSeparatorView_->setSeparatorAxis(0);
  topSeparatorView_->setSeparatorSizeClass(1);
  amountDuePrefixLabel_ = UILabel::create();
  amountDuePrefixLabel_->setText(lx_localizedString("purchase-view-controller.toolbar-amount-due-prefix-label.text"));
  amountDuePrefixLabel_->setFont(zk_systemFontOfSize(textSize()));
  amountDuePrefixLabel_->setTextAlignment(NSTextAlignmentLeft);
  amountDuePrefixLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  amountDueLabel_ = UILabel::create();
  confirmationButton_ = _LXPurchaseViewController_Toolbar_ConfirmationButton::create();
  topupButton_ = _LXPurchaseViewController_Toolbar_TopupButton::create();
  // The loop applies to every subview, because leftover autoresizing constraints would conflict
  // with the ones activated below. The constraints come after addSubview, as they tie the subviews
  // to the bar and need a common ancestor.
  for (const Ref<UIView>& view : std::initializer_list<Ref<UIView>>{topSeparatorView_, amountDuePrefixLabel_, amountDueLabel_,
                                                                    confirmationButton_, topupButton_}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
  UIView& bar = *this;
  UIView& separator = *topSeparatorView_;
  UIView& prefix = *amountDuePrefixLabel_;
  UIView& amount = *amountDueLabel_;
  UIView& confirm = *confirmationButton_;
  UIView& topup = *topupButton_;
  // The row is fixed from both ends: the prefix starts at the page inset, the confirmation button
  // ends at the right edge, and the amount sits against the button. On a bar 320 wide with a gap
  // of 15 and a button of 100, the button starts at 220 and the amount ends at 205. The inequality
  // lets the space between prefix and amount stretch while keeping them from overlapping. The
  // top-up button lies over the whole row below the separator, so it and the confirmation button
  // must not show together.
  zk_activateConstraints({
      zk_leadingAnchor(separator)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(separator)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(separator)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_leadingAnchor(prefix)->constraintEqualToAnchor(zk_leadingAnchor(bar), LXLayoutConstants::sharedConstants()->pageInset()),
      zk_topAnchor(prefix)->constraintEqualToAnchor(zk_bottomAnchor(separator)),
      zk_bottomAnchor(prefix)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(amount)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(prefix)),
      zk_topAnchor(amount)->constraintEqualToAnchor(zk_bottomAnchor(separator)),
      zk_bottomAnchor(amount)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(confirm)->constraintEqualToAnchor(zk_trailingAnchor(amount), amountToButtonGap()),
      zk_trailingAnchor(confirm)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_widthAnchor(confirm)->constraintEqualToConstant(confirmationButtonWidth()),
      zk_topAnchor(confirm)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(confirm)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(topup)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(topup)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(topup)->constraintEqualToAnchor(zk_bottomAnchor(separator)),
      zk_bottomAnchor(topup)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
  });
  // Exactly one button shows from the start, before any look is applied.
  updateAmountDueAndBalance();
}

// Only the height is fixed; the width is left to the constraints of whoever holds the bar.
CGSize _LXPurchaseViewController_Toolbar::intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, barHeight()}; }

void _LXPurchaseViewController_Toolbar::setAmountDue(const std::optional<NSDecimalNumber>& amount) { setAmount(amountDue_, amount); }
void _LXPurchaseViewController_Toolbar::setAmountWaived(const std::optional<NSDecimalNumber>& amount) {
  setAmount(amountWaived_, amount);
}
void _LXPurchaseViewController_Toolbar::setBalance(const std::optional<NSDecimalNumber>& amount) { setAmount(balance_, amount); }

void _LXPurchaseViewController_Toolbar::setAmount(std::optional<NSDecimalNumber>& stored,
                                                  const std::optional<NSDecimalNumber>& amount) {
  // Two unknown amounts count as equal, and so do two known ones with the same value. Going from
  // unknown to zero is a change, so it redraws: "not known yet" and "nothing to pay" look
  // different.
  if (stored.has_value() == amount.has_value() && (!stored || *stored == *amount)) return;
  stored = amount;
  updateAmountDueAndBalance();
}

void _LXPurchaseViewController_Toolbar::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  setBackgroundColor(dark ? darkBarColor() : zk_whiteColor());
  topSeparatorView_->setSeparatorColors({dark ? darkGray(23) : zk_lightGrayColor()});
  amountDuePrefixLabel_->setTextColor(textColor(dark));
  // Needed even though no amount changed: the amount's text carries its own colour, and setAmount
  // would skip an equal value.
  updateAmountDueAndBalance();
}

void _LXPurchaseViewController_Toolbar::updateAmountDueAndBalance() {
  // Counts each run, including the first one from setUp and those caused by a look change, not
  // just changed amounts.
  ++numberOfUpdates_;
  if (!amountDue_) {
    // An unknown amount clears the label, so a dropped bill's figure doesn't stay on screen.
    amountDueLabel_->setAttributedText(nullptr);
  } else {
    const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
    // The copy is changed, not the default style, which other text shares.
    auto paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
    paragraph->alignment = NSTextAlignmentRight;
    paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
    NSNumberFormatter formatter;
    formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
    formatter.setGeneratesDecimalNumbers(true);
    // Minimum and maximum are both two, so the amount has exactly two decimals: 12 shows as 12.00
    // and 12.5 as 12.50, with the separators of the locale.
    formatter.setMinimumFractionDigits(2);
    formatter.setMaximumFractionDigits(2);
    auto text = NSMutableAttributedString::create();
    text->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(2));
    text->appendAttributedString(NSAttributedString(" " + formatter.stringFromDecimalString(amountDue_->stringValue())));
    // The attributes are added over the whole range, coin included, after both pieces are joined.
    // Adding them keeps the coin's attachment, which replacing the attributes would lose.
    text->addAttributes({{NSForegroundColorAttributeName, Ref<NSObject>(textColor(dark))},
                         {NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(textSize()))},
                         {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}},
                        NSRange{0, text->length()});
    amountDueLabel_->setAttributedText(text);
  }
  const NSDecimalNumber zero = NSDecimalNumber::zero();
  // Free needs both amounts known and zero. With 0 due but 3 waived the ordinary title stays, as
  // it does while either amount is unknown.
  confirmationButton_->setFreeOfCharge(amountDue_ && *amountDue_ == zero && amountWaived_ && *amountWaived_ == zero);
  // Top-up is offered only when both figures are known and the balance is strictly lower: 9.99
  // against 10 due hides the confirmation button, 10 against 10 keeps it. While either is unknown,
  // the confirmation button shows.
  confirmationButton_->setHidden(amountDue_ && balance_ && balance_->compare(*amountDue_) < 0);
  // Derived from the other button's state rather than from the amounts again, so exactly one of
  // the two is visible after each update.
  topupButton_->setHidden(!confirmationButton_->isHidden());
}
