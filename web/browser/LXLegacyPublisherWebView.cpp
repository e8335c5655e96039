/*
 * Builds the legacy web view with its progress tracker and translates its navigation types and
 * address for code written around the newer web view. The screen sits behind the tracker, which is
 * the view's real delegate. The view holds that delegate weakly, so whoever takes the returned
 * pair must keep the tracker as well as the view.
 */
#include "web/browser/LXLegacyPublisherWebView.h"

#include "foundation/ZKDeviceModel.h"
#include "platform/uikit/UIColor.h"
#include "web/browser/LXPublisherPageRequest.h"

bool LXPublisherScreensUseLegacyWebView() { return !zk_isSystemVersionAtLeast("8.0"); }

LXLegacyPublisherWebView LXMakeLegacyPublisherWebView(Weak<UIWebViewDelegate> screen,
                                                     Weak<LXWebViewProgressTrackerDelegate> progress,
                                                     const std::string& domain, const std::string& bridgeScript) {
  LXLegacyPublisherWebView made{UIWebView::create(), LXWebViewProgressTracker::create()};
  // Both receivers are set before attaching, so the tracker already has somewhere to pass the
  // first message.
  made.tracker->setWebViewProxyDelegate(std::move(screen));
  made.tracker->setProgressDelegate(std::move(progress));
  made.tracker->attachToWebView(made.webView);
  made.webView->setOpaque(false);
  made.webView->setBackgroundColor(UIColor::clearColor());
  if (!bridgeScript.empty()) {
    // The view gives its page context only to documents it trusts, at their
    // start; the script checks the host once more in the page itself.
    made.webView->setBridgeTrust([domain](const std::string& url) { return LXIsPublisherPageURL(url, domain); });
    made.webView->javaScriptContext().addScript(LXPublisherOnlyScript(domain, bridgeScript));
  }
  return made;
}

WKNavigationType LXNavigationTypeOfLegacyNavigation(UIWebViewNavigationType type) {
  const auto value = static_cast<int64_t>(type);
  // Values 0 to 4 mean the same in both enumerations, so a tapped link, 0, stays 0. The legacy
  // "other" is 5 and falls outside the range, as does any unknown value.
  return value >= 0 && value <= 4 ? static_cast<WKNavigationType>(value) : WKNavigationType::Other;
}

std::string LXLegacyWebViewURL(const UIWebView& webView) {
  const auto& request = webView.request();
  return request && request->URL() ? request->URL()->absoluteString() : "";
}
