/*
 * Runs the share sheet from creation to follow-up in a shown window on a manual clock. The sheet
 * is presented by the root controller or, on iPad, in a popover. Choosing a tile prepares its
 * activity with the item, and a ready result dismisses the sheet before the activity's controller
 * is presented or the item performs it. ComposingItem decides the preparation result and records
 * what reaches it. Animations move only with the clock, so a test calls settle before it checks an
 * end state.
 */
#include "ui/share/ZKActivityViewController.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXShareSheet.h"

namespace {

// Answers one activity with a compose sheet, performs the others, and
// prepares as the test says.
class ComposingItem : public LXActivityItemSource {
 public:
  ZKActivityPreparationResult prepareForActivity(ZKActivity&, ZKActivityPreparationHandler completion) override {
    ++preparations;
    completion_ = std::move(completion);
    return immediate;
  }
  // Gives a controller for one type only. For the others, null sends the activity on to
  // performActivity, so one item covers both ways of running.
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override {
    if (activity.activityType() != ZKActivityTypePostToHalvik) return nullptr;
    // The reference is weak: it shows whether the activity is alive without keeping it so.
    composing = activity.selfAs<ZKActivity>();
    return composeSheet;
  }
  void performActivity(ZKActivity& activity) override {
    performed.push_back(activity.activityType());
    activity.activityDidFinish(true);
  }
  // Needs an earlier prepareForActivity, which is what stores the handler.
  void complete(ZKActivityPreparationResult result) { completion_(result); }

  ZKActivityPreparationResult immediate = ZKActivityPreparationResultReady;
  int preparations = 0;
  Ref<UIViewController> composeSheet = std::make_shared<UIViewController>();
  Weak<ZKActivity> composing;
  std::vector<std::string> performed;

 private:
  ZKActivityPreparationHandler completion_;
};

class NamedActivity : public ZKActivity {
 public:
  explicit NamedActivity(std::string type) : type_(std::move(type)) {}
  std::string activityType() const override { return type_; }
  std::string activityTitle() const override { return "Shelf"; }
  Ref<UIImage> activityImage() const override { return nullptr; }

 private:
  std::string type_;
};

class FinishWatcher : public NSObject, public ZKActivityObserving {
 public:
  void activityDidFinish(ZKActivity& activity, bool completed) override {
    finished.push_back(activity.activityType() + (completed ? " yes" : " no"));
  }
  std::vector<std::string> finished;
};

// Members are built in their order: phone profile, clock, root controller, window. The window is
// thus created with both the profile and the clock in place. SetUp runs after that and clears
// shared state and the sheet metrics, and TearDown keeps them from reaching later tests.
class ZKActivityViewControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    LXNeighbours::reset();
    ZKActivitySheetMetrics::resetForTesting();
  }
  void TearDown() override {
    LXNeighbours::reset();
    ZKActivitySheetMetrics::resetForTesting();
  }
  void settle() { settleOnClock(clock.clock()); }
  // Returns with the presentation animation finished, so tiles can be tapped at once. Nothing is
  // prepared yet; that waits for a choice.
  Ref<ZKActivityViewController> presentSheet() {
    auto sheet = ZKActivityViewController::create({item});
    root->presentViewController(sheet, true);
    settle();
    return sheet;
  }
  // A point of `view` in the window.
  CGPoint inWindow(UIView& view, CGPoint point) { return view.convertPointToView(point, window.get()); }
  CGPoint centreOf(UIView& view) {
    return inWindow(view, {CGRectGetMidX(view.bounds()), CGRectGetMidY(view.bounds())});
  }
  // The index counts offered tiles, not vendor types. Without WeChat, 0 is Halvik, 1 is Sina Weibo
  // and 2 is copy; at() throws past the end.
  CGPoint tileOf(ZKActivityViewController& sheet, size_t index) {
    return centreOf(*sheet.activityView()->activityListView()->itemViews().at(index));
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<ComposingItem> item = std::make_shared<ComposingItem>();
};

TEST_F(ZKActivityViewControllerTest, OffersWhatAppliesInTheVendorOrder) {
  auto sheet = ZKActivityViewController::create({item});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->availableActivityTypes(),
            (std::vector<std::string>{ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                      ZKActivityTypeCopyToPasteboard}));
  // The flag belongs to a shared manager, and a new sheet is created to see its effect. Both
  // WeChat types then take their vendor places before copy and are not appended at the end.
  LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
  EXPECT_EQ(ZKActivityViewController::create({item})->availableActivityTypes(),
            (std::vector<std::string>{ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                      ZKActivityTypePostToWeChatMoments, ZKActivityTypePostToWeChat,
                                      ZKActivityTypeCopyToPasteboard}));
  EXPECT_EQ(sheet->popoverController(), nullptr);
  EXPECT_EQ(sheet->modalPresentationStyle(), UIModalPresentationCustom);
}

