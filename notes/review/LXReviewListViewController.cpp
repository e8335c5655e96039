/*
 * Drives a web page that lists reviews, feeding it JSON through script calls while native code
 * does the requests, paging and error handling. The route's parameters set works, title and style;
 * reloadData then loads the template, hands it its links and theme, and starts two requests, one
 * for the user's own review and one for the first page of the list. Whichever of the two renders
 * last takes the loading view away. A generation number, raised on each reload and captured by
 * both requests, lets late replies be dropped. Notifications about added and removed reviews patch
 * the page in place.
 */
#include "notes/review/LXReviewListViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKJSONSerialization.h"
#include "notes/LXNotesViewController.h"
#include "notes/review/LXReviewTexts.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "web/base/LXNumberValue.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXViewControllerStyle.h"

namespace {

// What a review card needs: the review's id for its link, who wrote it and what.
constexpr LXReplyField kReviewFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"author.name", LXReplyFieldKind::Text},
    {"content", LXReplyFieldKind::Text},
};

// The longest works title the bar shows whole.
constexpr uint64_t kReviewListPhoneTitleLength = 8;
// The ellipsis takes one character of the limit: a title of 30 characters shows its first 19 and
// "…" here, its first 7 and "…" on a phone.
constexpr uint64_t kReviewListPadTitleLength = 20;
// The router writes the host "modal" for this presenting type.
constexpr uint64_t kReviewListModalPresenting = 1;

bool reviewListIsPad() { return DeviceProfile::current().isPad(); }

}  // namespace

// Setup goes on after the constructor because startObserving, too, takes a weak reference to the
// screen, which needs a shared owner. A screen made by the constructor alone has neither dismiss
// item nor observers.
Ref<LXReviewListViewController> LXReviewListViewController::initWithNibName() {
  auto screen = std::make_shared<LXReviewListViewController>();
  // The dismiss button holds the screen weakly, so it is made once the screen is owned.
  screen->setLeftItem(LXBarViewControllerLeftItemPlainDismiss);
  if (reviewListIsPad()) {
    screen->setModalPresentationStyle(UIModalPresentationFormSheet);
    screen->setContainsStatusBar(false);
    screen->setBarHeight(screen->barHeight() + 2 * screen->barInsets().left);
  }
  screen->setWorksTitle("");
  screen->startObserving();
  return screen;
}

LXReviewListViewController::LXReviewListViewController() = default;

LXReviewListViewController::~LXReviewListViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// The handlers run script in the web view, so whatever thread posts a note, they run in a later
// turn of the main queue. The note's Ref is captured and keeps it alive until then; the screen is
// held weakly, so a note for a screen already gone is dropped.
void LXReviewListViewController::startObserving() {
  Weak<LXReviewListViewController> weak = selfAs<LXReviewListViewController>();
  auto onMain = [weak](void (LXReviewListViewController::*handler)(const Ref<NSNotification>&)) {
    return [weak, handler](const Ref<NSNotification>& note) {
      DispatchQueue::main()->async([weak, handler, note] {
        if (auto self = weak.lock()) (self.get()->*handler)(note);
      });
    };
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, onMain(&LXReviewListViewController::lx_didAddReview), LXTeleportDidAddReview);
  center->addObserver(this, onMain(&LXReviewListViewController::lx_didRemoveReview), LXTeleportDidRemoveReview);
}

// Null `params` gives works 0, style 0 and no title. The page is not touched here: reloadData
// reads the stored fields later.
void LXReviewListViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  Value first = params ? params->dictionaryByRemovingMultipleValues() : Value();
  auto find = [&](const char* key) { return first.isDictionary() ? first.find(key) : nullptr; };
  worksID_ = lx_notesRouteUnsigned(find("worksID")).value_or(0);
  const Value* title = find("title");
  setWorksTitle(title && title->stringIf() ? *title->stringIf() : std::string());
  std::optional<uint64_t> style = lx_notesRouteUnsigned(find("style"));
  set_lx_style(*this, style && *style == 1 ? 1 : 0);
  // Comes after worksID_ is set, because the request is made for that id and its reply is compared
  // with it.
  if (worksTitle_.empty()) lx_loadWorksInfo();
}

