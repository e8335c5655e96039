/*
 * Copies layout attributes field by field and tracks whether a layout is prepared: invalidating
 * clears the flag and asks the collection view for layout, and prepareIfNeeded then prepares once.
 */
#include "platform/uikit/UICollectionViewLayout.h"

#include "platform/uikit/UICollectionView.h"

Ref<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::copy() const {
  auto a = std::make_shared<UICollectionViewLayoutAttributes>();
  copyInto(*a);
  return a;
}

void UICollectionViewLayoutAttributes::copyInto(UICollectionViewLayoutAttributes& other) const {
  other.indexPath_ = indexPath_;
  other.category_ = category_;
  other.kind_ = kind_;
  other.frame_ = frame_;
  other.alpha_ = alpha_;
  other.zIndex_ = zIndex_;
  other.hidden_ = hidden_;
}

void UICollectionViewLayout::invalidateLayout() {
  valid_ = false;
  if (collectionView_) collectionView_->setNeedsLayout();
}

void UICollectionViewLayout::registerClass(DecorationFactory factory, const std::string& decorationViewKind) {
  decorations_[decorationViewKind] = std::move(factory);
}

void UICollectionViewLayout::prepareIfNeeded() {
  if (valid_) return;
  // Set before the call, so an invalidation made inside prepareLayout is not overwritten and a
  // nested call returns at once.
  valid_ = true;
  prepareLayout();
}
