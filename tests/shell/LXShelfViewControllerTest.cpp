/*
 * Runs the shelf screen inside the whole shell: a user signs in, the root controller opens the
 * shelf tab, and books go in through the user's shelf manager. Tests then tap, hold, type or press
 * firmly at window points taken from the cells. Outcomes are read from several sides: the titles
 * on screen, the stored items, the screens a recording router hands out, the files of the works,
 * the log and a loopback server's requests. Time moves by advance() and queued work by settle() or
 * pumpMainUntil(), so a check placed before them may see the earlier state. Derived fixtures add
 * slow searches, works directories, an unserving server, failing storage and force touch.
 */
#include "shell/shelf/LXShelfViewController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>

#include "app/LXScreenTracking.h"
#include "data/LXLocalUserRuntime.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UITouchDriver.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "shell/shelf/LXShelfItemPreviewingViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FaultySQLiteStorage.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "platform/uikit/UIAlertController.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

namespace fs = std::filesystem;

// No network, as the system reports it (a serial above the flags, so that it is news).
constexpr uint32_t kOfflineReachabilityFlags = 0x4 | (977u << 20);

// Stands for the screens the routes make: it keeps the works it was made for.
class RoutedScreen : public UIViewController {
 public:
  RoutedScreen(std::string route, Value works) : route(std::move(route)), works(std::move(works)) {}
  std::string route;
  Value works;
};

// A router that answers "/reader/" and "/profile/" (unless told not to) and
// records every request.
class ShelfRecordingRouter : public LXRouter {
 public:
  Ref<UIViewController> matchURL(std::string_view url, const Value& params, uint64_t*) override {
    // Recorded before any decision, so a request that gets no screen is listed too.
    requests.emplace_back(url);
    if (url == "/reader/" && !answersReader) return nullptr;
    if (url != "/reader/" && url != "/profile/") return nullptr;
    // A request without a dictionary or without a worksID still gets its screen, which then
    // carries an empty value.
    const Value* works = params.isDictionary() ? params.find("worksID") : nullptr;
    return std::make_shared<RoutedScreen>(std::string(url), works ? *works : Value());
  }
  std::vector<std::string> requests;
  bool answersReader = true;
};

// Holds back the results of the searches for chosen patterns until released,
// so that a slow search can answer after a later one.
class SlowSearchShelf : public LXShelfViewController {
 public:
  SlowSearchShelf() : LXShelfViewController(Token()) {}
  std::set<std::string> slowPatterns;
  std::vector<std::function<void()>> heldBack;

 protected:
  void findItemsWithPattern(const std::string& pattern,
                            std::function<void(std::optional<LXLocalShelfManager::Items>)> completion) override {
    if (!slowPatterns.count(pattern)) return LXShelfViewController::findItemsWithPattern(pattern, std::move(completion));
    // The completion is copied, not moved, because the stored closure calls it later, when the
    // test releases it.
    LXShelfViewController::findItemsWithPattern(pattern, [this, completion](std::optional<LXLocalShelfManager::Items> items) {
      heldBack.push_back([completion, items] { completion(items); });
    });
  }
};

struct Book {
  uint64_t id;
  std::string title;
  // A book given without a state counts as downloaded, so a tap on it opens the reader.
  uint64_t state = LXLocalShelfItemStateDownloaded;
};

