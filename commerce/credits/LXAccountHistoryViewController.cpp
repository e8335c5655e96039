/*
 * Shows one of the two histories by rendering server pages into a web template. Once the template
 * is loaded, the first page is asked for; reaching the end of the list asks for the next one, and
 * a pull starts over. Both requests share the offset, limit, total and version in pagination_. A
 * version number taken at the start of a request decides whether its reply still counts, so the
 * request started last is the one that changes the list. A page is checked record by record before
 * it is drawn.
 */
#include "commerce/credits/LXAccountHistoryViewController.h"

#include <span>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXRefreshControl.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

constexpr uint64_t kHistoryPageSize = 20;
constexpr uint64_t kHistoryPadPageSize = 40;

// What a record needs to be drawn: its id, the amount and the day, and a
// purchase's title; amounts are whole cents, never their text.
constexpr LXReplyField kTopupFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"amount", LXReplyFieldKind::Integer},
    {"create_time", LXReplyFieldKind::Text},
};
constexpr LXReplyField kPurchaseFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"title", LXReplyFieldKind::Text},
    {"price", LXReplyFieldKind::Integer},
    {"create_time", LXReplyFieldKind::Text},
};

// What sets the two histories apart: template, server path, title key and the fields a record must
// have. The rest of the screen's code is the same for both kinds.
struct LXAccountHistoryLook {
  const char* templateName;
  const char* serverPath;
  const char* titleKey;
  std::span<const LXReplyField> fields;
};

// The kind itself is the index into the table, so the rows have to stay in the order of the kind
// constants: 0 picks the deposits, 1 the purchases. A kind of 2 or more ends in ZKFatal before the
// table is read.
const LXAccountHistoryLook& historyLook(LXAccountHistoryKind kind) {
  static const LXAccountHistoryLook looks[] = {
      {"deposit-history", "credit/deposits",
       "LXAccountHistoryViewController.titleLabel.text[accountHistoryKind=.Topup]", kTopupFields},
      {"purchase-history", "purchases", "LXAccountHistoryViewController.titleLabel.text[accountHistoryKind=.Purchase]",
       kPurchaseFields},
  };
  if (kind > LXAccountHistoryKindPurchase)
    ZKFatal("Unrecognized account history kind %lu.", static_cast<unsigned long>(kind));
  return looks[kind];
}

}  // namespace

Ref<LXAccountHistoryViewController> LXAccountHistoryViewController::initWithAccountHistoryKind(
    LXAccountHistoryKind kind) {
  return std::make_shared<LXAccountHistoryViewController>(kind);
}

// The base class is built before kind_ is set, so the look is found from the parameter here and
// not from the member.
LXAccountHistoryViewController::LXAccountHistoryViewController(LXAccountHistoryKind kind)
    : LXTemplateScreen({kClassName, historyLook(kind).titleKey, "LXAccountHistoryViewController.refreshButton.title",
                        LXScreenButtonRole::Pop, "account_history_view_controller", historyLook(kind).templateName,
                        true}),
      kind_(kind) {}

const char* LXAccountHistoryViewController::serverPath() const { return historyLook(kind_).serverPath; }

void LXAccountHistoryViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  // The scroll view keeps these handlers. They hold the screen weakly, because a strong reference
  // would let the screen and its own scroll view keep each other alive.
  Weak<LXAccountHistoryViewController> weak = weakSelfAs<LXAccountHistoryViewController>();
  if (UIScrollView* scroll = webView()->scrollView().get()) {
    lx_addPullToRefreshWithActionHandler(*scroll, [weak] {
      if (auto self = weak.lock()) self->_reloadData();
    });
    addInfiniteScrollingWithActionHandler(*scroll, [weak] {
      if (auto self = weak.lock()) self->_loadMoreData();
    });
  }
  // Nothing is loaded yet, so there is no end of the list to reach; a good first page decides
  // whether the row appears.
  setShowsInfiniteScrolling(false);
  startLoading(false);
}

void LXAccountHistoryViewController::loadFirstStep() { loadTemplate(); }

void LXAccountHistoryViewController::templateDidLoad() { _reloadData(); }

bool LXAccountHistoryViewController::showsInfiniteScrolling() const {
  UIScrollView* scroll = webView() ? webView()->scrollView().get() : nullptr;
  return scroll && ::showsInfiniteScrolling(*scroll);
}

void LXAccountHistoryViewController::setShowsInfiniteScrolling(bool shows) {
  if (UIScrollView* scroll = webView() ? webView()->scrollView().get() : nullptr)
    ::setShowsInfiniteScrolling(*scroll, shows);
}

