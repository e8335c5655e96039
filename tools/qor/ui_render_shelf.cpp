// The shelf's demo of `qor ui-render`.
#include "tools/qor/ShelfDemos.h"

#include <vector>

#include "data/LXDownloadManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "shell/shelf/LXShelfCollectionViewFlowLayout.h"
#include "shell/shelf/LXShelfEmptyHintView.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "ui/ZKKitInstall.h"

namespace {

constexpr double kGridInset = 20;
constexpr Date kOpened{1'700'000'000};

struct ShelfDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  std::vector<Ref<NSObject>> held;
};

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
  UIGraphicsBeginImageContextWithOptions({80, 120}, true, UIScreen::mainScreen()->scale());
  CGContext* context = UIGraphicsGetCurrentContext();
  context->setFillColor(colour);
  context->fillRect({0, 0, 80, 120});
  context->setFillColor({1, 1, 1, 0.35});
  context->fillRect({0, 30, 80, 22});
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

void settle() {
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

}  // namespace

Ref<UIWindow> shelfCellsDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShelfDemo>();
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(UIColor::whiteColor());
  window->makeKeyAndVisible();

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
    row->setAccessDate(entry.unread ? kOpened.addingTimeInterval(-60) : kOpened.addingTimeInterval(60));
    const double x = kGridInset + double(index % kColumns) * (item.width + interitem);
    const double y = kGridInset + double(index / kColumns) * (item.height + line);
    auto cell = LXShelfItemCell::create({x, y, item.width, item.height});
    window->addSubview(cell);
    cell->setItem(row);
    cell->coverView()->setImage(coverImage(entry.cover));
    if (entry.fraction >= 0) {
      auto progress = NSProgress::discreteProgressWithTotalUnitCount(1000);
      progress->setCompletedUnitCount(static_cast<int64_t>(entry.fraction * 1000));
      // A paused download keeps its progress until the manager drops it.
      if (entry.state == LXLocalShelfItemStatePaused) row->setState(LXLocalShelfItemStateDownloading);
      NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
          LXDownloadProgressDidBecomeActiveNotification, row, {}, {{LXDownloadProgressUserInfoKey, progress}}));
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
  const double gridRight = kGridInset + kColumns * item.width + (kColumns - 1) * interitem;
  if (screen.size.width - gridRight >= 300) {
    auto hint = LXShelfEmptyHintView::create();
    const double width = screen.size.width - gridRight;
    const CGSize fitting = hint->systemLayoutSizeFittingSize({width, 0}, 1000, 50);
    hint->setFrame({gridRight, kGridInset, width, fitting.height});
    window->addSubview(hint);
    demo->held.push_back(hint);
  }
  window->layoutIfNeeded();
  settle();
  keepAlive = demo;
  return window;
}
