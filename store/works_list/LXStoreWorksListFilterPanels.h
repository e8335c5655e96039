#pragma once

#include "platform/uikit/UIView.h"
#include "store/works_list/LXStoreWorksListCriteria.h"
#include "ui/controls/ZKSelectableControl.h"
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
