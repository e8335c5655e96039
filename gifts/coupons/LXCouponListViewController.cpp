/*
 * Shows one kind of coupon as rows drawn inside an HTML template in a web view, while the data is
 * fetched natively page by page. Control runs in a chain: _startLoadingAnimated loads the
 * template, webViewDidFinishLoad starts _reloadData, and the reply is handed to the page as script
 * calls; further pages come through _loadMoreData. Both requests share pagination_, whose version
 * rises with each request so that a successful reply to a superseded one is dropped. Navigations
 * out of the page come back through shouldStartLoadWithRequest, which lets only the template
 * itself load.
 */
#include "gifts/coupons/LXCouponListViewController.h"

#include <algorithm>

#include "account/LXAccountCommonViewController.h"
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "app/LXUser.h"
#include "foundation/ZKStringUtilities.h"
#include "gifts/coupons/LXCouponRedeemViewController.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLResponse.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"
#include "web/browser/LXPublisherPageRequest.h"

namespace {

// The page size is also the test for the last page: a reply with fewer rows than this turns
// infinite scrolling off.
constexpr uint64_t kCouponListPadPageSize = 20;
constexpr uint64_t kCouponListPageSize = 10;
// The screen's background behind the page: light, dark.
constexpr double kCouponListLightBackground[] = {228 / 255.0, 236 / 255.0, 238 / 255.0};
constexpr double kCouponListDarkBackground = 34 / 255.0;

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char holding a non-ASCII byte can be.
std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What a coupon needs to be drawn: its id, title, amount in cents and the
// day it runs out.
constexpr LXReplyField kCouponFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"title", LXReplyFieldKind::Text},
    {"amount", LXReplyFieldKind::Integer},
    {"expire_time", LXReplyFieldKind::Text},
};

// UINT64_MAX marks a count that is not known; it becomes an empty Value instead of a huge number,
// while a count of 3, or of 0, is passed on as it is.
Value countValue(uint64_t count) {
  return count == UINT64_MAX ? Value() : Value(static_cast<unsigned long long>(count));
}

}  // namespace

Ref<LXCouponListViewController> LXCouponListViewController::initWithCouponListKind(LXCouponListKind kind) {
  return std::make_shared<LXCouponListViewController>(kind);
}

LXCouponListViewController::LXCouponListViewController(LXCouponListKind kind) : kind_(kind) {
  // Both hold for the screen's whole life; the destructor ends them.
  auto reloadIfLoaded = [this](const Ref<NSNotification>&) {
    // The views a reload touches are created in viewDidLoad. Before that nothing needs refreshing,
    // as the first load fetches fresh data anyway.
    if (isViewLoaded()) _reloadData();
  };
  NSNotificationCenter::defaultCenter()->addObserver(this, reloadIfLoaded, LXUserUpdatedNotification);
  NSNotificationCenter::defaultCenter()->addObserver(this, reloadIfLoaded,
                                                     LXCouponRedeemViewControllerDidFinishRedemptionNotification);
}

// The observers hold a plain `this`, not a weak reference, so they have to be removed before the
// object is gone.
LXCouponListViewController::~LXCouponListViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

Ref<NSURL> LXCouponListViewController::templateURL() const {
  return LXWebTemplatesManager::sharedManager()->URLForResource("coupon-list", "html");
}

// Compares the address of the web view's current request with the template's. A missing template,
// web view, request or URL counts as "not shown", so callers neither run script nor accept actions
// in those cases.
bool LXCouponListViewController::showsTemplate() const {
  Ref<NSURL> own = templateURL();
  if (!own || !webView_) return false;
  const auto& request = webView_->request();
  return request && request->URL() && request->URL()->absoluteString() == own->absoluteString();
}

void LXCouponListViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  UIView& root = *view();
  // The handlers below are kept by views that this screen owns; a strong reference in them would
  // form a cycle and keep the screen alive.
  Weak<LXCouponListViewController> weak = selfAs<LXCouponListViewController>();

  webView_ = UIWebView::create();
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXCouponListViewController>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  LXRequireMainFrameTapForCommands(*webView_);
  root.addSubview(webView_);

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString(
      kind_ == LXCouponListKindAvailable ? "LXCouponListViewController.titleLabel.text[couponListKind=.Available]"
                                         : "LXCouponListViewController.titleLabel.text[couponListKind=.Invalid]"));
  popButton_ = std::make_shared<LXAccountCommonBackButton>();
  popButton_->addTarget(selfAs<UIResponder>(), "_didClickPopButton:withEvent:", UIControlEventTouchUpInside,
                        [weak](UIResponder&, NSObject*, UIEvent*) {
                          if (auto self = weak.lock()) popOrDismiss(*self);
                        });
  titleBar_->setLeftButton(popButton_);
  root.addSubview(titleBar_);

  errorView_ = LXScreenErrorView::create("LXCouponListViewController.refreshButton.title");
  errorView_->refreshButton()->addTarget(selfAs<UIResponder>(), "_didClickRefreshButton:withEvent:",
                                         UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weak.lock()) self->_startLoadingAnimated(true);
                                         });
  // Its picture and button are placed by constraints: a fitted size of its own would be empty.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(root.centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(root.centerYAnchor()),
  });
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  root.addSubview(activityIndicatorView_);
  // Takes the three views as they are now, so it has to be built after them and before the first
  // _startLoadingAnimated.
  loadingStates_ = std::make_unique<LXScreenLoadingStates>(selfAs<UIViewController>(), webView_, errorView_,
                                                           activityIndicatorView_);

  // Pulling down replaces the list from its start; reaching the end appends the next page.
  if (UIScrollView* scroll = webView_->scrollView().get()) {
    lx_addPullToRefreshWithActionHandler(*scroll, [weak] {
      if (auto self = weak.lock()) self->_reloadData();
    });
    addInfiniteScrollingWithActionHandler(*scroll, [weak] {
      if (auto self = weak.lock()) self->_loadMoreData();
    });
  }
  // Stays off until a reply has shown that there may be another page.
  setShowsInfiniteScrolling(false);
  // Applies a style that was set before the view was loaded, when setThemeStyle could only store
  // it. It needs the title bar and the activity indicator to exist.
  themeStyleDidChange();
  LXWebTemplatesManager::sharedManager()->confineTemplatePages(*webView_);
  _startLoadingAnimated(false);
}

void LXCouponListViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  webView_->setFrame(bounds);
  const CGPoint centre{CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
  activityIndicatorView_->sizeToFit();
  activityIndicatorView_->setCenter(centre);
  if (auto scroll = webView_->scrollView()) {
    // The web view fills the screen and runs under the title bar, so its content is pushed down by
    // the bar's lower edge: with bounds starting at 0 and a bar ending at 64, the top inset is 64.
    // Only the top of the content inset is replaced; the other sides keep what is already set on
    // them.
    const UIEdgeInsets insets{CGRectGetMaxY(titleBar_->frame()) - bounds.origin.y, 0, 0, 0};
    UIEdgeInsets content = scroll->contentInset();
    content.top = insets.top;
    scroll->setContentInset(content);
    scroll->setScrollIndicatorInsets(insets);
  }
}

void LXCouponListViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // True when the screen is being presented or pushed, but not when it reappears because a screen
  // above it went away.
  if (isBeingPresented() || isMovingToParentViewController()) themeStyleDidChange();
}

void LXCouponListViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXCouponListViewController::themeStyleDidChange() {
  // An unloaded view is left alone, since asking for view() here could load it early; viewDidLoad
  // calls this method again.
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? UIColor::colorWithWhite(kCouponListDarkBackground, 1)
                                  : UIColor::colorWithRed(kCouponListLightBackground[0], kCouponListLightBackground[1],
                                                          kCouponListLightBackground[2], 1));
  titleBar_->applyTheme(dark);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}

// The refresh button also comes here, so a retry loads the template again and not just the
// coupons. That covers a failed template load as well as a failed request. The indicator stays
// until reloadDidSucceed or one of the failure paths replaces it.
void LXCouponListViewController::_startLoadingAnimated(bool animated) {
  loadingStates_->_setShowsActivityIndicatorView(true, animated);
  if (Ref<NSURL> url = templateURL()) webView_->loadRequest(NSURLRequest(url));
}

// Data for the part of the page around the rows. Navigations to the addresses given here return to
// shouldStartLoadWithRequest. Without a user both counts are left empty rather than shown as 0.
Value LXCouponListViewController::sectionsObject() const {
  const Ref<LXUser> user = LXAppContext::sharedContext()->user();
  return Value::dictionary(
      {{"is_expired_list", kind_ == LXCouponListKindInvalid ? 1 : 0},
       {"redeem_uri", "qor://coupon_list_view_controller/redeem"},
       {"expired_coupons_uri", "qor://p/coupon-list?kind=invalid"},
       {"faq_uri", "qor://modal/coupon-faq"},
       {"coupon_count",
        Value::dictionary({{"available", user ? countValue(user->numberOfAvailableCoupons) : Value()},
                           {"unavailable", user ? countValue(user->numberOfInvalidCoupons) : Value()}})}});
}

