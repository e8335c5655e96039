#include "store/home/LXStoreHomeTitleView.h"

#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXStoreHomeTitleView> LXStoreHomeTitleView::create(CGRect frame) {
  auto view = std::make_shared<LXStoreHomeTitleView>(frame);
  view->buildSubviews();
  return view;
}

LXStoreHomeTitleView::LXStoreHomeTitleView(CGRect frame) : UIView(frame) {}

void LXStoreHomeTitleView::buildSubviews() {
  toolbar_ = LXStoreToolbar::create();
  addSubview(toolbar_);
  separatorView_ = UIView::create();
  separatorView_->setBackgroundColor(zk_lightGrayColor());
  addSubview(separatorView_);
  toolbar_->searchBar()->setDelegate(selfAs<LXStoreHomeTitleView>());
  Weak<LXStoreHomeTitleView> weak = selfAs<LXStoreHomeTitleView>();
  toolbar_->categoryButton()->addTarget(selfAs<UIResponder>(), "lx_category", UIControlEventTouchUpInside,
                                        [weak](UIResponder&, NSObject*, UIEvent*) {
                                          auto self = weak.lock();
                                          if (self && self->categoryHandler_) self->categoryHandler_();
                                        });
}

bool LXStoreHomeTitleView::searchBarShouldBeginEditing(UISearchBar&) {
  if (searchHandler_) searchHandler_();
  return false;
}

void LXStoreHomeTitleView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  const double pixel = 1 / UIScreen::mainScreen()->scale();
  toolbar_->setFrame(CGRectMake(0, (b.size.height - LXStoreToolbar::kHeight) / 2, b.size.width, LXStoreToolbar::kHeight));
  separatorView_->setFrame(CGRectMake(0, b.size.height - pixel, b.size.width, pixel));
}
