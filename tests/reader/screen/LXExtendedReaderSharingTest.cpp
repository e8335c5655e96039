/*
 * Checks how a passage, an illustration or an annotation leaves the reader, from the share sheet
 * to the compose sheet, chat message, pasteboard or server request it ends in. One fixture shows a
 * sheet from a root controller, performs a chosen activity on a manual clock and looks at what was
 * presented or sent. The other is signed in to a test server and follows an annotation's post: an
 * unsynced annotation is uploaded first, then the post is sent, and a single yes or no comes back.
 * Both lean on shared managers, so state is reset or cleared before a test counts anything.
 */
#include "reader/screen/LXExtendedReaderSharing.h"

#include <gtest/gtest.h>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "data/LXLocalAnnotationManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/data/FakeWorks.h"
#include "tests/data/SignedInFixture.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/share/LXShareComposeSheets.h"
#include "ui/share/ZKActivity.h"

namespace {

// The order matters, since the offered lists are compared element by element. The pasteboard has
// to stay last: the passage and illustration rows drop it by ending one element early.
const std::vector<std::string> kAllTypes = {ZKActivityTypePostToHalvik, ZKActivityTypePostToSinaWeibo,
                                            ZKActivityTypePostToWeChatMoments, ZKActivityTypePostToWeChat,
                                            ZKActivityTypeCopyToPasteboard};

class SharingTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The neighbours are shared between tests, so they are reset before and after each one; the
    // WeChat manager is fetched after the reset.
    LXNeighbours::reset();
    LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
    works = LXWorks::worksWithID(7);
    works->setManifest(Value::Dictionary{{"title", "The Harbour of Counting"}});
    annotation->setNote("a thought");
  }
  void TearDown() override { LXNeighbours::reset(); }
  void settle() { settleOnClock(clock.clock()); }

  // Shows the item's sheet from the window's root and chooses the activity.
  Ref<ZKActivityViewController> choose(const Ref<LXActivityItemSource>& item, const std::string& type) {
    auto sheet = LXShowShareSheet(item, ZKThemeStyleDark, CGRectMake(10, 10, 20, 20), root->view(), *root);
    // Settles twice: first so that the sheet is fully shown before an activity is chosen, then so
    // that whatever the activity presents or sends is there when the caller looks.
    settle();
    EXPECT_TRUE(sheet->performActivityOfType(type)) << type;
    settle();
    return sheet;
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  // Needs the root above it, and comes after the phone profile and the clock so that both are in
  // force when the window is made.
  Ref<UIWindow> window = showInWindow(root);
  Ref<LXWorks> works;
  Ref<LXAnnotation> annotation = std::make_shared<LXAnnotation>();
  LXReaderExternalLocation location{2, 1001, 4, 1002, 9};
};

TEST_F(SharingTest, EachItemOffersItsActivities) {
  struct Row {
    const char* item;
    Ref<LXActivityItemSource> source;
    std::vector<std::string> offered;
  };
  const std::vector<Row> rows = {
      {"passage", std::make_shared<_LXExtendedReaderUnderlineActivityItemSource>(works, "Words.", location),
       {kAllTypes.begin(), kAllTypes.end() - 1}},
      {"illustration", std::make_shared<_LXExtendedReaderIllusActivityItemSource>(works, 1005, ~0ull, nullptr),
       {kAllTypes.begin(), kAllTypes.end() - 1}},
      {"annotation", std::make_shared<_LXExtendedReaderAnnotationActivityItemSource>(nullptr, location, annotation),
       kAllTypes},
  };
  // Names the item on failure, because all three rows share one expectation.
  for (const Row& row : rows)
    EXPECT_EQ(ZKActivityViewController::create({row.source})->availableActivityTypes(), row.offered) << row.item;
}

TEST_F(SharingTest, WeChatGetsTheItemsMessageForAChatOrTheMoments) {
  const std::pair<const char*, uint64_t> destinations[] = {{ZKActivityTypePostToWeChat, 4},
                                                           {ZKActivityTypePostToWeChatMoments, 8}};
  for (const auto& [type, destination] : destinations) {
    // Each round starts from reset neighbours, so the one request counted below can only be its
    // own. The title must come from the manifest set in SetUp and the description from the
    // passage.
    LXNeighbours::reset();
    Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
    weixin->setWeixinInstalled(true);
    std::vector<std::string> reports;
    auto sheet = choose(std::make_shared<_LXExtendedReaderUnderlineActivityItemSource>(works, "Words.", location), type);
    std::vector<LXWeixinShareManager::Sent> sent = weixin->sentRequests();
    ASSERT_EQ(sent.size(), 1u) << type;
    EXPECT_EQ(sent[0].destination, destination);
    EXPECT_EQ(sent[0].request.title, "The Harbour of Counting");
    EXPECT_EQ(sent[0].request.description, "Words.");
    EXPECT_EQ(sheet->performedActivityTypes(), std::vector<std::string>{type});
  }
}

