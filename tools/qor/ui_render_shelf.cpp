// The shelf's demo of `qor ui-render`.
#include "tools/qor/ShelfDemos.h"

#include <vector>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalUserRuntime.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "shell/root/LXRootViewController.h"
#include "shell/shelf/LXShelfCollectionViewFlowLayout.h"
#include "shell/shelf/LXShelfEmptyHintView.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "shell/shelf/LXShelfViewController.h"
#include "ui/ZKKitInstall.h"

namespace {

// Left and top margin of the hand-placed grid; the hint beside the grid starts at the same height.
constexpr double kGridInset = 20;
// Modification date of each row in the cells demo. It is fixed, so the read and unread rows differ
// only in which side of it their access date falls.
constexpr Date kOpened{1'700'000'000};

struct ShelfDemo {
  // Declared first and so destroyed last: the held cells and progress objects go while the manual
  // clock is still in place.
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  std::vector<Ref<NSObject>> held;
};

// One cell of the grid. The table below fills it by position, so a field moved here has to move in
// each row as well.
struct DemoEntry {
  const char* title;
  uint64_t state;
  double fraction;  // below 0: no progress object
  bool sample;
  bool unread;
  bool editing;
  bool selected;
  CGColor cover;
};

// A cover in one colour with a lighter band, as a delivered cover would stand in for.
Ref<UIImage> coverImage(CGColor colour) {
  // The context is opaque and at the screen's scale, so the cover is drawn at the pixel density it
  // is shown at. The image has to be taken before the context is ended.
  UIGraphicsBeginImageContextWithOptions({80, 120}, true, UIScreen::mainScreen()->scale());
  CGContext* context = UIGraphicsGetCurrentContext();
  context->setFillColor(colour);
  context->fillRect({0, 0, 80, 120});
  // White at 35 percent blends with the colour beneath it, so the band is a lighter shade of the
  // same cover, from y 30 to y 52.
  context->setFillColor({1, 1, 1, 0.35});
  context->fillRect({0, 30, 80, 22});
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// Runs the main queue until idle, four times over. It does not move the clock itself; timed work
// is brought on by advance().
void settle() {
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

}  // namespace

// Lays the cells straight on the window, with no collection view: positions are worked out here
// from the flow layout's own measures. The caller must hold keepAlive as long as it uses the
// window, since the clock lives in it.
Ref<UIWindow> shelfCellsDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShelfDemo>();
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(UIColor::whiteColor());
  window->makeKeyAndVisible();

  // Eight entries in three columns make rows of three, three and two. The last two are both in
  // editing, one selected and one not, so the two looks can be compared.
  const DemoEntry entries[] = {
      {"The Lighthouse Keeper's Almanac", 0, -1, false, true, false, false, {0.36, 0.52, 0.64, 1}},
      {"Notes from a Small Garden", 0, -1, true, false, false, false, {0.62, 0.45, 0.36, 1}},
      {"Rivers", 1, -1, false, false, false, false, {0.45, 0.58, 0.42, 1}},
      {"A Short History of Nearly Every Bridge", 2, 0.375, false, false, false, false, {0.55, 0.40, 0.58, 1}},
      {"Winter Recipes", 3, 0.4, false, false, false, false, {0.70, 0.60, 0.35, 1}},
      {"The Quiet Engine", 4, -1, false, false, false, false, {0.40, 0.40, 0.45, 1}},
      {"Letters to a Young Cartographer", 0, -1, false, false, true, true, {0.30, 0.55, 0.55, 1}},
      {"Tides", 0, -1, false, false, true, false, {0.65, 0.38, 0.40, 1}},
  };
  // Asked only for its sizes and spacings, so the cells here follow the layout class when its
  // measures change.
  auto layout = LXShelfCollectionViewFlowLayout::create();
  const CGSize item = layout->itemSize();
  const double interitem = layout->minimumInteritemSpacing();
  const double line = layout->minimumLineSpacing();
  constexpr int kColumns = 3;
  for (size_t index = 0; index < std::size(entries); ++index) {
    const DemoEntry& entry = entries[index];
    auto row = std::make_shared<LXLocalShelfItem>();
    row->setTitle(std::string(entry.title));
    row->setSample(entry.sample);
    row->setState(entry.state);
    row->setModificationDate(kOpened);
    // Unread is expressed through dates alone: opened a minute before the last change for an
    // unread row, a minute after it for the others.
    row->setAccessDate(entry.unread ? kOpened.addingTimeInterval(-60) : kOpened.addingTimeInterval(60));
    // The remainder gives the column and the whole-number division the row: index 4 is column 1,
    // row 1, one step right and one step down. The division must happen before the conversion to
    // double, or rows would come out fractional.
    const double x = kGridInset + double(index % kColumns) * (item.width + interitem);
    const double y = kGridInset + double(index / kColumns) * (item.height + line);
    auto cell = LXShelfItemCell::create({x, y, item.width, item.height});
    window->addSubview(cell);
    cell->setItem(row);
    // Given after the item, so that this is the last image the cover view receives here.
    cell->coverView()->setImage(coverImage(entry.cover));
    if (entry.fraction >= 0) {
      auto progress = NSProgress::discreteProgressWithTotalUnitCount(1000);
      // Fractions become thousandths: 0.375 is 375 units of 1000. An entry with fraction 0 would
      // still get a progress object; only a negative one goes without.
      progress->setCompletedUnitCount(static_cast<int64_t>(entry.fraction * 1000));
      // A paused download keeps its progress until the manager drops it.
      if (entry.state == LXLocalShelfItemStatePaused) row->setState(LXLocalShelfItemStateDownloading);
      // Posting runs the observers before it returns, so they see the row in the downloading state
      // set just above, and the state can be put back right after.
      NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
          LXDownloadProgressDidBecomeActiveNotification, row, {}, {{LXDownloadProgressUserInfoKey, progress}}));
      // Restores the listed state of a paused row; for the other rows this sets the value they
      // already have.
      row->setState(entry.state);
      demo->held.push_back(progress);
    }
    cell->setEditing(entry.editing, false);
    cell->setSelected(entry.selected);
    demo->held.push_back(row);
    demo->held.push_back(cell);
  }