TEST_F(ZKActivityViewControllerTest, NothingThatAppliesGivesNoSheet) {
  const std::vector<std::string> all = ZKVendorActivities::vendorActivityTypes();
  // The last argument excludes every vendor type. The next two calls fail for another reason: an
  // activity takes exactly one item source, so two sources or a plain object suit none. A caller
  // of create must be ready for null.
  EXPECT_EQ(ZKActivityViewController::create({item}, std::nullopt, std::nullopt, std::nullopt, {}, all), nullptr);
  EXPECT_EQ(ZKActivityViewController::create({item, item}), nullptr);
  EXPECT_EQ(ZKActivityViewController::create({std::make_shared<NSObject>()}), nullptr);
  EXPECT_EQ(LXShowShareSheet(std::make_shared<LXActivityItemSource>(), ZKThemeStyleDark, CGRectZero, root->view(), *root)
                ->availableActivityTypes()
                .size(),
            3u);
}

// Takes every activity, those of the app's own kinds and untyped ones too.
class AcceptingItem : public LXActivityItemSource {
 public:
  bool canPerformActivity(const ZKActivity&) const override { return true; }
};

TEST_F(ZKActivityViewControllerTest, AnEmptyVendorListLeavesTheApplicationActivitiesAndUntypedOnesStay) {
  auto shelf = std::make_shared<NamedActivity>("PostToShelf");
  auto untyped = std::make_shared<NamedActivity>("");
  auto accepting = std::make_shared<AcceptingItem>();
  // An empty vendor list, unlike leaving the argument out, offers no vendor activities. The
  // exclusion list names both application types, yet only shelf is removed.
  auto sheet = ZKActivityViewController::create({accepting}, "Title", "Description", std::vector<Ref<ZKActivity>>{},
                                                {shelf, untyped}, {"PostToShelf", ""});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->availableActivities(), std::vector<Ref<ZKActivity>>{untyped});
}

TEST_F(ZKActivityViewControllerTest, AReadyActivityDismissesTheSheetThenRuns) {
  auto sheet = presentSheet();
  UITouchDriver touch(window, clock.clock());
  touch.tap(tileOf(*sheet, 2));
  settle();
  EXPECT_EQ(item->performed, std::vector<std::string>{ZKActivityTypeCopyToPasteboard});
  EXPECT_EQ(sheet->performedActivityTypes(), std::vector<std::string>{ZKActivityTypeCopyToPasteboard});
  EXPECT_EQ(root->presentedViewController(), nullptr);

  // The compose sheet is presented by the controller that presented the sheet.
  sheet = presentSheet();
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypePostToHalvik));
  settle();
  // The sheet is gone by now, so the compose sheet has to hang on root.
  EXPECT_EQ(root->presentedViewController(), item->composeSheet);
  ASSERT_NE(item->composing.lock(), nullptr);
}

TEST_F(ZKActivityViewControllerTest, OnceReadyFurtherTapsDoNotLaunchAgain) {
  auto sheet = presentSheet();
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypeCopyToPasteboard));
  // Still dismissing: the grid, cancel and the dim do nothing.
  EXPECT_FALSE(sheet->performActivityOfType(ZKActivityTypeCopyToPasteboard));
  UITouchDriver touch(window, clock.clock());
  touch.tap(tileOf(*sheet, 2));
  settle();
  EXPECT_EQ(item->performed, std::vector<std::string>{ZKActivityTypeCopyToPasteboard});
  // A count of 1 shows that the rejected attempts stopped before preparation, not merely before
  // performing.
  EXPECT_EQ(item->preparations, 1);
}

TEST_F(ZKActivityViewControllerTest, WhilePendingNothingRespondsAndImpossibleKeepsTheSheetUsable) {
  item->immediate = ZKActivityPreparationResultPending;
  auto sheet = presentSheet();
  UITouchDriver touch(window, clock.clock());
  touch.tap(tileOf(*sheet, 0));
  // Interaction is switched off on the sheet's root view, which blocks the tile, the cancel button
  // and the dim together.
  EXPECT_FALSE(sheet->view()->isUserInteractionEnabled());
  touch.tap(tileOf(*sheet, 2));
  touch.tap(centreOf(*sheet->activityView()->cancellationButton()));
  touch.tap({100, 100});
  settle();
  EXPECT_EQ(item->preparations, 1);
  EXPECT_EQ(root->presentedViewController(), sheet);

  // Impossible does not end the sheet: interaction returns, the sheet stays presented and no type
  // counts as performed, so another tile can be chosen.
  item->complete(ZKActivityPreparationResultImpossible);
  EXPECT_TRUE(sheet->view()->isUserInteractionEnabled());
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_TRUE(sheet->performedActivityTypes().empty());

  item->immediate = ZKActivityPreparationResultReady;
  touch.tap(tileOf(*sheet, 2));
  settle();
  EXPECT_EQ(item->performed, std::vector<std::string>{ZKActivityTypeCopyToPasteboard});
}

