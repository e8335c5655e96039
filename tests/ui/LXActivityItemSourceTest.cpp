/*
 * Checks which activities a share item accepts and how it prepares for them. Preparation either
 * answers at once by its return value, or returns Pending and reports once through the callback
 * after a Weibo binding or a sign-in. The tests put their own Weibo manager and sign-in prompter
 * in place through LXNeighbours, and end the pending steps by calling the held completion or
 * posting a notification. The clock is manual, so it has to be settled before a presented alert or
 * a dismissal can be seen.
 */
#include "ui/share/LXActivityItemSource.h"

#include <gtest/gtest.h>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/ZKActivityViewController.h"

namespace {

// The smallest activity an item can be asked about: the type string is all that varies, and it
// serves as the title too.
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
  // Keeps the completion without calling it, so the authorisation stays open until the test ends
  // it with the result it wants.
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    ++requests;
    pending = std::move(completion);
  }
  // Empty by default, which the item takes as an account not yet bound.
  std::string token_;
  int requests = 0;
  std::function<void(bool)> pending;
};

class LXActivityItemSourceTest : public ::testing::Test {
 protected:
  LXActivityItemSourceTest() {
    LXNeighbours::reset();
    // The factory captures this fixture and hands out its one weibo object, so the test and the
    // item work on the same instance. The registration must not outlive the fixture.
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
  }
  // The HUD and the alert bars are shared, so they are taken down here and their dismissal is run
  // out on the clock before the next test. The reset then drops the factory that points to this
  // fixture.
  ~LXActivityItemSourceTest() override {
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    settleOnClock(clock.clock());
    LXNeighbours::reset();
  }
  ZKActivityPreparationResult prepare(const std::string& type) {
    // Kept in a member so that the activity is still there while its preparation is pending.
    activity = std::make_shared<ItemSourceTestActivity>(type);
    // The return value is the immediate answer; later answers collect in results, so a test can
    // see both that one came and that it came once.
    return item->prepareForActivity(*activity, [this](ZKActivityPreparationResult result) { results.push_back(result); });
  }
  // Null when nothing is presented, and also when what is presented is not an alert.
  Ref<UIAlertController> alert() { return std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController()); }
  // Runs the action's handler directly instead of sending a touch. An alert with that action must
  // be up, so settle the clock first.
  void tap(size_t action) {
    Ref<UIAlertAction> chosen = alert()->actions().at(action);
    chosen->handler()(*chosen);
    settleOnClock(clock.clock());
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  // Declared before the screens and the window, so it exists before them and is destroyed after
  // them.
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<ItemSourceTestWeibo> weibo = std::make_shared<ItemSourceTestWeibo>();
  Ref<LXActivityItemSource> item = std::make_shared<LXActivityItemSource>();
  Ref<ZKActivity> activity;
  std::vector<ZKActivityPreparationResult> results;
};

TEST_F(LXActivityItemSourceTest, WhichActivitiesApply) {
  // The two WeChat types appear with and without the app installed, as only they depend on it. The
  // empty and the unknown type are refused even with WeChat present.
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
    // Set for every row, because the manager is shared and would otherwise keep the previous row's
    // value.
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(c.installed);
    EXPECT_EQ(item->canPerformActivity(ItemSourceTestActivity(c.type)), c.applies);
  }
}

TEST_F(LXActivityItemSourceTest, WeiboWithATokenAndTheOtherKindsAreReadyAtOnce) {
  // Any non-empty token will do here; without it the Weibo case would ask the user first.
  weibo->token_ = "bound";
  for (const std::string& type : {std::string(), std::string(ZKActivityTypePostToSinaWeibo),
                                 std::string(ZKActivityTypePostToWeChat), std::string(ZKActivityTypeCopyToPasteboard)}) {
    EXPECT_EQ(prepare(type), ZKActivityPreparationResultReady) << type;
  }
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // An answer given by the return value is not repeated through the callback.
  EXPECT_TRUE(results.empty());
}

TEST_F(LXActivityItemSourceTest, WeiboWithoutATokenAsksAndCancelGivesImpossible) {
  // Pending promises a later answer, which arrives only after the user has chosen in the alert.
  EXPECT_EQ(prepare(ZKActivityTypePostToSinaWeibo), ZKActivityPreparationResultPending);
  settleOnClock(clock.clock());
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "Bind your Weibo account");
  ASSERT_EQ(alert()->actions().size(), 2u);
  // Fixes the order that tap relies on: action 0 signs in and action 1 cancels.
  EXPECT_EQ(alert()->actions()[1]->style(), UIAlertActionStyleCancel);
  tap(1);
  EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{ZKActivityPreparationResultImpossible});
  // Cancelling must not start an authorisation.
  EXPECT_EQ(weibo->requests, 0);
}

