#include "platform/uikit/UIViewController.h"

#include "platform/uikit/UIScreen.h"

UIViewController::~UIViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
}

const Ref<UIView>& UIViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(UIView::create(UIScreen::mainScreen()->bounds()));
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(Ref<UIView> view) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void UIViewController::loadView() { setView(UIView::create(UIScreen::mainScreen()->bounds())); }

UIResponder* UIViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview().get();
  return nullptr;
}
