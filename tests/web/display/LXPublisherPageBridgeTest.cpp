/*
 * Evaluates the browser's bridge script in a live page and compares the address each bridge call
 * returns with a literal one, in which reserved characters inside arguments are percent-encoded.
 * The first address is then parsed by the browser's own reader, which holds the writing and the
 * reading end to one format. HOME is set before the engine is first used, and the page finishes
 * loading before the script goes in.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "tests/support/TempDir.h"
#include "web/browser/LXPublisherPageRequest.h"

namespace {

class Finished : public UIWebViewDelegate {
 public:
  bool done = false;
  void webViewDidFinishLoad(UIWebView&) override { done = true; }
};

// The browser's bridge in a real page: every argument is encoded, so no
// argument can add a parameter of its own.
TEST(LXPublisherPageBridge, TheBridgeBuildsAddressesWithEveryArgumentEncoded) {
  TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
  auto window = UIWindow::create(CGRect{0, 0, 320, 480});
  auto web = UIWebView::create(window->bounds());
  window->addSubview(web);
  window->makeKeyAndVisible();
  auto finished = std::make_shared<Finished>();
  web->setDelegate(finished);
  web->loadHTMLString("<p>page</p>", nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return finished->done; }, 15));
  // The script defines qor_app in the current document, so a load that finished later would take
  // the object away with the old page.
  web->stringByEvaluatingJavaScriptFromString(LXSimpleWebBrowserBridgeScript());
  struct Case {
    const char* call;
    const char* address;
  } cases[] = {
      {"qor_app.share_uri({x: 1, y: 2, width: 30, height: 40})",
       "qor://simple_web_browser_view_controller/share?shareButtonFrame=%7B%7B1%2C2%7D%2C%7B30%2C40%7D%7D"},
      {"qor_app.open_uri('https://e.org/?a=1&b=2')", "qor://open_url?url=https%3A%2F%2Fe.org%2F%3Fa%3D1%26b%3D2"},
      {"qor_app.open_uri('x', 'home&y=1')", "qor://open_url?url=x&referrer=home%26y%3D1"},
      {"qor_app.alert_uri('a&b', 'c=d', 'OK')", "qor://show_alert?title=a%26b&message=c%3Dd&acknowledgeButtonTitle=OK"},
      {"qor_app.toast_uri('saved', 1)", "qor://show_toast?message=saved&level=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(c.call), c.address) << c.call;
  // What share_uri builds is what the browser reads back.
  auto frame = LXSimpleWebBrowserShareButtonFrame(cases[0].address);
  // Decoded, the parameter is {{1,2},{30,40}}, origin first and size second, so the width is its
  // third number.
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size.width, 30);
}

}  // namespace
