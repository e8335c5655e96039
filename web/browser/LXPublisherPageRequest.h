#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/net/NSURLRequest.h"

class WebPageView;

// How the in-app browser and the web reader ask for the publisher's pages
// signed in, and what their pages may ask of the app.

// Whether `host` is the publisher's domain or a host under it ("a.b.domain"),
// letters compared without regard to case; "xdomain" is not under "domain".
bool LXIsPublisherHost(const std::string& host, const std::string& domain);

// The sign-in redirect for a page: "<network>/accounts/auth2_redir?apikey=…&url=…"
// with "Authorization: Bearer <token>", both values percent-escaped. `network`
// is the network's base address ("https://host" or, for a local server,
// "http://127.0.0.1:port"). The token travels only over https or to a loopback
// host; nullopt when the network is neither, when there is no token, or when
// the page's host is not the publisher's: the page is then asked for as it is,
// without the token.
std::optional<NSURLRequest> LXSignedRedirectRequest(const std::string& pageURL, const std::string& domain,
                                                    const std::string& network, const std::string& apiKey,
                                                    const std::string& accessToken);

// The request a browser loads for `pageURL`: the signed redirect when it
// applies, else the address itself (nullopt for text that is no URL).
std::optional<NSURLRequest> LXPublisherPageRequest(const std::string& pageURL, const std::string& domain,
                                                   const std::string& network, const std::string& apiKey,
                                                   const std::string& accessToken);

// The publisher's domain and its network's base address ("scheme://host[:port]")
// as the environment gives them ("WebDomain" and "NetworkHost").
std::string LXPublisherDefaultDomain();
std::string LXPublisherDefaultNetworkBaseURL();
// Whether `url` is an http(s) page on one of the publisher's hosts.
bool LXIsPublisherPageURL(const std::string& url, const std::string& domain);
// The current session's access token, "" without one.
std::string LXPublisherAccessToken();
// `body` wrapped so that it runs only in documents of the publisher's hosts.
std::string LXPublisherOnlyScript(const std::string& domain, const std::string& body);

// What the URL opener is told of a web view's navigation: the screen it comes
// from, the hint to leave web addresses alone unless a link was tapped, and the
// page shown (when one is) to resolve relative addresses against.
Value LXWebNavigationOpenerOptions(bool linkTapped, const std::string& fromClassName, const std::string& shownURL);

// Whether a navigation to `url` needs the user: every address of the app's
// own schemes ("qor", "app", "halvik-read", "halvik-read-iphone", without
// regard to case), since each opens a screen, shows text or acts for the
// user. Web views take those only from a tap in the main frame's own
// document, never from a frame inside the page.
bool LXWebCommandNeedsMainFrameTap(const std::string& url);
// Sets that rule on a web view; `refused` hears each command it refused.
void LXRequireMainFrameTapForCommands(WebPageView& webView,
                                      std::function<void(const std::string& url)> refused = nullptr);

// The browser's page bridge: window.qor_app with share_uri, open_uri,
// alert_uri and toast_uri, which only build qor addresses with every argument
// through encodeURIComponent. Installed at document start of trusted pages only.
const std::string& LXSimpleWebBrowserBridgeScript();

// The share button's rectangle of a "qor://simple_web_browser_view_controller/share"
// address (scheme, host and path without regard to case) whose
// "shareButtonFrame" reads as a rectangle of some size; nullopt otherwise.
std::optional<CGRect> LXSimpleWebBrowserShareButtonFrame(const std::string& url);
