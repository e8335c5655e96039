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
  toolbar_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(toolbar_);
  separatorView_ = UIView::create();
  separatorView_->setBackgroundColor(zk_lightGrayColor());
  separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(separatorView_);
  const Ref<UIView> me = selfAs<UIView>();
  auto equal = [&](const Ref<UIView>& view, NSLayoutAttribute attribute) {
    return NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelationEqual, me, attribute, 1, 0);
  };
  NSLayoutConstraint::activateConstraints({
      equal(toolbar_, NSLayoutAttributeLeading),
      equal(toolbar_, NSLayoutAttributeTrailing),
      equal(toolbar_, NSLayoutAttributeCenterY),
      equal(separatorView_, NSLayoutAttributeLeading),
      equal(separatorView_, NSLayoutAttributeTrailing),
      equal(separatorView_, NSLayoutAttributeBottom),
      NSLayoutConstraint::constraintWithItem(separatorView_, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                                             NSLayoutAttributeNotAnAttribute, 1,
                                             1 / UIScreen::mainScreen()->scale()),
  });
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
