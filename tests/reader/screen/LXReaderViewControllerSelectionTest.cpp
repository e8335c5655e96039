// The reader screen's selection, its menu, footnote and image taps, over the
// sample book's first chapter and a chapter of links, with the stand-in menu,
// popover and loupe reading what the screen sets.
#include <gtest/gtest.h>

#include <memory>

#include "ReaderPageFixtures.h"
#include "ReaderScreenWaits.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/screen/LXReaderViewController.h"
#include "tests/reader/core/ChapterFixtures.h"

namespace {

// The screen's closers, open to the test.
class ClosingController : public LXReaderViewController {
 public:
  using LXReaderViewController::hideFootnotePopover;
  using LXReaderViewController::resetCurrentSelection;
};

// Chapter indexes follow the order in which SetUpTestSuite hands over the packages: the sample
// chapter first, the chapter of links second. If the packages are swapped there, these two must be
// swapped with them.
constexpr uint64_t kHarbour = 0;
constexpr uint64_t kLinks = 1;
// The tests take offsets into this text from std::string::find and use them as character indexes,
// which works while the text is plain ASCII. "Letters go to " is 14 characters long, so the mail
// address covers 14 to 36, and the web address covers 55 to 81. The text is also pasted into JSON
// without escaping, so a quote or a backslash here would break the package.
constexpr const char* kLinksParagraph =
    "Letters go to captain@pequod.example and the log is at https://pequod.example/log today.";
// "Write to " is 9 characters long, so the capital prefix starts at 9. The table of auxiliary
// items selects characters 9 to 12, which lie inside the prefix, and depends on that offset.
constexpr const char* kShoutedParagraph = "Write to MAILTO:mate@pequod.example now.";

// The type is the menu's own item number, so a test can compare what it passed to selectItem with
// what arrived here. The recorder below fills in 0 for underline, 1 for cancel underline, 2 for
// annotate and 5 for an erratum.
struct Choice {
  uint64_t type;
  LXReaderExternalLocation location;
};

// Takes the choices it is told to take; the others are "not implemented".
struct RecordingDelegate : LXReaderViewControllerDelegate {
  bool takesChoices = true;
  std::vector<Choice> choices;
  std::vector<std::string> urls, terms;
  std::vector<std::pair<uint64_t, uint64_t>> recommendedImages;
  // The answer decides what the screen does next: after true it closes the menu and drops the
  // selection, after false both stay. A refused choice is not recorded, so the size of choices
  // counts the accepted ones.
  bool take(uint64_t type, const LXReaderExternalLocation& l) {
    if (takesChoices) choices.push_back({type, l});
    return takesChoices;
  }
  bool readerViewControllerDidUnderlineExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                        CGRect) override {
    return take(0, l);
  }
  bool readerViewControllerDidCancelUnderlineAtExternalLocation(LXReaderViewController&,
                                                                const LXReaderExternalLocation& l, CGRect) override {
    return take(1, l);
  }
  bool readerViewControllerDidAnnotateAtExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                         CGRect) override {
    return take(2, l);
  }
  bool readerViewControllerDidReportErratumAtExternalLocation(LXReaderViewController&,
                                                              const LXReaderExternalLocation& l, CGRect) override {
    // Items 3 and 4 have no override in this recorder. The tests use 4 for the copy that the
    // screen carries out itself, and 3 for a choice that nobody takes.
    return take(5, l);
  }
  void readerViewControllerDidOpenURL(LXReaderViewController&, const std::string& url) override {
    urls.push_back(url);
  }
  void readerViewControllerDidDefineTerminology(LXReaderViewController&, const std::string& term) override {
    terms.push_back(term);
  }
  void readerViewControllerDidRecommendImageWithBlockID(LXReaderViewController&, uint64_t blockID, uint64_t chapter,
                                                        UIView&, CGPoint) override {
    // Block first and chapter second, as the callback passes them. LXReaderExternalLocation starts
    // with the chapter instead, so take care with the order when writing expected values.
    recommendedImages.emplace_back(blockID, chapter);
  }
};

struct UnderlineSource : LXReaderViewControllerDataSource {
  // The same list goes out for whichever page asks, whatever location it passes. A test that
  // changes the list calls reloadUnderlines() afterwards, because the screen keeps what it was
  // told before.
  std::vector<std::optional<LXReaderExternalLocation>> underlines;
  int highlightResets = 0;
  std::vector<std::optional<LXReaderExternalLocation>> readerViewControllerExternalLocationsForUnderlines(
      LXReaderViewController&, const LXReaderExternalLocation&) override {
    return underlines;
  }
  // False says that there was no highlight to clear, so the tap goes on to its next effect; true
  // would mean that clearing the highlight used the tap up. The counter shows how often the screen
  // asked.
  bool readerViewControllerResetHighlightedAnnotation(LXReaderViewController&, bool) override {
    ++highlightResets;
    return false;
  }
};