TEST_F(LXActivityItemSourceTest, SigningInAuthorisesUnderTheHUDThenReportsTheResult) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    // Emptied for each round, so that the comparison below also proves exactly one answer per
    // round.
    results.clear();
    prepare(ZKActivityTypePostToSinaWeibo);
    settleOnClock(clock.clock());
    tap(0);
    EXPECT_TRUE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
    ASSERT_TRUE(weibo->pending);
    // Taken out of the member before it is called, so a new request made meanwhile would not
    // overwrite the function that is running.
    auto pending = std::move(weibo->pending);
    pending(success);
    settleOnClock(clock.clock());
    EXPECT_FALSE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
    EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{success ? ZKActivityPreparationResultReady
                                                                        : ZKActivityPreparationResultImpossible});
    auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
    // Only success shows a bar; a failure is told by the result alone.
    EXPECT_EQ(bars.size(), success ? 1u : 0u);
    if (success && !bars.empty()) {
      EXPECT_EQ(bars[0]->title(), "Weibo account bound");
    }
    // Without this the bar of the successful round would still be counted in the failing one.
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

// Shares one web page through a message it builds, or fails to build.
class ItemSourceTestPage : public LXActivityItemSource, public ZKActivityObserving {
 public:
  void performActivity(ZKActivity& activity) override {
    // The builder is called only if the activity needs a message. A false return means the page
    // helper did not take the activity, which then goes to the base class.
    const bool done = performWebpageActivity(activity, "https://example.org/a", [this](LXWeixinShareManager& weixin) {
      // Records which bridge asked, and so also whether the builder ran at all.
      askedOf = &weixin;
      return message;
    });
    if (!done) LXActivityItemSource::performActivity(activity);
  }
  void activityDidFinish(ZKActivity&, bool completed) override { finished = completed; }
  Ref<LXWeixinShareRequest> message;
  LXWeixinShareManager* askedOf = nullptr;
  // Empty means no finish was heard, unlike false, which means the activity finished without
  // success.
  std::optional<bool> finished;
};

TEST_F(LXActivityItemSourceTest, AWebPageGoesToWeChatAsTheMessageItBuiltAndNothingWhenItBuiltNone) {
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  weixin->setWeixinInstalled(true);
  auto page = std::make_shared<ItemSourceTestPage>();
  // Performs a fresh activity with the page as its observer. Nothing settles the clock in between,
  // so the finish has to be reported before performActivity returns.
  auto run = [&](const char* type) {
    auto activity = std::make_shared<ItemSourceTestActivity>(type);
    activity->addActivityObserver(page);
    page->finished.reset();
    page->performActivity(*activity);
    return page->finished;
  };
  // Built by the shared bridge, sent with its thumbnail as it stands.
  page->message = std::make_shared<LXWeixinShareRequest>(LXWeixinRequest{"A page", "About it", "https://example.org/a", nullptr});
  // An opaque 20 by 10 image at scale 1 is enough to give the message a thumbnail.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 10), true, 1);
  page->message->thumbnail = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(run(ZKActivityTypePostToWeChatMoments), std::optional<bool>(true));
  // Compared by address: the builder must be given the shared manager itself.
  EXPECT_EQ(page->askedOf, weixin.get());
  auto sent = weixin->sentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, LXWeixinShareManager::kDestinationMoments);
  EXPECT_EQ(sent[0].request.title, "A page");
  EXPECT_EQ(sent[0].request.webpageURL, "https://example.org/a");
  // No message (a foreign address, a refused key): the activity fails and nothing goes.
  page->message = nullptr;
  EXPECT_EQ(run(ZKActivityTypePostToWeChat), std::optional<bool>(false));
  // Still 1, the request from the Moments share above: the failed share added none.
  EXPECT_EQ(weixin->sentRequests().size(), 1u);
  // The copy needs no message.
  page->askedOf = nullptr;
  EXPECT_EQ(run(ZKActivityTypeCopyToPasteboard), std::optional<bool>(true));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), "https://example.org/a");
  EXPECT_EQ(page->askedOf, nullptr);
}

