/*
 * Checks how the WeChat bridge turns works, chapters, annotations, links, gifts and pictures into
 * share requests, sends them, and handles the URLs that come back. The builders cut texts to
 * length, form the page link and choose a thumbnail; where no acceptable link can be formed they
 * return null. tweetRequest then passes a message to the client, with the destination choosing the
 * scene. Replies return through handleOpenURL, which shows an alert for a sent message or posts a
 * notification with the sign-in code. A cover fetched from the network replaces the logo later, in
 * the same request object.
 */
#include "social/bridges/LXWeixinBridge.h"

#include <gtest/gtest.h>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "data/LXWeixinWorks.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Counts pieces, not bytes: a hundred times one Chinese character is 100 characters but 300 bytes
// of UTF-8, which is how the tests tell the two ways of counting apart.
std::string repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

Ref<UIImage> solidImage(double width, double height) {
  // A scale of 1 makes points and pixels equal, so the size asked for is the size of the picture.
  // The image has to be taken before the context ends.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

class LXWeixinBridgeTest : public ::testing::Test {
 protected:
  LXWeixinBridgeTest() {
    ZKKitInstall();
    bridge = std::make_shared<LXWeixinBridge>(client);
    bridge->registerApp();
    client.setWeChatInstalled(true);
  }
  ~LXWeixinBridgeTest() override {
    // The list of open alerts is static and would outlive the fixture; a bar left in it would be
    // counted by a later test. Time is advanced before the pump so that work falling due within
    // those five seconds can still run.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    clock.advance(5);
    pumpMainUntilIdle();
  }

  // Members are built in this order, so the device profile and the manual clock are in force
  // before the client and the bridge exist.
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  WeChatClient client;
  Ref<LXWeixinBridge> bridge;
};

TEST_F(LXWeixinBridgeTest, RegistersItsIdAndAsksTheClientWhetherWeChatIsThere) {
  EXPECT_EQ(client.registeredAppIDs(), std::vector<std::string>{"wx3c9e05d7a2f41b86"});
  EXPECT_TRUE(bridge->isWeixinInstalled());
  client.setWeChatInstalled(false);
  // The answer changes without a new bridge, so it must be asked for each time and not remembered
  // from registration.
  EXPECT_FALSE(bridge->isWeixinInstalled());
}

TEST_F(LXWeixinBridgeTest, DestinationEightGoesToMomentsAnyOtherToAChat) {
  const struct {
    uint64_t destination;
    // Only 8 selects the timeline. 3 and 4 stand for the remaining values, which fall through to a
    // chat.
    int scene;
  } cases[] = {{8, WeChatSceneTimeline}, {4, WeChatSceneSession}, {3, WeChatSceneSession}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    bridge->tweetRequest(LXWeixinRequest{"t", "d", "https://example.org/", nullptr}, c.destination);
    ASSERT_FALSE(client.sentRequests().empty());
    // Sent requests pile up over the loop, so the last one belongs to this case.
    EXPECT_EQ(client.sentRequests().back().scene, c.scene);
    EXPECT_EQ(client.sentRequests().back().message.webpageURL, "https://example.org/");
  }
}

// The limit counts composed characters, as a reader sees them, and the ellipsis is part of the
// result: 201 characters become 199 plus the ellipsis, which is 200 again.
TEST_F(LXWeixinBridgeTest, ChapterAbstractsOfMoreThanTwoHundredCharactersAreCut) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one composed character, eight units
  const struct {
    const char* what;
    std::string abstract;
    std::string expected;
  } cases[] = {
      {"200 stay whole", repeated("a", 200), repeated("a", 200)},
      {"201 become 199 and an ellipsis", repeated("a", 201), repeated("a", 199) + "\u2026"},
      {"a joined emoji counts once", repeated("a", 199) + family, repeated("a", 199) + family},
      {"a joined emoji is never split", family + repeated("a", 200), family + repeated("a", 198) + "\u2026"},
  };
  // In the last case the emoji is one character and the letters are 200, so 201 in all; the emoji,
  // 198 letters and the ellipsis make 200. Cutting by code units would give a different length and
  // could break the emoji at one of its joiners.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<LXWeixinShareRequest> request =
        bridge->sharingRequestForCompositeChapter(201, "Ch", "Au", c.abstract, 12, "Col", nullptr, true);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->wxReq.description, c.expected);
    // The chapter's number is the first argument and the column's comes later, but the link names
    // the column first. Distinct numbers show that they are not swapped.
    EXPECT_NE(request->wxReq.webpageURL.find("/reader/column/12/chapter/201/"), std::string::npos);
  }
}

