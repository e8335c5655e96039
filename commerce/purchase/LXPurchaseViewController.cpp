/*
 * Bills a purchase, draws the bill in a web page between native bars, and pays once the user
 * confirms. Presenting the sheet or changing its theme starts a load: loadBillInfo() asks the
 * server unless bill_ is held, loadWebView() loads the template, and webViewDidFinishLoad() fills
 * it through renderSections() and starts the Pay delay. pay() sends the total that was shown; the
 * answer closes the sheet, goes to the delegate, brings a new bill or starts repeated checks. The
 * state in bill_, billDrawnAt_, billGeneration_, paying_ and finished_ decides which taps and late
 * replies still count.
 */
#include "commerce/purchase/LXPurchaseViewController.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <typeinfo>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "commerce/cart/LXCommerceAmount.h"
#include "commerce/credits/LXCreditTopupViewController.h"
#include "data/LXWorks.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXChapter.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"
#include "web/profile/LXWorksProfileNeighbours.h"

namespace {

// The bar alone; the blurred overlay behind it starts at the top of the layout guide and so covers
// that strip too.
constexpr double kTitleBarHeight = 44;
constexpr double kFadeDuration = 0.3;
constexpr double kDarkOverlayAlpha = 0.3;
constexpr uint64_t kNoEvent = ~uint64_t{0};
// The server's refusals of a purchase: the balance no longer covers it
// (spent meanwhile, perhaps on another device), or the works is owned already.
constexpr int64_t kCodeNotEnoughCredit = 130;
// For a publication or a chapter this code closes the sheet as done, whereas the one above brings
// a new bill.
constexpr int64_t kCodeAlreadyOwned = 131;
// What the sheet shows at most. A real bill is a cart of tens of works and a
// few kilobytes; past these the page could not draw it within seconds, so the
// bill is refused rather than left undrawn under a live Pay.
constexpr size_t kMaximumBillEntries = 1000;
// 1 << 20 is 1,048,576 bytes, measured on the bill's JSON text; a bill of exactly that size still
// passes.
constexpr size_t kMaximumBillTextBytes = size_t(1) << 20;
// Pay takes taps once its bill has been on screen this long: a tap meant for
// the button that opened the sheet (Check out sits where Pay does on a phone)
// comes within about a second of it, one meant for Pay after the bill is read.
constexpr double kPayArmingSeconds = 1.5;
// billIsUsable() checks these keys before a bill is kept, so the value_or(0) reads in
// renderSections() and pay() cannot hide a broken amount. A further amount read there belongs in
// this list too.
constexpr const char* kAmountKeys[] = {"balance_to_use", "amount_to_pay", "discount_to_use", "credit_left"};

Ref<UIColor> gray(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

// The amount under `key` in cents: 0 when the bill leaves it out, nullopt
// when it holds anything but an amount of money. A string, a null or a
// negative there is a broken bill, and reading it as nothing would show a
// priced works as free and then charge for it.
std::optional<uint64_t> billCents(const Value& bill, const char* key) {
  // A missing key gives 0, the number 1200 gives 1200, and the string "1200" gives nullopt.
  const Value* item = bill.find(key);
  if (!item) return 0;
  // A boolean is turned away by its own test, so that true is not taken for one cent.
  if (!item->isNumber() || item->isBool()) return std::nullopt;
  auto amount = lx_amountFromCents(*item);
  if (!amount) return std::nullopt;
  return static_cast<uint64_t>(amount->mantissa());
}

// Whether every amount of the bill is money; a sum beyond range is not.
bool billIsUsable(const Value& bill) {
  // This loop must come first: the line after it dereferences two of the amounts.
  for (const char* key : kAmountKeys)
    if (!billCents(bill, key)) return false;
  // Compared by subtraction, so that a sum too large is found without adding. renderSections() and
  // pay() add these two amounts later and rely on this bound.
  return *billCents(bill, "balance_to_use") <=
         static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - *billCents(bill, "amount_to_pay");
}

// Whether the page can show the whole bill: its lists of works and its text
// within the sheet's bounds. A bill past them is logged with the bound.
bool billFitsTheSheet(const Value& bill) {
  // Both lists count towards one bound: 600 works to buy and 401 excluded make 1001 and are
  // refused, though neither list passes 1000 by itself.
  size_t entries = 0;
  for (const char* key : {"works_list", "excluded_works_list"})
    if (const Value* list = bill.find(key); list && list->isArray()) entries += list->arrayItems().size();
  if (entries > kMaximumBillEntries) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The purchase sheet refuses a bill of %zu works: it shows %zu at most",
                                            entries, kMaximumBillEntries);
    return false;
  }
  // The size is that of the reply as it came, before renderSections() adds names and the quantity
  // to its copy.
  const size_t bytes = hvk_JSONString(bill).value_or("").size();
  if (bytes > kMaximumBillTextBytes) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The purchase sheet refuses a bill of %zu bytes: it shows %zu at most",
                                            bytes, kMaximumBillTextBytes);
    return false;
  }
  return true;
}

// A refusal that says the bill the sheet holds is out of date: the price
// changed, or the balance no longer covers it. The sheet bills again, so the
// user sees what paying now takes (the top-up, when the credits fall short).
bool refusalAsksForANewBill(const Ref<NSHTTPURLResponse>& response, const Value& reply) {
  int64_t code = 0;
  // Without a response, with another status than 400 or without a readable code there is no such
  // refusal, and the caller goes on to its other cases.
  if (!response || response->statusCode() != 400 || !zk_scanIntegerValue(reply, &code, "code")) return false;
  return code == kCodeNotEnoughCredit || code == Teleport::kPurchasePriceChangedCode;
}

// A line of the bill the page draws: the works' id and its title.
bool isReadableWorksLine(const Value& line) {
  // billNamesItsWorks() accepts a bill by this test and renderSections() filters its lines by it,
  // so an accepted list that had lines still has one after the filter.
  const std::string* title = line.isDictionary() ? line["title"].stringIf() : nullptr;
  return title && !title->empty() && line["id"].isNumber() && !line["id"].isBool();
}

// Whether a bill that lists works names at least one the sheet can draw: a
// list of nulls would show the total over no works, and Pay would charge it.
bool billNamesItsWorks(const Value& bill) {
  const Value* list = bill.find("works_list");
  // A bill without the list, or with an empty one, names no works to check and passes.
  if (!list || !list->isArray() || list->arrayItems().empty()) return true;
  const auto& lines = list->arrayItems();
  // One readable line is enough: a null and a line with id 7 and a title pass, and
  // renderSections() leaves out the null.
  if (std::any_of(lines.begin(), lines.end(), isReadableWorksLine)) return true;
  HVKLogger::sharedLogger()->logWithLevel(3, "The purchase sheet refuses a bill of %zu works lines, none readable", lines.size());
  return false;
}