// The context and its packages are built once and shared by the tests of this suite, while the
// window, controller, delegate and data source are new for each test. State that a test leaves in
// the context therefore reaches the next one, which is why SetUp sets both styles again. Page
// views returned by the helpers belong to the controller's paging view; the tests hold them as
// plain references.
class ReaderSelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    packages_ = std::make_unique<TempDir>();
    // Two paragraphs with block ids 1 and 2 become a whole chapter document. The constants are
    // joined in as they are, between the quotes of the raw literals.
    const std::string links = std::string(R"([{"type": "paragraph", "id": 1, "data": {"text": ")") + kLinksParagraph +
                              R"("}}, {"type": "paragraph", "id": 2, "data": {"text": ")" + kShoutedParagraph +
                              R"("}}])";
    context_ = readerContextWithPackages({samplePackage(1001), packageWithContent(*packages_, links)});
  }
  static void TearDownTestSuite() {
    // The context goes before the temporary directory, since its second chapter comes from a
    // package made in that directory.
    context_.reset();
    packages_.reset();
  }

  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests may use context_
    // without checking it again. TearDown still runs.
    ASSERT_TRUE(context_);
    LXReaderScreenNeighbours::reset();
    // Both styles are set before the controller is bound, so the change causes no relayout or
    // redraw on the screen under test.
    context_->setContentStyleType(LXReaderStyleContentStyleTypeMedium);
    context_->setThemeStyleType(LXReaderStyleThemeStyleTypeLight);
    controller->setDelegate(delegate);
    controller->setDataSource(dataSource);
    window->makeKeyAndVisible();
    // The delegate and the data source are already in place here, so the first load can put its
    // questions to them. Showing the controller in the window comes last, and the wait below ends
    // once its pages are there.
    controller->setContext(context_);
    window->setRootViewController(controller);
    ASSERT_TRUE(waitUntilReaderIsReady(*controller, clock.clock()));
    settle();
  }

  // Render jobs end first, so that none still holds a page view when the controller is released.
  // The last pump runs whatever the release has queued on the main thread.
  void TearDown() override {
    drainReaderRendering();
    window->setRootViewController(nullptr);
    controller.reset();
    pumpMainUntilIdle();
  }

  // Moves the manual clock by half a second in ten steps of 0.05 and pumps the main queue after
  // each, so that work queued by one step can start timers or animations that the next step
  // advances. The layout at the end brings the frames up to date before a test reads them.
  void settle() {
    for (int i = 0; i < 10; ++i) {
      clock.advance(0.05);
      pumpMainUntilIdle();
    }
    window->layoutIfNeeded();
  }

  // The cast to a reference throws std::bad_cast if some other menu class is registered, so a
  // wrong setup stops the test at once. The same holds for popover() and magnifier().
  LXReaderStandInSelectionMenu& menu() {
    return dynamic_cast<LXReaderStandInSelectionMenu&>(*LXReaderScreenNeighbours::selectionMenu());
  }
  LXReaderStandInFootnotePopover& popover() {
    return dynamic_cast<LXReaderStandInFootnotePopover&>(*LXReaderScreenNeighbours::footnotePopover());
  }
  LXReaderStandInMagnifier& magnifier() {
    return dynamic_cast<LXReaderStandInMagnifier&>(*LXReaderScreenNeighbours::magnifier());
  }

  // Goes to the page and answers its view once drawn.
  LXReaderContentPageView& showPage(uint64_t chapter, uint64_t page) {
    // indexPathForPage takes the page first and the chapter second, the reverse of showPage's own
    // parameters. Both are uint64_t, so the compiler does not notice a swap.
    controller->readerView()->scrollToPageAtIndexPath(indexPathForPage(page, chapter), false);
    settle();
    // The view exists as soon as the page is laid out, but its page() stays null until rendering
    // has delivered a result, so the helper waits for that. It uses EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    auto* view = dynamic_cast<LXReaderContentPageView*>(
        controller->readerView()->viewForPageAtIndexPath(indexPathForPage(page, chapter)));
    EXPECT_TRUE(view && pumpMainUntil([&] { return view->page() != nullptr; }, 60));
    drainReaderRendering();
    return *view;
  }

  // The first page where the paragraph starts.
  LXReaderContentPageView& showParagraph(uint64_t chapter, uint64_t paragraph) {
    // Tries the pages in order and asks for the rectangles of the paragraph's first character; a
    // page without any does not hold the paragraph's start. The last page is left out of the loop
    // and returned untested as the one remaining candidate: of four pages, 0, 1 and 2 are probed
    // and 3 is the fallback.
    for (uint64_t page = 0; page + 1 < context_->numberOfPagesInChapter(chapter); ++page) {
      LXReaderContentPageView& view = showPage(chapter, page);
      Ref<VXTextSelectionMnemonicInfo> m =
          context_->textSelectionMnemonic(1, VXTextLocation{paragraph, 0}, VXTextLocation{paragraph, 1}, view.page());
      if (m && m->numberOfRects() > 0) return view;
    }
    return showPage(chapter, context_->numberOfPagesInChapter(chapter) - 1);
  }

  // The index of the chapter's paragraph that starts with the text.
  uint64_t paragraphStartingWith(uint64_t chapter, const std::string& prefix) {
    // Paragraph indexes are tried from 0 to 199. An index without a range is passed over and does
    // not end the search, so gaps in the numbering do no harm. A paragraph beyond 199 would not be
    // found.
    for (uint64_t p = 0; p < 200; ++p) {
      const NSRange range = context_->rangeOfCharactersForParagraphAtIndex(p, chapter);
      if (range.location == NSNotFound) continue;
      std::optional<std::string> text = context_->charactersWithRange(range, chapter);
      if (text && text->starts_with(prefix)) return p;
    }
    // The failure is recorded without leaving the test, so the index 0 that follows is a filler
    // and later messages may only be consequences of this one.
    ADD_FAILURE() << "no paragraph starts with " << prefix;
    return 0;
  }

  // The middle of the characters' first rectangle on the page, in page points.
  CGPoint pointOfCharacters(LXReaderContentPageView& view, uint64_t paragraph, uint64_t from, uint64_t to) {
    // The location "to" is exclusive, so 5 and 6 ask for the single character 5. A range that
    // wraps has several rectangles and the first one is used; that is why callers pass one
    // character when they want a point inside a word.
    Ref<VXTextSelectionMnemonicInfo> m =
        context_->textSelectionMnemonic(1, VXTextLocation{paragraph, from}, VXTextLocation{paragraph, to}, view.page());
    EXPECT_TRUE(m && m->numberOfRects() > 0);
    if (!m || m->numberOfRects() == 0) return {};
    const CGRect r = m->rectAtIndex(0);
    return {CGRectGetMidX(r), CGRectGetMidY(r)};
  }

  // "boats", characters 4 to 9 of the paragraph, pressed and lifted; its page.
  LXReaderContentPageView& selectBoats(uint64_t paragraph) {
    LXReaderContentPageView& view = showParagraph(kHarbour, paragraph);
    // Character 5 is the "o" of "boats". Pressing and lifting on the same point selects the whole
    // word, 4 to 9, and not just the character under the finger.
    const CGPoint word = pointOfCharacters(view, paragraph, 5, 6);
    select(view, word, word);
    return view;
  }

  // A press on the first point dragged to the second, as the page view reports them.
  void select(LXReaderContentPageView& view, CGPoint from, CGPoint to) {
    // These calls go straight to the controller and take page points, without the conversion to
    // window coordinates that a UITouchDriver needs. The order is that of a real gesture; the menu
    // appears after the last call.
    controller->readerContentPageViewDidBeginContentSelectionAtPoint(view, from);
    controller->readerContentPageViewDidContinueContentSelectionAtPoint(view, to);
    controller->readerContentPageViewDidEndContentSelectionAtPoint(view, to);
  }

  // The clock is declared first, so it is in force before the window and the controller are built
  // and, as members are destroyed in reverse order, until they are gone.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<ClosingController> controller = std::make_shared<ClosingController>();
  Ref<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  Ref<UnderlineSource> dataSource = std::make_shared<UnderlineSource>();
  static inline std::unique_ptr<TempDir> packages_;
  static inline Ref<LXReaderContext> context_;
};

