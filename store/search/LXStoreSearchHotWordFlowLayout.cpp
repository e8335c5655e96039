#include "store/search/LXStoreSearchHotWordFlowLayout.h"

#include <limits>

Ref<LXStoreSearchHotWordFlowLayout> LXStoreSearchHotWordFlowLayout::create() {
  return std::make_shared<LXStoreSearchHotWordFlowLayout>();
}

LXStoreSearchHotWordFlowLayout::LXStoreSearchHotWordFlowLayout() { setHeaderReferenceSize({0, kHeaderHeight}); }

std::vector<Ref<UICollectionViewLayoutAttributes>> LXStoreSearchHotWordFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
  rect = CGRectStandardize(rect);
  // A cell's place depends on the cells before it on its line, so the walk
  // sees whole lines: a narrow rectangle (a tap's) finds the moved cells.
  const double wide = std::numeric_limits<double>::max() / 4;
  CGRect lines = CGRectMake(-wide, rect.origin.y, 2 * wide, rect.size.height);
  std::vector<Ref<UICollectionViewLayoutAttributes>> all = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(lines);
  Ref<UICollectionViewLayoutAttributes> previous;
  for (const auto& attributes : all) {
    if (attributes->indexPath().section > 0) break;
    if (attributes->representedElementCategory() != UICollectionElementCategoryCell) {
      previous = nullptr;
      continue;
    }
    CGRect frame = attributes->frame();
    const int64_t section = attributes->indexPath().section;
    if (previous && frame.origin.y == previous->frame().origin.y) {
      frame.origin.x = CGRectGetMaxX(previous->frame()) + interitemSpacingForSection(section);
    } else {
      frame.origin.x = insetForSection(section).left;
    }
    attributes->setFrame(frame);
    previous = attributes;
  }
  std::vector<Ref<UICollectionViewLayoutAttributes>> out;
  for (auto& attributes : all)
    if (CGRectIntersectsRect(attributes->frame(), rect)) out.push_back(std::move(attributes));
  return out;
}

Ref<UICollectionViewLayoutAttributes> LXStoreSearchHotWordFlowLayout::layoutAttributesForItemAtIndexPath(
    NSIndexPath indexPath) const {
  Ref<UICollectionViewLayoutAttributes> placed = UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
  if (!placed || indexPath.section > 0) return placed;
  // The whole line: the cell may have moved off its plain place.
  const double wide = std::numeric_limits<double>::max() / 4;
  const CGRect line = CGRectMake(-wide, placed->frame().origin.y, 2 * wide, placed->frame().size.height);
  for (auto& attributes : layoutAttributesForElementsInRect(line))
    if (attributes->representedElementCategory() == UICollectionElementCategoryCell &&
        attributes->indexPath() == indexPath)
      return attributes;
  return placed;
}
