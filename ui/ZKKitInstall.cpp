#include "ui/ZKKitInstall.h"

#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

void ZKKitInstall() {
  static const bool installed = [] {
    UIViewHooks hooks;
    hooks.didMoveToSuperview = zk_themeStyleDidMoveToSuperview;
    UIView::installHooks(std::move(hooks));
    return true;
  }();
  (void)installed;
}
