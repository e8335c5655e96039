/*
 * Wraps a web view behind a loading view and an error view, and tells its delegate of each stage.
 * A load passes through loadWithBlock, which raises the loading view, opens a fresh script queue
 * and runs the load at once or holds it until the first layout. The inner view's callbacks return
 * through the forwarder: a finished page runs the queued scripts and starts the dismissal of the
 * loading view, a failed one brings up the error view. The open-load flag, the dismissal flag and
 * the time the loading view appeared are shared by these steps, so the order in which they change
 * matters.
 */
#include "web/base/LXWebView.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/MainThreadGuard.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebLoadingView.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

constexpr double kContentFadeInDuration = 0.3;
constexpr double kErrorFadeInDuration = 0.3;
// A loading view already up for the grace time still stays this long.
constexpr double kShortDismissalWait = 0.1;
// What a template page shows of its own; every other address leads out of it.
constexpr const char* kOwnPageSchemes[] = {"file", "about", "data", "blob"};

// Whether a navigation leads out of the template: to a screen, a command,
// the browser or its sheet, which only the user's tap may do.
bool leavesTemplate(const std::string& address) {
  // An address that cannot be parsed counts as leaving. Schemes are compared in lower case: "FILE"
  // becomes "file" and stays inside, while "mailto" matches no entry and leaves.
  Ref<NSURL> url = NSURL::URLWithString(address);
  if (!url) return true;
  std::string scheme = url->scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::none_of(std::begin(kOwnPageSchemes), std::end(kOwnPageSchemes),
                      [&scheme](const char* own) { return scheme == own; });
}

}  // namespace

// Stands between the inner view and the wrapper, so that the inner view holds
// no strong reference to the wrapper and nothing reaches a wrapper that is gone.
class LXWebView::Forwarder : public UIWebViewDelegate, public UIScrollViewDelegate {
 public:
  explicit Forwarder(LXWebView* owner) : owner_(owner) {}
  // Called by the wrapper's destructor. From then on navigations are refused and the other
  // callbacks do nothing.
  void detach() { owner_ = nullptr; }

  bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
    return owner_ ? owner_->shouldStartLoad(request, type) : false;
  }
  void webViewDidStartLoad(UIWebView&) override {
    if (owner_) owner_->didStartLoad();
  }
  void webViewDidFinishLoad(UIWebView&) override {
    if (owner_) owner_->didFinishLoad();
  }
  void didFailLoadWithError(UIWebView&, const Ref<NSError>& error) override {
    if (owner_) owner_->didFailLoad(error);
  }

  void scrollViewDidScroll(UIScrollView& scrollView) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewDidScroll(w, scrollView); });
  }
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewWillBeginDragging(w, scrollView); });
  }
  // `target` is passed on by reference, so the delegate can change where the scroll comes to rest.
  void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity, CGPoint& target) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) {
      d.lx_webViewScrollViewWillEndDragging(w, scrollView, velocity, target);
    });
  }
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewDidEndDragging(w, scrollView, decelerate); });
  }
  void scrollViewWillBeginDecelerating(UIScrollView& scrollView) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewWillBeginDecelerating(w, scrollView); });
  }
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewDidEndDecelerating(w, scrollView); });
  }
  void scrollViewDidScrollToTop(UIScrollView& scrollView) override {
    forward([&](LXWebViewDelegate& d, LXWebView& w) { d.lx_webViewScrollViewDidScrollToTop(w, scrollView); });
  }

 private:
  template <class F>
  void forward(F&& call) {
    if (!owner_) return;
    // The locked reference keeps the delegate alive until the call returns, even if its last other
    // owner lets go during it.
    if (auto delegate = owner_->liveDelegate()) call(*delegate, *owner_);
  }

  // A plain pointer, valid until detach() clears it.
  LXWebView* owner_;
};

Ref<LXWebView> LXWebView::create(CGRect frame) { return std::make_shared<LXWebView>(frame); }

LXWebView::LXWebView(CGRect frame) : UIView(frame), forwarder_(std::make_shared<Forwarder>(this)) {}

LXWebView::~LXWebView() {
  // The forwarder is shared and may outlive this object, so its pointer back is cleared before
  // anything else.
  forwarder_->detach();
  if (uiWebView_) {
    uiWebView_->setDelegate({});
    uiWebView_->scrollView()->setDelegate(nullptr);
  }
}

