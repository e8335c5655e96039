/*
 * Shows received and sent gifts as two web pages side by side in a horizontal pager, under a tab
 * control that collapses as a list scrolls. The tab index ties the parts together: kGiftListTabs,
 * the control's items and webViews_ keep one order, received at 0 and sent at 1. A tab loads its
 * template when it is first displayed; webViewDidFinishLoad then installs the script functions and
 * asks for the first rows, and render() passes each reply to the page's script. Pulling down
 * starts again from row 0 and infinite scrolling appends. Both raise the list's pagination
 * version, so a reply to an older request is dropped.
 */
#include "gifts/LXGiftListViewController.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <strings.h>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRefreshControl.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/router/LXRouteScreens.h"

namespace {

// What an entry of each list needs to be drawn and opened: the works' title,
// and the gift's uuid or the pack's code and the copies it holds.
constexpr LXReplyField kReceivedGiftFields[] = {
    {"uuid", LXReplyFieldKind::Text},
    {"works.title", LXReplyFieldKind::Text},
};
constexpr LXReplyField kGiftPackFields[] = {
    {"hash_code", LXReplyFieldKind::Text},
    {"quantity", LXReplyFieldKind::Integer},
    {"works.title", LXReplyFieldKind::Text},
};

// What sets one tab apart: the API path it reads, the script function that draws its rows, its
// title with and without a count, and the fields that each row must carry.
struct GiftListTab {
  const char* path;
  const char* pageFunction;
  const char* countedTitleKey;
  const char* plainTitleKey;
  std::span<const LXReplyField> fields;
};

// The order is relied on elsewhere: _numberOfGiftsDidChange takes tab 0 for the received gifts,
// and viewDidLoad creates one control item for each row here.
constexpr GiftListTab kGiftListTabs[] = {
    {"gifts/received", "renderReceivedGiftList",
     "gift-list-view-controller.tab-segmented-control.item-received.title[numberOfReceivedGifts=%@]",
     "gift-list-view-controller.tab-segmented-control.item-received.title", kReceivedGiftFields},
    {"gifts/packs", "renderGiftPackList",
     "gift-list-view-controller.tab-segmented-control.item-sent.title[numberOfSentGifts=%@]",
     "gift-list-view-controller.tab-segmented-control.item-sent.title", kGiftPackFields},
};

// Taking each character as unsigned char matters, since std::tolower is undefined for negative
// values.
std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What a list page may open: its own gift and pack links, and web links the
// user tapped. Anything else (a script sending the app elsewhere) is refused.
bool isGiftListNavigation(const NSURL& url, UIWebViewNavigationType type) {
  const std::string scheme = lowercased(url.scheme());
  if (scheme == "qor") {
    const std::string path = url.path();
    return lowercased(url.host()) == "p" && (path == "/gift-pack" || path == "/gift");
  }
  return type == UIWebViewNavigationType::LinkClicked && (scheme == "http" || scheme == "https");
}

// Without a '#', find returns npos and substr keeps the whole address.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

Ref<LXGiftListViewController> LXGiftListViewController::initWithIndexOfSelectedItem(uint64_t index) {
  return std::make_shared<LXGiftListViewController>(index);
}

// Any index but 1 selects the received tab, so 7 becomes 0.
LXGiftListViewController::LXGiftListViewController(uint64_t index)
    : tabSegmentedControlInitialIndexOfSelectedItem_(index == 1 ? 1 : 0) {
  // Ended by the destructor.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [this](const Ref<NSNotification>&) {
        // The titles belong to the tab control, which does not exist before viewDidLoad.
        if (isViewLoaded()) _numberOfGiftsDidChange();
      },
      LXUserUpdatedNotification);
}

// The observer block holds a bare this, so it must be removed before the object goes.
LXGiftListViewController::~LXGiftListViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXGiftListViewController::registerScreen() {
  LXRouteScreens::registerInitializer(kClassName, kInitializer, [](const Value& arguments) -> Ref<UIViewController> {
    const Value& index = arguments["indexOfSelectedItem"];
    // A missing or non-numeric argument opens the first tab.
    return initWithIndexOfSelectedItem(index.isNumber() ? index.asUInt64() : 0);
  });
}

