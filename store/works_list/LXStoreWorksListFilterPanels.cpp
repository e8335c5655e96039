/*
 * Builds the sort, category and filter panels of a works list on a common base, which draws the
 * background and shadow and passes commit and cancel to a weakly held delegate. Each create()
 * constructs a panel, connects its controls, adds the subviews and then applies the theme, so
 * panels have to be made through it. Sort, promotion and price choices live in the selectable
 * controls, where getters read them and setters place them without animation; the category is held
 * by its panel. The filter panel also derives a summary strip from its two controls and rebuilds
 * it when they are set or reset and when the theme changes.
 */
#include "store/works_list/LXStoreWorksListFilterPanels.h"

#include <cmath>
#include <limits>

#include "platform/graphics/CGPath.h"
#include "platform/uikit/CATransaction.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Full opacity here leaves the strength of the shadow to the alpha of its colour, 0.2 in both
// themes.
constexpr double kPanelShadowOpacity = 1;
constexpr CGSize kPanelShadowOffset = {0, 3};
constexpr double kPanelShadowRadius = 2;
constexpr double kSummaryFadeDuration = 0.3;

// Takes the channel on the 0 to 255 scale but alpha from 0 to 1: 149 becomes about 0.58 in all
// three channels.
Ref<UIColor> panelGray(double value, double alpha = 1) {
  return UIColor::colorWithRed(value / 255, value / 255, value / 255, alpha);
}
Ref<UIColor> panelDarkFill() { return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1); }

}  // namespace

// --- Panel -----------------------------------------------------------------------------

_LXStoreWorksListFilterView_Panel::_LXStoreWorksListFilterView_Panel(CGRect frame) : UIView(frame) {
  layer()->setShadowOpacity(kPanelShadowOpacity);
  layer()->setShadowOffset(kPanelShadowOffset);
  layer()->setShadowRadius(kPanelShadowRadius);
}

// The shadow path is a fixed rectangle that does not follow the layer by itself, so it is rebuilt
// from the bounds on each layout. Subclasses that override this must call it, or the shadow keeps
// the old size.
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

// The delegate is locked for the length of the call, so it can't go away midway. With no delegate
// left the commit does nothing.
void _LXStoreWorksListFilterView_Panel::commit() {
  if (auto delegate = delegate_.lock()) delegate->_storeWorksListFilterView_PanelDidCommit(*this);
}

void _LXStoreWorksListFilterView_Panel::cancel() {
  if (auto delegate = delegate_.lock()) delegate->_storeWorksListFilterView_PanelDidCancel(*this);
}

// --- Sort panel ------------------------------------------------------------------------

Ref<_LXStoreWorksListFilterView_SortPanel> _LXStoreWorksListFilterView_SortPanel::create(CGRect frame) {
  // The wiring waits until make_shared owns the panel, because an object can't hand out shared
  // references to itself from its constructor. The theme comes last, once the control is in place.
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
  // Walks the constants from 0 to 3, so the items appear in numeric order and item 0 is the most
  // popular order. That makes the selection of index 0 below agree with the default criteria
  // state.
  for (LXStoreWorksListSortCriteria criteria = 0; criteria < LXStoreWorksListSortCriteriaCount; ++criteria)
    items.push_back(_LXStoreWorksListSortCriteria_SelectableControlItem::itemWithPriceSortCriteria(criteria));
  sortSelectableControl_->setItems(items);
  sortSelectableControl_->selectItemAtIndex(0, false);
  sortSelectableControl_->setAllowsSelection(true);
  sortSelectableControl_->setAllowsMultipleSelection(false);
}

