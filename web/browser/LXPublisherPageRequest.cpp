/*
 * Decides which addresses count as the publisher's, builds the signed-in request for them, and
 * sets the terms on which pages and the app talk to each other. The host test is the base for the
 * rest: the signed redirect and the page check call it, and the script wrapper repeats it in
 * JavaScript, so a change to one has to be made in the other. In the other direction, pages get a
 * bridge that builds app addresses, and the share address is read back here.
 */
#include "web/browser/LXPublisherPageRequest.h"

#include <algorithm>
#include <cctype>

#include "app/LXAPISession.h"
#include "app/LXAPISessionStorage.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURL.h"
#include "platform/web/WebPageView.h"
#include "ui/widgets/LXURLUtilities.h"

namespace {

std::string lowercased(std::string text) {
  // The character is taken as unsigned because tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isLoopbackHost(const std::string& host) {
  std::string h = lowercased(host);
  return h == "localhost" || h == "::1" || h == "[::1]" || h.rfind("127.", 0) == 0;
}

}  // namespace

bool LXIsPublisherHost(const std::string& host, const std::string& domain) {
  if (host.empty() || domain.empty()) return false;
  std::string h = lowercased(host);
  std::string d = lowercased(domain);
  if (h == d) return true;
  // The host must be longer than the domain, which also keeps the last index from wrapping below
  // zero. For "a.site.com" and "site.com" the lengths are 10 and 8, and the character at index 1
  // is the dot; for "xsite.com" the one at index 0 is "x", so it is refused.
  return h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0 && h[h.size() - d.size() - 1] == '.';
}

std::string LXPublisherDefaultDomain() { return LXEnvProduction::sharedEnv()->webDomain(); }

std::string LXPublisherDefaultNetworkBaseURL() { return LXEnvProduction::sharedEnv()->networkBaseURL(); }

