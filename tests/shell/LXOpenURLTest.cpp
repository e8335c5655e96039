/*
 * Opens links of many kinds through the app's URL opener and compares what happened with an
 * expected list of actions. Most links stand in a table whose rows give the URL, the options, the
 * returned answer and a log with one line for each screen, sheet, alert, status or address opened.
 * The tests after it cover what needs several steps: choices on the sheet, links that wait for a
 * sign-in or for the welcome screen, notes that need a download, and overlong or nested links. The
 * usual order is enterTabs, open, then actions; dismissAll removes what was presented before the
 * next link is tried.
 */
#include <optional>

#include "URLOpenerSupport.h"
#include "data/LXLocalShelfItem.h"
#include "data/LXLocalShelfManager.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/foundation/DeviceProfile.h"
#include "shell/root/LXWelcomeWait.h"
#include "shell/url/LXAppURLOpener.h"

namespace {

// Declared ahead because Case takes a reference to it in prepare, while the class itself needs
// Case as its parameter type.
class LXOpenURLTableTest;

using Log = std::vector<std::string>;

// One row: a link, how it is opened and what must come of it. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct Case {
  const char* name;
  std::string url;  // "{web}" stands for the publisher's web host
  // A null Value stands for a link opened without options.
  Value options;
  // What the opener returns. It is true also for a link that merely puts up a sheet, before the
  // user has chosen.
  bool handled;
  // Empty for a refused link, which therefore may show nothing at all.
  Log log;  // with "{web}" as in the URL
  // Runs after enterTabs and before the link is opened. Being a plain function pointer, it takes
  // only lambdas that capture nothing, so what they need comes through the reference.
  void (*prepare)(LXOpenURLTableTest&) = nullptr;
};

// The host is filled in while a test runs, not when the table is built. The search resumes behind
// the inserted host, so inserted text is not scanned again; the 5 is the length of "{web}".
std::string withHost(std::string text) {
  const std::string host = LXOpenURLWebHost();
  for (size_t at = text.find("{web}"); at != std::string::npos; at = text.find("{web}", at + host.size()))
    text.replace(at, 5, host);
  return text;
}

// Gives the nested braces in the table a type to convert to.
Value opts(std::initializer_list<Value::Dictionary::value_type> items) { return Value::dictionary(items); }

// A sheet's line holds the address and then the button titles in order. This one is shared by the
// tests that ask about the same address.
const char* const kSheet = "sheet https://x.example/a [Copy the link] [Open in Safari] [Cancel]";

class LXOpenURLTableTest : public URLOpenerTest, public ::testing::WithParamInterface<Case> {
 public:
  // Replaces the whole set of schemes that other apps answer. The two web schemes are repeated so
  // that web links still work beside the new one.
  void answerScheme(const std::string& scheme) { application()->outsideWorld().setAnsweredSchemes({"http", "https", scheme}); }
  void oldSystem() {
    // Copies the current profile, so the system version is the one thing that differs.
    DeviceProfile profile = DeviceProfile::current();
    profile.systemVersion = "8.4";
    system.emplace(profile);
  }
  // Keeps the changed profile in force from prepare until the test object goes, which covers the
  // opening of the link. It stays empty in rows that need no old system.
  std::optional<ScopedDeviceProfile> system;
};

// The answer and the log are checked separately, because a link can be accepted and show nothing
// yet, or be refused after part of it was understood.
TEST_P(LXOpenURLTableTest, OpensAsTheTableSays) {
  const Case& row = GetParam();
  enterTabs();
  if (row.prepare) row.prepare(*this);
  EXPECT_EQ(open(withHost(row.url), row.options), row.handled);
  Log expected;
  // The expected lines get the same host as the URL, since browser rows repeat the address in
  // their log.
  for (const std::string& line : row.log) expected.push_back(withHost(line));
  EXPECT_EQ(actions(), expected);
}