  // Beside the grid where the screen has room for it.
  const CGRect screen = UIScreen::mainScreen()->bounds();
  // Three widths and the two gaps between them, plus the left margin. With items 100 wide and gaps
  // of 10 that is 20 + 300 + 20 = 340, and the hint would need a screen at least 640 wide.
  const double gridRight = kGridInset + kColumns * item.width + (kColumns - 1) * interitem;
  if (screen.size.width - gridRight >= 300) {
    auto hint = LXShelfEmptyHintView::create();
    const double width = screen.size.width - gridRight;
    // Priority 1000 makes the width binding, while 50 lets the zero height give way to the
    // content, so the result is the height the hint needs at this width.
    const CGSize fitting = hint->systemLayoutSizeFittingSize({width, 0}, 1000, 50);
    hint->setFrame({gridRight, kGridInset, width, fitting.height});
    window->addSubview(hint);
    demo->held.push_back(hint);
  }
  window->layoutIfNeeded();
  settle();
  // The shared pointer to void still destroys a ShelfDemo properly, so the clock and the held
  // objects end when the caller lets go.
  keepAlive = demo;
  return window;
}

// --- The bookshelf screen ----------------------------------------------------------------

namespace {

// State of the whole-screen demo. The order matters here too: the held objects and the root
// controller are released before the clock.
struct ShelfScreenDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<LXRootViewController> root;
  std::vector<Ref<NSObject>> held;
};

// The clock moves on in small steps so that each fade ends on its own turn.
void advance(ShelfScreenDemo& demo, double seconds) {
  // Ten steps for 0.5 seconds; 0.12 would go as 0.05, 0.05 and 0.02. The small tolerance stops a
  // rounding remainder from adding one more, nearly empty step. Zero or less does nothing.
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    settle();
  }
}

struct ScreenBook {
  const char* title;
  uint64_t state;
  bool unread;
  double fraction;  // below 0: no progress object
  CGColor cover;
};