// The two link builders must produce the host and paths that isGiftListNavigation accepts, or taps
// on the rows would be cancelled. Encoding keeps characters such as '&' from splitting the query.
std::string LXGiftListViewController::gift_pack_uri(const std::string& identifier) {
  return "qor://p/gift-pack?identifier=" + zk_stringByAddingPercentEncoding(identifier);
}

std::string LXGiftListViewController::gift_uri(const std::string& uuid) {
  return "qor://p/gift?uuid=" + zk_stringByAddingPercentEncoding(uuid);
}

uint64_t LXGiftListViewController::indexOfSelectedItem() const {
  // Until viewDidLoad has made the control, the index given at construction is the answer.
  if (!tabSegmentedControl_) return tabSegmentedControlInitialIndexOfSelectedItem_;
  const uint64_t index = tabSegmentedControl_->indexOfSelectedItem();
  // An index beyond the two tabs, such as a "nothing selected" value, falls back to 0.
  return index < std::size(kGiftListTabs) ? index : 0;
}

// --- Building ---------------------------------------------------------------------

void LXGiftListViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  UIView& root = *view();
  // The closures below are stored in views that the screen owns; a strong capture would keep the
  // screen alive for good.
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();

  horizontalScrollView_ = LXReaderView::create();
  horizontalScrollView_->setDataSource(selfAs<LXGiftListViewController>());
  horizontalScrollView_->setDelegate(selfAs<LXGiftListViewController>());
  horizontalScrollView_->setBackgroundColor(UIColor::clearColor());
  horizontalScrollView_->setBounces(true);
  horizontalScrollView_->setPageTurningAreaWidthFactor(0);
  horizontalScrollView_->setShouldRecognizeWildTap(false);
  horizontalScrollView_->setAdjacentPageCachesEnabled(false);
  horizontalScrollView_->registerReusableViewClass<_LXGiftListViewController_WebContentView>();
  root.addSubview(horizontalScrollView_);

  tabSegmentedControl_ = ZKSegmentedControl::create();
  tabSegmentedControl_->setDelegate(selfAs<LXGiftListViewController>());
  tabSegmentedControl_->setStyle(ZKSegmentedControlStyleTabs);
  // The titles start empty and are filled in by _numberOfGiftsDidChange.
  tabSegmentedControl_->setItems({ZKSegmentedControlItem::itemWithImage(nullptr, ""),
                                  ZKSegmentedControlItem::itemWithImage(nullptr, "")});
  tabSegmentedControl_->setIndexOfSelectedItem(tabSegmentedControlInitialIndexOfSelectedItem_, false);
  root.addSubview(tabSegmentedControl_);

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString("gift-list-view-controller.title-label.text"));
  popButton_ = LXScreenImageButton::create(LXScreenButtonRole::Pop);
  popButton_->addTarget(popButton_, "_didClickPopButton:withEvent:", UIControlEventTouchUpInside,
                        [weak](UIResponder&, NSObject*, UIEvent*) {
                          if (auto self = weak.lock()) popOrDismiss(*self);
                        });
  titleBar_->setLeftButton(popButton_);
  // Added last so that it lies over the tab control, which slides up behind it when collapsing.
  root.addSubview(titleBar_);

  for (size_t tab = 0; tab < std::size(kGiftListTabs); ++tab) {
    auto list = _LXGiftListViewController_WebView::create(weakSelfAs<UIViewController>());
    list->webView()->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXGiftListViewController>()));
    Weak<_LXGiftListViewController_WebView> weakList = list;
    // The retry loads the template again, not just the rows, since the page itself may be what
    // failed. The indicator goes up first because reloadDidFail reads it to choose how to report
    // an error.
    list->setRefreshAction([weak, weakList] {
      auto self = weak.lock();
      auto list = weakList.lock();
      if (!self || !list) return;
      list->setShowsActivityIndicatorView(true, true);
      self->loadTemplate(*list);
    });
    if (UIScrollView* scroll = list->webView()->scrollView().get()) {
      scroll->setDelegate(selfAs<LXGiftListViewController>());
      // A pull asks for the rows alone; the page is already there to draw them.
      lx_addPullToRefreshWithActionHandler(*scroll, [weak, weakList] {
        auto self = weak.lock();
        auto list = weakList.lock();
        if (self && list) self->_reloadDataForWebView(list);
      });
      addInfiniteScrollingWithActionHandler(*scroll, [weak, weakList] {
        auto self = weak.lock();
        auto list = weakList.lock();
        if (self && list) self->_loadMoreDataForWebView(list);
      });
      // Off until a first reply shows that more rows remain.
      setShowsInfiniteScrolling(*scroll, false);
    }
    // The position in this vector is the list's tab index, which tabOf looks up again.
    webViews_.push_back(list);
  }
  // A style set before the view loaded was just recorded, so it is applied now.
  _themeStyleDidChange();
}

void LXGiftListViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  titleBar_->placeInScreen(b.size.width, lx_statusBarHeight(*this));
  // The bottom constant is zero or negative: with 300 points of keyboard overlap, a view 800 high
  // leaves the pager 500.
  horizontalScrollView_->setFrame(
      {b.origin.x, b.origin.y, b.size.width, std::max(0.0, b.size.height + horizontalScrollViewBottomConstant_)});
  const double separatorBottom = CGRectGetMaxY(titleBar_->frame());
  const double controlHeight = tabSegmentedControl_->intrinsicContentSize().height;
  // The top constant runs from 0, shown, to minus the control's height, collapsed. With the title
  // bar ending at 64 and a control 44 high, the control sits at 64 or at 20, while the lists' top
  // inset stays at 64 + 44 = 108.
  tabSegmentedControl_->setFrame(
      {b.origin.x, separatorBottom + tabSegmentedControlTopConstant_, b.size.width, controlHeight});
  tabSegmentedControl_->layoutIfNeeded();
  // The lists start below the control shown; its collapsing leaves them be.
  const double top = separatorBottom + controlHeight - b.origin.y;
  for (const auto& list : webViews_) {
    if (auto scroll = list->webView()->scrollView()) {
      scroll->setContentInset({top, 0, 0, 0});
      scroll->setScrollIndicatorInsets({top, 0, 0, 0});
    }
  }
  // A screen shown before it had a width finds its tab once it has one.
  if (horizontalScrollView_->visibleViews().empty() && b.size.width > 0) showSelectedTab();
}

// The tab index serves as the page number within chapter 0. The jump is not animated, as it places
// the pager rather than answering a tap.
void LXGiftListViewController::showSelectedTab() {
  horizontalScrollView_->numberOfChapters();
  horizontalScrollView_->scrollToPageAtIndexPath(indexPathForPage(indexOfSelectedItem(), 0), false);
}

void LXGiftListViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  if (!isViewLoaded()) return;
  _themeStyleDidChange();
  _numberOfGiftsDidChange();
  // Laid out first so that the pager has its frame before it is asked to scroll.
  view()->layoutIfNeeded();
  showSelectedTab();
}

void LXGiftListViewController::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  if (isViewLoaded()) view()->endEditing(true);
}

void LXGiftListViewController::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded()) return;
  // Minus the height that the keyboard covers: a view ending at 800 and a keyboard starting at 500
  // give -300. A keyboard at or below the view's end gives 0, which restores the full height.
  horizontalScrollViewBottomConstant_ = -std::max(CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame), 0.0);
  view()->setNeedsLayout();
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  if (animate)
    animate(
        [weak] {
          // The pending layout runs inside the animation, so the pager resizes along with the
          // keyboard.
          if (auto self = weak.lock()) self->view()->layoutIfNeeded();
        },
        nullptr);
}

void LXGiftListViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  _themeStyleDidChange();
}

void LXGiftListViewController::_themeStyleDidChange() {
  // The title bar and the lists exist after viewDidLoad, which calls this again.
  if (!isViewLoaded()) return;
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  for (const auto& list : webViews_) list->activityIndicatorView()->setStyle(dark ? 1 : 0);
}

