#include "store/categories/LXStoreCategoryIndexViewController.h"

#include <algorithm>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXScreenTracking.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXRefreshControl.h"
#include "store/categories/LXStoreBarButtons.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXPageKeyboard.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr const char* kRefreshButtonTitleKey = "LXStoreCategoryIndexViewController.refreshButton.title";

// The page's error view fills the page; the error content sits in its middle.
class CentringView : public UIView {
 public:
  static Ref<CentringView> create(const Ref<UIView>& content) {
    auto view = std::make_shared<CentringView>();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(content);
    NSLayoutConstraint::activateConstraints({
        content->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor()),
        content->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor()),
    });
    return view;
  }
  std::string className() const override { return "_LXStoreCategoryIndexViewController_ErrorView"; }
};

std::string categoryIndexJSONArgument(const Value& value) {
  return "'" + stringAsJSONParameter(hvk_JSONString(value).value_or("null")) + "'";
}

}  // namespace

Ref<LXStoreCategoryIndexViewController> LXStoreCategoryIndexViewController::initWithCategoryID(uint64_t categoryID) {
  auto screen = std::make_shared<LXStoreCategoryIndexViewController>(categoryID);
  lx_updateTrackingInfo(*screen, Value::dictionary({{"id", Value(static_cast<unsigned long long>(categoryID))}}));
  return screen;
}

LXStoreCategoryIndexViewController::LXStoreCategoryIndexViewController(uint64_t categoryID) : categoryID_(categoryID) {
  pagination_.limit = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad ? 10 : 5;
}

void LXStoreCategoryIndexViewController::viewDidLoad() {
  LXStoreThemedWebViewController::viewDidLoad();
  zk_setHidesTabBarWhenPresented(*this, false);
  // Its title comes with the first slice; until then the bar shows none.
  installTitleBar();
  pageErrorView_ = LXScreenErrorView::create(kRefreshButtonTitleKey);
  Weak<LXStoreCategoryIndexViewController> weak = selfAs<LXStoreCategoryIndexViewController>();
  pageErrorView_->refreshButton()->addTarget(pageErrorView_, "_didClickRefreshButton:withEvent:",
                                             UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                               if (auto self = weak.lock()) self->_reloadData();
                                             });
  webView()->setErrorView(CentringView::create(pageErrorView_));
}

void LXStoreCategoryIndexViewController::viewDidLayoutSubviews() {
  LXStoreThemedWebViewController::viewDidLayoutSubviews();
  auto webView = this->webView();
  Ref<UIView> holder = webView ? webView->superview() : nullptr;
  if (!holder || CGRectIsNull(keyboardFrame_)) return;
  const CGRect keyboard = holder->convertRectFromView(keyboardFrame_, view().get());
  CGRect frame = webView->frame();
  frame.size.height = std::max(0.0, std::min(CGRectGetMaxY(frame), CGRectGetMinY(keyboard)) - frame.origin.y);
  webView->setFrame(frame);
}

void LXStoreCategoryIndexViewController::zk_keyboardWillChangeToFrame(CGRect frame,
                                                                      const ZKKeyboardAnimateHandler& animate) {
  keyboardFrame_ = frame;
  LXLayOutWithKeyboard(*this, animate);
}

void LXStoreCategoryIndexViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  LXStoreThemedWebViewController::lx_webViewDidReloadContentViews(webView);
  webView.setDismissLoadingViewAutomatically(false);
  auto scrollView = webView.scrollView();
  if (!scrollView) return;
  Weak<LXStoreCategoryIndexViewController> weak = selfAs<LXStoreCategoryIndexViewController>();
  addInfiniteScrollingWithActionHandler(*scrollView, [weak] {
    if (auto self = weak.lock()) self->_loadMoreData();
  });
  setShowsInfiniteScrolling(*scrollView, false);
  lx_addPullToRefreshWithActionHandler(*scrollView, [weak] {
    if (auto self = weak.lock()) self->lx_pullToRefresh();
  });
}

void LXStoreCategoryIndexViewController::lx_webViewDidShowContentView(LXWebView& webView) {
  LXStoreThemedWebViewController::lx_webViewDidShowContentView(webView);
  if (firstSliceFailed_) webView.showErrorView();
}

void LXStoreCategoryIndexViewController::lx_webViewWillReleaseResources(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) setShowsInfiniteScrolling(*scrollView, false);
}