TEST_F(LXWeixinBridgeTest, AChapterCoverIsFittedIntoTwoHundredPoints) {
  Ref<LXWeixinShareRequest> request =
      bridge->sharingRequestForCompositeChapter(1, "Ch", "Au", "", 2, "Col", solidImage(400, 800), false);
  ASSERT_TRUE(request->thumbnail);
  // Only upper bounds are checked. A 400 by 800 cover scaled in proportion would come out at 100
  // by 200, with its height deciding the scale.
  EXPECT_LE(request->thumbnail->size().width, 200);
  EXPECT_LE(request->thumbnail->size().height, 200);
}

TEST_F(LXWeixinBridgeTest, AnnotationTextsOfMoreThanAHundredCharactersAreCut) {
  LXWeixinAnnotation annotation{1, "", std::nullopt, repeated("\u4e2d", 100)};
  // The hundred characters take 300 bytes, so counting bytes would already cut here. The leading
  // space separates the missing first text from the quotation, and neither it nor the quotation
  // marks count towards the limit.
  EXPECT_EQ(bridge->annotationRequest(annotation, {})->wxReq.description, " “" + repeated("\u4e2d", 100) + "”");
  // The 101st character triggers the cut: 99 stay and the ellipsis makes the hundredth.
  annotation.content += "\u4e2d";
  EXPECT_EQ(bridge->annotationRequest(annotation, {})->wxReq.description,
            " “" + repeated("\u4e2d", 99) + "\u2026”");
}

// This limit differs from the two above: it counts UTF-16 units and adds no ellipsis. A cut that
// would fall inside a surrogate pair moves back before it, so 49 letters and a pair, 51 units,
// leave just the 49 letters.
TEST_F(LXWeixinBridgeTest, UnderlineDescriptionsKeepWholeCharactersWithinFiftyUnits) {
  const std::string pair = "\U0001F600";  // two UTF-16 units
  const struct {
    const char* what;
    std::string abstract;
    std::string expected;
  } cases[] = {
      {"fifty units stay", repeated("a", 50), repeated("a", 50)},
      {"more are cut at fifty", repeated("a", 60), repeated("a", 50)},
      {"a pair across the fiftieth unit goes whole", repeated("a", 49) + pair, repeated("a", 49)},
      {"a pair ending on the fiftieth unit stays", repeated("a", 48) + pair + "b", repeated("a", 48) + pair},
  };
  const LXWeixinWorks works{"W", "", "", "", "", "https://x/ebook/1/"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bridge->underlineRequest(works, "text", c.abstract)->wxReq.description, c.expected);
  }
  // An absent abstract gives an empty description, not a missing request.
  EXPECT_EQ(bridge->underlineRequest(works, "text", std::nullopt)->wxReq.description, "");
}