void LXGiftListViewController::_numberOfGiftsDidChange() {
  const Ref<LXUser> user = LXAppContext::sharedContext()->user();
  // Both counts must be loaded before either is shown, so the two titles change form together.
  // With no user, both stay plain.
  const bool counted =
      user && user->numberOfSentGifts != LXUser::kNotLoaded && user->numberOfReceivedGifts != LXUser::kNotLoaded;
  const auto& items = tabSegmentedControl_->items();
  for (size_t tab = 0; tab < items.size() && tab < std::size(kGiftListTabs); ++tab) {
    if (!counted) {
      items[tab]->setTitle(lx_localizedString(kGiftListTabs[tab].plainTitleKey));
      continue;
    }
    const uint64_t count = tab == 0 ? user->numberOfReceivedGifts : user->numberOfSentGifts;
    items[tab]->setTitle(lx_localizedFormat(kGiftListTabs[tab].countedTitleKey, std::to_string(count)));
  }
}

// --- Lists --------------------------------------------------------------------------

uint64_t LXGiftListViewController::tabOf(const _LXGiftListViewController_WebView& list) const {
  // Lists are matched by identity. An unknown one stops the process, since a wrong index would
  // fetch and draw the other tab's rows.
  for (size_t tab = 0; tab < webViews_.size(); ++tab)
    if (webViews_[tab].get() == &list) return tab;
  ZKFatal("Unrecognized web view \"%s\".", list.description().c_str());
}

// Unlike tabOf, an unknown view yields null here, so delegate calls from elsewhere can be ignored.
// The same goes for listOfScrollView.
_LXGiftListViewController_WebView* LXGiftListViewController::listOfWebView(const UIWebView& webView) const {
  for (const auto& list : webViews_)
    if (list->webView().get() == &webView) return list.get();
  return nullptr;
}

_LXGiftListViewController_WebView* LXGiftListViewController::listOfScrollView(const UIScrollView& scrollView) const {
  for (const auto& list : webViews_)
    if (list->webView()->scrollView().get() == &scrollView) return list.get();
  return nullptr;
}

bool LXGiftListViewController::isPager(const UIScrollView& scrollView) const {
  // The cast makes both sides pointers to the same base, so this compares the identity of one
  // object.
  return &scrollView == static_cast<const UIScrollView*>(horizontalScrollView_.get());
}

void LXGiftListViewController::loadTemplate(_LXGiftListViewController_WebView& list) {
  Ref<NSURL> url = LXWebTemplatesManager::sharedManager()->URLForResource("gift-list", "html");
  // A package without the page has nothing to show.
  if (!url) return list.setShowsErrorView(true, true);
  list.webView()->loadRequest(NSURLRequest(url));
}

void LXGiftListViewController::render(_LXGiftListViewController_WebView& list, const Value& reply,
                                      const Ref<NSHTTPURLResponse>& response, bool append) {
  LXListPagination& pagination = list.pagination();
  // Moves on by the rows received, which gives the offset of the next request. With a limit of 20
  // and an X-Count of 45, start goes 20, 40, 45; at 45 it equals total and no more rows are
  // offered.
  pagination.start += reply.count();
  // Without a readable X-Count the total stays as it was. After a reload that is UINT64_MAX, so
  // further pages are offered until a short one comes.
  if (response) {
    auto found = response->allHeaderFields().find("X-Count");
    uint64_t total = 0;
    if (found != response->allHeaderFields().end() && zk_scanUnsignedIntegerValue(found->second, &total))
      pagination.total = total;
  }
  // A short page is the last one, whatever the count says.
  if (reply.count() < pagination.limit) pagination.total = pagination.start;
  // The JSON is placed inside a single-quoted script string, so it is prepared for that first. A
  // reply that cannot be serialised is drawn as an empty list.
  const std::string json = stringAsJSONParameter(hvk_JSONString(reply).value_or("[]"));
  const std::string function = kGiftListTabs[tabOf(list)].pageFunction;
  UIWebView& web = *list.webView();
  // The second argument tells the page to add to its rows; without it the call passes a first
  // page.
  web.stringByEvaluatingJavaScriptFromString(function + (append ? "('" + json + "', 'append');" : "('" + json + "');"));
  // Read the way that hands the grown page's height to the list's scroll
  // view: a list left at the empty page's height would neither scroll nor page.
  web.evaluateJavaScript("document.documentElement.offsetHeight", nullptr);
}

