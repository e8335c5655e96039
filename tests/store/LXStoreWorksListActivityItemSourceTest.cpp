// The share item of a topic's works list.
#include "store/works_list/LXStoreWorksListActivityItemSource.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/ZKActivity.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

using Item = _LXStoreWorksListTopicActivityItemSource;

// An activity of a chosen type that also observes itself, so a test can read how the share item
// finished it. `finished` stays empty until a finish is reported, which keeps "reported failure"
// apart from "reported nothing".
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

// Reads the outcome as soon as performActivity returns, so the item has to report its finish
// within that call. A later report would give an empty optional here and fail a comparison with
// true or false.
std::optional<bool> perform(LXActivityItemSource& item, const std::string& type) {
  auto activity = std::make_shared<TypedActivity>(type);
  activity->addActivityObserver(activity);
  item.performActivity(*activity);
  return activity->finished;
}

// The size check has to come first: the sizes are unsigned, so with a text shorter than the ending
// the subtraction would wrap to a huge position and compare would throw.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives null when the item refuses the parameters, which the refusal test relies on.
Ref<Item> topic(Value parameters) { return Item::initWithParameters(parameters); }

class LXStoreWorksListActivityItemSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    LXNeighbours::reset();
    LXRouteScreens::reset();
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
  }
  // The clock moves in several steps with a pump after each, so work that one step puts on the
  // main queue runs, and can start timers of its own, before the next step. The resets come last,
  // once that work has run.
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    for (double step : {0.5, 1.5, 0.5, 0.01}) {
      clock.advance(step);
      pumpMainUntilIdle();
    }
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }

  // Declared before the window, so it is created first and destroyed last, and the window lives
  // wholly under the manual clock.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
};

TEST_F(LXStoreWorksListActivityItemSourceTest, ATopicSharesItsPageByIDAlone) {
  auto item = topic(Value::dictionary({{"type", "topic"}, {"id", "42"}, {"title", "X"}}));
  ASSERT_TRUE(item);
  EXPECT_TRUE(endsWith(item->topicURL(), "/topic/42/")) << item->topicURL();
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(item->topicURL().rfind("http", 0), 0u);
  EXPECT_EQ(item->topicTitle(), "Topic: X");
  EXPECT_FALSE(item->topicDescription());
  EXPECT_EQ(item->parameters()["title"].string(), "X");

  // A title never reaches the address.
  auto spliced = topic(Value::dictionary({{"type", "topic"}, {"id", 42}, {"title", "a&b=c#d/../"}}));
  ASSERT_TRUE(spliced);
  // The first topic gave its id as the string "42" and this one as the number 42, under a title
  // full of address separators. Equal addresses show that neither difference matters.
  EXPECT_EQ(spliced->topicURL(), item->topicURL());
  EXPECT_EQ(spliced->topicTitle(), "Topic: a&b=c#d/../");
}

TEST_F(LXStoreWorksListActivityItemSourceTest, OnlyTitledTopicsWithAWholeIDShare) {
  // Each row departs from the acceptable {topic, 42, "X"} in one entry, so a refusal can be put
  // down to that entry. The last id is 2 to the power of 64, one more than an unsigned 64-bit
  // number holds.
  const std::vector<std::pair<const char*, Value>> refused = {
      {"a category list", Value::dictionary({{"type", "kind"}, {"id", 42}, {"title", "X"}})},
      {"no type", Value::dictionary({{"id", 42}, {"title", "X"}})},
      {"no title", Value::dictionary({{"type", "topic"}, {"id", 42}})},
      {"an empty title", Value::dictionary({{"type", "topic"}, {"id", 42}, {"title", ""}})},
      {"a title not a string", Value::dictionary({{"type", "topic"}, {"id", 42}, {"title", 7}})},
      {"no id", Value::dictionary({{"type", "topic"}, {"title", "X"}})},
      {"a malformed id", Value::dictionary({{"type", "topic"}, {"id", "42abc"}, {"title", "X"}})},
      {"an id past 64 bits", Value::dictionary({{"type", "topic"}, {"id", "18446744073709551616"}, {"title", "X"}})},
  };
  for (const auto& [name, parameters] : refused) EXPECT_FALSE(topic(parameters)) << name;
}

TEST_F(LXStoreWorksListActivityItemSourceTest, ComposesSendsAndCopiesThePage) {
  auto item = topic(Value::dictionary({{"type", "topic"}, {"id", 42}, {"title", "X"}, {"description", "About X"}}));
  ASSERT_TRUE(item);
  item->setThemeStyle(ZKThemeStyleDark);
  for (const char* type : {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo}) {
    auto activity = std::make_shared<TypedActivity>(type);
    auto screen =
        std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(item->activityViewControllerForActivity(*activity));
    ASSERT_TRUE(screen) << type;
    EXPECT_EQ(screen->className(), "LXShareURLViewController");
    // The compose screen gets the address, title and theme as route arguments, so these key names
    // are part of what the item and the screen agree on.
    EXPECT_EQ(screen->arguments()["URL"].string(), item->topicURL());
    EXPECT_EQ(screen->arguments()["URLTitle"].string(), "Topic: X");
    EXPECT_EQ(screen->arguments()["themeStyle"].asUInt64(), 2u);
  }

  for (const char* type : {ZKActivityTypePostToWeChat, ZKActivityTypePostToWeChatMoments})
    EXPECT_EQ(perform(*item, type), std::optional<bool>(true));
  auto sent = LXWeixinShareManager::sharedManager()->sentRequests();
  // Stops the test before the indexing below if a request is absent. The two entries follow the
  // order of the loop above, WeChat first with destination 4, then Moments with 8.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].destination, 4u);
  EXPECT_EQ(sent[1].destination, 8u);
  EXPECT_EQ(sent[1].request.webpageURL, item->topicURL());
  EXPECT_EQ(sent[1].request.title, "Topic: X");
  EXPECT_EQ(sent[1].request.description, "About X");

  // The copy says so in the bar for light screens, whatever the sheet's theme.
  EXPECT_EQ(perform(*item, ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), item->topicURL());
  auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->title(), "Copy succeeded");
  EXPECT_EQ(bars[0]->style(), LXReaderAlertControllerStyleDark);
  EXPECT_EQ(item->themeStyle(), ZKThemeStyleDark);

  // An unknown type must still be reported as finished, with false; an empty optional would not
  // equal it.
  EXPECT_EQ(perform(*item, "com.example.unknown"), std::optional<bool>(false));
}

}  // namespace