void LXWebView::setDelegate(Weak<LXWebViewDelegate> delegate) {
  // Neither weak pointer ordering before the other means both have the same owner. This also holds
  // for expired pointers, where comparing locked ones would see two nulls. Setting the same
  // delegate again therefore triggers no second load.
  bool changed = delegate.owner_before(delegate_) || delegate_.owner_before(delegate);
  delegate_ = std::move(delegate);
  if (!changed || !uiWebView_) return;
  if (auto d = liveDelegate()) d->lx_webViewDidReloadContentViews(*this);
}

void LXWebView::setReadyToLoad(bool ready) {
  readyToLoad_ = ready;
  if (!ready || !pendingLoad_) return;
  // The field is emptied before the call, so a load that opens another one cannot have its
  // successor wiped, and later layouts do not run it again.
  auto load = std::move(pendingLoad_);
  pendingLoad_ = nullptr;
  load();
}

Ref<UIView> LXWebView::loadingView() {
  // The default is stored as the current view. Setting a null view later brings back the same
  // default instance, which is kept in a field of its own.
  if (!loadingView_) loadingView_ = defaultLoadingView();
  return loadingView_;
}

const Ref<LXWebLoadingView>& LXWebView::defaultLoadingView() {
  if (!defaultLoadingView_) defaultLoadingView_ = LXWebLoadingView::create(CGRectZero);
  return defaultLoadingView_;
}

Ref<UIView> LXWebView::errorView() {
  if (!errorView_) errorView_ = defaultErrorView();
  return errorView_;
}

const Ref<LXWebErrorView>& LXWebView::defaultErrorView() {
  if (!defaultErrorView_) defaultErrorView_ = LXWebErrorView::create(CGRectZero);
  return defaultErrorView_;
}

Ref<UIScrollView> LXWebView::scrollView() const { return uiWebView_ ? uiWebView_->scrollView() : nullptr; }

JSContext* LXWebView::javaScriptContext() const { return uiWebView_ ? &uiWebView_->javaScriptContext() : nullptr; }

void LXWebView::loadTemplateWithResource(const std::string& name, const std::string& extension) {
  // The block may be stored in this view's own pendingLoad_; a strong reference in it would keep
  // the view alive through itself.
  Weak<LXWebView> weakSelf = selfAs<LXWebView>();
  loadWithBlock([weakSelf, name, extension] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Or-ed in rather than assigned: with automatic dismissal off, a dismissal requested while the
    // block waited for layout must stay set.
    self->shouldDismissCurrentLoadingView_ |= self->dismissLoadingViewAutomatically_;
    auto manager = LXWebTemplatesManager::sharedManager();
    // Has to come before the request, since the confinement applies to templates loaded after it.
    if (self->uiWebView_) manager->confineTemplatePages(*self->uiWebView_);
    auto url = manager->URLForResource(name, extension);
    if (self->uiWebView_) self->uiWebView_->loadRequest(NSURLRequest(url));
  });
}

void LXWebView::loadRequest(const NSURLRequest& request) {
  Weak<LXWebView> weakSelf = selfAs<LXWebView>();
  loadWithBlock([weakSelf, request] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->shouldDismissCurrentLoadingView_ |= self->dismissLoadingViewAutomatically_;
    if (self->uiWebView_) self->uiWebView_->loadRequest(request);
  });
}

void LXWebView::loadWithBlock(std::function<void()> action) {
  requireMainThread("LXWebView::loadWithBlock");
  showLoadingView();
  loadOpen_ = true;
  // A new load forgets the last one's dismissal; one asked for while this load
  // waits for the first layout (its screen's data came first) still holds.
  shouldDismissCurrentLoadingView_ = false;
  // Replaces any queue already there, so scripts meant for the previous page are dropped without
  // their callbacks being called.
  pendingTasks_.emplace();
  if (readyToLoad_) {
    action();
  } else {
    // One load can wait at a time; a newer one replaces it.
    pendingLoad_ = std::move(action);
  }
}

void LXWebView::eval(const std::string& script, LXWebViewJavascriptTask::Callback callback) {
  requireMainThread("LXWebView::eval");
  // The queue's existence, not its length, decides: an empty queue still means that a page is on
  // its way.
  if (pendingTasks_) {
    pendingTasks_->push_back(std::make_shared<LXWebViewJavascriptTask>(script, std::move(callback)));
    return;
  }
  std::optional<std::string> result;
  if (uiWebView_) result = uiWebView_->stringByEvaluatingJavaScriptFromString(script);
  if (callback) callback(result);
}