// Signs in, opens the shelf tab and offers helpers that act as a user would. The router and the
// shelf's maker are registered before the sign-in, so the shell finds them when it builds its
// screens. Much of what SetUp changes is reached through static calls, and TearDown has to undo
// it.
class ShelfScreenTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    LXLocalUserRuntime::registerWithAppContext();
    // Offline: the download manager leaves the states the screen saves alone.
    ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(kOfflineReachabilityFlags);
    LXNeighbours::registerClass(LXRouter::kClassName, [router = router] { return router; });
    // The maker reads slowSearch when it runs, so a derived fixture has to set the flag before it
    // calls this SetUp.
    LXNeighbours::registerClass("LXShelfViewController", [this]() -> Ref<NSObject> {
      if (slowSearch) return std::make_shared<SlowSearchShelf>();
      return LXShelfViewController::initWithNibName();
    });
    showShelf();
  }
  void TearDown() override {
    // Lifts the override that the preview fixture sets; for the other fixtures this changes
    // nothing.
    UITraitCollection::overrideForceTouchCapability(std::nullopt);
    // The fixture lets go of the screen before the shell around it is taken down.
    shelf.reset();
    ShellTest::TearDown();
    LXUserRuntime::registerMaker(nullptr);
    ZKNetworkReachability::sharedReachability()->_resetReachabilityFlags();
  }

  void showShelf() {
    signInAs(7);
    advance(0.5);
    root->openShelf();
    advance(0.5);
    shelf = std::dynamic_pointer_cast<LXShelfViewController>(root->shelfNavController()->topViewController());
    // A fatal failure here ends only this helper, but as it happens during SetUp, googletest then
    // skips the test body.
    ASSERT_NE(shelf, nullptr);
    window->layoutIfNeeded();
    settle();
  }

  // Asks the context anew on each call, so after another sign-in this is the new user's manager.
  Ref<LXLocalShelfManager> manager() const { return context->shelfManager(); }

  // Adds all the books in one call, then writes state and title through updateItem one by one.
  // Ends with a layout pass, so that the cells exist when a test looks for them.
  void addBooks(const std::vector<Book>& books) {
    std::vector<uint64_t> ids;
    for (const Book& book : books) ids.push_back(book.id);
    manager()->addItemsWithPublicationIDs(ids);
    for (const Book& book : books) {
      auto item = manager()->itemWithPublicationID(book.id);
      item->setState(book.state);
      item->setTitle(book.title);
      item->setDescriptiveIndexingText(book.title);
      manager()->updateItem(item);
    }
    settle();
    window->layoutIfNeeded();
  }

  UICollectionView& grid() const { return *shelf->collectionView(); }
  // The titles of the cells on screen, in grid order.
  std::vector<std::string> shownTitles() const {
    // The visible paths come in no promised order, so they are sorted before the titles are read.
    auto paths = grid().indexPathsForVisibleItems();
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> titles;
    for (const NSIndexPath& path : paths)
      titles.push_back(UIAccessibilityLabelOfView(*grid().cellForItemAtIndexPath(path)));
    return titles;
  }
  // For checks where the order on screen is not the point.
  std::vector<std::string> sorted(std::vector<std::string> titles) const {
    std::sort(titles.begin(), titles.end());
    return titles;
  }
  // The window point at the middle of the book's cover.
  CGPoint pointOfBook(const std::string& title) const {
    auto* cell = dynamic_cast<LXShelfItemCell*>(UIAccessibilityFindViewWithLabel(grid(), title));
    EXPECT_NE(cell, nullptr) << title;
    if (!cell) return {};
    const CGRect cover = cell->convertRectToView(cell->coverRect(), nullptr);
    return {CGRectGetMidX(cover), CGRectGetMidY(cover)};
  }
  void tapBook(const std::string& title) {
    touches.tap(pointOfBook(title));
    settle();
  }
  // Sends a real touch to the view's middle, so the view must be on screen and reachable there.
  void tapView(UIView& view) {
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    touches.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
    settle();
  }
  // Focuses the search field if needed and inserts one byte at a time, so the text has to be plain
  // ASCII. It adds to what the field holds, which is why tests clear the field between searches.
  // An empty text only focuses the field, which is enough to start searching.
  void type(const std::string& text) {
    auto field = shelf->toolbar()->searchBar()->searchField();
    if (!field->isFirstResponder()) field->becomeFirstResponder();
    for (char c : text) field->insertText(std::string(1, c));
    settle();
  }
  // The item is used without a check, so the book has to be on the shelf.
  uint64_t storedState(uint64_t id) { return manager()->itemWithPublicationID(id)->state(); }
  Ref<UIViewController> presented() const { return root->presentedViewController(); }

  Ref<ShelfRecordingRouter> router = std::make_shared<ShelfRecordingRouter>();
  bool slowSearch = false;
  Ref<LXShelfViewController> shelf;
  UITouchDriver touches{window, clock.clock()};
};