// The touch goes through the window, so the point is converted twice: from the page to the view,
// then from the view to the window, which is what a null target view means. In "The boats",
// characters 0 to 2 and the space at 3 come before the word, which gives the start 4 and the
// exclusive end 9.
TEST_F(ReaderSelectionTest, AHeldPressSelectsAWordUnderTheLoupeAndLiftingShowsTheMenu) {
  const uint64_t p = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  LXReaderContentPageView& view = showParagraph(kHarbour, p);
  // "boats" is characters 4 to 9.
  const CGPoint word = view.convertPointToView(view.convertPointFromPage(pointOfCharacters(view, p, 5, 6)), nullptr);
  UITouchDriver driver(window, clock.clock());
  driver.down({word});
  // One second on the manual clock is a long enough hold for the press to be recognized. The loupe
  // is checked before the lift because lifting takes it away and brings the menu instead.
  driver.wait(1.0);
  EXPECT_TRUE(magnifier().isMagnifying());
  EXPECT_EQ(magnifier().target().get(), &view);
  driver.lift();
  settle();

  EXPECT_FALSE(magnifier().isMagnifying());
  Ref<VXTextSelection> selection = controller->currentTextSelection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{p, 4}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{p, 9}));
  ASSERT_TRUE(menu().isVisible());
  EXPECT_EQ(menu().mode(), 0u);
  EXPECT_EQ(menu().textSelectionStorage(), selection);
  EXPECT_EQ(menu().sourceView().get(), &view);
  EXPECT_EQ(menu().listener(), controller);
  // Reaches above the word by the start handle and below it by the end handle.
  const CGRect source = menu().sourceRect();
  EXPECT_LT(source.origin.y, word.y - 18);
  EXPECT_GT(CGRectGetMaxY(source), word.y + 18);
  ASSERT_TRUE(menu().auxiliaryItems());
  EXPECT_EQ(*menu().auxiliaryItems(), (LXReaderScreenMenuAuxiliaryItems{{2, "boats"}}));
}

