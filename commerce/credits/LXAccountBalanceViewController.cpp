/*
 * Shows the user's balances in a web template and answers the links on that page with native
 * screens. Pulling down or presenting the screen asks for a fresh profile and credit balance; the
 * notifications observed from the constructor on lead to _reloadData, which hands the current
 * values to the page's renderSections. The page gets its action links from bridgeMembers, and
 * performAction matches their paths to open the top-up, history, feedback or FAQ screen.
 * Navigations to these links are filtered on the way, so that scripts can't trigger them.
 */
#include "commerce/credits/LXAccountBalanceViewController.h"

#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXUser.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "commerce/credits/LXAccountHistoryViewController.h"
#include "commerce/credits/LXCreditFAQViewController.h"
#include "commerce/credits/LXCreditTopupViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include <strings.h>

#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/share/LXComposeViewController.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/profile/LXWorksProfileNeighbours.h"

namespace {

// The page's own links, by the bridge function that hands each out.
constexpr std::pair<const char*, const char*> kBalanceLinks[] = {
    {"deposit_uri", "qor://account_balance_view_controller/deposit"},
    {"deposit_history_uri", "qor://account_balance_view_controller/deposit_history"},
    {"purchase_history_uri", "qor://account_balance_view_controller/purchase_history"},
    {"feedback_uri", "qor://account_balance_view_controller/feedback"},
    {"faq_uri", "qor://account_balance_view_controller/faq"},
};

// Colour channels as fractions of 255; themeStyleDidChange uses the three for the light background
// and the single grey level for the dark one.
constexpr double kBalanceLightBackground[] = {228 / 255.0, 236 / 255.0, 238 / 255.0};
constexpr double kBalanceDarkBackground = 34 / 255.0;

// Whether a navigation is one of the page's own actions, whatever the case.
bool isBalanceAction(const std::string& url) {
  // Scheme and host are compared without regard to case, as both are case-insensitive in a URL.
  // Text that doesn't parse as a URL is no action.
  Ref<NSURL> parsed = NSURL::URLWithString(url);
  return parsed && strcasecmp(parsed->scheme().c_str(), "qor") == 0 &&
         strcasecmp(parsed->host().c_str(), LXAccountBalanceViewController::kActionHost) == 0;
}

// Turns the kNotLoaded marker into an empty value, so the page doesn't get the marker as an
// amount. A real zero stays a number.
Value centsValue(uint64_t cents) {
  return cents == LXUser::kNotLoaded ? Value() : Value(static_cast<unsigned long long>(cents));
}

}  // namespace

Ref<LXAccountBalanceViewController> LXAccountBalanceViewController::create() {
  return std::make_shared<LXAccountBalanceViewController>();
}

LXAccountBalanceViewController::LXAccountBalanceViewController()
    : LXTemplateScreen({kClassName, "LXAccountBalanceViewController.titleLabel.text",
                        "LXAccountBalanceViewController.refreshButton.title", LXScreenButtonRole::Pop, kActionHost,
                        "balance", true}) {
  auto render = [this](const Ref<NSNotification>&) {
    // Notifications can arrive before the view exists, and _reloadData works on the web view.
    // Skipping them loses nothing, because templateDidLoad renders from the values current by
    // then.
    if (isViewLoaded()) _reloadData();
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, render, LXUserUpdatedNotification);
  center->addObserver(this, render, LXUserProfileDidFailNotification);
  center->addObserver(this, render, LXCreditManagerBalanceDidUpdateNotification);
}

LXAccountBalanceViewController::~LXAccountBalanceViewController() {
  // The observer blocks hold a bare this, so they must be gone before the object is.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// Both entries are present in every case and are empty when unknown: signed out, both are; signed
// in without a credit balance yet, ios_balance is empty while balance may hold a number.
Value LXAccountBalanceViewController::sectionsObject() {
  const Ref<LXUser> user = LXAppContext::sharedContext()->user();
  Value credits;
  if (user) {
    if (auto balance = LXCreditManager::defaultManager()->balance()) credits = centsValue(*balance);
  }
  return Value::dictionary({{"balance", user ? centsValue(user->CNYAmount) : Value()}, {"ios_balance", credits}});
}

void LXAccountBalanceViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  // The page's actions spend money or open screens for the user: like the
  // app's acting commands, only a tap the template's own document saw leads to them.
  webView()->setMainFrameTapRequired(
      [](const std::string& url) { return LXWebCommandNeedsMainFrameTap(url) || isBalanceAction(url); });
  // The handler is kept by a scroll view this screen owns through its web view, so it holds the
  // screen weakly.
  Weak<LXAccountBalanceViewController> weak = weakSelfAs<LXAccountBalanceViewController>();
  if (UIScrollView* scroll = webView()->scrollView().get())
    lx_addPullToRefreshWithActionHandler(*scroll, [weak] {
      if (auto self = weak.lock()) self->refreshData();
    });
  startLoading(false);
}

void LXAccountBalanceViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t theme = 0;
  if (params && zk_scanUnsignedIntegerValue(params->dictionaryByRemovingMultipleValues(), &theme, "theme"))
    setThemeStyle(theme == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
}

void LXAccountBalanceViewController::zk_wasPresentedAnimated(bool animated) {
  LXTemplateScreen::zk_wasPresentedAnimated(animated);
  refreshData();
}

