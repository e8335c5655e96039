// The web reader on a system before 8.0, in the legacy web view.
#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "web/reader/LXCompositeWebReaderViewController.h"

namespace {

// Column 502 is works 2 of the fixture; works 1 stands in for its chapter.
class LXCompositeWebReaderLegacyWebViewTest : public PublisherPageTest {
 protected:
  // An empty network means the fixture's own server; the failure test passes an address where
  // nothing answers. Both settings are made before the reader enters the window, so they are in
  // place for its first load.
  Ref<LXCompositeWebReaderViewController> open(Ref<LXCompositeWebReaderViewController> reader,
                                               std::string network = "") {
    reader->setPublisherDomain("127.0.0.1");
    reader->setNetworkBaseURL(network.empty() ? server->baseURL() : network);
    window->setRootViewController(reader);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return reader;
  }

  std::vector<std::string> openerURLs() const {
    std::vector<std::string> out;
    for (const auto& request : LXURLOpener::sharedOpener()->requests()) out.push_back(request.url);
    return out;
  }

  // As a member this is constructed before SetUp and the test body, so each reader made by a test
  // is created under the iOS 7 profile.
  ScopedDeviceProfile ios7{"iphone-5-ios7"};
};

TEST_F(LXCompositeWebReaderLegacyWebViewTest, TheChapterLoadsSignedInWithItsProgressTitleAndBridge) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  // Exactly one of the two web views may exist. The rest of the test goes through pageView(),
  // which serves for either kind.
  ASSERT_TRUE(reader->uiWebView());
  EXPECT_FALSE(reader->webView());
  WebPageView& page = *reader->pageView();
  ASSERT_TRUE(waitForPageText(page, "The text of chapter 1 of column 502"));
  EXPECT_EQ(reader->pageLoads(), 1);
  auto sent = redirects();
  ASSERT_EQ(sent.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(sent[0].header("Authorization").rfind("Bearer ", 0), 0u);
  // The chapter's address is itself a parameter of the redirect, so its slashes arrive as %2F.
  EXPECT_NE(sent[0].target.find("%2Freader%2Fcolumn%2F502%2Fchapter%2F1%2F"), std::string::npos) << sent[0].target;

  // The bar is already transparent when the progress reaches 1, but its width goes back to 0 later
  // and has to be waited for.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->uiWebViewProgress()->progress() == 1; }, kLoadCapSeconds));
  EXPECT_EQ(reader->progressView()->alpha(), 0);
  ASSERT_TRUE(pumpMainUntil([&] { return reader->progressView()->frame().size.width == 0; }, kLoadCapSeconds));
  EXPECT_EQ(reader->titleLabel()->text(), "Serial");
  EXPECT_FALSE(reader->showsErrorView());
  EXPECT_FALSE(reader->userActivity()) << "no hand-off before 8.0";

  // The bridge is in the publisher's page from its start, every argument encoded.
  EXPECT_EQ(evaluateInPage(page, "qor_app.get_chapter_purchase_uri('12&x=1', 3)"),
            "qor://purchase_chapter?worksID=12%26x%3D1&chapterID=3");
  // A click from a script is refused; the user's tap is heard.
  evaluateInPage(page, "document.getElementById('buy').click(); 1");
  // The refusal is awaited before the tap, so the entry in the list can come only from the
  // scripted click.
  ASSERT_TRUE(pumpMainUntil([&] { return !reader->refusedCommands().empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(tapElement(page, "#buy"));
  ASSERT_TRUE(pumpMainUntil([&] { return !openerURLs().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(openerURLs()[0].rfind("qor://purchase_chapter", 0), 0u) << openerURLs()[0];

  // Another host's page gets neither the bridge nor a hearing.
  reader->uiWebView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/topic/9/")));
  ASSERT_TRUE(waitForPageText(page, "Topic 9"));
  EXPECT_EQ(evaluateInPage(page, "typeof qor_app"), "undefined");
  // The closing 1 gives the script a plain result in place of the assigned address.
  evaluateInPage(page, "location.href = 'qor://purchase_works?worksID=1'; 1");
  // The first refusal is the scripted click above, the second is this navigation.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->refusedCommands().size() == 2; }, kLoadCapSeconds));
  EXPECT_EQ(reader->refusedCommands()[1].rfind("qor://purchase_works", 0), 0u);
  EXPECT_EQ(openerURLs().size(), 1u) << "the refused command never reaches the opener";
  EXPECT_FALSE(reader->showsErrorView());
}

TEST_F(LXCompositeWebReaderLegacyWebViewTest, APageThatFailsShowsTheErrorViewAndEndsTheProgress) {
  // Nothing listens on the port of a server that has gone: the profiles load, the page cannot.
  std::string gone;
  {
    LoopbackServer closed;
    gone = closed.baseURL();
  }
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1), gone);
  ASSERT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));
  // A load that was started counts even though it failed.
  EXPECT_EQ(reader->pageLoads(), 1);
  // A failed load must also bring the progress to its end, or the bar would stay on the screen
  // above the error view.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->uiWebViewProgress()->progress() == 1; }, kLoadCapSeconds));
  EXPECT_FALSE(reader->uiWebViewProgress()->isLoading());
  EXPECT_EQ(reader->progressView()->alpha(), 0);
  EXPECT_FALSE(reader->userActivity()) << "no page, no hand-off";
}

}  // namespace
