/*
 * Shows one review and its comments in a web template and keeps native state and page in step by
 * running scripts in it. A load sets the page's globals, fetches the review, renders it once a
 * works title is known or given up on, then pages comments by offset. Taps in the page come back
 * as action URLs that are dispatched by path, while app notifications push edited reviews and new
 * comments in. A generation number, raised by each reload, marks replies of earlier loads so that
 * the loading callbacks drop them.
 */
#include "notes/review/LXReviewDetailViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKFoundationAdditions.h"
#include "net/shared/HVKJSONSerialization.h"
#include "notes/LXNotesViewController.h"
#include "notes/review/LXReviewDetailActivityItemSource.h"
#include "notes/review/LXWriteReviewViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIView.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/LXShareSheet.h"
#include "web/base/LXNumberValue.h"
#include "web/browser/LXPublisherPageRequest.h"

namespace {

// Width and height of the button; half of it is the corner radius, which makes the button a
// circle.
constexpr double kReviewReplyButtonLength = 40;
// The button stands 3 points lower than its width would place it.
constexpr double kReviewReplyButtonBottomOffset = 37;
constexpr double kReviewReplyButtonSmallPhoneMargin = 13;
constexpr double kReviewReplyButtonMargin = 15;
// Every in-page action address handed to the template is built with this host.
constexpr const char* kReviewActionHost = "web_action";
// Serves as the localization key, and is recorded untranslated in hudMessages_.
constexpr const char* kReviewNetworkFailure = "Network failure";

// 13 points on the 3.5- and 4-inch phones, 15 on every larger screen.
double reviewReplyButtonMargin() {
  const DeviceProfile& device = DeviceProfile::current();
  return !device.isPad() && device.screenHeight < 600 ? kReviewReplyButtonSmallPhoneMargin : kReviewReplyButtonMargin;
}

// A JSON object or array as page-call text, escaped for a single-quoted argument.
std::string reviewPageArgument(const Value& json) {
  // If serialization fails the argument is the text null, so the script still has something to
  // parse. A bare string is wrapped by its caller in a one-element array and unwrapped with [0] in
  // the script: the title Emma travels as ["Emma"].
  return stringAsJSONParameter(hvk_JSONString(json).value_or("null"));
}

}  // namespace

// Screens should be made here and not with the bare constructor, which sets no left item, no
// tablet presentation and no observers.
Ref<LXReviewDetailViewController> LXReviewDetailViewController::initWithNibName() {
  auto screen = std::make_shared<LXReviewDetailViewController>();
  screen->setLeftItem(LXBarViewControllerLeftItemPlainDismiss);
  if (DeviceProfile::current().isPad()) {
    screen->setModalPresentationStyle(UIModalPresentationFormSheet);
    screen->setContainsStatusBar(false);
  }
  // Observing starts after make_shared has finished because it needs a weak reference to the
  // screen, which does not exist while the constructor runs.
  screen->startObserving();
  return screen;
}

LXReviewDetailViewController::LXReviewDetailViewController() = default;

LXReviewDetailViewController::~LXReviewDetailViewController() {
  // The center knows the observers by this raw pointer, so both registrations are dropped before
  // the object goes.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LXReviewDetailViewController::startObserving() {
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  // Wraps a member function as an observer that hops to the main queue, since the handlers touch
  // the web view. The screen is held weakly and locked only when the queued block runs, so a
  // notification that arrives as the screen goes away does nothing. The note itself is captured by
  // reference count and outlives the post.
  auto onMain = [weak](void (LXReviewDetailViewController::*handler)(const Ref<NSNotification>&)) {
    return [weak, handler](const Ref<NSNotification>& note) {
      DispatchQueue::main()->async([weak, handler, note] {
        if (auto self = weak.lock()) (self.get()->*handler)(note);
      });
    };
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, onMain(&LXReviewDetailViewController::lx_didAddReview), LXTeleportDidAddReview);
  center->addObserver(this, onMain(&LXReviewDetailViewController::lx_didAddComment), LXTeleportDidAddReviewComment);
}

