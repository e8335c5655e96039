/*
 * Presents the table of contents over a small in-memory book and checks what its rows show, which
 * one is selected and what a tap reports. Each test fills the publication first and then opens a
 * context and presents the list, mostly through one helper, because rows, page numbers and
 * selection are worked out from that data. A recording delegate supplies the current page and the
 * page numbers and keeps the locations it is handed. Time and the main queue are driven by hand,
 * so tests settle the screen before they look at it. A second fixture runs the same set-up under a
 * tablet profile.
 */
#include "reader/navigation/LXReaderTableOfContentsViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/reader/navigation/NavigationFixtures.h"
#include "ui/ZKKitInstall.h"
#include "ui/ZKViewAdditions.h"

namespace {

// The value of an item's chapter or block that points nowhere. It is not the marker of a failed
// result: an unresolved location holds NSNotFound in all five fields.
constexpr uint64_t kNone = UINT64_MAX;
constexpr LXReaderExternalLocation kUnresolved = {NSNotFound, NSNotFound, NSNotFound, NSNotFound, NSNotFound};

// A publication with the header's four texts and, when composite, a serial.
class TitledPublication : public ListPublication {
 public:
  bool composite = false;
  std::string title = "The Sample";
  std::optional<std::string> subtitle, author, translator;
  // The overrides read the fields at the time of the call, so a test can change them even after
  // the list is shown.
  bool isCompositePublication() override { return composite; }
  std::string publicationTitle() override { return title; }
  std::optional<std::string> publicationSubtitle() override { return subtitle; }
  std::optional<std::string> publicationAuthor() override { return author; }
  std::optional<std::string> publicationTranslator() override { return translator; }
};

// Plays the reader behind the list. With no current page set it answers that there is none, and
// the list then selects no row.
class RecordingContentsDelegate : public LXReaderTableOfContentsViewControllerDelegate {
 public:
  bool readerTableOfContentsViewControllerGetIndexOfCurrentPage(LXReaderTableOfContentsViewController&,
                                                                uint64_t* pageIndex, uint64_t* chapterIndex) override {
    // Both outputs are left untouched when there is no current page.
    if (!current) return false;
    *pageIndex = current->first;
    *chapterIndex = current->second;
    return true;
  }
  uint64_t readerTableOfContentsViewControllerPageNumberForExternalLocation(LXReaderTableOfContentsViewController&,
                                                                            const LXReaderExternalLocation& location) override {
    // Gives each chapter its own group of ten: chapter 1 answers 10 for its start and 11 for a
    // later block. These count from zero, so the rows read "11" and "12".
    return location.chapterIndex * 10 + (location.blockID > 1 ? 1 : 0);
  }
  void readerTableOfContentsViewControllerDidSelectExternalLocation(LXReaderTableOfContentsViewController&,
                                                                    const LXReaderExternalLocation& location) override {
    selected.push_back(location);
  }
  // The page index within its chapter comes first, then the chapter index.
  std::optional<std::pair<uint64_t, uint64_t>> current;
  std::vector<LXReaderExternalLocation> selected;
};

// The defaults for level and depth describe an entry of a flat book, the plainest row.
Ref<LXReaderQorTableOfContentsItem> entry(uint64_t chapterIndex, uint64_t blockID, std::string title,
                                          uint64_t level = 0, uint64_t depth = 0) {
  auto item = LXReaderQorTableOfContentsItem::init();
  item->setChapterIndex(chapterIndex);
  item->setBlockID(blockID);
  item->setTitle(std::move(title));
  item->setLevel(level);
  item->setMaximumLevel(depth);
  return item;
}

class LXReaderTableOfContentsViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    // The book and the fixture share one publication object, so a change through either name is
    // seen by the other. This has to come before any test fills in chapters through the book.
    book.publication = publication;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Takes the list down without animation and lets queued work finish while the window, clock
    // and book still exist.
    root->dismissViewControllerAnimated(false);
    settle();
  }
  // Chapter 0 a placeholder, 1 and 2 text (2 with a container of blocks 21 and 20).
  void useBook() {
    // The order decides the chapter index the entries use. The container lists block 21 before
    // block 20, so the first block by position is not the one with the smallest id.
    book.publication->chapters = {
        LXReaderQorChapter::publicationBeginnningPlaceholderChapter(), book.chapter(NavigationBook::paragraphs(30)),
        book.chapter(NavigationBook::paragraphs(2) + R"(, {"type": "container", "id": 7, "data": {"paragraphs": [
            {"type": "paragraph", "id": 21, "data": {"text": "a"}}, {"type": "paragraph", "id": 20, "data": {"text": "b"}}]}})")};
  }
  // The list over the book; nullptr when the book's pages were not counted in time.
  Ref<LXReaderTableOfContentsViewController> show(bool withDelegate = true) {
    // Opens a new context on every call, replacing the one held before. Chapters and entries must
    // be in place by now, and a test that changes the context itself has to present the list on
    // its own.
    context = book.open();
    if (!context) return nullptr;
    auto contents = LXReaderTableOfContentsViewController::initWithContext(context);
    // Set before presenting, so the delegate is there when the list first asks for the current
    // page and the page numbers.
    if (withDelegate) contents->setDelegate(delegate);
    root->presentViewController(contents, false);
    settle();
    return contents;
  }
  // Moves time on, runs the main queue and lays out the window. Layout can create cells, and cells
  // put off their rebuild to the main queue, so the queue is pumped once more; without that,
  // labels could be missing or old.
  void settle() {
    clock.advance(1);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
    pumpMainUntilIdle();
  }
  // Returns null for a row that has no cell on screen, so check the result before using it. The
  // table owns the cell; the pointer is for use right away, not across scrolling.
  static _LXReaderTableOfContentsItemCell* cellAt(LXReaderTableOfContentsViewController& contents, int64_t row) {
    return dynamic_cast<_LXReaderTableOfContentsItemCell*>(
        contents.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
  }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<TitledPublication> publication = std::make_shared<TitledPublication>();
  NavigationBook book;
  Ref<LXReaderContext> context;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<RecordingContentsDelegate> delegate = std::make_shared<RecordingContentsDelegate>();
  // Declared last because it takes the window and the clock, which must already exist.
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(LXReaderTableOfContentsViewControllerTest, EntriesResolveToReadingLocations) {
  useBook();
  // Becomes chapter 3, whose content cannot be parsed. It is kept out of the table below and used
  // only by the log check at the end.
  book.publication->chapters.push_back(book.chapter("{not json"));
  auto contents = show(false);
  ASSERT_TRUE(contents);
  // Block 0 stands for the start of a chapter and resolves to block 1. Container 7 resolves to
  // block 21, its first paragraph, and keeps 7 in the fourth field. An entry in a placeholder
  // chapter is a placeholder either way, but in a serial it still gets a location, while in a book
  // it gets none.
  struct Case {
    const char* entry;
    Ref<LXReaderQorTableOfContentsItem> item;
    bool composite;
    LXReaderExternalLocation location;
    bool placeholder;
  } cases[] = {
      {"a chapter of all ones", entry(kNone, 3, "x"), false, kUnresolved, true},
      {"a block of all ones", entry(1, kNone, "x"), false, kUnresolved, true},
      {"a book's placeholder chapter", entry(0, 3, "x"), false, kUnresolved, true},
      {"a serial's placeholder chapter", entry(0, 3, "x"), true, {0, 3, 0, 3, 0}, true},
      {"the start of a chapter", entry(1, 0, "x"), false, {1, 1, 0, 0, 0}, false},
      {"a paragraph", entry(1, 5, "x"), false, {1, 5, 0, 5, 0}, false},
      {"a container", entry(2, 7, "x"), false, {2, 21, 0, 7, 0}, false},
      {"an unknown block", entry(1, 99, "x"), false, kUnresolved, true},
      {"a chapter past the last", entry(9, 1, "x"), false, kUnresolved, true},
  };
  for (const Case& c : cases) {
    // Changed while the list is already up: the same entry in chapter 0 must resolve differently
    // from one case to the next.
    publication->composite = c.composite;
    // Starts from the opposite of the expected answer, so a call that never writes the flag fails.
    bool placeholder = !c.placeholder;
    EXPECT_EQ(contents->_externalLocationForItem(*c.item, &placeholder), c.location) << c.entry;
    EXPECT_EQ(placeholder, c.placeholder) << c.entry;
  }
  publication->composite = false;
  // Begins capturing only now, so warnings raised by the cases above are not counted with the
  // single one expected here.
  ReaderLogCapture log;
  EXPECT_EQ(contents->_externalLocationForItem(*entry(3, 0, "Broken")), kUnresolved);
  EXPECT_EQ(log.warnings().size(), 1u);
  EXPECT_TRUE(log.contains("Unrecognized table-of-contents item"));
}

TEST_F(LXReaderTableOfContentsViewControllerTest, BookRowsShowPageNumbersAndTheCurrentEntry) {
  useBook();
  book.publication->items = {entry(1, 0, "Opening"), entry(1, 10, "Middle"), entry(0, 1, "Missing"),
                             entry(2, 1, "Second")};
  // Page 0 of chapter 2, which the last entry covers, so row 3 is expected to be selected.
  delegate->current = {0, 2};
  auto contents = show();
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->tableView()->numberOfRowsInSection(0), 4);
  EXPECT_EQ(contents->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 47);
  // Below the 20 point status bar, with a margin of 15 at the left and above.
  EXPECT_EQ(contents->cancellationButton()->frame(), CGRectMake(15, 20 + 15, 37, 37));
  EXPECT_FALSE(contents->emptyTOCHintLabel());
  ASSERT_TRUE(cellAt(*contents, 0));
  EXPECT_EQ(cellAt(*contents, 0)->pageNumberLabel()->text(), "11");  // zero-based 10, shown one-based
  EXPECT_EQ(cellAt(*contents, 1)->pageNumberLabel()->text(), "12");
  // The entry points into the placeholder chapter of a plain book, so it has no page and shows the
  // placeholder text instead.
  EXPECT_FALSE(cellAt(*contents, 2)->pageNumberLabel());
  ASSERT_TRUE(cellAt(*contents, 2)->placeholderLabel());
  auto selected = contents->tableView()->indexPathForSelectedRow();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->row(), 3);
  // Exactly one flash, however many layout and queue passes the settling takes.
  EXPECT_EQ(contents->tableView()->scrollIndicatorFlashCount(), 1u);

  // A tap passes the location on, deselects, and leaves the screen up.
  delegate->selected.clear();
  UITableViewCell* missing = cellAt(*contents, 2);
  // Converts a point inside the row to window coordinates, which the touch driver works in.
  driver.tap(missing->convertPointToView({100, 20}, nullptr));
  settle();
  ASSERT_EQ(delegate->selected.size(), 1u);
  // A row without a page is still reported, with the unresolved location; telling the two apart is
  // left to the delegate.
  EXPECT_EQ(delegate->selected[0], kUnresolved);
  // The tap leaves nothing selected: neither the tapped row nor row 3, which marked the current
  // page.
  EXPECT_FALSE(contents->tableView()->indexPathForSelectedRow());
  EXPECT_EQ(root->presentedViewController(), contents);
}