bool LXIsPublisherPageURL(const std::string& url, const std::string& domain) {
  Ref<NSURL> parsed = NSURL::URLWithString(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https") &&
         LXIsPublisherHost(parsed->host(), domain);
}

std::string LXPublisherAccessToken() {
  auto session = LXAppContext::sharedContext()->apiSession();
  auto storage = session ? session->storage() : nullptr;
  // No session, no storage and no token all end as "", which LXSignedRedirectRequest takes as a
  // reason not to sign.
  return storage ? storage->accessToken().value_or("") : "";
}

std::string LXPublisherOnlyScript(const std::string& domain, const std::string& body) {
  // The domain goes in as a JSON string, so quotes or backslashes in it cannot end the literal and
  // become code.
  std::string literal = NSJSONSerialization::dataWithJSONObject(Value(domain)).value_or("\"\"");
  // The slice takes one character more than the domain, so the dot is compared too: with
  // "site.com", the last 9 characters of "a.site.com" are ".site.com". An empty domain returns
  // before the body runs. The line break after the body keeps a trailing // comment in it from
  // swallowing the closing brackets.
  return "(function(){var h = location.hostname.toLowerCase(), d = String(" + literal +
         ").toLowerCase(); if (!d || (h !== d && h.slice(-d.length - 1) !== '.' + d)) return;\n" + body + "\n})();";
}

bool LXWebCommandNeedsMainFrameTap(const std::string& url) {
  // Every address of the app's own schemes opens a screen, shows text or acts
  // for the user (routes, commands, the maker's words): naming some would let
  // a frame reach the same screens through the others.
  static const char* const kAppSchemes[] = {"qor", "app", "halvik-read", "halvik-read-iphone"};
  Ref<NSURL> parsed = NSURL::URLWithString(url);
  if (!parsed) return false;
  // Schemes are compared whole and in lower case, so "QOR" counts but "qorx" does not. Text that
  // is no URL needs no tap.
  std::string scheme = lowercased(parsed->scheme());
  return std::any_of(std::begin(kAppSchemes), std::end(kAppSchemes),
                     [&scheme](const char* own) { return scheme == own; });
}

void LXRequireMainFrameTapForCommands(WebPageView& webView, std::function<void(const std::string& url)> refused) {
  webView.setMainFrameTapRequired(&LXWebCommandNeedsMainFrameTap, std::move(refused));
}

Value LXWebNavigationOpenerOptions(bool linkTapped, const std::string& fromClassName, const std::string& shownURL) {
  Value options = Value::dictionary({{"LXOpenURLFromViewControllerKey", fromClassName}});
  // The key is present only for navigations without a tap, and the base address only when a page
  // is shown; a reader has to treat a missing key as "no".
  if (!linkTapped) options.set("LXOpenURLShouldIgnoreHTTPKey", true);
  if (!shownURL.empty()) options.set("LXOpenURLBaseURLKey", shownURL);
  return options;
}

std::optional<NSURLRequest> LXSignedRedirectRequest(const std::string& pageURL, const std::string& domain,
                                                    const std::string& network, const std::string& apiKey,
                                                    const std::string& accessToken) {
  Ref<NSURL> page = NSURL::URLWithString(pageURL);
  // Checked before anything is built: a page on a foreign host, or a missing token, never gets as
  // far as a request that carries the bearer.
  if (!page || !LXIsPublisherHost(page->host(), domain) || accessToken.empty()) return std::nullopt;
  Ref<NSURL> base = NSURL::URLWithString(network);
  if (!base || base->host().empty()) return std::nullopt;
  // The bearer is a secret: it crosses the network encrypted, or stays on this machine.
  const bool secure = base->scheme() == "https" || (base->scheme() == "http" && isLoopbackHost(base->host()));
  if (!secure) return std::nullopt;
  std::string authority = base->host();
  if (base->port()) authority += ":" + std::to_string(*base->port());
  // The page's address is escaped as a whole, since an "&" of its own would otherwise end the
  // "url" parameter and cut the address short.
  Ref<NSURL> redirect = NSURL::URLWithString(base->scheme() + "://" + authority + "/accounts/auth2_redir?apikey=" +
                                             zk_stringByAddingPercentEncoding(apiKey) +
                                             "&url=" + zk_stringByAddingPercentEncoding(pageURL));
  if (!redirect) return std::nullopt;
  NSURLRequest request(redirect);
  // The token travels in a header and is not part of the redirect's address.
  request.setValueForHTTPHeaderField("Bearer " + accessToken, "Authorization");
  return request;
}

std::optional<NSURLRequest> LXPublisherPageRequest(const std::string& pageURL, const std::string& domain,
                                                   const std::string& network, const std::string& apiKey,
                                                   const std::string& accessToken) {
  // A refusal to sign is not an error here: the page is asked for without the token, and nullopt
  // is left for text that does not parse.
  if (auto signed_ = LXSignedRedirectRequest(pageURL, domain, network, apiKey, accessToken)) return signed_;
  Ref<NSURL> page = NSURL::URLWithString(pageURL);
  if (!page) return std::nullopt;
  return NSURLRequest(page);
}

const std::string& LXSimpleWebBrowserBridgeScript() {
  // The functions return addresses and do not navigate; the page has to open the result itself.
  // share_uri writes the frame in the form CGRectFromString reads: x 1, y 2, width 30 and height
  // 40 give "{{1,2},{30,40}}", which is then escaped. Keys and paths here must match what
  // LXSimpleWebBrowserShareButtonFrame looks for. open_uri leaves out "referrer" when it is
  // undefined, null or empty.
  static const std::string script = R"JS((function () {
  'use strict';
  var e = encodeURIComponent;
  window.qor_app = {
    share_uri: function (frame) {
      frame = frame || {};
      var text = '{{' + Number(frame.x) + ',' + Number(frame.y) + '},{' + Number(frame.width) + ',' + Number(frame.height) + '}}';
      return 'qor://simple_web_browser_view_controller/share?shareButtonFrame=' + e(text);
    },
    open_uri: function (uri, referrer) {
      var out = 'qor://open_url?url=' + e(String(uri));
      if (referrer !== undefined && referrer !== null && String(referrer) !== '') out += '&referrer=' + e(String(referrer));
      return out;
    },
    alert_uri: function (title, message, acknowledgeButtonTitle) {
      return 'qor://show_alert?title=' + e(String(title)) + '&message=' + e(String(message)) +
        '&acknowledgeButtonTitle=' + e(String(acknowledgeButtonTitle));
    },
    toast_uri: function (message, level) {
      return 'qor://show_toast?message=' + e(String(message)) + '&level=' + e(String(level));
    }
  };
})();)JS";
  return script;
}

std::optional<CGRect> LXSimpleWebBrowserShareButtonFrame(const std::string& url) {
  Ref<NSURL> parsed = NSURL::URLWithString(url);
  if (!parsed) return std::nullopt;
  if (lowercased(parsed->scheme()) != "qor" || lowercased(parsed->host()) != "simple_web_browser_view_controller" ||
      lowercased(parsed->path()) != "/share")
    return std::nullopt;
  auto query = lx_dictionaryRepresentationOfURLQuery(url);
  auto found = query.find("shareButtonFrame");
  if (found == query.end() || found->second.empty()) return std::nullopt;
  CGRect frame = CGRectFromString(found->second);
  // Number(undefined) and other bad input from the page can leave no usable rectangle, so one
  // without positive width and height is refused: "{{1,2},{0,40}}" gives nullopt, while a negative
  // origin is accepted.
  if (frame.size.width <= 0 || frame.size.height <= 0) return std::nullopt;
  return frame;
}