// Reads the route's values into the fields that reloadData later uses. A missing or unreadable
// number becomes 0, which lx_openProfile takes as no works at all.
void LXReviewDetailViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  Value first = params ? params->dictionaryByRemovingMultipleValues() : Value();
  auto find = [&](const char* key) { return first.isDictionary() ? first.find(key) : nullptr; };
  reviewID_ = lx_notesRouteUnsigned(find("id")).value_or(0);
  worksID_ = lx_notesRouteUnsigned(find("worksID")).value_or(0);
  const Value* title = find("title");
  // An empty title is a state of its own: it makes lx_reloadReview hold the rendering back until
  // the works profile has answered.
  worksTitle_ = title && title->stringIf() ? *title->stringIf() : std::string();
  std::optional<uint64_t> style = lx_notesRouteUnsigned(find("style"));
  // Only the value 1 selects the dark look; 0, 2 or no style at all give the light one.
  set_lx_style(*this, style && *style == 1 ? 1 : 0);
}

UIStatusBarStyle LXReviewDetailViewController::preferredStatusBarStyle() const {
  return lx_style(*this) == 1 ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXReviewDetailViewController::loadView() {
  LXWebViewController::loadView();
  // The button's visibility has two independent switches. The hidden flag is cleared when a review
  // with text arrives, and alpha follows the web view's loading and content views; the button
  // shows only when both allow it.
  replyButton_ = LXReviewReplyButton::create();
  // Without the mask the square background image would cover the rounded corners.
  replyButton_->layer()->setMasksToBounds(true);
  replyButton_->layer()->setCornerRadius(kReviewReplyButtonLength / 2);
  replyButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_blueColor()), UIControlStateNormal);
  if (auto icon = UIImage::imageNamed("ic_reply"))
    replyButton_->setIcon(icon->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  replyButton_->setIconInsets({2, 0, 0, 0});
  replyButton_->setIconMode(LXIconButtonIconModeCentered);
  replyButton_->setIconColor(zk_whiteColor());
  // An icon alone names nothing: scripts and assistive tools find it by this.
  UIAccessibilitySetLabel(*replyButton_, lx_localizedString("Reply"));
  // The screen owns the button and the button owns this closure, so a strong reference here would
  // keep both alive for good.
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  replyButton_->addTarget(replyButton_, "lx_reply", UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) self->lx_reply();
  });
  replyButton_->setHidden(true);
  replyButton_->setAlpha(0);
  view()->addSubview(replyButton_);
}

void LXReviewDetailViewController::viewDidLoad() {
  LXWebViewController::viewDidLoad();
  setBarTitle(lx_localizedString("review-detail-view-controller.title-label.text"));
  const double length = lx_currentLayoutConstants().buttonLengthLarge();
  shareButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  if (Ref<UIImage> image = UIImage::imageNamed("ic_share"))
    shareButton_->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
  shareButton_->setTintColor(zk_blueColor());
  shareButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentRight);
  shareButton_->setFrame({{0, 0}, {length, length}});
  UIAccessibilitySetLabel(*shareButton_, "Share");
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  shareButton_->addTarget(shareButton_, "_didClickShareButton:", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            auto self = weak.lock();
                            // A tap can come when the button is out of the view tree or the web
                            // view is gone; there is then nothing to convert the frame from or to.
                            if (!self || !self->shareButton_->superview() || !self->webView()) return;
                            // The page's frames are in its scroll view's coordinates: the button's too.
                            auto scrollView = self->webView()->scrollView();
                            const UIView* target = scrollView ? static_cast<const UIView*>(scrollView.get())
                                                              : self->webView().get();
                            // lx_shareWithButonFrame expects scroll view coordinates, as the
                            // page's own rect has, so both ways of sharing go through one
                            // conversion there.
                            self->lx_shareWithButonFrame(self->shareButton_->superview()->convertRectToView(
                                self->shareButton_->frame(), target));
                          });
  setRightItemView(shareButton_);
}

void LXReviewDetailViewController::viewDidLayoutSubviews() {
  LXWebViewController::viewDidLayoutSubviews();
  // The button is null until loadView has made it, and the base class may lay out before that.
  if (!replyButton_) return;
  const CGSize size = view()->bounds().size;
  const double margin = reviewReplyButtonMargin();
  // Worked example for a 375 by 667 view with a margin of 15: x is 375 - 40 - 15 = 320 and y is
  // 667 - 37 - 15 = 615. The button is 40 high, so it ends at 655, 12 points above the bottom
  // edge.
  replyButton_->setFrame({size.width - kReviewReplyButtonLength - margin,
                          size.height - kReviewReplyButtonBottomOffset - margin, kReviewReplyButtonLength,
                          kReviewReplyButtonLength});
}

