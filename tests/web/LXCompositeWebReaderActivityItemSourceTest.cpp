// The share items of the web pages: a column chapter, a works, a page of the
// in-app browser, and the maker through which the reader gets the first two.
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/uikit/UIPasteboard.h"
#include "ui/share/LXShareItemMaker.h"
#include "ui/share/ZKActivity.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

namespace {

using Item = LXCompositeWebReaderActivityItemSource;

Ref<Item> chapter34() {
  auto item = Item::initWithChapterID(34, "Chapter 34", "A. Writer", "What happens", 12, "The Column", nullptr, true);
  item->setThemeStyle(2);
  return item;
}

// An activity of any type, telling how it finished.
class TypedActivity : public ZKActivity, public ZKActivityObserving {
 public:
  explicit TypedActivity(std::string type) : type_(std::move(type)) {}
  std::string activityType() const override { return type_; }
  std::string activityTitle() const override { return ""; }
  Ref<UIImage> activityImage() const override { return nullptr; }
  void activityDidFinish(ZKActivity&, bool completed) override { finished = completed; }
  std::optional<bool> finished;

 private:
  std::string type_;
};

// Runs an activity on the item as the sheet does; whether it finished with success (nullopt: not yet).
std::optional<bool> perform(LXActivityItemSource& item, const std::string& type) {
  auto activity = std::make_shared<TypedActivity>(type);
  activity->addActivityObserver(activity);
  item.performActivity(*activity);
  return activity->finished;
}

Ref<LXRoutePlaceholderViewController> composeScreen(LXActivityItemSource& item, const std::string& type) {
  auto activity = std::make_shared<TypedActivity>(type);
  return std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(item.activityViewControllerForActivity(*activity));
}

class WebShareItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXNeighbours::reset();
    LXRouteScreens::reset();
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
  }
  void TearDown() override {
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }
};

TEST_F(WebShareItemsTest, CopyingPutsTheChaptersPageOnThePasteboard) {
  UIPasteboard::generalPasteboard()->setString("before");
  auto item = chapter34();
  EXPECT_EQ(perform(*item, ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
  std::string url = UIPasteboard::generalPasteboard()->URL();
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string path = "/reader/column/12/chapter/34/";
  ASSERT_GE(url.size(), path.size());
  EXPECT_EQ(url.substr(url.size() - path.size()), path);
  EXPECT_EQ(composeScreen(*item, ZKActivityTypeCopyToPasteboard), nullptr);
}

// Each item: its compose screen for the two posts, its page to WeChat (4 a
// chat, 8 the moments) and to the pasteboard, nothing for other activities.
TEST_F(WebShareItemsTest, EachItemComposesSendsAndCopiesItsPage) {
  struct Row {
    const char* name;
    Ref<LXActivityItemSource> item;
    const char* composeClass;
    const char* pagePathEnd;  // how the page's address ends
    std::string title;
    std::string description;
    const char* argument;  // one the compose screen is made with
    Value argumentValue;
  };
  const std::vector<Row> rows = {
      {"chapter", chapter34(), "LXShareCompositeChapterViewController", "/reader/column/12/chapter/34/", "Chapter 34",
       "What happens", "chapterID", Value(34)},
      {"works",
       std::make_shared<LXWorksProfileActivityItemSource>(LXWorksShare{7, "The Harbour"}, std::optional<std::string>("Sea")),
       "LXWorksShareViewController", "/ebook/7/", "The Harbour", "Sea", "worksID", Value(7)},
      {"page",
       std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>("https://example.org/a?b=1", "A page", std::nullopt,
                                                                 nullptr),
       "LXShareURLViewController", "https://example.org/a?b=1", "A page", "", "URLTitle", Value("A page")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.item->setThemeStyle(ZKThemeStyleDark);
    for (const char* type : {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo}) {
      auto screen = composeScreen(*row.item, type);
      ASSERT_TRUE(screen) << type;
      EXPECT_EQ(screen->className(), row.composeClass);
      EXPECT_EQ(screen->arguments()["activity"].string(), type);
      EXPECT_EQ(screen->arguments()["themeStyle"].asUInt64(), 2u);
      EXPECT_EQ(screen->arguments()[row.argument], row.argumentValue);
    }
    LXNeighbours::reset();
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    weixin->setWeixinInstalled(true);
    for (const char* type : {ZKActivityTypePostToWeChat, ZKActivityTypePostToWeChatMoments}) {
      EXPECT_EQ(composeScreen(*row.item, type), nullptr);
      EXPECT_EQ(perform(*row.item, type), std::optional<bool>(true));
    }
    auto sent = weixin->sentRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].destination, 4u);
    EXPECT_EQ(sent[1].destination, 8u);
    const std::string end = row.pagePathEnd;
    ASSERT_GE(sent[0].request.webpageURL.size(), end.size());
    EXPECT_EQ(sent[0].request.webpageURL.substr(sent[0].request.webpageURL.size() - end.size()), end);
    EXPECT_EQ(sent[0].request.title, row.title);
    EXPECT_EQ(sent[0].request.description, row.description);

    EXPECT_EQ(perform(*row.item, ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
    EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), sent[0].request.webpageURL);
    for (const char* other : {"", "com.example.unknown"}) {
      EXPECT_EQ(composeScreen(*row.item, other), nullptr);
      EXPECT_EQ(perform(*row.item, other), std::optional<bool>(false));
    }
    // Offered on the kit's share sheet like any share item.
    EXPECT_EQ(ZKActivityViewController::create({row.item})->availableActivityTypes().size(), 5u);
  }
}

TEST_F(WebShareItemsTest, TheReaderGetsTheChapterAndWorksItemsFromTheMakerTheWebRegisters) {
  auto standIn = LXShareItemMaker::shared()->worksItem({7, "The Harbour"}, std::nullopt);
  EXPECT_TRUE(std::dynamic_pointer_cast<LXStandInShareItem>(standIn));

  LXWebRegisterNeighbours();
  Ref<LXShareItemMaker> maker = LXShareItemMaker::shared();
  auto works = std::dynamic_pointer_cast<LXWorksProfileActivityItemSource>(
      maker->worksItem({7, "The Harbour"}, std::nullopt));
  ASSERT_TRUE(works);
  EXPECT_EQ(works->works().worksID, 7u);
  EXPECT_FALSE(works->abstract());
  auto chapter = std::dynamic_pointer_cast<LXCompositeWebReaderActivityItemSource>(
      maker->compositeChapterItem({34, "Chapter 34", "A. Writer", "What happens", 12, "The Column", nullptr, true}));
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->chapterPageURL().substr(chapter->chapterPageURL().size() - 29), "/reader/column/12/chapter/34/");
  EXPECT_TRUE(chapter->isPublicationSerial());
}

}  // namespace
