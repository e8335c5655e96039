/*
 * Drives the purchased search screen and the batch download screen in a real window with a real
 * web page, while a fake library records each request and decides how it is answered. A test sets
 * the fake's count, page size, failures or hold, shows the screen, types or taps, then pumps the
 * main queue until the page or the native views reach the expected state. The second fixture
 * builds on the first and adds the navigation stack and the signed-in reader's shelf. Replies and
 * page changes arrive through the main queue, so a check that something did not happen comes after
 * the queue has run idle.
 */
#include "library/LXPurchasedSearchView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/LXPurchasedEditViewController.h"
#include "library/LXPurchasedSearchViewController.h"
#include "library/LXPurchasedViewController.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/data/SignedInFixture.h"
#include "tests/library/FakeLibrary.h"
#include "tests/support/LoadCap.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// The search screen in a window over the signed-in reader's works from a fake
// library, its page the built-in template in WebKit.
class LXPurchasedSearchViewTest : public SignedInTest {
 protected:
  // googletest runs this once per suite, before its first test. The derived batch suite inherits
  // it, so it runs again there and has to bear repetition.
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }
  // A fatal failure here keeps the test body from running, but TearDown still follows, which is
  // why TearDown allows for a view that was never made.
  void SetUp() override {
    SignedInTest::SetUp();
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under scripts/with-display";
    LXWebRegisterNeighbours();
  }
  void TearDown() override {
    // The keyboard is asked about through static calls and belongs to no fixture, so one left open
    // would still be up for the next test.
    if (auto responder = view ? view->toolbar()->searchBar() : nullptr) responder->resignFirstResponder();
    // The window lets go of the screen first, then the test drops its own references, all while
    // the signed-in state the screen works with still exists.
    window->setRootViewController(nullptr);
    screen.reset();
    view.reset();
    SignedInTest::TearDown();
  }

  // Puts the screen up and waits for its page, since scripts run through page() need a loaded
  // document. An ASSERT that fails in here returns from this helper only; the test that called it
  // goes on.
  void show() {
    screen = LXPurchasedSearchViewController::initWithNibName(library->requestsInterface());
    view = screen->purchasedSearchView();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpMainUntil([&] { return view->isWebViewLoaded(); }, kLoadCapSeconds));
  }
  // Calls the text handler directly, so a test can search without focus or an open keyboard.
  void type(const std::string& text) { view->textDidChange(*view->toolbar()->searchBar(), text); }
  std::string page(const std::string& script) { return evaluateInPage(*view->webView(), script); }
  // The page answers in strings, so the number is turned into text there and parsed back here;
  // stoul throws if the answer is no number.
  size_t cards() { return std::stoul(page("String(document.querySelectorAll('.owned').length)")); }

  // googletest makes a new fixture object for each test, so the request record starts afresh every
  // time.
  std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
  Ref<LXPurchasedSearchViewController> screen;
  Ref<LXPurchasedSearchView> view;
};

TEST_F(LXPurchasedSearchViewTest, OnlyTheLatestTextsRepliesReachThePageWhateverTheirOrder) {
  show();
  // While replies are held, the test chooses the order in which they arrive. The count differs
  // between the two texts so that the number of cards tells whose reply the page shows.
  library->hold = true;
  library->count = 2;
  type("a");
  library->count = 5;
  type("ab");
  // The second text is asked for at once, without waiting for the first text's reply.
  ASSERT_EQ(library->requests.size(), 2u);
  EXPECT_EQ(library->requests[0].word, "a");
  EXPECT_EQ(library->requests[1].word, "ab");
  EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
  // Delivers the reply to the second request while the first is still outstanding; that alone must
  // fill the page and stop the indicator.
  library->held[1]();
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 5; }, kLoadCapSeconds));
  EXPECT_FALSE(view->activityIndicatorView()->isAnimating());
  // The first text's reply, late, neither replaces nor extends the list.
  library->held[0]();
  // Gives the late reply every chance to reach the page before the count is checked; without this
  // the check could pass too early.
  pumpMainUntilIdle();
  EXPECT_EQ(cards(), 5u);
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 0);
  EXPECT_EQ(view->webView()->alpha(), 1);
}

