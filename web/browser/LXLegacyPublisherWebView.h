#pragma once

#include <string>

#include "platform/web/UIWebView.h"
#include "platform/web/WKWebView.h"
#include "web/base/LXWebViewProgressTracker.h"

// What the in-app browser and the web reader share on systems before 8.0,
// where their page lives in the legacy web view watched by a progress tracker.

// Whether those screens take the legacy web view on this device.
bool LXPublisherScreensUseLegacyWebView();

// The legacy web view of such a screen and the tracker that is its delegate.
struct LXLegacyPublisherWebView {
  Ref<UIWebView> webView;
  Ref<LXWebViewProgressTracker> tracker;
};

// A see-through legacy web view whose tracker hands every delegate message to
// `screen` and reports the progress to `progress`. A non-empty `bridgeScript`
// runs at the start of every document of the publisher's hosts (`domain`) and
// of no other: its pages alone see the bridge, and only the page it is meant
// for, never the one a navigation leaves.
LXLegacyPublisherWebView LXMakeLegacyPublisherWebView(Weak<UIWebViewDelegate> screen,
                                                     Weak<LXWebViewProgressTrackerDelegate> progress,
                                                     const std::string& domain, const std::string& bridgeScript);

// A legacy navigation type in the newer web view's numbering ("other" is -1),
// so that both web views go through one navigation policy.
WKNavigationType LXNavigationTypeOfLegacyNavigation(UIWebViewNavigationType type);

// The address of the page a legacy web view shows or is loading, "" without one.
std::string LXLegacyWebViewURL(const UIWebView& webView);
