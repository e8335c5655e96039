/*
 * Checks the annotation card from the outside: what it asks its data source, what it tells its
 * delegate, which scripts it runs in its page and what that page then shows. The fixture wires a
 * card to a list of three annotations and a recording delegate, and tests play the host by calling
 * the completion the delegate kept. Page tests must wait for loaded() first, since no script runs
 * before then. The length of the script list serves as the render count. The transition tests
 * replace real time with a manual clock and drive the card by simulated touches.
 */
#include "notes/LXAnnotationViewController.h"

#include <limits>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITouchDriver.h"
#include "notes/LXBaseNoteCell.h"
#include "tests/notes/display/ReviewScreenTest.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/web/display/PageScript.h"
#include "ui/LXLocalizedString.h"

namespace {

// The quoted content is derived from the note but never equal to it, so a page that mixed up the
// two would be noticed. Privacy 1 is the public state, 0 the private one.
Ref<LXAnnotation> makeAnnotation(const std::string& note, int64_t privacy = 0) {
  auto annotation = std::make_shared<LXAnnotation>();
  annotation->setNote(note);
  annotation->setContent("The quoted passage of " + note + ".");
  annotation->setPrivacy(privacy);
  annotation->setType(LXAnnotationTypeAnnotation);
  return annotation;
}

// The book's annotations in reading order; counts what it was asked.
class ListDataSource : public NSObject, public LXAnnotationViewControllerDataSource {
 public:
  explicit ListDataSource(std::vector<Ref<LXAnnotation>> list) : list(std::move(list)) {}
  uint64_t numberOfAnnotationsInAnnotationViewController(UIViewController&) override {
    ++asked;
    return list.size();
  }
  Ref<LXAnnotation> annotationBeforeAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    ++asked;
    // An annotation outside the list gets the index list.size(), which both neighbour methods turn
    // into null: here by the upper bound, in the next method because size + 1 is not below size.
    size_t i = indexOf(a);
    return i > 0 && i < list.size() ? list[i - 1] : nullptr;
  }
  Ref<LXAnnotation> annotationAfterAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    ++asked;
    size_t i = indexOf(a);
    return i + 1 < list.size() ? list[i + 1] : nullptr;
  }
  size_t indexOf(const Ref<LXAnnotation>& a) const {
    // Compares pointers, not contents, so an edited annotation keeps its index and an equal copy
    // is not found.
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == a) return i;
    return list.size();
  }
  std::vector<Ref<LXAnnotation>> list;
  // Counts only the three protocol calls. The delegate's use of indexOf leaves it alone, so a test
  // can tell whether the card itself asked again.
  int asked = 0;
};

// Records each call ("will 1", "did 1", "edit 0") and keeps the completions.
class RecordingDelegate : public NSObject, public LXAnnotationViewControllerDelegate {
 public:
  // Holds a plain reference, so the source must outlive the delegate. The fixture declares the
  // source first, and members are destroyed in reverse order.
  explicit RecordingDelegate(const ListDataSource& source) : source(source) {}
  std::string name(const Ref<LXAnnotation>& a) const { return std::to_string(source.indexOf(a)); }
  void annotationViewControllerWillTransitionToAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    calls.push_back("will " + name(a));
  }
  void annotationViewControllerDidTransitionToAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    calls.push_back("did " + name(a));
  }
  void annotationViewControllerDidShareAnnotation(UIViewController&, const Ref<LXAnnotation>& a, CGRect) override {
    calls.push_back("share " + name(a));
  }
  void annotationViewControllerDidEditAnnotation(UIViewController&, const Ref<LXAnnotation>& a, Completion done) override {
    calls.push_back("edit " + name(a));
    // Only the latest completion is kept; the next edit, delete or privacy call replaces it.
    // Nothing runs it until the test does, which leaves room to page away in between.
    completion = std::move(done);
  }
  void annotationViewControllerDidDeleteAnnotation(UIViewController&, const Ref<LXAnnotation>& a,
                                                   Completion done) override {
    calls.push_back("delete " + name(a));
    completion = std::move(done);
  }
  void annotationViewControllerDidTogglePrivacyOfAnnotation(UIViewController&, const Ref<LXAnnotation>& a,
                                                            Completion done) override {
    calls.push_back("privacy " + name(a));
    completion = std::move(done);
  }
  const ListDataSource& source;
  std::vector<std::string> calls;
  Completion completion;
};