void LXCouponListViewController::renderList(const Value& reply, bool append) {
  // The JSON is placed between single quotes in a script, so it has to go through
  // stringAsJSONParameter first; a quote in a coupon title could otherwise end the string early. A
  // reply that cannot be serialized is drawn as an empty list.
  const std::string json = stringAsJSONParameter(hvk_JSONString(reply).value_or("[]"));
  webView_->stringByEvaluatingJavaScriptFromString(append ? "renderList('" + json + "', 'append');"
                                                          : "renderList('" + json + "');");
  // Reading offsetHeight makes the page lay itself out at once, so the new rows have their height
  // before the caller goes on to change the scrolling state.
  webView_->stringByEvaluatingJavaScriptFromString("document.documentElement.offsetHeight");
}

// A missing or unreadable X-Count leaves the total as it was. After a reload that is UINT64_MAX,
// so then only a short page ends the list.
void LXCouponListViewController::readTotal(const Ref<NSHTTPURLResponse>& response) {
  if (!response) return;
  auto found = response->allHeaderFields().find("X-Count");
  uint64_t total = 0;
  if (found != response->allHeaderFields().end() && zk_scanUnsignedIntegerValue(found->second, &total))
    pagination_.total = total;
}

void LXCouponListViewController::setShowsInfiniteScrolling(bool shows) {
  if (UIScrollView* scroll = webView_ ? webView_->scrollView().get() : nullptr)
    ::setShowsInfiniteScrolling(*scroll, shows);
}

void LXCouponListViewController::_reloadData() {
  // A page load may still be running when the reload starts. Its spinner is stopped here because
  // its reply will fail the version check and return before reaching stopMore.
  if (UIScrollView* scroll = webView_->scrollView().get())
    if (UIInfiniteScrollingView* more = infiniteScrollingView(*scroll)) more->stopAnimating();
  setShowsInfiniteScrolling(false);
  pagination_.start = 0;
  pagination_.limit = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad ? kCouponListPadPageSize : kCouponListPageSize;
  // No limit is known until a reply brings X-Count.
  pagination_.total = UINT64_MAX;
  // Captured by both handlers below; any later request raises the field, and the two no longer
  // match.
  const uint64_t version = ++pagination_.version;
  Weak<LXCouponListViewController> weak = selfAs<LXCouponListViewController>();
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  auto failure = [weak, version](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                 const Value&) {
    auto self = weak.lock();
    // A later reload or page answers for the screen now.
    if (self && self->pagination_.version == version) self->reloadDidFail();
  };
  // Without a session no handler would ever run, so the failure is reported directly.
  if (!session) return reloadDidFail();
  session->GET(
      "purchases/coupon",
      Value::dictionary({{"start", 0},
                         {"limit", static_cast<unsigned long long>(pagination_.limit)},
                         {"filter", kind_ == LXCouponListKindAvailable ? "available" : "unavailable"}}),
      [weak, version](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        self->reloadDidSucceed(reply, response);
      },
      failure);
}

void LXCouponListViewController::reloadDidSucceed(const Value& reply, const Ref<NSHTTPURLResponse>& response) {
  // A page with a coupon the list could not draw is no list at all.
  if (!lx_checkReplyRows(reply, kCouponFields, "Coupon").whole()) return reloadDidFail();
  webView_->stringByEvaluatingJavaScriptFromString(
      "renderSections('" + stringAsJSONParameter(hvk_JSONString(sectionsObject()).value_or("{}")) + "');");
  // _reloadData has set start to 0, so this is the offset of the next page. On a phone with
  // X-Count 23, a first reply of 10 rows gives start 10 and more is offered; the second gives 20;
  // the third brings 3 rows, and scrolling ends.
  pagination_.start += reply.count();
  readTotal(response);
  renderList(reply, false);
  // Decides how a later failure is shown: over a list with rows as a passing message, otherwise as
  // the full error view.
  listHoldsCoupons_ = reply.count() > 0;
  UIScrollView* scroll = webView_->scrollView().get();
  // The indicator belongs to a load of the template, the refresh control to a pull. A reload
  // started by a notification may have neither, and then there is nothing to end.
  if (loadingStates_->_showsActivityIndicatorView())
    loadingStates_->_setShowsActivityIndicatorView(false, true);
  else if (scroll && lx_isRefreshing(*scroll))
    lx_refreshControl(*scroll)->endRefreshing();
  // A short page is the last one, whatever the count says.
  setShowsInfiniteScrolling(pagination_.start < pagination_.total && reply.count() >= pagination_.limit);
}

