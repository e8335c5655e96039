/*
 * Drives the cart screen from loading through selection, swiping and removal, then checks its
 * layout, toolbar and cover view on their own. Most screen tests set the cart on a publisher
 * server, open the screen and wait for the load before reading rows, selection and total. Tests
 * that need to hold back replies or supply long lists install a cart service instead, which is
 * static and so is cleared after each test. Time comes from a manual clock, so delayed work and
 * animations need settling before their results are read.
 */
#include "commerce/cart/LXStoreCartViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "commerce/LXCommerceNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "tests/commerce/CommerceTestSession.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKThemeStyle.h"

namespace {

// The totals below follow from the sample prices: kPromoted counts 9.90 and kPlain 5.00, so both
// together make 14.90.
constexpr uint64_t kPromoted = 9701, kPlain = 9702, kUnsalable = 9703, kStore = 3001;

// Keeps order and duplicates, so comparing the result checks the order of the rows as well as
// their contents.
std::vector<uint64_t> ids(const std::vector<Ref<LXStoreCartItem>>& items) {
  std::vector<uint64_t> out;
  for (const auto& item : items) out.push_back(item->publicationID());
  return out;
}

// Builds a line through the dictionary initialiser instead of setting fields. The price is in
// hundredths: 1990 is shown as 19.90. Lines are salable by default, so a fresh load selects them.
Ref<LXStoreCartItem> item(uint64_t id, const std::string& title, uint64_t price, bool salable = true,
                          const std::string& cover = "https://img.example.invalid/c.jpg") {
  return LXStoreCartItem::initWithDictionaryRepresentation(Value::dictionary({{"id", Value(static_cast<unsigned long long>(id))},
                                                                              {"title", title},
                                                                              {"author", "A"},
                                                                              {"price", Value(static_cast<unsigned long long>(price))},
                                                                              {"cover_url", cover},
                                                                              {"is_salable", salable}}));
}

// The screen as the window's root on a 4.7-inch phone, loading the cart of
// "reader" from the publisher server.
class LXStoreCartViewControllerTest : public ::testing::Test {
 protected:
  // The shop starts first because the session handed to the app context comes from it. The final
  // pump drains work queued by the setup, so that a test starts with an idle main queue.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shop.start(0));
    LXAppContext::sharedContext()->setApiSession(shop.session);
    LXCommerceRegisterNeighbours();
    pumpMainUntilIdle();
  }
  // The cart service is static and would leak into the next test if it stayed set. The screen goes
  // before the session and the server do, and settling in between lets its remaining delayed work
  // run while both still exist.
  void TearDown() override {
    LXStoreCartViewController::setCartServiceForTesting(std::nullopt);
    LXSimpleProgressHUD::dismiss();
    window->setRootViewController(nullptr);
    screen.reset();
    settle();
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    shop.stop();
  }

  // Changes the server's cart only; an open screen sees it at its next load. The order of the
  // works is the order of the rows.
  void setCart(std::vector<uint64_t> works) {
    shop.server->withCatalogue([&](CatalogueRoutes& catalogue) {
      catalogue.fillSampleCart(CommerceTestSession::kReaderID);
      catalogue.setCart(CommerceTestSession::kReaderID, works);
      return 0;
    });
  }