class LXAnnotationViewControllerTest : public ReviewScreenTest {
 protected:
  void SetUp() override {
    ReviewScreenTest::SetUp();
    // Only the middle annotation is public, so a single step in either direction changes whether
    // the share button belongs on the card.
    for (int i = 0; i < 3; ++i) annotations.push_back(makeAnnotation("note " + std::to_string(i), i == 1 ? 1 : 0));
    source = std::make_shared<ListDataSource>(annotations);
    delegate = std::make_shared<RecordingDelegate>(*source);
  }

  // The card of `annotation` presented over a plain screen in the window.
  Ref<LXAnnotationViewController> present(const Ref<LXAnnotation>& annotation, bool wired = true) {
    auto card = LXAnnotationViewController::initWithAnnotation(annotation);
    // An unwired card has neither data source nor delegate, which is the state one test needs to
    // start from.
    if (wired) {
      card->setDataSource(source);
      card->setDelegate(delegate);
    }
    window->setRootViewController(reader);
    window->makeKeyAndVisible();
    reader->presentViewController(card, false);
    window->layoutIfNeeded();
    return card;
  }
  static bool loaded(LXAnnotationViewController& card) {
    // The load flag alone is not enough: the first render is a script of its own, and tests take
    // their baseline count after it.
    return pumpMainUntil([&] { return card.isWebViewLoaded() && !card.evaluatedScripts().empty(); }, kLoadCapSeconds);
  }
  static std::string pageText(LXAnnotationViewController& card, const std::string& selector) {
    return evaluateInPage(*card.webView(), "(function(){var e=document.querySelector('" + selector +
                                               "');return e?e.textContent:'<none>';})()");
  }
  static bool decide(LXAnnotationViewController& card, const std::string& url,
                     UIWebViewNavigationType type = UIWebViewNavigationType::LinkClicked) {
    // Asks the card directly and loads nothing. True means the web view may go on with the
    // address; false means the card refused it or dealt with it itself.
    return card.shouldStartLoadWithRequest(*card.webView(), NSURLRequest(NSURL::URLWithString(url)), type);
  }

  std::vector<Ref<LXAnnotation>> annotations;
  Ref<ListDataSource> source;
  Ref<RecordingDelegate> delegate;
  Ref<UIViewController> reader = std::make_shared<UIViewController>();
};

TEST_F(LXAnnotationViewControllerTest, PagingStopsAtBothEndsAndTellsTheDelegateInOrder) {
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  // The baseline after the first render; later checks count only what paging adds to it.
  const size_t rendered = card->evaluatedScripts().size();
  EXPECT_FALSE(card->previousAnnotationButton()->isEnabled());
  EXPECT_TRUE(card->nextAnnotationButton()->isEnabled());
  EXPECT_FALSE(card->transitionToPreviousAnnotation());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(card->evaluatedScripts().size(), rendered);

  EXPECT_TRUE(card->transitionToNextAnnotation());
  EXPECT_EQ(card->annotation(), annotations[1]);
  EXPECT_FALSE(card->shareButton()->isHidden());  // the public one
  EXPECT_TRUE(card->transitionToNextAnnotation());
  EXPECT_FALSE(card->nextAnnotationButton()->isEnabled());
  EXPECT_FALSE(card->transitionToNextAnnotation());
  EXPECT_TRUE(card->transitionToPreviousAnnotation());
  EXPECT_TRUE(card->transitionToPreviousAnnotation());
  EXPECT_EQ(card->annotation(), annotations[0]);
  EXPECT_TRUE(card->shareButton()->isHidden());
  EXPECT_FALSE(card->previousAnnotationButton()->isEnabled());
  EXPECT_TRUE(card->nextAnnotationButton()->isEnabled());
  // The two refused moves, one at each end, leave no trace here. The four that succeed report
  // "will" before "did", both naming the annotation being moved to.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will 1", "did 1", "will 2", "did 2", "will 1", "did 1",
                                                       "will 0", "did 0"}));
  // One render for each of the four successful moves: 0 to 1, 1 to 2, 2 to 1 and 1 to 0.
  EXPECT_EQ(card->evaluatedScripts().size(), rendered + 4);
  EXPECT_EQ(pageText(*card, ".anno-note"), "note 0");
}