// A Weibo account already bound, so that Weibo prepares at once.
class SharingTestBoundWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return "bound"; }
};

TEST_F(SharingTest, ThePublishersNetworkAndWeiboGetTheItemsComposeSheet) {
  // Has to be registered before the sheet is used; the reset in TearDown keeps the bound account
  // from reaching later tests.
  LXNeighbours::registerClass(LXWeiboShareManager::kClassName,
                              [] { return std::make_shared<SharingTestBoundWeibo>(); });
  auto sheet = choose(std::make_shared<_LXExtendedReaderIllusActivityItemSource>(works, 1005, 88, nullptr),
                      ZKActivityTypePostToSinaWeibo);
  auto compose = std::dynamic_pointer_cast<LXIllusPageShareViewController>(root->presentedViewController());
  // The cast gives null both when nothing was presented and when it was another controller, so
  // this one check covers presence and type.
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->activity()->activityType(), ZKActivityTypePostToSinaWeibo);
  // The item's numbers must arrive unswapped: 1005 as the paragraph and 88 as the chapter, with 7
  // coming from the works.
  EXPECT_EQ(compose->paragraphID(), 1005u);
  EXPECT_EQ(compose->chapterID(), 88u);
  EXPECT_EQ(compose->worksID(), 7u);
  EXPECT_EQ(compose->worksTitle(), "The Harbour of Counting");
  EXPECT_EQ(compose->themeStyle(), ZKThemeStyleDark);
  // The first compose sheet has to be finished and dismissed before the next part, because a
  // controller can present only one other at a time.
  compose->activity()->activityDidFinish(false);
  root->dismissViewControllerAnimated(false, nullptr);
  settle();

  // Halvik asks an anonymous user to sign in first: this one has an account.
  Ref<LXUser> account = LXUser::init();
  account->setType(LXUser::kTypeAccount);
  LXAppContext::sharedContext()->setUser(account);
  auto annotationItem = std::make_shared<_LXExtendedReaderAnnotationActivityItemSource>(nullptr, location, annotation);
  choose(annotationItem, ZKActivityTypePostToHalvik);
  // The context is shared by the whole process. The user is cleared before the assertion below,
  // which would leave the test early on failure and pass the account on to later tests.
  LXAppContext::sharedContext()->setUser(nullptr);
  auto composeAnnotation = std::dynamic_pointer_cast<LXShareAnnotationViewController>(root->presentedViewController());
  ASSERT_NE(composeAnnotation, nullptr);
  EXPECT_EQ(composeAnnotation->themeStyleType(), 1u);
  EXPECT_EQ(composeAnnotation->externalLocation(), location);
  composeAnnotation->activity()->activityDidFinish(false);
}

TEST_F(SharingTest, AnAnnotationsLinkIsItsPageByServerIDElseByUUID) {
  EXPECT_EQ(LXExtendedReaderAnnotationURL(*annotation), "https://www.halvik.com/annotation/" + annotation->UUID() + "/");
  // From here the server ID replaces the UUID in the link, for the pasteboard too: the path ends
  // in /42/.
  annotation->setAnnotationID(42);
  EXPECT_EQ(LXExtendedReaderAnnotationURL(*annotation), "https://www.halvik.com/annotation/42/");

  choose(std::make_shared<_LXExtendedReaderAnnotationActivityItemSource>(nullptr, location, annotation),
         ZKActivityTypeCopyToPasteboard);
  EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), "https://www.halvik.com/annotation/42/");
}

TEST_F(SharingTest, AnAnnotationGoesToWeChatAsTheBridgesAnnotationMessage) {
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  weixin->setWeixinInstalled(true);
  choose(std::make_shared<_LXExtendedReaderAnnotationActivityItemSource>(nullptr, location, annotation),
         ZKActivityTypePostToWeChatMoments);
  std::vector<LXWeixinShareManager::Sent> sent = weixin->sentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, LXWeixinShareManager::kDestinationMoments);
  // The default bridge's card: the annotated text.
  EXPECT_EQ(sent[0].request.description, annotation->content());
}

// Posting against the test publisher, signed in.
class AnnotationPostTest : public SignedInTest {
 public:
  void SetUp() override {
    // The base has to run first, as it provides the server and the signed-in user.
    SignedInTest::SetUp();
    works = std::make_shared<FakeWorks>(kWorks);
    annotations = LXLocalAnnotationManager::managerWithWorksID(kWorks);
    annotations->addDataSource(works);
    // Comes last, so that requests made while setting up don't appear in the exact list a test
    // compares.
    server->clearRequests();
  }

