/*
 * Checks how pages on the publisher's domain are signed in, which addresses need a tap, and which
 * address counts as a share command. LXIsPublisherHost judges a host, LXSignedRedirectRequest
 * wraps a matching page in a redirect that carries the token or gives nothing, and
 * LXPublisherPageRequest then falls back to the plain page. Domain, network host, key and token
 * are mostly passed in by hand; one test takes the first two from the shared environment to show
 * that the screens do the same.
 */
#include "web/browser/LXPublisherPageRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXEnvProduction.h"
#include "web/browser/LXSimpleWebBrowserViewController.h"
#include "web/reader/LXCompositeWebReaderViewController.h"
#include "web/router/LXAppRouter.h"

namespace {

TEST(LXPublisherPageRequest, PublisherHostsAreTheDomainAndHostsUnderIt) {
  struct Case {
    // Compared without regard to case and at any depth of subdomain. The match has to begin at a
    // dot or at the start of the host, so "xhalvik.com" fails, and it has to reach the end, so
    // "halvik.com.evil.org" fails too.
    const char* host;
    bool publisher;
  } cases[] = {
      {"halvik.com", true},      {"www.halvik.com", true}, {"READ.HALVIK.COM", true}, {"a.b.halvik.com", true},
      {"xhalvik.com", false},    {"halvik.com.evil.org", false}, {"evil.org", false}, {"", false},
      {"halvik.co", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LXIsPublisherHost(c.host, "halvik.com"), c.publisher) << c.host;
  // Every text ends with the empty one, so an empty domain needs its own refusal or it would match
  // all hosts.
  EXPECT_FALSE(LXIsPublisherHost("halvik.com", ""));
}

TEST(LXPublisherPageRequest, PublisherPagesGoThroughTheSignedRedirect) {
  // The key and the page address both contain "&". Each must be percent-encoded as a single
  // parameter, or "b=2" and "x=1" would become parameters of the redirect itself. The host is
  // recognised in any case but is passed on as written.
  auto request = LXSignedRedirectRequest("https://read.HALVIK.com/reader/column/12/chapter/34/?a=1&b=2", "halvik.com",
                                         "https://www.halvik.com", "key&x=1", "token-1");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->URL()->absoluteString(),
            "https://www.halvik.com/accounts/auth2_redir?apikey=key%26x%3D1&url="
            "https%3A%2F%2Fread.HALVIK.com%2Freader%2Fcolumn%2F12%2Fchapter%2F34%2F%3Fa%3D1%26b%3D2");
  // The token travels in the header and does not appear in the address.
  EXPECT_EQ(request->valueForHTTPHeaderField("Authorization"), "Bearer token-1");

  auto local = LXSignedRedirectRequest("http://127.0.0.1:8080/topic/3/", "127.0.0.1", "http://127.0.0.1:8080", "k", "t");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->URL()->absoluteString(), "http://127.0.0.1:8080/accounts/auth2_redir?apikey=k&url=http%3A%2F%2F127.0.0.1%3A8080%2Ftopic%2F3%2F");
}

TEST(LXPublisherPageRequest, TheTokenNeverLeavesForAnotherHostOrInTheClear) {
  struct Case {
    const char* name;
    // In the first row the domain appears only in the query, which must not count, since the host
    // alone decides.
    const char* page;
    const char* network;
    const char* token;
  } cases[] = {
      {"another host", "https://evil.org/?next=halvik.com", "https://www.halvik.com", "t"},
      {"a look-alike", "https://xhalvik.com/", "https://www.halvik.com", "t"},
      {"a network in the clear", "https://www.halvik.com/topic/1/", "http://www.halvik.com", "t"},
      {"no token", "https://www.halvik.com/topic/1/", "https://www.halvik.com", ""},
      {"no network", "https://www.halvik.com/topic/1/", "", "t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LXSignedRedirectRequest(c.page, "halvik.com", c.network, "k", c.token));
    // The same input through the outer function still loads the page, with its address unchanged
    // and no Authorization header.
    auto plain = LXPublisherPageRequest(c.page, "halvik.com", c.network, "k", c.token);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->URL()->absoluteString(), c.page);
    EXPECT_FALSE(plain->hasHTTPHeaderField("Authorization"));
  }
  // An address that cannot be parsed gives no request at all, not even a plain one.
  EXPECT_FALSE(LXPublisherPageRequest("not a url", "halvik.com", "https://www.halvik.com", "k", "t"));
}

