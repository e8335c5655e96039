#include "commerce/credits/LXCreditTopupViewController.h"

#include <cfloat>
#include <cmath>

#include "commerce/credits/LXCommerceCreditManager.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The screen's own context for its observation of the manager's products.
int kTopupProductsContext = 0;

// "%.2f" of the format filled with the balance's exact decimal, never a float.
std::string topupSuccessText(std::optional<uint64_t> balance) {
  std::string format = lx_localizedString("Succeeded! Current balance %.2f credits");
  std::string amount = NSDecimalNumber::cents(balance.value_or(0)).stringWithFractionDigits(2);
  size_t slot = format.find("%.2f");
  if (slot == std::string::npos) return format;
  return format.replace(slot, 4, amount);
}

}  // namespace

Ref<LXCreditTopupFooterView> LXCreditTopupFooterView::create(uint64_t themeStyle) {
  auto footer = std::make_shared<LXCreditTopupFooterView>(themeStyle);
  footer->setUp();
  return footer;
}

LXCreditTopupFooterView::LXCreditTopupFooterView(uint64_t themeStyle) : UIView(CGRectZero), themeStyle_(themeStyle) {}

void LXCreditTopupFooterView::setUp() {
  const auto& constants = lx_currentLayoutConstants();
  titleLabel_ = UILabel::create();
  titleLabel_->setText(lx_localizedString("Notices"));
  titleLabel_->setFont(zk_boldSystemFontOfSize(constants.sectionTitleFontSize()));
  titleLabel_->setTextColor(lx_defaultEmphasizedTextColorForTheme(themeStyle_));
  addSubview(titleLabel_);
  noticesLabel_ = UILabel::create();
  noticesLabel_->setNumberOfLines(0);
  auto paragraph = std::make_shared<NSParagraphStyle>();
  paragraph->lineSpacing = 5;
  // Lines after a number's first start one character in.
  paragraph->headIndent = constants.textSize();
  noticesLabel_->setAttributedText(NSAttributedString::create(
      lx_localizedString("topup notice"),
      {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(constants.textSize()))},
       {NSForegroundColorAttributeName, Ref<NSObject>(lx_defaultTextColorForTheme(themeStyle_))},
       {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
  addSubview(noticesLabel_);
}

void LXCreditTopupFooterView::setFrame(CGRect frame) {
  CGRect current = this->frame();
  bool sameWidth = std::fabs(frame.size.width - current.size.width) < DBL_EPSILON;
  if (sameWidth && (frame.size.width > 0 || frame.size.height > 0)) {
    UIView::setFrame(frame);
    return;
  }
  double width = frame.size.width < DBL_EPSILON ? UIScreen::mainScreen()->bounds().size.width : frame.size.width;
  const auto& constants = lx_currentLayoutConstants();
  double textWidth = std::max(0.0, width - 2 * constants.pageInset());
  ++measurements_;
  double titleHeight = titleLabel_->sizeThatFits(CGSizeMake(textWidth, DBL_MAX)).height;
  double noticesHeight = noticesLabel_->sizeThatFits(CGSizeMake(textWidth, DBL_MAX)).height;
  double margin = constants.sectionTitleMargin();
  UIView::setFrame(CGRectMake(frame.origin.x, frame.origin.y, std::ceil(width),
                              std::ceil(margin + titleHeight + margin + noticesHeight)));
}

void LXCreditTopupFooterView::layoutSubviews() {
  UIView::layoutSubviews();
  const auto& constants = lx_currentLayoutConstants();
  double inset = constants.pageInset(), margin = constants.sectionTitleMargin();
  double textWidth = std::max(0.0, bounds().size.width - 2 * inset);
  double titleHeight = titleLabel_->sizeThatFits(CGSizeMake(textWidth, DBL_MAX)).height;
  titleLabel_->setFrame(CGRectMake(inset, margin, textWidth, titleHeight));
  double noticesTop = margin + titleHeight + margin;
  noticesLabel_->setFrame(CGRectMake(inset, noticesTop, textWidth,
                                     noticesLabel_->sizeThatFits(CGSizeMake(textWidth, DBL_MAX)).height));
}

Ref<LXCreditTopupViewController> LXCreditTopupViewController::create() {
  auto controller = std::make_shared<LXCreditTopupViewController>();
  controller->setUp();
  return controller;
}

LXCreditTopupViewController::LXCreditTopupViewController() {
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    setContainsStatusBar(false);
    setModalPresentationStyle(UIModalPresentationFormSheet);
  }
}

void LXCreditTopupViewController::setUp() {
  Weak<LXCreditTopupViewController> weak = weakSelfAs<LXCreditTopupViewController>();
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, [weak](const Ref<NSNotification>& note) {
    auto self = weak.lock();
    if (!self) return;
    if (note->name() == CreditManagerPurchaseDidCompleteNotification) self->purchaseDidComplete(note->userInfo());
    else if (note->name() == CreditManagerPurchaseDidFailNotification) self->purchaseDidFail(note->userInfo());
    else if (note->name() == CreditManagerPurchaseDidCompleteButFailedToDepositNotification)
      self->purchaseDidCompleteButFailedToDeposit(note->userInfo());
    else if (note->name() == CreditManagerPurchaseDidDeferNotification)
      self->purchaseDidDefer(note->userInfo());
  });
  if (auto manager = LXCommerceCreditManager::shared()) {
    manager->addObserver(this, "topupVoucherProducts", 0, &kTopupProductsContext);
    manager->refreshTopupVouchers();
  } else {
    HVKLogger::sharedLogger()->logWithLevel(3, "*** CreditTopupViewController: no credit manager to buy credits with");
  }
}