// The app's root container as the item sees it: the screen on top, and the
// prompts it was asked to present over it.
class ItemSourceTestPrompter : public LXShareSignInPrompter {
 public:
  Ref<UIViewController> topScreen() override { return top; }
  // Only records the screen and shows nothing. The stored pointers do not keep the screens alive
  // and serve for comparison alone.
  void presentPromptOver(UIViewController& screen) override { shownOver.push_back(&screen); }
  Ref<UIViewController> top;
  std::vector<UIViewController*> shownOver;
};

// Adds a share sheet presented over the root and a prompter that names it as the screen on top,
// which is where a sign-in prompt belongs.
class LXActivityItemSourceSignInTest : public LXActivityItemSourceTest {
 protected:
  LXActivityItemSourceSignInTest() {
    // The base constructor has already reset the lookup and registered Weibo, so this only adds a
    // second name.
    LXNeighbours::registerClass(LXShareSignInPrompter::kClassName, [this] { return prompter; });
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    prompter->top = sheet;
  }
  // Runs before the base destructor, while the clock and the prompter registration are still in
  // place. The user lives in the shared context and would otherwise carry over into later tests.
  ~LXActivityItemSourceSignInTest() override {
    LXAppContext::sharedContext()->setUser(nullptr);
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
  }
  // No type means no user at all, which is a different case from a user of the anonymous type.
  static void setUserType(std::optional<uint8_t> type) {
    Ref<LXUser> user;
    if (type) {
      user = LXUser::init();
      user->setType(*type);
    }
    LXAppContext::sharedContext()->setUser(user);
  }
  // Delivers the notification and then runs whatever it set off, so results can be read straight
  // afterwards.
  void post(const char* name) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name);
    settleOnClock(clock.clock());
  }
  // Sent after a successful sign-in closed the prompt, whereas kCancelled means the user gave up.
  // The strings have to match the names the item listens for, or a post would reach nobody.
  static constexpr const char* kDismissed =
      "LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification";
  static constexpr const char* kCancelled = "LXSignInOrRegisterPromptViewControllerDidCancelNotification";

  Ref<UIViewController> sheet = std::make_shared<UIViewController>();
  Ref<ItemSourceTestPrompter> prompter = std::make_shared<ItemSourceTestPrompter>();
};

TEST_F(LXActivityItemSourceSignInTest, AccountsAndUsersNotKnownYetPostAtOnce) {
  // A user whose type is not loaded yet is let through like an account instead of being asked to
  // sign in.
  for (uint8_t type : {LXUser::kTypeAccount, LXUser::kTypeNotLoaded}) {
    setUserType(type);
    EXPECT_EQ(prepare(ZKActivityTypePostToHalvik), ZKActivityPreparationResultReady) << int(type);
  }
  EXPECT_TRUE(prompter->shownOver.empty());
}

TEST_F(LXActivityItemSourceSignInTest, AnonymousUsersAreAskedToSignInOverTheScreenOnTop) {
  const struct {
    std::optional<uint8_t> type;
    // Has to be kCancelled or kDismissed itself, since the loop tells the two apart by address and
    // not by text.
    const char* notice;
    // Signing in is not enough: with the sheet gone there is nothing left to share from, so the
    // same notice then gives Impossible.
    bool sheetStillPresented;
    ZKActivityPreparationResult result;
  } cases[] = {
      {LXUser::kTypeAnonymous, kCancelled, true, ZKActivityPreparationResultImpossible},
      {std::nullopt, kCancelled, true, ZKActivityPreparationResultImpossible},
      {LXUser::kTypeAnonymous, kDismissed, true, ZKActivityPreparationResultReady},
      {LXUser::kTypeAnonymous, kDismissed, false, ZKActivityPreparationResultImpossible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.notice) + (c.type ? " anonymous" : " no user") +
                 (c.sheetStillPresented ? "" : ", sheet gone"));
    // Puts the sheet back if an earlier row took it down, so that a row does not depend on its
    // place in the table.
    if (!root->presentedViewController()) {
      root->presentViewController(sheet, false);
      settleOnClock(clock.clock());
    }
    setUserType(c.type);
    results.clear();
    prompter->shownOver.clear();
    EXPECT_EQ(prepare(ZKActivityTypePostToHalvik), ZKActivityPreparationResultPending);
    ASSERT_EQ(prompter->shownOver, std::vector<UIViewController*>{sheet.get()});
    // Nothing may be reported while the prompt is up; the answer belongs to the notice.
    EXPECT_TRUE(results.empty());
    if (!c.sheetStillPresented) {
      root->dismissViewControllerAnimated(false);
      settleOnClock(clock.clock());
    }
    post(c.notice);
    EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{c.result});
    // The other notice, from a later prompt, no longer reaches this share.
    post(c.notice == kCancelled ? kDismissed : kCancelled);
    post(c.notice);
    // Neither the other notice nor a repeat of the first adds an answer, so the item must stop
    // listening to both once one has arrived.
    EXPECT_EQ(results.size(), 1u);
  }
}

