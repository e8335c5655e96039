/*
 * Runs pages for a delegate that answers navigation questions at once, and serves the calls page
 * script makes into native functions. Loads are handed to the base class's page, whose events come
 * back through the overridden hooks: decidePageNavigation asks the delegate and remembers what it
 * allowed, and the start or redirect of a load picks its request out of that list into request_.
 * The script from bridgeScript and the answers of bridgeRequest both come from javaScriptContext_,
 * so a page can call just what is registered there.
 */
#include "platform/web/UIWebView.h"

#include <glib.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/web/WebEngine.h"

namespace {

constexpr double kSynchronousScriptCapSeconds = 5;
// Allowed navigations remembered until the main frame's load starts.
constexpr size_t kAllowedRequestsKept = 16;

// GLib returns null for a malformed escape or an encoded zero byte; that becomes nullopt, which
// keeps it apart from a valid empty text. "a%2Fb" gives "a/b".
std::optional<std::string> percentDecoded(const std::string& text) {
  char* decoded = g_uri_unescape_string(text.c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string result(decoded);
  g_free(decoded);
  return result;
}

}  // namespace

Ref<UIWebView> UIWebView::create(CGRect frame) { return std::make_shared<UIWebView>(frame); }

UIWebView::UIWebView(CGRect frame) : WebPageView(frame) {
  // The context is a member of this view, so the captured pointer is used only by something the
  // view itself owns.
  javaScriptContext_.setChangeHandler([this] { refreshBridge(); });
}

std::string UIWebView::bridgeScript(const std::string& secret) const {
  return javaScriptContext_.installScript(bridgeURLPrefix(), secret);
}

std::string UIWebView::bridgeRefreshScript() const { return javaScriptContext_.refreshScript(); }

void UIWebView::failForWantOfDisplay() {
  reportNoDisplay([this](const Ref<NSError>& error) {
    if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, error);
  });
}

void UIWebView::loadRequest(const NSURLRequest& request) {
  // Kept before the page is asked for, so request() also answers when the load fails for want of a
  // display.
  request_ = request;
  WebPage* shown = page();
  if (!shown) return failForWantOfDisplay();
  shown->loadRequest(request);
}

void UIWebView::loadHTMLString(const std::string& html, const Ref<NSURL>& baseURL) {
  request_ = NSURLRequest(baseURL);
  WebPage* shown = page();
  if (!shown) return failForWantOfDisplay();
  shown->loadHTML(html, baseURL ? baseURL->absoluteString() : "");
}

void UIWebView::stopLoading() {
  if (hasPage()) page()->stopLoading();
}

bool UIWebView::isLoading() { return hasPage() && page()->isLoading(); }

std::optional<std::string> UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  if (!hasPage()) return std::nullopt;
  sendWaitingScroll();
  // Shared with the callback, because the reply may come after the wait has given up and this
  // frame is gone. A script error stores "" instead of leaving the optional empty, so it ends the
  // wait at once; running out of time gives "" too.
  auto answer = std::make_shared<std::optional<std::string>>();
  page()->evaluateJavaScript(script, [answer](const WebScriptResult& result) { *answer = result.error ? "" : result.text; });
  WebEngine::shared().iterateUntil([answer] { return answer->has_value(); }, kSynchronousScriptCapSeconds);
  requestSnapshot();
  return answer->value_or("");
}

void UIWebView::decidePageNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) {
  bool allow = true;
  if (auto delegate = delegate_.lock()) {
    allow = delegate->shouldStartLoadWithRequest(*this, navigation.request,
                                                 static_cast<UIWebViewNavigationType>(navigation.type));
  }
  // Frames inside the page are asked about alike; the main frame's load,
  // when it starts, picks its own request out of these.
  if (allow && !navigation.newWindow) {
    // The oldest request makes room, so the list stays bounded when many frames navigate before a
    // main load starts.
    if (allowedRequests_.size() == kAllowedRequestsKept) allowedRequests_.erase(allowedRequests_.begin());
    allowedRequests_.push_back(navigation.request);
  }
  decide(allow);
}

// Searches from the newest, so of two allowed requests with the same URL the later one wins.
// Without a match, request_ stays if its URL is already the page's, which keeps its method and
// body; otherwise a plain request for the page's URL replaces it.
void UIWebView::adoptMainFrameRequest() {
  std::string url = page()->url();
  for (auto it = allowedRequests_.rbegin(); it != allowedRequests_.rend(); ++it) {
    if (it->URL() && it->URL()->absoluteString() == url) {
      request_ = *it;
      allowedRequests_.clear();
      return;
    }
  }
  allowedRequests_.clear();
  if (!request_ || !request_->URL() || request_->URL()->absoluteString() != url) request_ = NSURLRequest(NSURL::URLWithString(url));
}

void UIWebView::pageLoadRedirected() {
  WebPageView::pageLoadRedirected();
  adoptMainFrameRequest();
}

void UIWebView::pageLoadStarted() {
  WebPageView::pageLoadStarted();
  adoptMainFrameRequest();
  loadFailed_ = false;
  if (auto delegate = delegate_.lock()) delegate->webViewDidStartLoad(*this);
}

void UIWebView::pageLoadFinished() {
  pageContentLoaded();
  // WebKit ends a failed load as well; its delegate heard of the failure.
  if (loadFailed_) return;
  if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

void UIWebView::pageLoadFailed(const Ref<NSError>& error, bool) {
  loadFailed_ = true;
  if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(*this, error);
}

std::optional<WebSchemeReply> UIWebView::bridgeRequest(const std::string& path) {
  // OBJECT/FUNCTION?ARGUMENTS (a JSON array of strings)
  const std::string& rest = path;
  // The path is split before it is decoded, so an encoded slash or question mark stays part of a
  // name. In "store/get?%5B%22a%22%5D" the slash is at 5 and the question mark at 9, which gives
  // "store", "get" and the one argument "a".
  size_t slash = rest.find('/');
  size_t question = rest.find('?');
  if (slash == std::string::npos || question == std::string::npos || question < slash) return WebBridgeRefusal();
  auto object = percentDecoded(rest.substr(0, slash));
  auto function = percentDecoded(rest.substr(slash + 1, question - slash - 1));
  auto argumentsText = percentDecoded(rest.substr(question + 1));
  if (!object || !function || !argumentsText) return WebBridgeRefusal();
  std::vector<std::string> arguments;
  if (auto parsed = NSJSONSerialization::JSONObjectWithData(Data(*argumentsText)); parsed && parsed->isArray()) {
    // An item that is no string becomes "", so the arguments after it keep their positions. Text
    // that is no JSON array calls the function without arguments.
    for (const auto& item : parsed->arrayItems()) arguments.push_back(item.isString() ? item.string() : "");
  }
  auto answer = javaScriptContext_.call(*object, *function, arguments);
  if (!answer) return WebSchemeReply{404, "text/plain; charset=utf-8", Data(std::string_view("no such function"))};
  return WebSchemeReply{200, "text/plain; charset=utf-8", Data(*answer)};
}

Value UIWebView::valueForKey(const std::string& key) const {
  if (key == "estimatedProgress") return Value(estimatedProgress_);
  return WebPageView::valueForKey(key);
}

void UIWebView::pagePropertyChanged(const std::string& key) {
  if (key != "estimatedProgress" || !hasPage()) return;
  double estimate = page()->estimatedProgress();
  // An unchanged estimate is not announced again to observers.
  if (estimate != estimatedProgress_) changeValueForKey("estimatedProgress", [&] { estimatedProgress_ = estimate; });
}