  // Posts and waits for the answer; nullopt when none came.
  std::optional<bool> post(const Ref<LXAnnotation>& note, bool toHalvik, bool toWeibo) {
    // Keeps three outcomes apart: true, false and no answer. Tests compare with an optional
    // holding a bool, so a missing answer can't pass for a failed post.
    std::optional<bool> posted;
    LXExtendedReaderPostAnnotation(works, note, "worth reading", toHalvik, toWeibo, 30,
                                   [&](bool ok) { posted = ok; });
    pumpMainUntil([&] { return posted.has_value(); });
    return posted;
  }

  static constexpr uint64_t kWorks = 3;
  Ref<FakeWorks> works;
  Ref<LXLocalAnnotationManager> annotations;
};

TEST_F(AnnotationPostTest, AnUnsyncedAnnotationIsUploadedBeforeItsPost) {
  auto note = annotations->createNoteWithPackageID(101, 1001, 10, 1001, 20, "a note", 0);
  ASSERT_TRUE(note && !note->isSynced());
  EXPECT_EQ(post(note, true, false), std::optional<bool>(true));

  std::vector<std::string> order;
  for (const auto& request : server->requests()) order.push_back(request.method + " " + request.path);
  const std::string rec = "/api/v2/annotations/" + note->UUID() + "/rec";
  // The whole list is compared, so the upload must come first and neither request may be repeated.
  // It also guarantees the request that is indexed with [0] next.
  ASSERT_EQ(order, (std::vector<std::string>{"POST /api/v2/annotations", "POST " + rec}));
  Value sent = NSJSONSerialization::JSONObjectWithData(Data(requestsTo("annotations/" + note->UUID() + "/rec")[0].body))
                   .value_or(Value());
  EXPECT_EQ(sent["text"], Value("worth reading"));
  // The two destination flags travel as the numbers 1 and 0: true for the first argument, false
  // for the second.
  EXPECT_EQ(sent["tweet_to_broadcast"].asInt64(), 1);
  EXPECT_EQ(sent["tweet_to_weibo"].asInt64(), 0);
}

TEST_F(AnnotationPostTest, AFailedPostOrAnUploadThatDidNotTakeIsReported) {
  ScopedLogCapture log;
  auto note = annotations->createNoteWithPackageID(101, 1001, 10, 1001, 20, "a note", 0);
  ASSERT_TRUE(note);
  PublisherServer::ScriptedReply refused;
  refused.method = "POST";
  refused.path = "/api/v2/annotations";
  refused.status = 500;
  refused.body = "{}";
  server->scriptReply(refused);
  EXPECT_EQ(post(note, false, true), std::optional<bool>(false));
  // The refused upload has to stop the process: no post may be sent for an annotation the server
  // doesn't have.
  EXPECT_TRUE(requestsTo("annotations/" + note->UUID() + "/rec").empty());

  // Marked as synced, the annotation skips the upload, so the failure that follows comes from the
  // post itself. The copied reply keeps status 500 and changes only the path.
  note->setSynced(true);
  PublisherServer::ScriptedReply broken = refused;
  broken.path = "/api/v2/annotations/" + note->UUID() + "/rec";
  server->scriptReply(broken);
  EXPECT_EQ(post(note, false, true), std::optional<bool>(false));
}

TEST_F(AnnotationPostTest, APostWithoutAnAnswerFailsAtTheTimeOut) {
  // The time-out is measured on this clock, so 30 seconds can pass without the test waiting for
  // them.
  ScopedManualClock clock;
  auto note = annotations->createNoteWithPackageID(101, 1001, 10, 1001, 20, "a note", 0);
  ASSERT_TRUE(note);
  // Without the upload, the delayed post is the only request the time-out can cut short.
  note->setSynced(true);
  PublisherServer::ScriptedReply slow;
  slow.method = "POST";
  slow.path = "/api/v2/annotations/" + note->UUID() + "/rec";
  slow.status = 200;
  slow.body = "{}";
  // Longer in real time than the loop below can take, however slow the build or busy the machine.
  slow.delaySeconds = 120;
  server->scriptReply(slow);
  std::optional<bool> posted;
  LXExtendedReaderPostAnnotation(works, note, "t", true, true, 30, [&](bool ok) { posted = ok; });
  // The clock moves a second at a time while the post waits far longer for its answer.
  double advanced = 0;
  while (!posted && advanced < 60) {
    // Gives the main queue up to 0.05 real seconds, then moves the clock by one. At most 60 rounds
    // take about 3 seconds of pumping, far less than the 120 the reply is held back, so an answer
    // seen here can only be the time-out.
    pumpMainUntil([&] { return posted.has_value(); }, 0.05);
    if (posted) break;
    clock.advance(1);
    advanced += 1;
  }
  ASSERT_TRUE(posted.has_value());
  EXPECT_FALSE(*posted);
  // The count grows only after a round without an answer, so a failure reported before the 30th
  // second would leave it below 30.
  EXPECT_GE(advanced, 30);
}

}  // namespace
