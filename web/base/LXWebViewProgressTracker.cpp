/*
 * Turns the estimates and delegate messages of a legacy web view into one progress value, while
 * passing the messages on to the screen. Attaching makes the tracker the view's delegate and an
 * observer of its estimate; the start of a load opens the gate for estimates, and its end closes
 * the gate and sets 1. Every change goes through setProgress, which tells the progress delegate.
 */
#include "web/base/LXWebViewProgressTracker.h"

#include <cmath>

#include "foundation/ZKKVOController.h"
#include "platform/net/NSURLError.h"

namespace {

constexpr const char* kEstimateKey = "estimatedProgress";

}  // namespace

Ref<LXWebViewProgressTracker> LXWebViewProgressTracker::create() { return std::make_shared<LXWebViewProgressTracker>(); }

LXWebViewProgressTracker::~LXWebViewProgressTracker() {
  if (auto web = webView_.lock()) zk_cancelObservingObject(this, web.get(), kEstimateKey);
}

void LXWebViewProgressTracker::attachToWebView(const Ref<UIWebView>& webView) {
  // The old observation is dropped before webView_ is overwritten, as the view could not be
  // reached afterwards. Attaching the same view again therefore does not observe it twice, and
  // attaching null just stops observing.
  if (auto old = webView_.lock()) zk_cancelObservingObject(this, old.get(), kEstimateKey);
  webView_ = webView;
  if (!webView) return;
  webView->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXWebViewProgressTracker>()));
  Weak<LXWebViewProgressTracker> weak = weakSelfAs<LXWebViewProgressTracker>();
  zk_observeObject(this, webView.get(), kEstimateKey, NSKeyValueObservingOptionNew,
                   ZKKVOBlock([weak](NSObject*, NSObject* object, const std::string&, const NSKeyValueChangeRecord&) {
                     auto self = weak.lock();
                     auto* web = dynamic_cast<UIWebView*>(object);
                     if (self && web) self->estimateDidChange(web->estimatedProgress());
                   }));
}

void LXWebViewProgressTracker::setProgress(double progress) {
  // An unchanged value is not reported again, so a second start at 0 or a second end at 1 is
  // silent.
  if (progress == progress_) return;
  progress_ = progress;
  if (auto delegate = progressDelegate_.lock()) delegate->webViewProgressTrackerDidUpdateProgress(*this, progress);
}

void LXWebViewProgressTracker::estimateDidChange(double estimate) {
  // Only the end of the load says it is done; WebKit's own 1 may come before
  // it, and a stray estimate never moves the bar back or past its end.
  if (!loading_ || !std::isfinite(estimate) || estimate >= 1 || estimate <= progress_) return;
  setProgress(estimate);
}

void LXWebViewProgressTracker::completeLoad() {
  // Cleared before the report, so a delegate that asks isLoading on hearing 1 gets false, and
  // estimates that arrive late are dropped.
  loading_ = false;
  setProgress(1);
}

bool LXWebViewProgressTracker::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                          UIWebViewNavigationType type) {
  auto proxy = proxy_.lock();
  return proxy ? proxy->shouldStartLoadWithRequest(webView, request, type) : true;
}

void LXWebViewProgressTracker::webViewDidStartLoad(UIWebView& webView) {
  // The order matters: estimateDidChange ignores estimates unless loading_ is set, and the 1 left
  // by the last load would outrank any new one. After a finished load, an estimate of 0.1 thus
  // takes the bar from 1 to 0 to 0.1.
  loading_ = true;
  setProgress(0);
  estimateDidChange(webView.estimatedProgress());
  if (auto proxy = proxy_.lock()) proxy->webViewDidStartLoad(webView);
}

void LXWebViewProgressTracker::webViewDidFinishLoad(UIWebView& webView) {
  if (auto proxy = proxy_.lock()) proxy->webViewDidFinishLoad(webView);
  completeLoad();
}

void LXWebViewProgressTracker::didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) {
  if (auto proxy = proxy_.lock()) proxy->didFailLoadWithError(webView, error);
  // A load replaced by a newer one ends while the newer goes on.
  if (error && error->code() == NSURLErrorCancelled && webView.isLoading()) return;
  completeLoad();
}
