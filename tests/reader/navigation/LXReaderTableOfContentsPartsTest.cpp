// The item cell, the header and the close button of the table of contents.
#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/_LXReaderTableOfContentsCancellationButton.h"
#include "reader/navigation/_LXReaderTableOfContentsHeaderView.h"
#include "reader/navigation/_LXReaderTableOfContentsItemCell.h"
#include "tests/support/ColorContrast.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Chapter and block are fixed at 1, so entries built here differ only in title, level and depth.
// Two calls with the same arguments give two objects with equal fields, which the coalescing test
// relies on.
Ref<LXReaderQorTableOfContentsItem> entry(std::string title, uint64_t level, uint64_t depth) {
  auto item = LXReaderQorTableOfContentsItem::init();
  item->setChapterIndex(1);
  item->setBlockID(1);
  item->setTitle(std::move(title));
  item->setLevel(level);
  item->setMaximumLevel(depth);
  return item;
}

class TableOfContentsPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->makeKeyAndVisible();
  }
  // Members are built in this order and destroyed in reverse, so the device profile and the manual
  // clock are in force before the window is created and until after it is gone.
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
};

// Levels count from zero, and the depth is the deepest level of the book, so level 0 of depth 1 is
// the upper of two. The indent grows with the level: in a deep book a chapter sits at 20 and a
// section at 38, and level 4 of depth 5 gets the same font and indent as a section. A composite
// item ignores its level: level 2 of depth 2 is bold 17 with no indent.
TEST_F(TableOfContentsPartsTest, TitlesAreSizedAndIndentedByLevelWithinTheDepth) {
  Ref<UIFont> regular16 = zk_systemFontOfSize(16), bold17 = zk_boldSystemFontOfSize(17),
              bold19 = zk_boldSystemFontOfSize(19);
  struct Case {
    const char* entry;
    uint64_t level, depth;
    bool composite;
    Ref<UIFont> font;
    double indent;
  } cases[] = {
      {"a flat book", 0, 0, false, regular16, 0},       {"a part of a two-level book", 0, 1, false, bold17, 0},
      {"a chapter of a two-level book", 1, 1, false, regular16, 18},
      {"a part of a deep book", 0, 2, false, bold19, 0}, {"a chapter of a deep book", 1, 2, false, bold17, 20},
      {"a section of a deep book", 2, 2, false, regular16, 38},
      {"a subsection of a deeper book", 4, 5, false, regular16, 38},
      {"a serial's episode", 2, 2, true, bold17, 0},
  };
  for (const Case& c : cases) {
    auto item = entry("x", c.level, c.depth);
    Ref<UIFont> font = _LXReaderTableOfContentsItemCell::_titleFontForItem(item.get(), c.composite);
    // An assertion, not an expectation, because the next lines dereference the font.
    ASSERT_TRUE(font) << c.entry;
    EXPECT_EQ(font->fontName(), c.font->fontName()) << c.entry;
    EXPECT_EQ(font->pointSize(), c.font->pointSize()) << c.entry;
    EXPECT_EQ(_LXReaderTableOfContentsItemCell::_titleLabelLeadingExtraMarginForItem(item.get(), c.composite), c.indent)
        << c.entry;
  }
  // No item gives no font, so callers have to be ready for a null result.
  EXPECT_FALSE(_LXReaderTableOfContentsItemCell::_titleFontForItem(nullptr, false));
}