// Reads the order from the selected item rather than from its index. With nothing selected it
// falls back to item 0, so the caller gets the most popular order and never an unset value. The
// constructor always fills the list, which at() depends on.
LXStoreWorksListSortCriteria _LXStoreWorksListFilterView_SortPanel::sortCriteria() const {
  const auto& selected = sortSelectableControl_->indexesForSelectedItems();
  const auto& items = sortSelectableControl_->items();
  uint64_t index = selected.empty() ? 0 : *selected.begin();
  auto item = std::dynamic_pointer_cast<_LXStoreWorksListSortCriteria_SelectableControlItem>(items.at(index));
  return item ? item->sortCriteria() : LXStoreWorksListSortCriteriaMostPopular;
}

// Looks for the item that carries the criterion, so it doesn't depend on the order of the items. A
// value that no item has, such as 9, ends at the kNoIndex call after the loop instead of stopping
// the process, and the selection is then none of the items.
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

// The width is left to the host; the height is whatever the list of choices needs, so a change in
// the number of items changes the panel's own height.
CGSize _LXStoreWorksListFilterView_SortPanel::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, sortSelectableControl_->systemLayoutSizeFittingSize(CGSizeZero).height};
}

void _LXStoreWorksListFilterView_SortPanel::layoutSubviews() {
  _LXStoreWorksListFilterView_Panel::layoutSubviews();
  sortSelectableControl_->setFrame(bounds());
}

// --- Category panel --------------------------------------------------------------------

Ref<_LXStoreWorksListFilterView_CategoryPanel> _LXStoreWorksListFilterView_CategoryPanel::create(
    CGRect frame, Ref<LXStoreCategoryListManager> manager) {
  // The list view needs the manager, which the constructor does not receive, so it is made here.
  // Setting a category and laying out both dereference the list view and must not happen before
  // this step.
  auto panel = std::make_shared<_LXStoreWorksListFilterView_CategoryPanel>(frame);
  panel->storeCategoryListView_ = LXStoreCategoryListView::create(CGRectZero, std::move(manager));
  panel->storeCategoryListView_->setStyle(1);
  panel->storeCategoryListView_->setDelegate(panel->selfAs<_LXStoreWorksListFilterView_CategoryPanel>());
  panel->addSubview(panel->storeCategoryListView_);
  panel->zk_themeStyleDidChange();
  return panel;
}

_LXStoreWorksListFilterView_CategoryPanel::_LXStoreWorksListFilterView_CategoryPanel(CGRect frame)
    : _LXStoreWorksListFilterView_Panel(frame) {}

void _LXStoreWorksListFilterView_CategoryPanel::setCategory(const Ref<LXStoreCategory>& category) {
  // Compares references, not ids. Another object with the same id passes this test, replaces the
  // held one and selects the same id again.
  if (category == category_) return;
  category_ = category;
  // No category is passed on as the list's special id, which clears the choice rather than leaving
  // the previous one marked.
  storeCategoryListView_->setSelectedCategoryID(category ? category->categoryID() : LXStoreCategoryListView::kNoCategoryID);
}

void _LXStoreWorksListFilterView_CategoryPanel::storeCategoryListView_didSelectCategory(
    LXStoreCategoryListView&, const Ref<LXStoreCategory>& category) {
  // Stored before commit(), because the delegate may read the panel's category while it handles
  // the call. There is no equality test as in setCategory, so choosing the current category again
  // still commits.
  category_ = category;
  commit();
}

void _LXStoreWorksListFilterView_CategoryPanel::layoutSubviews() {
  _LXStoreWorksListFilterView_Panel::layoutSubviews();
  storeCategoryListView_->setFrame(bounds());
}

// --- Filter panel ----------------------------------------------------------------------