// A purchase sent whose answer was lost, and the server since said neither
// bought nor not bought.
bool outcomeIsUnknown(const Ref<NSError>& error) {
  return error && error->domain() == Teleport::kLXTeleportPurchaseOutcomeUnknownDomain;
}

std::optional<NSDecimalNumber> decimalCents(uint64_t cents) { return NSDecimalNumber::cents(cents); }

// The server's words for why a cart line was not sold.
LXPurchaseViewController::UnsoldReason unsoldReason(const std::string& word) {
  using Reason = LXPurchaseViewController::UnsoldReason;
  static const std::pair<const char*, Reason> kWords[] = {
      {"owned", Reason::Owned}, {"not_salable", Reason::NotSalable}, {"not_enough_credit", Reason::NotEnoughCredit}};
  for (const auto& [text, reason] : kWords)
    if (word == text) return reason;
  // A word not in the table counts as no reason given, and didSellPartly() bills such works again.
  return Reason::None;
}

}  // namespace

// Makes the sheet and subscribes it to the three events that put a bill out of date: another
// session, a migrated account and a new balance. The subscription happens here and not in the
// constructor, as the weak reference needs the shared owner to exist.
Ref<LXPurchaseViewController> LXPurchaseViewController::create(Ref<NSObject> purchasable) {
  auto controller = std::make_shared<LXPurchaseViewController>(std::move(purchasable));
  Weak<LXPurchaseViewController> weak = controller;
  // The notification center keeps this block; the weak capture stops it from keeping the sheet
  // alive as well.
  auto reload = [weak](const Ref<NSNotification>&) {
    if (auto self = weak.lock()) self->dropBillAndReload();
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(controller.get(), reload, LXAppContextDidChangeAPISessionNotification);
  center->addObserver(controller.get(), reload, LXTeleportDidMigrateAccountNotification);
  center->addObserver(controller.get(), reload, LXCreditManagerBalanceDidUpdateNotification);
  return controller;
}

LXPurchaseViewController::LXPurchaseViewController(Ref<NSObject> purchasable) : purchasable_(std::move(purchasable)) {
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
}

// The observers were added under this same pointer in create(), so this one call removes the
// three.
LXPurchaseViewController::~LXPurchaseViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// --- The purchasable

LXPurchaseViewController::Kind LXPurchaseViewController::kind() const {
  // What is neither a cart, a gift nor a chapter counts as a publication, a loaded works included.
  // A gift placeholder also derives from the publication placeholder, so its own test must come
  // before any test for that base.
  if (std::dynamic_pointer_cast<LXPurchasablePlaceholderCartItems>(purchasable_)) return Kind::Cart;
  if (std::dynamic_pointer_cast<LXPurchasablePlaceholderPublicationGift>(purchasable_)) return Kind::Gift;
  if (std::dynamic_pointer_cast<LXChapter>(purchasable_) || std::dynamic_pointer_cast<LXPurchasablePlaceholderChapter>(purchasable_))
    return Kind::Chapter;
  return Kind::Publication;
}

// For a chapter this is the chapter's own id, not that of its publication; the bill, the purchase
// and the outcome check send it as the works' id.
uint64_t LXPurchaseViewController::purchasableID() const {
  if (auto works = std::dynamic_pointer_cast<LXWorks>(purchasable_)) return works->ID();
  if (auto chapter = std::dynamic_pointer_cast<LXChapter>(purchasable_)) return chapter->chapterID();
  if (auto publication = std::dynamic_pointer_cast<LXPurchasablePlaceholderPublication>(purchasable_))
    return publication->publicationID();
  if (auto chapter = std::dynamic_pointer_cast<LXPurchasablePlaceholderChapter>(purchasable_)) return chapter->chapterID();
  // A cart ends here, since it has no single id: code that may meet a cart must call
  // purchasableIDs() or test kind() first.
  ZKFatal("Unrecognized purchasable \"%s\".", purchasable_ ? typeid(*purchasable_).name() : "(null)");
}

std::vector<uint64_t> LXPurchaseViewController::purchasableIDs() const {
  std::vector<uint64_t> ids;
  if (auto cart = std::dynamic_pointer_cast<LXPurchasablePlaceholderCartItems>(purchasable_)) {
    // The order of the cart lines is kept, and didPayCart() reports the works in that order.
    for (const auto& item : cart->cartItems()) ids.push_back(item->valueForKey("publicationID").asUInt64());
    return ids;
  }
  return {purchasableID()};
}

std::string LXPurchaseViewController::localizedCategoryName() const {
  return lx_localizedString(kind() == Kind::Chapter
                                ? "purchase-view-controller.purchasable-category-name[purchasableCategory=Chapter]"
                                : "purchase-view-controller.purchasable-category-name[purchasableCategory=Publication]");
}

// --- Properties

void LXPurchaseViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

// Asking does not load the view: before it is loaded the overlay counts as hidden.
bool LXPurchaseViewController::isDarkOverlayViewHidden() const {
  return !isViewLoaded() || !darkOverlayView_ || darkOverlayView_->isHidden();
}

void LXPurchaseViewController::setDarkOverlayViewHidden(bool hidden) {
  // The overlay is made in viewDidLoad(), so the view has to exist first, even to hide it. The
  // change is wrapped so that observers of the key hear of it; valueForKey() answers for the same
  // key.
  zk_loadViewIfNeeded(*this);
  changeValueForKey("darkOverlayViewHidden", [&] { darkOverlayView_->setHidden(hidden); });
}

UIStatusBarStyle LXPurchaseViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

Value LXPurchaseViewController::valueForKey(const std::string& key) const {
  if (key == "darkOverlayViewHidden") return Value(isDarkOverlayViewHidden());
  return UIViewController::valueForKey(key);
}

// --- The view

void LXPurchaseViewController::viewDidLoad() {
  // Builds the views and their constraints but loads no bill: that starts in
  // themeStyleDidChange(), when the sheet is about to be presented.
  UIViewController::viewDidLoad();
  UIView& root = *view();
  const Ref<LXLayoutConstants>& constants = LXLayoutConstants::sharedConstants();

  titleBarOverlayView_ = ZKBlurredBackgroundView::create();
  titleBarSeparatorView_ = ZKSeparatorView::create();
  titleBarSeparatorView_->setSeparatorAxis(0);
  titleBarSeparatorView_->setSeparatorSizeClass(1);
  titleBarView_ = UIView::create(CGRectZero);
  // Added in this order, the blur lies lowest, the separator over it, and the bar with its title
  // and cross on top.
  for (const Ref<UIView>& bar : std::initializer_list<Ref<UIView>>{titleBarOverlayView_, titleBarSeparatorView_, titleBarView_}) {
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(bar);
  }
  auto guide = zk_topLayoutGuide(*this);
  UIView& overlay = *titleBarOverlayView_;
  UIView& bar = *titleBarView_;
  zk_activateConstraints({
      zk_topAnchor(overlay)->constraintEqualToAnchor(guide->topAnchor()),
      zk_bottomAnchor(overlay)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(overlay)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(overlay)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_bottomAnchor(overlay)),
      zk_leadingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(bar)->constraintEqualToAnchor(guide->bottomAnchor()),
      zk_heightAnchor(bar)->constraintEqualToConstant(kTitleBarHeight),
      zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  titleLabel_ = UILabel::create();
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleLabel_->setFont(zk_boldSystemFontOfSize(constants->sectionTitleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  bar.addSubview(titleLabel_);
  cancellationButton_ = UIButton::create();
  // The cross says nothing to a listener.
  UIAccessibilitySetLabel(*cancellationButton_, "Close");
  cancellationButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  // Turns a method into a button action. The buttons belong to the sheet, so the action holds it
  // weakly and does nothing once it is gone.
  auto action = [weak](void (LXPurchaseViewController::*method)()) {
    return [weak, method](UIResponder&, NSObject*, UIEvent*) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  cancellationButton_->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:withEvent:", UIControlEventTouchUpInside,
                                 action(&LXPurchaseViewController::didClickCancellationButton));
  // The cross keeps its full width; a long title gives way and is cut at its tail.
  cancellationButton_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  cancellationButton_->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  bar.addSubview(cancellationButton_);
  zk_activateConstraints({
      zk_topAnchor(*titleLabel_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*titleLabel_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(*titleLabel_)->constraintEqualToAnchor(zk_centerXAnchor(bar)),
      zk_topAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_leadingAnchor(bar), constants->pageInset()),
      zk_leadingAnchor(*titleLabel_)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*cancellationButton_)),
      zk_trailingAnchor(*titleLabel_)->constraintLessThanOrEqualToAnchor(zk_trailingAnchor(bar)),
  });

  webView_ = UIWebView::create(CGRectZero);
  webView_->setDelegate(Weak<UIWebViewDelegate>(weakSelfAs<LXPurchaseViewController>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  webView_->scrollView()->setBackgroundColor(UIColor::clearColor());
  webView_->scrollView()->setDecelerationRate(UIScrollViewDecelerationRateNormal);
  webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // At index 0 the page lies under the bars added before it, and its content scrolls beneath them.
  root.insertSubviewAtIndex(webView_, 0);
  // Kept as a member, because the keyboard handler moves the page's lower edge through it. The
  // toolbar is tied to that edge and rises with it.
  webViewBottomLayoutConstraint_ = zk_bottomAnchor(*webView_)->constraintEqualToAnchor(zk_bottomAnchor(root));
  zk_activateConstraints({
      zk_topAnchor(*webView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      zk_leadingAnchor(*webView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*webView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      webViewBottomLayoutConstraint_,
  });

  toolbar_ = _LXPurchaseViewController_Toolbar::create();
  toolbar_->setTranslatesAutoresizingMaskIntoConstraints(false);
  toolbar_->confirmationButton()->addTarget(selfAs<UIResponder>(), "_didClickToolbarConfirmationButton:withEvent:",
                                            UIControlEventTouchUpInside,
                                            action(&LXPurchaseViewController::didClickToolbarConfirmationButton));
  toolbar_->topupButton()->addTarget(selfAs<UIResponder>(), "_didClickToolbarTopupButton:withEvent:",
                                     UIControlEventTouchUpInside, action(&LXPurchaseViewController::didClickToolbarTopupButton));
  root.addSubview(toolbar_);
  zk_activateConstraints({
      zk_bottomAnchor(*toolbar_)->constraintEqualToAnchor(zk_bottomAnchor(*webView_)),
      zk_leadingAnchor(*toolbar_)->constraintEqualToAnchor(zk_leadingAnchor(*webView_)),
      zk_trailingAnchor(*toolbar_)->constraintEqualToAnchor(zk_trailingAnchor(*webView_)),
  });

  errorView_ = LXWebErrorView::create();
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  errorView_->setDelegate(Weak<LXWebErrorViewDelegate>(weakSelfAs<LXPurchaseViewController>()));
  // Error view and indicator start at alpha 0, which showsErrorView() and
  // showsActivityIndicatorView() read as not shown; the first call to show either is therefore not
  // taken for a repeat.
  errorView_->setAlpha(0);
  root.addSubview(errorView_);
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  activityIndicatorView_->setAlpha(0);
  root.addSubview(activityIndicatorView_);
  zk_activateConstraints({
      zk_centerXAnchor(*errorView_)->constraintEqualToAnchor(zk_centerXAnchor(*webView_)),
      zk_centerYAnchor(*errorView_)->constraintEqualToAnchor(zk_centerYAnchor(*webView_)),
      zk_centerXAnchor(*activityIndicatorView_)->constraintEqualToAnchor(zk_centerXAnchor(*webView_)),
      zk_centerYAnchor(*activityIndicatorView_)->constraintEqualToAnchor(zk_centerYAnchor(*webView_)),
  });

  darkOverlayView_ = UIView::create(CGRectZero);
  darkOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The overlay is the topmost view and covers the whole sheet; without this it would take the
  // touches meant for the page and the buttons.
  darkOverlayView_->setUserInteractionEnabled(false);
  darkOverlayView_->setHidden(true);
  root.addSubview(darkOverlayView_);
  zk_activateConstraints({
      zk_leadingAnchor(*darkOverlayView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*darkOverlayView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*darkOverlayView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      zk_bottomAnchor(*darkOverlayView_)->constraintEqualToAnchor(zk_bottomAnchor(root)),
  });
}

void LXPurchaseViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!webView_) return;
  const CGRect bounds = view()->bounds();
  // The page fills the sheet, so insets keep its ends clear of the bars. With the separator ending
  // at 65 and the toolbar starting at 500 in a view 568 high, they are 65 above and 68 below.
  const UIEdgeInsets insets{CGRectGetMaxY(titleBarSeparatorView_->frame()) - CGRectGetMinY(bounds), 0,
                            CGRectGetMaxY(bounds) - CGRectGetMinY(toolbar_->frame()), 0};
  webView_->scrollView()->setContentInset(insets);
  webView_->scrollView()->setScrollIndicatorInsets(insets);
}

void LXPurchaseViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // The presentation starts the first load through this call. A sheet presented again is drawn
  // again, from the bill it still holds or from a new one.
  themeStyleDidChange();
}

void LXPurchaseViewController::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  // Ends text entry in the page along with the sheet; the test keeps a dismissal from loading a
  // view that was not there.
  if (isViewLoaded()) view()->endEditing(true);
}

void LXPurchaseViewController::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded()) return;
  // The page's lower edge goes up by what the keyboard covers: in a view 568 high, a keyboard
  // whose top is at 352 gives -216. A keyboard at or below the lower edge gives 0, not a page
  // longer than the sheet.
  webViewBottomLayoutConstraint_->setConstant(-std::max(CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame), 0.0));
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  animate(
      [weak] {
        // The constraint has its new value already; laying out inside the animation makes the move
        // follow the keyboard's.
        if (auto self = weak.lock()) self->view()->layoutIfNeeded();
      },
      nullptr);
}

