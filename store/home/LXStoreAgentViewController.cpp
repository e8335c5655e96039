/*
 * Shows an agent's works in a web template, filled page by page from a list manager. Route
 * parameters create the manager; a reload fetches the agent's info, loads the template, renders
 * the info and then asks for the first page of works. Scrolling to the end asks for further pages
 * through the same method. Data reaches the page as JSON inside script strings, and the loading
 * view stays until the first list script has run.
 */
#include "store/home/LXStoreAgentViewController.h"

#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXRootViewController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/LXBarView.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBar.h"
#include "ui/tabbar/ZKTabBarPresentation.h"

namespace {

constexpr double kAgentStatusBarAlpha = 0.95;
constexpr const char* kAgentNetworkFailure = "Network failure";

}  // namespace

Ref<LXStoreAgentViewController> LXStoreAgentViewController::create() {
  auto screen = std::make_shared<LXStoreAgentViewController>();
  screen->setLeftItem(LXBarViewControllerLeftItemGoBack);
  return screen;
}

LXStoreAgentViewController::LXStoreAgentViewController() = default;

// Each call replaces the manager, so pages still loading for the old one are dropped in
// lx_loadMoreData. The id may arrive as a number or as text, and it is 0 when it is neither.
void LXStoreAgentViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  Value first = params ? params->dictionaryByRemovingMultipleValues() : Value();
  uint64_t agentID = 0;
  const Value& id = first["id"];
  if (id.isNumber()) agentID = id.asUInt64();
  else if (const std::string* text = id.stringIf()) zk_scanUnsignedIntegerValue(*text, &agentID);
  manager_ = LXStoreAgentWorksListManager::initWithAgentID(agentID);
  // Cleared first so that the display value of an earlier link does not carry over to one without
  // it.
  listDisplay_.reset();
  if (const std::string* display = first["display"].stringIf()) listDisplay_ = *display;
}

// The type is known only after setParams has made the manager; until then the plain name is
// returned.
std::string LXStoreAgentViewController::lx_screenName() const {
  if (!manager_) return "WorksList";
  return "WorksList:" + manager_->params()["type"].string();
}

void LXStoreAgentViewController::viewDidLoad() {
  LXWebViewController::viewDidLoad();
  zk_setHidesTabBarWhenPresented(*this, false);
  webView()->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXStoreAgentViewController>()));
}

void LXStoreAgentViewController::updateAppearance() {
  LXWebViewController::updateAppearance();
  bar()->setBackgroundColor(UIColor::clearColor());
  bar()->setStatusBarBackgroundColor(zk_lightBackgroundColor()->colorWithAlphaComponent(kAgentStatusBarAlpha));
}

void LXStoreAgentViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  LXWebViewController::lx_webViewDidReloadContentViews(webView);
  // The loading view would otherwise go before the works are there; lx_loadMoreData dismisses it
  // after rendering them.
  webView.setDismissLoadingViewAutomatically(false);
  auto scrollView = webView.scrollView();
  if (!scrollView) return;
  scrollView->setScrollIndicatorInsets({lx_statusBarHeight(*this), 0, 0, 0});
  Weak<LXStoreAgentViewController> weakSelf = selfAs<LXStoreAgentViewController>();
  // Installed here because the handler belongs to the current scroll view. It holds the screen
  // weakly, as the screen keeps the web view that holds the handler.
  addInfiniteScrollingWithActionHandler(*scrollView, [weakSelf] {
    if (auto self = weakSelf.lock()) self->lx_loadMoreData();
  });
}

void LXStoreAgentViewController::lx_webViewWillReleaseResources(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) setShowsInfiniteScrolling(*scrollView, false);
}

void LXStoreAgentViewController::lx_webViewScrollViewWillBeginDragging(LXWebView&, UIScrollView&) {
  if (auto tabBar = zk_tabBar(*this)) tabBar->setCollapsed(true, true);
}

void LXStoreAgentViewController::webErrorViewDidSelectShelfButton(LXWebErrorView&) {
  if (auto root = lx_rootViewController(*this)) root->openShelf();
}

