#include "store/works_list/LXStoreWorksListFilterPanels.h"

#include "platform/graphics/CGPath.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kPanelShadowOpacity = 1;
constexpr CGSize kPanelShadowOffset = {0, 3};
constexpr double kPanelShadowRadius = 2;

}  // namespace

// --- Panel -----------------------------------------------------------------------------

_LXStoreWorksListFilterView_Panel::_LXStoreWorksListFilterView_Panel(CGRect frame) : UIView(frame) {
  layer()->setShadowOpacity(kPanelShadowOpacity);
  layer()->setShadowOffset(kPanelShadowOffset);
  layer()->setShadowRadius(kPanelShadowRadius);
}

void _LXStoreWorksListFilterView_Panel::layoutSubviews() {
  UIView::layoutSubviews();
  CGPath path;
  path.addRect(layer()->bounds());
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setShadowPath(path); });
}

void _LXStoreWorksListFilterView_Panel::zk_themeStyleDidChange() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  setBackgroundColor(dark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1) : zk_whiteColor());
  const CGColor shadow = dark ? UIColor::colorWithRed(0, 0, 0, 0.2)->CGColor()
                              : UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2)->CGColor();
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setShadowColor(shadow); });
}

void _LXStoreWorksListFilterView_Panel::commit() {
  if (auto delegate = delegate_.lock()) delegate->_storeWorksListFilterView_PanelDidCommit(*this);
}

void _LXStoreWorksListFilterView_Panel::cancel() {
  if (auto delegate = delegate_.lock()) delegate->_storeWorksListFilterView_PanelDidCancel(*this);
}

// --- Sort panel ------------------------------------------------------------------------

Ref<_LXStoreWorksListFilterView_SortPanel> _LXStoreWorksListFilterView_SortPanel::create(CGRect frame) {
  auto panel = std::make_shared<_LXStoreWorksListFilterView_SortPanel>(frame);
  panel->sortSelectableControl_->setDelegate(panel->selfAs<_LXStoreWorksListFilterView_SortPanel>());
  panel->addSubview(panel->sortSelectableControl_);
  panel->zk_themeStyleDidChange();
  return panel;
}

_LXStoreWorksListFilterView_SortPanel::_LXStoreWorksListFilterView_SortPanel(CGRect frame)
    : _LXStoreWorksListFilterView_Panel(frame), sortSelectableControl_(ZKSelectableControl::create()) {
  sortSelectableControl_->setStyle(ZKSelectableControlStyleList);
  std::vector<Ref<ZKSelectableControlItem>> items;
  for (LXStoreWorksListSortCriteria criteria = 0; criteria < LXStoreWorksListSortCriteriaCount; ++criteria)
    items.push_back(_LXStoreWorksListSortCriteria_SelectableControlItem::itemWithPriceSortCriteria(criteria));
  sortSelectableControl_->setItems(items);
  sortSelectableControl_->selectItemAtIndex(0, false);
  sortSelectableControl_->setAllowsSelection(true);
  sortSelectableControl_->setAllowsMultipleSelection(false);
}

LXStoreWorksListSortCriteria _LXStoreWorksListFilterView_SortPanel::sortCriteria() const {
  const auto& selected = sortSelectableControl_->indexesForSelectedItems();
  const auto& items = sortSelectableControl_->items();
  uint64_t index = selected.empty() ? 0 : *selected.begin();
  auto item = std::dynamic_pointer_cast<_LXStoreWorksListSortCriteria_SelectableControlItem>(items.at(index));
  return item ? item->sortCriteria() : LXStoreWorksListSortCriteriaMostPopular;
}

void _LXStoreWorksListFilterView_SortPanel::setSortCriteria(LXStoreWorksListSortCriteria criteria) {
  const auto& items = sortSelectableControl_->items();
  for (uint64_t index = 0; index < items.size(); ++index) {
    auto item = std::dynamic_pointer_cast<_LXStoreWorksListSortCriteria_SelectableControlItem>(items[index]);
    if (item && item->sortCriteria() == criteria) {
      sortSelectableControl_->selectItemAtIndex(index, false);
      return;
    }
  }
  sortSelectableControl_->selectItemAtIndex(ZKSelectableControl::kNoIndex, false);
}

CGSize _LXStoreWorksListFilterView_SortPanel::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, sortSelectableControl_->systemLayoutSizeFittingSize(CGSizeZero).height};
}

void _LXStoreWorksListFilterView_SortPanel::layoutSubviews() {
  _LXStoreWorksListFilterView_Panel::layoutSubviews();
  sortSelectableControl_->setFrame(bounds());
}