void LXReviewDetailViewController::updateAppearance() {
  LXWebViewController::updateAppearance();
  updateWebViewBackgroundColor();
}

// Runs on every appearance change and every scroll step. The dark look has one fixed color; in the
// light look the color depends on whether the content is pulled down past its top.
void LXReviewDetailViewController::updateWebViewBackgroundColor() {
  auto webView = this->webView();
  if (!webView) return;
  if (lx_style(*this) == 1) return webView->setBackgroundColor(zk_darkBackgroundColor());
  auto scrollView = webView->scrollView();
  // The vertical offset is negative only while the page is dragged below its top edge, for
  // instance -30 in a pull; at 0 or more the ordinary light background applies.
  bool pulledDown = scrollView && scrollView->contentOffset().y < 0;
  webView->setBackgroundColor(pulledDown ? zk_whiteColor() : zk_lightBackgroundColor());
}

// A missing web view counts as an error too, so a caller that has passed this check may use
// webView() directly, as the review reply does.
bool LXReviewDetailViewController::showsError() const { return !webView() || webView()->isShowingErrorView(); }

// Records the script even when no web view is there to run it. In that case `done` is not called
// either, so steps chained on it, such as the first comment page, do not happen.
void LXReviewDetailViewController::evaluate(const std::string& script, std::function<void()> done) {
  evaluatedScripts_.push_back(script);
  if (!webView()) return;
  if (!done) return webView()->eval(script);
  webView()->eval(script, [done](const std::optional<std::string>&) { done(); });
}

void LXReviewDetailViewController::showError(const std::string& status) {
  hudMessages_.push_back("error: " + status);
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(status),
                                           lx_style(*this) == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
}

// Starts the whole load over. The template comes first, then the globals its scripts read, then
// the counters are reset, and only then is the review requested, so that the request captures the
// new generation.
void LXReviewDetailViewController::reloadData() {
  auto webView = this->webView();
  if (!webView) return;
  webView->loadTemplateWithResource("review-view");
  // Builds the address the page opens for one action and escapes it for the single-quoted script
  // text below. The route must match a path tested in handleWebViewActionWithURL, and the
  // parameter keys must match those read there.
  auto action = [&](const char* route, Value params = Value()) {
    return stringAsJSONParameter(router()->uriWithRoute(route, params, "qor", kReviewActionHost));
  };
  std::string script = "window.myid='" + std::to_string(LXAppContext::sharedContext()->userID()) + "';" +
                       "window.vote_uri='" + action("/vote", Value::dictionary({{"is_useful", ""}})) + "';" +
                       "window.unvote_uri='" + action("/unvote") + "';" + "window.profile_uri='" +
                       action("/profile") + "';" + "window.share_uri='" +
                       action("/share", Value::dictionary({{"rect", ""}})) + "';" + "window.edit_uri='" +
                       action("/edit") + "';" + "window.delete_uri='" + action("/delete") + "';" +
                       "window.delete_comment_uri='" + action("/delete_comment", Value::dictionary({{"id", ""}})) +
                       "';" + (lx_style(*this) == 1 ? "window.theme='dark';" : "window.theme='light';");
  // The title is the route's text: it goes in as a JSON string, never as script.
  if (!worksTitle_.empty())
    script += "window.works_name=JSON.parse('" + reviewPageArgument(Value::array({worksTitle_})) + "')[0];";
  // worksTitle_ survives a reload, so a title learned from the first load is sent here the next
  // time and the review no longer waits for the profile.
  evaluate(script);
  // The fresh page holds no comments, so paging begins again at the first one.
  startOffsetOfComment_ = 0;
  // A render left waiting by the previous load would be drawn from the old reply, so it is
  // dropped.
  pendingRenderBlock_ = nullptr;
  // Replies compare the number they captured with this one: after a reload raises it from 1 to 2,
  // an answer requested under 1 is ignored.
  ++generation_;
  lx_reloadReview();
}

// Ends the current paging spinner and decides through `shows` whether scrolling to the end may ask
// for another page.
void LXReviewDetailViewController::stopCommentIndicator(bool shows) {
  if (!webView()) return;
  auto scrollView = webView()->scrollView();
  if (!scrollView) return;
  if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
  setShowsInfiniteScrolling(*scrollView, shows);
}