  // Moves the clock by 2 seconds in four steps of 0.5. Pumping after each step lets work that came
  // due schedule more, which a later step can then reach.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      clock.advance(0.5);
      pumpMainUntilIdle();
    }
  }

  // Makes a new screen each time, so a second call within one test is again a first load, with no
  // list or selection carried over.
  void show() {
    screen = LXStoreCartViewController::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    waitForLoad();
  }
  // The load must already have been started, or the wait ends at once. Settling then finishes what
  // follows the reply, and the layout pass creates the cells that the tests look up.
  void waitForLoad() {
    ASSERT_TRUE(pumpMainUntil([&] { return !screen->isLoading(); }));
    settle();
    screen->collectionView()->layoutIfNeeded();
  }
  void reload() {
    screen->reloadDataShouldPreserveSelectedItems(true);
    waitForLoad();
  }

  // Sorted, so that expectations do not depend on the order in which the rows were selected.
  std::vector<int64_t> selectedRows() {
    std::vector<int64_t> rows;
    for (const NSIndexPath& path : screen->collectionView()->indexPathsForSelectedItems()) rows.push_back(path.item);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Changes the list's selection first and then calls the screen's delegate method itself, because
  // in UIKit a selection made in code does not notify the delegate. It does not ask
  // shouldSelectItemAtIndexPath, so the row passed should be a salable one.
  void toggle(int64_t row) {
    auto& list = *screen->collectionView();
    const NSIndexPath path = NSIndexPath::indexPathForItem(row, 0);
    const auto selected = list.indexPathsForSelectedItems();
    if (std::find(selected.begin(), selected.end(), path) != selected.end()) {
      list.deselectItemAtIndexPath(path, false);
      screen->didDeselectItemAtIndexPath(list, path);
    } else {
      list.selectItemAtIndexPath(path, false);
      screen->didSelectItemAtIndexPath(list, path);
    }
  }
  // Gives "nil" when the toolbar has no amount, which keeps that state apart from a total of
  // "0.00".
  std::string amountDue() {
    const auto& amount = screen->toolbar()->amountDue();
    return amount ? amount->stringWithFractionDigits(2) : "nil";
  }
  // The row has to be on screen, since the list keeps cells for its visible rows and not for the
  // whole cart.
  _LXStoreCartViewController_CollectionViewCell& cell(int64_t row) {
    screen->collectionView()->layoutIfNeeded();
    auto* found = dynamic_cast<_LXStoreCartViewController_CollectionViewCell*>(
        screen->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(row, 0)));
    if (!found) ADD_FAILURE() << "no cell at row " << row;
    return *found;
  }
  // A point inside the row, x from its leading edge, in the list's content.
  CGPoint pointInRow(int64_t row, double x) {
    const CGRect frame = cell(row).frame();
    return {x, CGRectGetMidY(frame)};
  }
  // Zero is at rest; a negative value means the row is moved left, uncovering its deletion button.
  double offset(int64_t row) { return cell(row).containerView()->transform().tx; }
  // Counts what the server has logged so far, including the load made by show(), so tests that
  // care about one step compare the counts before and after it.
  size_t requests(const std::string& method) {
    size_t count = 0;
    for (const auto& request : shop.server->requests())
      if (request.method == method && request.path == "/api/v2/wishlist") ++count;
    return count;
  }
  bool shows(const std::string& text) {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == text) return true;
    return false;
  }

  ScopedAppHome home;
  // Members are constructed in the order they are declared: the device profile and the manual
  // clock are in force before the window is created.
  ScopedDeviceProfile device{"iphone-4.7"};
  ScopedManualClock clock;
  CommerceTestSession shop;
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXStoreCartViewController> screen;
};

// SetUp has registered the commerce screens, so making the screen by its name must give the real
// class.
TEST_F(LXStoreCartViewControllerTest, TheRegisteredScreenReplacesThePlaceholder) {
  EXPECT_TRUE(std::dynamic_pointer_cast<LXStoreCartViewController>(lx_makeScreen("LXStoreCartViewController")));
}

TEST_F(LXStoreCartViewControllerTest, AFreshLoadSelectsTheSalableRowsAndTotalsTheirPrices) {
  setCart({kPromoted, kPlain, kUnsalable, 9704});
  show();
  // The line without "is_salable" is no line.
  ASSERT_TRUE(screen->cartItems());
  // Four works are in the server's cart, but three rows come out.
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{kPromoted, kPlain, kUnsalable}));
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{0, 1}));
  // The toolbar counts the rows that can be selected, so three rows with one unsalable give 2.
  // With both of those selected, the bar also shows its mark as complete.
  EXPECT_EQ(screen->toolbar()->numberOfItems(), 2u);
  EXPECT_EQ(screen->toolbar()->numberOfSelectedItems(), 2u);
  EXPECT_EQ(amountDue(), "14.90");
  EXPECT_FALSE(screen->showsActivityIndicatorView());
  EXPECT_TRUE(screen->emptyView()->isHidden());
  EXPECT_FALSE(screen->toolbar()->isHidden());
  EXPECT_EQ(screen->collectionView()->alpha(), 1);
  // The unsalable row has its badge and greyed title; it takes no selection.
  EXPECT_TRUE(cell(2).selectionIndicatorView()->isHidden());
  EXPECT_FALSE(cell(2).unavailableLabel()->isHidden());
  EXPECT_FALSE(screen->shouldSelectItemAtIndexPath(*screen->collectionView(), NSIndexPath::indexPathForItem(2, 0)));
  EXPECT_FALSE(screen->tapOpensWorksAtPoint(pointInRow(2, 200)));
  EXPECT_TRUE(screen->tapOpensWorksAtPoint(pointInRow(0, 200)));
}

// With no selectable row the item count is 0, and zero selected out of zero must disable the
// select-all mark rather than count as everything selected.
TEST_F(LXStoreCartViewControllerTest, OnlyUnsalableRowsSelectNothing) {
  setCart({kUnsalable});
  show();
  EXPECT_TRUE(selectedRows().empty());
  EXPECT_EQ(screen->toolbar()->numberOfItems(), 0u);
  EXPECT_EQ(screen->toolbar()->numberOfSelectedItems(), 0u);
  EXPECT_FALSE(screen->toolbar()->selectionIndicatorView()->isEnabled());
  EXPECT_FALSE(screen->shouldHighlightItemAtIndexPath(*screen->collectionView(), NSIndexPath::indexPathForItem(0, 0)));
  EXPECT_FALSE(screen->tapOpensWorksAtPoint(pointInRow(0, 200)));
}

