/*
 * Checks that registering the social neighbours puts the program's own Weibo and WeChat bridges
 * behind the shared managers, and that callback links and share items then reach them. The clients
 * are process-wide objects that record what they are sent, so the fixture resets them around each
 * test. A share item hands its content to an activity, the WeChat bridge builds the message, and
 * the test compares the recorded request and how the activity finished.
 */
#include "social/LXSocialNeighbours.h"
#include "social/bridges/LXSocialBridges.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/WeChatClient.h"
#include "social/bridges/LXWeiboBridge.h"
#include "social/bridges/LXWeixinBridge.h"
#include "store/works_list/LXStoreWorksListActivityItemSource.h"
#include "tests/support/TempDir.h"
#include "ui/share/ZKActivity.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

namespace {

class LXSocialNeighboursTest : public ::testing::Test {
 protected:
  // Defaults, clients and neighbours outlive a single test, so what an earlier one left is cleared
  // first. The registration comes last, since resetting the neighbours after it would undo it.
  LXSocialNeighboursTest() {
    NSUserDefaults::resetStandardUserDefaults();
    WeChatClient::shared().reset();
    WeiboClient::shared().reset();
    LXNeighbours::reset();
    LXSocialRegisterNeighbours();
  }
  ~LXSocialNeighboursTest() override {
    // Blocks still queued run while the bridges are registered, before the state they may use is
    // reset.
    pumpMainUntilIdle();
    LXNeighbours::reset();
    WeChatClient::shared().reset();
    WeiboClient::shared().reset();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // Members are built before the constructor's body and destroyed after the destructor's, so the
  // temporary home and the manual clock cover every reset in both.
  ScopedAppHome home;
  ScopedManualClock clock;
};

TEST_F(LXSocialNeighboursTest, TheBridgesAnswerInsteadOfTheStandIns) {
  // The cast gives null for any other class, so it proves which object answers behind the shared
  // manager.
  EXPECT_TRUE(std::dynamic_pointer_cast<LXWeiboBridge>(LXWeiboShareManager::sharedManager()));
  EXPECT_TRUE(std::dynamic_pointer_cast<LXWeixinBridge>(LXWeixinShareManager::sharedManager()));
  EXPECT_TRUE(std::dynamic_pointer_cast<LXSocialBridgesCallbackHandler>(LXSocialCallbackHandler::shared()));
  EXPECT_FALSE(LXNeighbours::isStandIn(LXWeiboShareManager::kClassName));
  EXPECT_FALSE(LXNeighbours::isStandIn(LXWeixinShareManager::kClassName));
}

TEST_F(LXSocialNeighboursTest, CallbackLinksReachTheBridges) {
  LXWeiboShareManager::sharedManager()->registerApp();
  LXWeixinShareManager::sharedManager()->registerApp();
  Ref<LXSocialCallbackHandler> handler = LXSocialCallbackHandler::shared();

  // An unsolicited token binds nothing.
  handler->handleWeiboOpenURL("wb6087315924://response?access_token=x&uid=1");
  pumpMainUntilIdle();
  EXPECT_FALSE(LXWeiboShareManager::sharedManager()->isAuthenticated());

  // A list instead of one flag: comparing it with a single true shows that the completion ran once
  // and succeeded.
  std::vector<bool> answers;
  LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion(
      [&](bool succeeded) { answers.push_back(succeeded); });
  // The client makes this link for the authorization just requested, which is what sets it apart
  // from the unsolicited one above.
  EXPECT_TRUE(handler->handleWeiboOpenURL(WeiboClient::shared().replyURLForPendingAuthorization("tok", "5")));
  pumpMainUntilIdle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(LXWeiboShareManager::sharedManager()->token(), "tok");

  // True means that the link was recognised, not that sending worked: this one carries an error
  // code. The capitals show that the scheme is matched without regard to case. The right scheme
  // with an unknown host is refused.
  EXPECT_TRUE(handler->handleWeixinOpenURL("WX3C9E05D7A2F41B86://sendmsg?errCode=-2"));
  EXPECT_FALSE(handler->handleWeixinOpenURL("wx3c9e05d7a2f41b86://unknown"));
}

// An activity of one type that remembers how it finished.
class SocialTestActivity : public ZKActivity, public ZKActivityObserving {
 public:
  explicit SocialTestActivity(std::string type) : type_(std::move(type)) {}
  std::string activityType() const override { return type_; }
  std::string activityTitle() const override { return type_; }
  Ref<UIImage> activityImage() const override { return nullptr; }
  void activityDidFinish(ZKActivity&, bool completed) override { finished = completed; }
  // Empty until the activity finishes, so one that never reports differs from one that reports
  // failure.
  std::optional<bool> finished;

