// The in-app browser on a system before 8.0, in the legacy web view.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/LoadCap.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "web/browser/LXSimpleWebBrowserViewController.h"

namespace {

// The tracker's reports on their way to the browser.
struct ProgressRecorder : LXWebViewProgressTrackerDelegate {
  Weak<LXWebViewProgressTrackerDelegate> next;
  std::vector<double> values;
  void webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker& tracker, double progress) override {
    values.push_back(progress);
    if (auto browser = next.lock()) browser->webViewProgressTrackerDidUpdateProgress(tracker, progress);
  }
};

// The publisher's domain is 127.0.0.1, so "localhost" is another host.
class LXSimpleWebBrowserLegacyWebViewTest : public PublisherPageTest {
 protected:
  Ref<LXSimpleWebBrowserViewController> open(const std::string& url) {
    auto browser = LXSimpleWebBrowserViewController::initWithURL(url);
    browser->setPublisherDomain("127.0.0.1");
    browser->setNetworkBaseURL(server->baseURL());
    window->setRootViewController(browser);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return browser;
  }

  // The app's own addresses handed to the URL opener, oldest first.
  std::vector<std::string> openerCommands() const {
    std::vector<std::string> out;
    for (const auto& request : LXURLOpener::sharedOpener()->requests())
      if (request.url.rfind("qor:", 0) == 0) out.push_back(request.url);
    return out;
  }

  ScopedDeviceProfile ios7{"iphone-5-ios7"};
};

TEST_F(LXSimpleWebBrowserLegacyWebViewTest, ThePublishersPageLoadsSignedInWithItsProgressAndTitle) {
  const std::string address = server->baseURL() + "/topic/3/";
  auto browser = open(address);
  ASSERT_TRUE(browser->uiWebView());
  EXPECT_FALSE(browser->webView());
  // WebKit's events come while the main loop turns, so the recorder hears the whole load.
  auto recorder = std::make_shared<ProgressRecorder>();
  recorder->next = Weak<LXWebViewProgressTrackerDelegate>(browser);
  browser->uiWebViewProgress()->setProgressDelegate(recorder);
  WebPageView& page = *browser->pageView();
  ASSERT_TRUE(waitForPageText(page, "Signed in as user 1001"));
  auto sent = redirects();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization").rfind("Bearer ", 0), 0u);
  EXPECT_NE(sent[0].target.find("url=http%3A%2F%2F127.0.0.1%3A"), std::string::npos) << sent[0].target;

  // The tracker ends the load done; the bar then fades out and empties.
  ASSERT_TRUE(pumpMainUntil([&] { return browser->uiWebViewProgress()->progress() == 1; }, kLoadCapSeconds));
  EXPECT_FALSE(browser->uiWebViewProgress()->isLoading());
  // WebKit's estimate in between, never going back, and the end once.
  ASSERT_FALSE(recorder->values.empty());
  EXPECT_TRUE(std::is_sorted(recorder->values.begin(), recorder->values.end())) << ::testing::PrintToString(recorder->values);
  EXPECT_TRUE(std::any_of(recorder->values.begin(), recorder->values.end(), [](double p) { return p > 0 && p < 1; }));
  EXPECT_EQ(std::count(recorder->values.begin(), recorder->values.end(), 1.0), 1);
  EXPECT_EQ(browser->progressView()->alpha(), 0);
  ASSERT_TRUE(pumpMainUntil([&] { return browser->progressView()->frame().size.width == 0; }, kLoadCapSeconds));
  EXPECT_EQ(browser->titleLabel()->text(), "Topic 3");
  EXPECT_EQ(browser->URL(), address) << "the page reached through the redirect";
  EXPECT_TRUE(browser->shareButton()->isEnabled());
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->descriptionForWeChat().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(browser->descriptionForWeChat(), "Topic 3 of the publisher.");
  EXPECT_EQ(evaluateInPage(page, "typeof qor_app"), "undefined") << "no bridge in the legacy view";

  // The publisher's page may hand the app a command; another host's may not.
  ASSERT_TRUE(tapLink(page, "qor://show_toast?message=hi"));
  ASSERT_TRUE(pumpMainUntil([&] { return !openerCommands().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(openerCommands()[0].rfind("qor://show_toast", 0), 0u) << openerCommands()[0];

  browser->uiWebView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/topic/4/")));
  ASSERT_TRUE(waitForPageText(page, "Not signed in"));
  ASSERT_TRUE(pumpMainUntil([&] { return browser->titleLabel()->text() == "Topic 4"; }, kLoadCapSeconds));
  evaluateInPage(page, "location.href = 'qor://purchase_works?worksID=1'; 1");
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->refusedCommands().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(browser->refusedCommands()[0].rfind("qor://purchase_works", 0), 0u);
  EXPECT_EQ(openerCommands().size(), 1u) << "the refused command never reaches the opener";
  ASSERT_TRUE(waitForPageText(page, "Not signed in")) << "the page stays";
  EXPECT_EQ(redirects().size(), 1u) << "no token for another host";
  // The bearer stays on the network's host: the other host's page never sees it.
  size_t otherHost = 0;
  for (const auto& request : server->requests()) {
    if (request.header("Host").rfind("localhost", 0) != 0) continue;
    ++otherHost;
    EXPECT_EQ(request.header("Authorization"), "") << request.path;
  }
  EXPECT_GT(otherHost, 0u);
}

}  // namespace