void LXGiftListViewController::_reloadDataForWebView(const Ref<_LXGiftListViewController_WebView>& list) {
  const uint64_t tab = tabOf(*list);
  UIScrollView& scroll = *list->webView()->scrollView();
  // A page still being appended is about to become outdated, and its reply returns without
  // touching the spinner, so the spinner has to be stopped here.
  if (UIInfiniteScrollingView* more = infiniteScrollingView(scroll)) more->stopAnimating();
  setShowsInfiniteScrolling(scroll, false);
  LXListPagination& pagination = list->pagination();
  pagination.start = 0;
  pagination.limit = kPageSize;
  // Stands for "not known yet": any start lies below it.
  pagination.total = UINT64_MAX;
  // Each request remembers the version it was sent under. If a load-more went out as 4 and this
  // reload makes it 5, the reply carrying 4 is ignored even when it arrives last.
  const uint64_t version = ++pagination.version;
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  // With no session no request goes out, so the failure is reported here to end the indicator or
  // the pull.
  if (!session) return reloadDidFail(*list);
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  Weak<_LXGiftListViewController_WebView> weakList = list;
  session->GET(
      kGiftListTabs[tab].path, Value::dictionary({{"start", 0}, {"limit", static_cast<unsigned long long>(kPageSize)}}),
      [weak, weakList, version, tab](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                     const Value& reply) {
        auto self = weak.lock();
        auto list = weakList.lock();
        // A newer first page answers for the list now.
        if (!self || !list || list->pagination().version != version) return;
        // A page with an entry the list could not draw is no list at all.
        if (!lx_checkReplyRows(reply, kGiftListTabs[tab].fields, "Gift").whole()) return self->reloadDidFail(*list);
        self->render(*list, reply, response, false);
        UIScrollView& scroll = *list->webView()->scrollView();
        // The indicator is up after a template load and the refresh control after a pull;
        // whichever is showing is ended.
        if (list->showsActivityIndicatorView())
          list->setShowsActivityIndicatorView(false, true);
        else if (lx_isRefreshing(scroll))
          lx_refreshControl(scroll)->endRefreshing();
        // Equal values mean that every row is loaded, so scrolling to the end asks for nothing.
        setShowsInfiniteScrolling(scroll, list->pagination().start < list->pagination().total);
      },
      [weak, weakList, version](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                const Value&) {
        // A late failure of an outdated request must not put an error over newer rows.
        auto self = weak.lock();
        auto list = weakList.lock();
        if (self && list && list->pagination().version == version) self->reloadDidFail(*list);
      });
}

// With the indicator up there are no rows to keep, so the error view takes the list's place.
// Otherwise the old rows stay and a brief message appears. Infinite scrolling remains off after
// such a failure: start is back at 0, and appending from there would repeat rows already shown.
void LXGiftListViewController::reloadDidFail(_LXGiftListViewController_WebView& list) {
  if (list.showsActivityIndicatorView()) return list.setShowsErrorView(true, true);
  UIScrollView& scroll = *list.webView()->scrollView();
  if (lx_isRefreshing(scroll)) lx_refreshControl(scroll)->endRefreshing();
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), themeStyle_);
}