TEST_F(ShelfScreenTest, TheShelfTabShowsTheShelfNewestFirstWithOneLabelPerBook) {
  addBooks({{1, "Rivers"}, {2, "Tides"}});
  // Both books were added together, so Rivers gets a modification date of its own to settle which
  // is newer.
  auto item = manager()->itemWithPublicationID(1);
  item->setModificationDate(Date(2'000'000'000));
  manager()->updateItem(item);
  settle();
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Rivers", "Tides"}));
  EXPECT_TRUE(shelf->shelfEmptyHintView()->isHidden());
  EXPECT_EQ(shelf->alertBarTopBarView(), shelf->toolbar());
}

TEST_F(ShelfScreenTest, TheFirstRowStartsBelowTheToolbarAndScrollingToTopReturnsThere) {
  addBooks({{1, "Rivers"}});
  // The grid's bounds origin is its scroll offset. Taking it away turns the hairline's lower edge
  // into a distance from the top of the visible grid.
  const double covered = CGRectGetMaxY(shelf->toolbarBottomSeparatorView()->frame()) - grid().bounds().origin.y;
  EXPECT_DOUBLE_EQ(covered, 20 + 44 + 0.5) << "status bar, toolbar and hairline";
  // The first row keeps 20 points of air under the covered 64.5, which gives a top inset of 84.5.
  EXPECT_EQ(grid().contentInset(), (UIEdgeInsets{covered + 20, 19, 87, 19}));
  EXPECT_EQ(grid().scrollIndicatorInsets(), (UIEdgeInsets{covered, 0, 0, 0}));
  grid().setContentOffset({-19, 300});
  shelf->lx_scrollToTop();
  advance(0.5);
  // At the top, a scroll view rests at minus its insets: -19 across and -84.5 down.
  EXPECT_EQ(grid().contentOffset(), CGPointMake(-19, -(covered + 20)));
}

// Each row enters its mode from normal mode, because the end of the row before has left the tab
// and come back. In editing the bottom toolbar and the tab bar trade places, and the grid takes
// several selections.
TEST_F(ShelfScreenTest, ModesSetTheBarsTheTabBarAndTheSelection) {
  addBooks({{1, "Rivers"}});
  struct Row {
    const char* mode;
    std::function<void()> enter;
    LXShelfToolbarStatus status;
    double bottomAlpha, tabBarAlpha;
    bool multiple;
  };
  const Row rows[] = {
      {"normal", [] {}, LXShelfToolbarStatusNormal, 0, 1, false},
      {"editing", [this] { tapView(*shelf->toolbar()->modificationButton()); },
       LXShelfToolbarStatusEditing, 1, 0, true},
      {"searching", [this] { type(""); }, LXShelfToolbarStatusSearching, 0, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    row.enter();
    advance(0.5);
    EXPECT_EQ(shelf->toolbar()->status(), row.status);
    EXPECT_EQ(shelf->bottomToolbar()->alpha(), row.bottomAlpha);
    EXPECT_EQ(root->zk_tabBar()->alpha(), row.tabBarAlpha);
    EXPECT_EQ(grid().allowsMultipleSelection(), row.multiple);
    // Leaving the tab and coming back shows normal mode, whatever it was.
    root->openStore();
    advance(0.5);
    root->openShelf();
    advance(0.5);
    EXPECT_FALSE(shelf->_isEditing());
    EXPECT_FALSE(shelf->_isSearching());
    EXPECT_EQ(shelf->toolbar()->status(), LXShelfToolbarStatusNormal);
    EXPECT_EQ(shelf->bottomToolbar()->alpha(), 0);
    EXPECT_EQ(root->zk_tabBar()->alpha(), 1);
    EXPECT_FALSE(grid().allowsMultipleSelection());
  }
}

TEST_F(ShelfScreenTest, TapsActByState) {
  struct Row {
    uint64_t state;
    uint64_t savedState;
    bool opensReader;
  };
  // A tap on state 0 opens the reader and saves nothing new. States 1 and 2 are saved as 3, state
  // 3 goes back to 1, and state 7 stays. Each book's id is 100 plus its state, so the rows do not
  // touch each other.
  const Row rows[] = {{0, 0, true}, {1, 3, false}, {2, 3, false}, {3, 1, false}, {7, 7, false}};
  std::vector<Book> books;
  for (const Row& row : rows) books.push_back({100 + row.state, "State " + std::to_string(row.state), row.state});
  addBooks(books);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    router->requests.clear();
    tapBook("State " + std::to_string(row.state));
    advance(0.5);
    EXPECT_EQ(storedState(100 + row.state), row.savedState);
    // In normal mode a tap is an action, so no cell may stay selected afterwards.
    EXPECT_TRUE(grid().indexPathsForSelectedItems().empty());
    // The cast is null when nothing is presented and also when the presented screen did not come
    // from the router.
    auto reader = std::dynamic_pointer_cast<RoutedScreen>(presented());
    ASSERT_EQ(reader != nullptr, row.opensReader);
    if (!reader) continue;
    EXPECT_EQ(reader->route, "/reader/");
    // State 0 is the one row that opens the reader, hence the id 100.
    EXPECT_EQ(reader->works, Value(uint64_t(100)));
    // The reader has to go, or it would take the taps meant for the next book.
    root->dismissViewControllerAnimated(false);
    advance(0.5);
  }
}

TEST_F(ShelfScreenTest, ADownloadPausedByATapResumesOnTheNextAndTheCellFollows) {
  addBooks({{5, "Rivers", LXLocalShelfItemStateDownloading}});
  tapBook("Rivers");
  auto* cell = dynamic_cast<LXShelfItemCell*>(UIAccessibilityFindViewWithLabel(grid(), "Rivers"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->item()->state(), LXLocalShelfItemStatePaused);
  tapBook("Rivers");
  // Looked up again, because the update may have given the book another cell and the old pointer
  // says nothing about that.
  cell = dynamic_cast<LXShelfItemCell*>(UIAccessibilityFindViewWithLabel(grid(), "Rivers"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->item()->state(), LXLocalShelfItemStatePending);
  EXPECT_EQ(storedState(5), LXLocalShelfItemStatePending);
}

TEST_F(ShelfScreenTest, WithoutAReaderScreenNothingOpensAndTheMissIsLogged) {
  addBooks({{9, "Rivers"}});
  // Turned off before the tap; the router then gives null for the reader, and the screen must cope
  // without presenting anything.
  router->answersReader = false;
  ScopedLogCapture log;
  tapBook("Rivers");
  advance(0.5);
  EXPECT_EQ(presented(), nullptr);
  EXPECT_TRUE(log.contains("no reader screen for works 9")) << log.text();
}

TEST_F(ShelfScreenTest, SearchFiltersAndLeavingItShowsTheWholeShelf) {
  addBooks({{1, "Rivers"}, {2, "Tides"}, {3, "River Songs"}});
  const std::vector<std::string> all = {"River Songs", "Rivers", "Tides"};
  type("   ");
  ASSERT_TRUE(pumpMainUntil([&] { return shownTitles().size() == 3; }));
  EXPECT_EQ(sorted(shownTitles()), all) << "blanks show the whole shelf";
  EXPECT_TRUE(shelf->emptySearchingResultsHintLabel()->isHidden());

  // type() appends, so without this the next search would be for the blanks and "zzz" together.
  shelf->toolbar()->searchBar()->setText("");
  type("zzz");
  ASSERT_TRUE(pumpMainUntil([&] { return !shelf->emptySearchingResultsHintLabel()->isHidden(); }));
  EXPECT_TRUE(shownTitles().empty());
  EXPECT_FALSE(shelf->emptySearchingResultsHintLabel()->isHidden());
  // The shelf still holds books, so the hint for an empty shelf must not stand in for the one
  // about missing results.
  EXPECT_TRUE(shelf->shelfEmptyHintView()->isHidden());

  shelf->toolbar()->searchBar()->setText("");
  // Neither title contains "rivr" as it stands, but both hold its letters in this order: "Rivers"
  // has r, i, v and, after an e, r. "Tides" does not.
  type("rivr");
  ASSERT_TRUE(pumpMainUntil([&] { return shownTitles().size() == 2; }));
  EXPECT_EQ(sorted(shownTitles()), (std::vector<std::string>{"River Songs", "Rivers"}));

  // Cancelling ends the search, empties the field, drops the keyboard focus and brings the third
  // book back.
  tapView(*shelf->toolbar()->cancellationButton());
  advance(0.5);
  EXPECT_FALSE(shelf->_isSearching());
  EXPECT_EQ(shelf->toolbar()->searchBar()->text(), "");
  EXPECT_FALSE(shelf->toolbar()->searchBar()->isFirstResponder());
  EXPECT_EQ(sorted(shownTitles()), all);
  EXPECT_TRUE(shelf->emptySearchingResultsHintLabel()->isHidden());
}

TEST_F(ShelfScreenTest, AHundredThousandLetterSearchEndsWithNoMatch) {
  addBooks({{1, "Aaaa"}, {2, "Banana"}});
  type("a");
  // Both titles match one letter, so the later empty result is a real change.
  ASSERT_TRUE(pumpMainUntil([&] { return shownTitles().size() == 2; }));
  auto bar = shelf->toolbar()->searchBar();
  // "Aaaa" has four of the letter and "Banana" three, so no title can hold a hundred thousand.
  const std::string text(100'000, 'a');
  bar->setText(text);
  // The text is set in one piece and the delegate method is called by hand. type() would insert
  // the letters one at a time, with a change to handle for each.
  shelf->textDidChange(*bar, text);
  ASSERT_TRUE(pumpMainUntil([&] { return !shelf->emptySearchingResultsHintLabel()->isHidden(); }, 60));
  EXPECT_TRUE(shownTitles().empty());
  EXPECT_TRUE(shelf->_isSearching());
}

class ShelfSlowSearchTest : public ShelfScreenTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which makes the shelf and reads the flag while doing so.
    slowSearch = true;
    ShelfScreenTest::SetUp();
  }
};

TEST_F(ShelfSlowSearchTest, ALateAnswerToAnEarlierSearchDoesNotReplaceTheLatestResults) {
  auto* slow = dynamic_cast<SlowSearchShelf*>(shelf.get());
  ASSERT_NE(slow, nullptr);
  addBooks({{1, "Apples"}, {2, "Abbey"}, {3, "Tides"}});
  // Set before typing, since the pattern is looked up when its search starts.
  slow->slowPatterns = {"a"};
  type("a");
  type("b");
  // Waits for both: the answer for "ab" on screen and the earlier answer for "a" held back.
  pumpMainUntil([&] { return shownTitles().size() == 1 && slow->heldBack.size() == 1; });
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Abbey"}));
  // Now the older answer arrives last. Taken at face value, it would bring Apples back beside
  // Abbey.
  for (auto& release : slow->heldBack) release();
  settle();
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Abbey"}));
}

TEST_F(ShelfScreenTest, TheEmptyShelfShowsItsHintOnlyInNormalMode) {
  EXPECT_FALSE(shelf->shelfEmptyHintView()->isHidden());
  shelf->_setEditing(true);
  EXPECT_TRUE(shelf->shelfEmptyHintView()->isHidden());
  shelf->_setSearching(true);
  EXPECT_TRUE(shelf->shelfEmptyHintView()->isHidden());
  shelf->_setSearching(false);
  // Searching was entered from editing, yet leaving it shows the hint, which belongs to normal
  // mode. Searching thus replaces editing and does not return to it.
  EXPECT_FALSE(shelf->shelfEmptyHintView()->isHidden());
  tapView(*shelf->shelfEmptyHintView()->userCenterButton());
  advance(0.5);
  EXPECT_EQ(root->selectedViewController(), root->userCenterNavController());
}

TEST_F(ShelfScreenTest, ALongPressOnABookStartsEditingWithItSelected) {
  addBooks({{1, "Rivers"}, {2, "Tides"}});
  // Two books fill part of the first row, so a point near the bottom of the grid has no cell under
  // it.
  touches.hold({CGRectGetMidX(grid().bounds()), CGRectGetMaxY(grid().bounds()) - 10}, 1.0);
  settle();
  EXPECT_FALSE(shelf->_isEditing()) << "a press on empty space does nothing";
  touches.hold(pointOfBook("Tides"), 1.0);
  settle();
  EXPECT_TRUE(shelf->_isEditing());
  ASSERT_EQ(grid().indexPathsForSelectedItems().size(), 1u);
  // Checked by title, as a position alone would not tell which book was selected.
  EXPECT_EQ(UIAccessibilityLabelOfView(*grid().cellForItemAtIndexPath(grid().indexPathsForSelectedItems()[0])), "Tides");
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 1u);
}

TEST_F(ShelfScreenTest, ShelfChangesKeepOrClearTheSelection) {
  addBooks({{1, "Rivers"}, {2, "Tides"}, {3, "Apples"}});
  shelf->_setEditing(true);
  tapBook("Rivers");
  tapBook("Tides");
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 2u);
  tapBook("Tides");
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 1u) << "a second tap deselects";
  tapBook("Tides");

  auto item = manager()->itemWithPublicationID(3);
  item->setTitle("Apples, Revised");
  manager()->updateItem(item);
  settle();
  // Compared by title, since an update may move a book and change its index path.
  std::vector<std::string> selected;
  for (const NSIndexPath& path : grid().indexPathsForSelectedItems())
    selected.push_back(UIAccessibilityLabelOfView(*grid().cellForItemAtIndexPath(path)));
  EXPECT_EQ(sorted(selected), (std::vector<std::string>{"Rivers", "Tides"})) << "an update keeps the selection";
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 2u);

  addBooks({{4, "Winter"}});
  EXPECT_TRUE(grid().indexPathsForSelectedItems().empty()) << "an addition clears it";
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 0u);

  tapBook("Rivers");
  // The removed book was not selected, yet the selection of Rivers goes too: adding or removing
  // clears all of it, while editing goes on.
  manager()->removeItemWithPublicationID(4);
  settle();
  EXPECT_TRUE(grid().indexPathsForSelectedItems().empty()) << "a removal clears it";
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 0u);
  EXPECT_TRUE(shelf->_isEditing());
}

