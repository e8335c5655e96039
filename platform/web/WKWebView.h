#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/web/WebPageView.h"

class WKWebView;

enum class WKNavigationActionPolicy : int64_t { Cancel = 0, Allow = 1 };

// WebKit's kinds, except that "other" is -1.
enum class WKNavigationType : int64_t {
  LinkActivated = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = -1,
};

struct WKNavigationAction {
  NSURLRequest request;
  WKNavigationType navigationType = WKNavigationType::Other;
  bool targetsMainFrame = true;
};

// Not implemented means: every navigation is allowed, the events go unnoticed.
class WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  // Call the handler once; the first answer counts, and a navigation whose
  // handler is dropped unanswered is cancelled.
  virtual void decidePolicyForNavigationAction(WKWebView& /*webView*/, const WKNavigationAction& /*action*/,
                                               std::function<void(WKNavigationActionPolicy)> decisionHandler) {
    decisionHandler(WKNavigationActionPolicy::Allow);
  }
  virtual void didStartProvisionalNavigation(WKWebView& /*webView*/) {}
  virtual void didCommitNavigation(WKWebView& /*webView*/) {}
  virtual void didFinishNavigation(WKWebView& /*webView*/) {}
  virtual void didFailProvisionalNavigation(WKWebView& /*webView*/, const Ref<NSError>& /*error*/) {}
  virtual void didFailNavigation(WKWebView& /*webView*/, const Ref<NSError>& /*error*/) {}
};

// window.webkit.messageHandlers[name].postMessage(body) resolves with what the
// reply handler gets (or rejects with its error text).
class WKScriptMessageHandlerWithReply {
 public:
  virtual ~WKScriptMessageHandlerWithReply() = default;
  virtual void didReceiveScriptMessage(WKWebView& webView, const std::string& name, const Value& body,
                                       std::function<void(const Value& reply, const std::string& error)> replyHandler) = 0;
};

// The newer web view: navigation policy decided asynchronously, scripts with
// their JSON values or errors, scripts at document start, and message handlers
// with promised replies, answered only for pages the owner trusts. "title",
// "URL" and "estimatedProgress" are observable. Main thread only.
class WKWebView : public WebPageView {
 public:
  static Ref<WKWebView> create(CGRect frame = CGRectZero);
  explicit WKWebView(CGRect frame = CGRectZero);

  void setNavigationDelegate(Weak<WKNavigationDelegate> delegate) { delegate_ = std::move(delegate); }

  // The method, body and header fields of the request travel with it.
  void loadRequest(const NSURLRequest& request);
  void loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL);
  void stopLoading();
  bool isLoading();
  std::string title() const { return title_; }
  std::string URL() const { return url_; }
  double estimatedProgress() const { return estimatedProgress_; }

  // Runs at the start of every later document of the main frame.
  void addUserScriptAtDocumentStart(const std::string& source);
  // The handler is held weakly.
  void addScriptMessageHandler(Weak<WKScriptMessageHandlerWithReply> handler, const std::string& name);

  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "WKWebView"; }

 private:
  void pageWasCreated(WebPage& page) override;
  void decidePageNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) override;
  std::string bridgeScript(const std::string& secret) const override;
  std::string bridgeRefreshScript() const override;
  Value handlerNames() const;
  void pageLoadStarted() override;
  void pageLoadCommitted() override;
  void pageLoadFinished() override;
  void pageLoadFailed(const Ref<NSError>& error, bool provisional) override;
  void pagePropertyChanged(const std::string& key) override;
  void pageScriptMessage(const std::string& name, const Value& body,
                         std::function<void(const Value&, const std::string& error)> reply) override;
  void failForWantOfDisplay();

  Weak<WKNavigationDelegate> delegate_;
  std::map<std::string, Weak<WKScriptMessageHandlerWithReply>> messageHandlers_;
  std::string title_;
  std::string url_;
  double estimatedProgress_ = 0;
};