// Asks for the rows from pagination.start on. That offset moves in render() alone, so after a
// failure the same rows are asked for again and none are skipped.
void LXGiftListViewController::_loadMoreDataForWebView(const Ref<_LXGiftListViewController_WebView>& list) {
  const uint64_t tab = tabOf(*list);
  LXListPagination& pagination = list->pagination();
  const uint64_t version = ++pagination.version;
  // Holds no captures: the screen and list are passed in, so both callbacks can copy it without
  // keeping either alive.
  auto failed = [](LXGiftListViewController& self, _LXGiftListViewController_WebView& list) {
    if (UIInfiniteScrollingView* more = infiniteScrollingView(*list.webView()->scrollView())) more->stopAnimating();
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self.themeStyle_);
  };
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session) return failed(*this, *list);
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  Weak<_LXGiftListViewController_WebView> weakList = list;
  session->GET(
      kGiftListTabs[tab].path,
      Value::dictionary({{"start", static_cast<unsigned long long>(pagination.start)},
                         {"limit", static_cast<unsigned long long>(pagination.limit)}}),
      [weak, weakList, version, tab, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                        const Value& reply) {
        auto self = weak.lock();
        auto list = weakList.lock();
        // A reload has taken over in this case and has already stopped the spinner.
        if (!self || !list || list->pagination().version != version) return;
        // One incomplete row refuses the whole page before render() runs, so neither the offset
        // nor the shown rows change.
        if (!lx_checkReplyRows(reply, kGiftListTabs[tab].fields, "Gift").whole()) return failed(*self, *list);
        self->render(*list, reply, response, true);
        UIScrollView& scroll = *list->webView()->scrollView();
        if (UIInfiniteScrollingView* more = infiniteScrollingView(scroll)) more->stopAnimating();
        setShowsInfiniteScrolling(scroll, list->pagination().start < list->pagination().total);
      },
      [weak, weakList, version, failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                        const Value&) {
        auto self = weak.lock();
        auto list = weakList.lock();
        // A pull started since answers for the list.
        if (self && list && list->pagination().version == version) failed(*self, *list);
      });
}

bool LXGiftListViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                          UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string address = url->absoluteString();
  Ref<NSURL> own = LXWebTemplatesManager::sharedManager()->URLForResource("gift-list", "html");
  // Compared without fragments so that jumps within the template page still load. This is the one
  // kind of navigation that the web view carries out itself.
  if (own && withoutFragment(address) == withoutFragment(own->absoluteString())) return true;
  if (!isGiftListNavigation(*url, type)) {
    // The address is cut to 200 bytes, since a page can produce one of any length.
    HVKLogger::sharedLogger()->logWithLevel(4, "%s: navigation to %s cancelled", kClassName,
                                            address.substr(0, 200).c_str());
    return false;
  }
  const bool linkClicked = type == UIWebViewNavigationType::LinkClicked;
  std::string shown = web.request() && web.request()->URL() ? web.request()->URL()->absoluteString() : "";
  Value options = LXWebNavigationOpenerOptions(linkClicked, kClassName, shown);
  // True for navigations the user did not tap; after the check above, those can only be the two
  // qor links.
  options.set("LXOpenURLShouldIgnoreHTTPKey", !linkClicked);
  LXURLOpener::sharedOpener()->zk_openURL(address, options, selfAs<UIViewController>());
  // The page stays the list: what the opener leaves is not loaded here.
  return false;
}

void LXGiftListViewController::webViewDidFinishLoad(UIWebView& web) {
  _LXGiftListViewController_WebView* list = listOfWebView(web);
  // Web views other than the two lists are ignored.
  if (!list) return;
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  // Members outliving the screen answer nothing.
  web.javaScriptContext().setObject(
      "qor_app", {{"gift_pack_uri",
                   [weak](const std::vector<std::string>& arguments) {
                     return weak.lock() && !arguments.empty() ? gift_pack_uri(arguments[0]) : std::string();
                   }},
                  {"gift_uri", [weak](const std::vector<std::string>& arguments) {
                     return weak.lock() && !arguments.empty() ? gift_uri(arguments[0]) : std::string();
                   }}});
  // Comes after the functions are set, so they are in place when the first rows are drawn. Every
  // finished load of a list page passes here, a retry included, so the fresh page starts from row
  // 0.
  _reloadDataForWebView(list->selfAs<_LXGiftListViewController_WebView>());
}

void LXGiftListViewController::didFailLoadWithError(UIWebView& web, const Ref<NSError>& error) {
  // A navigation the screen cancelled itself ends as -999.
  if (error && error->code() == NSURLErrorCancelled) return;
  // Replaces the list with the error view, whose retry loads the template again.
  if (_LXGiftListViewController_WebView* list = listOfWebView(web)) list->setShowsErrorView(true, true);
}