TEST_F(LXStoreCartViewControllerTest, TheSelectAllMarkSelectsTheRestThenNothing) {
  setCart({kPromoted, kPlain, kStore});
  show();
  toggle(1);
  EXPECT_EQ(screen->toolbar()->numberOfSelectedItems(), 2u);
  // Two of three rows are selected, so the first click completes the selection. The second finds
  // all three selected and clears them.
  screen->didClickToolbarSelectionIndicator();
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{0, 1, 2}));
  screen->didClickToolbarSelectionIndicator();
  EXPECT_TRUE(selectedRows().empty());
  // Clearing the selection gives a real amount of zero, not a missing one, and disables the
  // confirmation.
  EXPECT_EQ(amountDue(), "0.00");
  EXPECT_FALSE(screen->toolbar()->confirmationButton()->isEnabled());
}

TEST_F(LXStoreCartViewControllerTest, ReloadsKeepTheSelectionOfWorksStillThere) {
  setCart({kPromoted, kPlain});
  show();
  toggle(1);
  // kPlain was unselected; kStore is new: neither is selected after the pull.
  setCart({kStore, kPlain, kPromoted});
  reload();
  // The selection follows the works and not the row number: kPromoted was selected at row 0 and is
  // now selected at row 2, leaving 9.90 due.
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{kStore, kPlain, kPromoted}));
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{2}));
  EXPECT_EQ(amountDue(), "9.90");
  // The first click selects all three rows and the second clears them. The reload must then keep
  // the empty selection, instead of selecting the salable rows as a fresh load does.
  screen->didClickToolbarSelectionIndicator();
  screen->didClickToolbarSelectionIndicator();
  reload();
  EXPECT_TRUE(selectedRows().empty());
}

TEST_F(LXStoreCartViewControllerTest, APurchaseReloadsTwicePerBoughtWorksKeepingTheSelection) {
  setCart({kPromoted, kPlain, kStore});
  show();
  toggle(2);
  // Taken after show(), so the screen's first load is not part of the difference.
  const size_t before = requests("GET");
  setCart({kPlain, kStore});
  // Two works with two notifications each make four reloads. 3002 is not in this cart, yet its
  // purchase reloads the list all the same.
  for (uint64_t bought : {kPromoted, uint64_t(3002)}) {
    const Value info = Value::dictionary({{"worksID", Value(static_cast<unsigned long long>(bought))}});
    NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidFlushWorksProfile, nullptr, info);
    NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPurchase, nullptr, info);
  }
  waitForLoad();
  EXPECT_EQ(requests("GET") - before, 4u);
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{kPlain, kStore}));
  // kPromoted has left the cart, so the still selected kPlain moves up to row 0. kStore was
  // unselected before the purchases and stays so.
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{0}));
}

TEST_F(LXStoreCartViewControllerTest, TheNewestLoadWinsWhateverOrderTheRepliesCome) {
  // Holds the completions back, letting the test answer the loads in an order of its choosing.
  std::vector<LXCommerceCartManager::LoadCompletion> pending;
  LXStoreCartViewController::setCartServiceForTesting(LXStoreCartViewController::CartService{
      [&](LXCommerceCartManager::LoadCompletion completion) { pending.push_back(std::move(completion)); }, nullptr});
  screen = LXStoreCartViewController::create();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // Putting the screen in the window starts exactly one load, so the two reloads below are
  // pending[1] and pending[2].
  ASSERT_EQ(pending.size(), 1u);
  pending[0](std::vector<Ref<LXStoreCartItem>>{item(1, "one", 100), item(2, "two", 200)}, std::nullopt);
  settle();
  screen->reloadDataShouldPreserveSelectedItems(true);
  screen->reloadDataShouldPreserveSelectedItems(true);
  ASSERT_EQ(pending.size(), 3u);
  // The newest load is answered first with one line. The older reply, arriving later with two,
  // must be dropped, or it would bring back a list that is already out of date.
  pending[2](std::vector<Ref<LXStoreCartItem>>{item(2, "two", 200)}, std::nullopt);
  pending[1](std::vector<Ref<LXStoreCartItem>>{item(1, "one", 100), item(2, "two", 200)}, std::nullopt);
  settle();
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{2}));
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{0}));
  EXPECT_FALSE(screen->isLoading());
}

TEST_F(LXStoreCartViewControllerTest, AFailedFirstLoadShowsTheErrorViewAndAFailedPullKeepsTheList) {
  // The fault's last field limits it to one request, which is why the retry below succeeds without
  // the fault being cleared.
  shop.server->addFault(ServerFault{"GET", ServerFault::requestPath("wishlist"), false, 500, "", 1});
  setCart({kPromoted, kPlain});
  show();
  EXPECT_TRUE(screen->showsErrorView());
  EXPECT_EQ(screen->collectionView()->alpha(), 0);
  screen->startLoadingAnimated(true);
  waitForLoad();
  EXPECT_FALSE(screen->showsErrorView());
  EXPECT_EQ(screen->cartItems()->size(), 2u);
  // The successful retry selected both rows, so this leaves row 1 alone. The failed pull must keep
  // exactly that selection along with the lines, and report itself in a message bar instead of the
  // error view.
  toggle(0);
  shop.server->addFault(ServerFault{"GET", ServerFault::requestPath("wishlist"), false, 500, "", 1});
  reload();
  EXPECT_TRUE(shows("The cart could not be loaded"));
  EXPECT_EQ(screen->cartItems()->size(), 2u);
  EXPECT_EQ(selectedRows(), (std::vector<int64_t>{1}));
  EXPECT_FALSE(screen->showsErrorView());
}