// Fetches the review, then sets off rendering and the works request. The first comment page is
// asked for from the render script's completion, so comments are not added before the sections
// they belong to.
void LXReviewDetailViewController::lx_reloadReview() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    if (webView()) webView()->showErrorView();
    return;
  }
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  uint64_t generation = generation_;
  Teleport::getReview(
      session, reviewID_,
      [weak, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        // An error view already on screen stays there; a late success must not render behind it.
        if (!self || generation != self->generation_ || self->showsError()) return;
        if (!reply.isDictionary()) {
          self->webView()->showErrorView();
          return;
        }
        self->review_ = reply;
        // The server's works number replaces the route's, and has to do so before lx_loadWorksInfo
        // below uses it.
        if (auto worksID = lx_notesRouteUnsigned(reply.find("works_id"))) self->worksID_ = *worksID;
        const std::string* content = reply["content"].stringIf();
        // A review with stars but no text offers no reply button.
        if (self->replyButton_) self->replyButton_->setHidden(!content || content->empty());
        // The reply is captured by value because this closure may wait in pendingRenderBlock_
        // until the works profile answers. The screen is held weakly, as it would otherwise own a
        // closure that owns it.
        auto render = [weak, generation, reply] {
          auto self = weak.lock();
          if (!self || generation != self->generation_) return;
          self->evaluate("renderSections('" + reviewPageArgument(reply) + "');", [weak, generation, reply] {
            auto self = weak.lock();
            if (!self || generation != self->generation_ || !self->webView()) return;
            // The loading view is dismissed by hand, since lx_webViewDidReloadContentViews turned
            // the automatic dismissal off; this way it covers the page until the review is drawn.
            self->webView()->dismissLoadingView();
            // A missing or unreadable count is taken as 0: no comments are requested and paging
            // stays off.
            if (lx_notesRouteUnsigned(reply.find("comment_count")).value_or(0) == 0) {
              self->stopCommentIndicator(false);
              return;
            }
            if (auto scrollView = self->webView()->scrollView()) {
              setShowsInfiniteScrolling(*scrollView, true);
              if (auto* more = infiniteScrollingView(*scrollView)) more->startAnimating();
            }
            self->lx_loadCommentPage();
          });
        };
        // With a known title the review renders at once; without one it waits for
        // runPendingRender. The block must be stored before lx_loadWorksInfo is called, because
        // without a session that method fails on the spot and runs it immediately.
        if (self->worksTitle_.empty()) self->pendingRenderBlock_ = render;
        else render();
        // Requested even when the title is known, since sharing uses the works profile as well.
        self->lx_loadWorksInfo();
      },
      [weak, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (self && generation == self->generation_ && self->webView()) self->webView()->showErrorView();
      });
}

// Both outcomes of the works request end here; when the review has rendered already there is no
// block and nothing happens.
void LXReviewDetailViewController::runPendingRender() {
  // The block is taken out of the field before it runs, so it cannot run twice. The field is then
  // cleared explicitly, as a moved-from std::function has no specified content.
  auto render = std::move(pendingRenderBlock_);
  pendingRenderBlock_ = nullptr;
  if (render) render();
}

