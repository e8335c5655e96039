#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "ui/look/ZKThemeStyle.h"

// The category picker's two layouts, one section each. Style 0 is the category
// list screen's look; any other style the works list's compact panel. Every
// cell and hairline decoration gets the style through its attributes.

// The layout numbers of the picker (a on 3.5- and 4-inch phones, b elsewhere),
// resolved once per device profile.
struct LXStoreCategoryListMetrics {
  double firstLevelRowHeight;          // style 0: 55 / 57
  double compactFirstLevelRowHeight;   // other styles: 45 / 47
  double firstLevelSeparatorGap;       // 13 / 15, the row hairline's gap at the right
  double aggregateRowHeight;           // style 0: 50 / 52
  double gridRowHeight;                // style 0: 60 / 62
  double compactInset;                 // other styles: 13 / 15
  double compactRowHeight;             // other styles: 50 / 52

  static const LXStoreCategoryListMetrics& current();
};

class _LXStoreCategoryListView_CollectionViewLayoutAttributes : public UICollectionViewLayoutAttributes {
 public:
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) { style_ = style; }
  Ref<UICollectionViewLayoutAttributes> copy() const override;

 private:
  uint64_t style_ = 0;
};

class _LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes : public UICollectionViewLayoutAttributes {
 public:
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) { style_ = style; }
  Ref<UICollectionViewLayoutAttributes> copy() const override;

 private:
  uint64_t style_ = 0;
};

// The first level's row hairline: white in every theme.
class _LXStoreCategoryListView_CollectionSeparatorDecorationView : public UICollectionReusableView,
                                                                   public ZKThemeStyleObserving {
 public:
  static constexpr const char* kKind = "_LXStoreCategoryListView_CollectionSeparatorDecorationView";
  _LXStoreCategoryListView_CollectionSeparatorDecorationView();
  uint64_t style() const { return style_; }
  void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return kKind; }

 private:
  uint64_t style_ = 0;
};

// The second level's hairlines: (23, 23, 23) on dark, the kit's light grey otherwise.
class _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView : public UICollectionReusableView,
                                                                              public ZKThemeStyleObserving {
 public:
  static constexpr const char* kKind = "_LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView";
  _LXStoreCategoryListView_SecondLevelCollectionSeparatorDecorationView();
  uint64_t style() const { return style_; }
  void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return kKind; }

 private:
  uint64_t style_ = 0;
};

// What both layouts keep: one cell and at most one decoration per item, in
// item order, computed once per preparation; queries only read them.
class LXStoreCategoryListLayoutBase : public UICollectionViewLayout {
 public:
  uint64_t style() const { return style_; }
  // A different style lays out again.
  void setStyle(uint64_t style);

  std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath) const override;
  // The item's decoration, whatever the kind asked.
  Ref<UICollectionViewLayoutAttributes> layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                                NSIndexPath indexPath) const override;
  CGSize collectionViewContentSize() const override { return contentSize_; }

 protected:
  // The collection view's item count in section 0, its width and one pixel.
  int64_t itemCount() const;
  double width() const;
  static double pixel();

  std::vector<Ref<UICollectionViewLayoutAttributes>> allLayoutAttributes_;
  std::vector<Ref<UICollectionViewLayoutAttributes>> allDecorationLayoutAttributes_;
  CGSize contentSize_ = CGSizeZero;

 private:
  uint64_t style_ = 0;
};

// The first level: one column of rows, each with a hairline under it in style 0.
class _LXStoreCategoryListView_CollectionViewLayout : public LXStoreCategoryListLayoutBase {
 public:
  static Ref<_LXStoreCategoryListView_CollectionViewLayout> init();
  void prepareLayout() override;
};

// The second level: in style 0 a full-width aggregate row over a grid of two
// columns whose width is snapped to whole pixels; otherwise one inset column.
class _LXStoreCategoryListView_SecondLevelCollectionViewLayout : public LXStoreCategoryListLayoutBase {
 public:
  static Ref<_LXStoreCategoryListView_SecondLevelCollectionViewLayout> init();
  void prepareLayout() override;
  // Half the width beside the middle hairline, rounded to whole pixels, halves away from zero.
  static double columnWidth(double width, double scale);
};
