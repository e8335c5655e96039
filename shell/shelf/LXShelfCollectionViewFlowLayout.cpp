/*
 * Picks the grid's cell size and spacings once, at construction, from per-device rows, and leaves
 * the rest of the layout to the base class. The two overrides take the base class's attributes for
 * an appearing or disappearing supplementary view and pass them through one helper, which squeezes
 * section headers to zero height and lets other kinds through unchanged.
 */
#include "shell/shelf/LXShelfCollectionViewFlowLayout.h"

#include "reader/screen/LXReaderDeviceTable.h"

namespace {

// 3.5-inch, 4-inch, 4.7-inch, 5.5-inch phones, tablet, retina tablet.
constexpr LXReaderDeviceRow kItemWidth = {80, 80, 95, 107, 110, 110};
constexpr LXReaderDeviceRow kItemHeight = {155, 155, 178, 196, 210, 210};
constexpr LXReaderDeviceRow kInteritemSpacing = {23, 23, 23, 23, 23, 23};
constexpr LXReaderDeviceRow kLineSpacing = {20, 20, 20, 20, 30, 30};

// Null stays null: where the base class offers no attributes, none are made up here.
Ref<UICollectionViewLayoutAttributes> flattenedHeader(Ref<UICollectionViewLayoutAttributes> attributes,
                                                      const std::string& kind) {
  if (!attributes || kind != UICollectionElementKindSectionHeader) return attributes;
  // The change goes to a copy, so the object the base class returned keeps its own frame.
  Ref<UICollectionViewLayoutAttributes> flat = attributes->copy();
  CGRect frame = flat->frame();
  // Origin and width stay, so a header 40 high at y 100 becomes 0 high at y 100.
  frame.size.height = 0;
  flat->setFrame(frame);
  return flat;
}

}  // namespace

Ref<LXShelfCollectionViewFlowLayout> LXShelfCollectionViewFlowLayout::create() {
  return std::make_shared<LXShelfCollectionViewFlowLayout>();
}

LXShelfCollectionViewFlowLayout::LXShelfCollectionViewFlowLayout() {
  setMinimumLineSpacing(LXReaderDeviceValue(kLineSpacing));
  setMinimumInteritemSpacing(LXReaderDeviceValue(kInteritemSpacing));
  setItemSize({LXReaderDeviceValue(kItemWidth), LXReaderDeviceValue(kItemHeight)});
}

Ref<UICollectionViewLayoutAttributes>
LXShelfCollectionViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(
    const std::string& kind, NSIndexPath indexPath) const {
  return flattenedHeader(UICollectionViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(
                             kind, indexPath),
                         kind);
}

Ref<UICollectionViewLayoutAttributes>
LXShelfCollectionViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
    const std::string& kind, NSIndexPath indexPath) const {
  return flattenedHeader(UICollectionViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
                             kind, indexPath),
                         kind);
}