Ref<_LXStoreWorksListFilterView_FilterPanel> _LXStoreWorksListFilterView_FilterPanel::create(CGRect frame) {
  auto panel = std::make_shared<_LXStoreWorksListFilterView_FilterPanel>(frame);
  auto delegate = panel->selfAs<_LXStoreWorksListFilterView_FilterPanel>();
  panel->promotionSelectableControl_->setDelegate(delegate);
  panel->priceSelectableControl_->setDelegate(delegate);
  // Later subviews are drawn over earlier ones. The separator comes last because it shares its top
  // edge with the buttons, whose filled layers would otherwise cover it.
  for (const Ref<UIView>& view : std::vector<Ref<UIView>>{
           panel->promotionSelectableControl_, panel->promotionSelectableControlBottomSeparatorView_,
           panel->priceSelectableControlTitleLabel_, panel->priceSelectableControl_, panel->summaryLabel_,
           panel->resetButton_, panel->commitButton_, panel->resetButtonTopSeparatorView_})
    panel->addSubview(view);
  // The panel owns the buttons and the buttons keep these handlers. A strong reference here would
  // close a cycle and keep the panel alive for good.
  Weak<_LXStoreWorksListFilterView_FilterPanel> weak = delegate;
  panel->resetButton_->addTarget(panel->selfAs<UIResponder>(), "_didClickResetButton:withEvent:",
                                 UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->_didClickResetButton();
                                 });
  panel->commitButton_->addTarget(panel->selfAs<UIResponder>(), "_didClickCommitButton:withEvent:",
                                  UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                    if (auto self = weak.lock()) self->_didClickCommitButton();
                                  });
  panel->zk_themeStyleDidChange();
  return panel;
}

// Sets up everything that depends on neither theme nor ownership; create() does the rest. Both
// choice controls allow a single selection, which is why the code below reads just the first
// selected index of each.
_LXStoreWorksListFilterView_FilterPanel::_LXStoreWorksListFilterView_FilterPanel(CGRect frame)
    : _LXStoreWorksListFilterView_Panel(frame),
      promotionSelectableControl_(ZKSelectableControl::create()),
      promotionSelectableControlBottomSeparatorView_(ZKSeparatorView::create()),
      priceSelectableControlTitleLabel_(UILabel::create()),
      priceSelectableControl_(ZKSelectableControl::create()),
      summaryLabel_(UILabel::create()),
      resetButton_(UIButton::buttonWithType(UIButtonTypeCustom)),
      commitButton_(UIButton::buttonWithType(UIButtonTypeCustom)),
      resetButtonTopSeparatorView_(ZKSeparatorView::create()) {
  promotionSelectableControl_->setStyle(ZKSelectableControlStyleGrid);
  promotionSelectableControl_->setItems(
      {ZKSelectableControlItem::itemWithTitle(LXStoreWorksListPromotionFilterCriteriaLocalizedDisplayName())});
  std::vector<Ref<ZKSelectableControlItem>> prices;
  // Starts at free, since no filter is expressed by an empty selection and not by an item. Index
  // and value therefore differ by one: the 200 to 499 range has value 3 and index 2.
  for (LXStoreWorksListPriceFilterCriteria criteria = LXStoreWorksListPriceFilterCriteriaFree;
       criteria < LXStoreWorksListPriceFilterCriteriaCount; ++criteria)
    prices.push_back(_LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(criteria));
  priceSelectableControl_->setStyle(ZKSelectableControlStyleGrid);
  priceSelectableControl_->setItems(prices);
  for (const auto& control : {promotionSelectableControl_, priceSelectableControl_}) {
    control->setAllowsSelection(true);
    control->setAllowsMultipleSelection(false);
  }
  for (const auto& separator : {promotionSelectableControlBottomSeparatorView_, resetButtonTopSeparatorView_}) {
    separator->setSeparatorAxis(0);
    separator->setSeparatorSizeClass(1);
  }
  priceSelectableControlTitleLabel_->setText(
      lx_localizedString("LXStoreWorksListFilterView.filterPanel.priceSelectableControlTitleLabel.title"));
  priceSelectableControlTitleLabel_->setFont(zk_boldSystemFontOfSize(zk_deviceClassValue(16, 17)));
  priceSelectableControlTitleLabel_->setTextAlignment(NSTextAlignmentLeft);
  priceSelectableControlTitleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  // Starts hidden to match the empty selection. The summary update uses this alpha to tell whether
  // the strip is showing.
  summaryLabel_->setAlpha(0);
  resetButton_->setTitle(lx_localizedString("LXStoreWorksListFilterView.filterPanel.resetButton.title"),
                         UIControlStateNormal);
  commitButton_->setTitle(lx_localizedString("LXStoreWorksListFilterView.filterPanel.commitButton.title"),
                          UIControlStateNormal);
  for (const auto& button : {resetButton_, commitButton_})
    button->titleLabel()->setFont(zk_systemFontOfSize(zk_deviceClassValue(16, 17)));
}

