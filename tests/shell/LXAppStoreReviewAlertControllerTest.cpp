/*
 * Checks when the review prompt is due, what answering it does, and that the reader's host follows
 * the same rule. A test first picks the running version by pointing the main bundle at a temporary
 * Info.plist, then compares it with the version stored in the user defaults: the prompt is due
 * when the running one is newer. Answering goes through the real alert over a signed-in shell, and
 * the outcome is read from the analytics events, the URL opener's requests and the root's
 * presented controller. The version must be set before anything asks whether the prompt is due.
 */
#include "shell/root/LXAppStoreReviewAlertController.h"

#include <fstream>
#include <list>

#include "ShellFixture.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/url/LXAppURLOpener.h"

namespace {

class LXAppStoreReviewAlertControllerTest : public ShellTest {
 protected:
  // The override is dropped while its directory still exists: the temporary directories are
  // members, so they are destroyed only after TearDown.
  void TearDown() override {
    NSBundle::overrideMainBundle(nullptr);
    ShellTest::TearDown();
  }

  // The app runs as this short version from now on.
  void runVersion(const std::string& version) {
    bundles.emplace_back();
    // The stream is a temporary, so the plist is flushed and closed at the end of this statement,
    // before the bundle below is opened from the same directory.
    std::ofstream(bundles.back().file("Info.plist"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>com.example.qor</string>"
        << "<key>CFBundleShortVersionString</key><string>" << version << "</string></dict></plist>\n";
    NSBundle::overrideMainBundle(NSBundle::bundleWithPath(bundles.back().path()));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(LXAppStoreReviewAlertController::currentMainBundleShortVersionString(), version);
  }

  // The prompt over a screen of the Local tab, answered with the action of that title.
  void answer(const std::string& title) {
    signInAs(7);
    advance(0.5);
    Ref<UIViewController> screen = root->lx_topViewControlller();
    LXAppStoreReviewAlertController::presentInViewController(screen);
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->title(), "appstore-review-alert-controller.alert-view.title");
    EXPECT_EQ(alert->message(), "appstore-review-alert-controller.alert-view.message");
    // Showing the prompt stores nothing; only an answer uses up the version.
    EXPECT_EQ(LXAppStoreReviewAlertController::lastPresentationVersion(), Value());
    ASSERT_TRUE(alert->selectActionWithTitle(title));
    // The action runs once the alert has gone; the version is stored as it starts to go.
    EXPECT_EQ(LXAppStoreReviewAlertController::lastPresentationVersion(), Value("2.3"));
    advance(0.5);
  }

  // A list, so that adding a bundle for a later version does not move the directories of earlier
  // ones.
  std::list<TempDir> bundles;
};

TEST_F(LXAppStoreReviewAlertControllerTest, DueOncePerVersion) {
  runVersion("2.3");
  EXPECT_TRUE(LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert());
  LXAppStoreReviewAlertController::setLastPresentationVersion("2.3");
  EXPECT_FALSE(LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert());
  // Against a stored 2.3, components compare as numbers, not as text: 2.10 is newer because 10 >
  // 3, and 2.03 equals 2.3. An older running version such as 2.2 is not due either.
  const struct {
    const char* version;
    bool due;
  } kCases[] = {{"2.3", false}, {"2.2", false}, {"2.3.1", true}, {"2.10", true}, {"10.0", true}, {"2.03", false}};
  for (const auto& c : kCases) {
    runVersion(c.version);
    EXPECT_EQ(LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert(), c.due) << c.version;
  }
}

TEST_F(LXAppStoreReviewAlertControllerTest, AnEmptyOrForeignStoredValueIsDue) {
  runVersion("2.3");
  for (const Value& stored : {Value(""), Value(5), Value(Value::Array{Value("2.3")})}) {
    // Written straight to the defaults, because the setter takes a version string or nothing and
    // could not store the number or the array.
    NSUserDefaults::standardUserDefaults()->setObject(stored, LXAppStoreReviewAlertLastPresentationVersionKey);
    EXPECT_TRUE(LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert()) << stored.description();
  }
  LXAppStoreReviewAlertController::setLastPresentationVersion(std::nullopt);
  EXPECT_EQ(LXAppStoreReviewAlertController::lastPresentationVersion(), Value());
}

struct Button {
  const char* title;
  const char* action;
};

class LXAppStoreReviewAlertButtonTest : public LXAppStoreReviewAlertControllerTest,
                                        public ::testing::WithParamInterface<Button> {};

TEST_P(LXAppStoreReviewAlertButtonTest, LogsOnceAndStoresTheVersion) {
  const Button& button = GetParam();
  runVersion("2.3");
  answer(button.title);
  std::vector<LXRecordingAnalytics::Event> prompts;
  // Other events may be in the log as well, so the prompt's own are picked out by name before they
  // are counted.
  for (const auto& event : analytics()->events())
    if (event.name == "alertAppStoreReview") prompts.push_back(event);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].trackingInfo["action"], Value(button.action));
  EXPECT_EQ(LXAppStoreReviewAlertController::lastPresentationVersion(), Value("2.3"));
  EXPECT_FALSE(LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert());

  const auto requests = LXURLOpener::sharedOpener()->requests();
  Ref<UIViewController> presented = root->presentedViewController();
  // Each answer leaves its own trace: reviewing sends one URL to the opener, feedback presents the
  // composer on the root, and cancelling does neither.
  if (std::string(button.action) == "review_button_clicked") {
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, "qor://app_store");
  } else {
    EXPECT_TRUE(requests.empty());
  }
  if (std::string(button.action) == "feedback_button_clicked") {
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->className(), "LXFeedbackComposeViewController");
  } else {
    EXPECT_FALSE(presented);
  }
}

// The test names are built from the actions, because the titles hold dots and hyphens, which
// GoogleTest does not accept in a name.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LXAppStoreReviewAlertButtonTest,
    ::testing::Values(
        Button{"appstore-review-alert-controller.alert-view.review-button.title", "review_button_clicked"},
        Button{"appstore-review-alert-controller.alert-view.feedback-button.title", "feedback_button_clicked"},
        Button{"appstore-review-alert-controller.alert-view.cancellation-button.title", "cancellation_button_clicked"}),
    [](const ::testing::TestParamInfo<Button>& info) { return std::string(info.param.action); });

TEST_F(LXAppStoreReviewAlertControllerTest, TheReaderScreenAsksThroughTheShell) {
  runVersion("2.3");
  LXURLOpenerRegisterNeighbours();
  Ref<LXExtendedReaderHost> host = LXExtendedReaderHost::shared();
  EXPECT_TRUE(host->shouldPresentAppStoreReviewAlert());
  LXAppStoreReviewAlertController::setLastPresentationVersion("2.3");
  EXPECT_FALSE(host->shouldPresentAppStoreReviewAlert());
  // Storing 2.3 above was only to see the host's answer change; clearing it returns to the state
  // of a prompt never answered.
  LXAppStoreReviewAlertController::setLastPresentationVersion(std::nullopt);
  signInAs(7);
  advance(0.5);
  Ref<UIViewController> screen = root->lx_topViewControlller();
  host->presentAppStoreReviewAlert(*screen);
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController()));
}

}  // namespace
