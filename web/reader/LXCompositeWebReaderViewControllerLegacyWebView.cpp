// The web reader on systems before 8.0: its page in the legacy web view,
// whose progress tracker hands the delegate messages on to the reader.
#include "web/reader/LXCompositeWebReaderViewController.h"

#include "web/browser/LXLegacyPublisherWebView.h"

// The web view and its tracker are made as a pair and kept by the reader, which passes itself on
// as weak references, so the three do not keep one another alive. The publisher domain is read
// once, at this call.
void LXCompositeWebReaderViewController::makeLegacyWebView() {
  auto self = selfAs<LXCompositeWebReaderViewController>();
  LXLegacyPublisherWebView made = LXMakeLegacyPublisherWebView(
      Weak<UIWebViewDelegate>(self), Weak<LXWebViewProgressTrackerDelegate>(self), publisherDomain(), bridgeScript());
  uiWebView_ = made.webView;
  uiWebViewProgress_ = made.tracker;
}

// Turns the legacy navigation type into the newer one, so that allowsNavigation can decide for
// both web views; a false answer stops the load. The last argument is taken from the web view
// itself, not from the request.
bool LXCompositeWebReaderViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                                    UIWebViewNavigationType type) {
  return allowsNavigation(request, LXNavigationTypeOfLegacyNavigation(type), LXLegacyWebViewURL(web));
}

void LXCompositeWebReaderViewController::webViewDidStartLoad(UIWebView&) { pageDidStartLoad(); }

void LXCompositeWebReaderViewController::webViewDidFinishLoad(UIWebView&) { pageDidFinishLoad(); }

void LXCompositeWebReaderViewController::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  pageDidFailLoad(error);
}

void LXCompositeWebReaderViewController::webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker&,
                                                                                  double progress) {
  progressDidChange(progress);
}