// Restyles the native views and then loads the page again. Before the view is loaded it does
// nothing, and the presentation calls it later with the style set by then.
void LXPurchaseViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  UIView& root = *view();
  zk_setThemeStyle(root, themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  root.setBackgroundColor(UIColor::colorWithRed(228.0 / 255, 236.0 / 255, 238.0 / 255, 1));
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  titleBarOverlayView_->setStyle(dark ? 1 : 0);
  titleBarSeparatorView_->setSeparatorColors({dark ? gray(23) : zk_lightGrayColor()});
  titleLabel_->setTextColor(dark ? gray(149) : zk_blackColor());
  activityIndicatorView_->setStyle(dark ? 1 : 0);
  errorView_->setStyle(dark ? 1 : 0);
  // Without the image the button keeps whatever it showed.
  if (Ref<UIImage> close = UIImage::imageNamed("ic_close")) {
    cancellationButton_->setImage(zk_tintedImageUsingColor(close, dark ? gray(149) : zk_blackColor()), UIControlStateNormal);
    cancellationButton_->setImage(zk_tintedImageUsingColor(close, zk_lightGrayColor()), UIControlStateHighlighted);
  }
  darkOverlayView_->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(kDarkOverlayAlpha));
  // A theme change alone costs no request while bill_ is held, but the page is drawn anew and Pay
  // waits out its delay again.
  startLoadingAnimated(zk_isOnScreen(*this));
}