TEST_F(LXWeixinBridgeTest, AnUnderlineShowsTheLogoUntilTheWorksCoverArrives) {
  // The server must live until the cover has been fetched, which happens while the main queue is
  // pumped further down.
  LoopbackServer server;
  server.respond("/cover.png", 200, CGImage::create(300, 400, std::vector<uint32_t>(300 * 400, 0xff224466))->pngData().toString(),
                 "image/png");
  LXWeixinWorks works{"Tale", "", "", "", "", "https://x/ebook/3/"};
  // The server's address is known only once it runs, so the cover is filled in here and not in the
  // initialiser.
  works.coverURL = server.baseURL() + "/cover.png";
  Ref<LXWeixinShareRequest> request = bridge->underlineRequest(works, "the passage", std::nullopt);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->wxReq.title, "Taken from “Tale”:the passage");
  EXPECT_EQ(request->wxReq.webpageURL, "https://x/ebook/3/");
  ASSERT_TRUE(request->thumbnail);
  const CGSize logo = UIImage::imageNamed("ic_logo_about")->size();
  // The request is usable straight away: it is returned with the logo, before the download has had
  // a chance to finish.
  EXPECT_EQ(request->thumbnail->size(), logo);
  // The test keeps the reference it was given, so this wait also shows that the thumbnail is
  // replaced inside that request and not in a copy.
  ASSERT_TRUE(pumpMainUntil([&] { return request->thumbnail->size() != logo; }));
  // The cover, fitted into the thumbnail's square.
  EXPECT_DOUBLE_EQ(request->thumbnail->size().height, 200);
  // The cover is 300 by 400. Its longer side sets the scale, 200 / 400 = 0.5, which gives a width
  // of 150.
  EXPECT_DOUBLE_EQ(request->thumbnail->size().width, 150);
  // A works without a cover keeps the logo.
  EXPECT_EQ(bridge->underlineRequest(LXWeixinWorks{"Tale", "", ""}, "x", std::nullopt)->thumbnail->size(), logo);
}

// The whole host is compared, without regard to case. A name that merely begins with the
// publisher's host gets no logo, though its message is still built; the javascript and file
// schemes build nothing at all.
TEST_F(LXWeixinBridgeTest, URLMessagesGetTheLogoOnlyOnThePublishersHost) {
  const struct {
    std::string url;
    bool logo;
    bool built;
  } cases[] = {
      {"https://www.halvik.com/topic/1/", true, true},
      {"HTTPS://WWW.HALVIK.COM/topic/1/", true, true},
      {"https://elsewhere.org/", false, true},
      {"http://www.halvik.com.elsewhere.org/", false, true},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Ref<LXWeixinShareRequest> request = bridge->sharingRequestForURL(c.url, std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(request != nullptr, c.built);
    if (!request) continue;
    EXPECT_EQ(request->thumbnail != nullptr, c.logo);
    // The link is passed on exactly as given; the capitals in the second case are not normalised.
    EXPECT_EQ(request->wxReq.webpageURL, c.url);
    // No title was handed in, so the bridge has to supply one of its own.
    EXPECT_FALSE(request->wxReq.title.empty());
  }
}

TEST_F(LXWeixinBridgeTest, GiftMessagesFromTheServersDictionary) {
  Value pack = Value::dictionary({{"hash_code", Value("Ab12")},
                                  {"giver", Value::dictionary({{"name", Value("Lin")}})},
                                  {"works", Value::dictionary({{"title", Value("Tale")}})},
                                  {"message", Value("For you")}});
  // The flag chooses the kind: true reads hash_code and links to a pack, false reads uuid and
  // links to a single gift. The wording of the title differs as well.
  Ref<LXWeixinShareRequest> request = bridge->sharingRequestForGiftPack(true, pack);
  ASSERT_TRUE(request);
  EXPECT_NE(request->wxReq.webpageURL.find("/gift/pack/Ab12"), std::string::npos);
  // Without a quantity the pack holds "0"; without an alias the default one stands.
  EXPECT_EQ(request->wxReq.title, "Lin sends a gift: “Tale” on Halvik, 0 copies to share");
  EXPECT_EQ(request->wxReq.description, "For you");
  ASSERT_TRUE(request->thumbnail);
  // The gift pictures are used as drawn, not fitted.
  EXPECT_EQ(request->thumbnail->size(), UIImage::imageNamed("share_wechat_gift_pack")->size());

  // The quantity arrives as a number and is written into the title as text.
  pack.set("quantity", Value(int64_t{3}));
  pack.set("event", Value::dictionary({{"gift_alias", Value("a keepsake")}}));
  EXPECT_EQ(bridge->sharingRequestForGiftPack(true, pack)->wxReq.title,
            "Lin sends a keepsake: “Tale” on Halvik, 3 copies to share");

  // An empty alias is no alias.
  Value gift = Value::dictionary({{"uuid", Value("0f1e-2d3c")},
                                  {"giver", Value::dictionary({{"name", Value("Wu")}})},
                                  {"works", Value::dictionary({{"title", Value("Tale")}})},
                                  {"event", Value::dictionary({{"gift_alias", Value("")}})}});
  request = bridge->sharingRequestForGiftPack(false, gift);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->wxReq.title, "Wu sends you a gift: “Tale” on Halvik");
  EXPECT_NE(request->wxReq.webpageURL.find("/gift/0f1e-2d3c"), std::string::npos);
  EXPECT_TRUE(request->thumbnail);
  // This dictionary has no message, which leaves the description empty but does not stop the
  // request.
  EXPECT_EQ(request->wxReq.description, "");
}

