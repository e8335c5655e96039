/*
 * Shows a local page of coupon questions in a web view under a title bar and keeps that view on
 * the template files. viewDidLoad builds the views, colours them and starts the load; from then on
 * each navigation the web view asks about goes through shouldStartLoadWithRequest, which relies on
 * isTemplateFile for file addresses. The web view fills the whole screen, and its content is inset
 * to start below the bar.
 */
#include "gifts/coupons/LXCouponFAQViewController.h"

#include <filesystem>

#include "account/LXAccountCommonViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "shell/app/LXShellNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/browser/LXPublisherPageRequest.h"

namespace {

// Whether a file URL lies in the templates' root or the built-in bundle,
// each also by its real path (the root's files link into the bundle).
bool isTemplateFile(const NSURL& url) {
  const Ref<LXWebTemplatesManager> templates = LXWebTemplatesManager::sharedManager();
  const std::string address = url.absoluteString();
  for (const std::string& folder : {templates->rootPath(), templates->bundlePath()}) {
    std::error_code error;
    // With an error code given, canonical does not throw for a folder that does not exist. The
    // plain folder then stands in for the real path and is simply compared twice.
    const std::string real = std::filesystem::canonical(folder, error).string();
    for (const std::string& path : {folder, error ? folder : real}) {
      if (path.empty()) continue;
      Ref<NSURL> base = LXWebTemplatesManager::fileURLForPath(path);
      // The added slash makes the folder name match as a whole: a folder "templates" does not
      // admit files of a neighbour called "templates-old".
      if (base && address.starts_with(base->absoluteString() + "/")) return true;
    }
  }
  return false;
}

}  // namespace

Ref<LXCouponFAQViewController> LXCouponFAQViewController::initWithNibName() {
  return std::make_shared<LXCouponFAQViewController>();
}

LXCouponFAQViewController::LXCouponFAQViewController() {
  // Set at construction because UIKit reads the style when the screen is presented.
  if (DeviceProfile::current().isPad()) setModalPresentationStyle(UIModalPresentationFormSheet);
}

void LXCouponFAQViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();
  webView_ = UIWebView::create();
  // Set before the load starts, so the first request is put to shouldStartLoadWithRequest too.
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXCouponFAQViewController>()));
  // A clear, non-opaque web view lets the root view's themed background show through.
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  root.addSubview(webView_);
  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString("LXCouponFAQViewController.titleLabel.text"));
  cancellationButton_ = std::make_shared<LXAccountCommonCancellationButton>();
  Weak<LXCouponFAQViewController> weak = selfAs<LXCouponFAQViewController>();
  cancellationButton_->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:withEvent:",
                                 UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) popOrDismiss(*self);
                                 });
  titleBar_->setLeftButton(cancellationButton_);
  root.addSubview(titleBar_);
  // Needs the title bar, which it colours. A style set before the view was loaded takes effect
  // here.
  themeStyleDidChange();
  const Ref<LXWebTemplatesManager> templates = LXWebTemplatesManager::sharedManager();
  templates->confineTemplatePages(*webView_);
  // If the template has no address, nothing is loaded and the reader can still close the screen
  // from the title bar.
  if (Ref<NSURL> url = templates->URLForResource("coupon-faq", "html")) webView_->loadRequest(NSURLRequest(url));
}

void LXCouponFAQViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  // The bar is placed first because its bottom edge decides the inset below.
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  webView_->setFrame(bounds);
  if (auto scroll = webView_->scrollView()) {
    // With bounds starting at 0 and the bar ending at 64, the inset is 64: the text starts just
    // under the bar and can scroll beneath it.
    const UIEdgeInsets insets{CGRectGetMaxY(titleBar_->frame()) - bounds.origin.y, 0, 0, 0};
    scroll->setContentInset(insets);
    scroll->setScrollIndicatorInsets(insets);
  }
}

void LXCouponFAQViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Only when the screen is coming in, not when it reappears after something that covered it.
  if (isBeingPresented() || isMovingToParentViewController()) themeStyleDidChange();
}

void LXCouponFAQViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // Only when the screen is leaving for good. The check for a loaded view keeps view() from
  // loading one just to end its editing.
  if ((isBeingDismissed() || isMovingFromParentViewController()) && isViewLoaded()) view()->endEditing(true);
}

void LXCouponFAQViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXCouponFAQViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
}

bool LXCouponFAQViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                           UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string scheme = url->scheme();
  // The page is the template's files; a page of the web never replaces it.
  if (scheme == "file") return isTemplateFile(*url);
  if (type == UIWebViewNavigationType::LinkClicked && (scheme == "http" || scheme == "https")) {
    // The address of the page now shown goes along with the link; it stays empty when the web view
    // has no request yet.
    std::string shown = web.request() && web.request()->URL() ? web.request()->URL()->absoluteString() : "";
    LXURLOpener::sharedOpener()->zk_openURL(url->absoluteString(),
                                            LXWebNavigationOpenerOptions(true, kClassName, shown));
  }
  // A tapped web link ends here as well: it has gone to the opener, and the web view itself must
  // stay where it is. Redirects and scripted jumps to the web are refused without being opened
  // anywhere.
  return false;
}
