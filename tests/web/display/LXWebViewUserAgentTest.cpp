/*
 * Checks that creating the first web view settles the user agent the app publishes, that a second
 * view leaves it alone, and that a page request carries it over HTTP. The agent and the user
 * defaults are shared by the whole process, so both are reset before the neighbours are registered
 * and the first view is made.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXHTTPHeaderFields.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// A failure ends the wait too, so a broken load shows up in the request checks instead of running
// into the time cap.
struct LoadWatcher : UIWebViewDelegate {
  bool ended = false;
  void webViewDidFinishLoad(UIWebView&) override { ended = true; }
  void didFailLoadWithError(UIWebView&, const Ref<NSError>&) override { ended = true; }
};

// As at start: web/ registers its neighbours, then screens make web views.
TEST(LXWebViewUserAgent, TheFirstWebViewRegistersTheAppsAgentAndLaterOnesKeepIt) {
  ScopedAppHome appHome;
  TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
  NSUserDefaults::resetStandardUserDefaults();
  LXWebViewUserAgentResetForTesting();
  LXWebRegisterNeighbours();
  EXPECT_EQ(LXWebViewUserAgent(), std::nullopt) << "none before the first web view";

  auto first = UIWebView::create({0, 0, 320, 480});
  auto published = LXWebViewUserAgent();
  ASSERT_TRUE(published);
  EXPECT_TRUE(published->starts_with("Mozilla/5.0 ")) << *published;
  // With an empty system agent only the app's own tag is left, which makes it usable as the
  // expected ending.
  std::string tag = LXWebViewUserAgentForSystemUserAgent("");
  EXPECT_TRUE(published->ends_with(tag)) << *published;
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("UserAgent"), *published);

  auto second = UIWebView::create({0, 0, 320, 480});
  EXPECT_EQ(LXWebViewUserAgent(), published);

  // The pages send it, the bracketed tag in HTTP's parentheses.
  LoopbackServer server;
  server.respond("/page", 200, "<p>ua</p>", "text/html");
  auto watcher = std::make_shared<LoadWatcher>();
  second->setDelegate(watcher);
  second->loadRequest(NSURLRequest(NSURL::URLWithString(server.baseURL() + "/page")));
  ASSERT_TRUE(pumpMainUntil([&] { return watcher->ended; }, kLoadCapSeconds));
  ASSERT_EQ(server.requestCount(), 1u);
  std::string sent = server.requests()[0].header("User-Agent");
  // Removes the tag's first two characters and its last, then wraps the rest: " [x]" becomes "
  // (x)".
  std::string expected = published->substr(0, published->size() - tag.size()) + " (" + tag.substr(2, tag.size() - 3) + ")";
  EXPECT_EQ(sent, expected);
  // Runs while the temporary home still exists.
  NSUserDefaults::resetStandardUserDefaults();
}

}  // namespace
