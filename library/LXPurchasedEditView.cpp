/*
 * Runs the purchased page in selection mode. Each reload starts a new session over the same fixed
 * search pattern, the page enters edit mode once it has loaded, and cancel taps, download outcomes
 * and followed links pass to a weakly held delegate.
 */
#include "library/LXPurchasedEditView.h"

Ref<LXPurchasedEditView> LXPurchasedEditView::create(CGRect frame, LXPurchasedLibraryRequests requests,
                                                     Ref<LXWebTemplatesManager> templates) {
  // The page is built only after make_shared returns, because a shared reference to the view
  // cannot be taken inside its constructor.
  auto view = std::make_shared<LXPurchasedEditView>(frame, std::move(requests));
  view->buildPage(std::move(templates));
  return view;
}

void LXPurchasedEditView::reloadData() {
  // The old list stays in the page, hidden, until the first page replaces it.
  fadeToLoading();
  startSession(std::string(LXMyPublicationsExcludingLocalPublicationsSearchPattern));
}

void LXPurchasedEditView::pageDidLoad() { pageDriver()->toggleEditMode(); }

void LXPurchasedEditView::didClickToolbarCancellationButton(UIButton& button) {
  if (auto delegate = delegate_.lock()) delegate->purchasedEditViewDidClickToolbarCancellationButton(*this, button);
}

void LXPurchasedEditView::didPerformDownloadAction(const LXOwnedListPageDriver::DownloadOutcome& outcome) {
  if (auto delegate = delegate_.lock()) delegate->purchasedEditViewDidInitiateDownloading(*this, outcome);
}

bool LXPurchasedEditView::shouldOpenURL(const std::string& url, UIWebViewNavigationType type) {
  auto delegate = delegate_.lock();
  // With no living delegate the answer is true, the same as the delegate's default.
  return delegate ? delegate->purchasedEditViewShouldStartLoadURL(*this, url, type) : true;
}