int64_t LXWebView::lx_navigationType(UIWebViewNavigationType type) {
  auto value = static_cast<int64_t>(type);
  // Values 0 to 4 pass unchanged; 5, for example, becomes -1.
  return value >= 0 && value <= 4 ? value : -1;
}

bool LXWebView::shouldStartLoad(const NSURLRequest& request, UIWebViewNavigationType type) {
  int64_t policy = LXWebViewActionPolicyAllow;
  if (auto d = liveDelegate()) policy = d->lx_webViewActionPolicy(*this, request, lx_navigationType(type));
  if (policy == LXWebViewActionPolicyCancel) {
    // No page will come to run the waiting scripts, so they are dropped, and later evals run at
    // once on the current page.
    pendingTasks_.reset();
    return false;
  }
  // A link followed within the page does not pass through loadWithBlock, so its queue starts here.
  // After loadWithBlock the queue exists already and its scripts must be kept.
  if (!pendingTasks_) pendingTasks_.emplace();
  return policy == LXWebViewActionPolicyAllow;
}

void LXWebView::didStartLoad() {
  showLoadingView();
  if (auto d = liveDelegate()) d->lx_webViewDidStartLoad(*this);
}

void LXWebView::didFinishLoad() {
  // Taken out first: a callback may queue or open a load of its own.
  auto tasks = std::move(pendingTasks_);
  // A moved-from optional still holds a value, so without this reset eval would go on queueing.
  pendingTasks_.reset();
  if (tasks) {
    for (const auto& task : *tasks) {
      std::optional<std::string> result;
      if (uiWebView_) result = uiWebView_->stringByEvaluatingJavaScriptFromString(task->script());
      if (task->callback()) task->callback()(result);
    }
  }
  // Cleared before the dismissal, which does nothing while a load is open.
  loadOpen_ = false;
  if (shouldDismissCurrentLoadingView_) dismissLoadingView();
}

void LXWebView::didFailLoad(const Ref<NSError>& error) {
  // A load replaced by a newer one is no failure of the page.
  if (error && error->code() == NSURLErrorCancelled) return;
  showErrorView();
  if (auto d = liveDelegate()) d->lx_webViewDidFailLoadWithError(*this, error);
}

void LXWebView::showLoadingView() {
  auto view = loadingView();
  // A view already up keeps its start time: didStartLoad follows loadWithBlock here and must not
  // restart the grace time.
  if (view->superview() || !showsLoading_) return;
  if (isShowingErrorView()) errorView()->removeFromSuperview();
  loadingBeginTime_ = Clock::currentTime();
  view->setFrame(bounds());
  addSubview(view);
  if (auto d = liveDelegate()) d->lx_webViewDidShowLoadingView(*this);
}

void LXWebView::dismissLoadingViewWithCompletion(std::function<void()> completion) {
  // Set even if the next line returns: with a load open, didFinishLoad finds the flag and
  // dismisses then, though without this call's completion.
  shouldDismissCurrentLoadingView_ = true;
  if (!loadingBeginTime_ || loadOpen_) return;
  double shown = Clock::currentTime() - *loadingBeginTime_;
  // With a grace time of 0.5, a view shown for 0.7 s goes after another 0.1 s; one shown for 0.2 s
  // waits the full 0.5 s and goes at 0.7 s.
  double wait = shown >= loadingGraceTime_ ? kShortDismissalWait : loadingGraceTime_;
  auto self = selfAs<LXWebView>();
  DispatchQueue::main()->after(wait, [self, completion = std::move(completion)]() mutable {
    self->finishDismissal(std::move(completion));
  });
}

void LXWebView::finishDismissal(std::function<void()> completion) {
  loadingBeginTime_.reset();
  loadingView()->removeFromSuperview();
  if (uiWebView_) uiWebView_->setAlpha(0);
  // Sent before the fade starts, with its length, so the delegate can animate alongside.
  if (auto d = liveDelegate()) d->lx_webViewWillShowContentView(*this, kContentFadeInDuration);
  auto self = selfAs<LXWebView>();
  UIView::animateWithDuration(
      kContentFadeInDuration,
      [self] {
        if (self->uiWebView_) self->uiWebView_->setAlpha(1);
      },
      [self, completion = std::move(completion)](bool) {
        if (!self->isShowingErrorView()) {
          if (auto d = self->liveDelegate()) {
            d->lx_webViewDidFinishLoad(*self);
            d->lx_webViewDidShowContentView(*self);
          }
        }
        // Runs under an error view too, because showErrorView relies on it to fade that view in.
        if (completion) completion();
      });
}