void LXReviewDetailViewController::lx_loadWorksInfo() {
  auto session = LXAppContext::sharedContext()->apiSession();
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  uint64_t generation = generation_;
  // Shared by a missing session and a failed request: a review without a works title is still
  // shown, so the waiting render runs here too.
  auto failed = [weak, generation] {
    auto self = weak.lock();
    if (!self || generation != self->generation_) return;
    self->evaluate("window.works_name='';");
    self->runPendingRender();
  };
  if (!session) return failed();
  Teleport::getWorksProfileWithID(
      session, worksID_,
      [weak, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->jsonWorks_ = reply;
        const std::string* title = reply["title"].stringIf();
        // A title from the route wins over the profile's. A new one is stored and sent to the page
        // before the render runs, so that the sections are drawn with works_name in place.
        if (self->worksTitle_.empty() && title) {
          self->worksTitle_ = *title;
          self->evaluate("window.works_name=JSON.parse('" + reviewPageArgument(Value::array({*title})) + "')[0];");
        }
        self->runPendingRender();
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}

// Fetches the comments from startOffsetOfComment_ on. It is called once after the review has
// rendered and then by the infinite scrolling handler.
void LXReviewDetailViewController::lx_loadCommentPage() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return stopCommentIndicator(false);
  Ref<LXReviewDetailViewController> self = selfAs<LXReviewDetailViewController>();
  uint64_t generation = generation_;
  Teleport::getReviewCommentsByReviewID(
      session, reviewID_, startOffsetOfComment_,
      [self, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        // Checked before the offset moves: an old reply would otherwise advance the count of the
        // new load and skip comments.
        if (generation != self->generation_ || self->showsError()) return;
        Value comments = reply.isArray() ? reply : Value::Array();
        // The offset counts comments received so far, not pages, so pages of any size work.
        self->startOffsetOfComment_ += comments.count();
        // Stays 0 when there is no response to read the total from, which ends paging.
        uint64_t count = 0;
        if (response) zk_scanUnsignedIntegerValue(response->valueForHTTPHeaderField("X-Count"), &count);
        // With a total of 45 and 20 per page, the offset goes 20, 40, 45: the first two pages
        // leave more to load, the third gives 45 > 45, which is false, and paging stops.
        bool more = count > self->startOffsetOfComment_;
        // Paging resumes once the page holds the comments, so that it measures them.
        self->evaluate("renderComments('" + reviewPageArgument(comments) + "');",
                       [self, more] { self->stopCommentIndicator(more); });
      },
      [self, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (generation != self->generation_) return;
        // A failed comment page puts up the error view for the whole screen, and paging is turned
        // off with it.
        if (self->webView()) self->webView()->showErrorView();
        self->stopCommentIndicator(false);
      });
}

// Dispatches an action address from the page by its path. Unknown paths are ignored, and the paths
// must stay equal to the routes that reloadData gave to the template.
void LXReviewDetailViewController::handleWebViewActionWithURL(const Ref<NSURL>& url) {
  if (!url) return;
  Value query = hvk_queryDictionary(url->query()).value_or(Value::Dictionary());
  // Each query key holds an array of values, and its first entry counts; a missing key or an empty
  // array gives nullptr. The pointer refers into `query` and is valid only during this call.
  auto first = [&](const char* key) -> const Value* {
    const Value* values = query.find(key);
    if (!values || !values->isArray() || values->count() == 0) return nullptr;
    return &values->arrayItems()[0];
  };
  const std::string& action = url->path();
  if (action == "/vote") {
    // A missing or unreadable flag is read as 0, which votes the review not useful; any other
    // number votes it useful.
    std::optional<uint64_t> useful = lx_notesRouteUnsigned(first("is_useful"));
    return lx_vote(true, useful.value_or(0) != 0);
  }
  if (action == "/unvote") return lx_vote(false, false);
  if (action == "/profile") return lx_openProfile();
  if (action == "/share") {
    const Value* rect = first("rect");
    // Without a rect the sheet is given an empty frame at the origin.
    return lx_shareWithButonFrame(rect && rect->stringIf() ? CGRectFromString(*rect->stringIf()) : CGRectZero);
  }
  if (action == "/edit") return lx_edit();
  if (action == "/delete") return lx_deleteReview();
  if (action == "/delete_comment") {
    // Only a whole number names a comment.
    if (std::optional<uint64_t> id = lx_notesRouteUnsigned(first("id"))) lx_deleteCommentWithID(*id);
    return;
  }
}

// Sends a vote, or takes it back when `voted` is false. The page learns the outcome through
// voteDone or voteFail, and a failure also shows the error status.
void LXReviewDetailViewController::lx_vote(bool voted, bool isUseful) {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return;
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  Teleport::voteForReview(
      session, reviewID_, voted, isUseful,
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->evaluate("voteDone();");
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (!self) return;
        self->showError(kReviewNetworkFailure);
        self->evaluate("voteFail();");
      });
}

// Ignores null, so callers may pass a router result unchecked. The root controller presents when
// there is one, otherwise this screen does; the sheet is recorded either way.
void LXReviewDetailViewController::present(const Ref<UIViewController>& controller) {
  if (!controller) return;
  presentedScreens_.push_back(controller);
  if (auto root = lx_rootViewController(*this)) return root->lx_presentViewController(controller, true);
  presentViewController(controller, true);
}