TEST_F(ShelfScreenTest, SelectAllTogglesBetweenAllAndNone) {
  addBooks({{1, "Rivers"}, {2, "Tides"}, {3, "Apples"}});
  shelf->_setEditing(true);
  // Starts from a partial selection. The first toggle completes it rather than clearing it, and
  // the second, with all three selected, clears it.
  tapBook("Tides");
  auto& toolbar = *shelf->bottomToolbar();
  shelf->shelfBottomToolbarDidToggleSelection(toolbar);
  EXPECT_EQ(grid().indexPathsForSelectedItems().size(), 3u);
  EXPECT_TRUE(toolbar.selectionIndicator()->isSelected());
  shelf->shelfBottomToolbarDidToggleSelection(toolbar);
  EXPECT_TRUE(grid().indexPathsForSelectedItems().empty());
  EXPECT_EQ(toolbar.numberOfSelectedItems(), 0u);
  EXPECT_FALSE(toolbar.deletionButton()->isEnabled());
}

TEST_F(ShelfScreenTest, RemovingWithNothingSelectedOnlyLeavesEditing) {
  addBooks({{1, "Rivers"}});
  shelf->_setEditing(true);
  // The button is disabled while nothing is selected, so the delegate method is called directly to
  // reach this case.
  shelf->shelfBottomToolbarDidClickDeletionButton(*shelf->bottomToolbar(), *shelf->bottomToolbar()->deletionButton());
  advance(0.5);
  EXPECT_FALSE(shelf->_isEditing());
  EXPECT_NE(manager()->itemWithPublicationID(1), nullptr);
}