// --- Loading

void LXPurchaseViewController::startLoadingAnimated(bool animated) {
  // Pay is disarmed before anything else, so no tap counts against the bill now being replaced.
  billDrawnAt_.reset();
  setShowsActivityIndicatorView(true, animated);
  loadBillInfo();
}

void LXPurchaseViewController::dropBillAndReload() {
  // A finished sheet bills nothing more: the balance its purchase changed
  // would bill what is now owned.
  if (finished_) return;
  // A bill is the server's word for one balance and one account: a top-up or
  // another account makes it wrong, so it is fetched anew.
  bill_.reset();
  // A sheet not on screen just lets go of its bill; the next presentation finds none and asks for
  // a new one.
  if (isViewLoaded() && zk_isPresented(*this)) startLoadingAnimated(true);
}

// Gets a bill from the server and passes it to loadWebView(). A reply becomes bill_ once it has
// passed the checks on amounts, size and works; otherwise the error view shows, and its refresh
// button comes back here through startLoadingAnimated().
void LXPurchaseViewController::loadBillInfo() {
  // A bill already held is drawn again without a request.
  if (bill_) return loadWebView();
  Value parameters = Value::Dictionary();
  const Kind k = kind();
  if (k == Kind::Cart) {
    Value ids = Value::Array();
    // The ids go out as strings, here and for a single works below; the quantity of a gift goes as
    // a number.
    for (uint64_t id : purchasableIDs()) ids.append(std::to_string(id));
    parameters.set("works_ids", ids);
  } else {
    parameters.set("works_id", std::to_string(purchasableID()));
    if (k == Kind::Gift)
      parameters.set("quantity", Value(static_cast<unsigned long long>(
                                     std::static_pointer_cast<LXPurchasablePlaceholderPublicationGift>(purchasable_)
                                         ->numberOfPublications())));
  }
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return setShowsErrorView(true, true);
  // Numbers the request so that a late reply can be told from the current one. If the account
  // changes while request 1 is under way, the reload makes request 2, and the reply to 1 is
  // dropped for not matching.
  const uint64_t generation = ++billGeneration_;
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  session->POST(
      "purchases/bill", parameters,
      [weak, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self || generation != self->billGeneration_ || self->finished_) return;
        // The order matters: the amounts and the size are tested before the works are searched,
        // and a bill that fails a test is not stored, so nothing can be paid on it.
        if (!reply.isDictionary() || !billIsUsable(reply) || !billFitsTheSheet(reply) || !billNamesItsWorks(reply))
          return self->setShowsErrorView(true, true);
        // Nothing is left to pay for what the user owns already.
        if (self->billSaysOwned(reply)) return self->didFinishOwned();
        self->bill_ = reply;
        self->loadWebView();
      },
      [weak, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        // The failure of a superseded request must not cover the newer load with an error.
        if (!self || generation != self->billGeneration_) return;
        self->setShowsErrorView(true, true);
      });
}

// Says whether the single works or chapter on sale is listed as excluded because it is owned.
// Carts and gifts are left out: a cart can hold other works still to be paid for, and a gift is
// for someone else.
bool LXPurchaseViewController::billSaysOwned(const Value& bill) const {
  const Kind k = kind();
  if (k != Kind::Publication && k != Kind::Chapter) return false;
  const Value* excluded = bill.find("excluded_works_list");
  // The id has to match as well as the reason; a line excluded for another reason leaves the bill
  // to be drawn as usual.
  for (const Value& line : excluded && excluded->isArray() ? excluded->arrayItems() : Value::Array{})
    if (line["id"].isNumber() && line["id"].asUInt64() == purchasableID() && line["reason"] == Value("owned")) return true;
  return false;
}

void LXPurchaseViewController::didFinishOwned() {
  // The works profile that offered the purchase thought otherwise.
  if (auto session = LXAppContext::sharedContext()->apiSession()) Teleport::flushWorksProfileCacheWithID(session, purchasableID());
  didFinish(lx_localizedString("purchase-view-controller.owned-completion-alert.title"));
}