TEST_F(TableOfContentsPartsTest, AOneRowTableIsFramedAboveAndBelow) {
  auto cell = _LXReaderTableOfContentsItemCell::create();
  cell->setFrame(CGRectMake(0, 100, 375, 47));
  window->addSubview(cell);
  cell->setTopmostItem(true);
  cell->setBottommostItem(true);
  cell->setItem(entry("Only", 0, 0));
  // Rebuilds the contents at once instead of waiting for the main queue, so the separators already
  // exist when the layout below runs.
  cell->updateCellContentsIfNeeded();
  cell->setSelected(true, false);
  window->layoutIfNeeded();
  // Two one-pixel lines at 2x.
  const double s = 1;
  ASSERT_TRUE(cell->topmostTopSeparatorView() && cell->topmostBottomSeparatorView() &&
              cell->bottommostBottomSeparatorView());
  // With s = 1 the inner bottom line takes the row's last point, y = 46 of 47, and is inset by 15
  // on both sides: 375 - 30 = 345.
  EXPECT_EQ(cell->bottommostTopSeparatorView()->frame(), CGRectMake(15, 47 - s, 375 - 30, s));
  EXPECT_EQ(cell->topmostBottomSeparatorView()->frame(), CGRectMake(15, 0, 345, s));
  // The outer lines of the frame lie outside the cell's own bounds, at y = -2 above the row and y
  // = 48 below it, so they show only while the cell does not clip its subviews.
  EXPECT_EQ(cell->topmostTopSeparatorView()->frame(), CGRectMake(15, -2 * s, 345, s));
  EXPECT_EQ(cell->bottommostBottomSeparatorView()->frame(), CGRectMake(15, 47 + s, 345, s));
  EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, s, 375, 47 - 2 * s));
  // Starts half a line higher than the content, at 0.5, and is 45.5 high, so it ends at 46,
  // exactly where the inner bottom line begins.
  EXPECT_EQ(cell->selectedBackgroundView()->frame(), CGRectMake(15, s - s / 2, 345, 47 - 2 * s + s / 2));
  // The selected background lies over the first row's top line.
  const auto& subviews = cell->subviews();
  auto at = [&](const UIView* view) {
    return std::find_if(subviews.begin(), subviews.end(), [&](const Ref<UIView>& v) { return v.get() == view; });
  };
  // Subviews are ordered from back to front, so the smaller position is the one drawn underneath.
  EXPECT_LT(at(cell->topmostBottomSeparatorView().get()), at(cell->selectedBackgroundView().get()));
  cell->setTopmostItem(false);
  // The separator goes as soon as the flag is cleared; no pump or forced update comes between.
  EXPECT_FALSE(cell->topmostTopSeparatorView());
}

TEST_F(TableOfContentsPartsTest, PageNumbersArePlaceholdersAndUpdatesCoalesce) {
  auto cell = _LXReaderTableOfContentsItemCell::create();
  window->addSubview(cell);
  // Lets any update queued by creating and adding the cell run first, so the count taken next is a
  // settled baseline.
  pumpMainUntilIdle();
  uint64_t before = cell->contentUpdateCount();
  cell->setItem(entry("Opening", 0, 0));
  cell->setPageNumber(0);
  cell->setCompositeItem(false);
  // The setters only schedule a rebuild. Nothing is counted until the main queue runs, and then
  // three changes cost one rebuild.
  EXPECT_EQ(cell->contentUpdateCount(), before);
  pumpMainUntilIdle();
  EXPECT_EQ(cell->contentUpdateCount(), before + 1);
  ASSERT_TRUE(cell->pageNumberLabel());
  // Page numbers are held from zero and shown from one, so 0 reads "1".
  EXPECT_EQ(cell->pageNumberLabel()->text(), "1");
  cell->setItem(entry("Opening", 0, 0));  // equal: nothing to rebuild
  pumpMainUntilIdle();
  EXPECT_EQ(cell->contentUpdateCount(), before + 1);
  cell->setPlaceholderItem(true);
  cell->updateCellContentsIfNeeded();  // forced: the pending rebuild is dropped
  pumpMainUntilIdle();
  // Two rebuilds in total: the coalesced one and the forced one. A third would mean that the
  // rebuild queued by the placeholder setter had still run.
  EXPECT_EQ(cell->contentUpdateCount(), before + 2);
  EXPECT_FALSE(cell->pageNumberLabel());
  EXPECT_TRUE(cell->placeholderLabel());
  EXPECT_EQ(cell->titleLabel()->textColor()->CGColor(), zk_grayColor()->CGColor());
  // A cell gone before the turn is simply not updated.
  {
    auto gone = _LXReaderTableOfContentsItemCell::create();
    // Queues an update and then drops the last reference here. The pump below runs the queue with
    // the cell gone, and the test passes by getting through it.
    gone->setPageNumber(4);
  }
  pumpMainUntilIdle();
}

// A title too long for the row is cut at its tail; the trailing label keeps its whole text.
TEST_F(TableOfContentsPartsTest, ALongTitleTruncatesBeforeTheTrailingLabelGivesWay) {
  for (bool placeholder : {false, true}) {
    SCOPED_TRACE(placeholder ? "placeholder" : "page number");
    auto cell = _LXReaderTableOfContentsItemCell::create();
    cell->setFrame(CGRectMake(0, 0, 345, 47));
    window->addSubview(cell);
    // Level 0 of depth 1 means the bold 17 font with no indent, on a title far wider than the 345
    // point row.
    cell->setItem(entry("Chapter Three: Counting the Catch of the Whole Long Season", 0, 1));
    cell->setCompositeItem(false);
    cell->setPlaceholderItem(placeholder);
    cell->setPageNumber(7);
    cell->updateCellContentsIfNeeded();
    cell->layoutIfNeeded();
    Ref<UILabel> trailing = placeholder ? cell->placeholderLabel() : cell->pageNumberLabel();
    ASSERT_TRUE(trailing);
    EXPECT_GE(trailing->frame().size.width, trailing->intrinsicContentSize().width);
    EXPECT_LE(CGRectGetMaxX(cell->titleLabel()->frame()), CGRectGetMinX(trailing->frame()));
    // Guards against a title squeezed to nothing, which would also satisfy the check above.
    EXPECT_GT(cell->titleLabel()->frame().size.width, 100);
    // Takes the cell out of the shared window, so the second round is laid out without the first.
    cell->removeFromSuperview();
  }
}