class ShelfRemovalTest : public ShelfScreenTest {
 protected:
  // Creates the book's directory where the app expects it and puts a file inside, so that a
  // removal has something to delete. The file name is appended directly, so the path from the
  // router has to end with a slash. Needs a signed-in user, whose router it asks.
  std::string worksDirectory(uint64_t id) {
    std::string path = *context->fileManager()->router()->pathForWorksID(id);
    fs::create_directories(path);
    writeTextFile(path + "manifest", "{}");
    return path;
  }
};

TEST_F(ShelfRemovalTest, RemovalDeletesTheRowsAndDirectoriesOfExactlyTheSelectedBooks) {
  addBooks({{1, "Rivers"}, {2, "Tides"}, {3, "Apples"}});
  const std::string rivers = worksDirectory(1), tides = worksDirectory(2), apples = worksDirectory(3);
  shelf->_setEditing(true);
  tapBook("Rivers");
  tapBook("Apples");
  tapView(*shelf->bottomToolbar()->deletionButton());
  // The directories may go some time after the tap, so the test waits for both to vanish before it
  // looks at the rest.
  ASSERT_TRUE(pumpMainUntil([&] { return !fs::exists(rivers) && !fs::exists(apples); }));
  advance(0.5);
  // The file inside is checked too, since an emptied directory would still exist.
  EXPECT_TRUE(fs::exists(tides + "manifest"));
  EXPECT_EQ(manager()->itemWithPublicationID(1), nullptr);
  EXPECT_EQ(manager()->itemWithPublicationID(3), nullptr);
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Tides"}));
  EXPECT_FALSE(shelf->_isEditing());
}

// A server that answers every request 404, as for a works it does not serve.
class ShelfUnservedTest : public ShelfRemovalTest {
 protected:
  void SetUp() override {
    ShelfRemovalTest::SetUp();
    // The shelf is opened offline by the base and goes online here, so books added by the tests
    // are really asked for.
    ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(kOnlineReachabilityFlags);
  }
  std::string serverURL() const override { return server.baseURL(); }
  // Compares the end of the path, whatever prefix the server's address adds. The slash before the
  // number keeps 3001 from also counting a request for 13001.
  size_t manifestRequests(uint64_t id) const {
    const std::string tail = "/works/" + std::to_string(id) + "/manifest";
    size_t count = 0;
    for (const auto& request : server.requests())
      if (request.path.size() >= tail.size() && request.path.compare(request.path.size() - tail.size(), tail.size(), tail) == 0)
        ++count;
    return count;
  }
  UICollectionViewCell* onlyCell() const { return grid().cellForItemAtIndexPath({0, 0}); }
  // Null when nothing is presented or when the presented screen is no alert.
  Ref<UIAlertController> sheet() const { return std::dynamic_pointer_cast<UIAlertController>(presented()); }