TEST_F(LXPurchasedSearchViewTest, ClearingAsksNothingAndBlanksAreSearchedAsTyped) {
  show();
  library->count = 3;
  type("a");
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 3; }, kLoadCapSeconds));
  // Empty text is not a search: the request count stays at one, the cards go, the session is
  // dropped, and the hint stays hidden because nothing was looked for in vain.
  type("");
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 1u);
  EXPECT_EQ(cards(), 0u);
  EXPECT_FALSE(view->loadingSession());
  EXPECT_FALSE(view->activityIndicatorView()->isAnimating());
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 0);
  EXPECT_EQ(view->webView()->alpha(), 1);
  // Two spaces are not empty text, so they make a second request and arrive untrimmed.
  type("  ");
  ASSERT_EQ(library->requests.size(), 2u);
  EXPECT_EQ(library->requests[1].word, "  ");
}

TEST_F(LXPurchasedSearchViewTest, NoMatchShowsTheHintUntilTheNextKeystrokeAndAFailedFirstPageKeepsTheIndicator) {
  show();
  library->count = 0;
  type("zz");
  ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded() && view->emptyHintLabel()->alpha() == 1; }, kLoadCapSeconds));
  // Centred in the whole view, not below the toolbar.
  const CGRect hint = view->emptyHintLabel()->frame();
  // The window is 375 by 667, so the middle is at 187.5 and 333.5; the tolerance of one point
  // leaves room for rounding to whole points.
  EXPECT_NEAR(CGRectGetMidY(hint), 667.0 / 2, 1);
  EXPECT_NEAR(CGRectGetMidX(hint), 375.0 / 2, 1);
  // Makes the next request fail. The new text must take the old hint down even though no result
  // replaces it.
  library->failures = 1;
  type("zzz");
  pumpMainUntilIdle();
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 0);
  // With no list to show, the indicator goes on and the page stays hidden. The request count below
  // shows that nothing is retried by itself.
  EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
  EXPECT_EQ(view->webView()->alpha(), 0);
  EXPECT_EQ(library->requests.size(), 2u);
}

TEST_F(LXPurchasedSearchViewTest, PagesAfterTheFirstAreAppendedAndTheSearchKeyOnlyClosesTheKeyboard) {
  show();
  // Short pages keep the end row on screen for a finger.
  library->count = 3;
  library->pageSize = 2;
  type("w");
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 2; }, kLoadCapSeconds));
  // Three works in pages of two: the first page gives two cards, and this tap asks from offset 2
  // for the remaining one. With all three shown, the end row is gone.
  ASSERT_TRUE(tapElement(*view->webView(), "a.end"));
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(library->requests.back().start, 2u);
  EXPECT_EQ(library->requests.back().word, "w");
  EXPECT_EQ(page("String(document.querySelectorAll('a.end').length)"), "0");
  // The keyboard is opened and checked first, since otherwise finding it closed after the search
  // key would prove nothing.
  view->toolbar()->searchBar()->becomeFirstResponder();
  ASSERT_TRUE(UIKeyboard::isVisible());
  view->searchBarSearchButtonClicked(*view->toolbar()->searchBar());
  EXPECT_FALSE(UIKeyboard::isVisible());
  EXPECT_EQ(library->requests.size(), 2u);
  EXPECT_EQ(cards(), 3u);
}