TEST_F(LXAnnotationViewControllerTest, WithoutADataSourceNothingPagesAndTheCountIsAllOnes) {
  auto card = present(annotations[1], false);
  ASSERT_TRUE(loaded(*card));
  EXPECT_FALSE(card->previousAnnotationButton()->isEnabled());
  EXPECT_FALSE(card->nextAnnotationButton()->isEnabled());
  // With nobody to ask, the page is handed the largest 64-bit value, whose bits are all ones, in
  // place of a count.
  EXPECT_NE(card->evaluatedScripts().back().find("\"anno_num\":" +
                                                 std::to_string(std::numeric_limits<uint64_t>::max())),
            std::string::npos);
  card->setDataSource(source);
  EXPECT_TRUE(card->previousAnnotationButton()->isEnabled());
  EXPECT_TRUE(card->nextAnnotationButton()->isEnabled());
  // Setting the same source a second time must be a no-op, so the number of questions may not
  // grow.
  const int asked = source->asked;
  card->setDataSource(source);
  EXPECT_EQ(source->asked, asked);
}

TEST_F(LXAnnotationViewControllerTest, NothingRunsBeforeTheLoadAndTheLoadRendersOnceInTheLatestTheme) {
  auto card = LXAnnotationViewController::initWithAnnotation(annotations[0]);
  card->setThemeStyleType(1);
  window->setRootViewController(reader);
  window->makeKeyAndVisible();
  reader->presentViewController(card, false);
  // Going to 0 and back to 1 before the load shows that theme changes are not queued as scripts:
  // only the last value counts, and it is the dark one.
  card->setThemeStyleType(0);
  card->setThemeStyleType(1);
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification,
                                                              LXAppContext::sharedContext());
  EXPECT_TRUE(card->evaluatedScripts().empty());
  ASSERT_TRUE(loaded(*card));
  // Draining the queue before counting gives a late second render the chance to show up and fail
  // the check.
  pumpMainUntilIdle();
  ASSERT_EQ(card->evaluatedScripts().size(), 1u);
  EXPECT_NE(card->evaluatedScripts()[0].find("window.theme='dark';renderAnnotation('"), std::string::npos);
  EXPECT_EQ(evaluateInPage(*card->webView(), "document.body.className"), "annotation dark");
}