  static constexpr uint32_t kOnlineReachabilityFlags = 0x2 | (978u << 20);
  LoopbackServer server;
};

TEST_F(ShelfUnservedTest, AFailedUntitledBookOffersRetryThatAsksAgainAndRemovalThatLeavesNoFiles) {
  const uint64_t id = 3001;
  manager()->addItemWithPublicationID(id);
  ASSERT_TRUE(pumpMainUntil([&] { return storedState(id) == LXLocalShelfItemStateError; }));
  const size_t asked = manifestRequests(id);
  ASSERT_GE(asked, 1u);
  // The failed download is given a directory by hand, so that cancelling can be seen to keep it
  // and removal to delete it.
  const std::string directory = worksDirectory(id);
  settle();
  window->layoutIfNeeded();
  ASSERT_NE(onlyCell(), nullptr);
  // The stored title stays empty; the name checked below is made up for display and not saved.
  EXPECT_TRUE(manager()->itemWithPublicationID(id)->title().value_or("").empty());
  // Named by the number it was added with, under its cover and in its sheet.
  auto* cell = dynamic_cast<LXShelfItemCell*>(onlyCell());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), "Book 3001");

  tapView(*onlyCell());
  Ref<UIAlertController> choices = sheet();
  ASSERT_NE(choices, nullptr);
  std::vector<std::string> titles;
  for (const auto& action : choices->actions()) titles.push_back(action->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"Try again", "Remove from the shelf", "Cancel"}));
  EXPECT_EQ(choices->title(), "This book could not be downloaded");
  EXPECT_EQ(choices->message(), "Book 3001");
  EXPECT_EQ(storedState(id), LXLocalShelfItemStateError);  // nothing happens before a choice

  ASSERT_TRUE(choices->selectActionWithTitle("Try again"));
  advance(0.5);  // the choice acts once the sheet is gone
  // The state was already failed before the retry, so it proves nothing alone. A higher request
  // count shows that the server was asked again, and the state that this attempt has ended as
  // well.
  ASSERT_TRUE(pumpMainUntil([&] { return manifestRequests(id) > asked && storedState(id) == LXLocalShelfItemStateError; }))
      << manifestRequests(id) << " " << storedState(id);
  advance(0.5);
  EXPECT_EQ(sheet(), nullptr);

  tapView(*onlyCell());
  choices = sheet();
  ASSERT_NE(choices, nullptr);
  ASSERT_TRUE(choices->selectActionWithTitle("Cancel"));
  advance(0.5);
  EXPECT_NE(manager()->itemWithPublicationID(id), nullptr);
  EXPECT_TRUE(fs::exists(directory));

  tapView(*onlyCell());
  choices = sheet();
  ASSERT_NE(choices, nullptr);
  ASSERT_TRUE(choices->selectActionWithTitle("Remove from the shelf"));
  advance(0.5);  // the choice acts once the sheet is gone
  ASSERT_TRUE(pumpMainUntil([&] { return !fs::exists(directory); }));
  advance(0.5);
  EXPECT_EQ(manager()->itemWithPublicationID(id), nullptr);
  EXPECT_TRUE(shownTitles().empty());
  EXPECT_EQ(grid().numberOfItemsInSection(0), 0);
}

// The same on a device whose storage takes no more writes.
class ShelfUnsavedRetryTest : public ShelfUnservedTest,
                              public ::testing::WithParamInterface<FaultySQLiteStorage::Fault> {
 protected:
  void SetUp() override {
    ShelfUnservedTest::SetUp();
    // The bar is shared through static calls, so one left by an earlier test is put away first.
    LXStorageFaultBar::dismiss();
  }
  void TearDown() override {
    // Writing is allowed again before the rest of the teardown, which may still need the database.
    storage.setFault(FaultySQLiteStorage::Fault::none);
    LXStorageFaultBar::dismiss();
    advance(0.5);
    ShelfUnservedTest::TearDown();
  }
  FaultySQLiteStorage storage;  // made before SetUp opens the user's database
};

