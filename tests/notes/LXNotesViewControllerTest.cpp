// The notes screen over the sample book in a window, its lists from the
// user's real stores.
#include "notes/LXNotesViewController.h"

#include <gtest/gtest.h>

#include "app/LXNeighbours.h"
#include "app/LXRouter.h"
#include "notes/LXNoteSectionHeaderView.h"
#include "notes/LXNotesNeighbours.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/notes/NotesBookFixture.h"
#include "tests/support/ColorContrast.h"

namespace {

using namespace notes_test;

class NotesScreenTest : public NotesBookTest {
 protected:
  // The screen leaves the window and is released first, and then the queued work runs, while the
  // stores its lists read are still there. The base class takes those down last.
  void TearDown() override {
    window->setRootViewController(nullptr);
    screen.reset();
    pumpMainUntilIdle();
    NotesBookTest::TearDown();
  }

  // The parameters go in before the window takes the screen, so its view appears with the book,
  // tab and style they name. Calling this again replaces the screen, and pointers to the old one
  // should not be used after that.
  Ref<LXNotesViewController> open(const Value& params) {
    screen = LXNotesViewController::initWithNibName();
    screen->setParams(params);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return screen;
  }
  Ref<LXNotesViewController> openBook(Value::Dictionary extra = {}) {
    // Written last, so an entry of the same name in extra cannot take its place.
    extra["worksID"] = Value(kWorks);
    return open(Value(extra));
  }
  // Until the shown list published, then the table laid out.
  bool shown(LXNotesType type) {
    // Sections are null only until the first publication. For a list that has published before
    // this returns at once, so it cannot be used to wait for a reload.
    const bool done = pumpMainUntil([&] { return screen->managerOfType(type)->sections() != nullptr; }, 60);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
    return done;
  }
  void tap(int64_t segment) {
    // Setting the index in code sends no event in UIKit, so the action that a finger would cause
    // is sent by hand.
    screen->tabBar()->setSelectedSegmentIndex(segment);
    screen->tabBar()->sendActionsForControlEvents(UIControlEventValueChanged);
  }
  // Asks the screen as the table's data source, which gives the current number and not one the
  // table may have kept.
  int64_t sections() { return screen->numberOfSectionsInTableView(*screen->tableView()); }

  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<LXNotesViewController> screen;
};

TEST_F(NotesScreenTest, OpensOnTheStoredTabUnlessTheRouteNamesOne) {
  NSUserDefaults::standardUserDefaults()->setInteger(2, LXNotesViewController::kPersistentTypeKey);
  EXPECT_EQ(openBook()->type(), LXNotesTypeAnnotations);
  EXPECT_EQ(screen->tabBar()->selectedSegmentIndex(), 2);
  struct Case {
    Value type;
    LXNotesType shown;
  };
  // A type in the route always beats the stored tab, even when it is unusable: 5, "x" and -2 open
  // the bookmarks and not the stored annotations. Digits in a string count as a number, since a
  // route carries text.
  for (const Case& c : {Case{Value(5), LXNotesTypeBookmarks}, Case{Value("1"), LXNotesTypeUnderlines},
                        Case{Value("x"), LXNotesTypeBookmarks}, Case{Value(-2), LXNotesTypeBookmarks}}) {
    EXPECT_EQ(openBook({{"type", c.type}})->type(), c.shown);
  }
  // Only a tap on a tab is remembered.
  EXPECT_EQ(LXNotesViewController::_persistentType(), LXNotesTypeAnnotations);
  tap(1);
  EXPECT_EQ(LXNotesViewController::_persistentType(), LXNotesTypeUnderlines);
}

TEST_F(NotesScreenTest, AStoredTypeThatIsNotOneOfTheTabsReadsAsBookmarks) {
  // The stored value is read more strictly than the route: the string "2" is refused here although
  // the number 2 would name a tab.
  for (const Value& stored : {Value("x"), Value(7), Value(-1), Value("2")}) {
    NSUserDefaults::standardUserDefaults()->setObject(stored, LXNotesViewController::kPersistentTypeKey);
    EXPECT_EQ(LXNotesViewController::_persistentType(), LXNotesTypeBookmarks);
  }
}

TEST_F(NotesScreenTest, RouteNumbersAreWholeUnsignedNumbersOrNothing) {
  struct Case {
    Value value;
    std::optional<uint64_t> read;
  };
  // 18446744073709551615 is the largest 64-bit unsigned number and the next one no longer fits. As
  // a double that next number is exactly 2 to the power 64, so it has to be refused before
  // conversion: converting a double out of range to an integer is undefined in C++. Signs,
  // exponents, fractions and trailing letters are refused whole, not read up to the first bad
  // character.
  const Case cases[] = {
      {Value("12"), 12},     {Value(12), 12},        {Value("12abc"), std::nullopt}, {Value("-1"), std::nullopt},
      {Value("1e3"), std::nullopt}, {Value("18446744073709551616"), std::nullopt},
      {Value("18446744073709551615"), UINT64_MAX},  {Value(""), std::nullopt},  {Value("+3"), std::nullopt},
      {Value(-1), std::nullopt}, {Value(2.5), std::nullopt}, {Value(18446744073709551616.0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.isString() ? *c.value.stringIf() : std::to_string(c.value.asDouble()));
    EXPECT_EQ(lx_notesRouteUnsigned(&c.value), c.read);
  }
  open(Value::dictionary({{"worksID", Value("18446744073709551616")}}));
  // A number that cannot be read leaves 0 and not a cut-off value that might name another book.
  EXPECT_EQ(screen->worksID(), 0u);
}

TEST_F(NotesScreenTest, TheEmptyTextShowsOnlyOnceTheListPublished) {
  openBook();
  // Until the list has published nobody knows whether it is empty, so the text must not flash up
  // while it loads.
  EXPECT_TRUE(screen->emptyLabel()->isHidden());
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  EXPECT_EQ(sections(), 0);
  EXPECT_FALSE(screen->emptyLabel()->isHidden());
  EXPECT_EQ(screen->emptyLabel()->text(), "There are no bookmarks");
  // With no further page to fetch, the table must not offer to load one.
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
}

TEST_F(NotesScreenTest, ALoadedTabShowsAgainWithoutReadingTheStore) {
  addBookmarks(3);
  ASSERT_TRUE(annotations->createUnderlineWithPackageID(kChapterOne, 112, 0, 112, 5));
  openBook();
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  auto published = screen->managerOfType(LXNotesTypeBookmarks)->sections();
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
  tap(1);
  ASSERT_TRUE(shown(LXNotesTypeUnderlines));
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
  tap(0);
  pumpMainUntilIdle();
  // The same pointer as before the visit to the other tab: a reload would have published a new
  // list.
  EXPECT_EQ(screen->managerOfType(LXNotesTypeBookmarks)->sections(), published);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
  auto* header = dynamic_cast<LXNoteSectionHeaderView*>(screen->tableView()->headerViewForSection(0));
  // The cast gives null both when no header is shown and when it has another class, so this guards
  // the two reads below.
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleLabel()->text(), "Chapter One: The Harbour");
  EXPECT_EQ(header->frame().size.height, 45);
}

// Each tab's rows stand under their own chapters however often the tabs are
// visited: a header shown for one tab is never kept for the next.
TEST_F(NotesScreenTest, TabsVisitedTwiceKeepEachRowUnderItsOwnChapter) {
  addBookmarks(2, kChapterTwo, 200);
  ASSERT_TRUE(annotations->createUnderlineWithPackageID(kChapterOne, 112, 0, 112, 5));
  openBook();
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  tap(1);
  ASSERT_TRUE(shown(LXNotesTypeUnderlines));
  auto headerTitle = [&] {
    // Headers are made during layout, so one has to run before the table is asked. The text in
    // brackets lets a missing header fail as an ordinary mismatch instead of a null access.
    window->layoutIfNeeded();
    auto* header = dynamic_cast<LXNoteSectionHeaderView*>(screen->tableView()->headerViewForSection(0));
    return header ? header->titleLabel()->text() : std::string("(no header)");
  };
  // The second round matters most: by then both tabs have shown a header for section 0, and one
  // kept from the other tab would carry the wrong chapter.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    tap(0);
    pumpMainUntilIdle();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(headerTitle(), "第二章　园中");
    tap(1);
    pumpMainUntilIdle();
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(headerTitle(), "Chapter One: The Harbour");
  }
}

