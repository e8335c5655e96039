/*
 * Runs the composite web reader against a loopback publisher with a signed-in session, from
 * opening a chapter to leaving the screen. A reader is made from a column or publication ID and a
 * chapter ID, gets the server's address and goes into the window; it then looks up the profiles
 * and loads the page through the server's sign-in redirect. The tests follow this through the
 * server's request log, the opener, the list of refused commands, the analytics events, the
 * hand-off activity and the views. Results arrive on the main loop, so tests pump it before they
 * check them.
 */
#include "web/reader/LXCompositeWebReaderViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "ui/ZKKitInstall.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

namespace {

// Column 502 is works 2 of the fixture; works 1 stands in for its chapter.
class LXCompositeWebReaderViewControllerTest : public PublisherPageTest {
 protected:
  Ref<LXCompositeWebReaderViewController> open(Ref<LXCompositeWebReaderViewController> reader) {
    reader->setPublisherDomain("127.0.0.1");
    reader->setNetworkBaseURL(server->baseURL());
    window->setRootViewController(reader);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return reader;
  }

  std::string js(const Ref<LXCompositeWebReaderViewController>& reader, const std::string& script) {
    return evaluateInPage(*reader->webView(), script);
  }
  bool waitForText(const Ref<LXCompositeWebReaderViewController>& reader, const std::string& text) {
    return waitForPageText(*reader->webView(), text);
  }

  // The reader as the app shows it: presented over another screen.
  Ref<LXCompositeWebReaderViewController> present(Ref<LXCompositeWebReaderViewController> reader) {
    ZKKitInstall();
    // A plain root controller gives the reader something to be dismissed from. Tests that leave
    // the screen use this helper; open() makes the reader itself the root.
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    reader->setPublisherDomain("127.0.0.1");
    reader->setNetworkBaseURL(server->baseURL());
    root->presentViewController(reader, false);
    // The presentation is not animated, and the queue is emptied here, so the reader has finished
    // appearing when the caller gets it.
    pumpMainUntilIdle();
    window->layoutIfNeeded();
    return reader;
  }

  // Plain log entries are left out, so what remains are the begins and ends of timed events.
  // Without registered analytics the list is empty.
  std::vector<LXRecordingAnalytics::Event> timedEvents() const {
    std::vector<LXRecordingAnalytics::Event> out;
    auto analytics = LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
    for (const auto& event : analytics ? analytics->events() : std::vector<LXRecordingAnalytics::Event>{})
      if (event.kind != "log") out.push_back(event);
    return out;
  }

};

TEST_F(LXCompositeWebReaderViewControllerTest, TheChapterOpensSignedInWithOnePageRequest) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  // The reader was given just the column, so publication 2 has to come from what it looked up for
  // column 502.
  EXPECT_EQ(reader->publicationID(), 2u);
  EXPECT_EQ(reader->pageLoads(), 1);
  ASSERT_EQ(redirects().size(), 1u);
  for (const auto& request : server->requests()) {
    if (request.path != "/accounts/auth2_redir") continue;
    EXPECT_EQ(request.header("Authorization").rfind("Bearer ", 0), 0u);
    EXPECT_NE(request.target.find("apikey=7eca33b73ae9dd7c75de81287eacf6e0&url=http%3A%2F%2F127.0.0.1%3A"),
              std::string::npos)
        << request.target;
    EXPECT_NE(request.target.find("%2Freader%2Fcolumn%2F502%2Fchapter%2F1%2F"), std::string::npos) << request.target;
  }
  // Column 502 is a serial.
  EXPECT_EQ(reader->titleLabel()->text(), "Serial");
  // The hand-off is the bare chapter page, current once the page is in.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->userActivity() != nullptr; }, kLoadCapSeconds));
  Ref<NSUserActivity> activity = reader->userActivity();
  ASSERT_TRUE(activity);
  EXPECT_TRUE(activity->activityType().ends_with(".activity-reading-web")) << activity->activityType();
  EXPECT_TRUE(activity->isCurrent());
  EXPECT_EQ(activity->webpageURL(), server->baseURL() + "/reader/column/502/chapter/1/");
  EXPECT_EQ(activity->userInfo()["publicationID"].asUInt64(), 2u);
  EXPECT_EQ(activity->userInfo()["columnID"].asUInt64(), 502u);
  EXPECT_EQ(activity->userInfo()["chapterID"].asUInt64(), 1u);