// The promotion control has a single item, so index 0 stands for the whole choice. The strip is
// refreshed at once, without a fade, as the new state was set by code.
void _LXStoreWorksListFilterView_FilterPanel::setPromotionOnly(bool promotionOnly) {
  if (promotionOnly) {
    promotionSelectableControl_->selectItemAtIndex(0, false);
  } else {
    promotionSelectableControl_->deselectItemAtIndex(0, false);
  }
  _updateSummaryLabelAttributedTextAnimated(false);
}

// An empty selection is the normal way to say no price filter. The criterion comes from the item
// itself, which avoids working it out from an index that is one lower.
LXStoreWorksListPriceFilterCriteria _LXStoreWorksListFilterView_FilterPanel::priceFilterCriteria() const {
  const auto& selected = priceSelectableControl_->indexesForSelectedItems();
  if (selected.empty()) return LXStoreWorksListPriceFilterCriteriaNone;
  auto item = std::dynamic_pointer_cast<_LXStoreWorksListPriceFilterCriteria_SelectableControlItem>(
      priceSelectableControl_->items().at(*selected.begin()));
  return item ? item->priceFilterCriteria() : LXStoreWorksListPriceFilterCriteriaNone;
}

void _LXStoreWorksListFilterView_FilterPanel::setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria criteria) {
  const auto& items = priceSelectableControl_->items();
  // For no filter the condition fails before the first pass, so control goes straight to the
  // clearing call below. An unknown value ends there too, after a full search, and reads back as
  // no filter.
  for (uint64_t index = 0; criteria != LXStoreWorksListPriceFilterCriteriaNone && index < items.size(); ++index) {
    auto item = std::dynamic_pointer_cast<_LXStoreWorksListPriceFilterCriteria_SelectableControlItem>(items[index]);
    if (item && item->priceFilterCriteria() == criteria) {
      priceSelectableControl_->selectItemAtIndex(index, false);
      _updateSummaryLabelAttributedTextAnimated(false);
      return;
    }
  }
  priceSelectableControl_->selectItemAtIndex(ZKSelectableControl::kNoIndex, false);
  _updateSummaryLabelAttributedTextAnimated(false);
}

// Clears both choices with animation but does not call commit() itself, so a reset alone is not
// reported to the panel's delegate from here. The completion block must be set before the
// selections change, as a transaction waits for the animations added after it. The block holds the
// panel weakly, because the panel may be gone by the time the fade ends.
void _LXStoreWorksListFilterView_FilterPanel::_didClickResetButton() {
  Weak<_LXStoreWorksListFilterView_FilterPanel> weak = selfAs<_LXStoreWorksListFilterView_FilterPanel>();
  CATransaction::begin();
  // The summary follows once the choices have faded out.
  CATransaction::setCompletionBlock([weak] {
    if (auto self = weak.lock()) self->_updateSummaryLabelAttributedTextAnimated(true);
  });
  promotionSelectableControl_->selectItemAtIndex(ZKSelectableControl::kNoIndex, true);
  priceSelectableControl_->selectItemAtIndex(ZKSelectableControl::kNoIndex, true);
  CATransaction::commit();
}