TEST_F(NotesScreenTest, PickingABookmarkGivesAPointAndAnAnnotationItsRecord) {
  addBookmarks(1);
  Ref<LXAnnotation> note = annotations->createNoteWithPackageID(kChapterOne, 111, 2, 111, 9, "Mine", 0);
  ASSERT_TRUE(note);
  openBook();
  std::vector<std::pair<LXReaderExternalLocation, Ref<LXAnnotation>>> picks;
  screen->setDidSelectExternalLocation(
      [&](const LXReaderExternalLocation& location, const Ref<LXAnnotation>& annotation) {
        picks.emplace_back(location, annotation);
      });
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
  // Rows beyond the list do nothing.
  screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(5, 0));
  // indexPathForRow takes the row first, so this is row 0 of section 9, while the call above asks
  // for row 5 of section 0.
  screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 9));
  ASSERT_EQ(picks.size(), 1u);
  // A bookmark is a point: start and end are both offset 0 in paragraph 111. No annotation comes
  // with it.
  EXPECT_EQ(picks[0].first, (LXReaderExternalLocation{1, 111, 0, 111, 0}));
  EXPECT_FALSE(picks[0].second);
  tap(2);
  ASSERT_TRUE(shown(LXNotesTypeAnnotations));
  screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[1].first, (LXReaderExternalLocation{1, 111, 2, 111, 9}));
  // Compared by pointer: the caller receives the very record that was created and not a copy of
  // it.
  EXPECT_EQ(picks[1].second, note);
}

