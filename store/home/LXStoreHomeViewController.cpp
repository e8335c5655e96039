/*
 * Shows the store's tabs as web pages side by side in a pager, under a toolbar and a tab strip
 * that slides away as a page scrolls. A web view that has reloaded its content views starts its
 * tab's load; the reply renders the first slice of sections, and dragging near the end of the page
 * asks for the next. The tab number ties the parts together: it indexes paging_, scripts_ and
 * webViews_ and is the web view's tag, the pager's item and the strip's index. Each load takes a
 * new version, and a reply to an older one is dropped.
 */
#include "store/home/LXStoreHomeViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "foundation/ZKRandomElement.h"
#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/LXBarView.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBar.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"

namespace {

constexpr uint64_t kStoreHomePhoneLimit = 5;
constexpr uint64_t kStoreHomePadLimit = 10;
constexpr const char* kStoreHomeNetworkFailure = "Network failure";

struct StoreHomeTab {
  const char* image;
  const char* fallbackImage;  // our bundle's icon while the tab's own is missing
  const char* title;
  const char* event;
  const char* screenName;
};
// The index is the tab number, so the order has to match LXStoreHomeManager, where 0 is
// "origin_works", 1 is "book" and 2 is "magazine".
constexpr StoreHomeTab kStoreHomeTabs[] = {
    {"ic_self_publishing", "ic_writing", "Article", "selectIndieTab", "StoreHome:Indie"},
    {"ic_ebooks", "ic_reading", "Book", "selectBookTab", "StoreHome:Book"},
    {"ic_magazine", "ic_note", "Magazine", "selectMagazineTab", "StoreHome:Magazine"},
};

// When any store home last showed the slice failure, on the clock.
struct StoreHomeFailures {
  std::mutex lock;
  // Minus infinity lets the very first failure through, as any clock reading is then infinitely
  // later than the last message.
  double lastShown = -std::numeric_limits<double>::infinity();
  std::vector<std::string> messages;
};
StoreHomeFailures& storeHomeFailures() {
  // One record serves the whole process, so several store homes share the interval between
  // messages.
  static StoreHomeFailures failures;
  return failures;
}

Ref<UIImage> storeHomeTabImage(const StoreHomeTab& tab) {
  // Template rendering draws the icon in the tint colour and ignores its own colours. If neither
  // icon is found, the tab gets a null image.
  Ref<UIImage> image = UIImage::imageNamed(tab.image);
  if (!image) image = UIImage::imageNamed(tab.fallbackImage);
  return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr;
}

// Tells by text alone whether a path lies below root. The closing slash matters: with the root
// "/a/web", "/a/web/x.html" passes and "/a/website/x.html" does not. As the prefix says nothing
// about later steps upwards, a path with "/../" in it is refused. An empty root is refused first,
// or its prefix "/" would match every absolute path.
bool isInsideDirectory(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  std::string prefix = root.back() == '/' ? root : root + "/";
  return path.rfind(prefix, 0) == 0 && path.find("/../") == std::string::npos;
}

}  // namespace

void _LXStoreHomeViewController_WebContentView::layoutSubviews() {
  LXReaderPageView::layoutSubviews();
  // willDisplayView sets the web view's frame once; this keeps it filling the page when the size
  // changes later.
  for (const auto& subview : subviews()) subview->setFrame(bounds());
}

Ref<LXStoreHomeViewController> LXStoreHomeViewController::create() {
  auto screen = std::make_shared<LXStoreHomeViewController>();
  // Observing needs a weak reference to the screen, which can't be had in the constructor, before
  // make_shared has returned. A screen made without create() would miss session changes.
  screen->startObserving();
  return screen;
}

LXStoreHomeViewController::LXStoreHomeViewController() {
  const uint64_t limit = DeviceProfile::current().isPad() ? kStoreHomePadLimit : kStoreHomePhoneLimit;
  // The limit is the number of sections asked for in one request, 10 on a pad and 5 elsewhere;
  // first loads and later slices use the same one.
  for (auto& paging : paging_) paging.limit = limit;
  // Article or Book, with equal chances; the Magazine tab never opens first.
  static const std::vector<uint64_t> firstTabs = {1, 0};
  firstTab_ = *zk_anyObject(firstTabs);
}