// --- Paging view --------------------------------------------------------------------

uint64_t LXGiftListViewController::numberOfPagesInChapter(LXReaderView&, uint64_t) { return webViews_.size(); }

Ref<LXReaderPageView> LXGiftListViewController::viewForPageAtIndexPath(LXReaderView& readerView,
                                                                       NSIndexPath indexPath) {
  // The dequeued view is an empty holder; willDisplayView puts the tab's list into it.
  return readerView.dequeueReusableViewWithClass<_LXGiftListViewController_WebContentView>(indexPath);
}

void LXGiftListViewController::willDisplayView(LXReaderView&, LXReaderPageView& view, NSIndexPath indexPath) {
  auto* page = dynamic_cast<_LXGiftListViewController_WebContentView*>(&view);
  const uint64_t index = indexPathPage(indexPath);
  if (!page || index >= webViews_.size()) return;
  const Ref<_LXGiftListViewController_WebView>& list = webViews_[index];
  // webViews_ keeps the list itself, so a reused page view can hold either tab's list in turn.
  page->setWebView(list);
  // Each tab loads its page the first time it shows.
  if (!list->webView()->request()) {
    // Stays up through the template load and the first request, and comes down when the rows are
    // drawn.
    list->setShowsActivityIndicatorView(true, false);
    loadTemplate(*list);
  }
}

void LXGiftListViewController::didEndDisplayingView(LXReaderView&, LXReaderPageView& view, NSIndexPath) {
  // Empties the holder for reuse. The list lives on in webViews_ with its rows and scroll
  // position.
  if (auto* page = dynamic_cast<_LXGiftListViewController_WebContentView*>(&view)) page->setWebView(nullptr);
}

// --- Tab control --------------------------------------------------------------------

void LXGiftListViewController::setTabSegmentedControlTopConstant(double constant) {
  // Marks the layout as needed without running it, so the caller decides whether the move happens
  // at once or inside an animation.
  tabSegmentedControlTopConstant_ = constant;
  view()->setNeedsLayout();
}

void LXGiftListViewController::_showTabSegmentedControl() {
  // Zero is the fully shown position, so there is nothing to animate.
  if (tabSegmentedControlTopConstant_ == 0) return;
  // Must come before the animation, because a finished collapse leaves the control hidden and the
  // slide would not be seen.
  tabSegmentedControl_->setHidden(false);
  setTabSegmentedControlTopConstant(0);
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  UIView::animateWithDuration(kControlDuration, 0,
                              UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseIn, [weak] {
                                if (auto self = weak.lock()) self->view()->layoutIfNeeded();
                              });
}

void LXGiftListViewController::_collapseTabSegmentedControl() {
  const double h = tabSegmentedControl_->frame().size.height;
  // An exact comparison works, as the collapsed constant is set to precisely -h both here and by
  // the clamp in scrollViewDidScroll.
  if (tabSegmentedControlTopConstant_ == -h) return;
  setTabSegmentedControlTopConstant(-h);
  Weak<LXGiftListViewController> weak = weakSelfAs<LXGiftListViewController>();
  UIView::animateWithDuration(
      kControlDuration, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseOut,
      [weak] {
        if (auto self = weak.lock()) self->view()->layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        // A show that came in between keeps the control.
        if (self && self->tabSegmentedControlTopConstant_ < 0) self->tabSegmentedControl_->setHidden(true);
      });
}

void LXGiftListViewController::segmentedControlDidSelectItem(ZKSegmentedControl&, ZKSegmentedControlItem&,
                                                             uint64_t index, UIEvent*) {
  // This scroll is not a drag, so scrollViewDidScroll does not feed it back into the control,
  // which has already moved to the tapped tab.
  horizontalScrollView_->scrollToPageAtIndexPath(indexPathForPage(index, 0), true);
}

