/*
 * Builds the store toolbar with its separator and turns touches on the search field and the
 * category button into two handlers set from outside.
 */
#include "store/home/LXStoreHomeTitleView.h"

#include "ui/look/ZKUIInterface.h"

Ref<LXStoreHomeTitleView> LXStoreHomeTitleView::create(CGRect frame) {
  auto view = std::make_shared<LXStoreHomeTitleView>(frame);
  // A separate step, since the subviews need a reference to this view, which can be had only after
  // make_shared returns.
  view->buildSubviews();
  return view;
}

LXStoreHomeTitleView::LXStoreHomeTitleView(CGRect frame) : UIView(frame) {}

void LXStoreHomeTitleView::buildSubviews() {
  toolbar_ = LXStoreToolbar::create();
  separatorView_ = UIView::create();
  separatorView_->setBackgroundColor(zk_lightGrayColor());
  lx_installStoreToolbar(*this, toolbar_, separatorView_);
  toolbar_->searchBar()->setDelegate(selfAs<LXStoreHomeTitleView>());
  Weak<LXStoreHomeTitleView> weak = selfAs<LXStoreHomeTitleView>();
  toolbar_->categoryButton()->addTarget(selfAs<UIResponder>(), "lx_category", UIControlEventTouchUpInside,
                                        [weak](UIResponder&, NSObject*, UIEvent*) {
                                          auto self = weak.lock();
                                          // The handler is looked up at each touch, so it may be
                                          // set or replaced after creation.
                                          if (self && self->categoryHandler_) self->categoryHandler_();
                                        });
}

bool LXStoreHomeTitleView::searchBarShouldBeginEditing(UISearchBar&) {
  if (searchHandler_) searchHandler_();
  // Editing is refused with or without a handler.
  return false;
}
