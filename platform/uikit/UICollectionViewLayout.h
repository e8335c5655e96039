#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/uikit/NSIndexPath.h"

class UICollectionReusableView;
class UICollectionView;

// The kinds of the flow layout's supplementary views.
inline constexpr const char* UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum UICollectionElementCategory : int64_t {
  UICollectionElementCategoryCell = 0,
  UICollectionElementCategorySupplementaryView = 1,
  UICollectionElementCategoryDecorationView = 2,
};

// Where one cell or decoration goes. Layouts may subclass it to carry more (a
// style): override copy so the collection view can keep its own.
class UICollectionViewLayoutAttributes : public NSObject {
 public:
  template <class T = UICollectionViewLayoutAttributes>
  static Ref<T> layoutAttributesForCellWithIndexPath(NSIndexPath indexPath) {
    auto a = std::make_shared<T>();
    a->indexPath_ = indexPath;
    return a;
  }
  template <class T = UICollectionViewLayoutAttributes>
  static Ref<T> layoutAttributesForSupplementaryViewOfKind(const std::string& kind, NSIndexPath indexPath) {
    auto a = std::make_shared<T>();
    a->indexPath_ = indexPath;
    a->category_ = UICollectionElementCategorySupplementaryView;
    a->kind_ = kind;
    return a;
  }
  template <class T = UICollectionViewLayoutAttributes>
  static Ref<T> layoutAttributesForDecorationViewOfKind(const std::string& kind, NSIndexPath indexPath) {
    auto a = std::make_shared<T>();
    a->indexPath_ = indexPath;
    a->category_ = UICollectionElementCategoryDecorationView;
    a->kind_ = kind;
    return a;
  }

  NSIndexPath indexPath() const { return indexPath_; }
  void setIndexPath(NSIndexPath p) { indexPath_ = p; }
  UICollectionElementCategory representedElementCategory() const { return category_; }
  // The supplementary or decoration view's kind; empty for cells.
  const std::string& representedElementKind() const { return kind_; }
  CGRect frame() const { return frame_; }
  void setFrame(CGRect frame) { frame_ = frame; }
  CGPoint center() const { return {CGRectGetMidX(frame_), CGRectGetMidY(frame_)}; }
  CGSize size() const { return frame_.size; }
  double alpha() const { return alpha_; }
  void setAlpha(double a) { alpha_ = a; }
  int64_t zIndex() const { return zIndex_; }
  void setZIndex(int64_t z) { zIndex_ = z; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }

  // A copy of the same class: subclasses override, calling copyInto for the base fields.
  virtual Ref<UICollectionViewLayoutAttributes> copy() const;
  void copyInto(UICollectionViewLayoutAttributes& other) const;

 private:
  NSIndexPath indexPath_;
  UICollectionElementCategory category_ = UICollectionElementCategoryCell;
  std::string kind_;
  CGRect frame_ = CGRectZero;
  double alpha_ = 1;
  int64_t zIndex_ = 0;
  bool hidden_ = false;
};

// Places a collection view's cells and decorations. Subclasses compute in
// prepareLayout and answer queries from what they kept.
class UICollectionViewLayout : public NSObject {
 public:
  using DecorationFactory = std::function<Ref<UICollectionReusableView>()>;

  UICollectionView* collectionView() const { return collectionView_; }
  // Called before the first query after an invalidation.
  virtual void prepareLayout() {}
  virtual std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const = 0;
  virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const = 0;
  virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(const std::string& /*kind*/,
                                                                                          NSIndexPath /*indexPath*/) const {
    return nullptr;
  }
  virtual Ref<UICollectionViewLayoutAttributes> layoutAttributesForDecorationViewOfKind(const std::string& /*kind*/,
                                                                                        NSIndexPath /*indexPath*/) const {
    return nullptr;
  }
  // Where a supplementary view comes from as it appears and goes as it leaves
  // in an animated change; by default where it stands.
  virtual Ref<UICollectionViewLayoutAttributes> initialLayoutAttributesForAppearingSupplementaryElementOfKind(
      const std::string& kind, NSIndexPath indexPath) const {
    return layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
  }
  virtual Ref<UICollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
      const std::string& kind, NSIndexPath indexPath) const {
    return layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
  }
  virtual CGSize collectionViewContentSize() const = 0;
  // Whether scrolling or resizing to `newBounds` needs a new preparation.
  virtual bool shouldInvalidateLayoutForBoundsChange(CGRect /*newBounds*/) const { return false; }
  // Prepares again before the collection view's next layout.
  virtual void invalidateLayout();
  bool isValid() const { return valid_; }

  // Decoration views of a kind are made by the factory and reused.
  void registerClass(DecorationFactory factory, const std::string& decorationViewKind);
  const std::unordered_map<std::string, DecorationFactory>& decorationFactories() const { return decorations_; }

  // For the collection view.
  void attach(UICollectionView* collectionView) { collectionView_ = collectionView; }
  void prepareIfNeeded();

 private:
  UICollectionView* collectionView_ = nullptr;
  bool valid_ = false;
  std::unordered_map<std::string, DecorationFactory> decorations_;
};
