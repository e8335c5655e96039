#pragma once

#include "platform/uikit/UICollectionViewFlowLayout.h"

// The suggestions' flow layout: the first section's cells line up from its
// left inset like tags, the section's inter-item spacing apart, instead of
// spreading over the line; later sections keep the flow layout's placement.
class LXStoreSearchHotWordFlowLayout : public UICollectionViewFlowLayout {
 public:
  static constexpr double kHeaderHeight = 30;
  static Ref<LXStoreSearchHotWordFlowLayout> create();
  LXStoreSearchHotWordFlowLayout();

  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
  // The cell where the walk above puts it.
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
};