  // Every argument of the bridge is encoded.
  EXPECT_EQ(js(reader, "qor_app.get_chapter_purchase_uri('12&x=1', 3)"),
            "qor://purchase_chapter?worksID=12%26x%3D1&chapterID=3");
  // Numbers work as arguments as well as strings. In the call above, & and = became %26 and %3D;
  // left as they were, they would have added a parameter x to the address.
  EXPECT_EQ(js(reader, "qor_app.get_column_purchase_uri(2)"), "qor://purchase_works?worksID=2");
  EXPECT_EQ(js(reader, "qor_app.get_chapter_reader_uri(2, 202)"),
            "qor://open_composite_web_reader?worksID=2&chapterID=202");
}

TEST_F(LXCompositeWebReaderViewControllerTest, TheShareButtonSharesTheChapter) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  // The action is sent straight to the button, so the test does not depend on where the toolbar
  // lies.
  reader->toolbar()->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The cast gives null when nothing, or some other screen, is presented, and the next line stops
  // the test in both cases.
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(reader->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<LXCompositeWebReaderActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->chapterID(), 1u);
  EXPECT_EQ(item->columnID(), 502u);
  // The sheet and the shared item both take over the reader's theme, so neither falls back to a
  // style of its own.
  EXPECT_EQ(item->themeStyle(), reader->themeStyle());
  EXPECT_EQ(sheet->themeStyle(), reader->themeStyle());
  // Dismissing from the reader takes down the sheet it presented, so nothing is left over the
  // reader when the test ends.
  reader->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXCompositeWebReaderViewControllerTest, BuyingThisChapterReloadsAndOtherWorksDoNot) {
  // This reader starts from the publication ID, so the lookup goes the other way: publication 2
  // must lead to column 502.
  auto reader = open(LXCompositeWebReaderViewController::initWithPublicationID(2, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  EXPECT_EQ(reader->columnID(), 502u);
  auto post = [](uint64_t worksID) {
    // The notification carries the bought works' ID in its user info. The queue is emptied after
    // posting, so the reader has reacted before the loads are counted.
    NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
        LXTeleportDidPurchase, nullptr, Value::dictionary({{"worksID", Value(static_cast<unsigned long long>(worksID))}})));
    pumpMainUntilIdle();
  };
  // Works 4 is neither the publication nor the chapter on show, so the count stays at 1. Works 1
  // is the open chapter, and buying it raises the count to 2.
  post(4);
  EXPECT_EQ(reader->pageLoads(), 1);
  post(1);
  EXPECT_EQ(reader->pageLoads(), 2);
  // The count of loads goes up as soon as the reader starts one, but the request reaches the
  // server later, so the second redirect is waited for.
  ASSERT_TRUE(pumpMainUntil([&] { return redirects().size() == 2; }, kLoadCapSeconds));
}

TEST_F(LXCompositeWebReaderViewControllerTest, MissingIdsOrAnUnknownColumnShowTheErrorView) {
  // Each row holds a function and not a reader, so a reader is created only when its turn comes
  // and replaces the one before it in the window.
  struct Case {
    const char* name;
    std::function<Ref<LXCompositeWebReaderViewController>()> make;
  } cases[] = {
      {"no chapter", [] { return LXCompositeWebReaderViewController::initWithColumnID(502, LXCompositeWebReaderViewController::kNone); }},
      {"unknown column", [] { return LXCompositeWebReaderViewController::initWithColumnID(999, 1); }},
      {"unknown chapter", [] { return LXCompositeWebReaderViewController::initWithColumnID(502, 999); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = open(c.make());
    ASSERT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));
    // These cases stop before a page is asked for: the ID is missing or a profile cannot be found.
    // The count therefore stays at 0, and after the loop the server must have seen no redirect.
    EXPECT_EQ(reader->pageLoads(), 0);
  }
  EXPECT_TRUE(redirects().empty());
}

