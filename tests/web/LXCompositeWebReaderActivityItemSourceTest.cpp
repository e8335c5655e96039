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
  // The column 12 and the chapter 34 come back in the page path "/reader/column/12/chapter/34/",
  // the texts in the WeChat message; the image is null and the last argument marks the publication
  // as serial.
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
  // Keeps the reported result. Until this is called the field stays nullopt, which tells "not
  // finished" apart from "finished without success".
  void activityDidFinish(ZKActivity&, bool completed) override { finished = completed; }
  std::optional<bool> finished;

 private:
  std::string type_;
};

// Runs an activity on the item as the sheet does; whether it finished with success (nullopt: not yet).
std::optional<bool> perform(LXActivityItemSource& item, const std::string& type) {
  auto activity = std::make_shared<TypedActivity>(type);
  // The activity observes itself, so the completion that the item reports on it lands in its own
  // finished field.
  activity->addActivityObserver(activity);
  item.performActivity(*activity);
  // Read as soon as performActivity returns, so a test that expects true also requires the item to
  // finish within the call.
  return activity->finished;
}

Ref<LXRoutePlaceholderViewController> composeScreen(LXActivityItemSource& item, const std::string& type) {
  auto activity = std::make_shared<TypedActivity>(type);
  // The cast gives null when the item returns no controller and also when it returns one of
  // another class. The placeholder type is needed because the tests read the class name and
  // arguments it was made with.
  return std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(item.activityViewControllerForActivity(*activity));
}

// A WeChat bridge whose messages name the builder and what it was given.
class BuilderNamingWeixin : public LXWeixinShareManager {
 public:
  Ref<LXWeixinShareRequest> worksRequest(const LXWeixinWorks& works, const std::optional<std::string>& abstract) override {
    // A missing abstract is written as "-", so it can be told from an empty one. The works row
    // gives "works The Harbour by Lin: Sea".
    return card("works " + works.title + " by " + works.author + ": " + abstract.value_or("-"), works.webpageURL);
  }
  Ref<LXWeixinShareRequest> sharingRequestForURL(const std::string& url, const std::optional<std::string>& title,
                                                 const std::optional<std::string>& description,
                                                 const Ref<UIImage>&) override {
    // Both optional texts fall back to "-": a page titled "A page" without a description becomes
    // "url A page: -".
    return card("url " + title.value_or("-") + ": " + description.value_or("-"), url);
  }
  Ref<LXWeixinShareRequest> sharingRequestForCompositeChapter(uint64_t chapterID, const std::string& chapterTitle,
                                                              const std::string& chapterAuthor, const std::string&,
                                                              uint64_t columnID, const std::string& publicationTitle,
                                                              const Ref<UIImage>&, bool serial) override {
    // Puts the ids and the serial flag into the title, so one string comparison covers nearly
    // everything the item handed over. The chapter's description and image are not part of it.
    return card("chapter " + std::to_string(chapterID) + " " + chapterTitle + " by " + chapterAuthor + " in " +
                    std::to_string(columnID) + " " + publicationTitle + (serial ? " serial" : ""),
                "");
  }

 private:
  static Ref<LXWeixinShareRequest> card(std::string title, std::string url) {
    return std::make_shared<LXWeixinShareRequest>(LXWeixinRequest{std::move(title), "", std::move(url), nullptr});
  }
};

class WebShareItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both registries outlive a single test, so they are reset before and after each one.
    // Otherwise a bridge or maker registered by one test would be found by the next.
    LXNeighbours::reset();
    LXRouteScreens::reset();
    // Comes after the reset, so that the flag is set on the manager the test itself will get.
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
  }
  void TearDown() override {
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }
};

