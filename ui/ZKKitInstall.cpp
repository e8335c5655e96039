#include "ui/ZKKitInstall.h"

#include <mutex>

#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/workarounds/LXAutoLayoutFixes.h"
#include "ui/workarounds/LXImageCacheRegression.h"
#include "ui/workarounds/LXInCallStatusBarAutoLayoutWorkaround.h"
#include "ui/workarounds/LXTappableButton.h"

void ZKKitInstall() {
  static std::once_flag once;
  std::call_once(once, [] {
    ZKViewControllerAdditionsInstall();
    LXTappableButtonInstall();
    LXImageCacheRegressionInstall();
    LXInCallStatusBarAutoLayoutWorkaroundInstall();
    LXAutoLayoutFixesInstall();
  });
}