TEST_F(ZKActivityViewControllerTest, CancelAndTheDimCloseTheSheetQuietly) {
  for (bool cancel : {true, false}) {
    auto sheet = presentSheet();
    UITouchDriver touch(window, clock.clock());
    touch.tap(cancel ? centreOf(*sheet->activityView()->cancellationButton()) : CGPoint{100, 100});
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << cancel;
    EXPECT_EQ(item->preparations, 0) << cancel;
  }
  // A tap on the panel's own background is not the dim.
  auto sheet = presentSheet();
  UITouchDriver touch(window, clock.clock());
  touch.tap(inWindow(*sheet->contentView(), {5, 5}));
  settle();
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST_F(ZKActivityViewControllerTest, TheThemeIsStoredBeforeLoadingAndAnEqualValueDoesNotRestyle) {
  auto sheet = ZKActivityViewController::create({item});
  // Storing a style must not load the view. The view takes the style when presenting loads it.
  sheet->setThemeStyle(ZKThemeStyleDark);
  EXPECT_FALSE(sheet->isViewLoaded());
  root->presentViewController(sheet, true);
  settle();
  EXPECT_EQ(zk_themeStyle(*sheet->activityView()), ZKThemeStyleDark);
  EXPECT_EQ(sheet->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  // A restyle would put the sheet's style back on its root view.
  zk_setThemeStyle(*sheet->view(), ZKThemeStyleLight);
  // Dark is already stored, so this call is ignored and the light style put on the root view by
  // hand survives.
  sheet->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(zk_ownThemeStyle(*sheet->view()), ZKThemeStyleLight);
  // A restyle needs a real change: light differs from the stored dark, and then dark differs from
  // light. Setting dark alone would be ignored again.
  sheet->setThemeStyle(ZKThemeStyleLight);
  sheet->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(zk_ownThemeStyle(*sheet->view()), ZKThemeStyleDark);
  EXPECT_EQ(sheet->backgroundView()->backgroundColor()->CGColor(), (CGColor{0, 0, 0, 0.5}));
}

TEST_F(ZKActivityViewControllerTest, TheSheetSlidesUpOverTheClockAndBack) {
  auto sheet = ZKActivityViewController::create({item});
  bool shown = false;
  root->presentViewController(sheet, true, [&] { shown = true; });
  // Pumping without advancing the clock starts the animation. The dim already reads 1 because the
  // property holds its final value while the animation runs.
  pumpMainUntilIdle();
  EXPECT_EQ(sheet->backgroundView()->alpha(), 1);
  // The completion has not run at 0.2 seconds but has at 0.2 + 0.1 = 0.3, so the duration lies
  // above 0.2 and no higher than 0.3.
  clock.clock().advance(0.2);
  pumpMainUntilIdle();
  EXPECT_FALSE(shown);
  clock.clock().advance(0.1);
  pumpMainUntilIdle();
  EXPECT_TRUE(shown);
  const CGRect panel = sheet->contentView()->frame();
  EXPECT_EQ(CGRectGetMaxY(panel), sheet->view()->bounds().size.height);
  EXPECT_EQ(panel.size.height, sheet->activityView()->preferredContentSize().height);
  EXPECT_EQ(sheet->contentView()->layer()->shadowOffset(), (CGSize{0, -3}));
  EXPECT_EQ(sheet->contentView()->layer()->shadowOpacity(), 1);

  root->dismissViewControllerAnimated(true);
  settle();
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
  // The panel's top now sits at the view's height, just below the visible area.
  EXPECT_EQ(sheet->contentView()->frame().origin.y, sheet->view()->bounds().size.height);
}

class ZKActivityViewControllerPadTest : public ZKActivityViewControllerTest {
 public:
  // Built after the inherited phone profile and before SetUp, so iPad is in force when the sheet
  // metrics are reset. The window was already created under the phone profile.
  ScopedDeviceProfile pad{"ipad"};
};

TEST_F(ZKActivityViewControllerPadTest, ThePopoverStaysTheSameUntilItIsDismissed) {
  auto sheet = ZKActivityViewController::create({item});
  Ref<UIPopoverController> popover = sheet->popoverController();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(sheet->popoverController(), popover);
  EXPECT_EQ(sheet->preferredContentSize().width, 320);
  EXPECT_EQ(sheet->activityView()->cancellationButton(), nullptr);
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 40), root->view(), UIPopoverArrowDirectionAny, true);
  settle();
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypePostToHalvik));
  settle();
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(root->presentedViewController(), item->composeSheet);
  Ref<UIPopoverController> next = sheet->popoverController();
  // The test still holds the old popover, so its address cannot be reused and unequal pointers
  // really mean a new controller.
  EXPECT_NE(next, popover);
}

