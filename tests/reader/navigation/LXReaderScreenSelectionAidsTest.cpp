// The reader screen with this library's selection aids registered: the real
// loupe over a selection being dragged, the real menu when the finger lifts
// and its buttons tapped, the real footnote popover and image viewer.
#include "reader/navigation/LXReaderScreenSelectionAids.h"

#include <gtest/gtest.h>

#include "NavigationFixtures.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/LXReaderExpandedImageViewController.h"
#include "reader/navigation/LXReaderFootnotePopover.h"
#include "reader/navigation/LXReaderMagnifier.h"
#include "reader/navigation/LXReaderNavigationRegistration.h"
#include "reader/navigation/LXReaderSelectionMenu.h"
#include "reader/navigation/_LXReaderSelectionMenuContentView.h"
#include "reader/screen/LXReaderViewController.h"
#include "tests/reader/screen/ReaderScreenWaits.h"

namespace {

// The screen's closers, open to the test.
class ClosingController : public LXReaderViewController {
 public:
  using LXReaderViewController::hideFootnotePopover;
  using LXReaderViewController::resetCurrentSelection;
};

// Records what the screen reports to its delegate, so the tests can check that a tapped menu
// button got all the way through the controller.
struct Terms : LXReaderViewControllerDelegate {
  std::vector<std::string> terms;
  std::vector<LXReaderExternalLocation> underlined;
  void readerViewControllerDidDefineTerminology(LXReaderViewController&, const std::string& term) override {
    terms.push_back(term);
  }
  bool readerViewControllerDidUnderlineExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                        CGRect) override {
    underlined.push_back(l);
    // Returning true reports the underline as accepted.
    return true;
  }
};

// Runs each test on a real reader screen with a small book of three chapters, an image in each:
// block 50, 60 and 70. Time comes from the manual clock, and the page pointer refers to the first
// page of the first chapter.
class ReaderScreenSelectionAidsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state belongs to the process and not to one screen, so it is cleared before the
    // registration and again in TearDown.
    LXReaderScreenNeighbours::reset();
    LXReaderNavigationRegisterReaderScreenClasses();
    book.publication->chapters.push_back(
        book.chapter(NavigationBook::paragraphs(3) + "," + NavigationBook::expandableImage(50, 1, "A legend."),
                     {{"image/1", NavigationBook::png(100, 50)}}));
    // Two more chapters with a picture each, for paging through the viewer.
    for (uint64_t id : {60, 70})
      book.publication->chapters.push_back(
          book.chapter(NavigationBook::paragraphs(2, static_cast<int>(id) - 5) + "," +
                           NavigationBook::expandableImage(id, 1, "Another legend."),
                       {{"image/1", NavigationBook::png(100, 50)}}));
    context = book.open();
    ASSERT_TRUE(context);
    controller->setDelegate(delegate);
    window->makeKeyAndVisible();
    controller->setContext(context);
    window->setRootViewController(controller);
    // Opening the book takes work on several queues, so the reader is waited for before any page
    // is looked up.
    ASSERT_TRUE(waitUntilReaderIsReady(*controller, clock.clock()));
    run(0.5);
    page = dynamic_cast<LXReaderContentPageView*>(
        controller->readerView()->viewForPageAtIndexPath(indexPathForPage(0, 0)));
    ASSERT_TRUE(page) << controller->readerView()->visibleViews().size();
    // The page view can exist before its page has been laid out. firstWord passes page->page() on,
    // so the tests may not start until it is set.
    ASSERT_TRUE(pumpMainUntil([&] { return page->page() != nullptr; }, 60)) << page->className();
  }

  // Closes the shared menu and popover first, since they outlive the screen, then lets rendering
  // finish before the controller goes. It also works after a test that has already released the
  // controller.
  void TearDown() override {
    LXReaderSelectionMenu::sharedMenu()->dismissAnimated(false);
    LXReaderFootnotePopover::sharedFootnotePopover()->dismissAnimated(false);
    run(0.5);
    drainReaderRendering();
    window->setRootViewController(nullptr);
    controller.reset();
    LXReaderScreenNeighbours::reset();
    pumpMainUntilIdle();
  }

  // Advances the clock in steps of 0.05 and pumps after each one, so work scheduled by one step
  // can be picked up in the next. Rounding in t can add a step but not drop one, so callers may
  // count on at least the time they ask for.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      clock.advance(0.05);
      pumpMainUntilIdle();
    }
    window->layoutIfNeeded();
  }

  // The middle of the first paragraph's first word, in window points.
  CGPoint firstWord() {
    Ref<VXTextSelectionMnemonicInfo> m =
        context->textSelectionMnemonic(1, VXTextLocation{0, 0}, VXTextLocation{0, 1}, page->page());
    EXPECT_TRUE(m && m->numberOfRects() > 0);
    const CGRect r = m->rectAtIndex(0);
    // The rectangle is in page coordinates: it is converted to the page view first and then, with
    // nullptr as the target, to the window that the touch driver works in.
    return page->convertPointToView(page->convertPointFromPage({CGRectGetMidX(r), CGRectGetMidY(r)}), nullptr);
  }

  // Searches the shared menu and skips hidden buttons, so the result can be tapped. It is null
  // when no button of the type is shown, which the callers assert on.
  Ref<UIView> itemButton(LXReaderSelectionMenuItemType type) {
    for (const auto& button : LXReaderSelectionMenu::sharedMenu()->menuContentView().itemButtons())
      if (button->itemType() == type && !button->isHidden()) return button;
    return nullptr;
  }

  static CGPoint centreInWindow(UIView& view) {
    // The bounds are used and not the frame, because the conversion starts from the view's own
    // coordinates.
    const CGRect b = view.bounds();
    return view.convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
  }

  // Declared first and so destroyed last, after the window and the controller that run on it.
  ScopedManualClock clock;
  NavigationBook book;
  Ref<LXReaderContext> context;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<ClosingController> controller = std::make_shared<ClosingController>();
  Ref<Terms> delegate = std::make_shared<Terms>();
  // Not owned: the view belongs to the controller's reader view, so this must not be used once the
  // controller is gone.
  LXReaderContentPageView* page = nullptr;
};