TEST_F(ReaderSelectionTest, ASideTapWithTheMenuUpClosesItWithoutTurningThePage) {
  const uint64_t p = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  selectBoats(p);
  ASSERT_TRUE(menu().isVisible());
  const std::optional<NSIndexPath> page = controller->indexPathForCurrentPage();
  UITouchDriver driver(window, clock.clock());
  const CGRect bounds = window->bounds();
  // 12 points from the right edge lies inside the strip where a tap turns the page when nothing is
  // open. The test taps the same point twice, so the open menu is the only difference between the
  // two outcomes.
  driver.tap({bounds.size.width - 12, bounds.size.height / 2});
  settle();
  EXPECT_EQ(controller->indexPathForCurrentPage(), page);
  EXPECT_FALSE(menu().isVisible());
  EXPECT_FALSE(controller->currentTextSelection());
  // Nothing open now: the next side tap turns.
  driver.tap({bounds.size.width - 12, bounds.size.height / 2});
  settle();
  EXPECT_NE(controller->indexPathForCurrentPage(), page);
}

// Item types are 0 for a web link, 1 for an e-mail link and 2 for a term. A selection that touches
// a link offers the whole link, however few of its characters are selected, and no term beside it.
// Without a link, a short selection inside one paragraph is offered as a term, and anything longer
// or wider offers nothing.
TEST_F(ReaderSelectionTest, AuxiliaryItemsOfSelections) {
  const uint64_t boats = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  const uint64_t ledger = paragraphStartingWith(kHarbour, "The harbour master kept a ledger");
  const uint64_t letters = paragraphStartingWith(kLinks, "Letters go to");
  const uint64_t shouted = paragraphStartingWith(kLinks, "Write to");
  const std::string text = kLinksParagraph;
  const uint64_t mail = text.find("captain@"), web = text.find("https://");
  struct Case {
    const char* what;
    uint64_t chapter;
    VXTextLocation start, end;
    std::optional<LXReaderScreenMenuAuxiliaryItems> items;
  };
  // Characters 0 to 14 are "The boats came", which is still a term, while 0 to 24 reach through
  // "before" and are not. The mail row selects 16 to 19 out of an address at 14 to 36 and gets all
  // of it, with a scheme added; the capital prefix further down is kept as it was written. The
  // last rows cover an empty range, a start beyond the text and an end paragraph that does not
  // exist.
  const Case cases[] = {
      {"a three-letter word is a term", kHarbour, {boats, 0}, {boats, 3}, LXReaderScreenMenuAuxiliaryItems{{2, "The"}}},
      {"four words still are", kHarbour, {boats, 0}, {boats, 14}, LXReaderScreenMenuAuxiliaryItems{{2, "The boats came"}}},
      {"five words are not", kHarbour, {boats, 0}, {boats, 24}, std::nullopt},
      {"two paragraphs never are", kHarbour, {boats, 100}, {ledger, 3}, std::nullopt},
      {"ends given backwards are put in order", kHarbour, {boats, 3}, {boats, 0},
       LXReaderScreenMenuAuxiliaryItems{{2, "The"}}},
      {"a bare address is an e-mail link", kLinks, {letters, mail + 2}, {letters, mail + 5},
       LXReaderScreenMenuAuxiliaryItems{{1, "mailto:captain@pequod.example"}}},
      {"touching a web address gives it whole", kLinks, {letters, web + 10}, {letters, web + 12},
       LXReaderScreenMenuAuxiliaryItems{{0, "https://pequod.example/log"}}},
      {"both links in order", kLinks, {letters, 0}, {letters, text.size()},
       LXReaderScreenMenuAuxiliaryItems{{1, "mailto:captain@pequod.example"}, {0, "https://pequod.example/log"}}},
      {"a shouted mailto prefix is an e-mail link", kLinks, {shouted, 9}, {shouted, 12},
       LXReaderScreenMenuAuxiliaryItems{{1, "MAILTO:mate@pequod.example"}}},
      {"an empty selection offers nothing", kHarbour, {boats, 4}, {boats, 4}, std::nullopt},
      {"a start past the paragraph offers nothing", kHarbour, {boats, 5000}, {boats, 5003}, std::nullopt},
      {"an end in no paragraph stops at the chapter's last", kHarbour, {boats, 0}, {~uint64_t{0}, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The items are asked for directly, with neither a menu nor a drawn selection, so the rows
    // depend on the two locations and the chapter passed beside them.
    Ref<VXPlaceholderTextSelection> storage = VXPlaceholderTextSelection::initWithStartLocation(c.start, c.end);
    EXPECT_EQ(controller->selectionMenuAuxiliaryItems(*storage, c.chapter), c.items) << c.what;
  }
}

// A stored underline ends on its last character, a selection just after it: "boats" is 4 to 8 in
// the store and 4 to 9 as a selection. Mode 1 needs an underline that covers the whole selection.
// One from 0 to 13 does; one from 5 to 8 misses character 4, so the menu keeps mode 0.
TEST_F(ReaderSelectionTest, ASelectionExactlyOnAnUnderlineOffersCancelUnderline) {
  const uint64_t p = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  LXReaderContentPageView& view = showParagraph(kHarbour, p);
  const uint64_t block = context_->blockIDForParagraphAtIndex(p, kHarbour);
  struct Case {
    const char* what;
    uint64_t from, to;  // the stored underline, end inclusive
    uint64_t mode;
  };
  // The selection is "boats", characters 4 to 8.
  const Case cases[] = {
      {"exactly on it", 4, 8, 1},
      {"inside a longer one", 0, 13, 1},
      {"one character outside", 5, 8, 0},
  };
  for (const Case& c : cases) {
    dataSource->underlines = {LXReaderExternalLocation{kHarbour, block, c.from, block, c.to}};
    // The screen caches the underlines of a page, so without this call the second and third rows
    // would still be measured against the first. The reset after it closes the menu of the
    // previous row.
    controller->reloadUnderlines();
    controller->resetCurrentSelection(false);
    const CGPoint word = pointOfCharacters(view, p, 5, 6);
    select(view, word, word);
    ASSERT_TRUE(menu().isVisible()) << c.what;
    EXPECT_EQ(menu().mode(), c.mode) << c.what;
  }
}

// The stored underline 4 to 13 covers "boats came" and becomes a selection from 4 to 14, since the
// end turns from inclusive to exclusive. The second tap hits the same spot while the menu is up:
// it closes the menu, leaves the very same selection object in place and does not present again,
// so the count stays at 1.
TEST_F(ReaderSelectionTest, TappingAnUnderlineSelectsItAndASecondTapOnlyClosesTheMenu) {
  const uint64_t p = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  LXReaderContentPageView& view = showParagraph(kHarbour, p);
  const uint64_t block = context_->blockIDForParagraphAtIndex(p, kHarbour);
  dataSource->underlines = {LXReaderExternalLocation{kHarbour, block, 4, block, 13}};
  controller->reloadUnderlines();
  drainReaderRendering();
  const CGPoint inside = view.convertPointToView(view.convertPointFromPage(pointOfCharacters(view, p, 6, 7)), nullptr);
  UITouchDriver driver(window, clock.clock());
  driver.tap(inside);
  settle();

  ASSERT_TRUE(menu().isVisible());
  EXPECT_EQ(menu().mode(), 1u);
  // The menu acts on the underline's own storage; the selection is a copy.
  std::optional<LXReaderSelectionRects> outlines = controller->selectionRectsForContentPageView(view);
  ASSERT_TRUE(outlines && outlines->size() == 1);
  EXPECT_EQ(menu().textSelectionStorage(), (*outlines)[0].second);
  Ref<VXTextSelection> selection = controller->currentTextSelection();
  ASSERT_TRUE(selection);
  // Compares identities and not contents: the selection may be changed by its handles later, and
  // must not change the cached underline with it. The cast only brings both pointers to one type.
  EXPECT_NE(std::static_pointer_cast<VXTextSelectionStorage>(selection), menu().textSelectionStorage());
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{p, 4}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{p, 14}));
  EXPECT_EQ(lx_reader_chapterIndex(*selection), kHarbour);
  EXPECT_EQ(dataSource->highlightResets, 1);

  driver.tap(inside);
  settle();
  EXPECT_FALSE(menu().isVisible());
  EXPECT_EQ(controller->currentTextSelection(), selection);
  EXPECT_EQ(menu().presentations(), 1);
}

