#pragma once

#include "platform/uikit/UICollectionViewFlowLayout.h"

// The shelf's vertical grid: cell size and spacings chosen for the running
// device; section headers grow from and shrink to zero height.
class LXShelfCollectionViewFlowLayout : public UICollectionViewFlowLayout {
 public:
  static Ref<LXShelfCollectionViewFlowLayout> create();
  LXShelfCollectionViewFlowLayout();

  Ref<UICollectionViewLayoutAttributes> initialLayoutAttributesForAppearingSupplementaryElementOfKind(
      const std::string& kind, NSIndexPath indexPath) const override;
  Ref<UICollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
      const std::string& kind, NSIndexPath indexPath) const override;
};
