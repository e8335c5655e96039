#include "store/categories/LXStoreBarButtons.h"

#include <algorithm>

#include "platform/uikit/UIAccessibility.h"
#include "shell/root/LXRootViewController.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebView.h"

Ref<LXScreenImageButton> lx_storeBarButton(LXScreenButtonRole role, const Ref<UIResponder>& target, const char* action,
                                           std::function<void()> handler) {
  auto button = LXScreenImageButton::create(role);
  button->addTarget(target, action, UIControlEventTouchUpInside,
                    [handler = std::move(handler)](UIResponder&, NSObject*, UIEvent*) { handler(); });
  button->sizeToFit();
  // Image-only buttons: the label is what a screen reader (and a tour's `tap "TEXT"`) names them by.
  switch (role) {
    case LXScreenButtonRole::Search: UIAccessibilitySetLabel(*button, "Search"); break;
    case LXScreenButtonRole::Category: UIAccessibilitySetLabel(*button, "Categories"); break;
    case LXScreenButtonRole::Share: UIAccessibilitySetLabel(*button, "Share"); break;
    default: break;
  }
  return button;
}

Ref<UIView> lx_storeSearchAndCategoryItem(const Ref<LXScreenImageButton>& search,
                                          const Ref<LXScreenImageButton>& category) {
  const double gap = zk_deviceClassValue(24, 26);
  const CGRect searchFrame = search->frame();
  const CGRect categoryFrame = category->frame();
  const double height = std::max(searchFrame.size.height, categoryFrame.size.height);
  auto pair = UIView::create();
  pair->setFrame(CGRectMake(0, 0, searchFrame.size.width + gap + categoryFrame.size.width, height));
  search->setFrame(CGRectMake(0, (height - searchFrame.size.height) / 2, searchFrame.size.width, searchFrame.size.height));
  category->setFrame(CGRectMake(searchFrame.size.width + gap, (height - categoryFrame.size.height) / 2,
                                categoryFrame.size.width, categoryFrame.size.height));
  pair->addSubview(search);
  pair->addSubview(category);
  return pair;
}

void lx_storePresentModally(UIViewController& from, const Ref<UIViewController>& screen) {
  if (auto root = lx_rootViewController(from)) {
    root->lx_presentViewController(screen, true);
    return;
  }
  from.presentViewController(screen, true, nullptr);
}

std::string lx_storePageThemeScript(bool dark) { return LXWebTemplatesManager::themeScript(dark); }

void lx_storeApplyScreenTheme(LXWebViewController& screen, bool dark) {
  const ZKThemeStyle style = dark ? ZKThemeStyleDark : ZKThemeStyleLight;
  if (zk_ownThemeStyle(*screen.view()) != style) zk_setThemeStyle(*screen.view(), style);
  if (screen.webView()) screen.webView()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
}