// The menu works with exclusive ends, the delegate gets inclusive ones. From 4 to 9 becomes 4 to
// 8. An end at character 0 of a paragraph has no character before it there, so it moves to the
// last character of the paragraph before: length minus 1. Reversed ends are put in order first, so
// {ledger, 3} to {boats, 4} arrives as boats 4 to ledger 2.
TEST_F(ReaderSelectionTest, MenuChoicesReachTheDelegateWithOrderedInclusiveLocations) {
  showPage(kHarbour, 0);
  const uint64_t boats = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  const uint64_t ledger = paragraphStartingWith(kHarbour, "The harbour master kept a ledger");
  const uint64_t boatsBlock = context_->blockIDForParagraphAtIndex(boats, kHarbour);
  const uint64_t ledgerBlock = context_->blockIDForParagraphAtIndex(ledger, kHarbour);
  const uint64_t boatsLength = context_->rangeOfCharactersForParagraphAtIndex(boats, kHarbour).length;
  const uint64_t noon = paragraphStartingWith(kHarbour, "By noon the quay was empty");
  const uint64_t noonBlock = context_->blockIDForParagraphAtIndex(noon, kHarbour);
  const uint64_t noonLength = context_->rangeOfCharactersForParagraphAtIndex(noon, kHarbour).length;
  struct Case {
    const char* what;
    uint64_t type;
    VXTextLocation start, end;
    LXReaderExternalLocation location;
  };
  const Case cases[] = {
      {"underline a word", 0, {boats, 4}, {boats, 9}, {kHarbour, boatsBlock, 4, boatsBlock, 8}},
      {"ends given backwards", 2, {ledger, 3}, {boats, 4}, {kHarbour, boatsBlock, 4, ledgerBlock, 2}},
      {"an end at a paragraph's first character is the last one before it", 5, {boats, 4}, {ledger, 0},
       {kHarbour, boatsBlock, 4, boatsBlock, boatsLength - 1}},
      {"cancel underline", 1, {ledger, 0}, {ledger, 3}, {kHarbour, ledgerBlock, 0, ledgerBlock, 2}},
      {"an end in no paragraph is the chapter's last character", 2, {boats, 4}, {~uint64_t{0}, 0},
       {kHarbour, boatsBlock, 4, noonBlock, noonLength - 1}},
  };
  for (const Case& c : cases) {
    delegate->choices.clear();
    // An empty selection is enough here. It exists so that the test can see it being cleared; the
    // locations come from the storage handed to the menu. The listener is set by hand because the
    // test presents the menu itself.
    controller->setCurrentTextSelection(VXTextSelection::init());
    menu().setListener(controller);
    menu().setTextSelectionStorage(VXPlaceholderTextSelection::initWithStartLocation(c.start, c.end));
    menu().presentFromRect({}, controller->view(), false);
    menu().selectItem(c.type);
    ASSERT_EQ(delegate->choices.size(), 1u) << c.what;
    EXPECT_EQ(delegate->choices[0].type, c.type) << c.what;
    EXPECT_EQ(delegate->choices[0].location, c.location) << c.what;
    EXPECT_FALSE(menu().isVisible()) << c.what;
    EXPECT_FALSE(controller->currentTextSelection()) << c.what;
  }

  // Not taken: the selection and the menu stay.
  delegate->takesChoices = false;
  controller->setCurrentTextSelection(VXTextSelection::init());
  menu().presentFromRect({}, controller->view(), false);
  menu().selectItem(3);
  EXPECT_TRUE(menu().isVisible());
  EXPECT_TRUE(controller->currentTextSelection());
  // The death test runs its statement in a child process, so the menu of this process is
  // untouched. 6 is the first number after the items 0 to 5 used in this file.
  EXPECT_DEATH(menu().selectItem(6), "Unrecognized menu item type 6\\.");
}