void LXReviewDetailViewController::lx_openProfile() {
  if (worksID_ == 0) return;
  // Everything the push needs is copied out first, because it runs after the dismissal, when this
  // screen may no longer exist.
  uint64_t worksID = worksID_;
  Ref<LXRouter> router = this->router();
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  auto push = [router, root, worksID] {
    auto profile = router->match("/profile/", Value::dictionary({{"worksID", lx_numberValue(worksID)}}));
    if (profile && root) root->lx_pushViewController(profile, true);
  };
  // The profile goes on the tab's stack once this sheet has left.
  if (presentingViewController()) return presentingViewController()->dismissViewControllerAnimated(true, push);
  push();
}

void LXReviewDetailViewController::lx_shareWithButonFrame(CGRect frame) {
  auto webView = this->webView();
  if (!webView) return;
  // The item shares copies: whatever a sheet does to them leaves the page's review as it is.
  Ref<LXRemoteReview> review =
      review_.isDictionary() ? LXRemoteReview::initWithDictionary(review_) : std::make_shared<LXRemoteReview>();
  // Before the review has arrived the item still needs its number for the page address, so the
  // route's is filled in.
  if (review && review->id == 0) review->id = reviewID_;
  // Null until the profile has loaded; the item then shares without a title.
  Ref<LXJSONWorks> works = jsonWorks_.isDictionary() ? LXJSONWorks::initWithDictionary(jsonWorks_) : nullptr;
  auto item = std::make_shared<_LXReviewDetailActivityItemSource>(review, works);
  const ZKThemeStyle style = lx_style(*this) == 1 ? ZKThemeStyleDark : ZKThemeStyleLight;
  auto scrollView = webView->scrollView();
  // Turns content coordinates into visible ones for the popover: with the page scrolled by 300, a
  // frame at y 350 lies at 50 in a web view that its scroll view fills.
  const CGRect inWebView = scrollView ? scrollView->convertRectToView(frame, webView.get()) : frame;
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  shareSheet_ = LXShowShareSheet(item, style, inWebView, webView, *this, [weak](const Ref<UIViewController>& sheet) {
    if (auto self = weak.lock()) self->present(sheet);
  });
}

// Opens the writing sheet for the same works. Nothing on the page changes here; lx_didAddReview
// does that when a notification brings a review with this number.
void LXReviewDetailViewController::lx_edit() {
  auto sheet = router()->match("/review/add/", Value::dictionary({{"worksID", lx_numberValue(worksID_)}}));
  // Editing starts from the text and the stars shown.
  if (auto writer = std::dynamic_pointer_cast<LXWriteReviewViewController>(sheet))
    writer->setPresetReview(LXRemoteReview::initWithDictionary(review_));
  present(sheet);
}

