#pragma once

#include <optional>
#include <vector>

#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIGeometry.h"

class UICollectionViewFlowLayout;

// Per-section answers a collection view's delegate may give a flow layout;
// nullopt leaves the layout's own value.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
 public:
  virtual std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, NSIndexPath) {
    return std::nullopt;
  }
  virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, int64_t) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, int64_t) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                                         int64_t) {
    return std::nullopt;
  }
  virtual std::optional<CGSize> referenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&, int64_t) {
    return std::nullopt;
  }
  virtual std::optional<CGSize> referenceSizeForFooterInSection(UICollectionView&, UICollectionViewLayout&, int64_t) {
    return std::nullopt;
  }
};

// Items in lines down the collection view, section after section, each
// section between its header and footer. A line takes as many items as fit
// between the section's insets; the room left over is spread between them
// (a lone item is centred) and items of different heights are centred on the
// line. Headers and footers span the width at their reference height.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
 public:
  CGSize itemSize() const { return itemSize_; }
  void setItemSize(CGSize size);
  double minimumLineSpacing() const { return minimumLineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  UIEdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(UIEdgeInsets inset);
  CGSize headerReferenceSize() const { return headerReferenceSize_; }
  void setHeaderReferenceSize(CGSize size);
  CGSize footerReferenceSize() const { return footerReferenceSize_; }
  void setFooterReferenceSize(CGSize size);

  // The delegate's answer for the section, else the layout's own value.
  CGSize sizeForItem(NSIndexPath indexPath) const;
  UIEdgeInsets insetForSection(int64_t section) const;
  double lineSpacingForSection(int64_t section) const;
  double interitemSpacingForSection(int64_t section) const;

  void prepareLayout() override;
  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                                  NSIndexPath indexPath) const override;
  CGSize collectionViewContentSize() const override { return contentSize_; }
  // A new width breaks the lines anew.
  bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const override;

 private:
  struct Element {
    Ref<UICollectionViewLayoutAttributes> attributes;
    // Where the element's line or band starts and ends: never decreasing along
    // the list, so a rectangle's elements are found by binary search.
    double top = 0;
    double bottom = 0;
  };
  UICollectionViewDelegateFlowLayout* flowDelegate() const;
  CGSize headerSize(int64_t section) const;
  CGSize footerSize(int64_t section) const;
  void placeSupplementary(const char* kind, int64_t section, double& y, double height, double width);
  void placeLine(std::vector<Ref<UICollectionViewLayoutAttributes>>& line, double lineWidth, double& y, double left,
                 double available);

  CGSize itemSize_{50, 50};
  double minimumLineSpacing_ = 10;
  double minimumInteritemSpacing_ = 10;
  UIEdgeInsets sectionInset_{};
  CGSize headerReferenceSize_{};
  CGSize footerReferenceSize_{};

  std::vector<Element> elements_;
  // Index in elements_ of each item, by section.
  std::vector<std::vector<size_t>> itemIndex_;
  std::vector<std::optional<size_t>> headerIndex_;
  std::vector<std::optional<size_t>> footerIndex_;
  CGSize contentSize_{};
  double preparedWidth_ = 0;
};