// The observer is registered under the plain this pointer, so it has to be removed before the
// object goes away.
LXStoreHomeViewController::~LXStoreHomeViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXStoreHomeViewController::startObserving() {
  // A second call must not register the observer again, or each session change would load the tab
  // twice.
  if (observing_) return;
  observing_ = true;
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>&) {
        // The notification may be posted on another thread, while views belong to the main one.
        // The screen can go away before the block runs, so the weak reference is resolved only
        // there. Only the selected tab is loaded again.
        DispatchQueue::main()->async([weak] {
          auto self = weak.lock();
          if (self && self->isViewLoaded()) self->lx_loadTab(self->selectedTab());
        });
      },
      LXAppContextDidChangeAPISessionNotification);
}

const std::vector<std::string>& LXStoreHomeViewController::hudMessages() { return storeHomeFailures().messages; }

uint64_t LXStoreHomeViewController::selectedTab() const {
  // Before viewDidLoad there is no strip, and a strip without a valid selection can report an
  // index out of range. Both cases fall back to firstTab_, so callers can index the tab tables
  // with the result.
  if (!segmentedControl_) return firstTab_;
  uint64_t index = segmentedControl_->indexOfSelectedItem();
  return index < kNumberOfTabs ? index : firstTab_;
}

std::string LXStoreHomeViewController::lx_screenName() const { return kStoreHomeTabs[selectedTab()].screenName; }

double LXStoreHomeViewController::stripConstant() const {
  // The strip's shift from its place under the bar: 0 is fully shown, minus its height is fully
  // hidden. Without views it is 0.
  return stripTopConstraint_ ? stripTopConstraint_->constant() : 0;
}

bool LXStoreHomeViewController::isStripHidden() const { return segmentedControl_ && segmentedControl_->isHidden(); }

void LXStoreHomeViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  zk_setHidesTabBarWhenPresented(*this, false);
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();

  titleView_ = LXStoreHomeTitleView::create(CGRectMake(0, 0, view()->bounds().size.width, barHeight()));
  // The title view keeps these handlers and this screen keeps the title view, so a strong capture
  // would form a cycle and neither would be freed.
  titleView_->setSearchHandler([weak] {
    if (auto self = weak.lock()) self->openSearch();
  });
  titleView_->setCategoryHandler([weak] {
    if (auto self = weak.lock()) self->openCategories("topButton");
  });
  setBarTitleView(titleView_);

  segmentedControl_ = ZKSegmentedControl::create();
  segmentedControl_->setStyle(ZKSegmentedControlStyleTabs);
  segmentedControl_->setDelegate(selfAs<LXStoreHomeViewController>());
  std::vector<Ref<ZKSegmentedControlItem>> items;
  // Items are added in table order, which makes the strip's index the tab number.
  for (const auto& tab : kStoreHomeTabs)
    items.push_back(ZKSegmentedControlItem::itemWithImage(storeHomeTabImage(tab), lx_localizedString(tab.title)));
  segmentedControl_->setItems(items);
  segmentedControl_->setIndexOfSelectedItem(firstTab_);

  readerView_ = LXReaderView::create();
  readerView_->setDataSource(selfAs<LXStoreHomeViewController>());
  readerView_->setDelegate(selfAs<LXStoreHomeViewController>());
  readerView_->setBackgroundColor(UIColor::clearColor());
  readerView_->setBounces(true);
  readerView_->setPageTurningAreaWidthFactor(0);
  readerView_->setShouldRecognizeWildTap(false);
  readerView_->setAdjacentPageCachesEnabled(false);
  readerView_->registerReusableViewClass<_LXStoreHomeViewController_WebContentView>();

  // The web views reach up under the status bar, the bar and the strip, so the error view's
  // content starts below all three.
  const double errorTop = barHeight() + kStripHeight + lx_statusBarHeight(*this);
  for (uint64_t tab = 0; tab < kNumberOfTabs; ++tab) {
    auto webView = LXWebView::create();
    // The delegate methods get only the web view, and read the tab back from this tag.
    webView->setTag(static_cast<int64_t>(tab));
    webView->setBackgroundColor(zk_lightBackgroundColor());
    webView->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXStoreHomeViewController>()));
    webView->defaultErrorView()->setContentInsets({errorTop, 0, 0, 0});
    webView->setDelegate(Weak<LXWebViewDelegate>(selfAs<LXStoreHomeViewController>()));
    webViews_.push_back(webView);
  }

  UIView& content = *contentView();
  readerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  segmentedControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The pager goes in first, so the strip added after it is drawn on top. The pager fills the
  // whole content view, and pages make room for the strip by their top inset.
  content.addSubview(readerView_);
  content.addSubview(segmentedControl_);
  auto equal = [](const Ref<UIView>& a, NSLayoutAttribute attribute, const Ref<UIView>& b, NSLayoutAttribute other) {
    return NSLayoutConstraint::constraintWithItem(a, attribute, NSLayoutRelationEqual, b, other, 1, 0);
  };
  const Ref<UIView> contentRef = contentView();
  // Kept in a member because the strip is moved by changing this constraint's constant and nothing
  // else.
  stripTopConstraint_ = equal(segmentedControl_, NSLayoutAttributeTop, bar(), NSLayoutAttributeBottom);
  NSLayoutConstraint::activateConstraints({
      equal(segmentedControl_, NSLayoutAttributeLeading, contentRef, NSLayoutAttributeLeading),
      equal(segmentedControl_, NSLayoutAttributeTrailing, contentRef, NSLayoutAttributeTrailing),
      stripTopConstraint_,
      equal(readerView_, NSLayoutAttributeLeading, contentRef, NSLayoutAttributeLeading),
      equal(readerView_, NSLayoutAttributeTrailing, contentRef, NSLayoutAttributeTrailing),
      equal(readerView_, NSLayoutAttributeTop, contentRef, NSLayoutAttributeTop),
      equal(readerView_, NSLayoutAttributeBottom, contentRef, NSLayoutAttributeBottom),
  });
}

void LXStoreHomeViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // Layout comes first, since the place of a page in the pager depends on the pager's width.
  view()->layoutIfNeeded();
  readerView_->numberOfChapters();
  readerView_->scrollToPageAtIndexPath(NSIndexPath::indexPathForItem(static_cast<int64_t>(selectedTab()), 0), false);
}

void LXStoreHomeViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  auto superview = view()->superview();
  if (superview && !CGSizeEqualToSize(view()->frame().size, superview->bounds().size))
    view()->setFrame(superview->bounds());
  // A tab root is never presented, so the pager finds its first page once it has a width.
  if (!showedFirstPage_ && readerView_ && readerView_->bounds().size.width > 0) {
    // Set before the jump, so that a layout pass caused by it doesn't jump again. Later layouts
    // leave the page the user has moved to.
    showedFirstPage_ = true;
    readerView_->numberOfChapters();
    readerView_->scrollToPageAtIndexPath(NSIndexPath::indexPathForItem(static_cast<int64_t>(selectedTab()), 0), false);
  }
}

void LXStoreHomeViewController::didReceiveMemoryWarning() {
  // Before viewDidLoad the list is empty and a warning does nothing.
  for (const auto& webView : webViews_) webView->releaseResources();
}

// --- Loading --------------------------------------------------------------------

void LXStoreHomeViewController::evaluate(uint64_t tab, const std::string& script,
                                         LXWebViewJavascriptTask::Callback callback) {
  // The script is recorded before it is handed over, so scripts_ lists it whether or not the page
  // ever runs it.
  scripts_[tab].push_back(script);
  webViews_[tab]->eval(script, std::move(callback));
}