// Without a referrer option the screen in front is logged, here StoreHome. "URL" becomes "url"
// with the source app, or "N/A" if none is named; "Notification" becomes "notif" with its id, and
// a missing id shows as 18446744073709551615, the largest 64-bit number. Ids must be whole numbers
// in range: "8x" and 18446744073709551616 are refused, while " 12" with a line break after it is
// read as 12. An open_url link skips the sheet, unless the link came from another app.
INSTANTIATE_TEST_SUITE_P(
    URLs, LXOpenURLTableTest,
    ::testing::Values(
        // Refused at once.
        Case{"Empty", "", Value(), false, {}},
        Case{"NoURL", "not a url", Value(), false, {}},
        Case{"File", "file:///etc/passwd", Value(), false, {}},
        Case{"Script", "javascript:alert(1)", opts({{LXOpenURLShouldPromptKey, false}}), false, {}},
        Case{"InlineData", "data:text/html,hi", opts({{LXOpenURLShouldPromptKey, false}}), false, {}},
        Case{"IgnoredHTTPEvenWithARoute", "http://{web}/ebook/3/", opts({{LXOpenURLShouldIgnoreHTTPKey, true}}), false,
             {}},
        // Router screens, pushed or presented, with where the link came from.
        Case{"Push", "qor://p/settings/", Value(), true, {R"(push LXSettingsViewController {"referrer":"StoreHome"})"}},
        Case{"Modal", "qor://modal/settings/", Value(), true, {R"(present LXSettingsViewController {"referrer":"StoreHome"})"}},
        Case{"AppScheme", "app:///settings/", Value(), true, {R"(push LXSettingsViewController {"referrer":"StoreHome"})"}},
        Case{"FromAnotherApp",
             "qor://modal/reader/?worksID=5",
             opts({{LXOpenURLReferrerKey, "URL"}, {LXOpenURLSourceApplicationKey, "com.example.mail"}}),
             true,
             {R"(present LXExtendedReaderViewController {"referrer":"url","src_app":"com.example.mail"} {"worksID":"5"})"}},
        Case{"FromAnotherAppUnnamed", "qor://modal/reader/?worksID=5", opts({{LXOpenURLReferrerKey, "URL"}}), true,
             {R"(present LXExtendedReaderViewController {"referrer":"url","src_app":"N/A"} {"worksID":"5"})"}},
        Case{"FromAPush", "qor://p/settings/",
             opts({{LXOpenURLReferrerKey, "Notification"}, {LXOpenURLNotificationIDKey, 42}}), true,
             {R"(push LXSettingsViewController {"notif_id":42,"referrer":"notif"})"}},
        Case{"FromAPushWithoutID", "qor://p/settings/", opts({{LXOpenURLReferrerKey, "Notification"}}), true,
             {R"(push LXSettingsViewController {"notif_id":18446744073709551615,"referrer":"notif"})"}},
        Case{"FromSpotlight", "qor://p/settings/", opts({{LXOpenURLReferrerKey, "Spotlight"}}), true,
             {R"(push LXSettingsViewController {"referrer":"Spotlight"})"}},
        Case{"PublisherPageWithARule", "http://{web}/ebook/3/", Value(), true,
             {R"(push LXWorksProfileViewController {"referrer":"StoreHome"} {"worksID":"3"})"}},
        // open_url.
        Case{"OpenURLWithoutURL", "qor://open_url", Value(), false, {}},
        Case{"OpenURLEmpty", "qor://open_url?url=", Value(), false, {}},
        Case{"OpenURLNeverPrompts", "qor://open_url?url=https%3A%2F%2Fx.example%2Fa", Value(), true,
             {R"(safari https://x.example/a {"referrer":"StoreHome"})"}},
        Case{"OpenURLRelative", "qor://open_url?url=%2Fdocs%2Fa",
             opts({{LXOpenURLBaseURLKey, "https://x.example/base/page"}, {LXOpenURLShouldIgnoreHTTPKey, true}}), true,
             {R"(safari https://x.example/docs/a {"referrer":"StoreHome"})"}},
        Case{"OpenURLReferrer", "qor://open_url?url=qor%3A%2F%2Fmodal%2Fsettings%2F&referrer=Shortcut", Value(), true,
             {R"(present LXSettingsViewController {"referrer":"Shortcut"})"}},
        Case{"OpenURLFromAnotherAppStillAsks", "qor://open_url?url=https%3A%2F%2Fx.example%2Fa&referrer=Shortcut",
             opts({{LXOpenURLReferrerKey, "URL"}}), true, {kSheet}},
        Case{"OpenURLScript", "qor://open_url?url=javascript%3Aalert(1)", Value(), false, {}},
        // show_alert and show_toast.
        Case{"ShowAlert", "qor://show_alert?title=Hi&message=There&acknowledgeButtonTitle=OK", Value(), true,
             {"alert Hi / There [OK]"}},
        Case{"ShowAlertWithoutButton", "qor://show_alert?title=Hi&message=There", Value(), false, {}},
        Case{"ShowAlertEmptyButton", "qor://show_alert?title=Hi&message=There&acknowledgeButtonTitle", Value(), false,
             {}},
        Case{"ToastInfo", "qor://show_toast?message=Saved&level=INFO", Value(), true, {"status Saved"}},
        Case{"ToastFatal", "qor://show_toast?message=Broken&level=fatal", Value(), true, {"status Broken"}},
        Case{"ToastWarning", "qor://show_toast?message=Careful&level=warning", Value(), false, {}},
        Case{"ToastIsNoAppCommand", "app://show_toast?message=Saved&level=info", Value(), false, {}},
        Case{"UnknownCommand", "qor://launch_rockets", Value(), false, {}},
        // The web reader and the purchase sheets.
        Case{"ColumnReader", "qor://open_composite_web_reader?columnID=4&chapterID=9", Value(), true,
             {R"(present LXCompositeWebReaderViewController {"referrer":"StoreHome"} {"chapterID":9,"columnID":4})"}},
        Case{"WorksReader", "qor://open_composite_web_reader?worksID=2&columnID=4&chapterID=9", Value(), true,
             {R"(present LXCompositeWebReaderViewController {"referrer":"StoreHome"} {"chapterID":9,"publicationID":2})"}},
        Case{"ReaderWithoutColumn", "qor://open_composite_web_reader?worksID=x&chapterID=9", Value(), false, {}},
        Case{"ReaderWithoutChapter", "qor://open_composite_web_reader?columnID=4", Value(), false, {}},
        Case{"PurchaseWorks", "qor://purchase_works?worksID=12", opts({{LXOpenURLReferrerKey, "Spotlight"}}), true,
             {R"(present LXPurchaseViewController {"referrer":"Spotlight"} {"publicationID":12})"}},
        Case{"PurchaseWorksNotANumber", "qor://purchase_works?worksID=abc", Value(), false, {}},
        Case{"PurchaseWorksTooLarge", "qor://purchase_works?worksID=18446744073709551616", Value(), false, {}},
        Case{"PurchaseChapter", "qor://purchase_chapter?worksID=12&chapterID=3", Value(), true,
             {R"(present LXPurchaseViewController {"referrer":"StoreHome"} {"chapterID":3,"publicationID":12})"}},
        Case{"PurchaseChapterWithoutChapter", "qor://purchase_chapter?worksID=12", Value(), false, {}},
        Case{"AppStore", "qor://app_store", Value(), true, {"outside itms-apps://itunes.apple.com/app/id1062374955"},
             [](LXOpenURLTableTest& t) { t.answerScheme("itms-apps"); }},
        // Maker-word links.
        Case{"Store", "halvik-read://store?package=8", Value(), true,
             {R"(push LXWorksProfileViewController {"referrer":"StoreHome"} {"worksID":8})"}},
        Case{"StoreNotANumber", "halvik-read://store?package=8x", Value(), false, {}},
        Case{"ReadPadded", "halvik-read://read?package=%2012%0A", Value(), true,
             {R"(present LXExtendedReaderViewController {"referrer":"StoreHome"} {"worksID":12})"}},
        Case{"ReadWithALetter", "halvik-read://read?package=1a", Value(), false, {}},
        Case{"OpenColumn", "HALVIK-READ-IPHONE://open-column?column=30", Value(), true,
             {R"(present LXExtendedReaderViewController {"referrer":"StoreHome"} {"worksID":30})"}},
        Case{"MakerWordWithoutHost", "halvik-read:", Value(), false, {}},
        Case{"MakerWordOtherHost", "halvik-read://shelf?package=3", Value(), false, {}},
        // Gift-pack pages on both hosts; the in-app browser on the production host only.
        Case{"GiftPack", "https://{web}/gift/pack?works_id=5&event_id=2", Value(), true,
             {R"(present LXGiftNoteViewController {"referrer":"StoreHome"} {"eventID":"2","publicationID":"5"})"}},
        Case{"GiftPackStaging", "https://beta.halvik.com/gift/pack/?works_id=5&event_id=soon", Value(), true,
             {R"(present LXGiftNoteViewController {"referrer":"StoreHome"} {"publicationID":"5"})"}},
        Case{"GiftPackWithoutWorks", "https://{web}/gift/pack?works_id=2e3", Value(), true,
             {R"(push LXSimpleWebBrowserViewController {"referrer":"StoreHome"} {"URL":"https://{web}/gift/pack?works_id=2e3"})"}},
        Case{"PublisherPage", "https://{web}/about", Value(), true,
             {R"(push LXSimpleWebBrowserViewController {"referrer":"StoreHome"} {"URL":"https://{web}/about"})"}},
        Case{"StagingPageAsks", "https://beta.halvik.com/about", Value(), true,
             {"sheet https://beta.halvik.com/about [Copy the link] [Open in Safari] [Cancel]"}},
        Case{"AlwaysBuiltinUnsharable", "https://x.example/a",
             opts({{LXOpenURLAlwaysBuiltinWebBrowserKey, true}, {LXOpenURLSharableKey, false},
                   {LXOpenURLReferrerKey, "Continuity"}}),
             true, {R"(push LXSimpleWebBrowserViewController {"referrer":"Continuity"} {"URL":"https://x.example/a"} unsharable)"}},
        Case{"SharableNotANumber", "https://x.example/a",
             opts({{LXOpenURLAlwaysBuiltinWebBrowserKey, 1}, {LXOpenURLSharableKey, "no"}}), true,
             {R"(push LXSimpleWebBrowserViewController {"referrer":"StoreHome"} {"URL":"https://x.example/a"})"}},
        // Outside links: the sheet, or at once.
        Case{"WebLinkAsks", "https://x.example/a", Value(), true, {kSheet}},
        Case{"MailAsks", "mailto:a@x.example", Value(), true,
             {"sheet mailto:a@x.example [Copy the link] [Send Email] [Cancel]"}},
        Case{"MailComposer", "mailto:a@x.example", opts({{LXOpenURLShouldPromptKey, false}}), true,
             {"mail a@x.example"}},
        Case{"MailWithoutMail", "mailto:a@x.example", opts({{LXOpenURLShouldPromptKey, false}}), true,
             {"outside mailto:a@x.example"},
             [](LXOpenURLTableTest& t) {
               // With no mail account to compose from, the mail link has to leave the app, which
               // needs an app that answers "mailto". Without the second call nobody would take it.
               MFMailComposeViewController::setCanSendMail(false);
               t.answerScheme("mailto");
             }},
        Case{"SchemeLess", "//x.example/a", opts({{LXOpenURLShouldPromptKey, false}}), true,
             {R"(safari http://x.example/a {"referrer":"StoreHome"})"}},
        Case{"SafariViewTracked", "https://x.example/a",
             opts({{LXOpenURLShouldPromptKey, false}, {LXOpenURLReferrerKey, "Continuity"}}), true,
             {R"(safari https://x.example/a {"referrer":"Continuity"})"}},
        Case{"OldSystemOpensOutside", "https://x.example/a", opts({{LXOpenURLShouldPromptKey, false}}), true,
             {"outside https://x.example/a"}, [](LXOpenURLTableTest& t) { t.oldSystem(); }},
        Case{"OtherSchemeAtOnce", "tel:123", Value(), true, {"outside tel:123"},
             [](LXOpenURLTableTest& t) { t.answerScheme("tel"); }},
        Case{"OtherSchemeNobodyAnswers", "tel:123", Value(), false, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --- The sheet's answers

TEST_F(URLOpenerTest, TheSheetAnswersAtOnceAndActsOnTheChoice) {
  enterTabs();
  ASSERT_TRUE(open("https://x.example/a"));
  choose("Copy the link");
  EXPECT_EQ(actions(), Log{"pasteboard https://x.example/a"});
  ASSERT_TRUE(open("https://x.example/a"));
  choose("Open in Safari");
  // The pasteboard still holds the address from the first choice, so both lines appear, the screen
  // listed ahead of the pasteboard.
  EXPECT_EQ(actions(), (Log{R"(safari https://x.example/a {"referrer":"StoreHome"})", "pasteboard https://x.example/a"}));
}

// On a tablet an action sheet is shown as a popover, and UIKit raises an exception for one without
// an anchor. The anchor here is the window, and the middle of the source rectangle must be the
// middle of the window.
TEST_F(URLOpenerTest, ASheetOnATabletPointsAtTheMiddleOfTheWindow) {
  ScopedDeviceProfile tablet("ipad");
  // The root is built again so that it is made under the tablet profile.
  makeRoot();
  enterTabs();
  ASSERT_TRUE(open("https://x.example/a"));
  auto sheet = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->presentsAsPopover());
  auto popover = sheet->popoverPresentationController();
  EXPECT_EQ(popover->sourceView(), std::static_pointer_cast<UIView>(window));
  const CGRect rect = popover->sourceRect();
  EXPECT_DOUBLE_EQ(rect.origin.x + rect.size.width / 2, window->bounds().size.width / 2);
  EXPECT_DOUBLE_EQ(rect.origin.y + rect.size.height / 2, window->bounds().size.height / 2);
}

// --- The older entries

TEST_F(URLOpenerTest, TheOlderEntriesTakeAScreen) {
  enterTabs();
  Ref<UIViewController> from = root->lx_topViewControlller();
  EXPECT_FALSE(zk_openURL(*application(), "https://x.example/a", Ref<UIViewController>()));
  EXPECT_FALSE(zk_promptAndOpenURL(*application(), "", from));
  EXPECT_TRUE(zk_openURL(*application(), "https://x.example/a", from));
  settle();
  EXPECT_EQ(actions(), Log{R"(safari https://x.example/a {"referrer":"StoreHome"})"});
  // The browser screen has to go first, or it would still be in the list beside the sheet.
  dismissAll();
  EXPECT_TRUE(zk_promptAndOpenURL(*application(), "https://x.example/a", from));
  settle();
  EXPECT_EQ(actions(), Log{kSheet});
}

// The option names a class, and the opener must find the screen of that class among those on
// display. The alert has to hang on the settings screen itself, so its own presentedViewController
// is checked.
TEST_F(URLOpenerTest, AScreenNamedByClassShowsTheAlert) {
  enterTabs();
  auto settings = std::make_shared<RoutedScreen>("LXSettingsViewController", Value());
  root->lx_presentViewController(settings, false);
  settle();
  ASSERT_TRUE(open("qor://show_alert?title=Hi&message=There&acknowledgeButtonTitle=OK",
                   opts({{LXOpenURLFromViewControllerKey, "LXSettingsViewController"}})));
  EXPECT_TRUE(std::dynamic_pointer_cast<UIAlertController>(settings->presentedViewController()));
}

// --- Sign-in first

TEST_F(URLOpenerTest, ReviewAndGiftScreensWaitForASignIn) {
  enterTabs();
  context->user()->setType(LXUser::kTypeAnonymous);
  EXPECT_TRUE(open("qor://modal/write-review/?worksID=3"));
  EXPECT_TRUE(open(withHost("https://{web}/gift/pack?works_id=5")));
  EXPECT_TRUE(actions().empty());
  Ref<LXSignInGuard> guard = LXSignInGuard::shared();
  ASSERT_EQ(guard->pendingCount(), 2u);
  guard->runPendingActions();
  settle();
  // The default referrer is worked out when the action runs, not when the link was opened. By then
  // the review screen is in front, so the gift screen reports WriteReview.
  EXPECT_EQ(actions(), (Log{R"(present LXWriteReviewViewController {"referrer":"StoreHome"} {"worksID":"3"})",
                            R"(present LXGiftNoteViewController {"referrer":"WriteReview"} {"publicationID":"5"})"}));
  // With a full account the same gift link skips the guard. The earlier screens are dismissed
  // first, so the referrer is StoreHome again.
  context->user()->setType(LXUser::kTypeAccount);
  dismissAll();
  EXPECT_TRUE(open(withHost("https://{web}/gift/pack?works_id=5")));
  EXPECT_EQ(actions(), (Log{R"(present LXGiftNoteViewController {"referrer":"StoreHome"} {"publicationID":"5"})"}));
}

// --- WeChat and Weibo

class Callbacks : public LXSocialCallbackHandler {
 public:
  // Calls the base for its record of the URL and then answers true. The Weibo callback is left to
  // the base, which answers false, so the test can see that the opener passes on each bridge's own
  // answer.
  bool handleWeixinOpenURL(const std::string& url) override {
    LXSocialCallbackHandler::handleWeixinOpenURL(url);
    return true;
  }
};

TEST_F(URLOpenerTest, ClientCallbacksGoToTheirBridges) {
  enterTabs();
  auto callbacks = std::make_shared<Callbacks>();
  // The factory returns one and the same object, so the URLs the opener hands over can be read
  // from it afterwards.
  LXNeighbours::registerClass(LXSocialCallbackHandler::kClassName, [callbacks] { return callbacks; });
  EXPECT_TRUE(open("wx3c9e05d7a2f41b86://oauth?code=1"));
  EXPECT_FALSE(open("wb6087315924://response?id=2"));
  // Schemes compare without regard to case.
  EXPECT_TRUE(open("WX3C9E05D7A2F41B86://x"));
  EXPECT_FALSE(open("WB6087315924://x"));
  // The URLs arrive with their upper-case letters intact, so case is ignored for choosing the
  // bridge but not changed in what is passed on.
  EXPECT_EQ(callbacks->handledURLs(),
            (std::vector<std::string>{"wx3c9e05d7a2f41b86://oauth?code=1", "wb6087315924://response?id=2",
                                      "WX3C9E05D7A2F41B86://x", "WB6087315924://x"}));
  EXPECT_TRUE(actions().empty());
}

// --- The welcome screen

TEST_F(URLOpenerTest, ARouteWaitsForTheWelcomeScreen) {
  ASSERT_TRUE(LXWelcomeScreenIsUp());
  EXPECT_TRUE(open("qor://modal/settings/", opts({{LXOpenURLReferrerKey, "URL"}})));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  signInAs(7);
  // The half second after the sign-in lets the welcome screen leave, which releases the waiting
  // link.
  advance(0.5);
  ASSERT_FALSE(LXWelcomeScreenIsUp());
  ASSERT_TRUE(root->presentedViewController());
  EXPECT_EQ(describe(*root->presentedViewController()),
            R"(LXSettingsViewController {"referrer":"url","src_app":"N/A"})");
}

// A block given while the welcome screen is up runs once when it leaves. One given afterwards runs
// inside the call itself, which is why the last check needs no settle.
TEST_F(URLOpenerTest, TheWelcomeWaitRunsOnceAndAtOnceWhenGone) {
  int runs = 0;
  LXPerformAfterWelcome([&] { ++runs; });
  settle();
  EXPECT_EQ(runs, 0);
  signInAs(7);
  advance(0.5);
  EXPECT_EQ(runs, 1);
  // Posts the dismissal a second time by hand. A waiter that stayed registered would run again
  // here and raise the count to 2.
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(
      LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification, root.get());
  settle();
  EXPECT_EQ(runs, 1);
  LXPerformAfterWelcome([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

// --- Notes

TEST_F(URLOpenerTest, NotesOfABookNotOnTheShelfOfferTheDownload) {
  enterTabs();
  EXPECT_TRUE(open("qor://modal/notes/?worksID=21"));
  EXPECT_EQ(actions(), Log{"alert Download needed / Download now? [Download now] [Cancel]"});
  choose("Download now");
  Ref<LXLocalShelfItem> item = context->shelfManager()->itemWithPublicationID(21);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state(), uint64_t{LXLocalShelfItemStatePending});
  EXPECT_EQ(actions(), Log{"status Download started"});
}

// The link waits in the guard and is judged when it runs. The shelf is therefore the one of the
// user signed in by then, and the download lands there.
TEST_F(URLOpenerTest, SignedOutNotesAskForTheSignInThenOfferTheDownloadToTheShelfOfWhoSignedIn) {
  ASSERT_TRUE(LXWelcomeScreenIsUp());
  Ref<LXSignInGuard> guard = LXSignInGuard::shared();
  // The guard is shared, so actions left by an earlier test would spoil the count of one below.
  guard->dropPendingActions();
  // Notes the depth of the selected stack before the link is opened and before enterTabs has run.
  pushedBefore = root->selectedViewController()->viewControllers().size();
  EXPECT_TRUE(open("qor://p/notes/?worksID=21"));
  EXPECT_EQ(actions(), Log{});
  ASSERT_EQ(guard->pendingCount(), 1u);
  enterTabs();
  guard->runPendingActions();
  settle();
  EXPECT_EQ(actions(), Log{"alert Download needed / Download now? [Download now] [Cancel]"});
  choose("Download now");
  Ref<LXLocalShelfItem> item = context->shelfManager()->itemWithPublicationID(21);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->state(), uint64_t{LXLocalShelfItemStatePending});
  EXPECT_EQ(actions(), Log{"status Download started"});
}

TEST_F(URLOpenerTest, NotesOfNoBookOpenNothing) {
  enterTabs();
  // The screen reads a works id it cannot take (2^64, "12abc") as 0.
  EXPECT_FALSE(open("qor://modal/notes/?worksID=0"));
  EXPECT_EQ(actions(), Log{});
  EXPECT_FALSE(root->presentedViewController());
}

// While the book downloads the link gives a status message and still counts as handled. Once the
// book is there, the notes screen opens, and choosing a note leads to the reader at that place.
TEST_F(URLOpenerTest, NotesWaitForTheDownloadThenOpenTheReaderAtANote) {
  enterTabs();
  Ref<LXLocalShelfItem> item = context->shelfManager()->addItemWithPublicationID(21);
  ASSERT_TRUE(item);
  item->setState(LXLocalShelfItemStateDownloading);
  context->shelfManager()->updateItem(item);
  EXPECT_TRUE(open("qor://modal/notes/?worksID=21"));
  EXPECT_EQ(actions(), Log{"status Notes are not available while the book downloads"});
  // The status and its closing time must be over, or the next look at the screen could find the
  // status instead of the notes.
  LXSimpleProgressHUD::dismiss();
  advance(1);

  item->setState(LXLocalShelfItemStateDownloaded);
  context->shelfManager()->updateItem(item);
  // The referrer given here has to survive the notes screen: the reader opened from it is still
  // logged with Spotlight.
  EXPECT_TRUE(open("qor://modal/notes/?worksID=21", opts({{LXOpenURLReferrerKey, "Spotlight"}})));
  auto notes = std::dynamic_pointer_cast<NotesScreen>(root->presentedViewController());
  ASSERT_TRUE(notes);
  ASSERT_TRUE(notes->didSelect);
  // Plays the user's choice of a note by calling the screen's callback, with a null annotation.
  // The five numbers of the location must reach the reader unchanged and in order.
  notes->didSelect(LXReaderExternalLocation{2, 30, 4, 30, 9}, Value());
  // Time for the notes screen to leave and the reader to be presented in its place.
  advance(1);
  auto reader = std::dynamic_pointer_cast<RoutedScreen>(root->presentedViewController());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->name, "LXExtendedReaderViewController");
  EXPECT_EQ(reader->params.description(), R"({"annotation":null,"location":[2,30,4,30,9],"worksID":21})");
  EXPECT_EQ(tracked(*reader), R"( {"referrer":"Spotlight"})");
}

// --- Hostile links

TEST_F(URLOpenerTest, HostileLinksNeitherCrashNorOpenUnasked) {
  enterTabs();
  // A hundred thousand characters, used as a path, as a message and as an address.
  const std::string huge(100000, 'a');
  EXPECT_FALSE(open("https://x.example/" + huge, opts({{LXOpenURLShouldIgnoreHTTPKey, true}})));
  EXPECT_FALSE(open("halvik-read://read?package=" + std::string(100000, '9')));
  EXPECT_FALSE(open("qor://show_toast?message=" + huge + "&level=" + huge));
  EXPECT_FALSE(open("qor://open_url?url=javascript:alert(1)"));
  EXPECT_FALSE(open("qor://open_url?url=data%3Atext%2Fhtml%2Chi"));
  // This id is 2 to the power of 64, one more than a 64-bit number can hold, so it must be refused
  // and not wrap to 0.
  EXPECT_FALSE(open("qor://purchase_works?worksID=18446744073709551616"));
  EXPECT_TRUE(actions().empty());

  // A scheme-less address that long is still only an address, shown, not loaded.
  EXPECT_TRUE(open("qor://open_url?url=" + huge));
  // Text without a scheme gets "http:" in front. The link came from inside the app, so open_url
  // shows it without asking.
  EXPECT_EQ(actions(), Log{"safari http:" + huge + R"( {"referrer":"StoreHome"})"});
  dismissAll();
  EXPECT_TRUE(open("https://x.example/" + huge));
  EXPECT_EQ(actions(), Log{"sheet https://x.example/" + huge + " [Copy the link] [Open in Safari] [Cancel]"});
  dismissAll();

  // Fifty levels of "open_url", each escaping the next: one level per call, to a sheet-free end.
  std::string url = "qor://modal/settings/";
  // Each turn wraps the link so far in another open_url and escapes it again, so every call must
  // undo exactly one level. The settings link comes out whole at the innermost level, still with
  // the referrer StoreHome.
  for (int level = 0; level < 50; ++level) url = "qor://open_url?url=" + zk_stringByAddingPercentEncoding(url);
  EXPECT_TRUE(open(url));
  EXPECT_EQ(actions(), Log{R"(present LXSettingsViewController {"referrer":"StoreHome"})"});
  dismissAll();

  // Deeper than any real link: refused.
  std::string deep = "qor://modal/settings/";
  // Fifty levels pass and seventy are refused, so the depth limit lies between the two.
  for (int level = 0; level < 70; ++level) deep = "qor://open_url?url=" + zk_stringByAddingPercentEncoding(deep);
  EXPECT_FALSE(open(deep));

  // Another app cannot open an outside address unasked, however it nests it.
  const Value outside = opts({{LXOpenURLReferrerKey, "URL"}});
  EXPECT_TRUE(open("qor://open_url?url=https://x.example", outside));
  EXPECT_EQ(actions(), Log{"sheet https://x.example [Copy the link] [Open in Safari] [Cancel]"});
  dismissAll();
  // The outer link names its own referrer, x, and wraps a second open_url. Neither may take away
  // the mark, so the sheet still appears.
  EXPECT_TRUE(open("qor://open_url?referrer=x&url=" +
                       zk_stringByAddingPercentEncoding("qor://open_url?url=https%3A%2F%2Fx.example"),
                   outside));
  EXPECT_EQ(actions(), Log{"sheet https://x.example [Copy the link] [Open in Safari] [Cancel]"});
  // Checked once at the end, over all the links above: no address was handed to another app.
  EXPECT_TRUE(application()->outsideWorld().openedURLs().empty());
}

// --- Registration

TEST_F(URLOpenerTest, TheShellRegistersTheOpenerEveryLayerCalls) {
  enterTabs();
  // Registers before the shared opener is asked for, so that the lookup below finds the app's
  // class.
  LXURLOpenerRegisterNeighbours();
  Ref<LXURLOpener> opener = LXURLOpener::sharedOpener();
  ASSERT_TRUE(std::dynamic_pointer_cast<LXAppURLOpener>(opener));
  EXPECT_TRUE(opener->zk_openURL("qor://modal/settings/", Value()));
  settle();
  EXPECT_EQ(actions(), Log{R"(present LXSettingsViewController {"referrer":"StoreHome"})"});
}

}  // namespace
