// The write-review sheet of a signed-in reader against the publisher: the
// stars, the text and the two toggles sent, presets from the caller or the
// reader's own review, refusals and failures that keep the sheet.
#include <gtest/gtest.h>

#include "app/LXAPISessionTeleport.h"
#include "app/LXNeighbours.h"
#include "notes/LXNotesNeighbours.h"
#include "notes/review/LXWriteReviewViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/data/SignedInFixture.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "tools/publisher/ServerFaults.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace review_sheet_test {
namespace {

using ReviewSheet = LXWriteReviewViewController;

class ReviewTestWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    pending = std::move(completion);
  }
  std::string token_;
  std::function<void(bool)> pending;
};

class LXWriteReviewViewControllerTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    if (HasFatalFailure()) return;
    LXNotesRegisterNeighbours();
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
  }
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    window->setRootViewController(nullptr);
    settleOnClock(clock.clock());
    SignedInTest::TearDown();
  }

  // The route's sheet, presented, once the works profile has answered.
  Ref<ReviewSheet> open(uint64_t worksID, const Ref<LXRemoteReview>& preset = nullptr, Value route = Value::Dictionary{}) {
    auto sheet = LXNeighbours::make<ReviewSheet>(ReviewSheet::kClassName);
    EXPECT_TRUE(sheet);
    if (!sheet) return nullptr;
    sheet->setPresetReview(preset);
    auto params = LXRouteQueryDictionary::create();
    route.set("worksID", std::to_string(worksID));
    params->updateWithDictionary(route);
    // Each sheet asks the server, not the profile an earlier sheet left in the cache.
    Teleport::flushWorksProfileCacheWithID(context->apiSession(), worksID);
    const size_t profiles = requestsTo("works/" + std::to_string(worksID)).size();
    sheet->setParams(params);
    root->presentViewController(sheet, false);
    EXPECT_TRUE(pumpMainUntil([&] { return requestsTo("works/" + std::to_string(worksID)).size() > profiles; }));
    settleOnClock(clock.clock());
    window->layoutIfNeeded();
    return sheet;
  }
  void submit(ReviewSheet& sheet) {
    sheet.submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The dismissal runs on the manual clock.
    pumpMainUntil([&] {
      clock.clock().advance(0.05);
      return !posted().empty() && root->presentedViewController() == nullptr;
    });
    settleOnClock(clock.clock());
  }
  std::vector<Value> posted() const {
    std::vector<Value> bodies;
    for (const auto& request : requestsTo("reviews"))
      if (request.method == "POST")
        bodies.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return bodies;
  }
  static std::vector<std::string> statuses() {
    std::vector<std::string> titles;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) titles.push_back(bar->title());
    return titles;
  }
  Ref<UIAlertController> alertOver(UIViewController& controller) {
    return std::dynamic_pointer_cast<UIAlertController>(controller.presentedViewController());
  }
  static Ref<LXRemoteReview> review(uint64_t rating, const std::string& content) {
    auto made = std::make_shared<LXRemoteReview>();
    made->rating = rating;
    made->content = content;
    return made;
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<ReviewTestWeibo> weibo = std::make_shared<ReviewTestWeibo>();
};

TEST_F(LXWriteReviewViewControllerTest, AnEmptyTextWithThreeStarsPostsThenClosesAndSaysSo) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->ratingView()->value(), 0.0f);
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  sheet->ratingView()->setNumberOfHighlightedPentagrams(3);
  submit(*sheet);
  const auto bodies = posted();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["comment"].string(), "");
  EXPECT_EQ(bodies[0]["rating"].asUInt64(), 3u);
  EXPECT_EQ(bodies[0]["works_id"].asUInt64(), 1u);
  EXPECT_EQ(bodies[0]["tweet_to_broadcast"].asUInt64(), 0u);
  EXPECT_EQ(bodies[0]["tweet_to_weibo"].asUInt64(), 0u);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Post review succeeded")});
}

TEST_F(LXWriteReviewViewControllerTest, NoStarIsRefusedAndAFailedPostKeepsTheSheet) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  sheet->textView()->becomeFirstResponder();
  sheet->textView()->insertText("Slow in the middle.");
  ASSERT_EQ(sheet->message(), "Slow in the middle.");
  sheet->submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settleOnClock(clock.clock());
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Please rating the work")});

  server->addFault(*ServerFault::failureFromText("POST reviews=500", nullptr));
  sheet->ratingView()->setNumberOfHighlightedPentagrams(2);
  sheet->submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return sheet->cancelButton()->isEnabled(); }));
  settleOnClock(clock.clock());
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "Slow in the middle.");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Post review failed")});
}