// A reload that fails over an empty cart, however it fails, shows the error
// and its retry, never "Your cart is empty"; the retry loads the cart.
TEST_F(LXStoreCartViewControllerTest, AFailedReloadOfAnEmptyCartShowsTheErrorNeverTheEmptyCart) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  } cases[] = {
      {"a server error", 500, ""},
      {"an HTML page", 502, "<html><body>Bad gateway</body></html>"},
      {"a reply of another shape", 200, R"({"not": "a list"})"},
  };
  // The last case answers 200 with valid JSON that is no list: a good status alone must not make
  // it count as an empty cart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCart({});
    show();
    ASSERT_TRUE(screen->cartItems() && screen->cartItems()->empty());
    ASSERT_FALSE(screen->emptyView()->isHidden());
    shop.server->addFault(ServerFault{"GET", ServerFault::requestPath("wishlist"), false, c.status, c.body, 1});
    // The server now holds two lines while the reload fails, so calling the cart empty would be
    // false. The retry must bring both.
    setCart({kPromoted, kPlain});
    reload();
    EXPECT_TRUE(screen->showsErrorView());
    EXPECT_EQ(screen->emptyView()->alpha(), 0) << "no \"Your cart is empty\" for a cart that did not come";
    screen->startLoadingAnimated(true);
    waitForLoad();
    EXPECT_FALSE(screen->showsErrorView());
    EXPECT_EQ(screen->cartItems()->size(), 2u);
    EXPECT_TRUE(screen->emptyView()->isHidden());
    // Leaves no fault behind for the show() that begins the next case.
    shop.server->clearFaults();
  }
}

// How the cart fails to come, a test each: each opens the screen afresh.
class LXStoreCartFailedLoadTest : public LXStoreCartViewControllerTest,
                                  public ::testing::WithParamInterface<FailedReply> {};

// A cart that fails to come, however it fails, shows the error and its retry,
// never "Your cart is empty" over the lines the server holds; the retry, once
// the server is well again, brings them.
TEST_P(LXStoreCartFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyCart) {
  setCart({kPromoted, kPlain, kStore});
  // Some cases first load the cart successfully and close that screen, so that the failure meets a
  // newly opened screen after an earlier good reply. The fault is added afterwards, otherwise the
  // first load would use it up.
  if (GetParam().afterAGoodReply) {
    show();
    ASSERT_EQ(screen->cartItems()->size(), 3u);
    window->setRootViewController(nullptr);
    screen.reset();
    settle();
  }
  shop.server->addFault(
      ServerFault{"GET", ServerFault::requestPath("wishlist"), false, GetParam().status, GetParam().body, 1});
  show();
  EXPECT_TRUE(screen->showsErrorView());
  EXPECT_EQ(screen->emptyView()->alpha(), 0) << "no \"Your cart is empty\" for a cart that did not come";
  ASSERT_TRUE(screen->errorView());
  // Goes through the button the user would press, which checks that the error view is connected to
  // the reload.
  screen->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  waitForLoad();
  EXPECT_FALSE(screen->showsErrorView());
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{kPromoted, kPlain, kStore}));
}

// This suite varies the reply as a whole; the next starts from one well-formed cart line and
// covers rows that cannot be read. Both run the same test body.
INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXStoreCartFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({{"a reply of another shape", 200, R"({"not": "a list"})"}})),
                         failedReplyTestName);
INSTANTIATE_TEST_SUITE_P(UnreadableLines, LXStoreCartFailedLoadTest,
                         ::testing::ValuesIn(unreadableRows(Value::dictionary({
                             {"id", kPromoted},
                             {"title", "Works"},
                             {"author", "An author"},
                             {"price", 600},
                             {"cover_url", "https://img.example.invalid/c.jpg"},
                             {"is_salable", true},
                             {"promotion", Value::dictionary({{"price", 300}})},
                         }))),
                         failedReplyTestName);

TEST_F(LXStoreCartViewControllerTest, CheckoutTakesTheSelectedRowsTopToBottom) {
  setCart({kPromoted, kPlain, kStore});
  show();
  screen->didClickToolbarSelectionIndicator();
  ASSERT_TRUE(selectedRows().empty());
  // Row 2 is selected before row 0, yet the result must list kPromoted first: checkout goes by
  // position and not by the order of the taps.
  toggle(2);
  toggle(0);
  EXPECT_EQ(ids(screen->selectedCartItems()), (std::vector<uint64_t>{kPromoted, kStore}));
}