// Rebuilds the strip from the current selections, promotion first and then price. Without choices
// it fades the strip out; otherwise it replaces the text and fades the strip in if it was hidden.
// Promotion plus one price range gives two parts with one joiner between them, and a price range
// alone gives one part with no joiner.
void _LXStoreWorksListFilterView_FilterPanel::_updateSummaryLabelAttributedTextAnimated(bool animated) {
  std::vector<Ref<ZKSelectableControlItem>> chosen;
  for (const auto& control : {promotionSelectableControl_, priceSelectableControl_}) {
    const auto& selected = control->indexesForSelectedItems();
    if (!selected.empty()) chosen.push_back(control->items().at(*selected.begin()));
  }
  const double epsilon = std::numeric_limits<double>::epsilon();
  if (chosen.empty()) {
    // Already hidden, so there is nothing to fade and the old text can go at once.
    if (summaryLabel_->alpha() < epsilon) {
      summaryLabel_->setAttributedText(nullptr);
      return;
    }
    Ref<UILabel> label = summaryLabel_;
    UIView::animateWithDuration(
        animated ? kSummaryFadeDuration : 0, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseOut,
        [label] { label->setAlpha(0); },
        [label](bool finished) {
          // The text stays until the fade is over, so the strip doesn't go blank while still
          // visible. An interrupted fade reports false and leaves the text alone, since a newer
          // update may have replaced it meanwhile.
          if (finished) label->setAttributedText(nullptr);
        });
    return;
  }
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  auto text = NSMutableAttributedString::create();
  for (const auto& item : chosen) {
    const Ref<NSAttributedString>& title = item->attributedTitle();
    if (!title || title->length() == 0) continue;
    // Tests the text built so far, not the position in the list, so a skipped empty title leaves
    // no stray joiner.
    if (text->length() > 0)
      text->appendAttributedString(*NSAttributedString::create(
          lx_localizedString("LXStoreWorksListFilterView.filterPanel.summaryLabel.joiner"),
          {{NSFontAttributeName, zk_systemFontOfSize(zk_deviceClassValue(10, 11))},
           {NSForegroundColorAttributeName, dark ? panelDarkFill() : zk_whiteColor()}}));
    // Works on a copy, because the title belongs to the item and the green colour and smaller font
    // must not show up in the control. The attributes are added over the existing ones, so a coin
    // attachment in the title is kept.
    auto part = std::make_shared<NSMutableAttributedString>(*title);
    part->addAttributes({{NSForegroundColorAttributeName, zk_greenColor()},
                         {NSFontAttributeName, zk_systemFontOfSize(zk_deviceClassValue(13, 14))}},
                        NSRange{0, part->length()});
    text->appendAttributedString(*part);
  }
  auto paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentCenter;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  text->addAttribute(NSParagraphStyleAttributeName, paragraph, NSRange{0, text->length()});
  summaryLabel_->setAttributedText(text);
  // A strip that is already showing just gets its new text; only a hidden one is faded in.
  if (summaryLabel_->alpha() < epsilon) {
    Ref<UILabel> label = summaryLabel_;
    UIView::animateWithDuration(animated ? kSummaryFadeDuration : 0, 0,
                                UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseIn,
                                [label] { label->setAlpha(1); }, nullptr);
  }
}