void LXStoreHomeViewController::lx_loadTab(uint64_t tab, uint64_t loadType) {
  // Until viewDidLoad has made the web views, a call does nothing, not even raise the version.
  if (tab >= kNumberOfTabs || webViews_.size() != kNumberOfTabs) return;
  Ref<LXWebView> webView = webViews_[tab];
  // The reply reads this flag again to choose how to report a failure: the error view after a
  // first load, or just the end of the pull after a refresh.
  webView->setShowsLoading(loadType == LXStoreHomeLoadTypeFirst);
  webView->showLoadingView();
  if (loadType == LXStoreHomeLoadTypeFirst)
    LXAnalytics::logWithEventName(kStoreHomeTabs[tab].event, LXAppContext::sharedContext());
  Paging& paging = paging_[tab];
  paging.start = 0;
  // The largest value marks a total that isn't known yet; with 0 the tab would count as fully
  // loaded.
  paging.total = ~uint64_t{0};
  // Raising the version makes the replies to this tab's earlier loads stale, including those to a
  // slice still on its way. The new number is captured below and compared when the reply comes.
  paging.version.fetch_add(1);
  const uint64_t version = paging.version.load();
  paging.loading = true;
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();
  manager_->loadDataWithIdentitier(
      tab, 0, paging.limit,
      [weak, webView, tab, version](const std::optional<std::string>& templateName, const Value& sections,
                                    uint64_t total) {
        auto self = weak.lock();
        if (!self) return;
        Paging& paging = self->paging_[tab];
        paging.loading = false;
        // Only the current load counts: a refresh racing a first load renders once.
        if (paging.version.load() != version) return;
        // On failure start stays 0 and total stays unknown, and no script is sent to the page.
        if (!templateName || !sections.isArray()) {
          if (webView->showsLoading()) {
            webView->showErrorView();
          } else if (auto scrollView = webView->scrollView()) {
            if (auto refresh = lx_refreshControl(*scrollView)) refresh->endRefreshing();
          }
          return;
        }
        // Paging goes by the sections received, not by the limit. With a limit of 5 and a total of
        // 12, full slices move start to 5, 10 and 12, and lx_loadNextSliceOfTab then stops asking.
        paging.start += sections.count();
        paging.total = total;
        webView->loadTemplateWithResource(*templateName);
        const Ref<LXRouter> router = LXAppContext::sharedContext()->router();
        std::string worksURI = router->uriWithRoute(
            "/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
        std::string categoryURI = router->uriWithRoute(
            "/store/category/",
            lx_dictionaryByAddingTrackingInfo(Value::Dictionary(),
                                              Value::dictionary({{"src", std::string(kStoreHomeTabs[tab].screenName) +
                                                                                 ":content"}})),
            "", 1);
        // The two addresses are set in the same script and ahead of renderSections, so they are
        // there when the sections are drawn. Each value goes through stringAsJSONParameter because
        // it sits inside a quoted string, where a bare quote would end it early. Sections that
        // can't be written as JSON become an empty list.
        std::string script = "window.works_uri='" + stringAsJSONParameter(worksURI) + "';window.category_uri='" +
                             stringAsJSONParameter(categoryURI) + "';renderSections('" +
                             stringAsJSONParameter(hvk_JSONString(sections).value_or("[]")) + "');";
        // The page keeps the callback until the script ran, so it holds the page weakly.
        Weak<LXWebView> weakPage = webView;
        self->evaluate(tab, script, [weak, weakPage](const std::optional<std::string>&) {
          auto webView = weakPage.lock();
          if (!weak.lock() || !webView) return;
          auto scrollView = webView->scrollView();
          if (!scrollView) return;
          // The first render that gets here adds the control; later ones find it and only stop its
          // spinner, so a page doesn't collect several. A pull then starts a refresh load of the
          // same tab.
          if (auto refresh = lx_refreshControl(*scrollView)) {
            refresh->endRefreshing();
            return;
          }
          const uint64_t tab = static_cast<uint64_t>(webView->tag());
          lx_addPullToRefreshWithActionHandler(*scrollView, [weak, tab] {
            if (auto self = weak.lock()) self->lx_loadTab(tab, LXStoreHomeLoadTypeRefresh);
          });
        });
      });
}

void LXStoreHomeViewController::lx_loadNextSliceOfTab(uint64_t tab) {
  if (tab >= kNumberOfTabs || webViews_.size() != kNumberOfTabs) return;
  Paging& paging = paging_[tab];
  // Scrolling calls this many times near the end of a page. The loading flag lets one request out
  // at a time, and start reaching total ends the paging for good until the tab is loaded anew.
  if (paging.loading || paging.start >= paging.total) return;
  paging.version.fetch_add(1);
  const uint64_t version = paging.version.load();
  paging.loading = true;
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();
  Ref<LXWebView> page = webViews_[tab];
  // The reply's template name and total are left unused: the page already has its template, and
  // the total from the first slice stays in force.
  manager_->loadDataWithIdentitier(
      tab, paging.start, paging.limit,
      [weak, page, tab, version](const std::optional<std::string>&, const Value& sections, uint64_t) {
        auto self = weak.lock();
        if (!self) return;
        Paging& paging = self->paging_[tab];
        paging.loading = false;
        if (paging.version.load() != version) return;
        if (!sections.isArray()) {
          // Since start hasn't moved, the next drag near the end asks for the same slice again.
          self->didFailSlice();
          return;
        }
        paging.start += sections.count();
        self->evaluate(tab, "renderSections('" + stringAsJSONParameter(hvk_JSONString(sections).value_or("[]")) + "');");
      });
}

void LXStoreHomeViewController::didFailSlice() {
  StoreHomeFailures& failures = storeHomeFailures();
  {
    std::lock_guard guard(failures.lock);
    const double now = Clock::currentTime();
    // Failures that follow too soon after a shown one are dropped, and lastShown isn't moved, so a
    // steady run of failures still shows a message once per interval.
    if (now - failures.lastShown < kFailureInterval) return;
    failures.lastShown = now;
    failures.messages.push_back(kStoreHomeNetworkFailure);
  }
  // Shown after the lock is released, so no interface code runs while it is held. The record keeps
  // the untranslated text.
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(kStoreHomeNetworkFailure), ZKThemeStyleLight);
}