bool LXStoreCategoryIndexViewController::readSlice(const Value& reply, uint64_t* total, const Value** sections) {
  if (!reply.isDictionary()) return false;
  const Value* list = reply.find("widget_list");
  if (!list || !list->isArray() || !zk_scanUnsignedIntegerValue(reply, total, "total")) return false;
  *sections = list;
  return true;
}

void LXStoreCategoryIndexViewController::_reloadData() {
  auto webView = this->webView();
  if (!webView) return;
  auto scrollView = webView->scrollView();
  if (scrollView) {
    if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
    setShowsInfiniteScrolling(*scrollView, false);
  }
  const bool refreshing = refreshing_;
  refreshing_ = false;
  // A new load takes the error view away, whatever state the page was left in.
  firstSliceFailed_ = false;
  if (webView->isShowingErrorView()) webView->dismissErrorView();
  if (!refreshing) webView->showLoadingView();
  webView->loadTemplateWithResource("category-index");
  pagination_.start = 0;
  pagination_.total = ~uint64_t{0};
  const uint64_t version = ++pagination_.version;
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return didFailSlice(true);
  Weak<LXStoreCategoryIndexViewController> weak = selfAs<LXStoreCategoryIndexViewController>();
  Teleport::loadStoreCategoryIndexWithID(
      session, categoryID_, 0, pagination_.limit,
      [weak, version, refreshing](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version || !self->webView()) return;
        uint64_t total = 0;
        const Value* sections = nullptr;
        if (!readSlice(reply, &total, &sections)) return self->didFailSlice(!refreshing);
        self->pagination_.total = total;
        self->pagination_.start += sections->count();
        const Value* title = reply.find("title");
        self->titleLabel()->setText(title && title->isString() ? title->string() : "");
        std::string worksURI = self->router()->uriWithRoute(
            "/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
        self->evaluate("window.works_uri=JSON.parse(" + categoryIndexJSONArgument(Value::array({Value(worksURI)})) +
                       ")[0];" + lx_storePageThemeScript(self->dark()) + "renderSections(" +
                       categoryIndexJSONArgument(*sections) + ");");
        self->evaluate("document.documentElement.offsetHeight");
        auto scrollView = self->webView()->scrollView();
        if (refreshing) {
          if (auto control = scrollView ? lx_refreshControl(*scrollView) : nullptr) control->endRefreshing();
        }
        self->webView()->dismissLoadingView();
        if (scrollView) setShowsInfiniteScrolling(*scrollView, self->pagination_.start < self->pagination_.total);
      },
      [weak, version, refreshing](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                  const Value&) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        self->didFailSlice(!refreshing);
      });
}

void LXStoreCategoryIndexViewController::lx_pullToRefresh() {
  refreshing_ = true;
  _reloadData();
}

void LXStoreCategoryIndexViewController::_loadMoreData() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session || !webView()) return;
  const uint64_t version = ++pagination_.version;
  Weak<LXStoreCategoryIndexViewController> weak = selfAs<LXStoreCategoryIndexViewController>();
  auto stopMore = [](LXStoreCategoryIndexViewController& self) {
    if (auto scrollView = self.webView() ? self.webView()->scrollView() : nullptr)
      if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
  };
  Teleport::loadStoreCategoryIndexWithID(
      session, categoryID_, pagination_.start, pagination_.limit,
      [weak, version, stopMore](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version || !self->webView()) return;
        uint64_t total = 0;
        const Value* sections = nullptr;
        if (!readSlice(reply, &total, &sections)) return self->didFailSlice(false);
        self->pagination_.total = total;
        self->pagination_.start += sections->count();
        self->evaluate("renderSections(" + categoryIndexJSONArgument(*sections) + ");");
        self->evaluate("document.documentElement.offsetHeight");
        stopMore(*self);
        if (auto scrollView = self->webView()->scrollView())
          setShowsInfiniteScrolling(*scrollView, self->pagination_.start < self->pagination_.total);
      },
      [weak, version](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        self->didFailSlice(false);
      });
}

void LXStoreCategoryIndexViewController::didFailSlice(bool first) {
  auto webView = this->webView();
  if (!webView) return;
  if (first) {
    firstSliceFailed_ = true;
    webView->showErrorView();
    return;
  }
  if (auto scrollView = webView->scrollView()) {
    if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
    if (lx_isRefreshing(*scrollView))
      if (auto control = lx_refreshControl(*scrollView)) control->endRefreshing();
  }
  showNetworkFailure();
}

void LXStoreCategoryIndexViewController::_didClickCategoryButton() { presentCategoryList(categoryID_); }

QOR_END_IGNORING_GCC_BUG_105651