void LXReviewListViewController::setWorksTitle(const std::string& title) {
  // The whole title is kept because reloadData passes it on in the review link; the cut one goes
  // to the bar alone.
  worksTitle_ = title;
  if (title.empty()) return setBarTitle(lx_localizedString("All reviews"));
  std::string cut = lx_reviewCutTitle(title, reviewListIsPad() ? kReviewListPadTitleLength : kReviewListPhoneTitleLength);
  setBarTitle(lx_reviewLocalizedFormat("All reviews of <%@>", {cut}));
}

UIStatusBarStyle LXReviewListViewController::preferredStatusBarStyle() const {
  return lx_style(*this) == 1 ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

// A screen without a web view counts as failed, so replies that find no page to draw on are
// dropped like those behind an error view.
bool LXReviewListViewController::showsError() const { return !webView() || webView()->isShowingErrorView(); }

void LXReviewListViewController::evaluate(const std::string& script, std::function<void()> done) {
  // Recorded before the web view is looked at, so the list also holds scripts that no page ran.
  // Without a web view `done` is not called, and the flags it would set stay as they were.
  evaluatedScripts_.push_back(script);
  if (!webView()) return;
  if (!done) return webView()->eval(script);
  webView()->eval(script, [done](const std::optional<std::string>&) { done(); });
}

void LXReviewListViewController::reloadData() {
  auto webView = this->webView();
  if (!webView) return;
  webView->loadTemplateWithResource("review-list");
  Value detail = Value::dictionary({{"worksID", lx_numberValue(worksID_)}, {"style", lx_numberValue(lx_style(*this))}});
  if (!worksTitle_.empty()) detail.set("title", worksTitle_);
  std::string reviewURI = router()->uriWithRoute("/review/", detail, "qor", kReviewListModalPresenting);
  std::string addURI = router()->uriWithRoute(
      "/review/add/",
      Value::dictionary({{"worksID", lx_numberValue(worksID_)},
                         {"theme", lx_numberValue(lx_portModalViewControllerThemeStyleWithStyle(lx_style(*this)))}}),
      "qor", kReviewListModalPresenting);
  // Both URIs carry a title from outside: they go in as escaped string text.
  evaluate("window.review_uri = '" + stringAsJSONParameter(reviewURI + "&id=review_id") + "';window.add_review_uri = '" +
           stringAsJSONParameter(addURI) + "';" +
           (lx_style(*this) == 1 ? "window.theme = 'dark';" : "window.theme = 'light';"));
  // Flags and offset go back to their start before the requests below: the offset is sent with the
  // list request, and a flag left true would let the first render take the loading view away
  // without waiting for the second.
  flags_.myReviewLoaded = false;
  flags_.firstReviewPageLoaded = false;
  startOffsetOfReviews_ = 0;
  // An empty page would ask for the next reviews before the first arrived.
  if (auto scrollView = webView->scrollView())
    if (auto* more = infiniteScrollingView(*scrollView)) more->startAnimating();
  // Raised before the two loads, which capture it: their replies then match, while replies to
  // requests of an earlier reload carry a smaller number and are ignored.
  ++generation_;
  lx_loadMyReview();
  lx_loadReviewList();
}

// An empty array stands for a user without a review. The loading view waits for two renders: if
// the list's first page came earlier, this one dismisses it, otherwise the list's callback does.
void LXReviewListViewController::renderMyReview(const Value& reviews) {
  Ref<LXReviewListViewController> self = selfAs<LXReviewListViewController>();
  uint64_t generation = generation_;
  evaluate("renderMyReview('" + stringAsJSONParameter(hvk_JSONString(reviews).value_or("[]")) + "');",
           [self, generation] {
             // A reload may have started while the script ran; setting the flag then would count
             // the old page's render for the new one.
             if (generation != self->generation_) return;
             self->flags_.myReviewLoaded = true;
             if (self->flags_.firstReviewPageLoaded && self->webView()) self->webView()->dismissLoadingView();
           });
}

void LXReviewListViewController::lx_loadMyReview() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    if (webView()) webView()->showErrorView();
    return;
  }
  Ref<LXReviewListViewController> self = selfAs<LXReviewListViewController>();
  uint64_t generation = generation_;
  Teleport::getMyReviewWithWorksID(
      session, worksID_,
      [self, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (generation != self->generation_ || self->showsError()) return;
        // A single object becomes an array of one row, so that the row check and renderMyReview
        // get one form.
        Value reviews = reply.isArray() ? reply : Value::array({reply});
        if (!lx_checkReplyRows(reviews, kReviewFields, "Own review").whole()) {
          if (self->webView()) self->webView()->showErrorView();
          return;
        }
        self->renderMyReview(reviews);
      },
      [self, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>& response,
                         const Value&) {
        if (generation != self->generation_ || self->showsError()) return;
        // No own review is no failure: the page shows the link to write one.
        if (response && response->statusCode() == 404) return self->renderMyReview(Value::Array());
        if (self->webView()) self->webView()->showErrorView();
      });
}

