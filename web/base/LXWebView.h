#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/web/UIWebView.h"

class LXWebView;
class LXWebLoadingView;
class LXWebErrorView;

// Navigation policies a delegate answers with.
inline constexpr int64_t LXWebViewActionPolicyCancel = 0;
inline constexpr int64_t LXWebViewActionPolicyAllow = 1;

// One script waiting for the page.
class LXWebViewJavascriptTask : public NSObject {
 public:
  using Callback = std::function<void(const std::optional<std::string>& result)>;
  LXWebViewJavascriptTask(std::string script, Callback callback)
      : script_(std::move(script)), callback_(std::move(callback)) {}
  const std::string& script() const { return script_; }
  const Callback& callback() const { return callback_; }

 private:
  std::string script_;
  Callback callback_;
};

// Not implemented means: nothing to do, and every navigation is allowed.
class LXWebViewDelegate {
 public:
  virtual ~LXWebViewDelegate() = default;
  // A new inner view is in place (or this delegate was just set on one): load the content.
  virtual void lx_webViewDidReloadContentViews(LXWebView& /*webView*/) {}
  virtual void lx_webViewWillReleaseResources(LXWebView& /*webView*/) {}
  virtual void lx_webViewWillShowContentView(LXWebView& /*webView*/, double /*duration*/) {}
  virtual void lx_webViewDidShowContentView(LXWebView& /*webView*/) {}
  virtual void lx_webViewDidShowLoadingView(LXWebView& /*webView*/) {}
  // `navigationType`: 0 link, 1 form, 2 back or forward, 3 reload, 4 form resubmitted, -1 other.
  virtual int64_t lx_webViewActionPolicy(LXWebView& /*webView*/, const NSURLRequest& /*request*/,
                                         int64_t /*navigationType*/) {
    return LXWebViewActionPolicyAllow;
  }
  virtual void lx_webViewDidStartLoad(LXWebView& /*webView*/) {}
  // Sent once the page has faded in, never while the error view shows.
  virtual void lx_webViewDidFinishLoad(LXWebView& /*webView*/) {}
  virtual void lx_webViewDidFailLoadWithError(LXWebView& /*webView*/, const Ref<NSError>& /*error*/) {}
  virtual void lx_webViewScrollViewDidScroll(LXWebView& /*webView*/, UIScrollView& /*scrollView*/) {}
  virtual void lx_webViewScrollViewWillBeginDragging(LXWebView& /*webView*/, UIScrollView& /*scrollView*/) {}
  virtual void lx_webViewScrollViewWillEndDragging(LXWebView& /*webView*/, UIScrollView& /*scrollView*/,
                                                   CGPoint /*velocity*/, CGPoint& /*targetContentOffset*/) {}
  virtual void lx_webViewScrollViewDidEndDragging(LXWebView& /*webView*/, UIScrollView& /*scrollView*/,
                                                  bool /*willDecelerate*/) {}
  virtual void lx_webViewScrollViewWillBeginDecelerating(LXWebView& /*webView*/, UIScrollView& /*scrollView*/) {}
  virtual void lx_webViewScrollViewDidEndDecelerating(LXWebView& /*webView*/, UIScrollView& /*scrollView*/) {}
  virtual void lx_webViewScrollViewDidScrollToTop(LXWebView& /*webView*/, UIScrollView& /*scrollView*/) {}
};

// A template page under a screen's bar: scripts asked for while a load is open
// wait for the page and run in order; a loading view covers the page for at
// least the grace time and the page fades in after it; a failed load shows the
// error view. Navigations out of the template (the app's addresses, web pages)
// count only after a tap in the page's own document. The inner web view is
// built on entering a window and may be dropped off screen. Main thread only.
class LXWebView : public UIView {
 public:
  static Ref<LXWebView> create(CGRect frame = CGRectZero);
  explicit LXWebView(CGRect frame);
  ~LXWebView() override;

  Weak<LXWebViewDelegate> delegate() const { return delegate_; }
  // A new delegate of a view that has an inner view is asked to load at once.
  void setDelegate(Weak<LXWebViewDelegate> delegate);