LXCreditTopupViewController::~LXCreditTopupViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (auto manager = LXCommerceCreditManager::shared()) manager->removeObserver(this, "topupVoucherProducts");
}

void LXCreditTopupViewController::setThemeStyle(uint64_t style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  set_lx_style(*this, style == 1 ? 1 : 0);
  updateAppearance();
  setNeedsStatusBarAppearanceUpdate();
}

uint64_t LXCreditTopupViewController::hudStyle() const { return themeStyle_ == 1 ? ZKThemeStyleDark : ZKThemeStyleLight; }

void LXCreditTopupViewController::updateAppearance() {
  LXBarViewController::updateAppearance();
  if (!isViewLoaded()) return;
  view()->setBackgroundColor(lx_defaultBackgroundColorForTheme(themeStyle_));
  if (tableView_) tableView_->setBackgroundColor(lx_defaultBackgroundColorForTheme(themeStyle_));
}

void LXCreditTopupViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  setLeftItem(LXBarViewControllerLeftItemPlainDismiss);
  setBarTitle(lx_localizedString("Buy credits"));
  view()->setBackgroundColor(lx_defaultBackgroundColorForTheme(themeStyle_));
  tableView_ = UITableView::create(view()->bounds(), UITableViewStylePlain);
  auto self = selfAs<LXCreditTopupViewController>();
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setSeparatorColor(UIColor::clearColor());
  tableView_->setBackgroundColor(view()->backgroundColor());
  tableView_->setRowHeight(kRowHeight);
  tableView_->registerClass([] { return LXCreditTopupVoucherCell::create(); }, LXCreditTopupVoucherCell::kReuseIdentifier);
  tableView_->setTableFooterView(LXCreditTopupFooterView::create(themeStyle_));
  // In the content view under the bar, which the content inset clears; behind
  // the content view the list would never show.
  contentView()->addSubview(tableView_);
}

void LXCreditTopupViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  tableView_->setFrame(view()->bounds());
  double top = CGRectGetMaxY(bar()->frame()) - view()->bounds().origin.y;
  // A list resting at its top stays at its top under a new inset: left at the
  // old offset, its first row would sit under the bar.
  const bool atTop = tableView_->contentOffset().y <= -tableView_->contentInset().top;
  tableView_->setContentInset(UIEdgeInsetsMake(top, 0, 0, 0));
  if (atTop) tableView_->setContentOffset({tableView_->contentOffset().x, -top});
  tableView_->setScrollIndicatorInsets(UIEdgeInsetsMake(top, 0, 0, 0));
  if (const Ref<UIView>& footer = tableView_->tableFooterView()) {
    CGRect frame = footer->frame();
    frame.size.width = tableView_->bounds().size.width;
    footer->setFrame(frame);
    tableView_->setTableFooterView(footer);
  }
}

void LXCreditTopupViewController::viewDidAppear(bool animated) {
  LXBarViewController::viewDidAppear(animated);
  if (!products_ && !productsAnswered_) LXSimpleProgressHUD::showWithThemeStyle(hudStyle());
}

void LXCreditTopupViewController::viewWillDisappear(bool animated) {
  LXBarViewController::viewWillDisappear(animated);
  if (!showsOutcome_) LXSimpleProgressHUD::dismiss();
}

void LXCreditTopupViewController::lx_dismiss() {
  if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(true);
}

void LXCreditTopupViewController::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                         const NSKeyValueChangeRecord& change, void* context) {
  if (context != &kTopupProductsContext) {
    LXBarViewController::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  productsAnswered_ = true;
  auto manager = LXCommerceCreditManager::shared();
  const auto& products = manager ? manager->topupVoucherProducts() : std::nullopt;
  if (!products || products->empty()) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), hudStyle());
    return;
  }
  LXSimpleProgressHUD::dismiss();
  products_ = products;
  if (tableView_) tableView_->reloadData();
}

int64_t LXCreditTopupViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return products_ ? static_cast<int64_t>(products_->size()) : 0;
}

