/*
 * Lays out a chapter-update cell from a hand-built item and compares its frames, texts, fonts and
 * colours with the current layout constants. Each test pins a device profile first, because the
 * expected sizes come from it, and then goes through laidOut, which creates, sizes, fills and lays
 * out the cell before anything is read.
 */
#include "library/LXChapterUpdateNotificationCell.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIFont.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

LXUpdatedChapter chapter(bool read, std::string publishTime = "2026-02-17T12:00:00+0000") {
  LXUpdatedChapter item;
  item.id = 9501;
  item.title = "Chapter 45";
  item.desc = "What happens in chapter 45 of the serial, told in a line or two, and then some more words.";
  item.cover = "file:///etc/passwd";
  item.hasRead = read;
  item.publishTime = std::move(publishTime);
  item.payload = std::make_shared<LXUpdatedChapterPayload>();
  item.payload->worksTitle = "Serial 1";
  return item;
}

class LXChapterUpdateNotificationCellTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
  // The frame is set before the layout pass because the subviews are placed from its width. The
  // 120 is only a starting height; the height the cell asks for is read from height().
  Ref<LXChapterUpdateNotificationCell> laidOut(const LXUpdatedChapter& item, double width) {
    auto cell = LXChapterUpdateNotificationCell::create();
    cell->setFrame({{0, 0}, {width, 120}});
    cell->setupWithChapter(item);
    cell->layoutIfNeeded();
    return cell;
  }
};

TEST_F(LXChapterUpdateNotificationCellTest, CoversAreOneAndAHalfTimesTheirWidthOnEachDevice) {
  struct Case {
    const char* profile;
    CGSize cover;
  };
  // The heights are rounded to whole points: 55 × 1.5 = 82.5 gives 83, while 62 × 1.5 = 93 is
  // already whole.
  for (const Case& c : {Case{"iphone-4", {55, 83}}, Case{"iphone-4.7", {62, 93}}}) {
    SCOPED_TRACE(c.profile);
    ScopedDeviceProfile device{c.profile};
    const LXLayoutConstants& constants = lx_currentLayoutConstants();
    auto cell = laidOut(chapter(false), 320);
    const CGRect cover = cell->coverImage()->frame();
    EXPECT_EQ(cover.size, c.cover);
    EXPECT_EQ(cover.origin.x, 320 - c.cover.width - constants.pageInset());
    EXPECT_EQ(cover.origin.y, constants.defaultContentInset());
    // A non-http cover loads nothing: the placeholder stands.
    EXPECT_TRUE(cell->coverImage()->image());
    const double D = constants.defaultContentInset();
    // The taller of the two columns decides: the info line's bottom or the cover's, plus one
    // content inset below it.
    EXPECT_EQ(cell->height(),
              std::max(CGRectGetMaxY(cell->infoLabel()->frame()), CGRectGetMaxY(cover)) + D);
    EXPECT_EQ(cell->abstractLabel()->frame().origin.y, CGRectGetMaxY(cell->chapterTitleLabel()->frame()) + D);
    EXPECT_LE(cell->abstractLabel()->frame().size.height, 40);
    EXPECT_EQ(cell->infoLabel()->frame().origin.y, CGRectGetMaxY(cell->abstractLabel()->frame()) + 4);
  }
}

TEST_F(LXChapterUpdateNotificationCellTest, UnreadItemsStandOutAndServerTextIsNeverAFormat) {
  ScopedDeviceProfile device{"iphone-4.7"};
  auto unread = laidOut(chapter(false), 375);
  EXPECT_EQ(unread->infoLabel()->text(), "2026-02-17 from “Serial 1”");
  EXPECT_EQ(unread->chapterTitleLabel()->font()->fontName(), zk_boldSystemFontOfSize(lx_currentLayoutConstants().textSize())->fontName());
  EXPECT_EQ(unread->backgroundColor(), zk_whiteColor());
  auto read = laidOut(chapter(true), 375);
  EXPECT_EQ(read->chapterTitleLabel()->font()->fontName(), zk_systemFontOfSize(lx_currentLayoutConstants().textSize())->fontName());
  // Highlighting turns a read cell white, and ending it must bring back the read colour, not the
  // white of an unread cell.
  read->setHighlighted(true, false);
  EXPECT_EQ(read->backgroundColor(), zk_whiteColor());
  read->setHighlighted(false, false);
  EXPECT_EQ(read->backgroundColor(), zk_lightBackgroundColor());

  // A publish time that does not parse leaves the date part empty, so the info line starts with
  // the space that would have followed it.
  LXUpdatedChapter hostile = chapter(false, "yesterday");
  hostile.title = "%@%n";
  hostile.payload->worksTitle = "%@ %s";
  auto cell = laidOut(hostile, 375);
  EXPECT_EQ(cell->infoLabel()->text(), " from “%@ %s”");
  EXPECT_EQ(cell->chapterTitleLabel()->text(), "%@%n");
}

}  // namespace