TEST_F(TableOfContentsPartsTest, TheHeaderStacksItsTextsBetweenFixedMargins) {
  auto header = _LXReaderTableOfContentsHeaderView::create();
  header->setPreferredMaxLayoutWidth(375);
  // Constraints are refreshed before each measurement, since the texts change between calls. The
  // width is required and the height only a weak wish for 0, so the result is the smallest height
  // that holds the texts.
  auto height = [&] {
    header->updateConstraintsIfNeeded();
    return header->systemLayoutSizeFittingSize({375, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
        .height;
  };
  // Without any text the margins vanish too, and the header takes no room.
  EXPECT_EQ(height(), 0);
  header->setPublicationTitle("Title");
  double titleOnly = height();
  ASSERT_EQ(header->labels().size(), 1u);
  double line = header->labels()[0]->intrinsicContentSize().height;
  EXPECT_DOUBLE_EQ(titleOnly, 47 + line + 47);
  // An empty string counts as no subtitle: it adds no label.
  header->setPublicationSubtitle("");
  EXPECT_EQ(header->labels().size(), 1u);
  header->setPublicationAuthor("Ann Author");
  ASSERT_EQ(header->labels().size(), 2u);
  // The label wraps the author's name in further text, so the name is searched for, not compared.
  EXPECT_NE(header->labels()[1]->text(), "Ann Author");
  EXPECT_NE(header->labels()[1]->text().find("Ann Author"), std::string::npos);
  // A second label adds a gap of 2 and its own height; the two margins of 47 are counted once.
  EXPECT_DOUBLE_EQ(height(), titleOnly + 2 + header->labels()[1]->intrinsicContentSize().height);
  header->setPreferredMaxLayoutWidth(300);
  // The new width reaches labels that already exist, less 60: 300 gives 240.
  EXPECT_EQ(header->labels()[1]->preferredMaxLayoutWidth(), 300 - 60);
  header->setPublicationAuthor(std::nullopt);
  EXPECT_EQ(header->labels().size(), 1u);
}

TEST_F(TableOfContentsPartsTest, TheDarkHeaderReadsPlainlyOnTheDarkScreen) {
  auto header = _LXReaderTableOfContentsHeaderView::create();
  header->setPublicationTitle("Title");
  header->setPublicationAuthor("Ann Author");
  // The theme is set after the texts, so labels made before the change must take the dark colours
  // as well.
  zk_setThemeStyle(*header, ZKThemeStyleDark);
  ASSERT_EQ(header->labels().size(), 2u);
  for (const auto& label : header->labels()) {
    SCOPED_TRACE(label->text());
    // Reads the colour from the attributed text, since that is what gets drawn.
    const Ref<UIColor> foreground = label->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0);
    ASSERT_TRUE(foreground);
    EXPECT_GE(contrastRatio(foreground->CGColor(), zk_darkBackgroundColor()->CGColor()), 7);
  }
}

// The radius is half of 37, rounded to whole pixels. At 2x, 18.5 points are 37 pixels and stay as
// they are; at 3x they are 55.5 pixels, rounded up to 56, hence 56 / 3. The border is one pixel,
// 1/2 or 1/3 of a point.
TEST_F(TableOfContentsPartsTest, TheCloseButtonIsAPixelAlignedCircle) {
  struct Case {
    const char* device;
    double radius, border;
  } cases[] = {{"iphone-4.7", 18.5, 0.5}, {"iphone-5.5", 56.0 / 3, 1.0 / 3}};
  for (const Case& c : cases) {
    // Overrides the fixture's profile for one round, so the button has to be created after it.
    ScopedDeviceProfile device(c.device);
    auto button = _LXReaderTableOfContentsCancellationButton::create();
    EXPECT_EQ(button->intrinsicContentSize(), CGSizeMake(37, 37)) << c.device;
    button->setFrame(CGRectMake(15, 35, 37, 37));
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->layer()->cornerRadius(), c.radius) << c.device;
    EXPECT_DOUBLE_EQ(button->layer()->borderWidth(), c.border) << c.device;
  }
}

}  // namespace
