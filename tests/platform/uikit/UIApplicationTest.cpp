/*
 * Exercises the shared application object and what hangs off it: the window list and key window,
 * layout on the main loop, activation, action routing, device profile, status bar, brightness,
 * rendering against a background thread, and background tasks. Time-dependent tests install a
 * manual clock, advance it, and then pump the main queue so that due work runs before the checks.
 * The application, screen and first responder outlive a single test, so several tests put back
 * what they changed.
 */
#include "platform/uikit/UIApplication.h"

#include <atomic>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

TEST(UIApplicationTest, WindowsFrontToBackAndTheKeyWindow) {
  Ref<UIApplication> app = UIApplication::sharedApplication();
  Ref<UIWindow> main = UIWindow::create();
  Ref<UIWindow> alert = UIWindow::create();
  alert->setWindowLevel(UIWindowLevelAlert);
  Ref<UIWindow> overlay = UIWindow::create();
  EXPECT_TRUE(app->windows().empty());  // hidden until shown
  alert->setHidden(false);
  main->makeKeyAndVisible();
  overlay->setHidden(false);
  // The higher window level comes first although that window was shown first. Overlay and main
  // have the same level, and the one shown later is in front.
  EXPECT_EQ(app->windows(), (std::vector<Ref<UIWindow>>{alert, overlay, main}));
  EXPECT_EQ(app->keyWindow(), main);
  EXPECT_TRUE(main->isKeyWindow());
  // Hiding the key window leaves no key window; the role does not pass to the overlay, which is
  // still visible.
  main->setHidden(true);
  EXPECT_EQ(app->keyWindow(), nullptr);
  // The application's list does not keep a window alive: dropping this last reference removes the
  // overlay, and main is absent because it is hidden.
  overlay.reset();
  EXPECT_EQ(app->windows(), (std::vector<Ref<UIWindow>>{alert}));
}

// A panel that places its button in layoutSubviews, as the reader's panels do.
class PanelWithAButton : public UIView {
 public:
  PanelWithAButton() : UIView(CGRectZero) {}
  // The button is created on the first pass and reused afterwards. Its place follows the panel's
  // width: a width of 320 puts it at x 260, a width of 200 at x 140.
  void layoutSubviews() override {
    UIView::layoutSubviews();
    if (!button) {
      button = UIButton::create();
      addSubview(button);
    }
    ++layouts;
    button->setFrame({bounds().size.width - 60, 10, 50, 30});
  }
  Ref<UIButton> button;
  int layouts = 0;
};

TEST(UIApplicationTest, APassOfTheMainLoopLaysOutWhatWasShownWithoutDrawing) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create({0, 0, 320, 480});
  window->makeKeyAndVisible();
  // Work caused by showing the window is finished first, so the layouts counted below come from
  // the panel.
  pumpMainUntilIdle();
  auto panel = std::make_shared<PanelWithAButton>();
  panel->setFrame({0, 280, 320, 200});
  window->addSubview(panel);
  EXPECT_EQ(panel->layouts, 0);  // nothing happens until the frame ends
  clock.advance(1.0 / 60);
  pumpMainUntilIdle();
  // The panel starts at y 280 and the button at y 10 inside it, so the button covers x 260 to 310
  // and y 290 to 320 in the window. The point (285, 305) is its centre.
  ASSERT_TRUE(panel->button);
  // A touch finds the button the frame placed, though nothing was drawn.
  EXPECT_EQ(window->hitTest({285, 305}, nullptr), panel->button.get());
  // A frame with nothing to lay out leaves the panel alone; a new size lays it out again.
  const int layouts = panel->layouts;
  pumpMainUntilIdle();
  EXPECT_EQ(panel->layouts, layouts);
  // The button moves to x 140 to 190 and y 190 to 220 in the window, with its centre at (165,
  // 205).
  panel->setFrame({0, 180, 200, 300});
  pumpMainUntilIdle();
  EXPECT_EQ(panel->layouts, layouts + 1);
  EXPECT_EQ(window->hitTest({165, 205}, nullptr), panel->button.get());
  // A hidden window is not laid out.
  window->setHidden(true);
  panel->setFrame({0, 0, 100, 100});
  pumpMainUntilIdle();
  EXPECT_EQ(panel->layouts, layouts + 1);
}

TEST(UIApplicationTest, BecomingActiveAndResigningAreAnnouncedOnceEach) {
  Ref<UIApplication> app = UIApplication::sharedApplication();
  auto center = NSNotificationCenter::defaultCenter();
  std::vector<std::string> heard;
  // Its address serves as the observer's identity; the value is not used.
  int observer = 0;
  for (const char* name : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification}) {
    // Passing the application as the object limits the observer to notifications posted by it.
    center->addObserver(&observer, [&heard](const Ref<NSNotification>& note) { heard.push_back(note->name()); }, name,
                        app.get());
  }
  app->resignActive();  // not active yet: nothing to resign
  EXPECT_NE(app->applicationState(), UIApplicationState::Active);
  app->becomeActive();
  // Becoming active twice is announced once, so the four calls in this test lead to two
  // notifications.
  app->becomeActive();
  EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
  app->resignActive();
  EXPECT_EQ(app->applicationState(), UIApplicationState::Inactive);
  center->removeObserver(&observer);
  EXPECT_EQ(heard, (std::vector<std::string>{UIApplicationDidBecomeActiveNotification,
                                             UIApplicationWillResignActiveNotification}));
}