TEST_F(LXCompositeWebReaderViewControllerTest, AnotherHostsPageCannotBuyOrOpenAnything) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1"));
  reader->webView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/topic/9/")));
  ASSERT_TRUE(waitForText(reader, "Topic 9"));
  // The bridge object is put into the publisher's pages and not into this one, so its name is
  // undefined here.
  EXPECT_EQ(js(reader, "typeof qor_app"), "undefined");
  js(reader, "location.href = 'qor://purchase_works?worksID=1'; 1");
  ASSERT_TRUE(pumpMainUntil([&] { return !reader->refusedCommands().empty(); }, kLoadCapSeconds));
  // The command ends in the reader's refused list; the opener must not hear of it.
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
}

// Each of the app's schemes opens its screens, the reader's own among them:
// another host's page reaches none, even through a link the user taps.
TEST_F(LXCompositeWebReaderViewControllerTest, AnotherHostsTappedLinksOfEveryAppSchemeAreRefused) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1"));
  reader->webView()->loadRequest(NSURLRequest(NSURL::URLWithString(server->baseURL("localhost") + "/topic/9/")));
  ASSERT_TRUE(waitForText(reader, "Topic 9"));
  // The upper-case APP address is there because schemes are compared without regard to case; a
  // check for the lower-case spelling would let it through.
  for (const char* link : {"qor://purchase_works?worksID=1", "app://modal/purchase?worksID=4", "APP://p/balance",
                           "halvik-read://open-column?column=502", "halvik-read-iphone://store?package=1"}) {
    SCOPED_TRACE(link);
    // The link goes in as a block 100 pixels high at the top of the page, which gives the tap a
    // target that is large and in view.
    js(reader, std::string("document.body.insertAdjacentHTML('afterbegin', \"<a id='command' href='") + link +
                   "' style='display:block;height:100px'>Go</a>\"); 1");
    // The list keeps the refusals of earlier links, so waiting for it to be non-empty would pass
    // at once from the second link on. The wait is for growth past this count.
    const size_t before = reader->refusedCommands().size();
    ASSERT_TRUE(tapElement(*reader->pageView(), "#command"));
    ASSERT_TRUE(pumpMainUntil([&] { return reader->refusedCommands().size() > before; }, kLoadCapSeconds));
    // The expected text goes through NSURL as well, so that both sides have the address in the
    // same written form.
    EXPECT_EQ(reader->refusedCommands().back(), NSURL::URLWithString(link)->absoluteString());
    // The link is removed so that the id "command" names a single element in the next round.
    js(reader, "document.getElementById('command').remove(); 1");
  }
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
}

TEST_F(LXCompositeWebReaderViewControllerTest, TheTitleSaysSerialOrColumnAndTheCoverIsThePublications) {
  const std::string cover = server->baseURL() + "/static/popup_coupon.png";
  struct Case {
    uint64_t identities;
    const char* title;
  } cases[] = {
      {136, "Serial"},
      {0, "Column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Value works = Value::dictionary({{"id", 2}, {"title", "A Serial Column"}, {"identities", c.identities},
                                     {"agent_id", 7}, {"kind", 3}, {"root_kind", 0}, {"is_salable", true},
                                     {"is_on_pre", false}, {"has_subscribed", false}, {"cover_url", cover}});
    // Each case is a fresh profile, not the one the session keeps from the last.
    Teleport::flushWorksProfileCacheWithID(publisher.session, 2);
    // The scripted reply answers the profile request for works 2, so it has to be in place before
    // the reader opens and sends that request.
    server->scriptReply({"GET", "/api/v2/works/2", 200, NSJSONSerialization::dataWithJSONObject(works).value_or("")});
    auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
    // Opening does not pump the main loop, so the image read here is still the placeholder. The
    // wait below compares pointers and ends when another image object takes its place.
    Ref<UIImage> placeholder = reader->toolbar()->coverButton()->imageForState(UIControlStateNormal);
    ASSERT_TRUE(pumpMainUntil(
        [&] { return reader->toolbar()->coverButton()->imageForState(UIControlStateNormal) != placeholder; },
        kLoadCapSeconds));
    // The cover's address comes from the profile, so once the cover shows, the title has had the
    // same profile to draw on.
    EXPECT_EQ(reader->titleLabel()->text(), c.title);
    Ref<UIImage> shown = reader->toolbar()->coverButton()->imageForState(UIControlStateNormal);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size().width, 300);
    EXPECT_EQ(shown->size().height, 200);
    // The highlighted state must have an image of its own; the button may not show the same object
    // in both states.
    Ref<UIImage> pressed = reader->toolbar()->coverButton()->imageForState(UIControlStateHighlighted);
    ASSERT_TRUE(pressed);
    EXPECT_NE(pressed, shown);

    // A share carries the cover that shows.
    ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
    reader->toolbar()->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(reader->presentedViewController());
    ASSERT_TRUE(sheet);
    auto item = std::dynamic_pointer_cast<LXCompositeWebReaderActivityItemSource>(sheet->activityItems()[0]);
    ASSERT_TRUE(item);
    // The shared item must hold the very image on the button, not a second copy of the cover.
    EXPECT_EQ(item->publicationCoverImage(), shown);
    reader->dismissViewControllerAnimated(false, nullptr);
    // The reader leaves the window and the queue is emptied, so that none of its pending work runs
    // into the next case with its different profile.
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
  }
}

