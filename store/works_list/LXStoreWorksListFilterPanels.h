#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "store/categories/LXStoreCategoryListView.h"
#include "store/works_list/LXStoreWorksListCriteria.h"
#include "ui/controls/ZKSelectableControl.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

class _LXStoreWorksListFilterView_Panel;

// Told when a panel's choice is to be taken over, or the panel closed as it was.
class _LXStoreWorksListFilterView_PanelDelegate {
 public:
  virtual ~_LXStoreWorksListFilterView_PanelDelegate() = default;
  virtual void _storeWorksListFilterView_PanelDidCommit(_LXStoreWorksListFilterView_Panel&) {}
  virtual void _storeWorksListFilterView_PanelDidCancel(_LXStoreWorksListFilterView_Panel&) {}
};

// What the panels share: a shadow below them (shown only while open) and the
// strip's fill.
class _LXStoreWorksListFilterView_Panel : public UIView, public ZKThemeStyleObserving {
 public:
  explicit _LXStoreWorksListFilterView_Panel(CGRect frame);

  Ref<_LXStoreWorksListFilterView_PanelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<_LXStoreWorksListFilterView_PanelDelegate>& delegate) { delegate_ = delegate; }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;

 protected:
  void commit();
  void cancel();

 private:
  Weak<_LXStoreWorksListFilterView_PanelDelegate> delegate_;
};

// The four sort orders in a list: a new one commits at once, the chosen one
// cancels.
class _LXStoreWorksListFilterView_SortPanel : public _LXStoreWorksListFilterView_Panel,
                                             public ZKSelectableControlDelegate {
 public:
  static Ref<_LXStoreWorksListFilterView_SortPanel> create(CGRect frame = CGRectZero);
  explicit _LXStoreWorksListFilterView_SortPanel(CGRect frame);

  // The chosen order; most popular when none is.
  LXStoreWorksListSortCriteria sortCriteria() const;
  // An order without an item clears the choice.
  void setSortCriteria(LXStoreWorksListSortCriteria criteria);
  const Ref<ZKSelectableControl>& sortSelectableControl() const { return sortSelectableControl_; }

  void selectableControlDidSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) override {
    commit();
  }
  bool selectableControlDidClickSelectedItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t,
                                             UIEvent*) override {
    cancel();
    return true;
  }

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXStoreWorksListFilterView_SortPanel"; }

 private:
  Ref<ZKSelectableControl> sortSelectableControl_;
};

// The compact category picker: a pick commits; the panel never cancels itself.
class _LXStoreWorksListFilterView_CategoryPanel : public _LXStoreWorksListFilterView_Panel,
                                                public LXStoreCategoryListViewDelegate {
 public:
  // `manager` is the shared one unless a test hands its own.
  static Ref<_LXStoreWorksListFilterView_CategoryPanel> create(CGRect frame = CGRectZero,
                                                               Ref<LXStoreCategoryListManager> manager = nullptr);
  explicit _LXStoreWorksListFilterView_CategoryPanel(CGRect frame);

  const Ref<LXStoreCategory>& category() const { return category_; }
  // Another object selects its id in the picker (none for nullptr).
  void setCategory(const Ref<LXStoreCategory>& category);
  const Ref<LXStoreCategoryListView>& storeCategoryListView() const { return storeCategoryListView_; }

  void storeCategoryListView_didSelectCategory(LXStoreCategoryListView&, const Ref<LXStoreCategory>& category) override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXStoreWorksListFilterView_CategoryPanel"; }

 private:
  Ref<LXStoreCategoryListView> storeCategoryListView_;
  Ref<LXStoreCategory> category_;
};

// Promotions only and a price range, gathered until the commit button; reset
// clears both. A strip above the buttons sums up the choices.
class _LXStoreWorksListFilterView_FilterPanel : public _LXStoreWorksListFilterView_Panel,
                                              public ZKSelectableControlDelegate {
 public:
  static Ref<_LXStoreWorksListFilterView_FilterPanel> create(CGRect frame = CGRectZero);
  explicit _LXStoreWorksListFilterView_FilterPanel(CGRect frame);

  bool isPromotionOnly() const { return !promotionSelectableControl_->indexesForSelectedItems().empty(); }
  void setPromotionOnly(bool promotionOnly);
  // None when no range is chosen.
  LXStoreWorksListPriceFilterCriteria priceFilterCriteria() const;
  // A value without an item clears the choice.
  void setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria criteria);

  const Ref<ZKSelectableControl>& promotionSelectableControl() const { return promotionSelectableControl_; }
  const Ref<ZKSelectableControl>& priceSelectableControl() const { return priceSelectableControl_; }
  const Ref<UILabel>& priceSelectableControlTitleLabel() const { return priceSelectableControlTitleLabel_; }
  const Ref<UILabel>& summaryLabel() const { return summaryLabel_; }
  const Ref<UIButton>& resetButton() const { return resetButton_; }
  const Ref<UIButton>& commitButton() const { return commitButton_; }

  void _didClickResetButton();
  void _didClickCommitButton() { commit(); }
  // The chosen titles, green, joined; fades out when nothing is chosen.
  void _updateSummaryLabelAttributedTextAnimated(bool animated);

  void selectableControlDidSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) override {
    _updateSummaryLabelAttributedTextAnimated(true);
  }
  void selectableControlDidDeselectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) override {
    _updateSummaryLabelAttributedTextAnimated(true);
  }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreWorksListFilterView_FilterPanel"; }

 private:
  Ref<ZKSelectableControl> promotionSelectableControl_;
  Ref<ZKSeparatorView> promotionSelectableControlBottomSeparatorView_;
  Ref<UILabel> priceSelectableControlTitleLabel_;
  Ref<ZKSelectableControl> priceSelectableControl_;
  Ref<UILabel> summaryLabel_;
  Ref<UIButton> resetButton_;
  Ref<UIButton> commitButton_;
  Ref<ZKSeparatorView> resetButtonTopSeparatorView_;
};