// Item 4 needs no delegate: the screen reads the characters 4 to 9 itself and writes them to the
// shared pasteboard. As after an accepted choice, the selection is then gone.
TEST_F(ReaderSelectionTest, CopyLeftToTheScreenPutsThePassageOnThePasteboard) {
  showPage(kHarbour, 0);
  const uint64_t boats = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  controller->setCurrentTextSelection(VXTextSelection::init());
  menu().setListener(controller);
  menu().setTextSelectionStorage(VXPlaceholderTextSelection::initWithStartLocation({boats, 4}, {boats, 9}));
  menu().presentFromRect({}, controller->view(), false);
  menu().selectItem(4);
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "boats");
  EXPECT_FALSE(controller->currentTextSelection());
}

TEST_F(ReaderSelectionTest, AuxiliaryChoicesOpenTheLinkOrDefineTheTermAndClear) {
  showPage(kHarbour, 0);
  menu().setListener(controller);
  menu().setAuxiliaryItems(LXReaderScreenMenuAuxiliaryItems{{0, "https://pequod.example/log"},
                                                            {1, "mailto:a@b.example"}, {2, "boats"}});
  // A choice closes the menu and clears the selection, so both are set up again for each item.
  // Types 0 and 1 end up in the same list of URLs, in the order chosen, and type 2 goes to the
  // terms.
  for (size_t i = 0; i < 3; ++i) {
    controller->setCurrentTextSelection(VXTextSelection::init());
    menu().presentFromRect({}, controller->view(), false);
    menu().selectAuxiliaryItem(i);
    EXPECT_FALSE(menu().isVisible());
    EXPECT_FALSE(controller->currentTextSelection());
  }
  EXPECT_EQ(delegate->urls, (std::vector<std::string>{"https://pequod.example/log", "mailto:a@b.example"}));
  EXPECT_EQ(delegate->terms, (std::vector<std::string>{"boats"}));
  EXPECT_DEATH(controller->selectionMenuDidSelectAuxiliaryItem({3, "x"}), "Unrecognized auxiliary item 3\\.");
}

TEST_F(ReaderSelectionTest, TappingALinkSelectsExactlyItAndASecondTapClears) {
  LXReaderContentPageView& view = showPage(kLinks, 0);
  const uint64_t p = paragraphStartingWith(kLinks, "Letters go to");
  const NSRange paragraph = context_->rangeOfCharactersForParagraphAtIndex(p, kLinks);
  const std::string text = kLinksParagraph;
  const uint64_t web = text.find("https://"), mail = text.find("captain@");
  const NSRange webRange{paragraph.location + web, std::string("https://pequod.example/log").size()};
  const NSRange mailRange{paragraph.location + mail, std::string("captain@pequod.example").size()};

  // Ranges outside the paragraph or unknown are passed over.
  const NSRange ignored[] = {{NSNotFound, 4}, {~uint64_t{0}, 4}, {paragraph.end() - 2, 4}};
  // The three ranges fail in different ways: no location at all, a location so large that adding
  // the length 4 wraps around to 3, and one that starts inside the paragraph but runs two
  // characters past its end. The call after the loop has a good range with an unknown paragraph.
  for (const NSRange& r : ignored) controller->readerContentPageViewDidTapLinkAtPoint(view, {}, false, r, p, 0, kLinks);
  controller->readerContentPageViewDidTapLinkAtPoint(view, {}, false, webRange, ~uint64_t{0}, 0, kLinks);
  EXPECT_FALSE(menu().isVisible());
  EXPECT_FALSE(controller->currentTextSelection());

  controller->readerContentPageViewDidTapLinkAtPoint(view, {}, false, webRange, p, 0, kLinks);
  Ref<VXTextSelection> selection = controller->currentTextSelection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{p, web}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{p, web + webRange.length}));
  EXPECT_EQ(selection->phase(), 2u);
  ASSERT_TRUE(menu().isVisible());
  EXPECT_EQ(*menu().auxiliaryItems(), (LXReaderScreenMenuAuxiliaryItems{{0, "https://pequod.example/log"}}));

  // The same range as the selection in place: the tap is taken as a wish to close it, not to
  // select it again. This also leaves the screen empty for the e-mail tap that follows.
  controller->readerContentPageViewDidTapLinkAtPoint(view, {}, false, webRange, p, 0, kLinks);
  EXPECT_FALSE(menu().isVisible());
  EXPECT_FALSE(controller->currentTextSelection());

  // An address the page marks as e-mail gains its scheme.
  controller->readerContentPageViewDidTapLinkAtPoint(view, {}, true, mailRange, p, 0, kLinks);
  ASSERT_TRUE(menu().isVisible());
  EXPECT_EQ(*menu().auxiliaryItems(), (LXReaderScreenMenuAuxiliaryItems{{1, "mailto:captain@pequod.example"}}));
}