void LXGiftListViewController::segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&,
                                                                    uint64_t index, UIEvent*) {
  if (index >= webViews_.size()) return;
  UIScrollView& scroll = *webViews_[index]->webView()->scrollView();
  const UIEdgeInsets inset = scroll.contentInset();
  // The top of a list lies at minus its inset: with an inset of 108 the offset becomes -108, which
  // puts the first row just below the control.
  scroll.setContentOffset({-inset.left, -inset.top}, true);
}

void LXGiftListViewController::scrollViewWillBeginDragging(UIScrollView& scrollView) {
  if (isPager(scrollView)) {
    // Opens the transition that scrollViewDidScroll advances and that one of the two end callbacks
    // closes. The control is brought back first if a list had collapsed it.
    tabSegmentedControl_->beginInteractiveTransition();
    _showTabSegmentedControl();
    return;
  }
  if (!listOfScrollView(scrollView)) return;
  // Both starting values are kept so that each scroll step is worked out from the start of the
  // drag, not from the step before.
  tabSegmentedControlTopLayoutConstraintInitialConstant_ = tabSegmentedControlTopConstant_;
  tabSegmentedControlDraggingInitialVerticalContentOffset_ = scrollView.contentOffset().y;
}

void LXGiftListViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  if (isPager(scrollView)) {
    // Scrolls started by code, such as after a tap on a tab, must not move the selection.
    if (!(scrollView.isDragging() || scrollView.isDecelerating())) return;
    // The distance the pager can travel: two pages 320 wide give 640 - 320 = 320, so an origin of
    // 160 is halfway, 0.5. The clamp absorbs bouncing at the edges, and the check below avoids
    // dividing by zero.
    const double width = scrollView.contentSize().width - scrollView.bounds().size.width;
    if (width <= 0) return;
    tabSegmentedControl_->continueInteractiveTransitionWithPercentComplete(
        std::clamp(scrollView.bounds().origin.x, 0.0, width) / width);
    return;
  }
  // Once the finger lifts, scrollViewWillEndDragging settles the control, so coasting is ignored
  // here.
  if (!scrollView.isDragging() || !listOfScrollView(scrollView)) return;
  const double h = tabSegmentedControl_->frame().size.height;
  // With a control 44 high that was fully shown, scrolling from 100 to 130 gives 0 + (100 - 130) =
  // -30. Going on to 160 would give -60, which is held at -44.
  const double constant = std::clamp(tabSegmentedControlTopLayoutConstraintInitialConstant_ +
                                         (tabSegmentedControlDraggingInitialVerticalContentOffset_ -
                                          scrollView.contentOffset().y),
                                     -h, 0.0);
  setTabSegmentedControlTopConstant(constant);
  // Laid out at once, without animation, so the control follows the finger.
  view()->layoutIfNeeded();
  // Hidden when wholly collapsed and shown again as soon as the drag reveals part of it.
  tabSegmentedControl_->setHidden(constant <= -h);
}

void LXGiftListViewController::scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity,
                                                         CGPoint& targetContentOffset) {
  if (isPager(scrollView) || !listOfScrollView(scrollView)) return;
  // A drag may leave the control half out; this decides which way it goes from the speed, its
  // present position and where the list will come to rest.
  if (lx_showsCollapsingControlAfterDrag(velocity.y, tabSegmentedControlTopConstant_,
                                         tabSegmentedControl_->frame().size.height, targetContentOffset.y,
                                         scrollView.contentInset().top))
    _showTabSegmentedControl();
  else
    _collapseTabSegmentedControl();
}

void LXGiftListViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
  // The transition ends here when the pager stops with the finger; if it coasts on,
  // scrollViewDidEndDecelerating ends it instead.
  if (isPager(scrollView) && !willDecelerate) tabSegmentedControl_->endInteractiveTransition();
}

void LXGiftListViewController::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
  if (isPager(scrollView)) tabSegmentedControl_->endInteractiveTransition();
}

void LXGiftListViewController::scrollViewDidScrollToTop(UIScrollView& scrollView) {
  // A jump to the top is no drag, so a collapsed control would otherwise leave its space above the
  // first row empty.
  if (listOfScrollView(scrollView)) _showTabSegmentedControl();
}
