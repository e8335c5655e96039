#include "social/LXSocialNeighbours.h"
#include "social/bridges/LXSocialBridges.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "social/bridges/LXWeiboBridge.h"
#include "social/bridges/LXWeixinBridge.h"
#include "tests/support/TempDir.h"

namespace {

class LXSocialNeighboursTest : public ::testing::Test {
 protected:
  LXSocialNeighboursTest() {
    NSUserDefaults::resetStandardUserDefaults();
    WeChatClient::shared().reset();
    WeiboClient::shared().reset();
    LXNeighbours::reset();
    LXSocialRegisterNeighbours();
  }
  ~LXSocialNeighboursTest() override {
    pumpMainUntilIdle();
    LXNeighbours::reset();
    WeChatClient::shared().reset();
    WeiboClient::shared().reset();
    NSUserDefaults::resetStandardUserDefaults();
  }
  ScopedAppHome home;
  ScopedManualClock clock;
};

TEST_F(LXSocialNeighboursTest, TheBridgesAnswerInsteadOfTheStandIns) {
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
  handler->handleWeiboOpenURL("wb2381496057://response?access_token=x&uid=1");
  pumpMainUntilIdle();
  EXPECT_FALSE(LXWeiboShareManager::sharedManager()->isAuthenticated());

  std::vector<bool> answers;
  LXWeiboShareManager::sharedManager()->requestForAccessTokenWithCompletion(
      [&](bool succeeded) { answers.push_back(succeeded); });
  EXPECT_TRUE(handler->handleWeiboOpenURL(WeiboClient::shared().replyURLForPendingAuthorization("tok", "5")));
  pumpMainUntilIdle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(LXWeiboShareManager::sharedManager()->token(), "tok");

  EXPECT_TRUE(handler->handleWeixinOpenURL("WX4D1C7E2F9A0B6358://sendmsg?errCode=-2"));
  EXPECT_FALSE(handler->handleWeixinOpenURL("wx4d1c7e2f9a0b6358://unknown"));
}

}  // namespace