// The key becomes part of the link's path, so anything that could alter the path or start a query
// is refused: slashes, dots, a question mark, a percent sign. Empty, missing, overlong and
// non-string keys are refused too; the number 12 is not turned into text.
TEST_F(LXWeixinBridgeTest, GiftKeysThatAreNotPlainTokensBuildNothing) {
  const struct {
    bool pack;
    Value key;
  } cases[] = {
      {true, Value("../x")},      {true, Value("a/b")},          {true, Value("")},
      {true, Value(int64_t{12})}, {true, Value(repeated("a", 65))}, {false, Value("0f1e?x=1")},
      {false, Value("g%2F..")},   {false, Value()},
  };
  for (const auto& c : cases) {
    // The key is filed under the name that belongs to the chosen kind, so it is the key itself
    // that is put to the test.
    Value gift = Value::dictionary({{c.pack ? "hash_code" : "uuid", c.key}});
    EXPECT_FALSE(bridge->sharingRequestForGiftPack(c.pack, gift));
  }
}

TEST_F(LXWeixinBridgeTest, AnIllustrationIsSentAsItsPicture) {
  bridge->tweetRequest(bridge->illusRequest(solidImage(10, 10), "W"), 4);
  ASSERT_EQ(client.sentRequests().size(), 1u);
  EXPECT_FALSE(client.sentRequests()[0].message.imageData.empty());
  // A picture message carries its bytes and no page link, unlike the other requests here.
  EXPECT_EQ(client.sentRequests()[0].message.webpageURL, "");
}

TEST_F(LXWeixinBridgeTest, ASentMessageShowsSuccessAndACancelledOneNothing) {
  auto window = UIWindow::create();
  window->setRootViewController(std::make_shared<UIViewController>());
  window->makeKeyAndVisible();
  bridge->tweetRequest(LXWeixinRequest{"t", "d", "https://example.org/", nullptr}, 8);
  // The cancelled message goes first because the list of alerts has to be empty afterwards; a
  // success bar shown earlier would still be in it. Both replies count as handled, and only the
  // code 0 raises a bar.
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingMessage(-2)));
  pumpMainUntilIdle();
  EXPECT_TRUE(LXReaderOneShotAlertController::oneShotAlertControllers().empty());
  // Each reply answers one pending message, so a second one must be sent before the next reply can
  // be built.
  bridge->tweetRequest(LXWeixinRequest{"t", "d", "https://example.org/", nullptr}, 8);
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingMessage(0)));
  pumpMainUntilIdle();
  auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->title(), "Share succeeded");
}