void LXReviewListViewController::lx_loadReviewList() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    if (webView()) webView()->showErrorView();
    return;
  }
  Ref<LXReviewListViewController> self = selfAs<LXReviewListViewController>();
  uint64_t generation = generation_;
  // Ends the spinner and decides whether scrolling may ask for another page: no after a failure or
  // the last page. The scroll view is looked up afresh, since it may be gone by the time a reply
  // arrives.
  auto stopIndicator = [self](bool shows) {
    if (!self->webView()) return;
    auto scrollView = self->webView()->scrollView();
    if (!scrollView) return;
    if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
    setShowsInfiniteScrolling(*scrollView, shows);
  };
  Teleport::getReviewsWithWorksID(
      session, worksID_, startOffsetOfReviews_, 0, std::string("score"),
      [self, generation, stopIndicator](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                        const Value& reply) {
        // A stale reply leaves the spinner alone, since that now belongs to the newer load.
        if (generation != self->generation_ || self->showsError()) return;
        if (!lx_checkReplyRows(reply, kReviewFields, "Review").whole()) {
          if (self->webView()) self->webView()->showErrorView();
          return stopIndicator(false);
        }
        std::string json = hvk_JSONString(reply).value_or("[]");
        // Read before the offset grows: afterwards a first page with rows would pass for a later
        // one and be appended instead of rendered.
        bool first = self->startOffsetOfReviews_ == 0;
        self->startOffsetOfReviews_ += reply.count();
        uint64_t count = 0;
        if (response) zk_scanUnsignedIntegerValue(response->valueForHTTPHeaderField("X-Count"), &count);
        // With 45 reviews on the server and pages of 20, the offset goes 20, 40, 45 and `more` is
        // true, true, false. Without a response the count stays 0 and paging ends.
        bool more = count > self->startOffsetOfReviews_;
        // Paging resumes once the page holds the reviews, so that it measures them.
        if (!first)
          return self->evaluate("appendReviews('" + stringAsJSONParameter(json) + "');",
                                [stopIndicator, more] { stopIndicator(more); });
        self->evaluate("renderSections('" + stringAsJSONParameter(json) + "');",
                       [self, generation, stopIndicator, more] {
                         if (generation != self->generation_) return;
                         self->flags_.firstReviewPageLoaded = true;
                         if (self->flags_.myReviewLoaded && self->webView()) self->webView()->dismissLoadingView();
                         stopIndicator(more);
                       });
      },
      [self, generation, stopIndicator](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                        const Value&) {
        // Unlike the success path, this one does not ask showsError: the spinner has to stop even
        // when the other request's error is already on display.
        if (generation != self->generation_) return;
        if (self->webView()) self->webView()->showErrorView();
        stopIndicator(false);
      });
}

