// The in-app browser on systems before 8.0: its page in the legacy web view,
// whose progress tracker hands the delegate messages on to the browser.
#include "web/browser/LXSimpleWebBrowserViewController.h"

#include "web/browser/LXLegacyPublisherWebView.h"

void LXSimpleWebBrowserViewController::makeLegacyWebView() {
  auto self = selfAs<LXSimpleWebBrowserViewController>();
  // No page bridge here: the legacy view gets only what the address bar would.
  LXLegacyPublisherWebView made = LXMakeLegacyPublisherWebView(
      Weak<UIWebViewDelegate>(self), Weak<LXWebViewProgressTrackerDelegate>(self), publisherDomain(), "");
  uiWebView_ = made.webView;
  uiWebViewProgress_ = made.tracker;
}

bool LXSimpleWebBrowserViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                                  UIWebViewNavigationType type) {
  return allowsNavigation(request, LXNavigationTypeOfLegacyNavigation(type), LXLegacyWebViewURL(web));
}

void LXSimpleWebBrowserViewController::followPage(const UIWebView& web) {
  // As with the newer view, the address follows the page, so that a share
  // names the page shown.
  if (std::string shown = LXLegacyWebViewURL(web); !shown.empty()) url_ = shown;
}

void LXSimpleWebBrowserViewController::webViewDidStartLoad(UIWebView& web) {
  followPage(web);
  pageDidStartLoad();
}

void LXSimpleWebBrowserViewController::webViewDidFinishLoad(UIWebView& web) {
  followPage(web);
  // This web view tells no title as it changes; the page's is read once it loaded.
  titleBar_->titleLabel()->setText(web.stringByEvaluatingJavaScriptFromString("document.title").value_or(""));
  pageDidFinishLoad(web);
}

void LXSimpleWebBrowserViewController::webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker&,
                                                                                double progress) {
  progressDidChange(progress);
}