TEST_F(LXStoreCartViewControllerTest, TotalsAreExactDecimals) {
  std::vector<Ref<LXStoreCartItem>> lines;
  // One hundred lines of 19.90 must make 1990.00 exactly. 19.90 has no exact binary form, so a sum
  // in floating point could drift.
  for (uint64_t i = 1; i <= 100; ++i) lines.push_back(item(i, "t", 1990));
  LXStoreCartViewController::setCartServiceForTesting(LXStoreCartViewController::CartService{
      [&](LXCommerceCartManager::LoadCompletion completion) { completion(lines, std::nullopt); }, nullptr});
  show();
  EXPECT_EQ(screen->toolbar()->numberOfSelectedItems(), 100u);
  EXPECT_EQ(amountDue(), "1990.00");
}

TEST_F(LXStoreCartViewControllerTest, SwipeToUncoverTheDeletionButton) {
  setCart({kPromoted, kPlain});
  show();
  // The button's width of 68 points is the measure for the whole swipe: how far the row rests when
  // open, where the drag starts to resist and which way a release goes.
  const double w = cell(0).deletionButton()->bounds().size.width;
  ASSERT_EQ(w, 68);
  screen->panDidBegin(pointInRow(0, 200));
  EXPECT_FALSE(cell(0).deletionButton()->isHidden());
  screen->panDidChange(30);
  EXPECT_EQ(offset(0), 0) << "never right of rest";
  // The value is the distance from the start of the swipe, not a step since the last call. Here it
  // is -102: the 34 points beyond the button's width move the row by a third of that, 11.33, which
  // puts it at -79.33.
  screen->panDidChange(-1.5 * w);
  EXPECT_NEAR(offset(0), -w - w / 6, 1e-9);
  // Released at -27.2, less than half the button's width, the row slides back, hides its button
  // and is no longer the panning cell.
  screen->panDidChange(-0.4 * w);
  screen->panDidEnd();
  settle();
  EXPECT_EQ(offset(0), 0);
  EXPECT_TRUE(cell(0).deletionButton()->isHidden());
  EXPECT_FALSE(screen->panningCell());

  screen->panDidBegin(pointInRow(0, 200));
  // Released at -40.8, more than half the width, the row goes on to rest at -68 with its button
  // uncovered.
  screen->panDidChange(-0.6 * w);
  screen->panDidEnd();
  settle();
  EXPECT_NEAR(offset(0), -w, 1e-9);
  // A swipe on the open row goes on from where it stands.
  screen->panDidBegin(pointInRow(0, 200));
  // The open row starts from -68, so 10 points to the right bring it to -58. Starting from zero
  // would make the row jump.
  screen->panDidChange(10);
  EXPECT_NEAR(offset(0), -w + 10, 1e-9);
  screen->panDidEnd();
  settle();
  // Another row's swipe closes the first.
  screen->panDidBegin(pointInRow(1, 200));
  settle();
  EXPECT_EQ(offset(0), 0);
  EXPECT_TRUE(cell(0).deletionButton()->isHidden());
  // Opens the second row fully, so that the drag of the list below has an open row to close.
  screen->panDidChange(-w);
  screen->panDidEnd();
  settle();
  // Dragging the list closes it too.
  screen->scrollViewWillBeginDragging(*screen->collectionView());
  settle();
  EXPECT_EQ(offset(1), 0);
  EXPECT_FALSE(screen->panningCell());
}

TEST_F(LXStoreCartViewControllerTest, TapsLeftOfTheCoverToggleAndTheCoverOpensTheProfile) {
  setCart({kPromoted});
  show();
  const CGRect cover = cell(0).publicationCoverImageView()->frame();
  // The cover's leading edge divides the row: two points to its left a tap is left to the
  // selection, two points inside it opens the works.
  EXPECT_FALSE(screen->tapOpensWorksAtPoint(pointInRow(0, CGRectGetMinX(cover) - 2)));
  EXPECT_TRUE(screen->tapOpensWorksAtPoint(pointInRow(0, CGRectGetMinX(cover) + 2)));
  // The title is escaped for the query: the space becomes %20, "&" %26 and "#" %23. Left as they
  // are, the last two would end the title early.
  EXPECT_EQ(LXStoreCartViewController::profileURLForItem(*item(7, "A & B#1", 100)),
            "qor://p/profile?worksID=7&title=A%20%26%20B%231");
}