TEST(UIApplicationTest, ActionsGoToTheTargetOrTheFirstResponder) {
  // A plain view refuses to become first responder, as checked below, so a subclass has to opt in.
  class Field : public UIView {
   public:
    bool canBecomeFirstResponder() const override { return true; }
  };
  Ref<UIApplication> app = UIApplication::sharedApplication();
  UIResponder* received = nullptr;
  UIApplication::Action record = [&](UIResponder& r, NSObject*, UIEvent*) { received = &r; };
  // With no target and no first responder the action has nowhere to go: sendAction returns false
  // and does not call the block. This relies on earlier tests having left no first responder.
  EXPECT_FALSE(app->sendAction(record, nullptr, nullptr, nullptr));
  auto field = std::make_shared<Field>();
  Ref<UIView> plain = UIView::create();
  EXPECT_FALSE(plain->becomeFirstResponder());
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(app->sendAction(record, nullptr, nullptr, nullptr));
  EXPECT_EQ(received, field.get());
  // An explicit target wins over the first responder, which is still the field, and it need not be
  // able to become first responder itself.
  EXPECT_TRUE(app->sendAction(record, plain.get(), nullptr, nullptr));
  EXPECT_EQ(received, plain.get());
  // The first responder is held globally, so it is given up here before the field is destroyed.
  field->resignFirstResponder();
  EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

TEST(UIApplicationTest, ScreenDeviceAndStatusBarFollowTheProfile) {
  ScopedDeviceProfile pad("ipad-retina");
  EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 768, 1024));
  EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);
  EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), UIUserInterfaceIdiomPad);
  EXPECT_EQ(UIDevice::currentDevice()->model(), "iPad");
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarFrame(), CGRectMake(0, 0, 768, 20));
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarFrame(), CGRectZero);
  // The hidden flag belongs to the shared application, so it is put back for later tests.
  UIApplication::sharedApplication()->setStatusBarHidden(false);
  // Takes over from the pad profile while both are in scope. The phone profile is destroyed first,
  // so the two unwind in the reverse order of their creation.
  ScopedDeviceProfile phone("iphone-4.7");
  // A window created without a frame takes the bounds of the current screen.
  EXPECT_EQ(UIWindow::create()->bounds(), CGRectMake(0, 0, 375, 667));
}

TEST(UIApplicationTest, TheInCallBarDoublesTheStatusBarAndMovesTheNavigationBar) {
  ScopedDeviceProfile phone("iphone-4.7");
  Ref<UIApplication> app = UIApplication::sharedApplication();
  Ref<UIWindow> window = UIWindow::create();
  auto navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 20);
  // The status bar grows from 20 to 40 points, and the navigation bar's top edge follows it. The
  // window is laid out before the position is read, since the bar is placed by layout.
  app->setInCallStatusBarShown(true);
  EXPECT_TRUE(app->isInCallStatusBarShown());
  EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 375, 40));
  window->layoutIfNeeded();
  EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 40);
  app->setInCallStatusBarShown(false);
  EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 375, 20));
  window->layoutIfNeeded();
  EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 20);
  // Runs what is still queued on the main queue while the window and the controller exist.
  pumpMainUntilIdle();
}

TEST(UIApplicationTest, BrightnessChangesAreAnnounced) {
  int posts = 0;
  int token = 0;
  NSNotificationCenter::defaultCenter()->addObserver(&token, [&](const Ref<NSNotification>&) { ++posts; },
                                                     UIScreenBrightnessDidChangeNotification);
  Ref<UIScreen> screen = UIScreen::mainScreen();
  screen->setBrightness(0.8);
  screen->setBrightness(0.8);
  // Out of range, so it is clamped to 1. That is a change from 0.8 and posts the second
  // notification; the repeated 0.8 posted none.
  screen->setBrightness(5);
  EXPECT_EQ(screen->brightness(), 1);
  EXPECT_EQ(posts, 2);
  NSNotificationCenter::defaultCenter()->removeObserver(&token);
  // Leaves the shared screen at a middle value, after the observer is gone so that the counter's
  // block is not called again.
  screen->setBrightness(0.5);
}