TEST_F(WebShareItemsTest, CopyingPutsTheChaptersPageOnThePasteboard) {
  // Puts a known text on the shared pasteboard first, so an address left by an earlier test cannot
  // make this one pass.
  UIPasteboard::generalPasteboard()->setString("before");
  auto item = chapter34();
  EXPECT_EQ(perform(*item, ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
  std::string url = UIPasteboard::generalPasteboard()->URL();
  // Only the scheme and the end of the address are checked; the host between them is left open.
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string path = "/reader/column/12/chapter/34/";
  // Must stop the test on failure: with a shorter address the subtraction below would wrap around
  // and substr would throw.
  ASSERT_GE(url.size(), path.size());
  EXPECT_EQ(url.substr(url.size() - path.size()), path);
  // Copying is done by performActivity alone and offers no screen to compose in.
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
    std::string message;      // the WeChat message's builder and what it was given
    const char* argument;  // one the compose screen is made with
    // Compared as a Value, so the type counts along with the content: a number for the two ids, a
    // text for the page title.
    Value argumentValue;
  };
  const std::vector<Row> rows = {
      {"chapter", chapter34(), "LXShareCompositeChapterViewController", "/reader/column/12/chapter/34/",
       "chapter 34 Chapter 34 by A. Writer in 12 The Column serial", "chapterID", Value(34)},
      {"works",
       std::make_shared<LXWorksProfileActivityItemSource>(LXWorksShare{7, "The Harbour", {"", "", "Lin"}},
                                                          std::optional<std::string>("Sea")),
       "LXWorksShareViewController", "/ebook/7/", "works The Harbour by Lin: Sea", "worksID", Value(7)},
      {"page",
       std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>("https://example.org/a?b=1", "A page", std::nullopt,
                                                                 nullptr),
       "LXShareURLViewController", "https://example.org/a?b=1", "url A page: -", "URLTitle", Value("A page")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.item->setThemeStyle(ZKThemeStyleDark);
    // Both posts open the same screen class, so the "activity" argument is what tells the screen
    // which of the two it was opened for.
    for (const char* type : {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo}) {
      auto screen = composeScreen(*row.item, type);
      ASSERT_TRUE(screen) << type;
      EXPECT_EQ(screen->className(), row.composeClass);
      EXPECT_EQ(screen->arguments()["activity"].string(), type);
      // ZKThemeStyleDark, set on the item above, arrives in the arguments as the number 2.
      EXPECT_EQ(screen->arguments()["themeStyle"].asUInt64(), 2u);
      EXPECT_EQ(screen->arguments()[row.argument], row.argumentValue);
    }
    // Every row starts with a fresh registry, so its bridge holds no messages from the row before
    // and the count of two below is exact.
    LXNeighbours::reset();
    // Registered before sharedManager is asked for, so the manager fetched next is the one whose
    // titles name their builder.
    LXNeighbours::registerClass(LXWeixinShareManager::kClassName, [] { return std::make_shared<BuilderNamingWeixin>(); });
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    // The flag set in SetUp belonged to the manager in use before the reset, so it is set again on
    // this one.
    weixin->setWeixinInstalled(true);
    for (const char* type : {ZKActivityTypePostToWeChat, ZKActivityTypePostToWeChatMoments}) {
      EXPECT_EQ(composeScreen(*row.item, type), nullptr);
      EXPECT_EQ(perform(*row.item, type), std::optional<bool>(true));
    }
    // The requests are in the order of the loop above, the chat before the moments, which is why
    // the first has destination 4 and the second 8.
    auto sent = weixin->sentRequests();
    // Asserted, since the lines below index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].destination, 4u);
    EXPECT_EQ(sent[1].destination, 8u);
    EXPECT_EQ(sent[0].request.title, row.message);
    // The destination is the only difference between the two; the message itself is the same.
    EXPECT_EQ(sent[1].request.title, row.message);

    EXPECT_EQ(perform(*row.item, ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
    const std::string copied = UIPasteboard::generalPasteboard()->URL(), end = row.pagePathEnd;
    ASSERT_GE(copied.size(), end.size());
    EXPECT_EQ(copied.substr(copied.size() - end.size()), end);
    // A message that links a page links the one the copy gives.
    if (!sent[0].request.webpageURL.empty()) { EXPECT_EQ(sent[0].request.webpageURL, copied); }
    // An empty or unknown type gets no screen, yet it must still finish, with false. A result of
    // nullopt would mean the activity was never told that it ended.
    for (const char* other : {"", "com.example.unknown"}) {
      EXPECT_EQ(composeScreen(*row.item, other), nullptr);
      EXPECT_EQ(perform(*row.item, other), std::optional<bool>(false));
    }
    // Offered on the kit's share sheet like any share item.
    EXPECT_EQ(ZKActivityViewController::create({row.item})->availableActivityTypes().size(), 5u);
  }
}

TEST_F(WebShareItemsTest, TheReaderGetsTheChapterAndWorksItemsFromTheMakerTheWebRegisters) {
  // Asked before the web part registers, the maker gives an LXStandInShareItem. This must run
  // ahead of the registration below and relies on the reset in SetUp.
  auto standIn = LXShareItemMaker::shared()->worksItem({7, "The Harbour"}, std::nullopt);
  EXPECT_TRUE(std::dynamic_pointer_cast<LXStandInShareItem>(standIn));

  LXWebRegisterNeighbours();
  // Fetched again after registering, because the registration decides what kind of items come out.
  Ref<LXShareItemMaker> maker = LXShareItemMaker::shared();
  auto works = std::dynamic_pointer_cast<LXWorksProfileActivityItemSource>(
      maker->worksItem({7, "The Harbour"}, std::nullopt));
  ASSERT_TRUE(works);
  EXPECT_EQ(works->works().worksID, 7u);
  // The missing abstract must stay missing on its way through the maker.
  EXPECT_FALSE(works->abstract());
  auto chapter = std::dynamic_pointer_cast<LXCompositeWebReaderActivityItemSource>(
      maker->compositeChapterItem({34, "Chapter 34", "A. Writer", "What happens", 12, "The Column", nullptr, true}));
  ASSERT_TRUE(chapter);
  // 29 is the length of "/reader/column/12/chapter/34/", so this compares the end of the address
  // and leaves the host open.
  EXPECT_EQ(chapter->chapterPageURL().substr(chapter->chapterPageURL().size() - 29), "/reader/column/12/chapter/34/");
  EXPECT_TRUE(chapter->isPublicationSerial());
}

}  // namespace