void LXPurchaseViewController::billAgainAfterRefusal() {
  // Pay is released first: the new bill needs a tap of its own, and that tap would be ignored
  // while paying_ is set. The user sees the load begin again, not a failure message, and the
  // delegate is not told.
  paying_ = false;
  dropBillAndReload();
}

void LXPurchaseViewController::loadWebView() {
  Ref<NSURL> url = LXWebTemplatesManager::sharedManager()->URLForResource("purchase", "html");
  // Without the template there is nothing to draw the bill on, so the error view takes its place.
  if (!url) return setShowsErrorView(true, true);
  // Done before the request, so that it already holds when the page loads.
  LXWebTemplatesManager::sharedManager()->confineTemplatePages(*webView_);
  webView_->loadRequest(NSURLRequest(url));
}

void LXPurchaseViewController::webViewDidFinishLoad(UIWebView&) {
  // The bill was dropped while the page loaded. The indicator stays up, as the load that fetches
  // the next bill will end here too.
  if (!bill_) return;
  // A page that took no bill would leave the amount over a blank sheet; the
  // bill goes with it, so that trying again asks for it anew rather than fail
  // the same way for good.
  if (!renderSections()) {
    bill_.reset();
    return setShowsErrorView(true, true);
  }
  setShowsActivityIndicatorView(false, true);
  // The Pay delay counts from here, once the bill is in the page, and not from when the sheet
  // opened or the reply came.
  billDrawnAt_ = Clock::currentTime();
}

// For a bill drawn at 100.0 a tap at 101.4 is ignored and one at 101.5 counts. With no bill on
// screen the time is unset and the answer is false.
bool LXPurchaseViewController::isPayArmed() const {
  return billDrawnAt_ && Clock::currentTime() - *billDrawnAt_ >= kPayArmingSeconds;
}

void LXPurchaseViewController::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  // This one code is passed over: the sheet stays as it is, and a load under way can still finish.
  if (error && error->domain() == NSURLErrorDomain && error->code() == -999) return;
  setShowsErrorView(true, true);
}

void LXPurchaseViewController::webErrorViewDidSelectRefreshButton(LXWebErrorView&) { startLoadingAnimated(true); }

// Fills the page and the native toolbar from the same bill, so that both show the same amounts.
// Returns false when the page gives no result for the script, and webViewDidFinishLoad() then
// drops the bill.
bool LXPurchaseViewController::renderSections() {
  // Works on a copy. bill_ stays as the server sent it, and pay() reads the total from there.
  Value sections = *bill_;
  if (const Value* list = sections.find("works_list"); list && list->isArray()) {
    Value works = Value::Array();
    for (const Value& item : list->arrayItems()) {
      if (!isReadableWorksLine(item)) continue;
      Value copy = item;
      // The page takes the category name from each line as well as from the bill, so it is set in
      // both places.
      copy.set("works_type_name", localizedCategoryName());
      works.append(copy);
    }
    // A list that came empty is taken out of the sections; a list with lines is replaced by its
    // readable ones.
    if (works.arrayItems().empty() && list->arrayItems().empty()) sections.dictionaryItems().erase("works_list");
    else sections.set("works_list", works);
  }
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  // A name is read for a user of type 1; for another type, or without a user, it is empty and the
  // next step fills it in.
  std::string name = user && user->type() == 1 ? user->name() : "";
  // A signed-in user without a name reads as anonymous rather than as a blank.
  if (name.empty()) name = lx_localizedString("purchase-view-controller.anonymous-username");
  sections.set("user", Value::dictionary({{"name", name}}));
  if (kind() == Kind::Gift)
    sections.set("quantity", Value(static_cast<unsigned long long>(
                                 std::static_pointer_cast<LXPurchasablePlaceholderPublicationGift>(purchasable_)
                                     ->numberOfPublications())));
  else
    sections.set("quantity", Value(nullptr));
  sections.set("works_type_name", localizedCategoryName());

  const uint64_t balanceToUse = billCents(*bill_, "balance_to_use").value_or(0);
  const uint64_t amountToPay = billCents(*bill_, "amount_to_pay").value_or(0);
  // With 300 from the balance and 200 to pay, the toolbar shows 500 due; pay() sends the same sum
  // to the server.
  toolbar_->setAmountDue(decimalCents(balanceToUse + amountToPay));
  toolbar_->setAmountWaived(decimalCents(billCents(*bill_, "discount_to_use").value_or(0)));
  toolbar_->setBalance(decimalCents(billCents(*bill_, "credit_left").value_or(0)));
  // Asked after the amounts are set, as the title follows the confirmation button's own view of
  // whether the purchase is free.
  titleLabel_->setText(lx_localizedString(toolbar_->confirmationButton()->isFreeOfCharge()
                                              ? "purchase-view-controller.title-label.text[freeOfCharge=YES]"
                                              : "purchase-view-controller.title-label.text[freeOfCharge=NO]"));

  // The sections travel as JSON text inside a quoted script argument, so they pass through
  // stringAsJSONParameter() first: a title may hold characters that would end the quotes.
  const std::string script = "renderSections('" + stringAsJSONParameter(hvk_JSONString(sections).value_or("{}")) + "');";
  if (!webView_->stringByEvaluatingJavaScriptFromString(script)) return false;
  webView_->stringByEvaluatingJavaScriptFromString(script);
  return webView_->stringByEvaluatingJavaScriptFromString("document.documentElement.offsetHeight").has_value();
}

// Decides what the web view may load. The template is let through, a clicked link is opened
// outside this web view, and other loads are refused.
bool LXPurchaseViewController::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                           UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  Ref<NSURL> page = LXWebTemplatesManager::sharedManager()->URLForResource("purchase", "html");
  // The bill shows server text: only the template itself loads by itself, and
  // only a click leaves the page, so no script in that text reaches a command.
  if (type != UIWebViewNavigationType::LinkClicked) return page && url->absoluteString() == page->absoluteString();
  Value::Dictionary options;
  options[LXOpenURLShouldIgnoreHTTPKey] = false;
  // The page's own address goes along as the base for the link.
  if (const auto& current = webView.request(); current && current->URL())
    options[LXOpenURLBaseURLKey] = current->URL()->absoluteString();
  zk_openURL(*UIApplication::sharedApplication(), url->absoluteString(), Value(std::move(options)),
             selfAs<UIViewController>());
  // The link has been handed to zk_openURL() above, so the page with the bill stays where it is.
  return false;
}