TEST_F(LXWriteReviewViewControllerTest, StarsComeFromThePresetElseFromTheReadersOwnReview) {
  struct Case {
    const char* name;
    bool ownReview;
    Ref<LXRemoteReview> preset;
    Value route;
    uint64_t stars;
    std::string text;
  };
  const Case cases[] = {
      // The reader's ending page rated the book 0.8.
      {"rating preset", false, review(4, ""), Value::Dictionary{}, 4, ""},
      {"rating by route", false, nullptr, Value::dictionary({{"rating", "4"}}), 4, ""},
      {"rating out of range", false, nullptr, Value::dictionary({{"rating", "6"}}), 0, ""},
      // Edit from the detail: text and stars.
      {"edited review", true, review(5, "Better the second time."), Value::Dictionary{}, 5, "Better the second time."},
      // From the list: only the stars of the own review, never its text.
      {"own review", true, nullptr, Value::Dictionary{}, 2, ""},
      {"nothing", false, nullptr, Value::Dictionary{}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t worksID = c.ownReview ? 1 : 2;
    if (c.ownReview && posted().empty()) {
      bool done = false;
      Teleport::writeReviewWithComment(
          context->apiSession(), "Two stars of mine.", 1, 2, false, false,
          [&](const auto&, const auto&, const Value&) { done = true; },
          [&](const auto&, const auto&, const auto&, const Value&) { done = true; });
      ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    }
    auto sheet = open(worksID, c.preset, c.route);
    ASSERT_TRUE(sheet);
    // The profile's reply may still be on its way.
    pumpMainUntil([&] { return sheet->ratingView()->numberOfHighlightedPentagrams() == c.stars; }, 5);
    EXPECT_EQ(sheet->ratingView()->numberOfHighlightedPentagrams(), c.stars);
    EXPECT_EQ(sheet->message(), c.text);
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

TEST_F(LXWriteReviewViewControllerTest, TheNetworkToggleNeedsAnAccountAndWeiboItsToken) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  UIButton& halvik = *sheet->halvikButton();
  UIButton& weiboToggle = *sheet->weiboButton();
  EXPECT_EQ(halvik.alpha(), 0.5);
  halvik.sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(halvik.isSelected());
  EXPECT_EQ(halvik.alpha(), 1.0);

  // No token: asked to bind; a bind that works is reported and leaves the toggle off.
  weiboToggle.sendActionsForControlEvents(UIControlEventTouchUpInside);
  Ref<UIAlertController> alert = alertOver(*sheet);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("You have not binded a Weibo account"));
  ASSERT_TRUE(alert->selectActionWithTitle(lx_localizedString("Bind")));
  settleOnClock(clock.clock());
  ASSERT_TRUE(weibo->pending);
  weibo->token_ = "token";
  weibo->pending(true);
  settleOnClock(clock.clock());
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Bind succesfully")});
  EXPECT_FALSE(weiboToggle.isSelected());
  weiboToggle.sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(weiboToggle.isSelected());

  sheet->ratingView()->setNumberOfHighlightedPentagrams(5);
  submit(*sheet);
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0]["tweet_to_broadcast"].asUInt64(), 1u);
  EXPECT_EQ(posted()[0]["tweet_to_weibo"].asUInt64(), 1u);
  EXPECT_EQ(posted()[0]["rating"].asUInt64(), 5u);
}

TEST_F(LXWriteReviewViewControllerTest, AnAnonymousReaderIsAskedToSignInAndTheToggleStaysOff) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  context->setApiSession(nullptr);
  pumpMainUntilIdle();
  sheet->halvikButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Ref<UIAlertController> alert = alertOver(*sheet);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("Sign in"));
  EXPECT_EQ(alert->message(), lx_localizedString("Would you like to sign in first"));
  EXPECT_FALSE(sheet->halvikButton()->isSelected());
  EXPECT_EQ(sheet->halvikButton()->alpha(), 0.5);
}

}  // namespace
}  // namespace review_sheet_test