  bool isReadyToLoad() const { return readyToLoad_; }
  void setReadyToLoad(bool ready);

  bool showsLoading() const { return showsLoading_; }
  void setShowsLoading(bool shows) { showsLoading_ = shows; }
  double loadingGraceTime() const { return loadingGraceTime_; }
  void setLoadingGraceTime(double seconds) { loadingGraceTime_ = seconds; }
  bool dismissLoadingViewAutomatically() const { return dismissLoadingViewAutomatically_; }
  void setDismissLoadingViewAutomatically(bool dismiss) { dismissLoadingViewAutomatically_ = dismiss; }
  bool isResourceReleasable() const { return resourceReleasable_; }
  void setResourceReleasable(bool releasable) { resourceReleasable_ = releasable; }

  // The default views stand in while none is set.
  Ref<UIView> loadingView();
  void setLoadingView(Ref<UIView> view) { loadingView_ = std::move(view); }
  const Ref<LXWebLoadingView>& defaultLoadingView();
  Ref<UIView> errorView();
  void setErrorView(Ref<UIView> view) { errorView_ = std::move(view); }
  const Ref<LXWebErrorView>& defaultErrorView();

  // nullptr without an inner view.
  const Ref<UIWebView>& uiWebView() const { return uiWebView_; }
  Ref<UIScrollView> scrollView() const;
  JSContext* javaScriptContext() const;

  void loadTemplateWithResource(const std::string& name, const std::string& extension = "html");
  void loadRequest(const NSURLRequest& request);
  // Opens a load: shows the loading view, drops scripts still waiting, and
  // runs `action` now or at the first layout.
  void loadWithBlock(std::function<void()> action);

  // Runs now, or after the open load finishes; the callback gets the result
  // (nullopt without an inner view).
  void eval(const std::string& script, LXWebViewJavascriptTask::Callback callback = nullptr);

  void showLoadingView();
  void dismissLoadingView() { dismissLoadingViewWithCompletion(nullptr); }
  void showErrorView();
  void dismissErrorView();

  // Drops the inner view when off screen and allowed.
  bool releaseResources();
  // Drops the inner view and builds a new one at once.
  void lx_forcedRefresh();

  bool isLoading() const;
  bool isShowingErrorView() const;

  // Colours the wrapper and the inner view; the scroll view over the page stays clear.
  void setBackgroundColor(Ref<UIColor> color) override;
  void willMoveToWindow(UIWindow* newWindow) override;
  void layoutSubviews() override;
  std::string className() const override { return "LXWebView"; }

  // The navigation type the delegate sees for the web view's own one.
  static int64_t lx_navigationType(UIWebViewNavigationType type);

 private:
  class Forwarder;
  friend class Forwarder;

  void lx_configureWebView();
  void dropWebView();
  void dismissLoadingViewWithCompletion(std::function<void()> completion);
  void finishDismissal(std::function<void()> completion);
  bool shouldStartLoad(const NSURLRequest& request, UIWebViewNavigationType type);
  void didStartLoad();
  void didFinishLoad();
  void didFailLoad(const Ref<NSError>& error);
  Ref<LXWebViewDelegate> liveDelegate() const { return delegate_.lock(); }

  Weak<LXWebViewDelegate> delegate_;
  Ref<UIWebView> uiWebView_;
  std::shared_ptr<Forwarder> forwarder_;

  bool readyToLoad_ = false;
  std::function<void()> pendingLoad_;
  // Exists exactly while scripts must wait.
  std::optional<std::vector<Ref<LXWebViewJavascriptTask>>> pendingTasks_;
  bool shouldDismissCurrentLoadingView_ = false;
  bool loadOpen_ = false;
  std::optional<double> loadingBeginTime_;

  bool showsLoading_ = true;
  double loadingGraceTime_ = 0.5;
  bool dismissLoadingViewAutomatically_ = true;
  bool resourceReleasable_ = true;

  Ref<UIView> loadingView_;
  Ref<LXWebLoadingView> defaultLoadingView_;
  Ref<UIView> errorView_;
  Ref<LXWebErrorView> defaultErrorView_;
};