// --- Activity indicator and error view

bool LXPurchaseViewController::showsActivityIndicatorView() const {
  // Read from the view itself and not from a flag: it counts as shown when it is neither hidden
  // nor at alpha 0.
  return isViewLoaded() && !activityIndicatorView_->isHidden() &&
         activityIndicatorView_->alpha() >= std::numeric_limits<double>::epsilon();
}

bool LXPurchaseViewController::showsErrorView() const {
  return isViewLoaded() && !errorView_->isHidden() && errorView_->alpha() >= std::numeric_limits<double>::epsilon();
}

// Swaps the indicator against the page and the toolbar: showing it fades both out and the error
// view too, hiding it brings both back. The toolbar with Pay is therefore out of sight while a
// load runs.
void LXPurchaseViewController::setShowsActivityIndicatorView(bool shows, bool animated) {
  // A call that changes nothing returns, so a reload during a load starts no second fade.
  if (!isViewLoaded() || shows == showsActivityIndicatorView()) return;
  indicatorWanted_ = shows;
  if (shows) activityIndicatorView_->startAnimating();
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  UIView::animateWithDuration(
      animated ? kFadeDuration : 0,
      [weak, shows] {
        auto self = weak.lock();
        if (!self) return;
        self->activityIndicatorView_->setAlpha(shows ? 1 : 0);
        self->toolbar_->setAlpha(shows ? 0 : 1);
        self->webView_->setAlpha(shows ? 0 : 1);
        if (shows) self->errorView_->setAlpha(0);
      },
      [weak](bool) {
        // indicatorWanted_ is read when the fade ends, not when it begins: if the indicator was
        // hidden and shown again within the 0.3 seconds, the first fade's end must leave it
        // turning.
        if (auto self = weak.lock(); self && !self->indicatorWanted_) self->activityIndicatorView_->stopAnimating();
      });
}

void LXPurchaseViewController::setShowsErrorView(bool shows, bool animated) {
  // Ahead of the early return, so that Pay is disarmed even if the view is not loaded or the error
  // already shows.
  if (shows) billDrawnAt_.reset();
  if (!isViewLoaded() || shows == showsErrorView()) return;
  // Tells the end of this fade that the indicator may stop, unless a new load asks for it
  // meanwhile.
  if (shows) indicatorWanted_ = false;
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  UIView::animateWithDuration(
      animated ? kFadeDuration : 0,
      [weak, shows] {
        auto self = weak.lock();
        if (!self) return;
        self->errorView_->setAlpha(shows ? 1 : 0);
        if (!shows) return;
        self->toolbar_->setAlpha(0);
        self->webView_->setAlpha(0);
        // At alpha 0 the indicator counts as not shown, so the load started by the refresh button
        // can show it again.
        self->activityIndicatorView_->setAlpha(0);
      },
      // A fade that ends after the next load began (Try again tapped during
      // it) leaves that load's indicator turning: stopped, it would count as
      // hidden, and the bill that came would never bring back page and Pay.
      [weak](bool) {
        if (auto self = weak.lock(); self && !self->indicatorWanted_) self->activityIndicatorView_->stopAnimating();
      });
}

// --- Controls

void LXPurchaseViewController::didClickCancellationButton() { popOrDismiss(*this); }

void LXPurchaseViewController::didClickToolbarConfirmationButton() {
  // One payment at a time, and only of a bill the user has seen: a tap that
  // lands on the button while the sheet still loads, or just after the bill
  // came (the one that opened it, repeated), pays nothing.
  if (paying_ || !bill_ || !isPayArmed()) return;
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  // Payment goes on from the block, which may run after the user has answered an offer to sign in.
  // The weak capture drops it if the sheet is gone by then.
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Purchase"), [weak] {
    if (auto self = weak.lock()) self->pay();
  });
}

// Opens the top-up screen over the sheet, in the sheet's theme. No result is handed back: a
// changed balance arrives through the notification observed in create(), which drops the bill and
// loads a new one.
void LXPurchaseViewController::didClickToolbarTopupButton() {
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Topup"), [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto topup = LXCreditTopupViewController::create();
    topup->setThemeStyle(self->themeStyle_ == ZKThemeStyleDark ? 1 : 0);
    // The root controller presents the screen where there is one; otherwise the sheet does so
    // itself.
    if (auto root = lx_rootViewController(*self)) root->lx_presentViewController(topup);
    else self->presentViewController(topup, true, nullptr);
  });
}

// --- Paying

void LXPurchaseViewController::pay() {
  // Tested again after the tap: two taps can both pass the button's test before the first sign-in
  // block runs, and the second must not pay.
  if (paying_) return;
  auto session = LXAppContext::sharedContext()->apiSession();
  // Without a session nothing is sent, and the delegate gets a null error.
  if (!session) return didFailWithError(nullptr);
  // Set before the request goes out. The end of the attempt clears it: success, failure or a
  // refusal that brings a new bill.
  paying_ = true;
  LXSimpleProgressHUD::showWithThemeStyle(themeStyle_);
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  const Kind k = kind();
  // The server charges what the sheet showed, or refuses.
  const uint64_t shown = billCents(*bill_, "balance_to_use").value_or(0) + billCents(*bill_, "amount_to_pay").value_or(0);
  if (k == Kind::Cart) return payCart(purchasableIDs(), shown);
  if (k == Kind::Gift) {
    auto gift = std::static_pointer_cast<LXPurchasablePlaceholderPublicationGift>(purchasable_);
    Teleport::purchasePublicationGiftWithID(
        session, gift->publicationID(), gift->numberOfPublications(), gift->message(), kNoEvent,
        [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          // The progress display does not belong to the sheet, so it is taken down before the test
          // whether the sheet still exists; the other way round it would stay up after the sheet
          // had closed.
          LXSimpleProgressHUD::dismiss();
          if (auto self = weak.lock()) self->didPayGift(reply);
        },
        [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
               const Value& reply) {
          LXSimpleProgressHUD::dismiss();
          auto self = weak.lock();
          if (!self) return;
          // Refusals come before failures: a price that changed leads to a new bill, an unknown
          // outcome to a later check, and what remains is a plain failure.
          if (refusalAsksForANewBill(response, reply)) return self->billAgainAfterRefusal();
          if (outcomeIsUnknown(error)) return self->awaitPurchaseOutcome(error);
          self->didFailWithError(error);
        },
        shown);
    return;
  }
  // The choice is made in the page and read at the moment of paying. No answer reads as an empty
  // text and so as an ordinary, not a secret, purchase.
  const std::string answer = webView_->stringByEvaluatingJavaScriptFromString("isPurchaseSecretly();").value_or("");
  std::string folded = answer;
  // "True" and "true" both count. The unsigned char parameter matters, since std::tolower() is
  // undefined for negative values other than EOF.
  std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
  Teleport::purchaseWorksWithID(
      session, purchasableID(), folded == "true",
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        LXSimpleProgressHUD::dismiss();
        if (auto self = weak.lock()) self->didFinish();
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
             const Value& reply) {
        LXSimpleProgressHUD::dismiss();
        auto self = weak.lock();
        if (!self) return;
        // Owned already (bought elsewhere meanwhile): there is nothing left to
        // pay, and paying again could only fail the same way.
        int64_t code = 0;
        // The code counts only with status 400; in a reply with another status it is not looked
        // at.
        const bool refused = response && response->statusCode() == 400 && zk_scanIntegerValue(reply, &code, "code");
        if (refused && code == kCodeAlreadyOwned) return self->didFinishOwned();
        if (refusalAsksForANewBill(response, reply)) return self->billAgainAfterRefusal();
        if (outcomeIsUnknown(error)) return self->awaitPurchaseOutcome(error);
        self->didFailWithError(error);
      },
      shown);
}

