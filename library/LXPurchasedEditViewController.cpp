/*
 * Puts the edit view on a screen of its own and acts as its delegate. Setup creates the view once,
 * layout keeps it at the full bounds, and appearing starts the list while it is not loaded.
 * Download outcomes then decide whether the screen pops, stays with an error or does nothing,
 * while cancelling pops it at once.
 */
#include "library/LXPurchasedEditViewController.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKColorUtilities.h"

Ref<LXPurchasedEditViewController> LXPurchasedEditViewController::initWithNibName(LXPurchasedLibraryRequests requests) {
  auto screen = std::make_shared<LXPurchasedEditViewController>();
  screen->setUp(std::move(requests));
  return screen;
}

void LXPurchasedEditViewController::setUp(LXPurchasedLibraryRequests requests) {
  view()->setBackgroundColor(zk_lightBackgroundColor());
  purchasedEditView_ = LXPurchasedEditView::create(CGRectZero, std::move(requests));
  // The delegate reference is weak, so the controller owns the view without the view keeping the
  // controller alive.
  purchasedEditView_->setDelegate(Weak<LXPurchasedEditViewDelegate>(selfAs<LXPurchasedEditViewController>()));
  view()->addSubview(purchasedEditView_);
}

void LXPurchasedEditViewController::viewWillLayoutSubviews() {
  purchasedEditView_->setFrame(view()->bounds());
  UIViewController::viewWillLayoutSubviews();
}

void LXPurchasedEditViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Coming back to a loaded list leaves it as it is; reloading here would start again from the
  // first page.
  if (!purchasedEditView_->isLoaded()) purchasedEditView_->reloadData();
}

void LXPurchasedEditViewController::purchasedEditViewDidInitiateDownloading(
    LXPurchasedEditView&, const LXOwnedListPageDriver::DownloadOutcome& outcome) {
  // The selection stays on screen for another try when the shelf refused it,
  // and nothing is announced that did not start.
  if (outcome.failed) {
    // Failure is tested before the count, so an outcome with started 3 and failed true still shows
    // the error and does not pop.
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("purchased-edit-view.download-failure-status"),
                                             ZKThemeStyleLight);
    return;
  }
  // An action that only paused works ends here, with started 0 and failed false.
  if (outcome.started == 0) return;
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
  LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Download Started"), ZKThemeStyleLight);
}

void LXPurchasedEditViewController::purchasedEditViewDidClickToolbarCancellationButton(LXPurchasedEditView&,
                                                                                     UIButton&) {
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool LXPurchasedEditViewController::purchasedEditViewShouldStartLoadURL(LXPurchasedEditView&, const std::string& url,
                                                                       UIWebViewNavigationType) {
  // The result is inverted: when zk_promptAndOpenURL returns true, the page is told false and does
  // not load the link itself.
  return !zk_promptAndOpenURL(*UIApplication::sharedApplication(), url, selfAs<UIViewController>());
}

Ref<UIViewControllerAnimatedTransitioning> LXPurchasedEditViewController::lx_navigationControllerAnimationController(
    UINavigationController&, UINavigationControllerOperation operation, UIViewController&, UIViewController&) {
  return lx_purchasedPageTransitioning<_LXPurchasedEditViewController_AnimatedTransitioning>(operation);
}
