/*
 * Restarts the listing whenever the search text changes: the old session is dropped, the page
 * emptied and, unless the text is empty, a new session started through the base class. Its replies
 * come back to sessionDidReceivePage, which shows or hides the hint. Views must come from create,
 * since layout and the callbacks use subviews that the constructor does not make.
 */
#include "library/LXPurchasedSearchView.h"

#include <limits>

#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXPurchasedSearchView> LXPurchasedSearchView::create(CGRect frame, LXPurchasedLibraryRequests requests,
                                                         Ref<LXWebTemplatesManager> templates) {
  auto view = std::make_shared<LXPurchasedSearchView>(frame, std::move(requests));
  view->buildPage(std::move(templates));
  // The toolbar exists only after buildPage.
  view->toolbar()->searchBar()->setDelegate(view);
  // On the view itself, not in the page: it stays centred while the page scrolls.
  auto hint = UILabel::create();
  hint->setText(lx_localizedString("purchased-search-view.empty-hint-label.text"));
  hint->setFont(zk_systemFontOfSize(LXLayoutConstants::sharedConstants()->infoTextSize()));
  hint->setTextColor(zk_grayColor());
  hint->setAlpha(0);
  view->addSubview(hint);
  view->emptyHintLabel_ = hint;
  return view;
}

void LXPurchasedSearchView::layoutSubviews() {
  LXPurchasedPageView::layoutSubviews();
  const CGRect b = bounds();
  emptyHintLabel_->setFrame(lx_centredRect(b, emptyHintLabel_->sizeThatFits(b.size)));
}

bool LXPurchasedSearchView::isEmptyHintShown() const {
  // The label's alpha is the only record of whether the hint is shown.
  return emptyHintLabel_->alpha() >= std::numeric_limits<double>::epsilon();
}

void LXPurchasedSearchView::fadeEmptyHint(bool shown) {
  Weak<UILabel> hint = emptyHintLabel_;
  UIView::animateWithDuration(kFadeDuration, [hint, shown] {
    if (auto label = hint.lock()) label->setAlpha(shown ? 1 : 0);
  });
}

void LXPurchasedSearchView::textDidChange(UISearchBar&, const std::string& searchText) {
  // Also starts the indicator, by which the new session's first reply is known as a first page.
  // For an empty text fadeToShown below undoes it.
  fadeToLoading();
  if (isEmptyHintShown()) fadeEmptyHint(false);
  // The old session's late replies are told apart by its identity.
  dropSession();
  pageDriver()->render({}, true, false);
  if (!searchText.empty()) {
    startSession(searchText);
    return;
  }
  fadeToShown();
}

void LXPurchasedSearchView::searchBarSearchButtonClicked(UISearchBar& searchBar) { searchBar.resignFirstResponder(); }

void LXPurchasedSearchView::sessionDidReceivePage(bool) {
  // The total decides, not the size of the page; an unknown total is not 0 and shows no hint.
  const bool none = loadingSession()->numberOfExpectedPublications() == 0;
  if (none != isEmptyHintShown()) fadeEmptyHint(none);
}

void LXPurchasedSearchView::didClickToolbarCancellationButton(UIButton& button) {
  if (auto delegate = delegate_.lock()) delegate->purchasedSearchViewDidClickToolbarCancellationButton(*this, button);
}

bool LXPurchasedSearchView::shouldOpenURL(const std::string& url, UIWebViewNavigationType type) {
  auto delegate = delegate_.lock();
  // Without a delegate the page loads the link itself.
  return delegate ? delegate->purchasedSearchViewShouldStartLoadURL(*this, url, type) : true;
}