TEST_F(LXPurchasedSearchViewTest, TheViewEndsAtTheKeyboardsTop) {
  show();
  view->toolbar()->searchBar()->becomeFirstResponder();
  pumpMainUntilIdle();
  EXPECT_EQ(UIKeyboard::frame().size.height, 216);
  EXPECT_EQ(screen->bottomLayoutConstraint()->constant(), -216);
  // The constraint's constant has changed, but the frame follows only at the next layout. The
  // view's bottom then stands at 667 - 216 = 451.
  window->layoutIfNeeded();
  EXPECT_EQ(CGRectGetMaxY(view->frame()), 667 - 216);
  view->toolbar()->searchBar()->resignFirstResponder();
  pumpMainUntilIdle();
  EXPECT_EQ(screen->bottomLayoutConstraint()->constant(), 0);
  // Another screen's field moves nothing here.
  auto elsewhere = UITextField::create(CGRect{0, 300, 200, 30});
  // The field goes into the window directly, outside the search screen's view, so the keyboard is
  // up while the screen's constraint must stay at 0.
  window->addSubview(elsewhere);
  elsewhere->becomeFirstResponder();
  pumpMainUntilIdle();
  ASSERT_TRUE(UIKeyboard::isVisible());
  EXPECT_EQ(screen->bottomLayoutConstraint()->constant(), 0);
  // TearDown closes the keyboard only for the search bar, so this field has to give it up here.
  elsewhere->resignFirstResponder();
  elsewhere->removeFromSuperview();
}

// The purchased screen's navigation asks the pushed or popped screen for its animation.
struct ScreenTransitions : UINavigationControllerDelegate {
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForOperation(UINavigationController& navigation,
                                                                             UINavigationControllerOperation operation,
                                                                             UIViewController& from,
                                                                             UIViewController& to) override {
    // A push asks the arriving screen and a pop the leaving one, so the same screen supplies the
    // animation both ways.
    auto* asked = operation == UINavigationControllerOperationPush ? &to : &from;
    // A screen that does not provide transitions fails the cast and gets null, which leaves the
    // transition to the navigation controller.
    if (auto* provider = dynamic_cast<LXNavigationTransitionProviding*>(asked))
      return provider->lx_navigationControllerAnimationController(navigation, operation, from, to);
    return nullptr;
  }
};

TEST_F(LXPurchasedSearchViewTest, ThePushTakesThePurchasedToolbarsStatusModeAndPlace) {
  auto purchased = LXPurchasedViewController::initWithNibName(library->requestsInterface());
  auto navigation = UINavigationController::createWithRootViewController(purchased);
  // This local keeps the delegate alive through both the push and the pop, whatever the navigation
  // controller holds itself.
  auto transitions = std::make_shared<ScreenTransitions>();
  navigation->setDelegate(transitions);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // Set before the search screen is made: the same mode must later turn up in that screen's
  // toolbar and as the body class of its page.
  purchased->purchasedView()->setMode(LXOwnedListViewModeList, false, true);
  ASSERT_EQ(purchased->toolbar()->status(), LXPurchasedToolbarStatusNormal);
  screen = LXPurchasedSearchViewController::initWithNibName(library->requestsInterface());
  view = screen->purchasedSearchView();
  EXPECT_FALSE(screen->lx_interactivePopGestureRecognizerShouldBegin());
  // The animated push counts as over only when the search screen is on top and the purchased view
  // has left the window; the wait below checks both, as being on top alone can be true while the
  // animation still runs.
  navigation->pushViewController(screen, true);
  // The keyboard opens as the push ends.
  ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == screen && !purchased->view()->window(); },
                            kLoadCapSeconds));
  EXPECT_TRUE(UIKeyboard::isVisible());
  EXPECT_EQ(view->toolbar()->status(), LXPurchasedToolbarStatusSearching);
  EXPECT_EQ(view->toolbar()->mode(), LXOwnedListViewModeList);
  // Equal frames mean that the toolbar appears to stay where it was across the push.
  EXPECT_EQ(view->toolbar()->frame(), purchased->toolbar()->frame());
  ASSERT_TRUE(pumpMainUntil([&] { return view->isWebViewLoaded(); }, kLoadCapSeconds));
  EXPECT_EQ(page("document.body.className"), "list-view");
  view->toolbar()->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == purchased && !screen->view()->window(); },
                            kLoadCapSeconds));
  EXPECT_FALSE(UIKeyboard::isVisible());
  EXPECT_EQ(purchased->toolbar()->status(), LXPurchasedToolbarStatusNormal);
}

// --- Batch download

