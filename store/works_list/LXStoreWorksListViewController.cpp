/*
 * Shows a works list as a web page whose data comes from the loader and whose filter strip lies
 * natively over it. A reload copies the strip's criteria into the loader, loads the page template
 * and, once the first page is in, passes the data to the page as script; further pages are
 * appended the same way. The loader's reply also decides which title bar buttons and whether the
 * strip are visible. The tab bar is faded out while filter panels are open, tracked by a counter
 * that outlives the screen's disappearing and returning.
 */
#include "store/works_list/LXStoreWorksListViewController.h"

#include <algorithm>
#include <limits>

#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/DeviceProfile.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "shell/root/LXRefreshControl.h"
#include "store/categories/LXStoreBarButtons.h"
#include "store/categories/LXStoreCategoryListViewController.h"
#include "ui/share/LXShareSheet.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "web/router/LXAppRouter.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr double kTabBarFadeDuration = 0.3;

// A value as a script string literal holding its JSON, for JSON.parse in the page.
std::string worksListJSONArgument(const Value& value) {
  return "'" + stringAsJSONParameter(hvk_JSONString(value).value_or("null")) + "'";
}

}  // namespace

Ref<LXStoreWorksListViewController> LXStoreWorksListViewController::initWithParameters(
    const Value& parameters, Ref<LXStoreCategoryListManager> manager) {
  return std::make_shared<LXStoreWorksListViewController>(parameters, std::move(manager));
}

// The loader needs its copy of `manager` before categoryListManager_ moves it out. Members are
// initialised in the order the class declares them, so loader_ has to come first there.
LXStoreWorksListViewController::LXStoreWorksListViewController(const Value& parameters,
                                                               Ref<LXStoreCategoryListManager> manager)
    : loader_(LXStoreWorksListLoader::initWithParameters(parameters, manager)),
      categoryListManager_(std::move(manager)) {}

// Uses the effective parameters, so a list that has a category is named "WorksList:kind" whatever
// type its route gave.
std::string LXStoreWorksListViewController::lx_screenName() const {
  const Value parameters = loader_->effectiveParameters();
  const std::string* type = parameters["type"].stringIf();
  return type ? "WorksList:" + *type : "WorksList";
}

void LXStoreWorksListViewController::viewDidLoad() {
  LXStoreThemedWebViewController::viewDidLoad();
  zk_setHidesTabBarWhenPresented(*this, false);
  installTitleBar();
  // Needs the title bar from the step before, since it mounts a button there and hides others of
  // the bar.
  installShareButton();
  webView()->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXStoreWorksListViewController>()));
  filterView_ = LXStoreWorksListFilterView::create(CGRectZero, categoryListManager_);
  // Stays hidden until a first page says that the list needs a filter.
  filterView_->setHidden(true);
  filterView_->setDelegate(selfAs<LXStoreWorksListViewController>());
  // The strip starts with the criteria read from the route; otherwise the first reload would copy
  // its defaults over the loader's. The category comes later through the handler, as it takes the
  // category tree to find it.
  const LXStoreWorksListCriteriaState& criteria = loader_->criteria();
  filterView_->setPromotionOnly(criteria.promotionOnly);
  filterView_->setPriceFilterCriteria(criteria.priceFilterCriteria);
  filterView_->setSortCriteria(criteria.sortCriteria);
  view()->addSubview(filterView_);
  Weak<LXStoreWorksListFilterView> filter = filterView_;
  loader_->setCategoryHandler([filter](const Ref<LXStoreCategory>& category) {
    if (auto view = filter.lock()) view->setCategory(category);
  });
}