TEST_F(LXAnnotationViewControllerTest, NavigationsAreDecidedByAddress) {
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  // The template's own address has to be let through, or the card could never load its page.
  EXPECT_TRUE(decide(*card, card->templateURL()->absoluteString(), UIWebViewNavigationType::Other));
  // Scheme, host and path match regardless of case. The result is false because the address is an
  // action for the delegate, not a page to load.
  EXPECT_FALSE(decide(*card, "QOR://ANNOTATION_VIEW_CONTROLLER/EDIT"));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"edit 0"});
  // An action name the card does not know is not claimed, so the answer is true; the single call
  // checked at the end shows the delegate heard nothing of it.
  EXPECT_TRUE(decide(*card, "qor://annotation_view_controller/unknown"));
  // A page's own redirect reaches nobody; a clicked link goes to the opener, which asks first.
  EXPECT_FALSE(decide(*card, "https://example.com/", UIWebViewNavigationType::Other));
  EXPECT_EQ(card->presentedViewController(), nullptr);
  EXPECT_FALSE(decide(*card, "https://example.com/"));
  auto sheet = std::dynamic_pointer_cast<UIAlertController>(card->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), "https://example.com/");
  card->dismissViewControllerAnimated(false);
  // The answer is ignored here. What matters is that another host under the same scheme adds no
  // delegate call.
  decide(*card, "qor://web_action/x");
  EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(LXAnnotationViewControllerTest, ATapOnTheEditLinkEditsAndASuccessRendersAgain) {
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  pumpMainUntilIdle();
  const size_t rendered = card->evaluatedScripts().size();
  // A real touch goes through the whole path from page link to navigation decision to delegate,
  // unlike the tests that call performAction directly.
  ASSERT_TRUE(tapElement(*card->webView(), ".anno-edit"));
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->calls.empty(); }, kLoadCapSeconds));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"edit 0"});
  // The model changes before the completion runs because the success render reads the annotation
  // at that moment.
  annotations[0]->setNote("edited");
  delegate->completion(true);
  EXPECT_EQ(card->evaluatedScripts().size(), rendered + 1);
  ASSERT_TRUE(waitForPageText(*card->webView(), "edited"));
  // A script may not act for the user.
  evaluateInPage(*card->webView(), "document.querySelector('.anno-delete').click()");
  // Lets an action started by the scripted click arrive before counting; without the wait the
  // check would pass too early.
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(LXAnnotationViewControllerTest, CompletionsAfterPagingAwayLeaveTheCardAlone) {
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  struct Case {
    const char* path;
    bool success;
  };
  // Each round starts at annotation 0, acts on it and pages to 1 before reporting success. The
  // answer then concerns an annotation no longer shown, so the card must neither close, render nor
  // run a privacy script.
  for (const Case& c : {Case{"/delete", true}, Case{"/edit", true}, Case{"/privacy", true}}) {
    ASSERT_TRUE(card->performAction(c.path)) << c.path;
    ASSERT_TRUE(card->transitionToNextAnnotation()) << c.path;
    // Taken after the transition, since paging renders too and would otherwise be counted against
    // the completion.
    const size_t scripts = card->evaluatedScripts().size();
    delegate->completion(c.success);
    pumpMainUntilIdle();
    EXPECT_EQ(card->presentingViewController(), reader) << c.path;
    EXPECT_EQ(card->evaluatedScripts().size(), scripts) << c.path;
    card->transitionToPreviousAnnotation();
  }
  // The counterpart: the same delete without paging away does close the card, so the rounds above
  // did not pass merely because completions are ignored.
  ASSERT_TRUE(card->performAction("/delete"));
  delegate->completion(true);
  ASSERT_TRUE(pumpMainUntil([&] { return card->presentingViewController() == nullptr; }, 5));
}

TEST_F(LXAnnotationViewControllerTest, PrivacyIsAnsweredOnlyForASignedInAccount) {
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  // Action paths are matched regardless of case, like the addresses.
  ASSERT_TRUE(card->performAction("/PRIVACY"));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"privacy 0"});
  // The share button follows the annotation's privacy when the success arrives, so the new value
  // has to be in place first.
  annotations[0]->setPrivacy(1);
  delegate->completion(true);
  EXPECT_EQ(card->evaluatedScripts().back(), "privacyDone();");
  EXPECT_FALSE(card->shareButton()->isHidden());
  ASSERT_TRUE(card->performAction("/privacy"));
  delegate->completion(false);
  EXPECT_EQ(card->evaluatedScripts().back(), "privacyFail();");

  LXAppContext::sharedContext()->setApiSession(nullptr);
  pumpMainUntilIdle();
  delegate->calls.clear();
  // Signed out, the action still counts as handled and returns true, but it stops short of the
  // delegate: the page is told of the failure and an alert comes up.
  ASSERT_TRUE(card->performAction("/privacy"));
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(card->evaluatedScripts().back(), "privacyFail();");
  EXPECT_NE(std::dynamic_pointer_cast<UIAlertController>(card->presentedViewController()), nullptr);
}

