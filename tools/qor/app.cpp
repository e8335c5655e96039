// `qor app`: the whole app from its program entry, photographed.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIApplication.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXAppMain.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "tools/qor/Command.h"

namespace {

// The welcome screen's intro and the cross-fade after it end well within this.
constexpr double kIntroSeconds = 3.0;
// Real time granted to the server's answers (profile, coupon and its image).
constexpr double kServerWallSeconds = 10.0;

void settle() {
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

void advance(ScopedManualClock& clock, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    clock.advance(std::min(0.05, left));
    settle();
  }
}

void settleUser(const Ref<LXAppContext>& context) {
  pumpMainUntil(
      [&] {
        const Ref<LXUser>& user = context->user();
        return !user || user->refreshesInFlight() == 0;
      },
      kServerWallSeconds);
  settle();
}

int run(const QorArguments& args);

const QorCommand kCommand{"app", "--shots DIR [--device PROFILE] [--reset]",
                          "Run the app from its program entry against QOR_SERVER with `qor login`'s session and "
                          "write DIR/launch.png, the window once the intro ended; --reset asks for the reset at launch",
                          run, "--shots --device", "--reset"};

int run(const QorArguments& args) {
  auto shots = args.options.find("--shots");
  if (!args.empty() || shots == args.options.end()) return qorUsageError(kCommand);
  std::optional<ScopedDeviceProfile> profile;
  if (auto device = args.options.find("--device"); device != args.options.end()) {
    if (!DeviceProfile::named(device->second)) return qorFailure("app", "unknown device profile '" + device->second + "'");
    profile.emplace(device->second);
  }
  std::error_code error;
  std::filesystem::create_directories(shots->second, error);
  if (error) return qorFailure("app", "cannot make " + shots->second);

  ScopedManualClock clock;
  LXAppPrepareEntry();
  // Nothing in the app asks for a reset: this is how a user's request reaches the next launch.
  if (args.hasFlag("--reset")) {
    NSUserDefaults::standardUserDefaults()->setBool(true, LXRestoreNextTimeKey);
    NSUserDefaults::standardUserDefaults()->synchronize();
  }
  Ref<UIApplication> application = UIApplication::sharedApplication();
  application->launch(LXAppDelegateFactory());
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  settleUser(context);
  advance(clock, kIntroSeconds);
  settleUser(context);
  auto delegate = std::dynamic_pointer_cast<LXAppDelegate>(application->delegate());
  auto root = std::dynamic_pointer_cast<LXRootViewController>(delegate->window()->rootViewController());
  // A coupon that was asked for shows once its image is in.
  if (context->user() && context->user()->isAuthorized() && !delegate->shouldCheckForCouponGiveAway()) {
    pumpMainUntil([&] { return std::dynamic_pointer_cast<LXCouponGiveAwayViewController>(root->lx_topViewControlller()) != nullptr; },
                  kServerWallSeconds);
    advance(clock, 1.0);
  }
  Ref<UIWindow> window = delegate->window();
  window->layoutIfNeeded();
  Ref<CGImage> image = window->snapshotImage();
  const std::string path = shots->second + "/launch.png";
  if (!image || !image->pngData().writeToFile(path)) return qorFailure("app", "cannot write " + path);
  const bool welcome = root->selectedViewController() == root->welcomeNavController();
  std::printf("launch.png: %s, user %llu\n", welcome ? "welcome" : "tabs",
              static_cast<unsigned long long>(context->userID()));
  application->terminate();
  settle();
  // The app's objects go while the platform is whole, not in the exit's own order.
  application->setDelegate(nullptr);
  settle();
  return 0;
}

QorCommandRegistration registration(kCommand);

}  // namespace