void LXCouponListViewController::reloadDidFail() {
  // Ended before the choice below, so the refresh control does not keep spinning in either case.
  if (UIScrollView* scroll = webView_->scrollView().get(); scroll && lx_isRefreshing(*scroll))
    lx_refreshControl(*scroll)->endRefreshing();
  // A list that never came, or an empty one whose reload failed, is no empty list.
  if (loadingStates_->_showsActivityIndicatorView() || !listHoldsCoupons_) {
    loadingStates_->_setShowsErrorView(true, true);
    return;
  }
  // The rows already on the page stay, so a message is enough.
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), themeStyle_);
}

void LXCouponListViewController::_loadMoreData() {
  const uint64_t version = ++pagination_.version;
  Weak<LXCouponListViewController> weak = selfAs<LXCouponListViewController>();
  // These helpers take the screen as an argument instead of capturing it, so the request handlers
  // that copy them do not keep it alive.
  auto stopMore = [](LXCouponListViewController& self) {
    if (UIScrollView* scroll = self.webView_->scrollView().get())
      if (UIInfiniteScrollingView* more = infiniteScrollingView(*scroll)) more->stopAnimating();
  };
  auto failed = [stopMore](LXCouponListViewController& self) {
    stopMore(self);
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self.themeStyle_);
  };
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session) return failed(*this);
  // start is advanced only when a good reply arrives, so after a failure the next attempt asks for
  // the same rows again.
  session->GET(
      "purchases/coupon",
      Value::dictionary({{"start", static_cast<unsigned long long>(pagination_.start)},
                         {"limit", static_cast<unsigned long long>(pagination_.limit)},
                         {"filter", kind_ == LXCouponListKindAvailable ? "available" : "unavailable"}}),
      [weak, version, stopMore, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                        const Value& reply) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        // Checked before anything is changed: a page with a bad row is dropped whole, and neither
        // the offset nor the list moves.
        if (!lx_checkReplyRows(reply, kCouponFields, "Coupon").whole()) return failed(*self);
        self->pagination_.start += reply.count();
        self->readTotal(response);
        self->renderList(reply, true);
        // Only ever raised here; an empty further page does not mean that the rows above it are
        // gone.
        if (reply.count() > 0) self->listHoldsCoupons_ = true;
        stopMore(*self);
        self->setShowsInfiniteScrolling(self->pagination_.start < self->pagination_.total &&
                                        reply.count() >= self->pagination_.limit);
      },
      [weak, failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) failed(*self);
      });
}

void LXCouponListViewController::redeem() {
  Weak<LXCouponListViewController> weak = selfAs<LXCouponListViewController>();
  lx_detectUserTypeWithSkipAction(
      *this,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto redeem = LXCouponRedeemViewController::initWithNibName();
        // The style is handed over before the push, so the new screen does not first appear in
        // another one.
        redeem->setThemeStyle(self->themeStyle_);
        if (Ref<LXRootViewController> root = lx_rootViewController(*self)) root->lx_pushViewController(redeem, true);
      },
      lx_localizedString("Redeem"));
}

// Returns true for the template's own address and false for everything else. The redeem action is
// handled here, and other addresses go to the shared opener along with the address of the page now
// shown.
bool LXCouponListViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                            UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  Ref<NSURL> own = templateURL();
  if (own && url->absoluteString() == own->absoluteString()) return true;
  // Covers tapped links and navigations started by script, which arrive as Other; form
  // submissions, reloads and history moves do not trigger the action.
  const bool actionType = type == UIWebViewNavigationType::LinkClicked || type == UIWebViewNavigationType::Other;
  // Actions count only from the template's own document.
  if (actionType && showsTemplate() && lowercased(url->scheme()) == "qor" && lowercased(url->host()) == kActionHost &&
      lowercased(url->path()) == "/redeem") {
    redeem();
    return false;
  }
  std::string shown = web.request() && web.request()->URL() ? web.request()->URL()->absoluteString() : "";
  LXURLOpener::sharedOpener()->zk_openURL(
      url->absoluteString(), LXWebNavigationOpenerOptions(type == UIWebViewNavigationType::LinkClicked, kClassName, shown));
  // The page stays the template: what the opener leaves is not loaded here.
  return false;
}

void LXCouponListViewController::webViewDidFinishLoad(UIWebView&) {
  // The render functions belong to the template, so data is requested only once that page has
  // finished loading. A finished load of anything else is ignored.
  if (showsTemplate()) _reloadData();
}

void LXCouponListViewController::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  // A cancelled load is one that another navigation replaced.
  if (error && error->domain() == NSURLErrorDomain && error->code() == NSURLErrorCancelled) return;
  loadingStates_->_setShowsErrorView(true, true);
}
