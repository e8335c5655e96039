#include "store/search/LXStoreSearchTitleView.h"

#include "foundation/ZKStringUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXStoreSearchTitleView> LXStoreSearchTitleView::create(CGRect frame) {
  auto view = std::make_shared<LXStoreSearchTitleView>(frame);
  view->buildSubviews();
  return view;
}

LXStoreSearchTitleView::LXStoreSearchTitleView(CGRect frame) : UIView(frame) {}

void LXStoreSearchTitleView::buildSubviews() {
  toolbar_ = LXStoreToolbar::create();
  separatorView_ = ZKSeparatorView::create();
  separatorView_->setSeparatorAxis(0);
  separatorView_->setSeparatorSizeClass(1);
  separatorView_->setSeparatorColors({zk_lightGrayColor()});
  lx_installStoreToolbar(*this, toolbar_, separatorView_);
  toolbar_->searchBar()->setDelegate(selfAs<LXStoreSearchTitleView>());
  Weak<LXStoreSearchTitleView> weak = selfAs<LXStoreSearchTitleView>();
  toolbar_->cancellationButton()->addTarget(selfAs<UIResponder>(), "lx_cancel", UIControlEventTouchUpInside,
                                            [weak](UIResponder&, NSObject*, UIEvent*) {
                                              auto self = weak.lock();
                                              if (!self) return;
                                              if (auto delegate = self->delegate_.lock())
                                                delegate->storeSearchTitleViewDidSelectCloseButton(*self);
                                            });
}

std::string LXStoreSearchTitleView::searchText() const {
  return std::string(zk_stringByTrimmingWhitespaceAndNewlines(toolbar_->searchBar()->text()));
}

void LXStoreSearchTitleView::setSearchText(const std::string& text) { toolbar_->searchBar()->setText(text); }

bool LXStoreSearchTitleView::becomeFirstResponder() {
  return toolbar_->searchBar()->becomeFirstResponder() || UIView::becomeFirstResponder();
}

bool LXStoreSearchTitleView::resignFirstResponder() {
  return toolbar_->searchBar()->resignFirstResponder() || UIView::resignFirstResponder();
}

bool LXStoreSearchTitleView::isFirstResponder() const {
  return toolbar_->searchBar()->isFirstResponder() || UIView::isFirstResponder();
}

void LXStoreSearchTitleView::textDidChange(UISearchBar&, const std::string& searchText) {
  if (auto delegate = delegate_.lock())
    delegate->storeSearchTitleViewDidChangeSearchText(*this, std::string(zk_stringByTrimmingWhitespaceAndNewlines(searchText)));
}

void LXStoreSearchTitleView::searchBarSearchButtonClicked(UISearchBar&) {
  toolbar_->searchBar()->resignFirstResponder();
  if (auto delegate = delegate_.lock()) delegate->storeSearchTitleViewDidSelectSearchButton(*this);
}
