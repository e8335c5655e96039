/*
 * Drives one overlay view, without a cell, through state numbers and download progresses, and
 * checks which of the waiting text, track, percentage and marks it holds. A progress attached with
 * setProgress is observed, so later reports change the overlay with no further call. Reports made
 * on the main thread show at once; those from another thread show when the main queue is pumped,
 * provided that progress is still attached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <cmath>
#include <mutex>
#include <thread>

#include "data/LXDownloadManager.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shell/shelf/_LXShelfItemOverlayView.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

class ShelfOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    overlay->setFrame({0, 0, 95, 143});
  }

  // A determinate progress at completed/total (per mille).
  static Ref<NSProgress> progressAt(int64_t completed, int64_t total = 1000) {
    auto progress = NSProgress::discreteProgressWithTotalUnitCount(total);
    progress->setCompletedUnitCount(completed);
    return progress;
  }
  void resign(const Ref<NSProgress>& progress) {
    NSNotificationCenter::defaultCenter()->postNotificationName(LXDownloadProgressWillResignActiveNotification,
                                                                progress);
  }
  std::string percentage() const {
    return overlay->percentageLabel() ? overlay->percentageLabel()->text() : "(none)";
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<_LXShelfItemOverlayView> overlay = _LXShelfItemOverlayView::create();
};

TEST_F(ShelfOverlayTest, ANewOverlayAtStateZeroIsHiddenAndEmpty) {
  overlay->setState(0);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_TRUE(overlay->subviews().empty());
}

TEST_F(ShelfOverlayTest, WaitingTextUntilADeterminateProgressArrives) {
  overlay->setState(2);
  EXPECT_FALSE(overlay->isHidden());
  ASSERT_TRUE(overlay->waitingLabel());
  EXPECT_EQ(overlay->subviews().size(), 1u);

  // 0 of 1000 is a known fraction, so it replaces the waiting text with an empty track and 0%.
  overlay->setProgress(progressAt(0));
  EXPECT_FALSE(overlay->waitingLabel());
  ASSERT_TRUE(overlay->progressView());
  EXPECT_EQ(overlay->progressView()->fractionCompleted(), 0);
  EXPECT_FALSE(overlay->progressView()->prefersInformationalAlertStyle());
  EXPECT_EQ(percentage(), "0%");
  EXPECT_EQ(overlay->subviews().size(), 2u);

  // An indeterminate progress counts as waiting.
  overlay->setProgress(NSProgress::discreteProgressWithTotalUnitCount(-1));
  // A negative total makes an NSProgress indeterminate, so the track and percentage are taken down
  // and the waiting text returns.
  EXPECT_TRUE(overlay->waitingLabel());
  EXPECT_FALSE(overlay->progressView());
  EXPECT_FALSE(overlay->percentageLabel());
}

TEST_F(ShelfOverlayTest, PercentageRoundsHalvesAwayAndClamps) {
  struct Row {
    int64_t completed;
    int64_t total;
    const char* shown;
    double track;
  };
  // 37.5% shows as 38% and 0.5% as 1%, where rounding halves to even would give 0%. 12 of 10 is
  // held at 1.0 for both text and track. The track keeps the unrounded fraction: 996 of 1000 reads
  // 100% but fills 0.996.
  const Row rows[] = {{375, 1000, "38%", 0.375}, {996, 1000, "100%", 0.996}, {12, 10, "100%", 1.0},
                      {5, 1000, "1%", 0.005},    {4, 1000, "0%", 0.004}};
  overlay->setState(2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    overlay->setProgress(progressAt(row.completed, row.total));
    EXPECT_EQ(percentage(), row.shown);
    ASSERT_TRUE(overlay->progressView());
    EXPECT_DOUBLE_EQ(overlay->progressView()->fractionCompleted(), row.track);
  }
}

TEST_F(ShelfOverlayTest, TheTrackIsLaidAlongTheBottomAndFilledByTheFraction) {
  overlay->setState(2);
  overlay->setProgress(progressAt(400));
  overlay->layoutIfNeeded();
  auto track = overlay->progressView();
  ASSERT_TRUE(track);
  // Margins of 4 on both sides leave 87 of the 95 for the track, whose bottom is at 139. At 0.4
  // the filled part is 34.8, rounded to 35.
  EXPECT_EQ(track->frame().origin.x, 4);
  EXPECT_EQ(track->frame().size.width, 87);
  EXPECT_EQ(track->frame().size.height, 5);
  EXPECT_EQ(CGRectGetMaxY(track->frame()), 143 - 4);
  EXPECT_EQ(track->_minimumTrackRect().size.width, std::round(87 * 0.4));
  EXPECT_EQ(track->_trackCornerRadius(), 3);
}

TEST_F(ShelfOverlayTest, PausingAndFailingTurnTheTrackRedUntilTheProgressResigns) {
  for (uint64_t state : {3u, 4u}) {
    SCOPED_TRACE(state);
    // Shadows the fixture's overlay so that each state starts from a new view, with no mark left
    // over from the one before.
    auto overlay = _LXShelfItemOverlayView::create({0, 0, 95, 143});
    auto progress = progressAt(400);
    overlay->setState(2);
    overlay->setProgress(progress);
    // Going to state 3 or 4 keeps the attached progress: the percentage gives way to the mark
    // while the track stays, which makes two subviews.
    overlay->setState(state);
    const Ref<UIImageView>& mark = state == 3 ? overlay->pauseImageView() : overlay->errorImageView();
    ASSERT_TRUE(mark);
    ASSERT_TRUE(overlay->progressView());
    EXPECT_TRUE(overlay->progressView()->prefersInformationalAlertStyle());
    EXPECT_EQ(overlay->progressView()->fractionCompleted(), 0.4);
    EXPECT_FALSE(overlay->percentageLabel());
    EXPECT_EQ(overlay->subviews().size(), 2u);

    resign(progress);
    EXPECT_FALSE(overlay->progress());
    EXPECT_FALSE(overlay->progressView());
    EXPECT_EQ(overlay->subviews().size(), 1u);
    EXPECT_EQ(overlay->subviews()[0], state == 3 ? overlay->pauseImageView() : overlay->errorImageView());
  }
}

TEST_F(ShelfOverlayTest, AttachingTheSameProgressTwiceObservesOnce) {
  auto progress = progressAt(100);
  overlay->setState(2);
  overlay->setProgress(progress);
  overlay->setProgress(progress);
  // A second registration would still hold the overlay after one removal.
  EXPECT_TRUE(progress->removeObserver(overlay.get(), "fractionCompleted"));
  EXPECT_FALSE(progress->removeObserver(overlay.get(), "fractionCompleted"));
}

TEST_F(ShelfOverlayTest, AStateAboveFourLogsOnceAndShowsTheFailureMark) {
  TempDir dir;
  const std::string logPath = dir.path() + "/shelf.log";
  auto logger = HVKLogger::sharedLogger();
  logger->addFileWithPath(logPath);
  overlay->setState(9);
  // Neither this progress nor the repeated state may log a second time, though both arrive while
  // the state is still unrecognized.
  overlay->setProgress(progressAt(100));
  overlay->setState(9);
  logger->removeFileWithPath(logPath);
  EXPECT_TRUE(overlay->errorImageView());
  EXPECT_FALSE(overlay->percentageLabel());
  EXPECT_FALSE(overlay->isHidden());
  std::ifstream file(logPath);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t logged = 0;
  for (size_t at = log.find("Unrecognized local shelf item state 9."); at != std::string::npos;
       at = log.find("Unrecognized local shelf item state 9.", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 1u);
}

TEST_F(ShelfOverlayTest, MainThreadReportsShowAtOnce) {
  auto progress = progressAt(100);
  overlay->setState(2);
  overlay->setProgress(progress);
  progress->setCompletedUnitCount(250);
  // No pumping comes before this check, so the report must have been handled within
  // setCompletedUnitCount.
  EXPECT_EQ(percentage(), "25%");
}

// The download thread holds a lock that main waits for while the report is
// made: a report that waited for main would never finish.
TEST_F(ShelfOverlayTest, AReportFromAnotherThreadShowsOnTheNextMainTurnWithoutWaitingForMain) {
  auto progress = progressAt(100);
  overlay->setState(2);
  overlay->setProgress(progress);

  std::mutex downloadLock;
  std::atomic<bool> reported{false};
  {
    // The lock is deferred because taking it before the join would block the download thread, and
    // the join would then never return.
    std::unique_lock<std::mutex> mainHolds(downloadLock, std::defer_lock);
    std::thread download([&] {
      std::lock_guard<std::mutex> guard(downloadLock);
      progress->setCompletedUnitCount(300);
      progress->setCompletedUnitCount(375);
      reported = true;
    });
    download.join();
    // Main takes the lock the download thread held, which it could not if the
    // report still waited.
    mainHolds.lock();
  }
  ASSERT_TRUE(reported);
  // Both reports are made by now, yet main has not run its queue, so the first value still shows.
  // After the pump the latest one counts: 37.5%, shown as 38%.
  EXPECT_EQ(percentage(), "10%");
  pumpMainUntilIdle();
  EXPECT_EQ(percentage(), "38%");
}

TEST_F(ShelfOverlayTest, ReportsOfADetachedProgressAreDropped) {
  auto progress = progressAt(100);
  overlay->setState(2);
  overlay->setProgress(progress);
  std::thread download([&] { progress->setCompletedUnitCount(900); });
  // Joining before the swap makes sure the 90% report is made while the old progress is still
  // attached; its turn on main comes after the swap and must not overwrite 20%.
  download.join();
  overlay->setProgress(progressAt(200));
  pumpMainUntilIdle();
  EXPECT_EQ(percentage(), "20%");
}

}  // namespace
