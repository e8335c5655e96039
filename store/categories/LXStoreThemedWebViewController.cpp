#include "store/categories/LXStoreThemedWebViewController.h"

#include "store/categories/LXStoreBarButtons.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"

namespace {

constexpr const char* kNetworkFailure = "Network failure";

}  // namespace

void LXStoreThemedWebViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  set_lx_style(*this, dark() ? 1 : 0);
  if (!isViewLoaded()) return;
  updateAppearance();
  setNeedsStatusBarAppearanceUpdate();
  evaluate(lx_storePageThemeScript(dark()));
}

UIStatusBarStyle LXStoreThemedWebViewController::preferredStatusBarStyle() const {
  return dark() ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXStoreThemedWebViewController::updateAppearance() {
  LXWebViewController::updateAppearance();
  lx_storeApplyScreenTheme(*this, dark());
}

void LXStoreThemedWebViewController::installPopButton() { setLeftItemView(makePopButton()); }

Ref<LXScreenImageButton> LXStoreThemedWebViewController::makePopButton() {
  Weak<LXStoreThemedWebViewController> weak = selfAs<LXStoreThemedWebViewController>();
  return lx_storeBarButton(LXScreenButtonRole::Pop, selfAs<UIResponder>(), "_didClickPopButton:withEvent:", [weak] {
    if (auto self = weak.lock()) self->lx_back();
  });
}

void LXStoreThemedWebViewController::evaluate(const std::string& script) {
  evaluatedScripts_.push_back(script);
  if (webView()) webView()->eval(script);
}

void LXStoreThemedWebViewController::showNetworkFailure() {
  hudMessages_.push_back(kNetworkFailure);
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(kNetworkFailure),
                                           dark() ? ZKThemeStyleDark : ZKThemeStyleLight);
}