// Ends a gift purchase, whether the answer came at once or through checkPurchaseOutcome(). With a
// pack id in the reply the delegate is told and the sheet does not close itself.
void LXPurchaseViewController::didPayGift(const Value& reply) {
  uint64_t packID = 0;
  // Without a pack id no pack page follows: the credits are spent, so the
  // sheet closes, saying where the gift is, rather than offer to pay again.
  if (!reply.isDictionary() || !zk_scanUnsignedIntegerValue(reply, &packID, "id"))
    return didFinish(lx_localizedString("purchase-view-controller.gift-completion-alert.title"));
  paying_ = false;
  if (auto delegate = delegate_.lock()) delegate->purchaseViewControllerDidFinish(*this);
}

// Waits and then asks the server whether the purchase went through. checkPurchaseOutcome() comes
// back here while the answer stays unknown, so the two alternate until there is an outcome or the
// sheet is gone; no count limits the rounds.
void LXPurchaseViewController::awaitPurchaseOutcome(const Ref<NSError>& unknown) {
  // Pay stays off meanwhile: a second payment could charge twice.
  paying_ = true;
  // Kept for the next check: the one for gifts takes this error as an argument.
  unknownOutcome_ = unknown;
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("purchase-view-controller.unknown-outcome-alert.title"),
                                           themeStyle_);
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  // The queue holds the sheet weakly, so closing it ends the rounds.
  DispatchQueue::main()->after(Teleport::kPurchaseOutcomeCheckSeconds, [weak] {
    if (auto self = weak.lock()) self->checkPurchaseOutcome();
  });
}

// Asks about the purchase already sent and does not send another. A confirmed purchase takes the
// same path as a direct success, so the caches, messages and delegate calls that follow are the
// same.
void LXPurchaseViewController::checkPurchaseOutcome() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session || finished_) return;
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  Teleport::Failure failure = [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>&,
                                     const Value&) {
    auto self = weak.lock();
    if (!self) return;
    // Still unknown: another round, with the newer error replacing the one held.
    if (outcomeIsUnknown(error)) return self->awaitPurchaseOutcome(error);
    self->didFailWithError(error);
  };
  switch (kind()) {
    case Kind::Gift:
      return Teleport::checkGiftPurchase(
          session, unknownOutcome_,
          [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
            if (auto self = weak.lock()) self->didPayGift(reply);
          },
          failure);
    case Kind::Cart: {
      // The ids are copied into the reply's block, so the result is matched against the works that
      // were asked about.
      const std::vector<uint64_t> ids = purchasableIDs();
      return Teleport::checkCartPurchaseWithIDs(
          session, ids,
          [weak, ids](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
            if (auto self = weak.lock()) self->didPayCart(ids, reply);
          },
          failure);
    }
    case Kind::Publication:
    case Kind::Chapter:
      break;
  }
  // A chapter and a publication share this check, each under its own id from purchasableID().
  Teleport::checkWorksPurchaseWithID(
      session, purchasableID(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->didFinish();
      },
      failure);
}

// Called from pay(), which has found a session, set paying_ and put up the progress display; the
// replies here take that display down again.
void LXPurchaseViewController::payCart(const std::vector<uint64_t>& ids, uint64_t shown) {
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  Teleport::purchaseCartWorksWithIDs(
      LXAppContext::sharedContext()->apiSession(), ids, shown,
      [weak, ids](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        LXSimpleProgressHUD::dismiss();
        if (auto self = weak.lock()) self->didPayCart(ids, reply);
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
             const Value& reply) {
        LXSimpleProgressHUD::dismiss();
        auto self = weak.lock();
        if (!self) return;
        if (refusalAsksForANewBill(response, reply)) return self->billAgainAfterRefusal();
        if (outcomeIsUnknown(error)) return self->awaitPurchaseOutcome(error);
        self->didFailWithError(error);
      });
}

