#include "web/browser/LXSimpleWebBrowserViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "tests/web/SignedInPublisher.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"

namespace {

constexpr double kCap = 15;

// The browser against the publisher server signed in as "reader"; the
// publisher's domain is 127.0.0.1, so "localhost" is another host.
class LXSimpleWebBrowserViewControllerTest : public PublisherPageTest {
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

  std::string js(const Ref<LXSimpleWebBrowserViewController>& browser, const std::string& script) {
    return evaluateInPage(*browser->webView(), script);
  }
  bool waitForText(const Ref<LXSimpleWebBrowserViewController>& browser, const std::string& text) {
    return waitForPageText(*browser->webView(), text);
  }



};

TEST_F(LXSimpleWebBrowserViewControllerTest, APublisherPageOpensSignedInThroughOneRedirect) {
  std::string page = server->baseURL() + "/topic/3/";
  auto browser = open(page);
  ASSERT_TRUE(waitForText(browser, "Signed in as user 1001"));
  auto sent = redirects();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].userID, 0u) << "a web page, not the API";
  EXPECT_EQ(sent[0].header("Authorization").rfind("Bearer ", 0), 0u);
  EXPECT_NE(sent[0].target.find("apikey=7e2b9d41c08a5f36e1d4b7a29c5f0e83"), std::string::npos) << sent[0].target;
  EXPECT_NE(sent[0].target.find("url=http%3A%2F%2F127.0.0.1%3A"), std::string::npos) << sent[0].target;
  EXPECT_EQ(browser->URL(), page);
  ASSERT_TRUE(pumpMainUntil([&] { return browser->titleLabel()->text() == "Topic 3"; }, kCap));
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->descriptionForWeChat().empty(); }, kCap));
  EXPECT_EQ(browser->descriptionForWeChat(), "Topic 3 of the publisher.");
  EXPECT_EQ(browser->imageURLForWeChat(), "") << "no og:image";
  EXPECT_EQ(js(browser, "typeof qor_app.share_uri"), "function");

  // The page's share link opens the share sheet at the rectangle it gives.
  js(browser, "document.getElementById('share').click(); 1");
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->shareRequests().empty(); }, kCap));
  EXPECT_EQ(NSStringFromCGRect(browser->shareRequests()[0]), "{{10, 10}, {40, 30}}");
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
  // The sheet shares the page: its address, title and description.
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(browser->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<_LXSimpleWebBrowserURLActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->URL(), page);
  EXPECT_EQ(item->URLTitle(), std::optional<std::string>("Topic 3"));
  EXPECT_EQ(item->URLDescription(), std::optional<std::string>("Topic 3 of the publisher."));
  browser->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXSimpleWebBrowserViewControllerTest, AnotherHostsPageGetsNoTokenNoBridgeAndNoCommands) {
  std::string page = server->baseURL("localhost") + "/topic/4/";
  auto browser = open(page);
  ASSERT_TRUE(waitForText(browser, "Not signed in"));
  EXPECT_TRUE(redirects().empty());
  // The app's own API calls carry the bearer; no page request does.
  for (const auto& request : server->requests())
    if (request.path.rfind("/api/", 0) != 0) EXPECT_EQ(request.header("Authorization"), "") << request.path;
  EXPECT_EQ(js(browser, "typeof qor_app"), "undefined");
  for (const char* command : {"qor://purchase_works?worksID=1", "qor://open_url?url=javascript:alert(1)"}) {
    SCOPED_TRACE(command);
    size_t before = browser->refusedCommands().size();
    js(browser, std::string("location.href = '") + command + "'; 1");
    ASSERT_TRUE(pumpMainUntil([&] { return browser->refusedCommands().size() > before; }, kCap));
  }
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
  EXPECT_TRUE(waitForText(browser, "Not signed in")) << "the page stays";
}

TEST_F(LXSimpleWebBrowserViewControllerTest, SharingCanBeTurnedOffAndTheNameIsFixed) {
  auto browser = LXSimpleWebBrowserViewController::initWithURL("https://example.invalid/");
  EXPECT_TRUE(browser->isSharable()) << "no view yet";
  browser->setPublisherDomain("127.0.0.1");
  browser->setSharable(false);
  EXPECT_TRUE(browser->isViewLoaded());
  EXPECT_FALSE(browser->isSharable());
  EXPECT_EQ(browser->lx_screenName(), "EmbeddedBrowser");
}

}  // namespace
