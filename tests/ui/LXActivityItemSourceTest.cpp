#include "ui/share/LXActivityItemSource.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

class ItemSourceTestActivity : public ZKActivity {
 public:
  explicit ItemSourceTestActivity(std::string type) : type_(std::move(type)) {}
  std::string activityType() const override { return type_; }
  std::string activityTitle() const override { return type_; }
  Ref<UIImage> activityImage() const override { return nullptr; }

 private:
  std::string type_;
};

// A Weibo binding the test controls: a token, and authorisations it answers by hand.
class ItemSourceTestWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    ++requests;
    pending = std::move(completion);
  }
  std::string token_;
  int requests = 0;
  std::function<void(bool)> pending;
};

class LXActivityItemSourceTest : public ::testing::Test {
 protected:
  LXActivityItemSourceTest() {
    LXNeighbours::reset();
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
  }
  ~LXActivityItemSourceTest() override {
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    settleOnClock(clock.clock());
    LXNeighbours::reset();
  }
  ZKActivityPreparationResult prepare(const std::string& type) {
    activity = std::make_shared<ItemSourceTestActivity>(type);
    return item->prepareForActivity(*activity, [this](ZKActivityPreparationResult result) { results.push_back(result); });
  }
  Ref<UIAlertController> alert() { return std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController()); }
  void tap(size_t action) {
    Ref<UIAlertAction> chosen = alert()->actions().at(action);
    chosen->handler()(*chosen);
    settleOnClock(clock.clock());
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<ItemSourceTestWeibo> weibo = std::make_shared<ItemSourceTestWeibo>();
  Ref<LXActivityItemSource> item = std::make_shared<LXActivityItemSource>();
  Ref<ZKActivity> activity;
  std::vector<ZKActivityPreparationResult> results;
};

TEST_F(LXActivityItemSourceTest, WhichActivitiesApply) {
  const struct {
    std::string type;
    bool installed;
    bool applies;
  } cases[] = {
      {"", true, false},
      {ZKActivityTypePostToHalvik, false, true},
      {ZKActivityTypePostToSinaWeibo, false, true},
      {ZKActivityTypeCopyToPasteboard, false, true},
      {ZKActivityTypePostToWeChatMoments, false, false},
      {ZKActivityTypePostToWeChat, false, false},
      {ZKActivityTypePostToWeChatMoments, true, true},
      {ZKActivityTypePostToWeChat, true, true},
      {"com.example.print", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + (c.installed ? " with WeChat" : " without WeChat"));
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(c.installed);
    EXPECT_EQ(item->canPerformActivity(ItemSourceTestActivity(c.type)), c.applies);
  }
}

TEST_F(LXActivityItemSourceTest, WeiboWithATokenAndTheOtherKindsAreReadyAtOnce) {
  weibo->token_ = "bound";
  for (const std::string& type : {std::string(), std::string(ZKActivityTypePostToSinaWeibo),
                                 std::string(ZKActivityTypePostToWeChat), std::string(ZKActivityTypeCopyToPasteboard)}) {
    EXPECT_EQ(prepare(type), ZKActivityPreparationResultReady) << type;
  }
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(results.empty());
}

TEST_F(LXActivityItemSourceTest, WeiboWithoutATokenAsksAndCancelGivesImpossible) {
  EXPECT_EQ(prepare(ZKActivityTypePostToSinaWeibo), ZKActivityPreparationResultPending);
  settleOnClock(clock.clock());
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "Bind your Weibo account");
  ASSERT_EQ(alert()->actions().size(), 2u);
  EXPECT_EQ(alert()->actions()[1]->style(), UIAlertActionStyleCancel);
  tap(1);
  EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{ZKActivityPreparationResultImpossible});
  EXPECT_EQ(weibo->requests, 0);
}

TEST_F(LXActivityItemSourceTest, SigningInAuthorisesUnderTheHUDThenReportsTheResult) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    results.clear();
    prepare(ZKActivityTypePostToSinaWeibo);
    settleOnClock(clock.clock());
    tap(0);
    EXPECT_TRUE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
    ASSERT_TRUE(weibo->pending);
    auto pending = std::move(weibo->pending);
    pending(success);
    settleOnClock(clock.clock());
    EXPECT_FALSE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
    EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{success ? ZKActivityPreparationResultReady
                                                                        : ZKActivityPreparationResultImpossible});
    auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
    EXPECT_EQ(bars.size(), success ? 1u : 0u);
    if (success && !bars.empty()) {
      EXPECT_EQ(bars[0]->title(), "Weibo account bound");
    }
    for (const auto& bar : bars) bar->dismissAnimated(false, nullptr);
    settleOnClock(clock.clock());
  }
}

TEST_F(LXActivityItemSourceTest, AnItemGoneBeforeTheAuthorisationEndsHearsNothing) {
  prepare(ZKActivityTypePostToSinaWeibo);
  settleOnClock(clock.clock());
  tap(0);
  item.reset();
  weibo->pending(true);
  settleOnClock(clock.clock());
  EXPECT_TRUE(results.empty());
}

// Shares one web page with a picture.
class ItemSourceTestPage : public LXActivityItemSource {
 public:
  void performActivity(ZKActivity& activity) override {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, 300), true, 1);
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (!performWebpageActivity(activity, {"A page", "About it", "https://example.org/a", picture}))
      LXActivityItemSource::performActivity(activity);
  }
};

TEST_F(LXActivityItemSourceTest, AWebPagesPictureStaysItsCardsThumbnail) {
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  weixin->setWeixinInstalled(true);
  auto page = std::make_shared<ItemSourceTestPage>();
  ItemSourceTestActivity moments(ZKActivityTypePostToWeChatMoments);
  page->performActivity(moments);
  auto sent = weixin->sentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, LXWeixinShareManager::kDestinationMoments);
  EXPECT_EQ(sent[0].request.webpageURL, "https://example.org/a");
  EXPECT_EQ(sent[0].request.image, nullptr);
}

TEST_F(LXActivityItemSourceTest, TheBaseAloneSharesNothing) {
  ItemSourceTestActivity copy(ZKActivityTypeCopyToPasteboard);
  EXPECT_EQ(item->activityViewControllerForActivity(copy), nullptr);
}

}  // namespace