// Starts the requests and returns at once; the page is redrawn on the notifications. Signed out,
// just the credit balance is asked for.
void LXAccountBalanceViewController::refreshData() {
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (const Ref<LXUser> user = context->user()) user->updateWithContext(context);
  LXCreditManager::defaultManager()->refreshBalance();
}

void LXAccountBalanceViewController::loadFirstStep() {
  // A retry after a profile that never came asks for it again.
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (const Ref<LXUser> user = context->user(); user && user->profileLoadFailed()) user->updateWithContext(context);
  // The template doesn't wait for the profile. Whichever comes last, the template or the values,
  // leads to a render with both.
  loadTemplate();
}

void LXAccountBalanceViewController::templateDidLoad() { _reloadData(); }

void LXAccountBalanceViewController::_reloadData() {
  // A notification may come while the template is still loading or the error view is up, when
  // there is no page to call.
  if (!isShowingTemplate()) return;
  // Whose balance it is was never told: a failed load, not a page of dashes
  // under an offer to sign in; a profile asked for again is waited for.
  if (const Ref<LXUser> user = LXAppContext::sharedContext()->user(); user && user->profileLoadFailed()) {
    // Leaves a running pull-to-refresh spinner turning until the new request's own result comes
    // in.
    if (user->refreshesInFlight() > 0) return;
    if (UIScrollView* scroll = webView()->scrollView().get(); scroll && lx_isRefreshing(*scroll))
      lx_refreshControl(*scroll)->endRefreshing();
    setShowsErrorView(true, true);
    return;
  }
  // The values go to the page before the indicator is taken away, so it isn't uncovered without
  // them. On the first render that is the activity indicator; on later ones it is the
  // pull-to-refresh spinner, if it is turning.
  evaluate(pageCall("renderSections", sectionsObject()));
  UIScrollView* scroll = webView()->scrollView().get();
  if (showsActivityIndicatorView())
    setShowsActivityIndicatorView(false, true);
  else if (scroll && lx_isRefreshing(*scroll))
    lx_refreshControl(*scroll)->endRefreshing();
}

std::map<std::string, JSContext::Function> LXAccountBalanceViewController::bridgeMembers() {
  std::map<std::string, JSContext::Function> members;
  for (const auto& [name, link] : kBalanceLinks) {
    // Each function owns a copy of its link and ignores its arguments. The deposit_uri function
    // returns the link ending in /deposit, the path performAction tests first.
    const std::string uri = link;
    members[name] = [uri](const std::vector<std::string>&) { return uri; };
  }
  return members;
}

bool LXAccountBalanceViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                                UIWebViewNavigationType type) {
  // Scripted navigation to an action is dropped, not handed to the opener.
  if (type != UIWebViewNavigationType::LinkClicked && request.URL() && isBalanceAction(request.URL()->absoluteString()))
    return false;
  return LXTemplateScreen::shouldStartLoadWithRequest(web, request, type);
}

// Returns true once a path is recognised, even if its screen couldn't be made or there is no root
// to push on; false means the path is none of this page's.
bool LXAccountBalanceViewController::performAction(const std::string& path, const std::string&) {
  const ZKThemeStyle style = themeStyle();
  auto root = lx_rootViewController(*this);
  if (path == "/deposit") {
    Weak<LXAccountBalanceViewController> weak = weakSelfAs<LXAccountBalanceViewController>();
    LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Topup"), [weak] {
      // The callback may run after this screen is gone, in which case nothing opens. The theme is
      // read here, not captured, so a change in the meantime counts.
      auto self = weak.lock();
      if (!self) return;
      auto topup = LXCreditTopupViewController::create();
      topup->setThemeStyle(self->themeStyle() == ZKThemeStyleDark ? 1 : 0);
      self->presentThroughRoot(topup);
    });
    return true;
  }
  if (path == "/deposit_history" || path == "/purchase_history") {
    // Both history links open the same screen and differ just in the kind of entries asked for.
    auto history = LXAccountHistoryViewController::initWithAccountHistoryKind(
        path == "/deposit_history" ? LXAccountHistoryKindTopup : LXAccountHistoryKindPurchase);
    history->setThemeStyle(style);
    if (root) root->lx_pushViewController(history, true);
    return true;
  }
  if (path == "/feedback") {
    auto feedback = lx_makeScreen("LXFeedbackComposeViewController");
    if (!feedback) return true;
    if (auto compose = std::dynamic_pointer_cast<LXComposeViewController>(feedback)) compose->setThemeStyle(style);
    presentThroughRoot(feedback);
    return true;
  }
  if (path == "/faq") {
    presentThroughRoot(LXCreditFAQViewController::create());
    return true;
  }
  return false;
}

void LXAccountBalanceViewController::themeStyleDidChange() {
  LXTemplateScreen::themeStyleDidChange();
  // setParams can set the theme before the view is loaded, and calling view() then would load it
  // early.
  if (!isViewLoaded()) return;
  view()->setBackgroundColor(themeStyle() == ZKThemeStyleDark
                                 ? UIColor::colorWithWhite(kBalanceDarkBackground, 1)
                                 : UIColor::colorWithRed(kBalanceLightBackground[0], kBalanceLightBackground[1],
                                                         kBalanceLightBackground[2], 1));
}