// --- Pages ----------------------------------------------------------------------

void LXStoreHomeViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) {
    // The page's content starts below the bar and the strip. A bar at 20 with a height of 44 and a
    // strip of 40 give an inset of 104 when the view's bounds start at 0.
    const double top = bar()->frame().origin.y + bar()->frame().size.height + segmentedControl_->frame().size.height -
                       view()->bounds().origin.y;
    scrollView->setContentInset({top, 0, 0, 0});
    scrollView->setScrollIndicatorInsets({top, 0, 0, 0});
  }
  // Comes after the insets, and is what starts the loading of a tab without any call from the
  // strip or the pager.
  lx_loadTab(static_cast<uint64_t>(webView.tag()));
}

void LXStoreHomeViewController::lx_webViewScrollViewWillBeginDragging(LXWebView&, UIScrollView& scrollView) {
  // lx_webViewScrollViewDidScroll works out the strip's place from these two values, so both have
  // to be taken before the first move.
  dragStartConstant_ = stripConstant();
  dragStartOffsetY_ = scrollView.contentOffset().y;
  if (auto tabBar = zk_tabBar(*this)) tabBar->setCollapsed(true, true);
}

void LXStoreHomeViewController::lx_webViewScrollViewDidScroll(LXWebView& webView, UIScrollView& scrollView) {
  // Movement after the finger has left, or set off by code, neither shifts the strip nor asks for
  // sections.
  if (!scrollView.isDragging()) return;
  const double h = segmentedControl_->frame().size.height;
  // The strip follows the finger, measured from the start of the drag and not from the last event,
  // so errors don't add up. With a strip of 40, a drag from offset 100 to 125 gives -25; at 150
  // the result of -50 is held at -40, and going back to 130 gives -30.
  const double constant =
      std::clamp(dragStartConstant_ + (dragStartOffsetY_ - scrollView.contentOffset().y), -h, 0.0);
  stripTopConstraint_->setConstant(constant);
  view()->layoutIfNeeded();
  // Hidden only when fully out of sight; the same line brings it back as soon as the drag
  // reverses.
  segmentedControl_->setHidden(constant <= -h);

  const CGRect bounds = scrollView.bounds();
  // The next slice is asked for while less than half a screen is left. With a height of 600 and a
  // content of 2000 the threshold is 1700, reached at an offset of 1100.
  const double threshold = scrollView.contentSize().height - std::round(bounds.size.height * 0.5);
  if (bounds.origin.y + bounds.size.height >= threshold) lx_loadNextSliceOfTab(static_cast<uint64_t>(webView.tag()));
}

void LXStoreHomeViewController::lx_webViewScrollViewWillEndDragging(LXWebView&, UIScrollView& scrollView,
                                                                    CGPoint velocity, CGPoint& targetContentOffset) {
  const double h = segmentedControl_->frame().size.height;
  // A drag can leave the strip halfway. Here it is sent to one end or the other, judged by the
  // speed, the strip's present place and where the scrolling will stop.
  if (lx_showsCollapsingControlAfterDrag(velocity.y, stripConstant(), h, targetContentOffset.y,
                                         scrollView.contentInset().top))
    lx_showStrip();
  else
    lx_hideStrip();
}

void LXStoreHomeViewController::lx_webViewScrollViewDidScrollToTop(LXWebView&, UIScrollView&) { lx_showStrip(); }