TEST_F(LXCompositeWebReaderViewControllerTest, APublicationWithoutACoverKeepsThePlaceholder) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  // The image is taken before the loop has run. At the end the same object must still be there,
  // after the page's text and an emptied queue have given a cover the time to arrive.
  Ref<UIImage> placeholder = reader->toolbar()->coverButton()->imageForState(UIControlStateNormal);
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  pumpMainUntilIdle();
  EXPECT_EQ(reader->toolbar()->coverButton()->imageForState(UIControlStateNormal), placeholder);
}

TEST_F(LXCompositeWebReaderViewControllerTest, LeavingEndsTheTimedEventOnceAndTheHandOff) {
  auto reader = present(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(reader, "The text of chapter 1 of column 502"));
  // The load's end makes the hand-off; a second load inside the page renews
  // it but begins no second event.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->userActivity() != nullptr; }, kLoadCapSeconds));
  Ref<NSUserActivity> first = reader->userActivity();
  js(reader, "location.reload(); 1");
  // The test holds on to the first activity, so a new one cannot get the same address and the
  // comparison of pointers is reliable.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->userActivity() != first; }, kLoadCapSeconds));
  EXPECT_TRUE(first->isInvalidated());
  Ref<NSUserActivity> second = reader->userActivity();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->isCurrent());
  auto events = timedEvents();
  // Two page loads have ended by now, yet there is one event: the begin belongs to the first load
  // and a reload adds nothing.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "begin");
  EXPECT_EQ(events[0].name, "openWebReader");
  EXPECT_EQ(events[0].trackingInfo["columnID"].asUInt64(), 502u);

  reader->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
  // The local reference keeps the activity alive after the reader has dropped it, so its end can
  // still be checked.
  EXPECT_TRUE(second->isInvalidated());
  EXPECT_FALSE(reader->userActivity());
  events = timedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, "end");
  EXPECT_EQ(events[1].name, "openWebReader");
  // The end carries the same tracking information as the begin, so the two can be matched as one
  // timed event.
  EXPECT_EQ(events[1].trackingInfo, events[0].trackingInfo);
}

TEST_F(LXCompositeWebReaderViewControllerTest, AScreenWhosePageNeverLoadedEndsNoEvent) {
  auto reader = present(LXCompositeWebReaderViewController::initWithColumnID(999, 1));
  ASSERT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));
  reader->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
  // The begin comes with a loaded page. Column 999 never gets that far, so leaving must not send
  // an end that has no begin.
  EXPECT_TRUE(timedEvents().empty());
  EXPECT_FALSE(reader->userActivity());
}