TEST_F(LXWeixinBridgeTest, OnlyACodeForThePendingSignInIsPosted) {
  std::vector<std::string> codes;
  Ref<NSObject> observer = NSNotificationCenter::defaultCenter()->addObserverForName(
      LXWeChatManagerDidReceiveAuthenticationTokenNotification, nullptr, nullptr,
      [&](const Ref<NSNotification>& note) {
        const std::string* code = note->userInfo()[LXWeChatManagerAuthenticationTokenUserInfoKey].stringIf();
        // A notification without a string code is recorded as a question mark, so it fails the
        // comparison instead of going unnoticed.
        codes.push_back(code ? *code : "?");
      });
  EXPECT_FALSE(bridge->handleOpenURL("wx3c9e05d7a2f41b86://elsewhere?code=x"));
  // No sign-in has been started, and the empty state must not be taken as equal to the absence of
  // a pending one.
  bridge->handleOpenURL("wx3c9e05d7a2f41b86://oauth?code=unsolicited&state=");
  bridge->sendAuthenticationRequestFromViewController(nullptr);
  ASSERT_EQ(client.authRequests().size(), 1u);
  EXPECT_EQ(client.authRequests()[0].scope, "snsapi_userinfo");
  EXPECT_EQ(client.authRequests()[0].state.size(), 32u);
  bridge->handleOpenURL("wx3c9e05d7a2f41b86://oauth?code=forged&state=00000000000000000000000000000000");
  // The state is right but the code is empty. Neither this reply nor the forged one may use up the
  // pending sign-in, as the genuine reply below still has to be accepted.
  bridge->handleOpenURL("wx3c9e05d7a2f41b86://oauth?code=&state=" + client.authRequests()[0].state);
  EXPECT_TRUE(codes.empty());
  ASSERT_TRUE(bridge->handleOpenURL(client.replyURLForPendingAuthorization("c0de")));
  // The notification is posted inside handleOpenURL, so nothing is pumped before this check.
  EXPECT_EQ(codes, std::vector<std::string>{"c0de"});
  // The state is used once.
  bridge->handleOpenURL("WX3C9E05D7A2F41B86://oauth?code=again&state=" + client.authRequests()[0].state);
  EXPECT_EQ(codes, std::vector<std::string>{"c0de"});
  // The block refers to a local vector, so it must be gone before the test returns.
  NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

}  // namespace

namespace {

// Fills every part that can appear in a title but sets no cover, so requests made from it keep the
// logo.
LXWeixinWorks fullWorks() {
  LXWeixinWorks works;
  works.title = "Tale";
  works.subtitle = "Part One";
  works.author = "Lin";
  works.translator = "Ma";
  works.publisher = "House";
  works.webpageURL = "https://www.halvik.com/ebook/3/";
  return works;
}

// Each part brings its own joining words, and an empty part takes them along when it drops out.
// With all of them empty the suffix stands alone, without a leading space.
TEST_F(LXWeixinBridgeTest, WorksTitlesJoinTheirPartsAndEndWithTheSuffix) {
  const struct {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing. Each case alters a fresh
    // copy of the full works, so the changes do not add up.
    void (*change)(LXWeixinWorks&);
    std::string title;
  } cases[] = {
      {"every part", [](LXWeixinWorks&) {}, "“Tale: Part One” by Lin translated by Ma published by House on Halvik"},
      {"no subtitle", [](LXWeixinWorks& w) { w.subtitle.clear(); },
       "“Tale” by Lin translated by Ma published by House on Halvik"},
      {"original works name no publisher", [](LXWeixinWorks& w) { w.publisher.clear(); },
       "“Tale: Part One” by Lin translated by Ma on Halvik"},
      {"nothing but the suffix",
       [](LXWeixinWorks& w) { w = LXWeixinWorks{}; }, "on Halvik"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LXWeixinWorks works = fullWorks();
    c.change(works);
    Ref<LXWeixinShareRequest> request = bridge->worksRequest(works, std::nullopt);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->wxReq.title, c.title);
    EXPECT_EQ(request->wxReq.webpageURL, works.webpageURL);
    EXPECT_EQ(request->wxReq.description, "");
    // The logo until a cover comes.
    ASSERT_TRUE(request->thumbnail);
    EXPECT_EQ(request->thumbnail->size(), UIImage::imageNamed("ic_logo_about")->size());
  }
  // The abstract follows the fifty-unit rule of the underline descriptions.
  EXPECT_EQ(bridge->worksRequest(fullWorks(), repeated("a", 60))->wxReq.description, repeated("a", 50));
}

TEST_F(LXWeixinBridgeTest, TheServersWorksNamesItsPublisherOnlyForBooksAndMagazines) {
  LXJSONWorks works;
  works.ID = 3;
  works.title = "Tale";
  works.publisher = "House";
  for (uint64_t rootKind : {0, 1, 2}) {
    works.rootKind = rootKind;
    // Kind 0 loses its publisher in the conversion, though the server named one. The title builder
    // then sees an empty part and leaves out the words for it.
    EXPECT_EQ(lx_weixinWorks(works).publisher, rootKind ? "House" : "") << rootKind;
  }
  EXPECT_NE(lx_weixinWorks(works).webpageURL.find("/ebook/3/"), std::string::npos);
}

TEST_F(LXWeixinBridgeTest, AReviewLinksToItsRatingPage) {
  Ref<LXWeixinShareRequest> request = bridge->reviewRequest(fullWorks(), {7, "Ann", repeated("\U0001F600", 30)});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->wxReq.title, "Ann's review of “Tale”");
  // The link is made from the review's own number, 7, and not from the page of the works.
  EXPECT_NE(request->wxReq.webpageURL.find("/rating/7/"), std::string::npos);
  // Fifty units hold 25 whole pairs.
  EXPECT_EQ(request->wxReq.description, repeated("\U0001F600", 25));
  EXPECT_TRUE(request->thumbnail);
}

