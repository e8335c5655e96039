#include "web/reader/LXCompositeWebReaderViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/LoadCap.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "tests/web/SignedInPublisher.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

namespace {

// Column 502 is works 2 of the fixture; works 1 stands in for its chapter.
class LXCompositeWebReaderViewControllerTest : public PublisherPageTest {
 protected:
  Ref<LXCompositeWebReaderViewController> open(Ref<LXCompositeWebReaderViewController> reader) {
    reader->setPublisherDomain("127.0.0.1");
    reader->setNetworkBaseURL(server->baseURL());
    window->setRootViewController(reader);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return reader;
  }

  std::string js(const Ref<LXCompositeWebReaderViewController>& reader, const std::string& script) {
    return evaluateInPage(*reader->webView(), script);
  }
  bool waitForText(const Ref<LXCompositeWebReaderViewController>& reader, const std::string& text) {
    return waitForPageText(*reader->webView(), text);
  }


};

TEST_F(LXCompositeWebReaderViewControllerTest, TheChapterOpensSignedInWithOnePageRequest) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  EXPECT_EQ(reader->publicationID(), 2u);
  EXPECT_EQ(reader->pageLoads(), 1);
  ASSERT_EQ(redirects().size(), 1u);
  for (const auto& request : server->requests()) {
    if (request.path != "/accounts/auth2_redir") continue;
    EXPECT_EQ(request.header("Authorization").rfind("Bearer ", 0), 0u);
    EXPECT_NE(request.target.find("apikey=7e2b9d41c08a5f36e1d4b7a29c5f0e83&url=http%3A%2F%2F127.0.0.1%3A"),
              std::string::npos)
        << request.target;
    EXPECT_NE(request.target.find("%2Freader%2Fcolumn%2F502%2Fchapter%2F1%2F"), std::string::npos) << request.target;
  }
  EXPECT_EQ(reader->titleLabel()->text(), "The Sample Book");
  ASSERT_TRUE(reader->userActivity().isDictionary());
  EXPECT_EQ(reader->userActivity()["webpageURL"].string(), server->baseURL() + "/reader/column/502/chapter/1/");
  EXPECT_EQ(reader->userActivity()["userInfo"]["publicationID"].asUInt64(), 2u);

  // Every argument of the bridge is encoded.
  EXPECT_EQ(js(reader, "qor_app.get_chapter_purchase_uri('12&x=1', 3)"),
            "qor://purchase_chapter?worksID=12%26x%3D1&chapterID=3");
  EXPECT_EQ(js(reader, "qor_app.get_column_purchase_uri(2)"), "qor://purchase_works?worksID=2");
  EXPECT_EQ(js(reader, "qor_app.get_chapter_reader_uri(2, 202)"),
            "qor://open_composite_web_reader?worksID=2&chapterID=202");
}

TEST_F(LXCompositeWebReaderViewControllerTest, TheShareButtonSharesTheChapter) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  reader->toolbar()->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(reader->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<LXCompositeWebReaderActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->chapterID(), 1u);
  EXPECT_EQ(item->columnID(), 502u);
  EXPECT_EQ(item->themeStyle(), reader->themeStyle());
  EXPECT_EQ(sheet->themeStyle(), reader->themeStyle());
  reader->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXCompositeWebReaderViewControllerTest, BuyingThisChapterReloadsAndOtherWorksDoNot) {
  auto reader = open(LXCompositeWebReaderViewController::initWithPublicationID(2, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  EXPECT_EQ(reader->columnID(), 502u);
  auto post = [](uint64_t worksID) {
    NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
        LXTeleportDidPurchase, nullptr, Value::dictionary({{"worksID", Value(static_cast<unsigned long long>(worksID))}})));
    pumpMainUntilIdle();
  };
  post(4);
  EXPECT_EQ(reader->pageLoads(), 1);
  post(1);
  EXPECT_EQ(reader->pageLoads(), 2);
  ASSERT_TRUE(pumpMainUntil([&] { return redirects().size() == 2; }, kLoadCapSeconds));
}

TEST_F(LXCompositeWebReaderViewControllerTest, MissingIdsOrAnUnknownColumnShowTheErrorView) {
  struct Case {
    const char* name;
    std::function<Ref<LXCompositeWebReaderViewController>()> make;
  } cases[] = {
      {"no chapter", [] { return LXCompositeWebReaderViewController::initWithColumnID(502, LXCompositeWebReaderViewController::kNone); }},
      {"unknown column", [] { return LXCompositeWebReaderViewController::initWithColumnID(999, 1); }},
      {"unknown chapter", [] { return LXCompositeWebReaderViewController::initWithColumnID(502, 999); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = open(c.make());
    EXPECT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));
    EXPECT_EQ(reader->pageLoads(), 0);
  }
  EXPECT_TRUE(redirects().empty());
}

TEST_F(LXCompositeWebReaderViewControllerTest, AnotherHostsPageCannotBuyOrOpenAnything) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1"));
  reader->webView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/topic/9/")));
  ASSERT_TRUE(waitForText(reader, "Topic 9"));
  EXPECT_EQ(js(reader, "typeof qor_app"), "undefined");
  js(reader, "location.href = 'qor://purchase_works?worksID=1'; 1");
  ASSERT_TRUE(pumpMainUntil([&] { return !reader->refusedCommands().empty(); }, kLoadCapSeconds));
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
}

}  // namespace