TEST_F(ReaderScreenSelectionAidsTest, TheLoupeFollowsTheFingerAndTheRealMenuAnswersItsButtons) {
  UITouchDriver driver(window, clock.clock());
  const CGPoint word = firstWord();
  driver.down({word});
  // Holding the finger still for a second is the long press that starts a selection and brings up
  // the loupe.
  driver.wait(1.0);
  Ref<LXReaderMagnifier> loupe = LXReaderMagnifier::defaultMagnifier();
  EXPECT_EQ(loupe->window(), window.get());
  EXPECT_EQ(loupe->target().get(), page);
  driver.lift();
  // Gives the loupe time to leave and the menu time to appear before either is checked.
  run(0.5);
  EXPECT_FALSE(loupe->superview());

  Ref<LXReaderSelectionMenu> menu = LXReaderSelectionMenu::sharedMenu();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->mode(), 0u);
  EXPECT_EQ(menu->textSelectionStorage(), controller->currentTextSelection());
  // A one-word selection offers that word to define.
  ASSERT_TRUE(menu->auxiliaryItems() && menu->auxiliaryItems()->size() == 1);
  // Holding the item here keeps it for the comparison at the end, after the menu has closed and
  // been filled again.
  const Ref<LXReaderSelectionMenuAuxiliaryItem> term = (*menu->auxiliaryItems())[0];
  EXPECT_EQ(term->itemType(), LXReaderSelectionMenuAuxiliaryItemTypeTerminology);

  Ref<UIView> underline = itemButton(LXReaderSelectionMenuItemTypeUnderline);
  ASSERT_TRUE(underline);
  driver.tap(centreInWindow(*underline));
  run(0.5);
  ASSERT_EQ(delegate->underlined.size(), 1u);
  EXPECT_EQ(delegate->underlined[0].blockID, context->blockIDForParagraphAtIndex(0, 0));
  // The pressed word is the first of its paragraph, so the underlined range starts at character 0.
  EXPECT_EQ(delegate->underlined[0].relativeCharacterIndex, 0u);
  EXPECT_FALSE(menu->isVisible());
  // Underlining also ends the selection, so the second half has to press the word again to get a
  // menu.
  EXPECT_FALSE(controller->currentTextSelection());

  // Again, and the term this time.
  driver.down({word});
  driver.wait(1.0);
  driver.lift();
  run(0.5);
  ASSERT_TRUE(menu->isVisible());
  const auto& rows = menu->menuContentView().auxiliaryItemsContainerView()->buttons();
  ASSERT_EQ(rows.size(), 1u);
  driver.tap(centreInWindow(*rows[0]));
  run(0.5);
  // The same word was selected again, so the term from the first menu is the one expected here.
  EXPECT_EQ(delegate->terms, (std::vector<std::string>{term->textualRepresentation()}));
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(ReaderScreenSelectionAidsTest, CopyOnTheRealMenuCopiesThePassage) {
  UITouchDriver driver(window, clock.clock());
  driver.down({firstWord()});
  driver.wait(1.0);
  driver.lift();
  run(0.5);
  Ref<UIView> copy = itemButton(LXReaderSelectionMenuItemTypeCopy);
  ASSERT_TRUE(copy);
  const uint64_t start = controller->currentTextSelection()->startLocation().relativeCharacterIndex;
  const uint64_t end = controller->currentTextSelection()->endLocation().relativeCharacterIndex;
  // Selection locations count from the start of their paragraph, while charactersWithRange counts
  // within the chapter. The paragraph's location is therefore added, and the length is end -
  // start.
  const NSRange paragraph = context->rangeOfCharactersForParagraphAtIndex(0, 0);
  std::optional<std::string> word = context->charactersWithRange({paragraph.location + start, end - start}, 0);
  // The expected text is read before the tap, because choosing a button can end the selection. An
  // empty word would let the comparison below prove nothing.
  ASSERT_TRUE(word && !word->empty());
  driver.tap(centreInWindow(*copy));
  run(2.0);
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), *word);
}

