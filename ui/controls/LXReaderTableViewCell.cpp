/*
 * Lets a table cell draw itself through two helper views, one for the normal look and one
 * installed as the selected background view. Their drawRect converts the dirty rect to cell
 * coordinates and calls back into the cell, background first and content over it. Invalidation
 * runs the other way, from the cell to the views. Moving to a superview puts the normal view in
 * place and starts the observation of one derived key.
 */
#include "ui/controls/LXReaderTableViewCell.h"

#include "foundation/ZKKVOController.h"
#include "platform/uikit/UIGraphics.h"

namespace {
constexpr const char* kDisplayIdentifier = "_displayIdentifier";
}

_LXReaderTableViewCellContentView::_LXReaderTableViewCellContentView(CGRect frame, LXReaderTableViewCell* cell)
    : UIView(frame), cell_(cell) {
  // Redraw mode makes a change of bounds call drawRect again instead of stretching the old
  // picture.
  setContentMode(UIViewContentModeRedraw);
  setOpaque(true);
}

void _LXReaderTableViewCellContentView::drawRect(CGRect rect) {
  if (!cell_) return;
  const CGRect inCell = convertRectToView(rect, cell_);
  cell_->drawBackgroundRect(inCell);
  cell_->drawContentRect(inCell);
}

void _LXReaderTableViewCellSelectedContentView::drawRect(CGRect rect) {
  LXReaderTableViewCell* owner = cell();
  if (!owner) return;
  const CGRect inCell = convertRectToView(rect, owner);
  owner->drawHighlightedBackgroundRect(inCell);
  owner->drawHighlightedContentRect(inCell);
}

LXReaderTableViewCell::LXReaderTableViewCell() {
  // The views keep a plain pointer back to the cell, which the destructor clears.
  contentView_ = std::make_shared<_LXReaderTableViewCellContentView>(bounds(), this);
  selectedContentView_ = std::make_shared<_LXReaderTableViewCellSelectedContentView>(bounds(), this);
  setSelectedBackgroundView(selectedContentView_);
}

LXReaderTableViewCell::~LXReaderTableViewCell() {
  // The views are reference-counted and may outlive the cell; their drawRect returns early once
  // this pointer is null.
  contentView_->cell_ = nullptr;
  selectedContentView_->cell_ = nullptr;
  if (observing_) zk_cancelObservingObject(this, this, kDisplayIdentifier);
}

void LXReaderTableViewCell::startObservingDisplayIdentifier() {
  // Repeated moves between superviews come through here; the flag keeps it to one observation,
  // which the destructor cancels.
  if (observing_) return;
  observing_ = true;
  zk_observeObject(this, this, kDisplayIdentifier, 0, ZKKVOAction(&LXReaderTableViewCell::displayIdentifierDidChange));
}

std::vector<std::string> LXReaderTableViewCell::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // The observed key stands for the key paths in this list, so a change to any of them notifies
  // the one observation.
  if (key == kDisplayIdentifier) return keyPathsForValuesInvalidatingDisplay();
  return UITableViewCell::keyPathsForValuesAffectingValueForKey(key);
}

void LXReaderTableViewCell::setNeedsDisplay() {
  UIView::setNeedsDisplay();
  contentView_->setNeedsDisplay();
  if (isSelected() || isHighlighted()) selectedContentView_->setNeedsDisplay();
}

void LXReaderTableViewCell::setNeedsDisplayInRect(CGRect rect) {
  UIView::setNeedsDisplayInRect(rect);
  contentView_->setNeedsDisplayInRect(convertRectToView(rect, contentView_.get()));
  if (isSelected() || isHighlighted())
    selectedContentView_->setNeedsDisplayInRect(convertRectToView(rect, selectedContentView_.get()));
}

void LXReaderTableViewCell::setSelected(bool selected, bool animated) {
  selectedContentView_->setNeedsDisplay();
  // isSelected() still holds the old value here, so this test for leaving the selection has to
  // precede the base call.
  if (!selected && isSelected()) contentView_->setNeedsDisplay();
  UITableViewCell::setSelected(selected, animated);
}

void LXReaderTableViewCell::setHighlighted(bool highlighted, bool animated) {
  selectedContentView_->setNeedsDisplay();
  if (!highlighted && isHighlighted()) contentView_->setNeedsDisplay();
  UITableViewCell::setHighlighted(highlighted, animated);
}

void LXReaderTableViewCell::drawBackgroundRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const Ref<UIColor>& color = backgroundColor();
  context->setFillColor(color ? color->CGColor() : CGColor::gray(1, 1));
  context->fillRect(bounds());
}

void LXReaderTableViewCell::drawHighlightedBackgroundRect(CGRect rect) {
  drawBackgroundRect(rect);
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  context->setFillColor(highlightedBackgroundColor_ ? highlightedBackgroundColor_->CGColor() : CGColor::gray(0.8, 0.5));
  // Painted over the normal background: the fallback grey of 0.8 at half opacity on white comes
  // out as 0.9.
  context->fillRect(bounds());
}

// Draws nothing by default, so a plain cell shows just its background.
void LXReaderTableViewCell::drawContentRect(CGRect) {}

void LXReaderTableViewCell::drawHighlightedContentRect(CGRect rect) { drawContentRect(rect); }

// Can be called repeatedly: a view already in this cell is left where it is.
void LXReaderTableViewCell::installDrawingViews() {
  // Added late: a view under construction cannot be a superview yet.
  if (contentView_->superview().get() != this) insertSubviewAtIndex(contentView_, 0);
}

void LXReaderTableViewCell::willMoveToSuperview(UIView* newSuperview) {
  UITableViewCell::willMoveToSuperview(newSuperview);
  installDrawingViews();
  startObservingDisplayIdentifier();
}

void LXReaderTableViewCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  // The cell draws itself; the platform's content view would only cover it.
  if (const Ref<UIView>& platformContent = contentView(); platformContent && platformContent->superview().get() == this) {
    platformContent->setHidden(true);
    platformContent->removeFromSuperview();
  }
  installDrawingViews();
  // Set last, so these frames win over any the base layout gave the views.
  contentView_->setFrame(bounds());
  selectedContentView_->setFrame(bounds());
}
