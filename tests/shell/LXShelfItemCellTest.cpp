/*
 * Binds entries to one shelf cell in a visible window and checks the title, cover, unread dot,
 * progress overlay and check box it shows. After binding, the cases change the entry, post a
 * download notification or switch a cell mode, then read the subviews back. Fades are run by
 * stepping a manual clock and pumping the main queue. The last case tests the title label alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "data/LXDownloadManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIWindow.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

const Date kMonday = Date(1'700'000'000);
const Date kTuesday = Date(1'700'086'400);

class ShelfCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->makeKeyAndVisible();
    window->addSubview(cell);
    cell->layoutIfNeeded();
  }
  void TearDown() override {
    // Queued main-thread work runs here, while the members it may use still exist; they are
    // destroyed after TearDown returns.
    cell->removeFromSuperview();
    pumpMainUntilIdle();
  }

  static Ref<LXLocalShelfItem> item(uint64_t state = LXLocalShelfItemStateDownloaded) {
    auto item = std::make_shared<LXLocalShelfItem>();
    item->setState(state);
    item->setTitle("Sample title");
    return item;
  }
  bool dotShown() const { return cell->unreadBadgeView() && !cell->unreadBadgeView()->isHidden(); }
  void advance(double seconds) {
    // Steps of at most 0.05 seconds, each followed by a pump, let work scheduled in one step run
    // before the next; advance(0.1) makes two. The 1e-9 limit ignores the remainder that repeated
    // subtraction can leave.
    for (double left = seconds; left > 1e-9; left -= 0.05) {
      clock.advance(std::min(0.05, left));
      pumpMainUntilIdle();
    }
  }

  // Members are built in this order and destroyed in reverse, so the three scoped objects are in
  // place before the window and cell and outlast both.
  ScopedAppHome home;
  ScopedManualClock clock;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXShelfItemCell> cell = LXShelfItemCell::create({0, 0, 95, 178});
};

// 1.5 times 95 is 142.5, expected as 143. The title starts 8 lower, at 151, and takes the
// remaining 27 down to the cell's bottom at 178.
TEST_F(ShelfCellTest, TheCoverTakesOneAndAHalfTimesTheWidthAndTheTitleFollowsAfterTheGap) {
  EXPECT_EQ(cell->coverRect().size.height, 143);
  EXPECT_EQ(cell->overlayView()->frame().size.height, 143);
  EXPECT_EQ(cell->titleLabel()->frame().origin.y, 151);
  EXPECT_EQ(CGRectGetMaxY(cell->titleLabel()->frame()), 178);
}

TEST_F(ShelfCellTest, TheDotHangsBeforeTheFirstLineOfTheTitle) {
  cell->setItem(item());
  cell->layoutIfNeeded();
  ASSERT_TRUE(dotShown());
  const CGRect dot = cell->unreadBadgeView()->frame();
  EXPECT_EQ(dot.size.width, 7);
  EXPECT_EQ(CGRectGetMaxX(dot), -2);
  const double firstLine = cell->titleLabel()->centerYOfFirstLine();
  EXPECT_GT(firstLine, 0);
  // centerYOfFirstLine is measured within the label, hence the 151 added for the label's top; 3.5
  // is half the dot, which centres it on that line.
  EXPECT_EQ(dot.origin.y, std::round(firstLine - 3.5) + 151);
  EXPECT_EQ(cell->unreadBadgeView()->layer()->cornerRadius(), 3.5);
}

// The dot needs state 0 and either no opening date or a modification strictly later than the last
// opening, so equal dates count as read. The rows with another state have dates that would show
// the dot if the state were ignored.
TEST_F(ShelfCellTest, UnreadRule) {
  struct Row {
    const char* when;
    uint64_t state;
    std::optional<Date> modified;
    std::optional<Date> opened;
    bool dot;
  };
  const Row rows[] = {
      {"never opened", 0, kMonday, std::nullopt, true},
      {"never opened nor modified", 0, std::nullopt, std::nullopt, true},
      {"opened after the modification", 0, kMonday, kTuesday, false},
      {"opened when modified", 0, kMonday, kMonday, false},
      {"opened, never modified", 0, std::nullopt, kMonday, false},
      {"an update downloaded after the last opening", 0, kTuesday, kMonday, true},
      {"pending", 1, kTuesday, kMonday, false},
      {"downloading", 2, std::nullopt, std::nullopt, false},
      {"paused", 3, std::nullopt, std::nullopt, false},
      {"failed", 4, std::nullopt, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    auto entry = item(row.state);
    entry->setModificationDate(row.modified);
    entry->setAccessDate(row.opened);
    cell->setItem(entry);
    EXPECT_EQ(dotShown(), row.dot);
    cell->setItem(nullptr);
    EXPECT_FALSE(dotShown());
  }
}

TEST_F(ShelfCellTest, TheDotFollowsTheEntryThroughAnUpdate) {
  auto entry = item();
  cell->setItem(entry);
  EXPECT_TRUE(dotShown());
  entry->setModificationDate(kMonday);
  entry->setAccessDate(kTuesday);
  EXPECT_FALSE(dotShown());
  // An update is queued: modified anew, pending, then downloaded.
  entry->setModificationDate(Date(1'700'200'000));
  // From here the dates alone would say unread, since 1,700,200,000 is later than kTuesday, so it
  // is the state that keeps the dot hidden until the download is done.
  entry->setState(LXLocalShelfItemStatePending);
  EXPECT_FALSE(dotShown());
  entry->setState(LXLocalShelfItemStateDownloading);
  EXPECT_FALSE(dotShown());
  entry->setState(LXLocalShelfItemStateDownloaded);
  EXPECT_TRUE(dotShown());
}

TEST_F(ShelfCellTest, CoverAlpha) {
  struct Row {
    const char* when;
    uint64_t state;
    bool selected;
    bool highlighted;
    double alpha;
  };
  const Row rows[] = {{"downloaded", 0, false, false, 1.0},     {"downloading", 2, false, false, 0.2},
                      {"selected, downloading", 2, true, false, 0.1},
                      {"selected, highlighted, downloaded", 0, true, true, 0.4},
                      {"highlighted, pending", 1, false, true, 0.16}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    cell->setItem(item(row.state));
    cell->setSelected(row.selected);
    cell->setHighlighted(row.highlighted);
    EXPECT_DOUBLE_EQ(cell->coverView()->alpha(), row.alpha);
    cell->setSelected(false);
    cell->setHighlighted(false);
    cell->setItem(nullptr);
  }
}

TEST_F(ShelfCellTest, TheOverlayFollowsTheEntryAndTheProgressItIsHanded) {
  auto entry = item(LXLocalShelfItemStateDownloading);
  cell->setItem(entry);
  ASSERT_TRUE(cell->overlayView()->waitingLabel());
  auto progress = NSProgress::discreteProgressWithTotalUnitCount(8);
  progress->setCompletedUnitCount(3);
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadProgressDidBecomeActiveNotification, entry, {}, {{LXDownloadProgressUserInfoKey, progress}}));
  // 3 of 8 units is 37.5%, shown as 38%. The notification names the entry as its object and
  // carries the progress in its user info.
  ASSERT_TRUE(cell->overlayView()->percentageLabel());
  EXPECT_EQ(cell->overlayView()->percentageLabel()->text(), "38%");
  // Another entry's announcement is not this cell's.
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadProgressDidBecomeActiveNotification, item(), {}, {{LXDownloadProgressUserInfoKey, nullptr}}));
  // Had the cell accepted the other entry's notification, its null progress would have replaced
  // this one.
  EXPECT_EQ(cell->overlayView()->progress(), progress);
  entry->setState(LXLocalShelfItemStateDownloaded);
  EXPECT_TRUE(cell->overlayView()->isHidden());
  EXPECT_EQ(cell->coverView()->alpha(), 1.0);
}

TEST_F(ShelfCellTest, BindingTheSameEntryAgainChangesNothing) {
  auto entry = item();
  cell->setItem(entry);
  // Clears the layout flag left by the first binding, so that a flag found afterwards can only
  // come from the second.
  cell->layoutIfNeeded();
  cell->setItem(entry);
  EXPECT_FALSE(cell->layer()->needsLayout());
  // One registration per key: a second would survive one removal.
  EXPECT_TRUE(entry->removeObserver(cell.get(), "state"));
  EXPECT_FALSE(entry->removeObserver(cell.get(), "state"));
}

TEST_F(ShelfCellTest, TheEntryDrivesTitleSampleMarkAndCover) {
  auto entry = item();
  entry->setSample(true);
  entry->setCoverURL("http://127.0.0.1:1/covers/1.jpg");
  cell->setItem(entry);
  EXPECT_EQ(cell->titleLabel()->text(), "Sample title");
  EXPECT_TRUE(cell->coverView()->isSample());
  ASSERT_TRUE(cell->coverView()->coverURL());
  EXPECT_EQ(cell->coverView()->coverURL()->absoluteString(), "http://127.0.0.1:1/covers/1.jpg");
  // The changes from here on reach the cell without another setItem. Clearing the mark has to
  // remove its image view, not just hide it.
  entry->setSample(false);
  EXPECT_FALSE(cell->coverView()->isSample());
  EXPECT_FALSE(cell->coverView()->sampleImageView());
  entry->setTitle("Another title");
  EXPECT_EQ(cell->titleLabel()->text(), "Another title");
}

TEST_F(ShelfCellTest, AReusedCellShowsThePlaceholderUntilItsCoverArrives) {
  const Ref<UIImage> placeholder = _LXShelfItemCoverView::_defaultCoverImage();
  ASSERT_TRUE(placeholder);
  auto first = item();
  first->setCoverURL("http://127.0.0.1:1/covers/1.jpg");
  cell->setItem(first);
  // The first cover arrived.
  cell->coverView()->setImage(UIImage::imageNamed("ic_checked"));
  cell->prepareForReuse();
  EXPECT_EQ(cell->coverView()->image(), placeholder);
  auto second = item();
  second->setCoverURL("http://127.0.0.1:1/covers/2.jpg");
  cell->setItem(second);
  EXPECT_EQ(cell->coverView()->image(), placeholder);
  EXPECT_FALSE(cell->item() == first);
}

TEST_F(ShelfCellTest, EditingFadesTheCheckBoxInAndOut) {
  cell->setEditing(true, true);
  EXPECT_TRUE(cell->isEditing());
  auto box = cell->editingAccessoryView();
  ASSERT_TRUE(box);
  cell->layoutIfNeeded();
  EXPECT_EQ(box->frame().size.width, 25);
  // The box ends 5 points inside the cover's right and bottom edges, at 90 and 138, not at the
  // bottom of the 178-high cell.
  EXPECT_EQ(CGRectGetMaxX(box->frame()), 95 - 5);
  EXPECT_EQ(CGRectGetMaxY(box->frame()), 143 - 5);
  EXPECT_FALSE(box->isSelected());
  cell->setSelected(true);
  EXPECT_TRUE(box->isSelected());

  cell->setEditing(false, true);
  EXPECT_FALSE(cell->isEditing());
  advance(0.1);
  // On again before the fade ends: the same box.
  cell->setEditing(true, true);
  EXPECT_TRUE(cell->isEditing());
  // Half a second outlasts the fades. The interrupted fade-out must not remove the box, which has
  // to be back at full alpha.
  advance(0.5);
  EXPECT_EQ(cell->editingAccessoryView(), box);
  EXPECT_EQ(box->alpha(), 1);

  cell->setEditing(false, true);
  advance(0.5);
  EXPECT_FALSE(cell->editingAccessoryView());
  EXPECT_EQ(box->superview(), nullptr);
}

struct TitleCase {
  const char* title;
  double height;  // of the label
  size_t lines;
  bool truncated;
};

TEST_F(ShelfCellTest, TitleLines) {
  // The same long title gets two lines at height 40 and one at 20, truncated both times; an empty
  // title draws no line and is not truncated.
  const TitleCase cases[] = {
      {"Short", 40, 1, false},
      {"A title that is far too long to fit in two lines of this narrow label at all", 40, 2, true},
      {"A title that is far too long to fit in two lines of this narrow label at all", 20, 1, true},
      {"", 40, 0, false},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    auto label = _LXShelfItemTitleLabel::create();
    label->setFrame({0, 0, 95, c.height});
    label->setText(std::string(c.title));
    label->layoutIfNeeded();
    auto drawn = label->drawnLines();
    EXPECT_EQ(drawn.lines.size(), c.lines);
    EXPECT_EQ(drawn.truncated, c.truncated);
    // The return value is the line's width, so a truncated line has to fit in 95 as well.
    for (const auto& line : drawn.lines) EXPECT_LE(line->typographicBounds(nullptr, nullptr, nullptr), 95);
  }
}

}  // namespace