// A book's place in this table fixes its publication ID, which is the index plus one: "Winter
// Recipes" at index 3 has ID 4. putBooksOnTheShelf() and dressVisibleCells() both rely on that.
const ScreenBook kScreenBooks[] = {
    {"The Lighthouse Keeper's Almanac", 0, true, -1, {0.36, 0.52, 0.64, 1}},
    {"Rivers", 1, false, -1, {0.45, 0.58, 0.42, 1}},
    {"A Short History of Nearly Every Bridge", 2, false, 0.375, {0.55, 0.40, 0.58, 1}},
    {"Winter Recipes", 3, false, -1, {0.70, 0.60, 0.35, 1}},
    {"The Quiet Engine", 4, false, -1, {0.40, 0.40, 0.45, 1}},
};

// Adds all the IDs in one call, then fetches each item back from the manager to fill in its title,
// state and dates.
void putBooksOnTheShelf(LXLocalShelfManager& shelf) {
  std::vector<uint64_t> ids;
  for (size_t index = 0; index < std::size(kScreenBooks); ++index) ids.push_back(index + 1);
  shelf.addItemsWithPublicationIDs(ids);
  for (size_t index = 0; index < std::size(kScreenBooks); ++index) {
    const ScreenBook& book = kScreenBooks[index];
    auto item = shelf.itemWithPublicationID(index + 1);
    // Changed after they were added, an hour apart: newest first in the listed order.
    const Date changed = Date::now().addingTimeInterval(3600.0 * double(std::size(kScreenBooks) - index));
    item->setTitle(std::string(book.title));
    item->setState(book.state);
    // With five books the first is dated five hours from now and the last one hour from now, so
    // each date is later than the moment the books were added.
    item->setModificationDate(changed);
    item->setAccessDate(changed.addingTimeInterval(book.unread ? -60 : 60));
    // Called once all the fields are set, so the manager is handed the finished item.
    shelf.updateItem(item);
  }
}

// Covers come from the network, which the demo has not got: each cell on
// screen gets its book's colour, and the download its progress.
void dressVisibleCells(UICollectionView& grid, ShelfScreenDemo& demo) {
  // Works only on cells that exist at this moment, so the caller has to lay the window out first.
  for (const auto& view : grid.visibleCells()) {
    auto cell = std::dynamic_pointer_cast<LXShelfItemCell>(view);
    if (!cell || !cell->item()) continue;
    // Turns the ID back into a table index. An ID of 0 wraps round to a huge unsigned number,
    // which the range check below turns away along with IDs past the end.
    const uint64_t index = cell->item()->publicationID() - 1;
    if (index >= std::size(kScreenBooks)) continue;
    const ScreenBook& book = kScreenBooks[index];
    cell->coverView()->setImage(coverImage(book.cover));
    if (book.fraction < 0) continue;
    auto progress = NSProgress::discreteProgressWithTotalUnitCount(1000);
    progress->setCompletedUnitCount(static_cast<int64_t>(book.fraction * 1000));
    // A notification reaches only those already observing, so it is posted once the cells are on
    // screen and hold their items.
    NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
        LXDownloadProgressDidBecomeActiveNotification, cell->item(), {}, {{LXDownloadProgressUserInfoKey, progress}}));
    demo.held.push_back(progress);
  }
}

}  // namespace