TEST_F(LXStoreCartViewControllerTest, DeletingARow) {
  setCart({kPromoted, kPlain});
  show();
  screen->panDidBegin(pointInRow(0, 200));
  // A drag of 100 is past the 68 points of the button, so releasing it leaves the row open.
  screen->panDidChange(-100);
  screen->panDidEnd();
  settle();
  // On the 375-point wide screen the uncovered button takes the last 68 points, from 307 on, so x
  // 340 falls on it.
  EXPECT_FALSE(screen->tapOpensWorksAtPoint(pointInRow(0, 340))) << "the uncovered button takes the tap";
  const size_t deletes = requests("DELETE");
  cell(0).deletionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // A second tap while the removal is in flight sends nothing more.
  cell(0).deletionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The line leaves the list when the removal is answered; the wait further down is for the reload
  // that follows.
  ASSERT_TRUE(pumpMainUntil([&] { return screen->cartItems()->size() == 1; }));
  EXPECT_EQ(requests("DELETE") - deletes, 1u);
  waitForLoad();
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{kPlain}));

  // A refused removal keeps the row open, with the manager's message.
  shop.server->addFault(ServerFault{"DELETE", ServerFault::requestPath("wishlist"), false, 400, R"({"type":"qor_biz_error","message":"no"})", 1});
  screen->panDidBegin(pointInRow(0, 200));
  screen->panDidChange(-100);
  screen->panDidEnd();
  settle();
  cell(0).deletionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return shows("The works could not be removed from the cart"); }));
  settle();
  // The refused line must stay in the list, and the row must stay open at -68 so that the removal
  // can be tried again.
  EXPECT_EQ(screen->cartItems()->size(), 1u);
  EXPECT_NEAR(offset(0), -68, 1e-9);

  // The last row goes, and the reload the removal brings shows the empty view.
  cell(0).deletionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->cartItems()->empty(); }));
  waitForLoad();
  EXPECT_FALSE(screen->emptyView()->isHidden());
  EXPECT_EQ(screen->emptyView()->alpha(), 1);
  EXPECT_TRUE(screen->toolbar()->isHidden());
}

TEST_F(LXStoreCartViewControllerTest, ARemovalAnsweredAfterTheListWasReplacedChangesNothing) {
  // Keeps the removal's completion, so the test can answer it after the list has been loaded
  // again.
  std::function<void(const std::optional<std::string>&)> removal;
  LXStoreCartViewController::setCartServiceForTesting(LXStoreCartViewController::CartService{
      [&](LXCommerceCartManager::LoadCompletion completion) {
        completion(std::vector<Ref<LXStoreCartItem>>{item(1, "one", 100), item(2, "two", 200)}, std::nullopt);
      },
      [&](uint64_t, std::function<void(const std::optional<std::string>&)> completion) { removal = std::move(completion); }});
  show();
  // Actions can be sent to the button directly, so the row need not be swiped open first.
  cell(0).deletionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(removal);
  reload();
  // Reports success for a removal begun on the previous list. The reload brought both lines, and
  // the late answer must not take one of them out of the newer list.
  removal(std::nullopt);
  settle();
  EXPECT_EQ(ids(*screen->cartItems()), (std::vector<uint64_t>{1, 2}));
}