void LXAccountHistoryViewController::stopInfiniteScrollingAnimation() {
  if (UIScrollView* scroll = webView() ? webView()->scrollView().get() : nullptr)
    if (UIInfiniteScrollingView* more = infiniteScrollingView(*scroll)) more->stopAnimating();
}

// A response without the header, or with text that is no unsigned number, leaves the total as it
// was. After a reload that is UINT64_MAX, so the list then counts as having more to come.
void LXAccountHistoryViewController::readTotal(const Ref<NSHTTPURLResponse>& response) {
  if (!response) return;
  const auto& headers = response->allHeaderFields();
  auto found = headers.find("X-Count");
  uint64_t total = 0;
  if (found != headers.end() && zk_scanUnsignedIntegerValue(found->second, &total)) pagination_.total = total;
}

void LXAccountHistoryViewController::_reloadData() {
  if (!webView()) return;
  stopInfiniteScrollingAnimation();
  setShowsInfiniteScrolling(false);
  pagination_.start = 0;
  pagination_.limit = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad ? kHistoryPadPageSize : kHistoryPageSize;
  pagination_.total = UINT64_MAX;
  // Raising the version makes replies to earlier requests stale, both an older reload and a
  // further page still on its way. Their handlers compare the number they captured with the
  // current one and drop out.
  const uint64_t version = ++pagination_.version;
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session) return reloadDidFail();
  Weak<LXAccountHistoryViewController> weak = weakSelfAs<LXAccountHistoryViewController>();
  session->GET(
      serverPath(), Value::dictionary({{"start", 0}, {"limit", static_cast<unsigned long long>(pagination_.limit)}}),
      [weak, version](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        if (self && self->pagination_.version == version) self->reloadDidSucceed(reply, response);
      },
      [weak, version](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (self && self->pagination_.version == version) self->reloadDidFail();
      });
}

void LXAccountHistoryViewController::reloadDidSucceed(const Value& reply, const Ref<NSHTTPURLResponse>& response) {
  // A page with a record the page could not draw is no page at all.
  if (!lx_checkReplyRows(reply, historyLook(kind_).fields, "Record").whole()) return reloadDidFail();
  // The offset moves by the records received, not by the limit, so a page of 18 records asked for
  // with limit 20 makes the next request start at 18.
  pagination_.start += reply.count();
  readTotal(response);
  evaluate(pageCall("renderSections", reply));
  UIScrollView* scroll = webView()->scrollView().get();
  // A first load is shown by the activity view and a pull by the refresh control, so just the one
  // that is running is ended.
  if (showsActivityIndicatorView())
    setShowsActivityIndicatorView(false, true);
  else if (scroll && lx_isRefreshing(*scroll))
    lx_refreshControl(*scroll)->endRefreshing();
  // With 45 records and pages of 20 the offset goes 20, 40, 45. The row stays for the first two
  // and goes at 45, as 45 is not below the total.
  setShowsInfiniteScrolling(pagination_.start < pagination_.total);
}

// With the activity view still up there is no list to keep, so the error view takes the screen.
// After a failed pull the old list stays and a short message tells of the failure.
void LXAccountHistoryViewController::reloadDidFail() {
  if (showsActivityIndicatorView()) return setShowsErrorView(true, true);
  if (UIScrollView* scroll = webView()->scrollView().get(); scroll && lx_isRefreshing(*scroll))
    lx_refreshControl(*scroll)->endRefreshing();
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), themeStyle());
}

void LXAccountHistoryViewController::_loadMoreData() {
  if (!webView()) return;
  const uint64_t version = ++pagination_.version;
  Weak<LXAccountHistoryViewController> weak = weakSelfAs<LXAccountHistoryViewController>();
  // The offset is left alone here, so the next attempt asks for the same page again.
  auto failed = [](LXAccountHistoryViewController& self) {
    self.stopInfiniteScrollingAnimation();
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self.themeStyle());
  };
  const Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session) return failed(*this);
  session->GET(
      serverPath(),
      Value::dictionary({{"start", static_cast<unsigned long long>(pagination_.start)},
                         {"limit", static_cast<unsigned long long>(pagination_.limit)}}),
      [weak, version, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        // A pull or a later page answers for the screen now.
        if (!self || self->pagination_.version != version) return;
        if (!lx_checkReplyRows(reply, historyLook(self->kind_).fields, "Record").whole()) return failed(*self);
        self->pagination_.start += reply.count();
        self->readTotal(response);
        self->evaluate(pageCall("renderSections", reply, "append"));
        self->stopInfiniteScrollingAnimation();
        self->setShowsInfiniteScrolling(self->pagination_.start < self->pagination_.total);
      },
      [weak, version, failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (self && self->pagination_.version == version) failed(*self);
      });
}