// Once shown, nothing but its popover holds the sheet: the follow-up still comes when the popover has gone.
TEST_F(ZKActivityViewControllerPadTest, AChosenActivityOutlivesThePopoverThatHeldTheSheet) {
  auto sheet = ZKActivityViewController::create({item});
  sheet->popoverController()->presentPopoverFromRect(CGRectMake(100, 100, 40, 40), root->view(),
                                                     UIPopoverArrowDirectionAny, true);
  settle();
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypePostToHalvik));
  // Releases the test's reference after the choice but before the dismissal ends. The pending
  // follow-up must itself keep what it needs, or the activity would be lost with the popover.
  sheet.reset();
  settle();
  EXPECT_EQ(root->presentedViewController(), item->composeSheet);
}

// The compose sheet goes to the front-most controller of the front-most
// visible normal window; a share sheet there gives way to what presented it.
TEST_F(ZKActivityViewControllerPadTest, TheFollowUpFindsItsPresenterOnScreen) {
  struct Row {
    const char* name;
    std::function<void(UIWindow& front)> change;
    // True when the front window's root is expected, false when the search must pass over that
    // window and reach root.
    bool front;
  };
  const std::vector<Row> rows = {
      {"front window", [](UIWindow&) {}, true},
      {"hidden", [](UIWindow& w) { w.setHidden(true); }, false},
      {"transparent", [](UIWindow& w) { w.setAlpha(0); }, false},
      {"alert level", [](UIWindow& w) { w.setWindowLevel(2000); }, false},
  };
  for (const Row& row : rows) {
    auto frontRoot = std::make_shared<UIViewController>();
    Ref<UIWindow> front = showInWindow(frontRoot);
    row.change(*front);
    EXPECT_EQ(ZKActivityViewController::activityPresenterOnScreen(), row.front ? frontRoot : root) << row.name;
    // Hides this pass's window so that the next pass cannot find it.
    front->setHidden(true);
  }
  // A share sheet presented on top gives way to its presenter.
  ScopedDeviceProfile phone2{"iphone-4.7"};
  auto sheet = ZKActivityViewController::create({item});
  root->presentViewController(sheet, false);
  settle();
  EXPECT_EQ(ZKActivityViewController::activityPresenterOnScreen(), root);
}

TEST_F(ZKActivityViewControllerPadTest, WithNoWindowTheActivityEndsUnperformed) {
  auto sheet = ZKActivityViewController::create({item});
  Ref<UIPopoverController> popover = sheet->popoverController();
  popover->presentPopoverFromRect(CGRectMake(100, 100, 40, 40), root->view(), UIPopoverArrowDirectionAny, false);
  settle();
  Ref<ZKActivity> copy;
  // copy is set to the Halvik activity and keeps it alive, so it can be examined after the sheet
  // has finished with it.
  for (const Ref<ZKActivity>& activity : sheet->availableActivities())
    if (activity->activityType() == ZKActivityTypePostToHalvik) copy = activity;
  auto watcher = std::make_shared<FinishWatcher>();
  copy->addActivityObserver(watcher);
  ScopedLogCapture log;
  ASSERT_TRUE(sheet->performActivityOfType(ZKActivityTypePostToHalvik));
  // The window goes after the launch was accepted but before settle lets the follow-up run, so the
  // failure shows only when a presenter is looked for.
  window->setHidden(true);
  settle();
  EXPECT_EQ(watcher->finished, std::vector<std::string>{std::string(ZKActivityTypePostToHalvik) + " no"});
  EXPECT_EQ(copy->preparedActivityItemSource(), nullptr);
  // copy still owns the activity, so a null here cannot mean that it died: the item was never
  // asked for a controller.
  EXPECT_EQ(item->composing.lock(), nullptr);
  EXPECT_TRUE(log.contains("No window to present the activity"));
}

}  // namespace
