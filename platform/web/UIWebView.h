#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/web/JSContext.h"
#include "platform/web/WebPageView.h"

class UIWebView;

enum class UIWebViewNavigationType : int64_t {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

// Not implemented means: every load may start, the events go unnoticed.
class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(UIWebView& /*webView*/, const NSURLRequest& /*request*/,
                                          UIWebViewNavigationType /*type*/) {
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(UIWebView& /*webView*/) {}
  // A load that ended without a page; a cancelled one has code -999 (NSURLErrorDomain).
  virtual void didFailLoadWithError(UIWebView& /*webView*/, const Ref<NSError>& /*error*/) {}
};

// A real page in a view: WebKit loads it, every navigation asks the delegate,
// scripts run in it, and a snapshot of it becomes the layer's contents after
// each load, reply and scroll, and before a window draws it. Main thread only.
class UIWebView : public WebPageView {
 public:
  static Ref<UIWebView> create(CGRect frame = CGRectZero);
  explicit UIWebView(CGRect frame = CGRectZero);

  void setDelegate(Weak<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The method, body and header fields of the request travel with it.
  void loadRequest(const NSURLRequest& request);
  void loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL);
  void stopLoading();
  // The request of the page shown or loading.
  const std::optional<NSURLRequest>& request() const { return request_; }
  bool isLoading();
  // WebKit's estimate of how far the page's load has come, 0 to 1; observable
  // as "estimatedProgress".
  double estimatedProgress() const { return estimatedProgress_; }

  // The script's result as text ("" for undefined, null and errors); nullopt
  // without a page. Only GLib runs meanwhile, for at most 5 s.
  std::optional<std::string> stringByEvaluatingJavaScriptFromString(const std::string& script);

  // Globals and native functions for trusted pages.
  JSContext& javaScriptContext() { return javaScriptContext_; }

  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "UIWebView"; }

 private:
  void decidePageNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) override;
  std::string bridgeScript(const std::string& secret) const override;
  std::string bridgeRefreshScript() const override;
  void pageLoadStarted() override;
  void pageLoadRedirected() override;
  void adoptMainFrameRequest();
  void pageLoadFinished() override;
  void pageLoadFailed(const Ref<NSError>& error, bool provisional) override;
  std::optional<WebSchemeReply> bridgeRequest(const std::string& path) override;
  void pagePropertyChanged(const std::string& key) override;
  void failForWantOfDisplay();

  Weak<UIWebViewDelegate> delegate_;
  std::optional<NSURLRequest> request_;
  std::vector<NSURLRequest> allowedRequests_;
  JSContext javaScriptContext_;
  bool loadFailed_ = false;
  double estimatedProgress_ = 0;
};