void LXStoreWorksListViewController::fadeTabBar(double alpha, uint64_t curve) {
  if (zk_hidesTabBarWhenPresented(*this)) return;
  Ref<ZKTabBar> bar = zk_tabBar(*this);
  if (!bar) return;
  // Compares with epsilon rather than zero, so a vanishingly small alpha counts as hidden. If the
  // bar is already in the wanted state, no animation starts.
  const bool visible = bar->alpha() >= std::numeric_limits<double>::epsilon();
  if (visible == (alpha > 0)) return;
  UIView::animateWithDuration(kTabBarFadeDuration, 0, UIViewAnimationOptionBeginFromCurrentState | curve,
                              [bar, alpha] { bar->setAlpha(alpha); });
}

void LXStoreWorksListViewController::storeWorksListFilterViewWillShowPanel(LXStoreWorksListFilterView&) {
  // Only the first panel fades the bar. If a second one opens before the first closes, the count
  // goes 1, 2, 1 and the bar stays hidden.
  if (numberOfPresentedFilterPanels_++ == 0) fadeTabBar(0, UIViewAnimationOptionCurveEaseOut);
}

void LXStoreWorksListViewController::storeWorksListFilterViewWillHidePanel(LXStoreWorksListFilterView&) {
  // Keeps an unmatched hide from taking the count below zero.
  if (numberOfPresentedFilterPanels_ == 0) return;
  if (--numberOfPresentedFilterPanels_ == 0) fadeTabBar(1, UIViewAnimationOptionCurveEaseIn);
}

void LXStoreWorksListViewController::viewWillAppear(bool animated) {
  LXStoreThemedWebViewController::viewWillAppear(animated);
  // A panel may still be open from before the screen went away, when viewWillDisappear brought the
  // bar back; hide it again.
  if (numberOfPresentedFilterPanels_ != 0) fadeTabBar(0, UIViewAnimationOptionCurveEaseIn);
}

void LXStoreWorksListViewController::viewWillDisappear(bool animated) {
  LXStoreThemedWebViewController::viewWillDisappear(animated);
  // Leaves the counter untouched, so that viewWillAppear can tell whether panels are still open.
  fadeTabBar(1, UIViewAnimationOptionCurveEaseIn);
}

void LXStoreWorksListViewController::viewDidLayoutSubviews() {
  LXStoreThemedWebViewController::viewDidLayoutSubviews();
  // Layout can run before viewDidLoad has made the strip.
  if (!filterView_ || !webView()) return;
  // The strip and its panels hang from the bar; the list scrolls under both.
  const double barBottom = CGRectGetMaxY(titleBarSeparatorView()->frame());
  CGRect below = webView()->frame();
  // The height must be set before the origin, because it is worked out from the old bottom edge. A
  // web view at 0 with height 800 and a bar ending at 64 gives height 736; moving the origin first
  // would give 800 and reach past the bottom.
  below.size.height = std::max(0.0, CGRectGetMaxY(below) - barBottom);
  below.origin.y = barBottom;
  filterView_->setFrame(below);
  if (auto scrollView = webView()->scrollView()) {
    UIEdgeInsets insets = scrollView->contentInset();
    // The toolbar's frame is relative to the strip, which starts at the bar's bottom, so both are
    // added: 64 plus a toolbar ending at 44 insets the list by 108, or by 64 while the strip is
    // hidden.
    insets.top = (filterView_->isHidden() ? barBottom : barBottom + CGRectGetMaxY(filterView_->contentLayoutRect())) -
                 view()->bounds().origin.y;
    scrollView->setContentInset(insets);
  }
}

void LXStoreWorksListViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  LXStoreThemedWebViewController::lx_webViewDidReloadContentViews(webView);
  // The template finishes loading without any works in it, so the loading view stays until the
  // reload's completion dismisses it.
  webView.setDismissLoadingViewAutomatically(false);
  auto scrollView = webView.scrollView();
  if (!scrollView) return;
  // The scroll view keeps both handlers; a weak pointer stops them from keeping this controller
  // alive.
  Weak<LXStoreWorksListViewController> weakSelf = selfAs<LXStoreWorksListViewController>();
  addInfiniteScrollingWithActionHandler(*scrollView, [weakSelf] {
    if (auto self = weakSelf.lock()) self->_loadMoreData();
  });
  // Off until a first page reports that more works follow.
  setShowsInfiniteScrolling(*scrollView, false);
  lx_addPullToRefreshWithActionHandler(*scrollView, [weakSelf] {
    if (auto self = weakSelf.lock()) self->lx_pullToRefresh();
  });
}