// Stacks the controls from the top with y as the running edge, then places the buttons and the
// strip from the bottom. With the first size of each pair, a promotion height of 60, a hairline of
// 0.5, a heading of 20 and prices of 180, the heading starts at 75.5 and the prices end at 275.5.
void _LXStoreWorksListFilterView_FilterPanel::layoutSubviews() {
  _LXStoreWorksListFilterView_Panel::layoutSubviews();
  const CGRect bounds = this->bounds();
  const double width = bounds.size.width;
  double y = 0;
  const double promotionHeight = promotionSelectableControl_->systemLayoutSizeFittingSize(CGSizeMake(width, 0)).height;
  promotionSelectableControl_->setFrame(CGRectMake(0, y, width, promotionHeight));
  y += promotionHeight;
  const double hairline = promotionSelectableControlBottomSeparatorView_->intrinsicContentSize().height;
  promotionSelectableControlBottomSeparatorView_->setFrame(CGRectMake(0, y, width, hairline));
  y += hairline + zk_deviceClassValue(15, 17);
  const double inset = zk_deviceClassValue(13, 15);
  const double headingHeight = priceSelectableControlTitleLabel_->intrinsicContentSize().height;
  // The clamp keeps the width from going negative before the panel has a size: at width 0 and
  // inset 13 it gives 0 instead of -26.
  priceSelectableControlTitleLabel_->setFrame(CGRectMake(inset, y, std::max(0.0, width - 2 * inset), headingHeight));
  y += headingHeight;
  const double priceHeight = priceSelectableControl_->systemLayoutSizeFittingSize(CGSizeMake(width, 0)).height;
  priceSelectableControl_->setFrame(CGRectMake(0, y, width, priceHeight));
  y += priceHeight;
  // The strip sits on the buttons at the bottom, never over the prices.
  const double buttonHeight = zk_deviceClassValue(45, 47);
  const double summaryHeight = zk_deviceClassValue(25, 27);
  // Takes the lower of two positions. If the prices end at 275.5 and the strip is 25 high, a panel
  // of 400 with buttons of 45 puts them at 355 and the strip at 330. A panel of 330 would put them
  // at 285, so 300.5 wins and the buttons reach past the panel's bottom edge.
  const double buttonsTop = std::max(y + summaryHeight, bounds.size.height - buttonHeight);
  summaryLabel_->setFrame(CGRectMake(0, buttonsTop - summaryHeight, width, summaryHeight));
  resetButton_->setFrame(CGRectMake(0, buttonsTop, width / 2, buttonHeight));
  // Takes what the first half leaves, so the two buttons always add up to the full width.
  commitButton_->setFrame(CGRectMake(width / 2, buttonsTop, width - width / 2, buttonHeight));
  resetButtonTopSeparatorView_->setFrame(
      CGRectMake(0, buttonsTop, width, resetButtonTopSeparatorView_->intrinsicContentSize().height));
}

// The base sets the background and shadow first; this adds the colours of the filter panel's own
// views. It reaches into all of them, so they must exist before it runs.
void _LXStoreWorksListFilterView_FilterPanel::zk_themeStyleDidChange() {
  _LXStoreWorksListFilterView_Panel::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIColor> line = dark ? panelGray(23) : zk_lightGrayColor();
  for (const auto& separator : {promotionSelectableControlBottomSeparatorView_, resetButtonTopSeparatorView_})
    separator->setSeparatorColors({line});
  priceSelectableControlTitleLabel_->setTextColor(dark ? panelGray(149) : zk_blackColor());
  summaryLabel_->setBackgroundColor(dark ? panelGray(149, 0.9) : zk_blackColor()->colorWithAlphaComponent(0.9));
  const CGColor resetFill = (dark ? panelDarkFill() : zk_whiteColor())->CGColor();
  const CGColor commitFill = zk_greenColor()->CGColor();
  zk_actionsInhibitor(*resetButton_->layer())->perform([&](CALayer& layer) { layer.setBackgroundColor(resetFill); });
  zk_actionsInhibitor(*commitButton_->layer())->perform([&](CALayer& layer) { layer.setBackgroundColor(commitFill); });
  resetButton_->setTitleColor(zk_blueColor(), UIControlStateNormal);
  resetButton_->setTitleColor(zk_highlightedColor(zk_blueColor()), UIControlStateHighlighted);
  Ref<UIColor> commitTitle = dark ? panelDarkFill() : zk_whiteColor();
  commitButton_->setTitleColor(commitTitle, UIControlStateNormal);
  commitButton_->setTitleColor(zk_highlightedColor(commitTitle), UIControlStateHighlighted);
  // The joiner's colour depends on the theme and is stored inside the attributed text, so the text
  // has to be built again. No fade is wanted, as the choices are the same.
  _updateSummaryLabelAttributedTextAnimated(false);
}