TEST_F(LXCompositeWebReaderViewControllerTest, ThePageStandsOnTheKeyboardAndEditingEndsWithTheScreen) {
  auto reader = present(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  // The bounds are taken before the keyboard appears; they are the measure for the page's full
  // height at the start and again after leaving.
  const CGRect bounds = reader->view()->bounds();
  Ref<WebPageView> page = reader->pageView();
  EXPECT_EQ(page->frame().size.height, bounds.size.height);

  // A field of the screen takes the keyboard, as the page's own fields do.
  auto field = UITextField::create(CGRectMake(10, 100, 200, 30));
  reader->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  pumpMainUntilIdle();
  // The keyboard's frame is in window coordinates, which is what a null view means in this
  // conversion. The page's frame is in the reader's view, so the keyboard is brought into the same
  // coordinates.
  const CGRect keyboard = reader->view()->convertRectFromView(UIKeyboard::frame(), nullptr);
  // The keyboard must really cover part of the screen, or the next comparison would say nothing
  // about the page making room.
  ASSERT_LT(CGRectGetMinY(keyboard), CGRectGetMaxY(bounds));
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->frame()), CGRectGetMinY(keyboard));

  reader->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
  // Leaving takes the keyboard away from the field even though nobody resigned it, and the page
  // gets its full height back.
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(page->frame().size.height, bounds.size.height);
}

TEST_F(LXCompositeWebReaderViewControllerTest, EveryDragScrollsThePageAtTheNativeRate) {
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  Ref<UIScrollView> scroll = reader->webView()->scrollView();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->decelerationRate(), UIScrollViewDecelerationRateNormal);
  // The rate is set to fast first. It is normal from the start, so without this the check after
  // the drag would pass even if the drag changed nothing.
  scroll->setDecelerationRate(UIScrollViewDecelerationRateFast);
  // Setting the state by hand sends the recognizer's actions as the start of a drag would, without
  // any touches.
  scroll->panGestureRecognizer()->setState(UIGestureRecognizerStateBegan);
  EXPECT_EQ(scroll->decelerationRate(), UIScrollViewDecelerationRateNormal);
  // The drag is ended here so that the recognizer is not left in the middle of a gesture.
  scroll->panGestureRecognizer()->setState(UIGestureRecognizerStateCancelled);
}

// Loading, page and error take turns in fades of 0.3 s on the screen's clock;
// the first loading state comes at once.
TEST_F(LXCompositeWebReaderViewControllerTest, LoadingPageAndErrorCrossFade) {
  // Fades follow this clock while page and profile loads take real time. Waiting for a load
  // therefore does not move a fade on; just advance() does.
  ScopedManualClock clock;
  // The queue is emptied after each step so that work set off by the end of a fade is done before
  // the next check.
  auto advance = [&](double seconds) {
    clock.advance(seconds);
    pumpMainUntilIdle();
  };
  // A view counts as fading while its layer still has an animation. Its alpha cannot tell, because
  // it takes the final value as soon as the fade begins.
  auto fading = [](const Ref<UIView>& view) { return !view->layer()->animationKeys().empty(); };
  // Chapter 999 is unknown: the publication's profile comes, the chapter's fails.
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 999));
  const Ref<LXReaderActivityIndicatorView>& indicator = reader->activityIndicatorView();
  EXPECT_TRUE(reader->showsActivityIndicatorView());
  EXPECT_FALSE(fading(indicator)) << "the first loading state is not animated";
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(reader->pageView()->alpha(), 0);
  EXPECT_EQ(reader->toolbar()->alpha(), 0);
  EXPECT_FALSE(reader->showsErrorView());

  ASSERT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));
  EXPECT_TRUE(fading(reader->errorView()));
  // These are the values the fade is heading for; on the screen the indicator is still fading out.
  EXPECT_EQ(indicator->alpha(), 0);
  EXPECT_EQ(reader->toolbar()->alpha(), 0);
  EXPECT_TRUE(indicator->isAnimating()) << "until the fade ends";
  // The two steps lie on either side of the fade's end: after 0.29 s the indicator still turns,
  // after 0.31 s it has stopped.
  advance(0.29);
  EXPECT_TRUE(indicator->isAnimating());
  advance(0.02);
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_FALSE(fading(reader->errorView()));

  // Refreshing fades the indicator in over the error view.
  auto errorView = std::static_pointer_cast<LXScreenErrorView>(reader->errorView());
  // Refreshing starts the lookup again, and the indicator is back at once, before the main loop
  // has run.
  errorView->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_TRUE(fading(indicator));
  EXPECT_EQ(indicator->alpha(), 1);
  EXPECT_EQ(reader->errorView()->alpha(), 0);
  EXPECT_FALSE(reader->showsErrorView());
  advance(0.3);
  // Chapter 999 is still unknown on the second try, so the error view returns.
  ASSERT_TRUE(pumpMainUntil([&] { return reader->showsErrorView(); }, kLoadCapSeconds));

  // A page that starts loading fades the indicator out and the page and the
  // toolbar in; the indicator stops once that fade ends.
  auto shown = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  ASSERT_TRUE(waitForText(shown, "The text of chapter 1 of column 502"));
  EXPECT_FALSE(shown->showsActivityIndicatorView());
  EXPECT_EQ(shown->pageView()->alpha(), 1);
  EXPECT_EQ(shown->toolbar()->alpha(), 1);
  // The page's text is already there, but the clock has not moved since the fade began, so the
  // toolbar is still fading and the indicator still turning.
  EXPECT_TRUE(fading(shown->toolbar()));
  EXPECT_TRUE(shown->activityIndicatorView()->isAnimating());
  // This step is the whole length of the fade, and the end itself counts as finished.
  advance(0.3);
  EXPECT_FALSE(shown->activityIndicatorView()->isAnimating());
  EXPECT_FALSE(shown->showsErrorView());
}

