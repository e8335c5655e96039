#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/web/JSContext.h"
#include "platform/web/WebPage.h"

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

// Whether the page whose main frame shows this URL may see native code.
using WebBridgeTrust = std::function<bool(const std::string& mainFrameURL)>;

// A real page in a view: WebKit loads it, every navigation asks the delegate,
// scripts run in it, and a snapshot of it becomes the layer's contents after
// each load, reply and scroll. Main thread only.
class UIWebView : public UIView, private WebPageClient {
 public:
  static Ref<UIWebView> create(CGRect frame = CGRectZero);
  explicit UIWebView(CGRect frame = CGRectZero);
  ~UIWebView() override;

  void setDelegate(Weak<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadRequest(const NSURLRequest& request);
  void loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL);
  void stopLoading();
  // The request of the page shown or loading.
  const std::optional<NSURLRequest>& request() const { return request_; }
  bool isLoading() const;

  // The script's result as text ("" for undefined, null and errors); nullopt
  // without a page. Only GLib runs meanwhile, for at most 5 s.
  std::optional<std::string> stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The script's JSON value or the page's error, in the order of the calls.
  void evaluateJavaScript(const std::string& script, std::function<void(const Value&, const Ref<NSError>&)> completion);

  // Mirrors the page's scroll offset and size.
  const Ref<UIScrollView>& scrollView() const { return scrollView_; }
  JSContext& javaScriptContext() { return javaScriptContext_; }
  // Which pages get the bridge: by default files under the directory set here
  // (none set: no page). A predicate replaces the rule.
  void setBridgeTrust(WebBridgeTrust trust) { trust_ = std::move(trust); }
  void setTrustedDirectory(std::string directory);
  // Answers "qor" URLs other than the bridge's (resources of the app).
  void setSchemeHandler(std::function<std::optional<WebSchemeReply>(const std::string& url)> handler) {
    schemeHandler_ = std::move(handler);
  }

  // Takes a snapshot now and waits (GLib only, capped) until it is the layer's
  // contents; false when there is no page or it did not come.
  bool updateSnapshotNow(double capSeconds = 5);
  // A tap at a point of the view: a press and release of the page's first button.
  void tapAt(CGPoint point);

  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  bool displayLayer(CALayer& layer) override;
  std::string className() const override { return "UIWebView"; }

 private:
  void decideNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) override;
  void pageLoadStarted() override;
  void pageLoadFinished() override;
  void pageLoadFailed(const Ref<NSError>& error) override;
  std::optional<WebSchemeReply> pageSchemeRequest(const std::string& url, const Data& body) override;

  bool ensurePage();
  void failForWantOfDisplay();
  void sizePage();
  bool trusts(const std::string& url) const;
  void requestSnapshot();

  Weak<UIWebViewDelegate> delegate_;
  std::unique_ptr<WebPage> page_;
  std::optional<NSURLRequest> request_;
  Ref<UIScrollView> scrollView_;
  JSContext javaScriptContext_;
  WebBridgeTrust trust_;
  std::string trustedDirectory_;
  std::function<std::optional<WebSchemeReply>(const std::string&)> schemeHandler_;
  // Snapshots asked for and not yet come; only the newest counts.
  uint64_t snapshotGeneration_ = 0;
  bool loadFailed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