// Dragging a handle keeps the distance between the finger and the edge it grabbed. The test grabs
// 5 points to the right of the end of "boats" and later moves to 5 points right of the end of
// "came", characters 10 to 14, so the end goes from 9 to 14 while the start stays at 4.
TEST_F(ReaderSelectionTest, AGrabbedEndHandleKeepsTheEndUnderItsAnchor) {
  const uint64_t p = paragraphStartingWith(kHarbour, "The boats came in before dawn");
  LXReaderContentPageView& view = selectBoats(p);
  ASSERT_TRUE(controller->currentTextSelection());
  Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(1, controller->currentTextSelection(), view.page());
  ASSERT_TRUE(m && m->numberOfRects() == 1 && m->includesEndRect());
  const CGRect r = m->rectAtIndex(0);
  const CGPoint grab{CGRectGetMaxX(r) + 5, CGRectGetMidY(r)};
  // The page view asks this before a drag starts; a yes turns the drag into a change of the
  // existing selection instead of a new one. 5 points from the edge is near enough, 60 is not.
  ASSERT_TRUE(controller->readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(view, grab));
  // Far from either handle nothing is grabbed.
  EXPECT_FALSE(controller->readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(
      view, {CGRectGetMaxX(r) + 60, CGRectGetMidY(r)}));

  // The pointer is kept because the drag changes this object in place. The checks below read the
  // new end through it, and a replaced selection would show up at the comparison after the drag
  // begins.
  Ref<VXTextSelection> selection = controller->currentTextSelection();
  controller->readerContentPageViewDidBeginContentSelectionAtPoint(view, grab);
  EXPECT_FALSE(menu().isVisible());
  EXPECT_EQ(controller->currentTextSelection(), selection);
  // The finger stays where it grabbed: the end stays after "boats".
  controller->readerContentPageViewDidContinueContentSelectionAtPoint(view, grab);
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{p, 9}));
  // Moved to the end of "came" (plus the 5 points it grabbed right of the
  // edge): the end follows, by characters now.
  Ref<VXTextSelectionMnemonicInfo> came =
      context_->textSelectionMnemonic(1, VXTextLocation{p, 10}, VXTextLocation{p, 14}, view.page());
  ASSERT_TRUE(came && came->numberOfRects() == 1);
  const CGPoint to{CGRectGetMaxX(came->rectAtIndex(0)) + 5, CGRectGetMidY(came->rectAtIndex(0))};
  controller->readerContentPageViewDidContinueContentSelectionAtPoint(view, to);
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{p, 14}));
  controller->readerContentPageViewDidEndContentSelectionAtPoint(view, to);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{p, 4}));
  EXPECT_TRUE(menu().isVisible());
}

// The footnote's number tells the screen which mark is meant. With the popover up for 3, a tap on
// 4 presents again, so the count is 2; a second tap on 4 closes it and the count stays. The last
// part opens it once more and lets the start of a selection close it.
TEST_F(ReaderSelectionTest, FootnoteTapsOpenReplaceAndCloseThePopover) {
  LXReaderContentPageView& view = showPage(kHarbour, 0);
  controller->setCurrentTextSelection(VXTextSelection::init());
  controller->readerContentPageViewDidTapFootnoteAtPoint(view, {}, 3, {{10, 20}, {8, 8}}, 0, kHarbour);
  ASSERT_TRUE(popover().isVisible());
  EXPECT_EQ(popover().context(), context_);
  EXPECT_EQ(popover().footnoteID(), 3u);
  EXPECT_EQ(popover().chapterIndex(), kHarbour);
  EXPECT_EQ(popover().sourceRect(), (CGRect{{10, 20}, {8, 8}}));
  EXPECT_EQ(popover().sourceView().get(), &view);
  EXPECT_FALSE(controller->currentTextSelection());

  // Another mark: its own footnote from its own place.
  controller->readerContentPageViewDidTapFootnoteAtPoint(view, {}, 4, {{50, 60}, {8, 8}}, 0, kHarbour);
  EXPECT_TRUE(popover().isVisible());
  EXPECT_EQ(popover().footnoteID(), 4u);
  EXPECT_EQ(popover().sourceRect(), (CGRect{{50, 60}, {8, 8}}));
  EXPECT_EQ(popover().presentations(), 2);

  // The same mark again closes it; beginning a selection would too.
  controller->readerContentPageViewDidTapFootnoteAtPoint(view, {}, 4, {{50, 60}, {8, 8}}, 0, kHarbour);
  EXPECT_FALSE(popover().isVisible());
  EXPECT_EQ(popover().presentations(), 2);
  controller->readerContentPageViewDidTapFootnoteAtPoint(view, {}, 4, {{50, 60}, {8, 8}}, 0, kHarbour);
  controller->readerContentPageViewDidBeginContentSelectionAtPoint(view, {1, 1});
  EXPECT_FALSE(popover().isVisible());
}

