#include "ui/share/ZKActivityViewController.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/ZKActivity.h"

namespace {

// Answers one activity with a compose sheet and performs the others.
class ComposingItem : public LXActivityItemSource {
 public:
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override {
    if (activity.activityType() != ZKActivityTypePostToHalvik) return nullptr;
    composing = activity.selfAs<ZKActivity>();
    return composeSheet;
  }
  void performActivity(ZKActivity& activity) override {
    performed.push_back(activity.activityType());
    activity.activityDidFinish(true);
  }
  Ref<UIViewController> composeSheet = std::make_shared<UIViewController>();
  Weak<ZKActivity> composing;
  std::vector<std::string> performed;
};

class ZKActivityViewControllerTest : public ::testing::Test {
 public:
  void SetUp() override { LXNeighbours::reset(); }
  void TearDown() override { LXNeighbours::reset(); }
  void settle() { settleOnClock(clock.clock()); }

  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<ComposingItem> item = std::make_shared<ComposingItem>();
};

TEST_F(ZKActivityViewControllerTest, OffersTheKitsActivitiesAndWeChatOnlyWithItsClient) {
  ScopedDeviceProfile phone{"iphone-4.7"};
  auto sheet = ZKActivityViewController::create({item});
  EXPECT_EQ(sheet->availableActivityTypes(),
            (std::vector<std::string>{ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                      ZKActivityTypeCopyToPasteboard}));
  EXPECT_EQ(sheet->popoverController(), nullptr);

  LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
  EXPECT_EQ(sheet->availableActivityTypes(),
            (std::vector<std::string>{ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                      ZKActivityTypePostToWeChat, ZKActivityTypePostToWeChatMoments,
                                      ZKActivityTypeCopyToPasteboard}));
  // Nothing to share: nothing offered.
  EXPECT_TRUE(ZKActivityViewController::create({std::make_shared<NSObject>()})->availableActivityTypes().empty());
}

TEST_F(ZKActivityViewControllerTest, PerformsThroughTheItemAndReportsOnce) {
  ScopedDeviceProfile phone{"iphone-4.7"};
  auto sheet = ZKActivityViewController::create({item});
  std::vector<std::string> reports;
  sheet->setCompletionHandler([&](const std::string& type, bool completed) {
    reports.push_back(type + (completed ? " yes" : " no"));
  });
  root->presentViewController(sheet, true);
  settle();
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypeCopyToPasteboard));
  settle();
  EXPECT_EQ(item->performed, std::vector<std::string>{ZKActivityTypeCopyToPasteboard});
  EXPECT_EQ(reports, std::vector<std::string>{std::string(ZKActivityTypeCopyToPasteboard) + " yes"});
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// On a tablet the sheet lives in its popover, which has no presenting
// controller: the compose sheet goes to the presenter the sheet was given.
TEST_F(ZKActivityViewControllerTest, OnATabletTheComposeSheetComesFromThePopoversPresenter) {
  ScopedDeviceProfile pad{"ipad"};
  auto sheet = ZKActivityViewController::create({item});
  Ref<UIPopoverController> popover = sheet->popoverController();
  ASSERT_NE(popover, nullptr);
  sheet->setActivityPresenter(root);
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 40), root->view(), UIPopoverArrowDirectionAny, true);
  settle();
  ASSERT_TRUE(popover->isPopoverVisible());
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypePostToHalvik));
  settle();
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(root->presentedViewController(), item->composeSheet);
  EXPECT_EQ(sheet->popoverController(), nullptr);
  // The compose sheet ends the activity; the sheet hears it once.
  std::vector<bool> reports;
  sheet->setCompletionHandler([&](const std::string&, bool completed) { reports.push_back(completed); });
  ASSERT_NE(item->composing.lock(), nullptr);
  item->composing.lock()->activityDidFinish(true);
  item->composing.lock()->activityDidFinish(true);
  EXPECT_EQ(reports, std::vector<bool>{true});
}

}  // namespace