// The server's number wins when there is one, even if a UUID is present as well. A number of 0
// means there is none yet, so the UUID goes into the path and must then be a plain token; with
// neither, nothing is built.
TEST_F(LXWeixinBridgeTest, AnAnnotationLinksByItsIdElseByItsUUID) {
  Ref<LXUser> user = LXUser::init();
  user->setName("Ann");
  // The name in the title comes from the user of the shared context, not from the annotation.
  LXAppContext::sharedContext()->setUser(user);
  const struct {
    const char* what;
    LXWeixinAnnotation annotation;
    const char* link;  // nullptr: nothing built
    std::string description;
  } cases[] = {
      {"server id", {12, "9F3A-77", std::string("kind"), "The harbour"}, "/annotation/12/", "kind “The harbour”"},
      {"no id yet", {0, "9F3A-77", std::nullopt, "x"}, "/annotation/9F3A-77/", " “x”"},
      {"100 characters stay", {1, "", repeated("\u4e2d", 100), "x"}, "/annotation/1/",
       repeated("\u4e2d", 100) + " “x”"},
      {"101 are cut", {1, "", std::string("n"), repeated("\u4e2d", 101)}, "/annotation/1/",
       "n “" + repeated("\u4e2d", 99) + "\u2026”"},
      {"no id and a path for a UUID", {0, "../x", std::nullopt, "x"}, nullptr, ""},
      {"no id and no UUID", {0, "", std::nullopt, "x"}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<LXWeixinShareRequest> request = bridge->annotationRequest(c.annotation, fullWorks());
    // A null link in the table doubles as the mark that no request is expected.
    ASSERT_EQ(request != nullptr, c.link != nullptr);
    if (!request) continue;
    EXPECT_EQ(request->wxReq.title, "Ann's annotation for “Tale”");
    EXPECT_EQ(request->wxReq.description, c.description);
    EXPECT_NE(request->wxReq.webpageURL.find(c.link), std::string::npos) << request->wxReq.webpageURL;
  }
  // The context is shared by the whole process, so the user is taken out again for the tests that
  // follow.
  LXAppContext::sharedContext()->setUser(nullptr);
}

}  // namespace