TEST_F(LXReaderTableOfContentsViewControllerTest, TheCurrentEntryOfALongListIsShownInTheMiddle) {
  useBook();
  // One entry for each of the chapter's 30 paragraphs, so rows are spread over all its pages.
  for (int block = 1; block <= 30; ++block) book.publication->items.push_back(entry(1, block, "Part " + std::to_string(block)));
  // Opened once here to ask which entry covers the last page. The list then opens the same
  // unchanged book again, so the row found here holds there too.
  context = book.open();
  ASSERT_TRUE(context);
  // The entry covering the chapter's last page: far down the list.
  uint64_t lastPage = context->numberOfPagesInChapter(1) - 1;
  Ref<LXReaderQorTableOfContentsItem> covering = context->tableOfContentsItemForPageAtIndex(lastPage, 1);
  ASSERT_TRUE(covering);
  uint64_t row = context->indexOfTableOfContentsItem(*covering);
  // The row must lie well down the list; otherwise it would be visible without scrolling and the
  // test would show nothing.
  ASSERT_GT(row, 10u);
  delegate->current = {lastPage, 1};
  auto contents = show();
  ASSERT_TRUE(contents);
  auto selected = contents->tableView()->indexPathForSelectedRow();
  ASSERT_TRUE(selected);
  EXPECT_EQ(uint64_t(selected->row()), row);
  CGRect rect = contents->tableView()->rectForRowAtIndexPath(*selected);
  const Ref<UITableView>& table = contents->tableView();
  double visibleMiddle = table->contentOffset().y + table->bounds().size.height / 2;
  // A row close to the end cannot be centred, because scrolling stops at the largest offset. In
  // that case only the check that the list has scrolled at all applies.
  if (table->contentOffset().y < table->maximumContentOffset().y) {
    EXPECT_NEAR(CGRectGetMidY(rect), visibleMiddle, 1);
  }
  EXPECT_GT(table->contentOffset().y, 0);
}

