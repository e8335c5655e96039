/*
 * Runs pages for a delegate that may answer navigation questions later, and passes messages from
 * page script to native handlers that reply. The load hooks of the base class are turned into
 * delegate calls, while changes of title, URL and progress are copied into members that observers
 * read by key. For messages, bridgeScript wraps the page's postMessage functions so that each body
 * travels with the document's secret, and pageScriptMessage checks that secret before it unwraps
 * the body and calls the handler.
 */
#include "platform/web/WKWebView.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/web/WebEngine.h"

Ref<WKWebView> WKWebView::create(CGRect frame) { return std::make_shared<WKWebView>(frame); }

WKWebView::WKWebView(CGRect frame) : WebPageView(frame) {}

void WKWebView::pageWasCreated(WebPage& page) {
  // Handlers may be added before there is a page; their names are registered here, as
  // addScriptMessageHandler does it only for a page that exists.
  for (const auto& [name, handler] : messageHandlers_) page.addMessageHandler(name);
}

void WKWebView::failForWantOfDisplay() {
  reportNoDisplay([this](const Ref<NSError>& error) {
    if (auto delegate = delegate_.lock()) delegate->didFailProvisionalNavigation(*this, error);
  });
}

void WKWebView::loadRequest(const NSURLRequest& request) {
  WebPage* shown = page();
  if (!shown) return failForWantOfDisplay();
  shown->loadRequest(request);
}

void WKWebView::loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL) {
  WebPage* shown = page();
  if (!shown) return failForWantOfDisplay();
  // A null base URL is passed on as "".
  shown->loadHTML(html, baseURL ? baseURL->absoluteString() : "");
}

void WKWebView::stopLoading() {
  if (hasPage()) page()->stopLoading();
}

bool WKWebView::isLoading() { return hasPage() && page()->isLoading(); }

void WKWebView::addUserScriptAtDocumentStart(const std::string& source) { addDocumentStartScript(source); }

void WKWebView::addScriptMessageHandler(Weak<WKScriptMessageHandlerWithReply> handler, const std::string& name) {
  // A name is registered with the page once. Adding a handler under a known name only swaps the
  // map's entry, which pageScriptMessage looks up afresh for each message.
  bool added = messageHandlers_.find(name) == messageHandlers_.end();
  messageHandlers_[name] = std::move(handler);
  if (added && hasPage()) {
    page()->addMessageHandler(name);
    refreshBridge();
  }
}

Value WKWebView::valueForKey(const std::string& key) const {
  if (key == "title") return Value(title_);
  if (key == "URL") return Value(url_);
  if (key == "estimatedProgress") return Value(estimatedProgress_);
  return WebPageView::valueForKey(key);
}

namespace {
// The key of a wrapped message body that holds the document's secret.
constexpr const char* kSecretKey = "qor-bridge-secret";
}  // namespace

namespace {
// The window property under which bridgeScript leaves its wrap function and bridgeRefreshScript
// finds it. Defined without further attributes, it can be neither overwritten nor redefined by the
// page.
constexpr const char* kWrapperName = "__qor_bridge_wrap__";
}  // namespace

std::string WKWebView::bridgeScript(const std::string& secret) const {
  if (messageHandlers_.empty()) return "";
  // Only this document's own postMessage carries the secret: a frame inside
  // it has handlers of its own, which post bare bodies. The secret stays in
  // this closure; the message is a literal (no setter a page defines on
  // Object.prototype sees it) posted through the native postMessage of the
  // handlers as they were at the document's start, so no replaced handler or
  // function receives it.
  auto json = [](const Value& value) { return NSJSONSerialization::dataWithJSONObject(value).value_or("null"); };
  // The first handler found supplies the native prototype and postMessage against which the others
  // are compared. wrap skips a handler whose postMessage is no longer the native one, so running
  // it again over all names leaves the wrapped ones alone. A call postMessage(5) sends an object
  // with 5 under "body" and the secret under kSecretKey, the shape pageScriptMessage takes apart.
  return "(function(){var s=" + json(Value(secret)) + ",k=" + json(Value(kSecretKey)) +
         ",W=window,O=Object,dp=O.defineProperty,gp=O.getPrototypeOf,ap=Reflect.apply;"
         "var hs=W.webkit&&W.webkit.messageHandlers;if(!hs)return;var names=" + json(handlerNames()) +
         ",proto=null,native=null;"
         "for(var i=0;i<names.length&&!proto;i++){var h0=hs[names[i]];if(h0){proto=gp(h0);native=proto.postMessage;}}"
         "if(!proto)return;"
         "function wrap(ns){for(var i=0;i<ns.length;i++){var h=hs[ns[i]];"
         "if(!h||gp(h)!==proto||h.postMessage!==native)continue;"
         "(function(h){try{dp(h,'postMessage',{value:function(b){return ap(native,h,[{body:b,[k]:s}]);}});}"
         "catch(e){}})(h);}}"
         "dp(W," + json(Value(kWrapperName)) + ",{value:wrap});wrap(names);})();";
}