TEST_F(NotesScreenTest, DeletingTheLastRowOfASectionRemovesTheSectionAfterTheReload) {
  addBookmarks(2, kChapterOne, 111);
  addBookmarks(1, kChapterTwo, 200);
  openBook();
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  ASSERT_EQ(sections(), 2);
  auto actions = screen->editActionsForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 1));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), "Delete");
  // Kept to recognise the reload by: the list has already published, so only a different pointer
  // shows that the deletion has come through.
  auto before = screen->managerOfType(LXNotesTypeBookmarks)->sections();
  screen->commitEditingStyle(*screen->tableView(), UITableViewCellEditingStyleDelete,
                             NSIndexPath::indexPathForRow(0, 1));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->managerOfType(LXNotesTypeBookmarks)->sections() != before; }, 60));
  pumpMainUntilIdle();
  EXPECT_EQ(sections(), 1);
  // The remaining section is the first chapter with its two rows, so the section of the deleted
  // row went and no other.
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
  // An index beyond the list deletes nothing.
  before = screen->managerOfType(LXNotesTypeBookmarks)->sections();
  screen->commitEditingStyle(*screen->tableView(), UITableViewCellEditingStyleDelete,
                             NSIndexPath::indexPathForRow(0, 7));
  pumpMainUntilIdle();
  // Had the call deleted anything, the reload would have put a new list here.
  EXPECT_EQ(screen->managerOfType(LXNotesTypeBookmarks)->sections(), before);
}

TEST_F(NotesScreenTest, DarkStyleTakesALightStatusBarAndTheDarkViews) {
  addBookmarks(1);
  // Style 1 is the dark one; the last line opens the book without a style and expects the default
  // status bar again.
  openBook({{"style", Value(1)}});
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  ASSERT_TRUE(shown(LXNotesTypeBookmarks));
  auto cells = screen->tableView()->visibleCells();
  // Also makes sure that there is a cell to index in the next check.
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<LXDarkBookmarkCell>(cells[0]));
  EXPECT_TRUE(dynamic_cast<LXNoteSectionDarkHeaderView*>(screen->tableView()->headerViewForSection(0)));
  // The empty list's text reads at 4.5:1 on the dark table.
  EXPECT_GE(contrastRatio(screen->emptyLabel()->textColor()->CGColor(), screen->tableView()->backgroundColor()->CGColor()),
            4.5);
  EXPECT_EQ(openBook()->preferredStatusBarStyle(), UIStatusBarStyleDefault);
}

TEST_F(NotesScreenTest, AReusedCellNeverShowsTheOldRowsImage) {
  // Paragraph 113 is the harbour picture.
  addBookmarks(1, kChapterOne, 113);
  addBookmarks(1, kChapterOne, 111);
  auto manager = watched(LXBookmarkNoteManager::initWithWorksID(kWorks));
  manager->reload();
  ASSERT_TRUE(published(1));
  // Rows follow the book's order, so paragraph 113 is in row 1 although its bookmark was added
  // first.
  Ref<LXNoteItem> pictured = manager->itemAt(0, 1);
  Ref<LXNoteItem> plain = manager->itemAt(0, 0);
  ASSERT_TRUE(pictured && plain);
  ASSERT_FALSE(pictured->imageKey().empty());
  Ref<LXBaseNoteCell> cell = LXLightBookmarkCell::create();
  cell->setItem(pictured);
  // The image arrives some time after setItem. Waiting for it once proves that it can be loaded,
  // so its absence at the end is not just a failed load.
  ASSERT_TRUE(pumpMainUntil([&] { return cell->noteImageView()->image() != nullptr; }, 30));
  cell->prepareForReuse();
  // Starts the picture again and replaces the item before the main queue can run, so a result for
  // the old row may still be on its way.
  cell->setItem(pictured);
  cell->setItem(plain);
  // Gives a late image the chance to arrive; the cell has to ignore it because its item is now
  // another.
  pumpMainUntilIdle();
  EXPECT_FALSE(cell->noteImageView()->image());
}

TEST_F(NotesScreenTest, TheRouterMakesTheRegisteredScreen) {
  // The router can make the screen by its class name only after this registration.
  LXNotesRegisterNeighbours();
  auto made = LXNeighbours::make<LXNotesViewController>(LXNotesViewController::kClassName);
  ASSERT_TRUE(made);
  auto params = LXRouteQueryDictionary::create();
  // Both values are strings here, as they come from the query of a route, and worksID is still
  // read as the number 1.
  params->updateWithDictionary(Value::dictionary({{"worksID", Value("1")}, {"style", Value("1")}}));
  made->setParams(params);
  EXPECT_EQ(made->worksID(), 1u);
  // Code that knows only the LXNotesScreen interface has to be able to use what the router made.
  EXPECT_TRUE(dynamic_cast<LXNotesScreen*>(made.get()));
}

}  // namespace