TEST_F(LXStoreCartViewControllerTest, RowsShowTheirPricesAndTitlesAsText) {
  // Amounts group their digits as the English locale does.
  struct EnglishLocale {
    // Holds a copy, as the pointer from getenv may not outlive the setenv that follows. Empty
    // means the variable was unset, and the destructor then unsets it again.
    std::optional<std::string> saved;
    EnglishLocale() {
      if (const char* value = std::getenv("LC_ALL")) saved = value;
      setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    ~EnglishLocale() { saved ? setenv("LC_ALL", saved->c_str(), 1) : unsetenv("LC_ALL"); }
  } english;
  LXStoreCartViewController::setCartServiceForTesting(LXStoreCartViewController::CartService{
      [&](LXCommerceCartManager::LoadCompletion completion) {
        auto promoted = LXStoreCartItem::initWithDictionaryRepresentation(
            NSJSONSerialization::JSONObjectWithData(
                Data(R"({"id": 1, "title": "<b>bold</b>", "author": "A", "price": 1990, "promotion": {"price": 990},
                        "cover_url": "file:///etc/passwd", "is_salable": true})"))
                .value_or(Value()));
        completion(std::vector<Ref<LXStoreCartItem>>{promoted, item(2, std::string(5000, 'x') + "\u2028y", 1990),
                                                     item(3, "big", 123450)},
                   std::nullopt);
      },
      nullptr});
  show();
  // U+FFFC is the character that stands for an attachment in attributed text. A promoted line
  // shows the old price before it and the promotion's price after it; the others show a single
  // price after it.
  EXPECT_EQ(cell(0).priceLabel()->attributedText()->string(), "19.90 \uFFFC 9.90");
  EXPECT_EQ(cell(1).priceLabel()->attributedText()->string(), "\uFFFC 19.90");
  // 123450 hundredths are 1,234.50, with the comma that the English locale puts between thousands.
  EXPECT_EQ(cell(2).priceLabel()->attributedText()->string(), "\uFFFC 1,234.50");
  // Markup in a title is shown letter by letter and not interpreted.
  EXPECT_EQ(cell(0).titleLabel()->text(), "<b>bold</b>");
  // Row 1 has 5000 letters and a Unicode line separator in its title; neither may make the label
  // grow beyond one line.
  for (int64_t row : {0, 1}) {
    EXPECT_EQ(cell(row).titleLabel()->numberOfLines(), 1);
    EXPECT_LE(cell(row).titleLabel()->frame().size.height, 30);
  }
  // A file address is never read: the placeholder stays.
  settle();
  const Ref<UIImage>& shown = cell(0).publicationCoverImageView()->image();
  ASSERT_TRUE(shown);
  // A width of 50 identifies the placeholder image.
  EXPECT_EQ(shown->size().width, 50);
}

TEST_F(LXStoreCartViewControllerTest, ALongCartKeepsOnlyVisibleRowsAlive) {
  std::vector<Ref<LXStoreCartItem>> lines;
  for (uint64_t i = 1; i <= 10000; ++i) lines.push_back(item(i, "t", 100));
  LXStoreCartViewController::setCartServiceForTesting(LXStoreCartViewController::CartService{
      [&](LXCommerceCartManager::LoadCompletion completion) { completion(lines, std::nullopt); }, nullptr});
  show();
  EXPECT_LT(screen->collectionView()->visibleCells().size(), 20u);
  // Jumps 387500 points down, so the cell count is checked again deep in the list and not just at
  // its top.
  screen->collectionView()->setContentOffset({0, 5000 * 77.5});
  screen->collectionView()->layoutIfNeeded();
  EXPECT_LT(screen->collectionView()->visibleCells().size(), 20u);
  // The selection and the total cover all 10000 rows although fewer than 20 have cells, so neither
  // may be worked out from the cells. At 1.00 each the sum is 10000.00.
  EXPECT_EQ(screen->toolbar()->numberOfSelectedItems(), 10000u);
  EXPECT_EQ(amountDue(), "10000.00");
}

// The layout alone, on a 4-inch phone at 2x.
TEST(LXStoreCartLayoutTest, RowsAndSeparatorsStackAtThePixelPitch) {
  ScopedDeviceProfile device{"iphone-4"};
  // A minimal data source whose count can be changed, used later to empty the list.
  struct Source : UICollectionViewDataSource {
    int64_t count = 3;
    int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return count; }
    Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& list, NSIndexPath path) override {
      return list.dequeueReusableCellWithReuseIdentifier("cell", path);
    }
  };
  auto source = std::make_shared<Source>();
  auto layout = _LXStoreCartViewController_CollectionViewLayout::create();
  auto list = UICollectionView::create(CGRectMake(0, 0, 320, 400), layout);
  list->registerClass([] { return UICollectionViewCell::create(); }, "cell");
  list->setDataSource(source);
  list->layoutIfNeeded();
  // The layout is queried directly from here on, so it is prepared explicitly first.
  layout->prepareLayout();
  std::vector<double> cells, separators;
  for (const auto& attributes : layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 1000)))
    (attributes->representedElementCategory() == UICollectionElementCategoryCell ? cells : separators)
        .push_back(attributes->frame().origin.y);
  // A row is 75 points high and its separator one pixel, 0.5 points at 2x, giving a pitch of 75.5.
  // Row 2 starts at 151 and its separator at 226, so the content ends at 226.5: the last row has a
  // separator too.
  EXPECT_EQ(cells, (std::vector<double>{0, 75.5, 151}));
  EXPECT_EQ(separators, (std::vector<double>{75, 150.5, 226}));
  EXPECT_EQ(layout->collectionViewContentSize().height, 226.5);
  // The strip from 75.1 to 75.3 lies wholly within the first separator, between two rows, so
  // neither neighbouring cell may be returned.
  auto onlySeparator = layout->layoutAttributesForElementsInRect(CGRectMake(0, 75.1, 320, 0.2));
  ASSERT_EQ(onlySeparator.size(), 1u);
  EXPECT_EQ(onlySeparator[0]->representedElementCategory(), UICollectionElementCategoryDecorationView);
  // Index 5 is beyond the three rows, yet its position is still answered from the pitch: 377.5 for
  // the cell and 452.5 for its separator.
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(5, 0))->frame().origin.y, 5 * 75.5);
  EXPECT_EQ(layout->layoutAttributesForDecorationViewOfKind(_LXStoreCartViewController_CollectionViewLayout::kSeparatorKind,
                                                            NSIndexPath::indexPathForItem(5, 0))
                ->frame()
                .origin.y,
            5 * 75.5 + 75);
  source->count = 0;
  list->reloadData();
  list->layoutIfNeeded();
  layout->prepareLayout();
  EXPECT_TRUE(layout->layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 1000)).empty());
  // With no rows there is no separator left over, and the height is exactly zero.
  EXPECT_EQ(layout->collectionViewContentSize().height, 0);
}