TEST_F(ReaderScreenSelectionAidsTest, AFootnoteTapShowsTheRealPopoverWithTheScreensContext) {
  // Calls the page view's delegate method directly, so no footnote mark has to be found and
  // touched. The popover must then report the same id and rectangle, with chapter 0 and the
  // screen's own context.
  controller->readerContentPageViewDidTapFootnoteAtPoint(*page, {}, 7, {{100, 200}, {10, 10}}, 0, 0);
  run(0.5);
  Ref<LXReaderFootnotePopover> popover = LXReaderFootnotePopover::sharedFootnotePopover();
  EXPECT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->context(), context);
  EXPECT_EQ(popover->footnoteID(), 7u);
  EXPECT_EQ(popover->chapterIndex(), 0u);
  EXPECT_EQ(popover->sourceRect(), (CGRect{{100, 200}, {10, 10}}));
  EXPECT_TRUE(controller->hideFootnotePopover(true));
  run(0.5);
  EXPECT_FALSE(popover->isVisible());
}

// The popover is shared by the process: a screen that goes while its footnote
// shows must not leave its book open until the exit handlers run.
TEST_F(ReaderScreenSelectionAidsTest, AScreenThatGoesTakesItsFootnoteAndItsBookAlong) {
  controller->readerContentPageViewDidTapFootnoteAtPoint(*page, {}, 7, {{100, 200}, {10, 10}}, 0, 0);
  run(0.5);
  Ref<LXReaderFootnotePopover> popover = LXReaderFootnotePopover::sharedFootnotePopover();
  ASSERT_TRUE(popover->isVisible());
  // Rendering still in progress could hold on to the screen or its book, so it is finished before
  // they are released.
  drainReaderRendering();
  window->setRootViewController(nullptr);
  controller.reset();
  // The page view goes with the controller, so the pointer is cleared and not left dangling.
  page = nullptr;
  pumpMainUntilIdle();
  EXPECT_FALSE(popover->isVisible());
  EXPECT_EQ(popover->context(), nullptr);
  // This local hides the fixture's book. The fixture's own reference is dropped next, so the weak
  // one expires only if neither the popover nor the screen has kept the context.
  Weak<LXReaderContext> book = context;
  context.reset();
  drainReaderRendering();
  pumpMainUntilIdle();
  EXPECT_TRUE(book.expired());
}

