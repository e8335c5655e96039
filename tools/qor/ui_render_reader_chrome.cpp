// The reader loading-overlay and settings-panel demos of `qor ui-render`.
#include "tools/qor/ReaderChromeDemo.h"

#include <cstdlib>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "reader/pages/LXReaderSettingsView.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/LXColor.h"

namespace {

// Lets every 0.3-second fade run to its end on the demo's own clock.
void settle(ScopedManualClock& clock) {
  // The first pump lets queued work start its fades before the clock moves; a fade started after
  // the jump would still be at its beginning. The step of 0.31 goes just past the 0.3 seconds, and
  // the second pump runs what the finished fades queued.
  pumpMainUntilIdle();
  clock.advance(0.31);
  pumpMainUntilIdle();
}

Ref<UIWindow> pageWindow(bool dark) {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(lx_defaultBackgroundColorForTheme(dark ? 1 : 0));
  window->makeKeyAndVisible();
  return window;
}

// Shows a download at 42 of 100. The failed variant goes through the same progress state first and
// settles there, so the failure arrives on a view already showing progress.
Ref<UIWindow> loadingDemo(bool failed, bool dark, std::shared_ptr<void>& keepAlive) {
  auto clock = std::make_shared<ScopedManualClock>();
  Ref<UIWindow> window = pageWindow(dark);
  auto view = LXReaderProgressivelyLoadingView::create(window->bounds());
  view->setBackgroundColor(window->backgroundColor());
  view->setStyle(dark ? 1 : 0);
  window->addSubview(view);
  Ref<NSProgress> download = NSProgress::discreteProgressWithTotalUnitCount(100);
  download->setCompletedUnitCount(42);
  view->setProgress(download);
  settle(*clock);
  if (failed) {
    // Posted with the same progress object the view was given, which ties the failure to this
    // download.
    NSNotificationCenter::defaultCenter()->postNotificationName(LXReaderLoadingProgressDidFailNotification, download);
    settle(*clock);
  }
  // The window holds the view, but the progress and the clock are locals; the pair keeps both
  // alive for the caller.
  keepAlive = std::make_shared<std::pair<Ref<NSProgress>, std::shared_ptr<ScopedManualClock>>>(download, clock);
  return window;
}

// The popover is kept here because UIKit expects its owner to hold a popover controller for as
// long as it is on screen.
struct SettingsDemo {
  std::shared_ptr<ScopedManualClock> clock;
  Ref<UIPopoverController> popover;
};

Ref<UIWindow> settingsDemo(bool allowsStyleSelection, bool dark, std::shared_ptr<void>& keepAlive) {
  auto kept = std::make_shared<SettingsDemo>();
  kept->clock = std::make_shared<ScopedManualClock>();
  keepAlive = kept;
  Ref<UIWindow> window = pageWindow(dark);
  const CGRect bounds = window->bounds();
  const bool tablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
  const double width = tablet ? 320 : bounds.size.width;
  // The height depends on whether the style choice is offered, so the flag passed here must be the
  // one given to setAllowsStyleSelection() below.
  const double height = LXReaderSettingsView::preferredHeightForBounds(bounds, allowsStyleSelection);
  auto panel = LXReaderSettingsView::create(CGRectMake(0, 0, width, height));
  panel->setStyle(dark ? 1 : 0);
  panel->setFontSize(1);
  panel->setBrightness(static_cast<float>(UIScreen::mainScreen()->brightness()));
  panel->setAllowsStyleSelection(allowsStyleSelection);
  if (tablet) {
    // Where the control center's settings button sits in its bottom toolbar.
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto content = std::make_shared<UIViewController>();
    content->setView(panel);
    kept->popover = UIPopoverController::createWithContentViewController(content);
    kept->popover->setPopoverContentSize(panel->frame().size);
    // A square of 44 points, 20 from the right edge and flush with the bottom. In a window of 768
    // by 1024 it spans x 704 to 748 and y 980 to 1024.
    const CGRect settingsButton = CGRectMake(bounds.size.width - 64, bounds.size.height - 44, 44, 44);
    kept->popover->presentPopoverFromRect(settingsButton, window, UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown,
                                          false);
  } else {
    // Without a popover the panel rests on the bottom edge at full width: in a window 568 high, a
    // panel of 200 starts at y 368. The flexible top margin keeps it at the bottom if the window's
    // height changes.
    panel->setFrame(CGRectMake(0, bounds.size.height - height, width, height));
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    window->addSubview(panel);
  }
  settle(*kept->clock);
  return window;
}

}  // namespace

Ref<UIWindow> readerChromeDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive) {
  // The percentage must not follow the caller's locale.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  ZKKitInstall();
  if (demo == "reader-loading") return loadingDemo(false, dark, keepAlive);
  if (demo == "reader-loading-failed") return loadingDemo(true, dark, keepAlive);
  // The two settings demos differ only in whether the panel offers the style choice.
  if (demo == "reader-settings") return settingsDemo(true, dark, keepAlive);
  if (demo == "reader-settings-fixed-theme") return settingsDemo(false, dark, keepAlive);
  // An unknown name gives null with no message, and keepAlive is left as it was.
  return nullptr;
}