Ref<UITableViewCell> LXCreditTopupViewController::cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<LXCreditTopupVoucherCell>(
      tableView.dequeueReusableCellWithIdentifier(LXCreditTopupVoucherCell::kReuseIdentifier));
  if (!cell) cell = LXCreditTopupVoucherCell::create();
  cell->setThemeStyle(themeStyle_);
  cell->setDelegate(std::static_pointer_cast<LXCreditTopupVoucherCellDelegate>(selfAs<LXCreditTopupViewController>()));
  cell->setProduct(products_->at(static_cast<size_t>(indexPath.row())));
  return cell;
}

double LXCreditTopupViewController::heightForRowAtIndexPath(UITableView&, NSIndexPath) { return kRowHeight; }

void LXCreditTopupViewController::creditTopupVoucherCellDidInitiatePurchasingProduct(LXCreditTopupVoucherCell&,
                                                                                     const Ref<SKProduct>& product) {
  HVKLogger::sharedLogger()->logWithLevel(6, "--- CreditTopupViewController: Initiate purchasing product %s",
                                          product->productIdentifier().c_str());
  auto manager = LXCommerceCreditManager::shared();
  if (!manager) return;
  paying_ = product->productIdentifier();
  LXSimpleProgressHUD::showWithThemeStyle(hudStyle());
  manager->purchaseProduct(product);
}

bool LXCreditTopupViewController::takeOutcome(const Value& userInfo) {
  // A voucher of an earlier run, deposited while this screen is open, is not
  // the payment it waits on.
  const std::string* product = userInfo["productIdentifier"].stringIf();
  if (paying_.empty() || !product || *product != paying_) return false;
  paying_.clear();
  return true;
}

void LXCreditTopupViewController::purchaseDidComplete(const Value& userInfo) {
  if (!takeOutcome(userInfo)) return;
  auto manager = LXCommerceCreditManager::shared();
  // The success message outlives the screen: it shows once the screen has
  // gone, over what lay beneath, where closing the screen cannot take it along.
  showsOutcome_ = true;
  const std::string text = topupSuccessText(manager ? manager->balance() : std::nullopt);
  const uint64_t style = hudStyle();
  LXSimpleProgressHUD::dismiss();
  auto presenting = presentingViewController();
  if (!presenting) return LXSimpleProgressHUD::showSuccessWithStatus(text, style);
  presenting->dismissViewControllerAnimated(true, [text, style] { LXSimpleProgressHUD::showSuccessWithStatus(text, style); });
}

void LXCreditTopupViewController::purchaseDidFail(const Value& userInfo) {
  if (!takeOutcome(userInfo)) return;
  const Value& error = userInfo[CreditManagerPurchaseDidFailErrorKey];
  if (error["code"].isNumber() && error["code"].asInt64() == SKErrorPaymentCancelled) {
    LXSimpleProgressHUD::dismiss();
    return;
  }
  // Paid but refused for good: the payer hears that it will not be credited, not that paying failed.
  if (error["domain"] == Value(LXCreditManagerErrorDomain)) {
    LXSimpleProgressHUD::showErrorWithStatus(LXCreditManagerFinalRefusalText(), hudStyle());
    return;
  }
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Fail to pay"), hudStyle());
}

void LXCreditTopupViewController::purchaseDidDefer(const Value& userInfo) {
  // The payment waits for someone's approval, which may take days: the screen
  // stops waiting and stays usable; the credits come when it is approved.
  if (!takeOutcome(userInfo)) return;
  LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("The payment waits for approval"), hudStyle());
}

void LXCreditTopupViewController::purchaseDidCompleteButFailedToDeposit(const Value& userInfo) {
  if (!takeOutcome(userInfo)) return;
  const Value& error = userInfo[CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey];
  if (error["domain"] == Value(LXCreditManagerErrorDomain) &&
      error["code"].asInt64() == LXCreditManagerErrorServiceUnavailable) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Critical Error! apple service error");
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Fail to buy, try again please"), hudStyle());
    return;
  }
  // The store took the money and keeps the payment: it is no failure to pay again for.
  LXSimpleProgressHUD::showErrorWithStatus(
      lx_localizedString("The payment was received: its credits are added as soon as the server can be reached"),
      hudStyle());
}

Value LXCreditTopupRecord::archived() const {
  return Value::dictionary({{"date", date_}, {"amount", amount_}});
}

std::optional<LXCreditTopupRecord> LXCreditTopupRecord::fromArchive(const Value& archive) {
  const Value& date = archive["date"];
  const Value& amount = archive["amount"];
  if (!date.isDate() || !(amount.isUInt() || (amount.isInt() && amount.asInt64() >= 0))) return std::nullopt;
  return LXCreditTopupRecord(date.date(), amount.asUInt64());
}