// Another book in the same screen: the footnote of the first one goes.
TEST_F(ReaderScreenSelectionAidsTest, AnotherBookTakesTheFootnoteOfTheFirstDown) {
  controller->readerContentPageViewDidTapFootnoteAtPoint(*page, {}, 7, {{100, 200}, {10, 10}}, 0, 0);
  run(0.5);
  Ref<LXReaderFootnotePopover> popover = LXReaderFootnotePopover::sharedFootnotePopover();
  ASSERT_TRUE(popover->isVisible());
  // A null context is enough to take the first book away. No time passes before the checks, so the
  // popover has to be gone when the call returns, without waiting for a fade.
  controller->setContext(nullptr);
  EXPECT_FALSE(popover->isVisible());
  EXPECT_EQ(popover->context(), nullptr);
}

TEST_F(ReaderScreenSelectionAidsTest, AnImageTapPresentsTheRealViewerOnThatImage) {
  controller->readerContentPageViewDidTapExpandableImageAtPoint(*page, {}, 50, {}, 0, 0);
  run(0.5);
  // The cast fails, and the test stops at the next line, if something other than the real viewer
  // was presented.
  auto viewer = std::dynamic_pointer_cast<LXReaderExpandedImageViewController>(controller->presentedViewController());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->imageBlockID(), 50u);
  EXPECT_EQ(viewer->chapterIndex(), 0u);
  EXPECT_EQ(viewer->context(), context);
  // Dismissed here so that TearDown does not find a controller still presented on the screen.
  viewer->dismissViewControllerAnimated(false);
  run(0.5);
  EXPECT_FALSE(controller->presentedViewController());
}

TEST_F(ReaderScreenSelectionAidsTest, ThreeImagesPagedInTheViewerLeaveTheReaderOnTheLastOnesPage) {
  controller->readerContentPageViewDidTapExpandableImageAtPoint(*page, {}, 50, {}, 0, 0);
  run(0.5);
  auto viewer = std::dynamic_pointer_cast<LXReaderExpandedImageViewController>(controller->presentedViewController());
  ASSERT_TRUE(viewer);
  UITouchDriver driver(window, clock.clock());
  const CGRect bounds = window->bounds();
  for (int turn = 0; turn < 2; ++turn) {
    // A drag from right to left turns to the next image. Two turns lead from block 50 through 60
    // to 70, crossing a chapter each time, and the second of waiting lets each turn settle before
    // the next drag.
    driver.drag({bounds.size.width - 20, 300}, {20, 300}, 0.2);
    run(1);
  }
  EXPECT_EQ(viewer->imageBlockID(), 70u);
  EXPECT_EQ(viewer->chapterIndex(), 2u);
  // Closing with the viewer's own button is what has to move the reader from chapter 0 to the page
  // of the last image.
  driver.tap(centreInWindow(*viewer->dismissButton()));
  run(1);
  EXPECT_FALSE(controller->presentedViewController());
  const std::optional<NSIndexPath> current = controller->indexPathForCurrentPage();
  ASSERT_TRUE(current);
  EXPECT_EQ(indexPathChapter(*current), 2u);
  const LXReaderExternalLocation image{2, 70, 0, 70, 0};
  // Compares page numbers, because the image is known by its location in the book and not by an
  // index path.
  EXPECT_EQ(controller->readerView()->pageNumberForIndexPath(*current),
            controller->pageNumberForExternalLocation(image));
}

}  // namespace
