/*
 * Keeps a row's two layers in step with its state: a selection background at index 0 and a content
 * view added over it. Changes of selection, highlight or style go through
 * updateSelectedBackground, which alone decides visibility after construction. The layers are
 * created in the constructor but attached by installSubviews, on a move between superviews or at
 * layout.
 */
#include "platform/uikit/UITableViewCell.h"

UITableViewCell::UITableViewCell(CGRect frame) : UIView(frame) {
  contentView_ = UIView::create(bounds());
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  selectedBackgroundView_ = UIView::create(bounds());
  selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
  selectedBackgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  selectedBackgroundView_->setHidden(true);
}

void UITableViewCell::setSelectedBackgroundView(Ref<UIView> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateSelectedBackground();
}

void UITableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectedBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectedBackground();
}

// selected_ and highlighted_ are kept under the none style, so a later change to another style
// shows the background again at once.
void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectedBackground();
}

// Goes through the virtual setters, so a subclass's overrides run as well. Resetting the transform
// undoes a slide left by the previous row.
void UITableViewCell::prepareForReuse() {
  setSelected(false, false);
  setHighlighted(false, false);
  contentView_->setTransform(CGAffineTransformIdentity);
  setAlpha(1);
}

void UITableViewCell::installSubviews() {
  // Added late: a view under construction is not yet owned, so it cannot be a superview.
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() != this) insertSubviewAtIndex(selectedBackgroundView_, 0);
  if (contentView_->superview().get() != this) addSubview(contentView_);
}

void UITableViewCell::willMoveToSuperview(UIView* newSuperview) {
  UIView::willMoveToSuperview(newSuperview);
  installSubviews();
}

void UITableViewCell::layoutSubviews() {
  installSubviews();
  CGRect b = bounds();
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  // Bounds and centre, so a slide (the transform) survives a resize.
  contentView_->setBounds({CGPointZero, b.size});
  contentView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

void UITableViewCell::updateSelectedBackground() {
  if (!selectedBackgroundView_) return;
  bool shown = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
  selectedBackgroundView_->setHidden(!shown);
}
