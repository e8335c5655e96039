/*
 * Draws one voucher row and reports taps on its price button. create() builds the subviews,
 * setProduct() fills in title and price, and layoutSubviews() places them. The theme colours both
 * the views and the title text, so a theme change sets the held product again. A tap reaches the
 * delegate with that product.
 */
#include "commerce/credits/LXCreditTopupVoucherCell.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNumberFormatter.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The title is centred in this height, not in the cell's bounds, so it must agree with the row
// height the table uses.
constexpr double kVoucherRowHeight = 50;
constexpr double kVoucherButtonWidth = 80;
// A fixed offset: it centres a button 30 high, as (50 - 30) / 2 = 10.
constexpr double kVoucherButtonTop = 10;
// The currency word some store titles end with; the coin says it already.
constexpr const char* kVoucherCurrencyWord = "棠币";

// Cuts the word once, at the very end: "30棠币" gives "30", while a space before the word would
// stay.
std::string voucherTitleWithoutCurrencyWord(const std::string& title) {
  const std::string word = kVoucherCurrencyWord;
  // The size test comes first, as the subtraction would wrap for a title shorter than the word.
  if (title.size() >= word.size() && title.compare(title.size() - word.size(), word.size(), word) == 0)
    return title.substr(0, title.size() - word.size());
  return title;
}

}  // namespace

Ref<LXCreditTopupVoucherCell> LXCreditTopupVoucherCell::create() {
  auto cell = std::make_shared<LXCreditTopupVoucherCell>();
  // setUp() takes a weak reference to the cell, which needs the shared owner made above, so it
  // cannot run in the constructor.
  cell->setUp();
  return cell;
}

LXCreditTopupVoucherCell::LXCreditTopupVoucherCell() { setReuseIdentifier(kReuseIdentifier); }

void LXCreditTopupVoucherCell::setUp() {
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  titleLabel_ = UILabel::create();
  // In the content view, which lies over the cell's own subviews and would take their touches.
  contentView()->addSubview(titleLabel_);
  purchaseButton_ = LXDefaultButton::create();
  purchaseButton_->setFontWithSize(lx_currentLayoutConstants().infoTextSize());
  // The cell owns the button and the button its action; a strong capture would keep the cell alive
  // for good.
  Weak<LXCreditTopupVoucherCell> weak = weakSelfAs<LXCreditTopupVoucherCell>();
  purchaseButton_->addTarget(selfAs<UIResponder>(), "LX_purchaseButtonAction", UIControlEventTouchUpInside,
                             [weak](UIResponder&, NSObject*, UIEvent*) {
                               if (auto self = weak.lock()) self->purchaseButtonAction();
                             });
  contentView()->addSubview(purchaseButton_);
  bottomSeparatorView_ = ZKSeparatorView::create();
  bottomSeparatorView_->setSeparatorAxis(0);
  bottomSeparatorView_->setSeparatorSizeClass(1);
  contentView()->addSubview(bottomSeparatorView_);
  // Last, because it colours the button and the separator made above.
  themeStyleDidChange();
}

// Null empties the title text and the price, so a reused cell shows nothing of its former product.
void LXCreditTopupVoucherCell::setProduct(const Ref<SKProduct>& product) {
  product_ = product;
  const auto& constants = lx_currentLayoutConstants();
  auto title = std::make_shared<NSMutableAttributedString>(*lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(
      NSAttributedString(product ? voucherTitleWithoutCurrencyWord(product->localizedTitle()) : "")));
  title->addAttributes({{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(constants.textSize()))},
                        {NSForegroundColorAttributeName, Ref<NSObject>(lx_defaultEmphasizedTextColorForTheme(themeStyle_))}},
                       NSRange{0, title->length()});
  titleLabel_->setAttributedText(title);
  NSNumberFormatter formatter;
  formatter.setNumberStyle(NSNumberFormatterCurrencyStyle);
  // The price follows the product's own locale, not the device's.
  formatter.setLocaleIdentifier(product ? product->priceLocale()->localeIdentifier() : "");
  purchaseButton_->setTitle(product ? formatter.stringFromDecimalString(product->price().stringValue()) : "",
                            UIControlStateNormal);
  setNeedsLayout();
}

void LXCreditTopupVoucherCell::setThemeStyle(uint64_t style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
  // The title's colour is part of its attributed text, so the text is built again.
  if (product_) setProduct(product_);
}

void LXCreditTopupVoucherCell::themeStyleDidChange() {
  setBackgroundColor(lx_defaultBackgroundColorForTheme(themeStyle_));
  purchaseButton_->setThemeStyle(themeStyle_);
  if (themeStyle_ == 1)
    bottomSeparatorView_->setSeparatorColors({UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1),
                                              UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1)});
  else
    bottomSeparatorView_->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
}

// With a width of 320 and an inset of 15, the title gets at most 320 - 80 - 45 = 195 points and
// the button starts at 225, which leaves 15 between them.
void LXCreditTopupVoucherCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const auto& constants = lx_currentLayoutConstants();
  const CGRect bounds = this->bounds();
  purchaseButton_->setCornerRadius(constants.buttonLengthSmall() / 2);
  // Measured afresh, not within its last frame: a reused cell would fit "30"
  // into the width of "6" and read "…".
  const double titleRoom = std::max(0.0, bounds.size.width - kVoucherButtonWidth - 3 * constants.pageInset());
  CGSize titleSize = titleLabel_->sizeThatFits({titleRoom, kVoucherRowHeight});
  // The measured width may exceed the room asked for; the cap keeps the title off the button.
  titleSize.width = std::min(titleSize.width, titleRoom);
  titleLabel_->setFrame(CGRectMake(constants.pageInset(), std::round((kVoucherRowHeight - titleSize.height) / 2),
                                   titleSize.width, titleSize.height));
  purchaseButton_->setFrame(CGRectMake(bounds.size.width - kVoucherButtonWidth - constants.pageInset(), kVoucherButtonTop,
                                       kVoucherButtonWidth, constants.buttonLengthSmall()));
  // Two one-pixel lines: dark over light.
  CGRect content = contentView()->bounds();
  bottomSeparatorView_->setFrame(CGRectMake(0, content.size.height - 1, content.size.width, 1));
}

void LXCreditTopupVoucherCell::setHighlighted(bool highlighted, bool animated) {
  UITableViewCell::setHighlighted(highlighted, animated);
  // The selection style is none, so the pressed look is set here.
  setBackgroundColor(highlighted ? lx_defaultActiveViewBackgroundColorForTheme(themeStyle_)
                                 : lx_defaultBackgroundColorForTheme(themeStyle_));
}

void LXCreditTopupVoucherCell::purchaseButtonAction() {
  auto delegate = delegate_.lock();
  if (delegate && product_) delegate->creditTopupVoucherCellDidInitiatePurchasingProduct(*this, product_);
}
