#pragma once

#include <functional>

#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "store/works_list/LXStoreWorksListCriteria.h"
#include "store/works_list/LXStoreWorksListFilterPanels.h"
#include "store/works_list/LXStoreWorksListFilterToolbar.h"

class LXStoreWorksListFilterView;

// Told, in this order, of a panel coming and going and of committed changes.
class LXStoreWorksListFilterViewDelegate {
 public:
  virtual ~LXStoreWorksListFilterViewDelegate() = default;
  virtual void storeWorksListFilterViewWillShowPanel(LXStoreWorksListFilterView&) {}
  virtual void storeWorksListFilterViewDidShowPanel(LXStoreWorksListFilterView&) {}
  virtual void storeWorksListFilterViewWillHidePanel(LXStoreWorksListFilterView&) {}
  virtual void storeWorksListFilterViewDidHidePanel(LXStoreWorksListFilterView&) {}
  virtual void storeWorksListFilterViewDidUpdateCriteria(LXStoreWorksListFilterView&) {}
};

// A works list's criteria and the strip that changes them: a toolbar button
// slides its panel down over the dimmed list; a commit takes the panel's
// choice and tells the delegate. Touches that hit nothing of it reach the
// list beneath. Setting the criteria from outside tells nobody.
class LXStoreWorksListFilterView : public UIView, public _LXStoreWorksListFilterView_PanelDelegate {
 public:
  static constexpr double kAnimationDuration = 0.3;

  // `manager` feeds the category panel: the shared one unless a test hands its own.
  static Ref<LXStoreWorksListFilterView> create(CGRect frame = CGRectZero,
                                                Ref<LXStoreCategoryListManager> manager = nullptr);
  explicit LXStoreWorksListFilterView(CGRect frame);

  Ref<LXStoreWorksListFilterViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXStoreWorksListFilterViewDelegate>& delegate) { delegate_ = delegate; }

  const LXStoreWorksListCriteriaState& criteria() const { return state_; }
  const Ref<LXStoreCategory>& category() const { return state_.category; }
  void setCategory(const Ref<LXStoreCategory>& category);
  bool isPromotionOnly() const { return state_.promotionOnly; }
  void setPromotionOnly(bool promotionOnly);
  LXStoreWorksListPriceFilterCriteria priceFilterCriteria() const { return state_.priceFilterCriteria; }
  void setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria criteria);
  LXStoreWorksListSortCriteria sortCriteria() const { return state_.sortCriteria; }
  void setSortCriteria(LXStoreWorksListSortCriteria criteria);

  // The toolbar's frame: what the list insets its content by.
  CGRect contentLayoutRect() const { return toolbar_->frame(); }
  const Ref<_LXStoreWorksListFilterView_Toolbar>& toolbar() const { return toolbar_; }
  const Ref<UIView>& backgroundView() const { return backgroundView_; }
  // The panel on screen once its opening completed; nullptr otherwise.
  const Ref<_LXStoreWorksListFilterView_Panel>& currentPanel() const { return currentPanel_; }

  void _didClickCategoryButton(UIEvent* event);
  void _didClickFilterButton(UIEvent* event);
  void _didClickSortButton(UIEvent* event);
  // Nothing happens without a current panel; otherwise the completion gets the finished flag.
  void _dismissPanelAnimated(bool animated, std::function<void(bool)> completion = nullptr);

  void _storeWorksListFilterView_PanelDidCommit(_LXStoreWorksListFilterView_Panel& panel) override;
  void _storeWorksListFilterView_PanelDidCancel(_LXStoreWorksListFilterView_Panel&) override {
    _dismissPanelAnimated(true);
  }

  UIView* hitTest(CGPoint point, UIEvent* event) override;
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreWorksListFilterView"; }

 private:
  enum class PanelKind { Category, Filter, Sort };
  void openPanel(PanelKind kind, const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& button);
  void presentPanel(const Ref<_LXStoreWorksListFilterView_Panel>& panel,
                    const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& button, bool animated);
  // `replaced`: closing inside another panel's opening, which nothing restores.
  void dismissPanel(bool animated, bool replaced, std::function<void(bool)> completion);
  void setPanelShown(const Ref<_LXStoreWorksListFilterView_Panel>& panel, bool shown);
  void updateCategoryTitle();

  Ref<_LXStoreWorksListFilterView_Toolbar> toolbar_;
  Ref<UIView> backgroundView_;
  Ref<UITapGestureRecognizer> backgroundViewTapGestureRecognizer_;
  Ref<_LXStoreWorksListFilterView_Panel> currentPanel_;
  Weak<_LXStoreWorksListFilterView_Toolbar_Button> selectedToolbarButton_;
  // Panels on screen or sliding, each below the toolbar (shown) or hidden under it.
  std::vector<std::pair<Weak<_LXStoreWorksListFilterView_Panel>, bool>> panelPlacements_;
  // Toolbar taps wait while a panel opens, so that two never open at once.
  bool opening_ = false;
  Ref<LXStoreCategoryListManager> categoryListManager_;
  Weak<LXStoreWorksListFilterViewDelegate> delegate_;
  LXStoreWorksListCriteriaState state_;
};