void LXWebView::showErrorView() {
  auto view = errorView();
  if (view->window()) return;
  view->setFrame(bounds());
  if (!isLoading()) {
    addSubview(view);
    return;
  }
  // Must precede the dismissal below, which would otherwise return early and never run the
  // completion. With a grace time of 0.5, a load failing at 0.2 s loses its loading view at 0.7 s,
  // and the error view fades in from 1.0 s to 1.3 s.
  loadOpen_ = false;
  view->setAlpha(0);
  auto loading = loadingView();
  if (loading->superview().get() == this) {
    insertSubviewBelowSubview(view, loading.get());
  } else {
    addSubview(view);
  }
  // Keeps the content fade in finishDismissal invisible while the error view is still transparent.
  if (uiWebView_) uiWebView_->setHidden(true);
  auto self = selfAs<LXWebView>();
  dismissLoadingViewWithCompletion([self, view] {
    UIView::animateWithDuration(
        kErrorFadeInDuration, [view] { view->setAlpha(1); },
        [self](bool) {
          if (self->uiWebView_) self->uiWebView_->setHidden(false);
        });
  });
}

void LXWebView::dismissErrorView() { errorView()->removeFromSuperview(); }

// Also true after the page has finished, for as long as the loading view stays up.
bool LXWebView::isLoading() const {
  if (loadOpen_) return true;
  if (loadingView_ && loadingView_->superview()) return true;
  return uiWebView_ && uiWebView_->isLoading();
}

// Reads the field, not errorView(), so that asking does not create the default view.
bool LXWebView::isShowingErrorView() const { return errorView_ && errorView_->superview() != nullptr; }

void LXWebView::setBackgroundColor(Ref<UIColor> color) {
  UIView::setBackgroundColor(color);
  if (!uiWebView_) return;
  // The page is drawn as the web view's own contents, under its scroll view:
  // a coloured scroll view would cover it, so that one stays clear.
  uiWebView_->setBackgroundColor(color);
}

void LXWebView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  // Leaving a window passes null and keeps the inner view; releaseResources is what drops it.
  if (newWindow && !uiWebView_) lx_configureWebView();
}

void LXWebView::lx_configureWebView() {
  uiWebView_ = UIWebView::create(bounds());
  uiWebView_->setMainFrameTapRequired(&leavesTemplate);
  uiWebView_->setDelegate(Weak<UIWebViewDelegate>(forwarder_));
  uiWebView_->scrollView()->setDelegate(forwarder_);
  uiWebView_->scrollView()->setDecelerationRate(UIScrollViewDecelerationRateNormal);
  uiWebView_->setOpaque(false);
  // A colour set before the inner view existed reached the wrapper alone, so it is applied again
  // here.
  setBackgroundColor(backgroundColor());
  if (isLoading() && loadingView_ && loadingView_->superview().get() == this) {
    insertSubviewBelowSubview(uiWebView_, loadingView_.get());
  } else {
    addSubview(uiWebView_);
  }
  // Comes last because the delegate may start loading at once and needs the view in place.
  if (auto d = liveDelegate()) d->lx_webViewDidReloadContentViews(*this);
}

void LXWebView::dropWebView() {
  if (!uiWebView_) return;
  // Told first, while the inner view can still be reached.
  if (auto d = liveDelegate()) d->lx_webViewWillReleaseResources(*this);
  uiWebView_->setDelegate({});
  uiWebView_->scrollView()->setDelegate(nullptr);
  uiWebView_->removeFromSuperview();
  uiWebView_.reset();
}

bool LXWebView::releaseResources() {
  // The delegate is asked to load again when the view next enters a window and a new inner view is
  // built.
  if (window() || !resourceReleasable_ || !uiWebView_) return false;
  dropWebView();
  return true;
}

void LXWebView::lx_forcedRefresh() {
  dropWebView();
  lx_configureWebView();
}

void LXWebView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect frame{{0, 0}, bounds().size};
  if (uiWebView_) uiWebView_->setFrame(frame);
  if (isShowingErrorView()) {
    errorView_->setFrame(frame);
  } else if (isLoading()) {
    loadingView()->setFrame(frame);
  }
  // Comes after the frames are set, so a waiting load starts in a view of its final size.
  setReadyToLoad(true);
}