// Drives the real shelf screen: signs in, opens the shelf, fills its manager, dresses the cells,
// then brings about the asked state by touch or typing. An unknown state name gives null before
// any shared setting is changed.
Ref<UIWindow> shelfScreenDemo(const std::string& state, std::shared_ptr<void>& keepAlive) {
  if (state != "normal" && state != "editing" && state != "searching" && state != "empty" && state != "failed")
    return nullptr;
  ZKKitInstall();
  LXLocalUserRuntime::registerWithAppContext();
  // Registered before the root controller is made. The cast further down expects the controller on
  // top of the shelf tab to be this class.
  LXNeighbours::registerClass("LXShelfViewController", [] { return LXShelfViewController::initWithNibName(); });
  // Offline: nothing starts downloading, and what the user model asks goes nowhere.
  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x4);
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, "http://127.0.0.1:1"));
  // Offline, the demo user's account type is never known, which would bring the
  // sign-in alert over the grid; the demo is of the shelf.
  context->setUserHasTurnedOffLoginToast(true);

  auto demo = std::make_shared<ShelfScreenDemo>();
  demo->root = LXRootViewController::create();
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  settle();
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  // The session is granted its authorization first and only then made the app's own, so the
  // context never receives it without tokens.
  session->grantAuthorizationWithHVKRegisterResponse(
      Value::dictionary({{"halvik_user_id", uint64_t(1)}, {"access_token", "demo"}, {"refresh_token", "demo"}}));
  context->setApiSession(session);
  advance(*demo, 0.5);
  demo->root->openShelf();
  advance(*demo, 1.0);
  auto shelf = std::dynamic_pointer_cast<LXShelfViewController>(demo->root->shelfNavController()->topViewController());
  // Without the shelf screen or a manager there is nothing to fill. keepAlive is left as it was,
  // and the demo state ends with this return.
  if (!shelf || !context->shelfManager()) return nullptr;
  if (state != "empty") putBooksOnTheShelf(*context->shelfManager());
  if (state == "failed") {
    // The failed book's manifest never came: it has no title of its own.
    for (const auto& item : context->shelfManager()->items()) {
      // Found by state and not by position, so the table can be reordered freely.
      if (item->state() != LXLocalShelfItemStateError) continue;
      item->setTitle(std::nullopt);
      context->shelfManager()->updateItem(item);
    }
  }
  // Gives the grid time to take up the new items; the layout after it makes the cells that are
  // then dressed.
  advance(*demo, 0.5);
  window->layoutIfNeeded();
  UICollectionView& grid = *shelf->collectionView();
  dressVisibleCells(grid, *demo);

  // Touches are timed by the demo's own clock, the same one that advance() moves.
  UITouchDriver touches(window, demo->clock->clock());
  // Converting to a null view gives window coordinates, which the touch driver works in. The tap
  // lands 20 points above the middle: at y 230 for a cell from 200 to 300. A cell that is not on
  // screen is passed over.
  auto tapCell = [&](int64_t index) {
    UICollectionViewCell* cell = grid.cellForItemAtIndexPath({0, index});
    if (!cell) return;
    const CGRect frame = cell->convertRectToView(cell->bounds(), nullptr);
    touches.tap({CGRectGetMidX(frame), CGRectGetMidY(frame) - 20});
  };
  if (state == "editing") {
    const CGRect trash = shelf->toolbar()->modificationButton()->convertRectToView(
        shelf->toolbar()->modificationButton()->bounds(), nullptr);
    touches.tap({CGRectGetMidX(trash), CGRectGetMidY(trash)});
    // The tap on the button gets half a second to take effect before the first and third books are
    // tapped.
    advance(*demo, 0.5);
    tapCell(0);
    tapCell(2);
  } else if (state == "failed") {
    // The choices a tap on the book whose download failed offers.
    for (int64_t index = 0; index < grid.numberOfItemsInSection(0); ++index) {
      auto* cell = dynamic_cast<LXShelfItemCell*>(grid.cellForItemAtIndexPath({0, index}));
      if (cell && cell->item() && cell->item()->state() == LXLocalShelfItemStateError) tapCell(index);
    }
  } else if (state == "searching") {
    auto field = shelf->toolbar()->searchBar()->searchField();
    field->becomeFirstResponder();
    field->insertText("Moby");
    // None of the listed titles contains "Moby", so the search ends with the hint for no results,
    // and its appearance is the sign that the search has run.
    pumpMainUntil([&] { return !shelf->emptySearchingResultsHintLabel()->isHidden(); });
  }
  // Lets whatever the chosen branch set going, such as a sheet or a selection, come to rest before
  // the final layout.
  advance(*demo, 1.0);
  window->layoutIfNeeded();
  keepAlive = demo;
  return window;
}