TEST(UIApplicationTest, BackgroundContentsUnderTheLockWhileMainRenders) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 40, 40));
  Ref<UIView> view = UIView::create(CGRectMake(0, 0, 40, 40));
  window->addSubview(view);
  // One pure red and one pure blue image: a pixel that mixes two states of the layer would have
  // neither channel at its full value.
  Ref<CGContext> red = CGContext::createBitmap(4, 4);
  red->setFillColor({1, 0, 0, 1});
  red->fillRect(CGRectMake(0, 0, 4, 4));
  Ref<CGContext> blue = CGContext::createBitmap(4, 4);
  blue->setFillColor({0, 0, 1, 1});
  blue->fillRect(CGRectMake(0, 0, 4, 4));
  Ref<CGImage> images[2] = {red->makeImage(), blue->makeImage()};
  std::atomic<bool> stop{false};
  Ref<DispatchSemaphore> done = DispatchSemaphore::create(0);
  Ref<CALayer> layer = view->layer();
  // The layer is captured by value, so the block holds its own reference. The images, the flag and
  // the semaphore are captured by reference, so the test must not return before the block has
  // finished.
  DispatchQueue::global()->async([&, layer] {
    for (int i = 0; !stop.load(); ++i) {
      // The lock lasts for one iteration, which gives the main thread a chance to render between
      // two changes.
      CATransactionLock lock;
      layer->setContents(images[i % 2]);
    }
    done->signal();
  });
  for (int frame = 0; frame < 50; ++frame) {
    Ref<CGImage> shot = window->snapshotImage();
    CGColor c = shot->colorAt(20, 20);
    // Zero alpha is accepted because a frame may be rendered before the background thread has set
    // its first image.
    EXPECT_TRUE(c.alpha == 0 || c.red == 1 || c.blue == 1);  // never a torn mix
  }
  // The flag has to be raised before the wait: the block signals only after it has seen the flag,
  // so the other order would block forever.
  stop = true;
  done->wait();
}

}  // namespace

namespace {

TEST(UIApplicationBackgroundTaskTest, ExpiresOnTheClockAndRunsItsHandlerOnce) {
  ScopedManualClock clock;
  Ref<UIApplication> app = UIApplication::sharedApplication();
  // With no background task running, the remaining time is unlimited.
  EXPECT_EQ(app->backgroundTimeRemaining(), std::numeric_limits<double>::infinity());

  int expired = 0;
  UIBackgroundTaskIdentifier task = UIBackgroundTaskInvalid;
  // The handler needs the identifier that this very call returns, so it captures the variable by
  // reference and reads it when the task expires. Ending the task from inside its own handler is
  // allowed.
  task = app->beginBackgroundTaskWithExpirationHandler([&] {
    ++expired;
    app->endBackgroundTask(task);
  });
  EXPECT_NE(task, UIBackgroundTaskInvalid);
  EXPECT_EQ(app->liveBackgroundTaskCount(), 1u);

  // Stops one second short of the limit, so the handler has not run and exactly 1 second remains.
  // The next advance reaches the limit itself.
  clock.clock().advance(kUIBackgroundTaskSeconds - 1);
  pumpMainUntilIdle();
  EXPECT_EQ(expired, 0);
  EXPECT_DOUBLE_EQ(app->backgroundTimeRemaining(), 1);

  clock.clock().advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(app->liveBackgroundTaskCount(), 0u);

  // Far beyond the limit the handler does not run again.
  clock.clock().advance(10 * kUIBackgroundTaskSeconds);
  pumpMainUntilIdle();
  EXPECT_EQ(expired, 1);
}

TEST(UIApplicationBackgroundTaskTest, AnEndedTaskNeverExpiresAndAnUnendedOneIsEndedAnyway) {
  ScopedManualClock clock;
  Ref<UIApplication> app = UIApplication::sharedApplication();
  int ended = 0, forgotten = 0;
  UIBackgroundTaskIdentifier first = app->beginBackgroundTaskWithExpirationHandler([&] { ++ended; });
  // This handler does not end its task. The live count still drops to zero after expiry, so the
  // application ends the task itself.
  UIBackgroundTaskIdentifier second = app->beginBackgroundTaskWithExpirationHandler([&] { ++forgotten; });
  EXPECT_NE(first, second);
  app->endBackgroundTask(first);
  app->endBackgroundTask(first);  // twice, unknown and invalid are no-ops
  app->endBackgroundTask(UIBackgroundTaskInvalid);
  app->endBackgroundTask(second + 1000);
  EXPECT_EQ(app->liveBackgroundTaskCount(), 1u);

  clock.clock().advance(kUIBackgroundTaskSeconds);
  pumpMainUntilIdle();
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(forgotten, 1);
  EXPECT_EQ(app->liveBackgroundTaskCount(), 0u);
}

TEST(UIApplicationBackgroundTaskTest, ATaskBegunOnAnotherThreadExpiresOnTheMainRunLoop) {
  ScopedManualClock clock;
  Ref<UIApplication> app = UIApplication::sharedApplication();
  std::atomic<bool> onMain{false};
  std::thread worker([&] {
    app->beginBackgroundTaskWithExpirationHandler([&] { onMain = isMainThread(); });
  });
  // Joining first makes sure that the task has begun before the clock moves. The handler then runs
  // when the main queue is pumped, not on the worker, which is already gone.
  worker.join();
  clock.clock().advance(kUIBackgroundTaskSeconds);
  pumpMainUntilIdle();
  EXPECT_TRUE(onMain);
  EXPECT_EQ(app->liveBackgroundTaskCount(), 0u);
}

}  // namespace