// Passes every name, old and new, and carries no secret: the wrap function kept it in its closure
// at the document's start.
std::string WKWebView::bridgeRefreshScript() const {
  if (messageHandlers_.empty()) return "";
  std::string names = NSJSONSerialization::dataWithJSONObject(handlerNames()).value_or("[]");
  std::string wrapper = NSJSONSerialization::dataWithJSONObject(Value(kWrapperName)).value_or("\"\"");
  return "(function(){var w=window[" + wrapper + "];if(typeof w==='function')w(" + names + ");})();";
}

Value WKWebView::handlerNames() const {
  Value names = Value::array({});
  for (const auto& [name, handler] : messageHandlers_) names.arrayItems().push_back(Value(name));
  return names;
}

void WKWebView::decidePageNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) {
  auto delegate = delegate_.lock();
  if (!delegate) return decide(true);
  WKNavigationAction action;
  action.request = navigation.request;
  // The range check maps each number outside 0 to 4 to Other, whose own value is -1: 3 becomes
  // Reload, 5 becomes Other.
  action.navigationType =
      navigation.type >= 0 && navigation.type <= 4 ? static_cast<WKNavigationType>(navigation.type) : WKNavigationType::Other;
  action.targetsMainFrame = navigation.mainFrame && !navigation.newWindow;
  // Holds its own copy of decide, so the delegate may keep the handler and answer after this
  // method has returned.
  delegate->decidePolicyForNavigationAction(*this, action, [decide](WKNavigationActionPolicy policy) {
    decide(policy == WKNavigationActionPolicy::Allow);
  });
}

void WKWebView::pageLoadStarted() {
  WebPageView::pageLoadStarted();
  if (auto delegate = delegate_.lock()) delegate->didStartProvisionalNavigation(*this);
}

void WKWebView::pageLoadCommitted() {
  WebPageView::pageLoadCommitted();
  if (auto delegate = delegate_.lock()) delegate->didCommitNavigation(*this);
}

void WKWebView::pageLoadFinished() {
  pageContentLoaded();
  if (auto delegate = delegate_.lock()) delegate->didFinishNavigation(*this);
}

void WKWebView::pageLoadFailed(const Ref<NSError>& error, bool provisional) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // Provisional means the load failed before its page was committed; the delegate hears of the two
  // cases through different methods.
  if (provisional) {
    delegate->didFailProvisionalNavigation(*this, error);
  } else {
    delegate->didFailNavigation(*this, error);
  }
}

void WKWebView::pagePropertyChanged(const std::string& key) {
  if (!hasPage()) return;
  WebPage* shown = page();
  // The members are what title(), URL() and valueForKey return, so these answer from the last
  // announced state without asking the page.
  if (key == "title") changeValueForKey("title", [&] { title_ = shown->title(); });
  if (key == "URL") changeValueForKey("URL", [&] { url_ = shown->url(); });
  if (key == "estimatedProgress") changeValueForKey("estimatedProgress", [&] { estimatedProgress_ = shown->estimatedProgress(); });
}

void WKWebView::pageScriptMessage(const std::string& name, const Value& body,
                                  std::function<void(const Value&, const std::string& error)> reply) {
  // Native answers go only to the trusted document itself.
  const Value* secret = body.isDictionary() ? body.find(kSecretKey) : nullptr;
  // Checked before the handler is looked up, so a sender without the secret gets "refused" whether
  // or not the name exists.
  if (!acceptsBridgeSecret(secret && secret->isString() ? secret->string() : "")) return reply(Value(), "refused");
  auto found = messageHandlers_.find(name);
  // A name never added and a handler that has since been destroyed end alike, in "no handler"; the
  // locked reference keeps the handler alive during the call.
  auto handler = found == messageHandlers_.end() ? nullptr : found->second.lock();
  if (!handler) return reply(Value(), "no handler");
  const Value* inner = body.find("body");
  // The handler gets the page's own value without the wrapper and the secret, and takes over the
  // reply, which it may give later.
  handler->didReceiveScriptMessage(*this, name, inner ? *inner : Value(), std::move(reply));
}