// Decides what a page may load in place: the blank page and files of the templates. Any other
// address goes to the URL opener and is cancelled here whether or not something opens it, so a
// touched link never replaces the store page.
int64_t LXStoreHomeViewController::lx_webViewActionPolicy(LXWebView&, const NSURLRequest& request, int64_t) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return LXWebViewActionPolicyCancel;
  const std::string address = url->absoluteString();
  if (address == "about:blank") return LXWebViewActionPolicyAllow;
  if (url->scheme() == "file") {
    // The page loads its own template files and nothing else on disk.
    auto path = zk_stringByRemovingPercentEncoding(url->path());
    // The path has been decoded before the test, so an encoded "/%2e%2e/" is seen as "/../". A
    // path that can't be decoded is refused. Templates may lie under either of two directories.
    auto manager = LXWebTemplatesManager::sharedManager();
    if (path && (isInsideDirectory(*path, manager->rootPath()) || isInsideDirectory(*path, manager->bundlePath())))
      return LXWebViewActionPolicyAllow;
    NSLog("Store home: refused to load %s", address.c_str());
    return LXWebViewActionPolicyCancel;
  }
  if (!LXURLOpener::sharedOpener()->zk_openURL(address, Value(), selfAs<UIViewController>()))
    NSLog("Store home: nobody opens %s", address.substr(0, 200).c_str());
  return LXWebViewActionPolicyCancel;
}

void LXStoreHomeViewController::webErrorViewDidSelectShelfButton(LXWebErrorView&) {
  if (auto root = lx_rootViewController(*this)) root->openShelf();
}

// --- Tab strip --------------------------------------------------------------------

void LXStoreHomeViewController::lx_showStrip(bool animated) {
  // Nothing to do before the views exist or when the strip is already in place, which also spares
  // a needless animation.
  if (!stripTopConstraint_ || stripTopConstraint_->constant() == 0) return;
  // Has to come before the animation, or the strip would slide in unseen.
  segmentedControl_->setHidden(false);
  stripTopConstraint_->setConstant(0);
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();
  // The constant has already changed; laying out inside the block is what turns the change into
  // movement. Starting from the current state lets a show take over from a hide that is still
  // running.
  UIView::animateWithDuration(animated ? kStripDuration : 0, 0,
                              UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseIn, [weak] {
                                if (auto self = weak.lock()) self->view()->layoutIfNeeded();
                              });
}

void LXStoreHomeViewController::lx_hideStrip(bool animated) {
  if (!stripTopConstraint_) return;
  const double h = segmentedControl_->frame().size.height;
  // Comparing exactly works because both this method and the clamp in
  // lx_webViewScrollViewDidScroll set the very value -h.
  if (stripTopConstraint_->constant() == -h) return;
  stripTopConstraint_->setConstant(-h);
  Weak<LXStoreHomeViewController> weak = selfAs<LXStoreHomeViewController>();
  // The strip is marked hidden only in the completion, after it has slid out; hiding it now would
  // cut the movement short.
  UIView::animateWithDuration(
      animated ? kStripDuration : 0, 0,
      UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseOut,
      [weak] {
        if (auto self = weak.lock()) self->view()->layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        // A show that came in between keeps the strip.
        if (self && self->stripConstant() < 0) self->segmentedControl_->setHidden(true);
      });
}

void LXStoreHomeViewController::segmentedControlDidSelectItem(ZKSegmentedControl&, ZKSegmentedControlItem&,
                                                              uint64_t index, UIEvent*) {
  // This scrolling is started by code, so scrollViewDidScroll finds neither dragging nor
  // decelerating and leaves the strip's own transition alone.
  readerView_->scrollToPageAtIndexPath(NSIndexPath::indexPathForItem(static_cast<int64_t>(index), 0), true);
}

void LXStoreHomeViewController::segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&,
                                                                     uint64_t index, UIEvent*) {
  if (index >= webViews_.size()) return;
  auto scrollView = webViews_[index]->scrollView();
  if (!scrollView) return;
  // With insets, the top of the content isn't at offset 0: an inset of 104 puts it at -104. Going
  // to 0 would leave the first 104 points under the bar and the strip.
  const UIEdgeInsets inset = scrollView->contentInset();
  scrollView->setContentOffset({-inset.left, -inset.top}, true);
}

void LXStoreHomeViewController::lx_scrollToTop() {
  // Acts like a touch on the tab already selected. That handler moves only the page, so the strip
  // is brought back separately. Both the strip and its items must exist, so this can't be called
  // before viewDidLoad.
  segmentedControlDidSelectCurrentItem(*segmentedControl_, *segmentedControl_->items()[selectedTab()], selectedTab(),
                                       nullptr);
  lx_showStrip();
}