TEST_P(ShelfUnsavedRetryTest, TryAgainThatCannotBeStoredLeavesTheBookFailedAndSaysWhy) {
  const FaultySQLiteStorage::Fault fault = GetParam();
  // The fault that refuses writes is reported as storage that is not writable; the full disk keeps
  // its own wording.
  const std::string cause = describeStorageFault(
      fault == FaultySQLiteStorage::Fault::diskFull ? StorageFault::diskFull : StorageFault::notWritable);
  const uint64_t id = 3001;
  manager()->addItemWithPublicationID(id);
  ASSERT_TRUE(pumpMainUntil([&] { return storedState(id) == LXLocalShelfItemStateError; }));
  settle();
  window->layoutIfNeeded();
  ASSERT_NE(onlyCell(), nullptr);
  // Counted before the fault is set, as the figure that must not rise.
  const size_t asked = manifestRequests(id);

  storage.setFault(fault);
  tapView(*onlyCell());
  Ref<UIAlertController> choices = sheet();
  ASSERT_NE(choices, nullptr);
  ASSERT_TRUE(choices->selectActionWithTitle("Try again"));
  const Ref<LXReaderAlertController>& bar = LXStorageFaultBar::controller();
  ASSERT_TRUE(pumpMainUntil([&] {
    // The bar comes in on the manual clock, so the wait has to move time itself.
    advance(0.1);
    return bar->isVisible() && bar->alertView()->window() == window.get();
  }));
  EXPECT_NE(bar->title().find(cause), std::string::npos) << bar->title();
  EXPECT_NE(bar->title().find("the download cannot be tried again"), std::string::npos) << bar->title();
  // The cover says what is stored: failed, not waiting.
  EXPECT_EQ(manager()->itemWithPublicationID(id)->state(), LXLocalShelfItemStateError);
  storage.setFault(FaultySQLiteStorage::Fault::none);
  // Read again with storage working, which shows that the retry was not kept somewhere to be saved
  // later.
  EXPECT_EQ(storedState(id), LXLocalShelfItemStateError);
  // Gives a retry that had started after all a second to reach the server before the requests are
  // counted.
  advance(1);
  EXPECT_EQ(manifestRequests(id), asked);
  EXPECT_TRUE(bar->isVisible()) << "the bar stays until dismissed";
}

INSTANTIATE_TEST_SUITE_P(Faults, ShelfUnsavedRetryTest,
                         ::testing::Values(FaultySQLiteStorage::Fault::diskFull, FaultySQLiteStorage::Fault::readOnly));

TEST_F(ShelfRemovalTest, ALinkInAWorksDirectoryLeavesItsTargetWhole) {
  addBooks({{1, "Rivers"}});
  const std::string rivers = worksDirectory(1);
  TempDir outside;
  writeTextFile(outside.file("keep"), "mine");
  // A link inside the directory being removed. Deleting must take the link itself and not follow
  // it into the other folder.
  fs::create_directory_symlink(outside.path(), rivers + "escape");
  shelf->_setEditing(true);
  tapBook("Rivers");
  tapView(*shelf->bottomToolbar()->deletionButton());
  ASSERT_TRUE(pumpMainUntil([&] { return !fs::exists(rivers); }));
  EXPECT_EQ(readTextFile(outside.file("keep")), "mine");
}

TEST_F(ShelfRemovalTest, AWorksDirectoryReachedThroughALinkOutOfTheHomeIsSkipped) {
  addBooks({{1, "Rivers"}, {2, "Tides"}});
  // The whole publications folder leads elsewhere: nothing there is the user's.
  const std::string publications = *context->fileManager()->router()->rootPathForWorks();
  // The folder has to go before a link can take its name, and its parent is created in case it is
  // not there.
  fs::remove_all(publications);
  TempDir outside;
  // Named as the app names the directory of book 1, so that following the link would find exactly
  // what it wants to delete.
  fs::create_directories(outside.path() + "/works_1");
  writeTextFile(outside.path() + "/works_1/keep", "mine");
  fs::create_directories(fs::path(publications).parent_path());
  fs::create_directory_symlink(outside.path(), publications);
  // Started before the removal, because the logged refusal is the signal the test waits for.
  ScopedLogCapture log;
  shelf->_setEditing(true);
  tapBook("Rivers");
  tapView(*shelf->bottomToolbar()->deletionButton());
  ASSERT_TRUE(pumpMainUntil([&] { return log.contains("not below the user's home"); }));
  EXPECT_EQ(readTextFile(outside.path() + "/works_1/keep"), "mine");
  // Removes the link and not its target, so the home is left without a way out of it.
  fs::remove(publications);
}