TEST_F(LXAnnotationViewControllerTest, HostileTextRendersAsTextAndABadAvatarAsTheAnonymousPicture) {
  // Each piece would break out of a different layer if left unescaped: the closing tag out of a
  // script element, the image out of HTML text, U+2028 out of a script line where it counts as a
  // line end, and the quote and bracket out of the renderAnnotation('...') call.
  const std::string hostile = "</script><img src=x onerror=\"window.pwned=1\">\u2028'); window.pwned=2;//";
  annotations[0]->setNote(hostile);
  annotations[0]->setContent(hostile);
  LXAppContext::sharedContext()->user()->setAvatarURL(std::string("javascript:window.pwned=3"));
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  pumpMainUntilIdle();
  EXPECT_EQ(pageText(*card, ".anno-note"), hostile);
  EXPECT_EQ(pageText(*card, ".anno-quote"), hostile);
  EXPECT_EQ(evaluateInPage(*card->webView(), "String(window.pwned)"), "undefined");
  // The one image is the avatar; markup in the note or the quote turned into elements would raise
  // the number.
  EXPECT_EQ(evaluateInPage(*card->webView(), "document.querySelectorAll('img').length"), "1");
  // The account's picture is an https address (the user model mends others); the page takes no other kind.
  const std::string avatar =
      evaluateInPage(*card->webView(), "document.querySelector('.anno-avatar').getAttribute('src')");
  EXPECT_TRUE(avatar.rfind("https://", 0) == 0 || avatar.rfind("data:image/png;base64,", 0) == 0) << avatar;
  EXPECT_EQ(pageText(*card, ".anno-name"), LXAppContext::sharedContext()->user()->name());
  // Calls the page's own function with an address the user model never saw, which shows that the
  // page filters by itself: the image is left without a src attribute.
  EXPECT_EQ(evaluateInPage(*card->webView(),
                           "renderAnnotation('{\"content\":\"x\",\"user\":{\"avatar\":\"javascript:window.pwned=3\"}}');"
                           "String(document.querySelector('.anno-avatar').hasAttribute('src'))"),
            "false");
  EXPECT_EQ(evaluateInPage(*card->webView(), "String(window.pwned)"), "undefined");
}

// The card's date reads as the notes list's, and its count agrees with its
// number; Chinese has one form for every count.
TEST_F(LXAnnotationViewControllerTest, TheDateReadsAsTheNotesListsAndTheCountAgreesWithItsNumber) {
  struct Case {
    size_t notes;
    const char* count;
  } cases[] = {{1, "1 note"}, {3, "3 notes"}};
  const Date written(1797546872);  // 2026-12-17T22:34:32Z
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    // Changes the list in place, because the card gets its count from the source: one entry gives
    // "1 note", all three give "3 notes".
    source->list.assign(annotations.begin(), annotations.begin() + c.notes);
    annotations[0]->setCreateTime(written);
    auto card = present(annotations[0]);
    ASSERT_TRUE(loaded(*card));
    pumpMainUntilIdle();
    EXPECT_EQ(pageText(*card, ".anno-count"), c.count);
    EXPECT_EQ(pageText(*card, ".anno-meta"), LXBaseNoteCell::formattedTime(written));
    // The reader must be free of the first card before the next round can present another.
    reader->dismissViewControllerAnimated(false);
    ASSERT_TRUE(pumpMainUntil([&] { return !reader->presentedViewController(); }, kLoadCapSeconds));
  }
  // Set only after the English rounds; it stays in force to the end of the test.
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  const char* key = "annotation-view-controller.number-of-annotations-%lu";
  EXPECT_EQ(lx_localizedQuantity(key, 1), "1 \u6761\u6279\u6ce8");
  EXPECT_EQ(lx_localizedQuantity(key, 3), "3 \u6761\u6279\u6ce8");
}

