/*
 * Runs the installers of the kit's parts once per process and sets the decoder for bundle images.
 */
#include "ui/ZKKitInstall.h"

#include <mutex>

#include "foundation/ZKResourceBundle.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "ui/workarounds/LXAutoLayoutFixes.h"
#include "ui/workarounds/LXImageCacheRegression.h"
#include "ui/workarounds/LXInCallStatusBarAutoLayoutWorkaround.h"
#include "ui/workarounds/LXTappableButton.h"

void ZKKitInstall() {
  static std::once_flag once;
  // A second thread arriving during the first run waits until it is done, so no caller goes on
  // with a half-installed kit. If an installer threw, the flag would stay unset and the next call
  // would run the whole list again.
  std::call_once(once, [] {
    UIViewHooks hooks;
    hooks.didMoveToSuperview = zk_themeStyleDidMoveToSuperview;
    UIView::installHooks(std::move(hooks));
    ZKViewControllerAdditionsInstall();
    LXTappableButtonInstall();
    LXImageCacheRegressionInstall();
    LXInCallStatusBarAutoLayoutWorkaroundInstall();
    LXAutoLayoutFixesInstall();
    ZKTabBarPresentationInstall();
    // Resource bundles hand out images of the kit's image class.
    ZKResourceBundle::setImageDecoder(
        [](const Data& data, double scale) -> Ref<NSObject> { return UIImage::imageWithData(data, scale); });
  });
}