void LXStoreWorksListViewController::lx_webViewWillReleaseResources(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) setShowsInfiniteScrolling(*scrollView, false);
}

std::string LXStoreWorksListViewController::globalsScript() const {
  const Value parameters = loader_->effectiveParameters();
  std::string script;
  // Each string travels inside a one-item array and is taken out by [0]. A "type" of "topic" sets
  // window.list_type from the JSON ["topic"], apart from the escaping. A parameter that is no
  // string sets nothing.
  for (const auto& [global, key] : {std::pair<const char*, const char*>{"list_type", "type"}, {"list_display", "display"}})
    if (parameters[key].isString())
      script += std::string("window.") + global + "=JSON.parse(" +
                worksListJSONArgument(Value::array({parameters[key]})) + ")[0];";
  // The route is built with the literal words works_id and works_title as its values, not with
  // those of a particular works.
  std::string worksURI =
      router()->uriWithRoute("/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
  script += "window.works_uri=JSON.parse(" + worksListJSONArgument(Value::array({Value(worksURI)})) + ")[0];";
  return script;
}

void LXStoreWorksListViewController::_reloadData() {
  auto webView = this->webView();
  if (!webView) return;
  // Loading a further page would start a new version in the loader and drop this reload, so
  // scrolling must not trigger one meanwhile.
  if (auto scrollView = webView->scrollView()) setShowsInfiniteScrolling(*scrollView, false);
  if (filterView_) {
    LXStoreWorksListCriteriaState criteria = filterView_->criteria();
    // A strip that has no category would otherwise erase the one the loader already holds.
    if (!criteria.category) criteria.category = loader_->criteria().category;
    loader_->setCriteria(criteria);
  }
  // A pull keeps the page under its spinning control and asks for the data
  // only: the works shown stay until new ones replace them, so a failed pull
  // says so and leaves the list as it was.
  const bool refreshing = refreshing_;
  // Cleared at once so that the next plain reload shows the loading view again; the completion
  // works with the local copy.
  refreshing_ = false;
  if (!refreshing) {
    webView->showLoadingView();
    webView->loadTemplateWithResource("works-list");
  }
  Weak<LXStoreWorksListViewController> weakSelf = selfAs<LXStoreWorksListViewController>();
  loader_->reloadData([weakSelf, refreshing](const std::optional<LXStoreWorksListLoader::FirstPage>& page) {
    auto self = weakSelf.lock();
    if (!self || !self->webView()) return;
    auto scrollView = self->webView()->scrollView();
    // Comes before the failure check, so the control stops spinning on either outcome.
    if (refreshing && scrollView)
      if (auto control = lx_refreshControl(*scrollView)) control->endRefreshing();
    if (!page) {
      if (!refreshing) {
        self->webView()->showErrorView();
        return;
      }
      self->showNetworkFailure();
      return;
    }
    // With no title from the loader the label keeps its present text.
    if (const auto& title = self->loader_->worksListTitle()) self->titleLabel()->setText(*title);
    if (self->filterView_) self->filterView_->setHidden(!page->needsFilter);
    const Value parameters = self->loader_->effectiveParameters();
    const std::string* type = parameters["type"].stringIf();
    const bool topic = type && *type == "topic";
    self->shareButton_->setHidden(!topic);
    self->searchButton()->setHidden(topic);
    self->categoryButton()->setHidden(topic);
    // Showing or hiding the strip changes the list's top inset, which viewDidLayoutSubviews
    // computes.
    self->view()->setNeedsLayout();
    // One script sets the globals and the theme before it renders, so the rendering functions find
    // them in place.
    self->evaluate(self->globalsScript() + lx_storePageThemeScript(self->dark()) + "renderListInfo(" +
                   worksListJSONArgument(page->info) + ");renderList(" +
                   worksListJSONArgument(page->works) + ");");
    if (auto scrollView = self->webView()->scrollView()) setShowsInfiniteScrolling(*scrollView, page->hasMore);
    self->webView()->dismissLoadingView();
  });
}

void LXStoreWorksListViewController::lx_pullToRefresh() {
  // Must be set before the call, which reads and clears it.
  refreshing_ = true;
  _reloadData();
}

void LXStoreWorksListViewController::_loadMoreData() {
  Weak<LXStoreWorksListViewController> weakSelf = selfAs<LXStoreWorksListViewController>();
  loader_->loadMoreData([weakSelf](const std::optional<Value>& works, bool hasMore) {
    auto self = weakSelf.lock();
    if (!self || !self->webView()) return;
    auto scrollView = self->webView()->scrollView();
    // Stops the spinner for success and failure alike. After a failure infinite scrolling stays
    // on, so scrolling on can ask for the same page again.
    if (scrollView)
      if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
    if (!works) {
      self->showNetworkFailure();
      return;
    }
    // The 'append' argument marks a further page; the first page's call goes without it.
    self->evaluate("renderList(" + worksListJSONArgument(*works) + ", 'append');");
    if (scrollView) setShowsInfiniteScrolling(*scrollView, hasMore);
  });
}

Ref<_LXStoreWorksListTopicActivityItemSource> LXStoreWorksListViewController::topicActivityItemSource() const {
  Value parameters = loader_->effectiveParameters();
  // Empty texts are skipped, so a title or description that came with the route is not overwritten
  // by nothing.
  if (const auto& title = loader_->worksListTitle(); title && !title->empty()) parameters.set("title", Value(*title));
  if (!loader_->worksListDescription().empty()) parameters.set("description", Value(loader_->worksListDescription()));
  return _LXStoreWorksListTopicActivityItemSource::initWithParameters(parameters);
}

void LXStoreWorksListViewController::_didClickShareButton() {
  auto item = topicActivityItemSource();
  if (!item || !isViewLoaded() || !shareButton_) return;
  Weak<LXStoreWorksListViewController> weak = selfAs<LXStoreWorksListViewController>();
  // The button's bounds are converted to this controller's view, the same view that is handed over
  // with the rectangle.
  LXShowShareSheet(item, themeStyle_, shareButton_->convertRectToView(shareButton_->bounds(), view().get()), view(),
                   *this, [weak](const Ref<UIViewController>& sheet) {
                     if (auto self = weak.lock()) self->presentViewController(sheet, true, nullptr);
                   });
}

void LXStoreWorksListViewController::installShareButton() {
  Weak<LXStoreWorksListViewController> weak = selfAs<LXStoreWorksListViewController>();
  shareButton_ = mountTitleBarButton(
      lx_storeBarButton(LXScreenButtonRole::Share, selfAs<UIResponder>(), "_didClickShareButton:withEvent:", [weak] {
        if (auto self = weak.lock()) self->_didClickShareButton();
      }));
  // Which of the bar's buttons the list wants is known once its parameters are applied.
  searchButton()->setHidden(true);
  categoryButton()->setHidden(true);
  shareButton_->setHidden(true);
  // Negative in the constraint below, because a trailing edge moves inwards with a negative
  // constant.
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  zk_activateConstraints(
      {zk_trailingAnchor(*shareButton_)->constraintEqualToAnchor(zk_trailingAnchor(*titleBarView()), -inset)});
}

void LXStoreWorksListViewController::_didClickCategoryButton() {
  // Passes the strip's current category, or nullopt if it has none or the view is not loaded yet.
  presentCategoryList(filterView_ && filterView_->category()
                          ? std::optional<uint64_t>(filterView_->category()->categoryID())
                          : std::nullopt);
}

QOR_END_IGNORING_GCC_BUG_105651