// Asks before a deletion: `confirmed` runs only from the Delete button. The alert is shown by this
// screen itself and not through present(), so it does not appear in presentedScreens_.
void LXReviewDetailViewController::confirm(const std::string& title, std::function<void()> confirmed) {
  auto alert = UIAlertController::alertControllerWithTitle(lx_localizedString(title), "", UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Delete"), UIAlertActionStyleDestructive,
                                                  [confirmed](UIAlertAction&) { confirmed(); }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

void LXReviewDetailViewController::lx_deleteReview() {
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  confirm("Confirm to delete this review", [weak] {
    auto self = weak.lock();
    // Screen and session are looked up when the user confirms, since either may have gone while
    // the alert was open.
    auto session = LXAppContext::sharedContext()->apiSession();
    if (!self || !session) return;
    Teleport::deleteReviewWithID(
        session, self->reviewID_, self->worksID_,
        [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          // The screen closes only after the server has accepted the deletion; a failure leaves
          // the review in view with an error status.
          if (auto self = weak.lock()) self->lx_close();
        },
        [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          if (auto self = weak.lock()) self->showError(kReviewNetworkFailure);
        });
  });
}

void LXReviewDetailViewController::lx_deleteCommentWithID(uint64_t commentID) {
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  confirm("Confirm to delete this comment", [weak, commentID] {
    auto self = weak.lock();
    auto session = LXAppContext::sharedContext()->apiSession();
    if (!self || !session) return;
    // The comment leaves the page once the server has let it go, so a failure loses nothing.
    Teleport::deleteCommentWithID(
        session, commentID, self->reviewID_,
        [weak, commentID](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          if (auto self = weak.lock()) self->evaluate("removeComment(" + std::to_string(commentID) + ");");
        },
        [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          if (auto self = weak.lock()) self->showError(kReviewNetworkFailure);
        });
  });
}

// Opens the comment sheet after the sign-in guard lets the action through. The action may run much
// later, so it holds the screen weakly and reads the review's fields only then.
void LXReviewDetailViewController::lx_reply() {
  Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
  LXSignInGuard::shared()->ensureLoginWithAction(*this, [weak] {
    auto self = weak.lock();
    if (!self) return;
    Value params = Value::dictionary({{"reviewID", lx_numberValue(self->reviewID_)}});
    // The list ends at the first missing value.
    const std::string* author = self->review_["author"]["name"].stringIf();
    // The works title goes along only if there is an author: without one the sheet gets the review
    // number alone, even when the title is known.
    if (author && !author->empty()) {
      params.set("author", *author);
      if (!self->worksTitle_.empty()) params.set("works_title", self->worksTitle_);
    }
    self->present(self->router()->match("/review/comment/add/", params));
  });
}

void LXReviewDetailViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  // The template finishing is not enough to show the page; the loading view stays until the render
  // script has completed.
  webView.setDismissLoadingViewAutomatically(false);
  if (auto scrollView = webView.scrollView()) {
    Weak<LXReviewDetailViewController> weak = selfAs<LXReviewDetailViewController>();
    addInfiniteScrollingWithActionHandler(*scrollView, [weak] {
      if (auto self = weak.lock()) self->lx_loadCommentPage();
    });
    // Comments page only once the review is on the page.
    setShowsInfiniteScrolling(*scrollView, false);
  }
  // In-page actions and the app's other addresses act for the user: only a tap
  // in the page's own document sends them.
  if (auto page = webView.uiWebView()) page->setMainFrameTapRequired(&LXWebCommandNeedsMainFrameTap);
  LXWebViewController::lx_webViewDidReloadContentViews(webView);
}

// Paging is switched off before the page's resources go, so that scrolling asks for no more
// comments.
void LXReviewDetailViewController::lx_webViewWillReleaseResources(LXWebView& webView) {
  if (auto scrollView = webView.scrollView()) setShowsInfiniteScrolling(*scrollView, false);
}

// Hides the button through alpha alone, leaving the hidden flag, which depends on the review's
// text, untouched.
void LXReviewDetailViewController::lx_webViewDidShowLoadingView(LXWebView&) {
  if (replyButton_) replyButton_->setAlpha(0);
}

void LXReviewDetailViewController::lx_webViewWillShowContentView(LXWebView&, double duration) {
  if (!replyButton_) return;
  // The animation holds the button itself and so does not depend on the screen.
  Ref<LXReviewReplyButton> button = replyButton_;
  UIView::animateWithDuration(duration, [button] { button->setAlpha(1); });
}

void LXReviewDetailViewController::lx_webViewScrollViewDidScroll(LXWebView&, UIScrollView&) {
  updateWebViewBackgroundColor();
}

// Takes over an edited version of the review shown; reviews with other numbers are ignored.
void LXReviewDetailViewController::lx_didAddReview(const Ref<NSNotification>& note) {
  const Value* review = note->userInfo().find("ReviewJSONObject");
  // The comparison is with an optional: a missing or unreadable id equals no number, not even a
  // reviewID_ of 0.
  if (!review || !review->isDictionary() || lx_notesRouteUnsigned(review->find("id")) != reviewID_) return;
  // Editing, sharing and replying all read review_, so it must change together with the page.
  review_ = *review;
  evaluate("updateReview('" + reviewPageArgument(*review) + "');");
}

// Adds a newly posted comment to the page if it belongs to this review. It is wrapped in an array
// because renderComments takes a list, as it does for a fetched page.
void LXReviewDetailViewController::lx_didAddComment(const Ref<NSNotification>& note) {
  const Value& info = note->userInfo();
  const Value* comment = info.find("ReviewCommentJSONObject");
  if (lx_notesRouteUnsigned(info.find("reviewID")) != reviewID_ || !comment || !comment->isDictionary()) return;
  evaluate("renderComments('" + reviewPageArgument(Value::array({*comment})) + "', 'append', true);");
}
