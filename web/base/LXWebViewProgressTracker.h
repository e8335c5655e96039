#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/web/UIWebView.h"

class LXWebViewProgressTracker;

class LXWebViewProgressTrackerDelegate {
 public:
  virtual ~LXWebViewProgressTrackerDelegate() = default;
  virtual void webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker& tracker, double progress) = 0;
};

// Stands between the legacy web view and a screen that shows its load
// progress: it is the web view's delegate, hands every delegate message on to
// the screen, and reports the progress of the page's loads from WebKit's
// estimate. Within a load the progress never goes back and stays below 1; it
// is 1, "done", once the load finishes or fails, and 0 again when the next
// starts. Main thread only.
class LXWebViewProgressTracker : public NSObject, public UIWebViewDelegate {
 public:
  static Ref<LXWebViewProgressTracker> create();
  ~LXWebViewProgressTracker() override;

  // Both held weakly.
  void setWebViewProxyDelegate(Weak<UIWebViewDelegate> delegate) { proxy_ = std::move(delegate); }
  void setProgressDelegate(Weak<LXWebViewProgressTrackerDelegate> delegate) { progressDelegate_ = std::move(delegate); }
  // Becomes the web view's delegate and follows its estimate.
  void attachToWebView(const Ref<UIWebView>& webView);

  double progress() const { return progress_; }
  bool isLoading() const { return loading_; }

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

 private:
  void estimateDidChange(double estimate);
  void setProgress(double progress);
  void completeLoad();

  Weak<UIWebViewDelegate> proxy_;
  Weak<LXWebViewProgressTrackerDelegate> progressDelegate_;
  Weak<UIWebView> webView_;
  double progress_ = 0;
  bool loading_ = false;
};