// The tap recognizer leaves the page its touches and takes none while the
// toolbar is whole, as this screen always keeps it; inside a minimised
// toolbar it takes the tap.
TEST_F(LXCompositeWebReaderViewControllerTest, TheTapRecognizerTakesOnlyTapsInAMinimisedToolbar) {
  ScopedManualClock clock;
  auto reader = open(LXCompositeWebReaderViewController::initWithColumnID(502, 1));
  const Ref<UITapGestureRecognizer>& tap = reader->tapGestureRecognizer();
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->view(), reader->view().get());
  EXPECT_FALSE(tap->cancelsTouchesInView());
  int taps = 0;
  // The extra target counts a tap when the recognizer ends; other states it passes through do not
  // count.
  tap->addTarget("count", [&](UIGestureRecognizer& recognizer) {
    if (recognizer.state() == UIGestureRecognizerStateEnded) ++taps;
  });
  // The touch driver gets the same manual clock as the screen, so the waits below take no real
  // time.
  UITouchDriver touches(window, clock.clock());
  const Ref<UIView>& toolbar = reader->toolbar();
  // The middle is worked out on each call because minimising changes the toolbar's frame.
  // Converting to a null view gives window coordinates, the ones the touches are sent in.
  auto toolbarMiddle = [&] {
    window->layoutIfNeeded();
    const CGRect frame = toolbar->convertRectToView(toolbar->bounds(), nullptr);
    return CGPoint{CGRectGetMidX(frame), CGRectGetMidY(frame)};
  };
  const CGRect bounds = reader->view()->bounds();
  touches.tap({CGRectGetMidX(bounds), CGRectGetMidY(bounds)});
  touches.tap(toolbarMiddle());
  // The wait gives a tap that is recognised late the time to be counted before the test says there
  // was none.
  touches.wait(0.5);
  EXPECT_EQ(taps, 0) << "the page and the whole toolbar keep their taps";

  reader->toolbar()->setMinimized(true);
  touches.tap(toolbarMiddle());
  touches.wait(0.5);
  EXPECT_EQ(taps, 1);
  // This is the same point as the first tap. The toolbar is now minimised, so the count staying at
  // 1 shows that the place of the tap matters and not just the toolbar's state.
  touches.tap({CGRectGetMidX(bounds), CGRectGetMidY(bounds)});
  touches.wait(0.5);
  EXPECT_EQ(taps, 1) << "outside the toolbar the page keeps the tap";
}

}  // namespace