TEST_F(ReaderSelectionTest, ATappedFootnoteMarkReachesThePopoverThroughThePage) {
  LXReaderContentPageView& view = showParagraph(kHarbour, paragraphStartingWith(kHarbour, "The boats came in before dawn"));
  std::optional<CGPoint> mark;
  const CGSize size = view.page()->size();
  // Scans the page in steps of 2 points from the edge with the largest y until an image is hit
  // whose key parses as a footnote. Both loops test mark, so the first hit ends the search. The
  // position is looked up this way because it depends on the layout, which a fixed number would
  // not follow.
  for (double y = size.height - 1; y > 0 && !mark; y -= 2)
    for (double x = 1; x < size.width && !mark; x += 2) {
      std::optional<std::string> key;
      uint64_t blockID = 0;
      if (view.page()->performImageHitTestAtPoint({x, y}, &blockID, &key, nullptr) != 0 &&
          LXReaderQorImageKeyParser::initWithImageKey(key.value_or(""))->isFootnote())
        mark = CGPoint{x, y};
    }
  ASSERT_TRUE(mark);
  UITouchDriver driver(window, clock.clock());
  driver.tap(view.convertPointToView(view.convertPointFromPage(*mark), nullptr));
  settle();
  EXPECT_TRUE(popover().isVisible());
  EXPECT_EQ(popover().chapterIndex(), kHarbour);
  EXPECT_NE(popover().footnoteID(), ~uint64_t{0});
}

TEST_F(ReaderSelectionTest, TheImageViewerMovesTheReaderToTheImageItEndsOn) {
  LXReaderContentPageView& view = showPage(kHarbour, 0);
  struct Opened {
    Ref<LXReaderContext> context;
    uint64_t blockID, chapter;
    LXReaderExpandedImageViewerAnswers answers;
  };
  std::vector<Opened> opened;
  // The factory stores the answers the screen passes to the viewer, and the test then plays the
  // viewer by calling them. It captures a local by reference, so it must not be called after this
  // test; the reset in the next SetUp removes it.
  LXReaderScreenNeighbours::registerExpandedImageViewerClass(
      [&](const Ref<LXReaderContext>& context, uint64_t blockID, uint64_t chapter,
          LXReaderExpandedImageViewerAnswers answers) -> Ref<UIViewController> {
        opened.push_back({context, blockID, chapter, std::move(answers)});
        return std::make_shared<UIViewController>();
      });
  controller->readerContentPageViewDidTapExpandableImageAtPoint(view, {}, 113, {}, 0, kHarbour);
  settle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].context, context_);
  EXPECT_EQ(opened[0].blockID, 113u);
  EXPECT_TRUE(controller->presentedViewController());

  // Closed on the same image: the reader stays; on another: it goes there.
  const std::optional<NSIndexPath> before = controller->indexPathForCurrentPage();
  opened[0].answers.willDismiss(113, kHarbour, true, false);
  EXPECT_EQ(controller->indexPathForCurrentPage(), before);
  const uint64_t lastBlock = context_->blockIDForParagraphAtIndex(
      paragraphStartingWith(kHarbour, "By noon the quay was empty"), kHarbour);
  // The block belongs to a paragraph near the end of the chapter, on another page than the first.
  // The expected page number is worked out from a location at that block's first character, so the
  // test holds whatever the layout.
  opened[0].answers.willDismiss(lastBlock, kHarbour, true, true);
  settle();
  const LXReaderExternalLocation expected{kHarbour, lastBlock, 0, lastBlock, 0};
  ASSERT_TRUE(controller->indexPathForCurrentPage());
  EXPECT_NE(controller->indexPathForCurrentPage(), before);
  EXPECT_EQ(indexPathPage(*controller->indexPathForCurrentPage()), controller->pageNumberForExternalLocation(expected));

  Ref<UIView> button = UIView::create();
  opened[0].answers.recommend(113, kHarbour, *button, {3, 4});
  EXPECT_EQ(delegate->recommendedImages, (std::vector<std::pair<uint64_t, uint64_t>>{{113, kHarbour}}));
}

}  // namespace