class LXPurchasedEditViewTest : public LXPurchasedSearchViewTest {
 protected:
  // The progress HUD is reached through a static call and would outlive the fixture, so it goes
  // first. The base TearDown then finds no search view, which it allows for.
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    navigation.reset();
    edit.reset();
    LXPurchasedSearchViewTest::TearDown();
  }
  // Prepares a shelf entry in a given state. The state is set on the item that adding returns, and
  // updateItem then hands it back to the shelf.
  void put(uint64_t id, uint64_t state) {
    auto item = context->shelfManager()->addItemWithPublicationID(id);
    ASSERT_TRUE(item);
    item->setState(state);
    ASSERT_TRUE(context->shelfManager()->updateItem(item));
  }
  // The purchased screen with the batch screen pushed over it, its list shown.
  void pushEdit() {
    // The purchased screen lies underneath so that Cancel and a successful download have a screen
    // to pop to.
    purchased = LXPurchasedViewController::initWithNibName(library->requestsInterface());
    navigation = UINavigationController::createWithRootViewController(purchased);
    navigation->setDelegate(transitions);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    edit = LXPurchasedEditViewController::initWithNibName(library->requestsInterface());
    navigation->pushViewController(edit, true);
    ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == edit && !purchased->view()->window(); },
                              kLoadCapSeconds));
    // The page is asked for its cards only once it has loaded, which the order of the two
    // conditions ensures. A library with nothing to list never meets this wait, so a test has to
    // give it works first.
    ASSERT_TRUE(pumpMainUntil([&] { return edit->purchasedEditView()->isWebViewLoaded() && editCards() > 0; },
                              kLoadCapSeconds));
  }
  std::string editPage(const std::string& script) {
    return evaluateInPage(*edit->purchasedEditView()->webView(), script);
  }
  size_t editCards() { return std::stoul(editPage("String(document.querySelectorAll('.owned').length)")); }
  // Looks for an exact title among the one-shot alerts listed at this moment; an alert already
  // gone is not found.
  static bool shows(const std::string& text) {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == text) return true;
    return false;
  }

  std::shared_ptr<ScreenTransitions> transitions = std::make_shared<ScreenTransitions>();
  Ref<LXPurchasedViewController> purchased;
  Ref<UINavigationController> navigation;
  Ref<LXPurchasedEditViewController> edit;
};

TEST_F(LXPurchasedEditViewTest, TheListLeavesOutWhatIsOnItsWayAndThePageIsInSelectionModeBeforeItsList) {
  put(1, LXLocalShelfItemStateDownloaded);
  put(2, LXLocalShelfItemStatePending);
  put(3, LXLocalShelfItemStatePaused);
  library->count = 5;
  pushEdit();
  ASSERT_FALSE(library->requests.empty());
  // A copy, so that sorting the excluded ids leaves the fake's record alone.
  auto asked = library->requests.back();
  EXPECT_FALSE(asked.search);
  // The order of the ids is not part of what is tested, so they are sorted before comparing.
  std::sort(asked.excluded.begin(), asked.excluded.end());
  // Downloaded 1 and pending 2 are left out, while paused 3 is still offered, as it can be started
  // again.
  EXPECT_EQ(asked.excluded, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(edit->purchasedEditView()->toolbar()->status(), LXPurchasedToolbarStatusEditing);
  EXPECT_FALSE(edit->lx_interactivePopGestureRecognizerShouldBegin());
  // The view mode first, then selection mode, each once.
  EXPECT_EQ(editPage("document.body.className"), "detail-view editing");
  // Cancel leaves the shelf as it was.
  edit->purchasedEditView()->toolbar()->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == purchased; }, kLoadCapSeconds));
  EXPECT_EQ(context->shelfManager()->items().size(), 3u);
  EXPECT_FALSE(shows("Download started"));
}