TEST_F(LXReaderTableOfContentsViewControllerTest, AHundredThousandEntriesOpenAndScroll) {
  useBook();
  // The blocks repeat from 1 to 30 (entry 29 has block 30, entry 30 has block 1), so every entry
  // points at a real paragraph.
  for (int i = 0; i < 100000; ++i) book.publication->items.push_back(entry(1, 1 + i % 30, "Entry " + std::to_string(i)));
  auto contents = show();
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->tableView()->numberOfRowsInSection(0), 100000);
  // Jumps to where row 60000 would start at 47 points a row. Row 60002 lies just past that, so it
  // stays on screen even if something above the rows shifts them a little.
  contents->tableView()->setContentOffset({0, 47.0 * 60000});
  settle();
  EXPECT_TRUE(contents->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(60002, 0)));
}

TEST_F(LXReaderTableOfContentsViewControllerTest, PressingTheRowAboveTheSelectedOneKeepsTheSelectionOnTop) {
  useBook();
  book.publication->items = {entry(1, 0, "Opening"), entry(1, 10, "Middle"), entry(2, 1, "Second")};
  auto contents = show();
  ASSERT_TRUE(contents);
  const Ref<UITableView>& table = contents->tableView();
  // The delegate has no current page here, so the selection is made by hand, without scrolling.
  table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0), false, UITableViewScrollPositionNone);
  UITableViewCell* selected = cellAt(*contents, 1);
  ASSERT_TRUE(selected && selected->superview());
  // Puts the neighbouring cell in front on purpose. Highlighting it must bring the selected cell
  // back on top, and the last subview is the one drawn in front.
  zk_bringToFront(*cellAt(*contents, 0));
  contents->didHighlightRowAtIndexPath(*table, NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(selected->superview()->subviews().back().get(), selected);
}

