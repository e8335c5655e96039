/*
 * Builds a section view whose label sits inside a content view, inset at both sides and refitted
 * at each layout.
 */
#include "platform/uikit/UITableViewHeaderFooterView.h"

Ref<UITableViewHeaderFooterView> UITableViewHeaderFooterView::create(std::string reuseIdentifier) {
  auto view = std::make_shared<UITableViewHeaderFooterView>(std::move(reuseIdentifier));
  // Runs once make_shared has given the view an owner, which it needs before taking subviews.
  view->installSubviews();
  return view;
}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(UIView::create()), textLabel_(UILabel::create()) {
  textLabel_->setFont(UIFont::boldSystemFontOfSize(14));
  textLabel_->setTextColor(UIColor::colorWithWhite(0.2, 1));
  textLabel_->setBackgroundColor(UIColor::clearColor());
  textLabel_->setOpaque(false);
}

void UITableViewHeaderFooterView::installSubviews() {
  if (contentView_->superview().get() == this) return;
  addSubview(contentView_);
  contentView_->addSubview(textLabel_);
}

void UITableViewHeaderFooterView::layoutSubviews() {
  installSubviews();
  CGRect b = bounds();
  contentView_->setFrame(b);
  // A width of 320 leaves the label 290; below 30 the width stops at 0 instead of going negative.
  textLabel_->setFrame({{kTextInset, 0}, {std::max(0.0, b.size.width - 2 * kTextInset), b.size.height}});
}
