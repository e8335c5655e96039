#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIPasteboard.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

using Item = LXCompositeWebReaderActivityItemSource;

Ref<Item> chapter34() {
  auto item = Item::initWithChapterID(34, "Chapter 34", "A. Writer", "What happens", 12, "The Column", nullptr, true);
  item->setThemeStyle(2);
  return item;
}

TEST(LXCompositeWebReaderActivityItemSource, CopyingPutsTheChaptersPageOnThePasteboard) {
  UIPasteboard::generalPasteboard()->setString("before");
  auto item = chapter34();
  EXPECT_TRUE(item->performActivity(Item::kCopyToPasteboard));
  std::string url = UIPasteboard::generalPasteboard()->URL();
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  EXPECT_NE(url.find("/reader/column/12/chapter/34/"), std::string::npos) << url;
  EXPECT_EQ(url.substr(url.size() - std::string("/reader/column/12/chapter/34/").size()), "/reader/column/12/chapter/34/");
  EXPECT_EQ(item->activityViewControllerForActivity(Item::kCopyToPasteboard), nullptr);
}

TEST(LXCompositeWebReaderActivityItemSource, PostingActivitiesOpenTheComposeScreenAndOthersDoNothing) {
  LXRouteScreens::reset();
  auto item = chapter34();
  for (const char* activity : {Item::kPostToHalvik, Item::kPostToSinaWeibo}) {
    SCOPED_TRACE(activity);
    auto screen = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(item->activityViewControllerForActivity(activity));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), "LXShareCompositeChapterViewController");
    EXPECT_EQ(screen->arguments()["activity"].string(), activity);
    EXPECT_EQ(screen->arguments()["chapterID"].asUInt64(), 34u);
    EXPECT_EQ(screen->arguments()["chapterTitle"].string(), "Chapter 34");
    EXPECT_EQ(screen->arguments()["themeStyle"].asUInt64(), 2u);
    EXPECT_FALSE(item->performActivity(activity));
  }
  for (const char* activity : {"", "com.example.unknown", Item::kPostToWeChat, Item::kPostToWeChatMoments}) {
    SCOPED_TRACE(activity);
    EXPECT_EQ(item->activityViewControllerForActivity(activity), nullptr);
    EXPECT_FALSE(item->performActivity(activity));
  }
}

}  // namespace
