/*
 * Turns the notification that a screen was presented into a "visit" event named after the screen's
 * class. One observer, installed for the life of the process, filters by bundle and passes the
 * event to LXAnalytics.
 */
#include "shell/analytics/LXScreenAnalytics.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

std::string lx_screenNameOfClass(std::string_view name) {
  size_t start = 0;
  size_t length = name.size();
  if (name.starts_with("LX")) {
    start = 2;
    length -= 2;
  }
  // The longer suffix must be tried first, since it also ends with "Controller".
  // LXShelfViewController has 21 characters: 19 remain after the prefix and 5 after the suffix,
  // "Shelf"; the other order would give "ShelfView".
  if (name.ends_with("ViewController"))
    length -= std::string_view("ViewController").size();
  else if (name.ends_with("Controller"))
    length -= std::string_view("Controller").size();
  return std::string(name.substr(start, length));
}

std::string lx_screenName(const UIViewController& screen) { return lx_screenNameOfClass(screen.className()); }

namespace {

bool isInMainBundle(const UIViewController& screen) {
  Ref<NSBundle> bundle = screen.classBundle();
  if (!bundle) return false;
  Ref<NSBundle> main = NSBundle::mainBundle();
  // Paths are compared too, so a second bundle object for the same directory still counts as the
  // main one.
  return bundle == main || (main && bundle->bundlePath() == main->bundlePath());
}

}  // namespace

void LXAutomatedEventTrackingInstall() {
  // A local static is initialised once, even when threads race; the address of `token` serves as
  // the observer's identity.
  static const bool installed = [] {
    static const char token = 0;
    NSNotificationCenter::defaultCenter()->addObserver(
        &token,
        [](const Ref<NSNotification>& notification) {
          auto* screen = dynamic_cast<UIViewController*>(notification->object().get());
          if (!screen || !isInMainBundle(*screen)) return;
          LXAnalytics::logWithEventName("visit" + lx_screenName(*screen), lx_trackingInfo(*screen),
                                        LXAppContext::sharedContext());
        },
        ZKViewControllerWasPresentedNotification);
    return true;
  }();
  (void)installed;
}