// --- Pager ------------------------------------------------------------------------

bool LXStoreHomeViewController::isPager(const UIScrollView& scrollView) const {
  // The reader view is itself a scroll view, so comparing addresses is enough to tell its events
  // from those of another scroll view.
  return &scrollView == static_cast<const UIScrollView*>(readerView_.get());
}

// Each web view is a page, so an index path's item is the tab number.
uint64_t LXStoreHomeViewController::numberOfPagesInChapter(LXReaderView&, uint64_t) { return webViews_.size(); }

Ref<LXReaderPageView> LXStoreHomeViewController::viewForPageAtIndexPath(LXReaderView& readerView,
                                                                        NSIndexPath indexPath) {
  // Only the empty container is reused. The web view goes in when the page is about to be
  // displayed, so a container can serve another tab later.
  return readerView.dequeueReusableViewWithClass<_LXStoreHomeViewController_WebContentView>(indexPath);
}

void LXStoreHomeViewController::willDisplayView(LXReaderView&, LXReaderPageView& view, NSIndexPath indexPath) {
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= webViews_.size()) return;
  const Ref<LXWebView>& webView = webViews_[static_cast<size_t>(indexPath.item)];
  webView->setFrame(view.bounds());
  // Adding a view that still sits in another container moves it here, as a view has one superview
  // at a time.
  view.addSubview(webView);
}

void LXStoreHomeViewController::didEndDisplayingView(LXReaderView&, LXReaderPageView&, NSIndexPath indexPath) {
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= webViews_.size()) return;
  // Only taken out of the container: webViews_ still owns the web view, so it is the same one that
  // is put back when the user returns to the tab.
  webViews_[static_cast<size_t>(indexPath.item)]->removeFromSuperview();
}

void LXStoreHomeViewController::scrollViewWillBeginDragging(UIScrollView& scrollView) {
  if (!isPager(scrollView)) return;
  segmentedControl_->beginInteractiveTransition();
  // A strip scrolled out of sight comes back for a swipe between tabs, so the moving selection can
  // be seen.
  if (stripConstant() < 0) lx_showStrip();
}

void LXStoreHomeViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  // Only movement that began with a finger drives the strip; a jump made by code has no transition
  // open to continue.
  if (!isPager(scrollView) || !(scrollView.isDragging() || scrollView.isDecelerating())) return;
  // The distance the pager can travel. Three pages of 320 give 640, so an origin of 160 is 0.25,
  // halfway from the first tab to the second. A bounce past either end is held at 0 or 1, and a
  // pager with no room to travel is left out, as it would divide by zero.
  const double width = scrollView.contentSize().width - scrollView.bounds().size.width;
  if (width <= 0) return;
  segmentedControl_->continueInteractiveTransitionWithPercentComplete(
      std::clamp(scrollView.bounds().origin.x, 0.0, width) / width);
}

void LXStoreHomeViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
  // If the pager still glides, the transition stays open and scrollViewDidEndDecelerating closes
  // it, so one swipe ends it in one place or the other.
  if (isPager(scrollView) && !willDecelerate) segmentedControl_->endInteractiveTransition();
}

void LXStoreHomeViewController::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
  if (isPager(scrollView)) segmentedControl_->endInteractiveTransition();
}

// --- Leaving for other screens ------------------------------------------------------

void LXStoreHomeViewController::openSearch() {
  // Without a root controller, the touch does nothing.
  if (auto root = lx_rootViewController(*this)) root->lx_pushViewController(lx_makeScreen("LXStoreSearchViewController"), true);
}

void LXStoreHomeViewController::openCategories(const std::string& source) {
  const Ref<LXRouter> router = LXAppContext::sharedContext()->router();
  // The source travels in the address as tracking information, so the categories opened from the
  // bar differ from those opened from a page, whose source is the tab's screen name followed by
  // ":content".
  std::string uri = router->uriWithRoute(
      "/store/category/", lx_dictionaryByAddingTrackingInfo(Value::Dictionary(), Value::dictionary({{"src", source}})),
      "", 1);
  LXURLOpener::sharedOpener()->zk_openURL(uri, Value(), selfAs<UIViewController>());
}