TEST_F(LXReaderTableOfContentsViewControllerTest, WithoutADelegateNothingIsSelectedNorNumbered) {
  useBook();
  book.publication->items = {entry(1, 0, "Opening"), entry(2, 1, "Second")};
  auto contents = show(false);
  ASSERT_TRUE(contents);
  EXPECT_FALSE(contents->tableView()->indexPathForSelectedRow());
  // The entry resolves well enough, but the number itself comes from the delegate, so without one
  // the row has no label.
  EXPECT_FALSE(cellAt(*contents, 0)->pageNumberLabel());
  // Called directly, with nobody to report to: the list must take it and stay on screen.
  contents->didSelectRowAtIndexPath(*contents->tableView(), NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(root->presentedViewController(), contents);
}

// The book has chapters but no entries, so the hint takes the place of the rows, and there is
// nothing to select.
TEST_F(LXReaderTableOfContentsViewControllerTest, NoEntriesShowACentredHint) {
  useBook();
  auto contents = show();
  ASSERT_TRUE(contents);
  ASSERT_TRUE(contents->emptyTOCHintLabel());
  EXPECT_FALSE(contents->emptyTOCHintLabel()->text().empty());
  EXPECT_EQ(contents->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(contents->tableView()->indexPathForSelectedRow());
}

TEST_F(LXReaderTableOfContentsViewControllerTest, TheCloseButtonDismisses) {
  useBook();
  auto contents = show();
  ASSERT_TRUE(contents);
  // Fires the button's action without a touch; settling then lets the dismissal finish before the
  // check.
  contents->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXReaderTableOfContentsViewControllerTest, TheDarkThemeFollowsTheReader) {
  useBook();
  book.publication->items = {entry(1, 0, "Opening")};
  context = book.open();
  ASSERT_TRUE(context);
  // The theme is set before the controller is made, which is why this test does not use the
  // helper: that would open a new context and lose the setting.
  context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);
  auto contents = LXReaderTableOfContentsViewController::initWithContext(context);
  root->presentViewController(contents, false);
  settle();
  EXPECT_EQ(contents->themeStyle(), ZKThemeStyleDark);
  EXPECT_EQ(contents->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  ASSERT_TRUE(contents->view()->backgroundColor());
  // 0x2C is 44 of 255 in each channel, a dark neutral grey.
  EXPECT_EQ(contents->view()->backgroundColor()->CGColor(), UIColor::colorWithRed(0x2C / 255.0, 0x2C / 255.0, 0x2C / 255.0, 1)->CGColor());
  EXPECT_EQ(contents->tableView()->indicatorStyle(), UIScrollViewIndicatorStyleWhite);
}

TEST_F(LXReaderTableOfContentsViewControllerTest, SerialRowsShowDatesAndAbstractsAndGrowWithThem) {
  publication->composite = true;
  // Chapter 0 has text and chapter 1 is a placeholder, so the two rows cover both kinds of
  // episode.
  book.publication->chapters = {book.chapter(NavigationBook::paragraphs(3)),
                                LXReaderQorChapter::publicationEndingPlaceholderChapter()};
  auto first = entry(0, 0, "Episode one");
  first->setPublishTime(Date(1700000000));
  first->setAbstract("Boats come in at dawn and the gulls follow them along the harbour wall, loud and hungry, "
                     "while the ledgers wait on the desk for a hand nobody can read.");
  auto second = entry(1, 0, "Episode two");
  // Has an update time but no publish time; the date label is expected to show it all the same.
  second->setUpdateTime(Date(1710000000));
  book.publication->items = {first, second};
  auto contents = show();
  ASSERT_TRUE(contents);
  _LXReaderTableOfContentsItemCell* cell = cellAt(*contents, 0);
  ASSERT_TRUE(cell && cell->publishTimeLabel() && cell->abstractLabel());
  // The local day is the 14th or 15th depending on the time zone, so the search stops after the
  // day's first digit.
  EXPECT_NE(cell->publishTimeLabel()->text().find("2023-11-1"), std::string::npos);
  // A serial's row has no page number even though a delegate is there to give one.
  EXPECT_FALSE(cell->pageNumberLabel());
  _LXReaderTableOfContentsItemCell* placeholder = cellAt(*contents, 1);
  ASSERT_TRUE(placeholder->placeholderLabel());
  EXPECT_NE(placeholder->publishTimeLabel()->text().find("2024-03"), std::string::npos);
  double withAbstract = contents->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height;
  double without = contents->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height;
  // Both rows have a title and a date, so the extra height comes from the abstract.
  EXPECT_GT(withAbstract, without + 30);
  // The sum is 58, so even a serial's row without an abstract is taller than the 47 points of a
  // book's row.
  EXPECT_GT(without, 17 + 7 + 17 + 17);
}

}  // namespace

namespace {

// Runs every check under a tablet profile. The base class's members are built first, so this
// profile comes after the phone's and is in force before the set-up and the test body run; it is
// also the first to go.
class TableOfContentsOnIPadTest : public LXReaderTableOfContentsViewControllerTest {
 protected:
  ScopedDeviceProfile ipad{"ipad"};
};

TEST_F(TableOfContentsOnIPadTest, AFormSheetOfASerialShowsEveryTitle) {
  publication->composite = true;
  book.publication->chapters = {book.chapter(NavigationBook::paragraphs(3)), book.chapter(NavigationBook::paragraphs(3))};
  // Only the first episode has an abstract, so one row tests a title under pressure from a long
  // text and the other a title alone.
  auto first = entry(0, 0, "Episode one");
  first->setAbstract("Boats come in at dawn and the gulls follow them along the harbour wall, loud and hungry, "
                     "while the ledgers wait on the desk for a hand nobody can read, and the tide turns.");
  book.publication->items = {first, entry(1, 0, "Episode two")};
  auto contents = show();
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->modalPresentationStyle(), UIModalPresentationFormSheet);
  for (int64_t row = 0; row < 2; ++row) {
    _LXReaderTableOfContentsItemCell* cell = cellAt(*contents, row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), row == 0 ? "Episode one" : "Episode two");
    // A frame as high as the label's own size means that the title was not squeezed to make room
    // for the abstract.
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().size.height, cell->titleLabel()->intrinsicContentSize().height) << row;
    EXPECT_FALSE(cell->titleLabel()->isHidden()) << row;
    EXPECT_EQ(cell->titleLabel()->alpha(), 1) << row;
  }
}