TEST(LXStoreCartToolbarTest, AFreshBarIsDisabledAndTapsReachOnlyTheGrownMark) {
  ScopedDeviceProfile device{"iphone-4.7"};
  auto bar = _LXStoreCartViewController_Toolbar::create();
  bar->setFrame(CGRectMake(0, 0, 375, 47));
  bar->layoutIfNeeded();
  EXPECT_FALSE(bar->selectionIndicatorView()->isEnabled());
  EXPECT_FALSE(bar->selectionIndicatorView()->isSelected());
  EXPECT_FALSE(bar->confirmationButton()->isEnabled());
  EXPECT_TRUE(bar->numberOfSelectedItemsLabel()->isHidden());
  EXPECT_TRUE(bar->amountDueLabel()->isHidden());
  // The label is hidden but already holds a zero amount.
  EXPECT_NE(bar->amountDueLabel()->attributedText()->string().find(" 0.00"), std::string::npos);
  // With no items to select, a tap on the mark's side of the bar is refused.
  EXPECT_FALSE(bar->acceptsSelectionTapAtPoint({20, 23}));

  // The mark shows as selected when the selected count reaches the item count: 2 of 3 is not
  // enough, 3 of 3 is.
  bar->setNumberOfItems(3);
  bar->setNumberOfSelectedItems(2);
  EXPECT_FALSE(bar->selectionIndicatorView()->isSelected());
  bar->setNumberOfSelectedItems(3);
  EXPECT_TRUE(bar->selectionIndicatorView()->isSelected());
  const uint64_t updates = bar->numberOfUpdates();
  // 1250 with exponent -2 and 125 with exponent -1 are both 12.50. The second is no change, nor is
  // setting the count to 3 again, so the three calls make one update.
  bar->setAmountDue(NSDecimalNumber(1250, -2));
  bar->setAmountDue(NSDecimalNumber(125, -1));
  bar->setNumberOfSelectedItems(3);
  EXPECT_EQ(bar->numberOfUpdates(), updates + 1);
  EXPECT_NE(bar->amountDueLabel()->attributedText()->string().find(" 12.50"), std::string::npos);

  // Mark and label standing 24 points high: 44 high around their centre.
  bar->layoutIfNeeded();
  // Frames are set after the layout pass, so that it does not replace them. They run from y 11 to
  // 35 around 23, and a height of 44 reaches from 1 to 45: y 2 is accepted and y 0 is not. At x
  // 200 the tap is well past the label, which ends at 91.
  bar->selectionIndicatorView()->setFrame(CGRectMake(15, 11, 24, 24));
  bar->selectionIndicatorLabel()->setFrame(CGRectMake(51, 11, 40, 24));
  EXPECT_TRUE(bar->acceptsSelectionTapAtPoint({30, 11 - 9}));
  EXPECT_FALSE(bar->acceptsSelectionTapAtPoint({30, 11 - 11}));
  EXPECT_FALSE(bar->acceptsSelectionTapAtPoint({200, 23}));
}

TEST(LXStoreCartToolbarTest, TheDisabledConfirmationIsGreyInEitherTheme) {
  ScopedDeviceProfile device{"iphone-4.7"};
  auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  auto bar = _LXStoreCartViewController_Toolbar::create();
  window->addSubview(bar);
  // The disabled background's colour, read from its image.
  auto disabledGrey = [&] {
    // Without an image the helper records a failure and returns -1, which no real colour gives,
    // instead of reading a missing pixel.
    auto image = bar->confirmationButton()->backgroundImageForState(UIControlStateDisabled);
    EXPECT_TRUE(image && image->CGImage());
    if (!image || !image->CGImage()) return -1.0;
    // For a grey the red channel is enough; it is scaled from 0..1 to 0..255.
    return std::round(image->CGImage()->colorAt(0, 0).red * 255);
  };
  zk_setThemeStyle(*window, ZKThemeStyleLight);
  const double light = disabledGrey();
  EXPECT_NE(light, 34);
  // The theme is set on the window, and the bar inside it must follow by replacing its background
  // image. Going back to light must give the first value again, so nothing of the dark theme stays
  // behind.
  zk_setThemeStyle(*window, ZKThemeStyleDark);
  EXPECT_EQ(disabledGrey(), 34);
  zk_setThemeStyle(*window, ZKThemeStyleLight);
  EXPECT_EQ(disabledGrey(), light);
}

TEST(LXStoreCartCoverTest, TheShadowIsThreeDevicePixels) {
  // Three pixels are 3 divided by the screen's scale in points: 1 at 3x, 1.5 at 2x and 3 at 1x.
  const std::pair<const char*, double> cases[] = {{"iphone-5.5", 1}, {"iphone-4.7", 1.5}, {"ipad", 3}};
  for (const auto& [profile, radius] : cases) {
    // The profile has to be in force before the cover is created and laid out, since the radius
    // depends on the device's scale.
    ScopedDeviceProfile device{profile};
    auto cover = _LXStoreCartViewController_PublicationCoverImageView::create();
    cover->setFrame(CGRectMake(0, 0, 42, 63));
    cover->layoutIfNeeded();
    EXPECT_EQ(cover->layer()->shadowRadius(), radius) << profile;
    EXPECT_TRUE(cover->layer()->shouldRasterize());
  }
}

}  // namespace