// The script is recorded in any case. `done` runs after the page has evaluated it, whatever the
// result, and is not called when there is no web view.
void LXStoreAgentViewController::evaluate(const std::string& script, std::function<void()> done) {
  evaluatedScripts_.push_back(script);
  if (!webView()) return;
  if (!done) return webView()->eval(script);
  webView()->eval(script, [done](const std::optional<std::string>&) { done(); });
}

void LXStoreAgentViewController::lx_reloadData() {
  auto webView = this->webView();
  if (!webView || !manager_) return;
  webView->showLoadingView();
  if (auto scrollView = webView->scrollView())
    if (auto* more = infiniteScrollingView(*scrollView)) more->startAnimating();
  manager_->reset();
  Weak<LXStoreAgentViewController> weakSelf = selfAs<LXStoreAgentViewController>();
  manager_->fetchListInfoWithCompletion([weakSelf](const Value& info) {
    auto self = weakSelf.lock();
    if (!self || !self->webView()) return;
    // Null info means the fetch failed: the error view is shown, and neither the template nor a
    // page of works is loaded.
    if (info.isNull()) {
      self->webView()->showErrorView();
      return;
    }
    // The display value is wrapped in a JSON array, escaped as a string parameter and unwrapped by
    // the page: "grid" becomes ["grid"], and [0] yields "grid" again. The window variables are
    // assigned ahead of renderAuthorInfo, so they are already set when it runs.
    std::string script;
    // The display value comes from a link, so it goes in as text, never as script.
    if (self->listDisplay_)
      script += "window.list_display=JSON.parse('" +
                stringAsJSONParameter(hvk_JSONString(Value::array({*self->listDisplay_})).value_or("[\"\"]")) +
                "')[0];";
    // Maps the route's worksID and title to the names works_id and works_title in the address
    // pattern given to the page.
    std::string worksURI = self->router()->uriWithRoute(
        "/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
    script += "window.works_uri='" + stringAsJSONParameter(worksURI) + "';renderAuthorInfo('" +
              stringAsJSONParameter(hvk_JSONString(info).value_or("null")) + "');";
    self->webView()->loadTemplateWithResource("author");
    self->evaluate(script);
    self->lx_loadMoreData();
  });
}

void LXStoreAgentViewController::lx_loadMoreData() {
  if (!manager_) return;
  // Remembers which manager started the load, weakly, so that the pending request does not keep a
  // replaced one alive through this capture.
  Weak<LXStoreAgentWorksListManager> loadedBy = manager_;
  Weak<LXStoreAgentViewController> weakSelf = selfAs<LXStoreAgentViewController>();
  manager_->loadPageWithCompletion([weakSelf, loadedBy](const Value& works, bool hasMore) {
    auto self = weakSelf.lock();
    // A page of a manager that new parameters replaced belongs to nobody.
    if (!self || !self->webView() || self->manager_ != loadedBy.lock()) return;
    auto scrollView = self->webView()->scrollView();
    if (works.isNull()) {
      self->hudMessages_.push_back(kAgentNetworkFailure);
      LXSimpleProgressHUD::showErrorWithStatus(kAgentNetworkFailure, ZKThemeStyleLight);
      // Stops scrolling from asking again after a failure; a later page that loads turns it back
      // on if more follow.
      if (scrollView) setShowsInfiniteScrolling(*scrollView, false);
      // The first page failing leaves nothing to show: the error view offers a retry.
      if (self->manager_->offset() == 0) self->webView()->showErrorView();
      return;
    }
    std::string script = "renderList('" + stringAsJSONParameter(hvk_JSONString(works).value_or("[]")) + "', 'append');";
    // The script is sent from a later turn of the main queue. The screen may be gone by then, so
    // it is locked again here and once more when the script has finished.
    DispatchQueue::main()->async([weakSelf, script, hasMore] {
      auto self = weakSelf.lock();
      if (!self) return;
      self->evaluate(script, [weakSelf, hasMore] {
        auto self = weakSelf.lock();
        if (!self || !self->webView()) return;
        if (auto scrollView = self->webView()->scrollView()) {
          if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
          // With hasMore false this ends the paging. It waits for the script to finish, so the
          // spinner stays until the new works are in the page.
          setShowsInfiniteScrolling(*scrollView, hasMore);
        }
        self->webView()->dismissLoadingView();
      });
    });
  });
}