TEST_F(LXAnnotationViewControllerTest, AnAnonymousReaderSeesTheAnonymousNameAndPicture) {
  // The session is dropped before the card exists, so its very first render is already the
  // anonymous one.
  LXAppContext::sharedContext()->setApiSession(nullptr);
  pumpMainUntilIdle();
  auto card = present(annotations[0]);
  ASSERT_TRUE(loaded(*card));
  pumpMainUntilIdle();
  EXPECT_EQ(pageText(*card, ".anno-name"), lx_localizedString("annotation-view-controller.anonymous-username"));
  // The prefix "data:image/png;base64," is 22 characters long, so the slice compares the kind of
  // address and leaves out the picture data.
  EXPECT_EQ(evaluateInPage(*card->webView(), "document.querySelector('.anno-avatar').getAttribute('src').slice(0,22)"),
            "data:image/png;base64,");
  // A sign-in announces the new session: the page is rendered again with whoever is signed in.
  const size_t rendered = card->evaluatedScripts().size();
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification,
                                                              LXAppContext::sharedContext());
  // Counted without pumping the queue: the card renders while the notification is being posted.
  EXPECT_EQ(card->evaluatedScripts().size(), rendered + 1);
}

// --- Transitions, on the manual clock

class LXAnnotationCardTransitionTest : public LXAnnotationViewControllerTest {
 protected:
  // Leaves the card without data source and delegate, as these tests look only at the panel's
  // movement, and ends with the slide-in finished.
  Ref<LXAnnotationViewController> presentAnimated() {
    auto card = LXAnnotationViewController::initWithAnnotation(annotations[0]);
    window->setRootViewController(reader);
    window->makeKeyAndVisible();
    reader->presentViewController(card, true);
    driver.wait(0.3);
    return card;
  }
  // The resting state: the panel's right edge within half a point of the window's, with dimming
  // and shadow at full strength. A panel stopped halfway fails at least the first part.
  bool onScreen(LXAnnotationViewController& card) {
    const CGRect panel = card.contentView()->frame();
    return std::abs(CGRectGetMaxX(panel) - window->bounds().size.width) < 0.5 &&
           card.backgroundView()->alpha() == 1 && card.contentView()->layer()->shadowOpacity() == 1;
  }
  // The display link steps one frame a turn: a second of frames.
  void settle() {
    // Sixty waits of 1/60 s make one second. A single wait of a second would advance the display
    // link by only one frame.
    for (int frame = 0; frame < 60; ++frame) driver.wait(1.0 / 60);
  }
  // Must stay ahead of the driver, whose initializer takes this clock; members are initialized in
  // the order they are declared.
  ScopedManualClock clock;
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(LXAnnotationCardTransitionTest, PresentingSlidesThePanelInAndATapOnTheDimmingClosesIt) {
  auto card = presentAnimated();
  ASSERT_EQ(card->presentingViewController(), reader);
  EXPECT_TRUE(onScreen(*card));
  // 80 % of 375 is 300 points, so the panel spans x from 75 to 375. The tap at 100 below therefore
  // lands on it, and the one at 20 on the dimming.
  EXPECT_NEAR(card->contentView()->frame().size.width, 375 * 0.8, 0.5);
  driver.tap({100, 300});  // the panel: nothing
  driver.wait(0.3);
  EXPECT_EQ(card->presentingViewController(), reader);
  driver.tap({20, 300});
  // After 0.2 s the closing animation is still under way and the view is in place; by 0.3 s in
  // total it must be gone.
  driver.wait(0.2);
  EXPECT_NE(card->view()->superview(), nullptr);
  driver.wait(0.1);
  EXPECT_EQ(card->presentingViewController(), nullptr);
  EXPECT_EQ(card->view()->superview(), nullptr);
}

TEST_F(LXAnnotationCardTransitionTest, APanClosesPastHalfTheWidthAndElseGoesBack) {
  struct Case {
    const char* name;
    CGPoint to;
    bool closes;
  };
  // 300 points, so from x = 150 the 40 % pan ends at 270 and the 60 % pan at 330. The other two
  // cases cover movement away from the closing side and purely vertical movement.
  const double width = 375 * 0.8;
  for (const Case& c : {Case{"40 %", {150 + 0.4 * width, 300}, false}, Case{"left", {20, 300}, false},
                        Case{"down", {150, 500}, false}, Case{"60 %", {150 + 0.6 * width, 300}, true}}) {
    auto card = presentAnimated();
    ASSERT_TRUE(onScreen(*card)) << c.name;
    driver.drag({150, 300}, c.to, 0.25, 15);
    settle();
    EXPECT_EQ(card->presentingViewController() == nullptr, c.closes) << c.name;
    EXPECT_EQ(reader->presentedViewController() == nullptr, c.closes) << c.name;
    if (!c.closes) {
      EXPECT_TRUE(onScreen(*card)) << c.name;
      // A card that stayed has to be removed by hand so that each round starts from a bare reader.
      reader->dismissViewControllerAnimated(false);
      driver.wait(0.5);
    }
    ASSERT_EQ(reader->presentedViewController(), nullptr) << c.name;
  }
}

TEST_F(LXAnnotationCardTransitionTest, ACancelledPanPutsThePanelBack) {
  auto card = presentAnimated();
  // The pan covers 200 of 300 points, about 67 %, which would close the card on release. Its
  // staying open is thus due to the cancel, not to the distance.
  driver.drag({150, 300}, {350, 300}, 0.25, 15, false);
  driver.cancel();
  settle();
  EXPECT_EQ(card->presentingViewController(), reader);
  EXPECT_TRUE(onScreen(*card));
}

// The share button shows only an icon: a script or a listener finds it by
// name, on a public note only.
TEST_F(LXAnnotationCardTransitionTest, TheShareButtonIsFoundAndTappedByNameOnAPublicNote) {
  auto card = present(annotations[1]);
  const std::vector<Ref<UIView>> found = UIAccessibilityFindTouchableViewsWithText(*window, "Share");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front(), card->shareButton());
  // Converting to a null view gives window coordinates, the ones the driver taps in.
  const CGRect frame = found.front()->convertRectToView(found.front()->bounds(), nullptr);
  driver.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
  driver.wait(0.3);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"share 1"});
  // Moves to a private annotation, whose share button is hidden. The search must then come back
  // empty, so it may not return hidden views.
  ASSERT_TRUE(card->transitionToPreviousAnnotation());
  window->layoutIfNeeded();
  EXPECT_TRUE(UIAccessibilityFindTouchableViewsWithText(*window, "Share").empty());
}

// The fraction is translation over width, held between 0 and 1: 150 / 300 gives 0.5, 600 / 300
// gives 2 and is cut to 1, and -40 / 300 is raised to 0. A width of zero with no movement is 0 /
// 0, a NaN that has to become 0, because a NaN would pass through ordinary comparisons and reach
// the panel's position.
TEST(LXAnnotationCardFractionTest, TheFractionIsClampedAndNaNIsZero) {
  using T = _LXAnnotationViewControllerInteractiveTransitioning;
  EXPECT_EQ(T::fractionOfTranslation(-40, 300), 0);
  EXPECT_EQ(T::fractionOfTranslation(150, 300), 0.5);
  EXPECT_EQ(T::fractionOfTranslation(600, 300), 1);
  EXPECT_EQ(T::fractionOfTranslation(0, 0), 0);
}

}  // namespace