// The first row also carries the list's extra top line: its abstract still
// gets the height it measures, so no line of it is cut.
TEST_F(TableOfContentsOnIPadTest, EveryRowOfASerialShowsItsWholeAbstract) {
  publication->composite = true;
  book.publication->chapters = {book.chapter(NavigationBook::paragraphs(3)), book.chapter(NavigationBook::paragraphs(3))};
  // Both rows carry the same text, so a difference between them can only come from their place in
  // the list.
  const std::string abstract =
      "Boats come in at first light and the gulls follow them along the harbour wall, while a ledger nobody can "
      "read waits on the harbour master's desk for the day's catch.";
  auto first = entry(0, 0, "Episode one"), second = entry(1, 0, "Episode two");
  first->setAbstract(abstract);
  second->setAbstract(abstract);
  first->setPublishTime(Date(1700000000));
  second->setPublishTime(Date(1710000000));
  book.publication->items = {first, second};
  auto contents = show();
  ASSERT_TRUE(contents);
  for (int64_t row = 0; row < 2; ++row) {
    _LXReaderTableOfContentsItemCell* cell = cellAt(*contents, row);
    ASSERT_TRUE(cell && cell->abstractLabel());
    const Ref<UILabel>& label = cell->abstractLabel();
    // The limit is 50, two and a half lines of about 20 points. It makes sure that the text really
    // wraps to a third line, the case in which a row measured too low would cut it.
    EXPECT_GT(label->intrinsicContentSize().height, 2.5 * 20) << "three lines";
    EXPECT_DOUBLE_EQ(label->frame().size.height, label->intrinsicContentSize().height) << row;
    // Its tablet margin of 17 below it stays inside the row.
    EXPECT_LE(CGRectGetMaxY(label->frame()) + 17, cell->contentView()->bounds().size.height) << row;
  }
}

}  // namespace