 private:
  std::string type_;
};

// The web pages' and the store's share items send the messages the program's
// WeChat bridge builds for what they share.
TEST_F(LXSocialNeighboursTest, ShareItemsSendTheWeChatBridgesMessages) {
  LXWeixinShareManager::sharedManager()->registerApp();
  WeChatClient::shared().setWeChatInstalled(true);
  // A cover 600 wide at scale 1, while the rows expect thumbnails 200 wide, so the bridge has to
  // shrink it. The image must be taken before the context ends.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(600, 300), true, 1);
  Ref<UIImage> cover = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  LXWeixinWorks works{"Tale", "Part One", "Lin", "", "House"};
  // The link is compared by its end, which leaves the server's address out of the test. The works
  // row has no cover of its own and expects the width of the bundled logo; the topic row expects
  // no picture.
  const struct {
    const char* what;
    Ref<LXActivityItemSource> item;
    std::string title;
    std::string description;
    std::string linkEnd;
    double thumbnailWidth;  // 0: none
  } rows[] = {
      {"works", std::make_shared<LXWorksProfileActivityItemSource>(LXWorksShare{3, "Tale", works}, "About the tale"),
       "“Tale: Part One” by Lin published by House on Halvik", "About the tale", "/ebook/3/",
       UIImage::imageNamed("ic_logo_about")->size().width},
      {"chapter",
       LXCompositeWebReaderActivityItemSource::initWithChapterID(34, "Dawn", "A. Writer", "What happens", 12,
                                                                 "The Column", cover, true),
       "Dawn by A. Writer, from the serial “The Column”", "What happens", "/reader/column/12/chapter/34/", 200},
      {"page",
       std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>("https://example.org/a", std::nullopt, "About a",
                                                                 cover),
       "A URL has been shared.", "About a", "https://example.org/a", 200},
      {"topic",
       _LXStoreWorksListTopicActivityItemSource::initWithParameters(
           Value::dictionary({{"type", "topic"}, {"id", 42}, {"title", "Sea"}})),
       "Topic: Sea", "", "/topic/42/", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.item);
    // The client keeps the requests of earlier rows, so each row is measured against the count
    // before it: exactly one more.
    const size_t before = WeChatClient::shared().sentRequests().size();
    auto activity = std::make_shared<SocialTestActivity>(ZKActivityTypePostToWeChatMoments);
    activity->addActivityObserver(activity);
    row.item->performActivity(*activity);
    EXPECT_EQ(activity->finished, std::optional<bool>(true));
    const auto& sent = WeChatClient::shared().sentRequests();
    ASSERT_EQ(sent.size(), before + 1);
    const WeChatSendMessageRequest& message = sent.back();
    EXPECT_EQ(message.scene, WeChatSceneTimeline);
    EXPECT_EQ(message.message.title, row.title);
    EXPECT_EQ(message.message.description, row.description);
    const std::string& link = message.message.webpageURL;
    // Without this check a shorter link would make the subtraction below wrap around, and substr()
    // would throw.
    ASSERT_GE(link.size(), row.linkEnd.size());
    EXPECT_EQ(link.substr(link.size() - row.linkEnd.size()), row.linkEnd);
    if (row.thumbnailWidth == 0) {
      EXPECT_FALSE(message.message.thumbnail);
    } else {
      ASSERT_TRUE(message.message.thumbnail);
      EXPECT_EQ(message.message.thumbnail->size().width, row.thumbnailWidth);
    }
  }
  // A page of another scheme builds no message: nothing goes, the activity fails.
  auto foreign = std::make_shared<_LXSimpleWebBrowserURLActivityItemSource>("ftp://example.org/a", "A", std::nullopt,
                                                                            nullptr);
  // Sent to a chat this time. The result must be false and not empty: the activity is told of the
  // failure instead of being left waiting.
  auto activity = std::make_shared<SocialTestActivity>(ZKActivityTypePostToWeChat);
  activity->addActivityObserver(activity);
  const size_t before = WeChatClient::shared().sentRequests().size();
  foreign->performActivity(*activity);
  EXPECT_EQ(activity->finished, std::optional<bool>(false));
  EXPECT_EQ(WeChatClient::shared().sentRequests().size(), before);
}

}  // namespace