TEST_F(LXPurchasedEditViewTest, ConfirmingTwoPutsThemOnTheShelfPopsAndSaysSo) {
  library->count = 3;
  pushEdit();
  ASSERT_TRUE(tapElement(*edit->purchasedEditView()->webView(), ".owned[data-id='1']"));
  ASSERT_TRUE(tapElement(*edit->purchasedEditView()->webView(), ".owned[data-id='3']"));
  // Waits until the page has counted both taps; confirming sooner could send a selection of one.
  ASSERT_TRUE(pumpMainUntil([&] { return editPage("document.getElementById('confirm').textContent") == "Download (2)"; },
                            kLoadCapSeconds));
  ASSERT_TRUE(tapElement(*edit->purchasedEditView()->webView(), "#confirm"));
  ASSERT_TRUE(pumpMainUntil([&] { return navigation->topViewController() == purchased; }, kLoadCapSeconds));
  auto shelf = context->shelfManager();
  ASSERT_TRUE(shelf->itemWithPublicationID(1));
  ASSERT_TRUE(shelf->itemWithPublicationID(3));
  // Works 2 was listed but not tapped, so its absence shows that only the selection is sent.
  EXPECT_FALSE(shelf->itemWithPublicationID(2));
  // Queued, or already on its way when the machine is quick.
  const auto state = shelf->itemWithPublicationID(1)->state();
  EXPECT_TRUE(state == LXLocalShelfItemStatePending || state == LXLocalShelfItemStateDownloading) << state;
  EXPECT_TRUE(shows("Download started"));
}

TEST_F(LXPurchasedEditViewTest, OnlyAStartedDownloadIsAnnouncedAndARefusedShelfKeepsTheScreen) {
  put(4, LXLocalShelfItemStateError);
  library->count = 5;
  pushEdit();
  // Hides the fixture's own view member, which stays null in these tests because show() is not
  // called.
  auto& view = *edit->purchasedEditView();
  // No usable id: nothing changes.
  view.pageDriver()->setWebViewLoaded(true);
  // Decoded, the ids are "x" and a space. Neither is a number, so the outcome must neither
  // announce a download nor pop the screen.
  edit->purchasedEditViewDidInitiateDownloading(view, view.pageDriver()->performDownloadAction(
                                                          "qor://purchased_view/download?worksID=x,%20"));
  pumpMainUntilIdle();
  EXPECT_EQ(navigation->topViewController(), edit);
  EXPECT_FALSE(shows("Download started"));
  // A failed save says so and keeps the selection on screen.
  edit->purchasedEditViewDidInitiateDownloading(view, {0, true});
  // The outcome given just above, nothing started and a failure, is written by hand, so no real
  // save has to go wrong.
  pumpMainUntilIdle();
  EXPECT_EQ(navigation->topViewController(), edit);
  EXPECT_TRUE(shows("The books could not be put on the shelf."));
  EXPECT_FALSE(shows("Download started"));
  // A failed entry is resumed, which counts as a start.
  const auto outcome = view.pageDriver()->performDownloadAction("qor://purchased_view/download?worksID=4");
  // Entry 4 was put on the shelf in the error state. Starting it again counts as one start and
  // moves it back to pending, without a second entry being needed.
  EXPECT_EQ(outcome.started, 1u);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(context->shelfManager()->itemWithPublicationID(4)->state(), LXLocalShelfItemStatePending);
}

TEST_F(LXPurchasedEditViewTest, AFailedFirstPageIsAskedAgainWhenTheScreenNextAppears) {
  library->failures = 1;
  edit = LXPurchasedEditViewController::initWithNibName(library->requestsInterface());
  // Making the screen asks for nothing; the first request comes only after it is put in the
  // window.
  EXPECT_TRUE(library->requests.empty());
  window->setRootViewController(edit);
  window->makeKeyAndVisible();
  ASSERT_TRUE(pumpMainUntil([&] { return shows("Network failure"); }, kLoadCapSeconds));
  EXPECT_TRUE(edit->purchasedEditView()->activityIndicatorView()->isAnimating());
  // Called by hand to stand for a later appearance. The single failure is used up, so this second
  // request succeeds.
  edit->viewWillAppear(false);
  ASSERT_TRUE(pumpMainUntil([&] { return edit->purchasedEditView()->isLoaded(); }, kLoadCapSeconds));
  EXPECT_EQ(library->requests.size(), 2u);
  // With the list loaded, another appearance asks for nothing and the count stays at two.
  edit->viewWillAppear(false);
  EXPECT_EQ(library->requests.size(), 2u);
}

}  // namespace