TEST_F(LXActivityItemSourceSignInTest, TheAskingShareSheetIsTheScreenOnTop) {
  // A tablet's sheet shows in a popover over the screen the root knows of.
  setUserType(LXUser::kTypeAnonymous);
  Ref<UIViewController> shown = ZKActivityViewController::create({item});
  activity = std::make_shared<ItemSourceTestActivity>(ZKActivityTypePostToHalvik);
  // The activity's own sheet goes before the prompter's top screen: the prompt is expected over
  // shown, although prompter->top is still the fixture's sheet.
  activity->setSheet(shown);
  EXPECT_EQ(item->prepareForActivity(*activity, [this](ZKActivityPreparationResult r) { results.push_back(r); }),
            ZKActivityPreparationResultPending);
  EXPECT_EQ(prompter->shownOver, std::vector<UIViewController*>{shown.get()});
  // Neither presented nor in a popover: gone by the time the sign-in ends.
  post(kDismissed);
  EXPECT_EQ(results, std::vector<ZKActivityPreparationResult>{ZKActivityPreparationResultImpossible});
}

TEST_F(LXActivityItemSourceSignInTest, EachOfTwoCyclesEndsOnce) {
  setUserType(LXUser::kTypeAnonymous);
  std::vector<ZKActivityPreparationResult> first, second;
  // One activity serves both cycles, so the answers can be told apart only by the callback each
  // cycle was given.
  auto sharing = std::make_shared<ItemSourceTestActivity>(ZKActivityTypePostToHalvik);
  item->prepareForActivity(*sharing, [&](ZKActivityPreparationResult r) { first.push_back(r); });
  post(kCancelled);
  item->prepareForActivity(*sharing, [&](ZKActivityPreparationResult r) { second.push_back(r); });
  // If the first cycle were still listening, first would now hold a second entry.
  post(kDismissed);
  EXPECT_EQ(first, std::vector<ZKActivityPreparationResult>{ZKActivityPreparationResultImpossible});
  EXPECT_EQ(second, std::vector<ZKActivityPreparationResult>{ZKActivityPreparationResultReady});
  EXPECT_EQ(prompter->shownOver.size(), 2u);
}

TEST_F(LXActivityItemSourceSignInTest, WithoutARootContainerThereIsNoPrompt) {
  setUserType(LXUser::kTypeAnonymous);
  prompter->top = nullptr;
  // Without a screen to ask over, the answer is an immediate Impossible by return value, not a
  // Pending that nothing would end.
  EXPECT_EQ(prepare(ZKActivityTypePostToHalvik), ZKActivityPreparationResultImpossible);
  EXPECT_TRUE(prompter->shownOver.empty());
  // Nor does the default, which knows no app.
  LXNeighbours::reset();
  EXPECT_EQ(prepare(ZKActivityTypePostToHalvik), ZKActivityPreparationResultImpossible);
  post(kDismissed);
  // A later sign-in notice finds no listener, as neither call above began to wait.
  EXPECT_TRUE(results.empty());
}

TEST_F(LXActivityItemSourceSignInTest, AnItemGoneBeforeTheSignInHearsNothing) {
  setUserType(LXUser::kTypeAnonymous);
  EXPECT_EQ(prepare(ZKActivityTypePostToHalvik), ZKActivityPreparationResultPending);
  // The listening for the notice must end with the item, or the post below would still reach the
  // callback.
  item.reset();
  post(kDismissed);
  EXPECT_TRUE(results.empty());
}

TEST_F(LXActivityItemSourceTest, TheBaseAloneSharesNothing) {
  // The copy type is one the base accepts in canPerformActivity, yet it supplies no controller for
  // it.
  ItemSourceTestActivity copy(ZKActivityTypeCopyToPasteboard);
  EXPECT_EQ(item->activityViewControllerForActivity(copy), nullptr);
}

}  // namespace
