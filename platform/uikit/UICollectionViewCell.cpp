/*
 * Copies layout attributes onto a reusable view, and gives a cell a content view that is created
 * with it, attached when the cell moves to a superview and refitted to its bounds on layout.
 */
#include "platform/uikit/UICollectionViewCell.h"

#include "platform/uikit/UICollectionViewLayout.h"

void UICollectionReusableView::applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) {
  setFrame(attributes.frame());
  setAlpha(attributes.alpha());
  setHidden(attributes.isHidden());
  layer()->setZPosition(double(attributes.zIndex()));
}

UICollectionViewCell::UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) {
  contentView_ = UIView::create(bounds());
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void UICollectionViewCell::willMoveToSuperview(UIView* newSuperview) {
  UICollectionReusableView::willMoveToSuperview(newSuperview);
  // Added late: a view under construction is not yet owned, so it cannot be a superview.
  if (contentView_->superview().get() != this) addSubview(contentView_);
}

void UICollectionViewCell::layoutSubviews() { contentView_->setFrame(bounds()); }

// Goes through the virtual setters, not the fields, so a subclass that overrides them to change
// its look is reset as well.
void UICollectionViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}
