#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/controls/_ZKControlItemButton.h"
#include "ui/look/ZKThemeStyle.h"

// One button of a works list's category, filter and sort strip: a title, a
// green count after it and the expand arrow, which turns half round while the
// button's panel is open. Its siblings in the strip dim meanwhile.
class _LXStoreWorksListFilterView_Toolbar_Button : public _ZKControlItemButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXStoreWorksListFilterView_Toolbar_Button> initWithLeftmostItem(bool leftmostItem, bool rightmostItem);
  _LXStoreWorksListFilterView_Toolbar_Button(bool leftmostItem, bool rightmostItem);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // 0 and all-ones show no count.
  uint64_t numberOfCriteria() const { return numberOfCriteria_; }
  void setNumberOfCriteria(uint64_t count);

  void setSelected(bool selected) { setSelected(selected, false); }
  // Over 0.3 s when animated: turns the arrow and dims or undims the sibling buttons.
  void setSelected(bool selected, bool animated);
  bool isDimmed() const { return dimmed_; }
  void setDimmed(bool dimmed) { setDimmed(dimmed, false); }
  void setDimmed(bool dimmed, bool animated);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UIImageView>& imageView() const { return imageView_; }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreWorksListFilterView_Toolbar_Button"; }

 protected:
  void highlightedDidChange() override { zk_themeStyleDidChange(); }

 private:
  void rebuildAttributedTitle();

  bool leftmostItem_;
  bool dimmed_ = false;
  std::string title_;
  uint64_t numberOfCriteria_ = 0;
  Ref<UILabel> titleLabel_;
  Ref<UIImageView> imageView_;
};

// The strip: category, filter and sort buttons of equal width between two
// hairlines, a hairline along the bottom.
class _LXStoreWorksListFilterView_Toolbar : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXStoreWorksListFilterView_Toolbar> create(CGRect frame = CGRectZero);
  explicit _LXStoreWorksListFilterView_Toolbar(CGRect frame);

  // 40 points on 3.5- and 4-inch phones, 42 elsewhere.
  static double height();

  const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& categoryButton() const { return categoryButton_; }
  const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& filterButton() const { return filterButton_; }
  const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& sortButton() const { return sortButton_; }

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, height()}; }
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreWorksListFilterView_Toolbar"; }

 private:
  Ref<_LXStoreWorksListFilterView_Toolbar_Button> categoryButton_;
  Ref<_LXStoreWorksListFilterView_Toolbar_Button> filterButton_;
  Ref<_LXStoreWorksListFilterView_Toolbar_Button> sortButton_;
  Ref<ZKSeparatorView> verticalSeparatorView1_;
  Ref<ZKSeparatorView> verticalSeparatorView2_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
};
