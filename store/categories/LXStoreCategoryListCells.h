#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/look/ZKThemeStyle.h"

// The category picker's cells. Each learns the picker's style (0 the category
// list screen, any other the compact panel) from its layout attributes and
// recolours for the theme; the picker sets their texts.

// The exclusive badge after a first-level title: white text on (62, 130, 248),
// its size the text's plus margins of 2 and 1, never squeezed.
class _LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView : public UIView {
 public:
  _LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView();
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  const Ref<UILabel>& label() const { return label_; }
  std::string className() const override { return "_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView"; }

 private:
  Ref<UILabel> label_;
};

// What the three cells share: the picker's style, learnt from the layout
// attributes (a change lays out and recolours), and a recolour on touch.
class _LXStoreCategoryListStyledCell : public UICollectionViewCell, public ZKThemeStyleObserving {
 public:
  uint64_t style() const { return style_; }
  void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) override;
  void setHighlighted(bool highlighted) override;

 protected:
  uint64_t style_ = 0;
};

// A first-level row: the name, the badge after it for the exclusives; selected,
// a blue fill (a pixel taller above and below in style 0, over the hairlines)
// with white text, or in the compact style a white fill with green text.
class _LXStoreCategoryListView_CollectionViewCell : public _LXStoreCategoryListStyledCell {
 public:
  static constexpr const char* kReuseIdentifier = "_LXStoreCategoryListView_CollectionViewCell";
  static Ref<_LXStoreCategoryListView_CollectionViewCell> create();
  _LXStoreCategoryListView_CollectionViewCell();

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  bool showsExclusiveBadge() const { return showsExclusiveBadge_; }
  void setShowsExclusiveBadge(bool shows);
  const Ref<_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView>& exclusiveBadgeView() const {
    return exclusiveBadgeView_;
  }
  const Ref<UIView>& backgroundView() const { return backgroundView_; }
  const Ref<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }

  void setSelected(bool selected) override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return kReuseIdentifier; }

 private:
  Ref<UIView> backgroundView_;
  Ref<UIView> selectedBackgroundView_;
  Ref<UILabel> titleLabel_;
  Ref<_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView> exclusiveBadgeView_;
  bool showsExclusiveBadge_ = false;
};

// The second level's first cell, standing for the whole open category: a bold
// title and a forward arrow ("ic_next" as a template), blue, darker while touched.
class _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell : public _LXStoreCategoryListStyledCell {
 public:
  static constexpr const char* kReuseIdentifier = "_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell";
  static Ref<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell> create();
  _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell();

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UIImageView>& imageView() const { return imageView_; }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return kReuseIdentifier; }

 private:
  Ref<UILabel> titleLabel_;
  Ref<UIImageView> imageView_;
};

// A subcategory: its name and, in style 0, its works count 3 points under it,
// the two centred as one block; the filler of an odd grid has neither.
class _LXStoreCategoryListView_SecondLevelCollectionViewCell : public _LXStoreCategoryListStyledCell {
 public:
  static constexpr const char* kReuseIdentifier = "_LXStoreCategoryListView_SecondLevelCollectionViewCell";
  static Ref<_LXStoreCategoryListView_SecondLevelCollectionViewCell> create();
  _LXStoreCategoryListView_SecondLevelCollectionViewCell();

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& amountLabel() const { return amountLabel_; }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return kReuseIdentifier; }

 private:
  Ref<UILabel> titleLabel_;
  Ref<UILabel> amountLabel_;
};
