/*
 * Checks when a table cell redraws its two drawing views, one for the normal and one for the
 * selected look, and what backgrounds they paint. The redraw tests first settle the cell, so that
 * no display is pending, then change one thing and read the needsDisplay flags. The colour test
 * reads pixels from the drawn layers, and the last test goes through a table's register and
 * dequeue calls.
 */
#include "ui/controls/LXReaderTableViewCell.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIGraphics.h"

namespace {

// A cell with a title that redraws it, without its setter asking for it.
class TitleCell : public LXReaderTableViewCell {
 public:
  // The name must match the key passed to changeValueForKey in setTitle, as that key is the only
  // link between the two.
  std::vector<std::string> keyPathsForValuesInvalidatingDisplay() const override { return {"title"}; }
  void setTitle(std::string title) {
    // The assignment runs inside the change block, so the notification surrounds the actual
    // change.
    changeValueForKey("title", [&] { title_ = std::move(title); });
  }
  void drawContentRect(CGRect) override { ++contentDraws; }
  int contentDraws = 0;

 private:
  std::string title_;
};

// Layout comes first so the drawing views have their size before they draw. Displaying both then
// clears their flags, without which a later needsDisplay check would prove nothing.
void settle(LXReaderTableViewCell& cell) {
  cell.layoutIfNeeded();
  cell.drawingContentView()->layer()->displayIfNeeded();
  cell.selectedDrawingContentView()->layer()->displayIfNeeded();
}

// Draws anything pending before reading, so the pixel shows the current colours. The value has
// alpha in the top byte, then red, green and blue. The view must have contents by then, as the
// pointer is dereferenced directly.
uint32_t pixelOf(UIView& view) {
  view.layer()->displayIfNeeded();
  return view.layer()->contents()->pixelAt(1, 1);
}

TEST(LXReaderTableViewCellTest, SelectionRedrawsTheSelectedViewAndDeselectingBoth) {
  auto cell = LXReaderTableViewCell::create();
  settle(*cell);
  EXPECT_EQ(cell->drawingContentView()->frame(), cell->bounds());
  EXPECT_EQ(cell->contentView()->superview(), nullptr);
  cell->setSelected(true);
  EXPECT_TRUE(cell->selectedDrawingContentView()->layer()->needsDisplay());
  // Selecting leaves the normal view's drawing valid; deselecting below marks both.
  EXPECT_FALSE(cell->drawingContentView()->layer()->needsDisplay());
  settle(*cell);
  cell->setSelected(false);
  EXPECT_TRUE(cell->selectedDrawingContentView()->layer()->needsDisplay());
  EXPECT_TRUE(cell->drawingContentView()->layer()->needsDisplay());
  settle(*cell);
  cell->setHighlighted(true, false);
  EXPECT_FALSE(cell->drawingContentView()->layer()->needsDisplay());
  settle(*cell);
  cell->setNeedsDisplay();
  EXPECT_TRUE(cell->drawingContentView()->layer()->needsDisplay());
  EXPECT_TRUE(cell->selectedDrawingContentView()->layer()->needsDisplay());
}

TEST(LXReaderTableViewCellTest, ListedPropertiesRedraw) {
  auto cell = LXReaderTableViewCell::create<TitleCell>("title");
  settle(*cell);
  // Settling may already have drawn the content, so the test compares with this count and not with
  // zero.
  const int before = cell->contentDraws;
  cell->setTitle("Chapter One");
  EXPECT_TRUE(cell->drawingContentView()->layer()->needsDisplay());
  settle(*cell);
  // Settling displays both views, yet the title change may cost just one content draw.
  EXPECT_EQ(cell->contentDraws, before + 1);
}

TEST(LXReaderTableViewCellTest, DefaultBackgroundsAreWhiteAndTranslucentGrey) {
  auto cell = LXReaderTableViewCell::create();
  settle(*cell);
  EXPECT_EQ(pixelOf(*cell->drawingContentView()), 0xffffffffu);
  // Grey 0.8 at alpha 0.5 over white: 0.9.
  const uint32_t highlighted = pixelOf(*cell->selectedDrawingContentView());
  // The target is 229.5, so a tolerance of 1 accepts rounding to 229 or 230. One channel is enough
  // for a grey.
  EXPECT_NEAR(highlighted & 0xff, 0.9 * 255, 1);
  cell->setBackgroundColor(UIColor::redColor());
  cell->setHighlightedBackgroundColor(UIColor::blueColor());
  // The views were drawn above with the default colours, so both are marked again before their
  // pixels are read.
  cell->setNeedsDisplay();
  cell->setSelected(true);
  // The mask drops the alpha byte and leaves the colour channels to compare.
  EXPECT_EQ(pixelOf(*cell->drawingContentView()) & 0xffffff, 0xff0000u);
  EXPECT_EQ(pixelOf(*cell->selectedDrawingContentView()) & 0xffffff, 0x0000ffu);
}

TEST(LXReaderTableViewCellTest, RegistersAndDequeuesByItsOwnClass) {
  auto table = UITableView::create(CGRectMake(0, 0, 320, 480));
  LXReaderTableViewCell::registerReusableCellInTableView<TitleCell>(*table);
  Ref<TitleCell> cell = LXReaderTableViewCell::dequeueReusableCellInTableView<TitleCell>(*table, NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  cell->setTitle("x");
  EXPECT_TRUE(cell->drawingContentView()->layer()->needsDisplay());
}

}  // namespace