// Sorts the works into sold, owned and unsold. For ids 1, 2 and 3 with 1 purchased, 2 "owned" and
// 3 "not_enough_credit", bought is {1}, done is {1, 2} and unsold holds 2 and 3; didSellPartly()
// then bills 3 again.
void LXPurchaseViewController::didPayCart(const std::vector<uint64_t>& ids, const Value& reply) {
  // A success sells the whole cart; a server that sends "results" says
  // there what it sold (only the works it marks purchased) and why it
  // did not sell the rest.
  std::set<uint64_t> sold;
  std::map<uint64_t, std::string> reasons;
  const Value* results = reply.isDictionary() ? reply.find("results") : nullptr;
  // No list of results means the whole cart was sold. An empty list is different: it marks nothing
  // as sold, and the purchase ends as a failure below.
  if (!results || !results->isArray()) sold.insert(ids.begin(), ids.end());
  for (const Value& result : results && results->isArray() ? results->arrayItems() : Value::Array{}) {
    if (!result.isDictionary() || !result["works_id"].isNumber()) continue;
    const uint64_t id = result["works_id"].asUInt64();
    // The mark has to be the boolean true; a number 1 does not count as purchased.
    if (result["purchased"].isBool() && result["purchased"].asUInt64() == 1) sold.insert(id);
    else if (const std::string* reason = result["reason"].stringIf()) reasons[id] = *reason;
  }
  std::vector<uint64_t> bought;
  std::vector<UnsoldWorks> unsold;
  // What the user owns already is as done as what was sold now: the cart
  // reloads without it and it is never billed again.
  std::vector<uint64_t> done;
  // Goes by the ids that were sent, so a works the server reports but the cart did not hold is
  // ignored, and one the server leaves out counts as unsold without a reason.
  for (uint64_t id : ids) {
    if (sold.count(id)) {
      bought.push_back(id);
      done.push_back(id);
      continue;
    }
    unsold.push_back({id, reasons.count(id) ? unsoldReason(reasons[id]) : UnsoldReason::None});
    if (unsold.back().reason == UnsoldReason::Owned) done.push_back(id);
  }
  auto context = LXAppContext::sharedContext();
  // Before the notifications below, so that a listener that reloads a profile is not given the one
  // cached before the purchase.
  if (const auto& session = context->apiSession())
    for (uint64_t id : done) Teleport::flushWorksProfileCacheWithID(session, id);
  // The user and the balance are refreshed when something was sold; works that were owned already
  // changed neither.
  if (!bought.empty()) {
    if (const auto& user = context->user()) user->updateWithContext(context);
    if (auto manager = LXCreditManager::defaultManager()) manager->refreshBalance();
  }
  for (uint64_t id : bought) {
    const Value info = Value::dictionary({{"worksID", Value(static_cast<unsigned long long>(id))}});
    LXAnalytics::logWithEventName("buy", Value::dictionary({{"works_id", Value(static_cast<unsigned long long>(id))}}),
                                  context);
    // Posted once for each works sold in this payment, not for those owned before.
    NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPurchase, nullptr, info);
  }
  // Neither sold nor owned: nothing came of the payment, and the delegate gets a null error. The
  // cart stays as it was.
  if (done.empty()) return didFailWithError(nullptr);
  if (unsold.empty()) return didFinish();
  // Nothing bought, all owned: "Purchased, but not …" would claim a purchase.
  if (bought.empty() && done.size() == ids.size())
    return didFinish(lx_localizedString("purchase-view-controller.owned-completion-alert.title"));
  didSellPartly(unsold);
}

// Closes the sheet after a purchase. Without a status the general completion text is used; callers
// pass one for owned works, a gift without a pack id or a cart sold in part.
void LXPurchaseViewController::didFinish(std::optional<std::string> status) {
  paying_ = false;
  // Set before closing: a balance update or a bill that arrives while the sheet goes away is then
  // ignored.
  finished_ = true;
  Weak<LXPurchaseViewController> weak = weakSelfAs<LXPurchaseViewController>();
  const std::string text = status ? *status : lx_localizedString("purchase-view-controller.completion-alert.title");
  // Message and delegate call wait until the sheet has closed, so a delegate that presents
  // something next does not do so over a sheet on its way out.
  popOrDismiss(*this, [weak, text] {
    auto self = weak.lock();
    if (!self) return;
    LXSimpleProgressHUD::showSuccessWithStatus(text, self->themeStyle_);
    if (auto delegate = self->delegate_.lock()) delegate->purchaseViewControllerDidFinish(*self);
  });
}

std::string LXPurchaseViewController::unsoldWorksText(const std::vector<UnsoldWorks>& unsold) const {
  // Indexed by the number of the reason, so the keys must stay in the order of UnsoldReason, from
  // None to NotEnoughCredit.
  static const char* const kReasonKeys[] = {
      "purchase-view-controller.unsold-works[reason=none, title=%@]",
      "purchase-view-controller.unsold-works[reason=owned, title=%@]",
      "purchase-view-controller.unsold-works[reason=not_salable, title=%@]",
      "purchase-view-controller.unsold-works[reason=not_enough_credit, title=%@]",
  };
  std::map<uint64_t, std::string> titles;
  if (auto cart = std::dynamic_pointer_cast<LXPurchasablePlaceholderCartItems>(purchasable_))
    for (const auto& item : cart->cartItems()) titles[item->publicationID()] = item->publicationTitle();
  std::string text;
  for (const UnsoldWorks& works : unsold) {
    // A works without a known title is named by its id, so the message still says which one was
    // not sold.
    const std::string title = titles.count(works.id) && !titles[works.id].empty() ? titles[works.id] : std::to_string(works.id);
    if (!text.empty()) text += lx_localizedString("purchase-view-controller.unsold-works.separator");
    text += lx_localizedFormat(kReasonKeys[static_cast<size_t>(works.reason)], title);
  }
  return text;
}

// Tells the user what was not sold and keeps the sheet open for the works that can still be
// bought. Those sold have been announced by didPayCart(); the delegate hears when the sheet itself
// finishes or fails.
void LXPurchaseViewController::didSellPartly(const std::vector<UnsoldWorks>& unsold) {
  const std::string status = lx_localizedFormat("purchase-view-controller.partial-completion-alert.title[unsold=%@]",
                                                unsoldWorksText(unsold));
  // What the user owns or the store does not sell cannot be bought here; the
  // rest (short of credits, or no reason given) is billed again on its own.
  std::set<uint64_t> again;
  for (const UnsoldWorks& works : unsold)
    if (works.reason == UnsoldReason::None || works.reason == UnsoldReason::NotEnoughCredit) again.insert(works.id);
  auto cart = std::dynamic_pointer_cast<LXPurchasablePlaceholderCartItems>(purchasable_);
  // With nothing left to bill the sheet closes, with the partial text in place of the general one.
  if (again.empty() || !cart) return didFinish(status);
  std::vector<Ref<LXStoreCartItem>> items;
  for (const auto& item : cart->cartItems())
    if (again.count(item->publicationID())) items.push_back(item);
  // Replaced before the reload, since loadBillInfo() takes the ids from here. The placeholder
  // cannot be changed, so a smaller one is made, with the remaining lines in their old order.
  purchasable_ = std::make_shared<LXPurchasablePlaceholderCartItems>(std::move(items));
  paying_ = false;
  LXSimpleProgressHUD::showSuccessWithStatus(status, themeStyle_);
  // The old bill covers works just sold; a new one is needed before Pay works again.
  dropBillAndReload();
}

// Ends a failed attempt but leaves the sheet and its bill in place, so the user can try again. The
// error may be null, as when there is no session or a cart sold nothing, and the delegate has to
// allow for that.
void LXPurchaseViewController::didFailWithError(const Ref<NSError>& error) {
  paying_ = false;
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("purchase-view-controller.failure-alert.title"), themeStyle_);
  if (auto delegate = delegate_.lock()) delegate->purchaseViewControllerDidFailWithError(*this, error);
}