// Fetches the title when the route gave none. It is an extra: without a session or after a failure
// the bar keeps its general title and no error view appears.
void LXReviewListViewController::lx_loadWorksInfo() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return;
  Weak<LXReviewListViewController> weak = selfAs<LXReviewListViewController>();
  uint64_t worksID = worksID_;
  Teleport::getWorksProfileWithID(
      session, worksID, {"id", "title"},
      [weak, worksID](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        // A title for works the route has since replaced is not this screen's.
        if (!self || self->worksID_ != worksID || !self->worksTitle_.empty()) return;
        if (const std::string* title = reply["title"].stringIf()) self->setWorksTitle(*title);
      },
      nullptr);
}

void LXReviewListViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  LXWebViewController::lx_webViewDidReloadContentViews(webView);
  // Left to itself, the web view could take the loading view away before both the own review and
  // the first list page have rendered.
  webView.setDismissLoadingViewAutomatically(false);
  webView.defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXReviewListViewController>()));
  auto scrollView = webView.scrollView();
  if (!scrollView) return;
  Weak<LXReviewListViewController> weak = selfAs<LXReviewListViewController>();
  addInfiniteScrollingWithActionHandler(*scrollView, [weak] {
    if (auto self = weak.lock()) self->lx_loadReviewList();
  });
  if (auto* more = infiniteScrollingView(*scrollView); more && !flags_.firstReviewPageLoaded) more->startAnimating();
}

void LXReviewListViewController::webErrorViewDidSelectRefreshButton(LXWebErrorView&) {
  // Replies are dropped while the error shows, so it goes before the reload asks.
  if (webView()) webView()->dismissErrorView();
  reloadData();
}

void LXReviewListViewController::lx_webViewWillReleaseResources(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) setShowsInfiniteScrolling(*scrollView, false);
}

void LXReviewListViewController::lx_didAddReview(const Ref<NSNotification>& note) {
  const Value& info = note->userInfo();
  // A missing id compares unequal to any number, so a note without one is ignored too.
  if (lx_notesRouteUnsigned(info.find("worksID")) != worksID_) return;
  const Value* review = info.find("ReviewJSONObject");
  if (!review || review->isNull()) {
    // The note tells of a review without bringing it, so there is nothing to render and the page's
    // resources are released instead.
    if (webView()) webView()->releaseResources();
    return;
  }
  // The id goes into script as a number or not at all.
  std::optional<uint64_t> id = lx_notesRouteUnsigned(review->find("id"));
  if (!id) return;
  // Removal comes before rendering in one script, because both concern the same id: the other way
  // round, the removal could hit the row just drawn.
  evaluate("removeReview(" + std::to_string(*id) + "); renderMyReview('" +
           stringAsJSONParameter(hvk_JSONString(Value::array({*review})).value_or("[]")) + "');");
}

void LXReviewListViewController::lx_didRemoveReview(const Ref<NSNotification>& note) {
  const Value& info = note->userInfo();
  if (lx_notesRouteUnsigned(info.find("worksID")) != worksID_) return;
  std::optional<uint64_t> id = lx_notesRouteUnsigned(info.find("reviewID"));
  if (!id) return;
  // The page gets the same empty array after a 404, the state of a user without a review.
  evaluate("removeReview(" + std::to_string(*id) + "); renderMyReview('[]');");
}

bool LXReviewListViewController::promptAndOpenURL(const Ref<NSURL>& url) {
  if (!url) return false;
  return zk_promptAndOpenURL(*UIApplication::sharedApplication(), url->absoluteString(), selfAs<UIViewController>());
}
