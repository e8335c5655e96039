/*
 * Drives the view that stands in for a page while its content downloads or is typeset. The bound
 * progress decides between a spinner, when its size is unknown, and a loading view with a track;
 * building the cache switches to a typesetting line with the spinner. Progress changes come from
 * other threads and reach the view through the main queue, while failure and finish arrive as
 * notifications whose object is the progress. The tests therefore pump the main queue to deliver
 * changes and advance a manual clock to end fades. Much of the care goes into overlaps: a stale
 * change, a late fade ending or a view already gone must not disturb what is shown now.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderPagesRegistration.h"
#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Display = LXReaderProgressivelyLoadingDisplay;

// Counts what the view reports, so a test can tell one report from two and a button tap from a
// wild tap.
class RecordingLoadingDelegate : public LXReaderProgressivelyLoadingViewDelegate {
 public:
  int failures = 0;
  int finishes = 0;
  std::vector<CGPoint> wildTaps;
  int reattempts = 0;
  void readerProgressivelyLoadingViewDidFail(LXReaderProgressivelyLoadingViewInterface&) override { ++failures; }
  void readerProgressivelyLoadingViewDidFinish(LXReaderProgressivelyLoadingViewInterface&) override { ++finishes; }
  void readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(LXReaderProgressivelyLoadingViewInterface&,
                                                                 CGPoint point) override {
    wildTaps.push_back(point);
  }
  void readerProgressivelyLoadingViewDidClickReattemptButton(LXReaderProgressivelyLoadingViewInterface&) override {
    ++reattempts;
  }
};

// A progress whose fraction the test sets to any number, NaN included, and
// announces like a real one.
class ScriptedProgress : public NSProgress {
 public:
  void announceFraction(double fraction) {
    // The store happens inside the change block, so observers of the key are told about it as they
    // would be for a real progress.
    changeValueForKey("fractionCompleted", [&] { fraction_ = fraction; });
  }
  // Answers the two scripted keys itself and leaves the rest to the base. The fixed false for
  // "indeterminate" keeps the view on the track whatever fraction is announced.
  Value valueForKey(const std::string& key) const override {
    if (key == "fractionCompleted") return Value(fraction_);
    if (key == "indeterminate") return Value(false);
    return NSProgress::valueForKey(key);
  }

 private:
  double fraction_ = 0;
};

// A negative total is how NSProgress expresses an unknown size.
Ref<NSProgress> indeterminateProgress() { return NSProgress::discreteProgressWithTotalUnitCount(-1); }

// Changes the progress on another thread, as a download does.
void onBackgroundThread(const std::function<void()>& change) { std::thread(change).join(); }

class LXReaderProgressivelyLoadingViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts are English, so the locale is forced before the view is made. The setting
    // is for the whole process and is not put back afterwards.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    window->makeKeyAndVisible();
    view = LXReaderProgressivelyLoadingView::create(window->bounds());
    view->setDelegate(delegate);
    window->addSubview(view);
    settle();
  }
  // Runs what the main queue holds, then lets every 0.3-second fade end.
  void settle() {
    // The order matters. The first pump delivers forwarded changes, which may start fades; 0.31 s
    // takes those past their end; the second pump runs what the endings queued, such as removing a
    // part; layout comes last, over the parts that remain.
    pumpMainUntilIdle();
    clock.advance(0.31);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
  }
  void post(const char* name, const Ref<NSProgress>& progress) {
    // The progress travels as the notification's object, which is how the view tells its own
    // download from another.
    NSNotificationCenter::defaultCenter()->postNotificationName(name, progress);
  }
  std::string loadingText() const {
    // The placeholder text keeps "no loading view" apart from a loading view with an empty line.
    return view->loadingView() ? view->loadingView()->label()->text() : std::string("(none)");
  }

  // Declared first and so destroyed last, after the view and the window whose fades it times.
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXReaderProgressivelyLoadingView> view;
  Ref<RecordingLoadingDelegate> delegate = std::make_shared<RecordingLoadingDelegate>();
};

TEST_F(LXReaderProgressivelyLoadingViewTest, StartsWaitingWithASpinner) {
  EXPECT_EQ(view->display(), Display::Waiting);
  ASSERT_TRUE(view->activityIndicatorView());
  EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
  EXPECT_EQ(view->activityIndicatorView()->alpha(), 1);
  // Half of 375 by 667, the middle of the window.
  EXPECT_EQ(view->activityIndicatorView()->center(), CGPointMake(187.5, 333.5));
  EXPECT_FALSE(view->loadingView());
}

TEST_F(LXReaderProgressivelyLoadingViewTest, DisplaysFollowTheProgressFromOtherThreads) {
  Ref<NSProgress> download = indeterminateProgress();
  // One row of the walk: an action and the state expected after it has settled. The rows run in
  // order on the same view, so each starts from what the one before left behind.
  struct Step {
    const char* what;
    std::function<void()> act;
    Display display;
    bool spinner;
    bool loadingView;
    bool typesettingLine;
    std::string loadingText;
  };
  // The first download starts with an unknown size and is given a total of 100 later, so the
  // second row changes display without a new binding. After the failure the display is still
  // Downloading; only the loading view's look and text change.
  const std::vector<Step> steps = {
      {"an indeterminate download waits", [&] { view->setProgress(download); }, Display::Waiting, true, false, false,
       "(none)"},
      {"a determinate download at 0 shows the empty track",
       [&] { onBackgroundThread([&] { download->setTotalUnitCount(100); }); }, Display::Downloading, false, true,
       false, "Loading\u2026 0%"},
      {"40 of 100 moves the track", [&] { onBackgroundThread([&] { download->setCompletedUnitCount(40); }); },
       Display::Downloading, false, true, false, "Loading\u2026 40%"},
      {"a failure turns the loading view red", [&] { post(LXReaderLoadingProgressDidFailNotification, download); },
       Display::Downloading, false, true, false, "The download failed"},
      {"a new indeterminate download waits again and drops the failed view",
       [&] { view->setProgress(indeterminateProgress()); }, Display::Waiting, true, false, false, "(none)"},
      {"building the caches typesets", [&] { view->setBuildingCache(true, true); }, Display::Typesetting, true, false,
       true, "(none)"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    settle();
    EXPECT_EQ(view->display(), step.display);
    EXPECT_EQ(view->activityIndicatorView() != nullptr, step.spinner);
    if (step.spinner) {
      EXPECT_EQ(view->activityIndicatorView()->alpha(), 1);
    }
    EXPECT_EQ(view->loadingView() != nullptr, step.loadingView);
    if (step.loadingView) {
      EXPECT_EQ(view->loadingView()->alpha(), 1);
      EXPECT_FALSE(view->loadingView()->isHidden());
    }
    // The line may be absent, hidden or transparent while it is not wanted, and any of the three
    // counts as not shown.
    EXPECT_EQ(view->label() != nullptr && !view->label()->isHidden() && view->label()->alpha() == 1,
              step.typesettingLine);
    EXPECT_EQ(loadingText(), step.loadingText);
  }
  // Counted over the whole walk: one failure was posted, and moving on to another progress must
  // not report it again.
  EXPECT_EQ(delegate->failures, 1);
  EXPECT_EQ(view->label()->text(), "Typesetting\u2026");
  EXPECT_TRUE(view->label()->textColor()->isEqual(*zk_greenColor()));
}

TEST_F(LXReaderProgressivelyLoadingViewTest, TypesettingLineAndHintSitWhereTheLoadingViewPutsItsOwn) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  view->setProgress(download);
  settle();
  ASSERT_TRUE(view->loadingView());
  // Taken before the switch, because the loading view is removed once typesetting has settled.
  const CGRect loadingLine = view->loadingView()->label()->frame();
  const double loadingHintTop = view->loadingView()->hintLabel()->frame().origin.y;
  view->setBuildingCache(true, false);
  window->layoutIfNeeded();
  // Bottom edges are compared for the line and top edges for the hint, so neither text jumps when
  // one display replaces the other. The line keeps 20 points on both sides: 20 + 335 + 20 = 375.
  EXPECT_EQ(CGRectGetMaxY(view->label()->frame()), CGRectGetMaxY(loadingLine));
  EXPECT_EQ(view->label()->frame().origin.x, 20);
  EXPECT_EQ(view->label()->frame().size.width, 335);
  EXPECT_EQ(view->hintLabel()->frame().origin.y, loadingHintTop);
  settle();
  EXPECT_FALSE(view->loadingView());
}

TEST_F(LXReaderProgressivelyLoadingViewTest, FractionsOutsideZeroToOneAndNaNReachTheTrackClamped) {
  auto progress = std::make_shared<ScriptedProgress>();
  // A positive total makes the base class count as determinate too.
  progress->setTotalUnitCount(100);
  view->setProgress(progress);
  settle();
  ASSERT_TRUE(view->loadingView());
  struct Row {
    double announced;
    float shown;
  };
  // The order makes each expected value differ from the one before it: 1, 0.5, 0, 0.25, 0. A value
  // left over from the previous row would be noticed. NaN fails every ordered comparison, so a
  // clamp built on those alone could let it through.
  for (const Row& row : {Row{1.3, 1.0f}, Row{0.5, 0.5f}, Row{-0.2, 0.0f}, Row{0.25, 0.25f},
                         Row{std::numeric_limits<double>::quiet_NaN(), 0.0f}}) {
    SCOPED_TRACE(row.announced);
    onBackgroundThread([&] { progress->announceFraction(row.announced); });
    settle();
    // These fractions are exact in binary, so comparing floats for equality is sound.
    EXPECT_EQ(view->loadingView()->value(), row.shown);
    EXPECT_EQ(view->loadingView()->trackView()->value(), row.shown);
  }
}

// A download that fails before its size is known (a works the server does
// not serve) ends the spinner: the failed loading view and its reattempt
// button show, and a reattempt's new progress waits again.
TEST_F(LXReaderProgressivelyLoadingViewTest, FailureWhileWaitingShowsTheFailureAndItsReattemptButton) {
  Ref<NSProgress> download = indeterminateProgress();
  view->setProgress(download);
  settle();
  // Posted while the total is still unknown, so no loading view exists yet and the failure itself
  // has to bring one up.
  post(LXReaderLoadingProgressDidFailNotification, download);
  settle();
  EXPECT_EQ(delegate->failures, 1);
  EXPECT_EQ(view->display(), Display::Downloading);
  ASSERT_TRUE(view->loadingView());
  EXPECT_TRUE(view->loadingView()->isFailed());
  EXPECT_EQ(view->loadingView()->alpha(), 1);
  EXPECT_EQ(loadingText(), "The download failed");
  EXPECT_EQ(view->activityIndicatorView(), nullptr);
  // Converting to a null view gives window coordinates, which is what the touch driver's points
  // are in.
  const CGRect button = view->loadingView()->reattemptButton()->convertRectToView(
      view->loadingView()->reattemptButton()->bounds(), nullptr);
  UITouchDriver touches(window, clock.clock());
  touches.tap(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)));
  settle();
  EXPECT_EQ(delegate->reattempts, 1);
  // A fresh unknown size must clear the failure and bring the spinner back, as after a real
  // reattempt.
  view->setProgress(indeterminateProgress());
  settle();
  EXPECT_EQ(view->display(), Display::Waiting);
  ASSERT_TRUE(view->activityIndicatorView());
  EXPECT_EQ(view->activityIndicatorView()->alpha(), 1);
}

TEST_F(LXReaderProgressivelyLoadingViewTest, AnotherProgressesNotificationsAreIgnoredAndRebindingDoesNothing) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  view->setProgress(download);
  settle();
  // Same kind and total as the bound one, so only its identity can make the view ignore it.
  Ref<NSProgress> other = NSProgress::discreteProgressWithTotalUnitCount(10);
  post(LXReaderLoadingProgressDidFailNotification, other);
  post(LXReaderLoadingProgressDidFinishNotification, other);
  EXPECT_EQ(delegate->failures, 0);
  EXPECT_EQ(delegate->finishes, 0);
  EXPECT_FALSE(view->loadingView()->isFailed());

  Ref<LXReaderLoadingView> shown = view->loadingView();
  // Binding the same progress again must keep the very same loading view rather than build a new
  // one.
  view->setProgress(download);
  settle();
  EXPECT_EQ(view->loadingView(), shown);
  post(LXReaderLoadingProgressDidFinishNotification, download);
  // Exactly one: a second binding that registered again would report the finish twice.
  EXPECT_EQ(delegate->finishes, 1);

  // The old progress stops reaching the view once another is bound, also
  // through changes still queued for the main thread.
  onBackgroundThread([&] { download->setCompletedUnitCount(3); });
  // The change to 3 was made while the old progress was bound but still waits in the main queue.
  // Delivered after this line, it would switch the view to Downloading, so it has to be dropped,
  // as must the change to 5 made after the switch.
  view->setProgress(indeterminateProgress());
  post(LXReaderLoadingProgressDidFinishNotification, download);
  onBackgroundThread([&] { download->setCompletedUnitCount(5); });
  settle();
  EXPECT_EQ(delegate->finishes, 1);
  EXPECT_EQ(view->display(), Display::Waiting);
}

TEST_F(LXReaderProgressivelyLoadingViewTest, BuildingCacheWhileSpinningKeepsTheSpinnerAndDropsTheLoadingView) {
  view->setProgress(indeterminateProgress());
  settle();
  Ref<LXReaderActivityIndicatorView> spinner = view->activityIndicatorView();
  view->setBuildingCache(true, true);
  // No new fade for the spinner; line and hint fade in.
  EXPECT_EQ(view->activityIndicatorView(), spinner);
  EXPECT_EQ(spinner->alpha(), 1);
  // The presentation layer shows what is on screen during a fade. It is 1 at once for the spinner,
  // so no fade restarted, while the line's is still below 1.
  EXPECT_EQ(spinner->layer()->presentationLayer()->opacity(), 1);
  EXPECT_FALSE(view->label()->isHidden());
  EXPECT_LT(view->label()->layer()->presentationLayer()->opacity(), 1);
  settle();
  EXPECT_EQ(view->label()->layer()->presentationLayer()->opacity(), 1);
  EXPECT_EQ(view->hintLabel()->alpha(), 1);

  // From downloading, the loading view goes 0.3 s after the switch.
  auto fresh = LXReaderProgressivelyLoadingView::create(window->bounds());
  window->addSubview(fresh);
  // Bound with a known size, so this second view starts from the track and has a loading view to
  // lose.
  fresh->setProgress(NSProgress::discreteProgressWithTotalUnitCount(4));
  settle();
  ASSERT_TRUE(fresh->loadingView());
  fresh->setBuildingCache(true, true);
  pumpMainUntilIdle();
  clock.advance(0.2);
  pumpMainUntilIdle();
  EXPECT_TRUE(fresh->loadingView());
  // 0.2 + 0.11 = 0.31 s, just past the fade; at 0.2 s the loading view still had to be there.
  clock.advance(0.11);
  pumpMainUntilIdle();
  EXPECT_FALSE(fresh->loadingView());
}

TEST_F(LXReaderProgressivelyLoadingViewTest, ASwitchDuringAFadeKeepsTheNewDisplaysParts) {
  Ref<NSProgress> download = indeterminateProgress();
  view->setProgress(download);
  settle();
  // Downloading starts its fade; typesetting takes over halfway.
  onBackgroundThread([&] { download->setTotalUnitCount(10); });
  pumpMainUntilIdle();
  ASSERT_TRUE(view->loadingView());
  clock.advance(0.1);
  // The fade to Downloading is 0.1 s old and would end by taking the spinner away. Typesetting
  // needs the spinner, so that ending must no longer act when settle() runs past it.
  view->setBuildingCache(true, true);
  settle();
  EXPECT_EQ(view->display(), Display::Typesetting);
  ASSERT_TRUE(view->activityIndicatorView());
  EXPECT_EQ(view->activityIndicatorView()->alpha(), 1);
  ASSERT_TRUE(view->label());
  EXPECT_EQ(view->label()->alpha(), 1);

  // Waiting back to downloading within the waiting fade keeps the loading view.
  auto other = LXReaderProgressivelyLoadingView::create(window->bounds());
  window->addSubview(other);
  Ref<NSProgress> second = NSProgress::discreteProgressWithTotalUnitCount(10);
  other->setProgress(second);
  settle();
  // Starts fading the loading view out. Going back to the known size 0.1 s later must cancel its
  // removal as well as the fade, hence the checks for both existence and alpha.
  other->setProgress(indeterminateProgress());
  clock.advance(0.1);
  other->setProgress(second);
  settle();
  EXPECT_EQ(other->display(), Display::Downloading);
  ASSERT_TRUE(other->loadingView());
  EXPECT_EQ(other->loadingView()->alpha(), 1);
}

TEST_F(LXReaderProgressivelyLoadingViewTest, ReattemptTapReachesTheDelegateAndIsNoWildTap) {
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(10);
  view->setProgress(download);
  settle();
  post(LXReaderLoadingProgressDidFailNotification, download);
  // The button needs its frame for the failed state before the tap is aimed at it.
  window->layoutIfNeeded();
  UITouchDriver touches(window, clock.clock());
  // The frame is used directly as window coordinates, which holds only while the button's
  // superview starts at the window's origin.
  const CGRect button = view->loadingView()->reattemptButton()->frame();
  touches.tap(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)));
  settle();
  EXPECT_EQ(delegate->reattempts, 1);
  EXPECT_TRUE(delegate->wildTaps.empty());

  // Away from the button, so it counts as wild. The view fills the window from its origin, and the
  // reported point equals the one tapped.
  touches.tap(CGPointMake(100, 80));
  settle();
  ASSERT_EQ(delegate->wildTaps.size(), 1u);
  EXPECT_EQ(delegate->wildTaps[0], CGPointMake(100, 80));
  EXPECT_EQ(delegate->reattempts, 1);
}

TEST_F(LXReaderProgressivelyLoadingViewTest, DarkStyleGreysTheHintAndKeepsTheLineGreen) {
  // Set before the typesetting parts are asked for; the style has to reach the hint, the line and
  // the spinner alike.
  view->setStyle(1);
  view->setBuildingCache(true, false);
  settle();
  auto hint = view->hintLabel()->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0);
  EXPECT_TRUE(hint->isEqual(*UIColor::colorWithRed(0.4, 0.4, 0.4, 1)));
  EXPECT_TRUE(view->label()->textColor()->isEqual(*zk_greenColor()));
  EXPECT_EQ(view->activityIndicatorView()->style(), 1u);
}

TEST(LXReaderProgressivelyLoadingViewLifetimeTest, ChangesQueuedForAViewThatWentAreDropped) {
  ScopedManualClock clock;
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(100);
  {
    auto view = LXReaderProgressivelyLoadingView::create(CGRectMake(0, 0, 320, 480));
    view->setProgress(download);
    // The thread is joined before the block ends, so the 50 changes are already forwarded, and
    // still undelivered, when the view goes.
    onBackgroundThread([&] {
      for (int i = 1; i <= 50; ++i) download->setCompletedUnitCount(i);
    });
  }
  // The forwarded changes find no view; the progress no longer has an observer.
  pumpMainUntilIdle();
  // A change after the view's end would reach an observer left registered on the progress.
  onBackgroundThread([&] { download->setCompletedUnitCount(60); });
  pumpMainUntilIdle();
  // There is nothing left to look at; getting here without a crash is the result.
  SUCCEED();
}

}  // namespace

namespace {

TEST(LXReaderPagesRegistrationTest, TheReaderScreenMakesTheRealLoadingView) {
  // The cast is null both for no view and for a different class, so this holds either way as long
  // as nothing has registered the real view yet.
  EXPECT_FALSE(std::dynamic_pointer_cast<LXReaderProgressivelyLoadingView>(
      LXReaderScreenNeighbours::makeProgressivelyLoadingView(CGRectMake(0, 0, 320, 480))));
  LXReaderPagesRegisterReaderScreenClasses();
  Ref<LXReaderProgressivelyLoadingViewInterface> made =
      LXReaderScreenNeighbours::makeProgressivelyLoadingView(CGRectMake(0, 0, 320, 480));
  auto real = std::dynamic_pointer_cast<LXReaderProgressivelyLoadingView>(made);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->frame(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(real->display(), LXReaderProgressivelyLoadingDisplay::Waiting);
  // The registration is shared by the whole process, so it is undone for tests that expect the
  // unregistered state.
  LXReaderScreenNeighbours::reset();
}

}  // namespace

namespace {

TEST(LXReaderProgressivelyLoadingViewLifetimeTest, AFloodOfProgressChangesEndsAtTheLastValue) {
  ScopedManualClock clock;
  auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  auto view = LXReaderProgressivelyLoadingView::create(window->bounds());
  window->addSubview(view);
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(100000);
  view->setProgress(download);
  onBackgroundThread([&] {
    // None of these changes is delivered until the pump below, since this thread waits for the
    // loop to finish. However many are merged on the way, the last one has to win.
    for (int i = 1; i <= 100000; ++i) download->setCompletedUnitCount(i);
  });
  pumpMainUntilIdle();
  ASSERT_TRUE(view->loadingView());
  // The clock has not moved, so the value and the text must be right without waiting for a fade.
  EXPECT_EQ(view->loadingView()->value(), 1.0f);
  EXPECT_EQ(view->loadingView()->label()->text(), "Loading\u2026 100%");
}

}  // namespace