TEST_F(ShelfScreenTest, TenThousandBooksKeepOnlyTheVisibleCellsAndRemoveInOneNotification) {
  std::vector<uint64_t> ids(10'000);
  std::iota(ids.begin(), ids.end(), 1);
  manager()->addItemsWithPublicationIDs(ids);
  settle();
  window->layoutIfNeeded();
  ASSERT_EQ(grid().numberOfItemsInSection(0), 10'000);
  // Counts the cells on screen and those kept for reuse, so cells piling up out of sight would be
  // noticed too.
  auto liveCells = [&] { return grid().visibleCells().size() + grid().pooledViewCount(); };
  EXPECT_LT(liveCells(), 60u);
  // The furthest scroll position: the content's height less the visible height, plus the bottom
  // inset of 87. The last book must have a cell there.
  grid().setContentOffset({-19, grid().contentSize().height - grid().bounds().size.height + 87});
  window->layoutIfNeeded();
  EXPECT_NE(grid().cellForItemAtIndexPath({0, 9'999}), nullptr);
  EXPECT_LT(liveCells(), 60u);

  int removals = 0;
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>&) { ++removals; }, LXLocalShelfManagerDidRemoveItemsNotification);
  shelf->_setEditing(true);
  shelf->shelfBottomToolbarDidToggleSelection(*shelf->bottomToolbar());
  EXPECT_EQ(shelf->bottomToolbar()->numberOfSelectedItems(), 10'000u);
  shelf->shelfBottomToolbarDidClickDeletionButton(*shelf->bottomToolbar(), *shelf->bottomToolbar()->deletionButton());
  advance(0.5);
  // One notification covers all ten thousand books; one per book would make the screen handle each
  // removal alone.
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(grid().numberOfItemsInSection(0), 0);
  EXPECT_LT(liveCells(), 60u);
  EXPECT_FALSE(shelf->shelfEmptyHintView()->isHidden());
}

TEST_F(ShelfScreenTest, AnotherUserBringsTheirOwnShelf) {
  addBooks({{1, "Rivers"}});
  signInAs(8);
  advance(0.5);
  // manager() now gives user 8's manager, so the screen must have let go of the one it showed
  // before.
  EXPECT_EQ(shelf->localShelfManager(), manager());
  EXPECT_TRUE(shelf->_localShelfItems().empty());
}

// --- Firm presses -------------------------------------------------------------------------------

class ShelfPreviewTest : public ShelfScreenTest {
 protected:
  void SetUp() override {
    // Set before the base opens the shelf, so that the capability is there when the screen
    // registers for previews. The base TearDown lifts it.
    UITraitCollection::overrideForceTouchCapability(UIForceTouchCapabilityAvailable);
    ShelfScreenTest::SetUp();
  }
  UIPreviewingDriver press;
};

TEST_F(ShelfScreenTest, WithoutForceTouchThereIsNoPreview) {
  addBooks({{1, "Rivers"}});
  EXPECT_FALSE(shelf->lx_registerForPreviewing());
  UIPreviewingDriver press;
  EXPECT_EQ(press.peek(*window, pointOfBook("Rivers")), nullptr);
}

TEST_F(ShelfPreviewTest, APeekLiftsTheCoverOfADownloadedBookOnly) {
  addBooks({{1, "Rivers"}, {2, "Tides", LXLocalShelfItemStatePending}});
  auto* first = grid().cellForItemAtIndexPath({0, 0});
  auto* second = grid().cellForItemAtIndexPath({0, 1});
  // The middle of the gap between the two cells, at the height of a cover. Both cells are measured
  // by position, so it does not matter which book comes first.
  const CGPoint between = {(CGRectGetMaxX(first->convertRectToView(first->bounds(), nullptr)) +
                            CGRectGetMinX(second->convertRectToView(second->bounds(), nullptr))) / 2,
                           pointOfBook("Rivers").y};
  EXPECT_EQ(press.peek(*window, between), nullptr);
  EXPECT_EQ(press.peek(*window, pointOfBook("Tides")), nullptr);

  auto preview = std::dynamic_pointer_cast<LXShelfItemPreviewingViewController>(press.peek(*window, pointOfBook("Rivers")));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->item()->publicationID(), 1u);
  auto* cell = dynamic_cast<LXShelfItemCell*>(UIAccessibilityFindViewWithLabel(grid(), "Rivers"));
  // The lifted area is the cover alone, given in the coordinates of the shelf's view and not of
  // the window.
  EXPECT_EQ(press.context()->sourceRect(), cell->convertRectToView(cell->coverRect(), shelf->view().get()));
  EXPECT_EQ(press.actionTitles(), (std::vector<std::string>{"Show in Lumevo Store"}));
}

TEST_F(ShelfPreviewTest, APopOpensTheReaderAndTheActionPushesTheProfileBothWithTheReferrer) {
  addBooks({{1, "Rivers"}});
  ASSERT_NE(press.peek(*window, pointOfBook("Rivers")), nullptr);
  ASSERT_TRUE(press.pop());
  advance(0.5);
  auto reader = std::dynamic_pointer_cast<RoutedScreen>(presented());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->route, "/reader/");
  EXPECT_EQ(lx_trackingInfo(*reader).find("referrer")->string(), "Shelf_via_3D_Touch");
  // The reader has to be gone before the next press can reach the book.
  root->dismissViewControllerAnimated(false);
  advance(0.5);

  ASSERT_NE(press.peek(*window, pointOfBook("Rivers")), nullptr);
  ASSERT_TRUE(press.performAction("Show in Lumevo Store"));
  advance(0.5);
  // The profile is pushed onto the shelf's navigation stack, whereas the reader is presented over
  // the root.
  auto profile = std::dynamic_pointer_cast<RoutedScreen>(root->shelfNavController()->topViewController());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->route, "/profile/");
  EXPECT_EQ(profile->works, Value(uint64_t(1)));
  EXPECT_EQ(lx_trackingInfo(*profile).find("referrer")->string(), "Shelf_via_3D_Touch");
}

TEST_F(ShelfPreviewTest, APopAfterTheBookLeftTheDownloadedStateOpensNothing) {
  addBooks({{1, "Rivers"}});
  auto preview = std::dynamic_pointer_cast<LXShelfItemPreviewingViewController>(press.peek(*window, pointOfBook("Rivers")));
  ASSERT_NE(preview, nullptr);
  // The state changes between peek and pop, so the pop has to look at it again instead of relying
  // on the check made at the peek.
  preview->item()->setState(LXLocalShelfItemStatePending);
  manager()->updateItem(preview->item());
  settle();
  // The gesture itself still completes; what must not happen is the opening.
  ASSERT_TRUE(press.pop());
  advance(0.5);
  EXPECT_EQ(presented(), nullptr);
  // Checks the requests as well, since a reader that was asked for but not shown would pass the
  // check above.
  EXPECT_TRUE(std::find(router->requests.begin(), router->requests.end(), "/reader/") == router->requests.end());
}

}  // namespace