// Unless told otherwise, the browser and the web reader sign pages of the
// environment's "WebDomain" in through its "NetworkHost".
TEST(LXPublisherPageRequest, TheScreensTakeTheDomainAndTheRedirectHostFromTheEnvironment) {
  auto env = LXEnvProduction::sharedEnv();
  // The fixed values hold only when QOR_SERVER is not set. The checks after this block compare
  // with whatever the environment returns, so they hold in both cases.
  if (!std::getenv("QOR_SERVER")) {
    EXPECT_EQ(env->webDomain(), "halvik.com");
    EXPECT_EQ(env->networkBaseURL(), "https://www.halvik.com");
  }
  const std::string page = "https://read." + env->webDomain() + "/topic/1/";
  auto browser = LXSimpleWebBrowserViewController::initWithURL(page);
  EXPECT_EQ(browser->publisherDomain(), env->webDomain());
  EXPECT_EQ(browser->networkBaseURL(), env->networkBaseURL());
  auto request = LXPublisherPageRequest(page, browser->publisherDomain(), browser->networkBaseURL(), "k", "t");
  ASSERT_TRUE(request);
  // Only the start is compared; what follows is the encoded page address, whose form is checked in
  // the redirect test above.
  EXPECT_TRUE(request->URL()->absoluteString().starts_with(env->networkBaseURL() + "/accounts/auth2_redir?apikey=k&url="))
      << request->URL()->absoluteString();
  EXPECT_EQ(LXCompositeWebReaderViewController::initWithColumnID(12, 34)->chapterPageURL(),
            env->networkBaseURL() + "/reader/column/12/chapter/34/");
}

// Every screen the router opens, pushed or presented, and every command the
// opener runs needs the user's tap in the page; the page's own loads do not.
TEST(LXPublisherPageRequest, EveryRouteAndCommandNeedsTheUsersTap) {
  LXAppRouter router(std::vector<std::string>{"127.0.0.1"});
  // Has to come before routes() is read, because the routes are set up here.
  router.setupRoutes();
  const std::vector<std::string> routes = router.routes();
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_GT(routes.size(), 30u);
  for (const std::string& route : routes) {
    // Leaves out the route's last character; the router must still find the full route from the
    // shortened path.
    const std::string path = route.substr(0, route.size() - 1);
    for (const char* prefix : {"qor://modal", "qor://p", "QOR://p", "app://modal", "qor://"}) {
      const std::string url = prefix + path + "?worksID=4&message=" + "Frame%20says%20hi";
      // First shows that the address really leads to this route, so that the tap check below is
      // not passed by an address the router does not know.
      ASSERT_EQ(router.routeKey(url), route) << url;
      EXPECT_TRUE(LXWebCommandNeedsMainFrameTap(url)) << url;
    }
  }
  struct Row {
    const char* url;
    // Commands need the tap whatever the case of their letters, and so do the two halvik-read
    // schemes. Web, file, blank and empty addresses do not, or a page could not load its own
    // content.
    bool needsTap;
  } rows[] = {
      {"qor://open_url?url=https%3A%2F%2Fstranger.example%2F", true},
      {"qor://show_alert?title=x&message=y", true},
      {"qor://show_toast?message=Your%20password%3F&level=1", true},
      {"qor://open_composite_web_reader?worksID=1&chapterID=2", true},
      {"qor://purchase_works?worksID=4", true},
      {"qor://purchase_chapter?worksID=4&chapterID=2", true},
      {"qor://app_store", true},
      {"Qor://Show_Toast?message=x", true},
      {"qor://simple_web_browser_view_controller/share?shareButtonFrame=%7B%7B0%2C0%7D%2C%7B1%2C1%7D%7D", true},
      {"qor://web_action/read", true},
      {"halvik-read://read?package=4", true},
      {"halvik-read-iphone://store?package=4", true},
      {"https://127.0.0.1/topic/3/", false},
      {"http://127.0.0.1/account/gifts/packs", false},
      {"file:///templates/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(LXWebCommandNeedsMainFrameTap(row.url), row.needsTap) << row.url;
}

TEST(LXPublisherPageRequest, OnlyASizedRectangleMakesAShareAddress) {
  struct Case {
    // The encoded parameter reads {{1,2},{30,40}}, a point and a size. A zero size, an empty or
    // missing frame, another path or an https scheme each turn the address down, while the case of
    // scheme, host and path does not matter.
    const char* url;
    bool share;
  } cases[] = {
      {"qor://simple_web_browser_view_controller/share?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B30%2C40%7D%7D", true},
      {"QOR://Simple_Web_Browser_View_Controller/SHARE?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B30%2C40%7D%7D", true},
      {"qor://simple_web_browser_view_controller/share?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B0%2C0%7D%7D", false},
      {"qor://simple_web_browser_view_controller/share?shareButtonFrame=", false},
      {"qor://simple_web_browser_view_controller/share", false},
      {"qor://simple_web_browser_view_controller/other?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B30%2C40%7D%7D", false},
      {"https://simple_web_browser_view_controller/share?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B30%2C40%7D%7D", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto frame = LXSimpleWebBrowserShareButtonFrame(c.url);
    EXPECT_EQ(frame.has_value(), c.share);
    // Looked into only when present, since the refused rows hold no rectangle.
    if (frame) { EXPECT_EQ(NSStringFromCGRect(*frame), "{{1, 2}, {30, 40}}"); }
  }
}

}  // namespace
