/*
 * Lets the user narrow and sort a works list through panels that slide out from behind a toolbar,
 * over a half-transparent black background. A tap on a toolbar button builds a panel from state_;
 * when the panel commits, changed values go back into state_ and the button titles, and the
 * delegate is told. panelPlacements_ records whether a panel is open or closed and layoutSubviews
 * turns that into frames, so a slide is a layout pass inside an animation block. currentPanel_ and
 * selectedToolbarButton_ are set once opening has finished, and opening_ holds off further button
 * taps until then.
 */
#include "store/works_list/LXStoreWorksListFilterView.h"

#include <algorithm>

#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"

// Does the wiring that needs a shared owner: neither the weak reference nor selfAs could be had
// inside the constructor. The background goes in before the toolbar, so panels inserted below the
// toolbar still lie above the background.
Ref<LXStoreWorksListFilterView> LXStoreWorksListFilterView::create(CGRect frame,
                                                                   Ref<LXStoreCategoryListManager> manager) {
  auto view = std::make_shared<LXStoreWorksListFilterView>(frame);
  view->categoryListManager_ = std::move(manager);
  view->addSubview(view->backgroundView_);
  view->addSubview(view->toolbar_);
  Weak<LXStoreWorksListFilterView> weak = view;
  auto target = view->selfAs<NSObject>();
  view->toolbar_->categoryButton()->setTarget(target);
  // The action gets its target as a plain NSObject and casts it unchecked, so the target set on
  // these buttons must be this view.
  view->toolbar_->categoryButton()->setAction([](NSObject& self, _ZKControlItemButton&, UIEvent* event) {
    static_cast<LXStoreWorksListFilterView&>(self)._didClickCategoryButton(event);
  });
  view->toolbar_->filterButton()->setTarget(target);
  view->toolbar_->filterButton()->setAction([](NSObject& self, _ZKControlItemButton&, UIEvent* event) {
    static_cast<LXStoreWorksListFilterView&>(self)._didClickFilterButton(event);
  });
  view->toolbar_->sortButton()->setTarget(target);
  view->toolbar_->sortButton()->setAction([](NSObject& self, _ZKControlItemButton&, UIEvent* event) {
    static_cast<LXStoreWorksListFilterView&>(self)._didClickSortButton(event);
  });
  view->backgroundViewTapGestureRecognizer_->setCancelsTouchesInView(false);
  view->backgroundViewTapGestureRecognizer_->addTarget("_handleBackgroundViewTapGestureRecognizer:",
                                                       [weak](UIGestureRecognizer&) {
                                                         // The view owns the recognizer, so a strong
                                                         // reference in this closure would form a cycle and
                                                         // keep the view alive.
                                                         if (auto self = weak.lock()) self->_dismissPanelAnimated(true);
                                                       });
  view->backgroundView_->addGestureRecognizer(view->backgroundViewTapGestureRecognizer_);
  return view;
}

LXStoreWorksListFilterView::LXStoreWorksListFilterView(CGRect frame)
    : UIView(frame),
      toolbar_(_LXStoreWorksListFilterView_Toolbar::create()),
      backgroundView_(UIView::create()),
      backgroundViewTapGestureRecognizer_(std::make_shared<UITapGestureRecognizer>()) {
  // A closed panel lies above its open position and can reach past the top edge; clipping hides
  // that part.
  setClipsToBounds(true);
  // Starts fully transparent and is faded in and out together with the panels.
  backgroundView_->setAlpha(0);
  backgroundView_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.5));
  updateCategoryTitle();
  toolbar_->filterButton()->setTitle(lx_localizedString("LXStoreWorksListFilterView.toolbar.filterButton.title"));
  toolbar_->filterButton()->setNumberOfCriteria(0);
  toolbar_->sortButton()->setTitle(LXStoreWorksListSortCriteriaLocalizedDisplayName(state_.sortCriteria));
}

// --- Criteria --------------------------------------------------------------------------

void LXStoreWorksListFilterView::updateCategoryTitle() {
  toolbar_->categoryButton()->setTitle(state_.category
                                           ? state_.category->categoryName()
                                           : lx_localizedString("LXStoreWorksListFilterView.toolbar.categoryButton.title"));
}

// Compares objects, not contents, so another object for the same category is still stored and its
// name shown. Like the other setters it leaves the delegate alone; the delegate hears of a change
// when a panel commits.
void LXStoreWorksListFilterView::setCategory(const Ref<LXStoreCategory>& category) {
  if (category == state_.category) return;
  state_.category = category;
  updateCategoryTitle();
}

void LXStoreWorksListFilterView::setPromotionOnly(bool promotionOnly) {
  if (promotionOnly == state_.promotionOnly) return;
  state_.promotionOnly = promotionOnly;
  // The count is taken from the whole state, since promotions and price share the one filter
  // button.
  toolbar_->filterButton()->setNumberOfCriteria(state_.numberOfActiveFilterCriteria());
}

void LXStoreWorksListFilterView::setPriceFilterCriteria(LXStoreWorksListPriceFilterCriteria criteria) {
  if (criteria == state_.priceFilterCriteria) return;
  state_.priceFilterCriteria = criteria;
  toolbar_->filterButton()->setNumberOfCriteria(state_.numberOfActiveFilterCriteria());
}

void LXStoreWorksListFilterView::setSortCriteria(LXStoreWorksListSortCriteria criteria) {
  if (criteria == state_.sortCriteria) return;
  state_.sortCriteria = criteria;
  toolbar_->sortButton()->setTitle(LXStoreWorksListSortCriteriaLocalizedDisplayName(criteria));
}

// --- Panels ----------------------------------------------------------------------------

void LXStoreWorksListFilterView::_didClickCategoryButton(UIEvent*) {
  openPanel(PanelKind::Category, toolbar_->categoryButton());
}

void LXStoreWorksListFilterView::_didClickFilterButton(UIEvent*) {
  openPanel(PanelKind::Filter, toolbar_->filterButton());
}

void LXStoreWorksListFilterView::_didClickSortButton(UIEvent*) { openPanel(PanelKind::Sort, toolbar_->sortButton()); }

// Opens the panel of a button, or closes it when that button is already selected. Each opening
// makes a new panel filled from state_, so choices left uncommitted in an earlier panel are gone.
void LXStoreWorksListFilterView::openPanel(PanelKind kind,
                                           const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& button) {
  // Until the opening animation completes, currentPanel_ does not yet name the new panel, so a
  // second one could not replace it properly.
  if (opening_) return;
  if (button->isSelected()) {
    _dismissPanelAnimated(true);
    return;
  }
  Ref<_LXStoreWorksListFilterView_Panel> panel;
  switch (kind) {
    case PanelKind::Category: {
      auto categoryPanel = _LXStoreWorksListFilterView_CategoryPanel::create(CGRectZero, categoryListManager_);
      categoryPanel->setCategory(state_.category);
      panel = categoryPanel;
      break;
    }
    case PanelKind::Filter: {
      auto filterPanel = _LXStoreWorksListFilterView_FilterPanel::create();
      filterPanel->setPromotionOnly(state_.promotionOnly);
      filterPanel->setPriceFilterCriteria(state_.priceFilterCriteria);
      panel = filterPanel;
      break;
    }
    case PanelKind::Sort: {
      auto sortPanel = _LXStoreWorksListFilterView_SortPanel::create();
      sortPanel->setSortCriteria(state_.sortCriteria);
      panel = sortPanel;
      break;
    }
  }
  // Set after the panel has been filled, so filling it cannot be reported as the user's commit.
  panel->setDelegate(selfAs<LXStoreWorksListFilterView>());
  // Directly below the toolbar also means above a panel that is just leaving, so the new one
  // slides over the old.
  insertSubviewBelowSubview(panel, toolbar_.get());
  presentPanel(panel, button, true);
}

// Records the position a panel is to take; the move itself happens in the next layout pass. The
// panel's earlier entry and those of destroyed panels are dropped first, so a panel has one entry
// at most. Two panels can be listed while one replaces the other.
void LXStoreWorksListFilterView::setPanelShown(const Ref<_LXStoreWorksListFilterView_Panel>& panel, bool shown) {
  std::erase_if(panelPlacements_, [&](const auto& placement) {
    auto placed = placement.first.lock();
    return !placed || placed == panel;
  });
  panelPlacements_.emplace_back(panel, shown);
  setNeedsLayout();
}

void LXStoreWorksListFilterView::presentPanel(const Ref<_LXStoreWorksListFilterView_Panel>& panel,
                                              const Ref<_LXStoreWorksListFilterView_Toolbar_Button>& button,
                                              bool animated) {
  // The closed position is laid out before the animation starts. Without this the new panel would
  // have no frame above the toolbar's lower edge to slide from.
  setPanelShown(panel, false);
  layoutIfNeeded();
  zk_actionsInhibitor(*panel->layer())->perform([](CALayer& layer) { layer.setShadowOpacity(0); });
  if (auto delegate = delegate_.lock()) delegate->storeWorksListFilterViewWillShowPanel(*this);
  opening_ = true;
  Weak<LXStoreWorksListFilterView> weak = selfAs<LXStoreWorksListFilterView>();
  // This block captures by reference because it runs before the call returns; the completion runs
  // later and therefore holds its own copies and a weak view.
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseIn,
      [&] {
        // The old panel must go first: its dismissal fades the background to 0 and undims the
        // buttons beside the old one. The lines below then set the background to 1 and dim every
        // button but the new one.
        if (currentPanel_) dismissPanel(animated, true, nullptr);
        backgroundView_->setAlpha(1);
        panel->layer()->setShadowOpacity(1);
        button->setSelected(true, animated);
        setPanelShown(panel, true);
        layoutIfNeeded();
      },
      [weak, panel, button](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared even when the animation was interrupted, as openPanel would otherwise ignore all
        // later taps.
        self->opening_ = false;
        if (!finished) return;
        self->currentPanel_ = panel;
        self->selectedToolbarButton_ = button;
        if (auto delegate = self->delegate_.lock()) delegate->storeWorksListFilterViewDidShowPanel(*self);
      });
}

void LXStoreWorksListFilterView::_dismissPanelAnimated(bool animated, std::function<void(bool)> completion) {
  dismissPanel(animated, false, std::move(completion));
}

// Closes the current panel, either on its own or because another replaces it. With no current
// panel it returns at once, without telling the delegate or calling the completion; this is also
// why a tap on the background has no effect while a panel is still opening.
void LXStoreWorksListFilterView::dismissPanel(bool animated, bool replaced, std::function<void(bool)> completion) {
  // This strong reference keeps the panel alive after currentPanel_ is cleared below.
  Ref<_LXStoreWorksListFilterView_Panel> panel = currentPanel_;
  if (!panel) return;
  Ref<_LXStoreWorksListFilterView_Toolbar_Button> button = selectedToolbarButton_.lock();
  if (auto delegate = delegate_.lock()) delegate->storeWorksListFilterViewWillHidePanel(*this);
  if (replaced) {
    // The opening panel takes over at once: this one only slides away.
    currentPanel_ = nullptr;
    selectedToolbarButton_.reset();
  }
  Weak<LXStoreWorksListFilterView> weak = selfAs<LXStoreWorksListFilterView>();
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseOut,
      [&] {
        backgroundView_->setAlpha(0);
        panel->layer()->setShadowOpacity(0);
        if (button) button->setSelected(false, animated);
        setPanelShown(panel, false);
        layoutIfNeeded();
      },
      [weak, panel, button, replaced, completion = std::move(completion)](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        // A replaced panel is removed even if its slide was interrupted, since it is no longer the
        // current one and could not be closed later.
        if (finished || replaced) {
          panel->removeFromSuperview();
          // By now a newer panel may have become current, and its entries must not be cleared.
          if (self->currentPanel_ == panel) {
            self->currentPanel_ = nullptr;
            self->selectedToolbarButton_.reset();
          }
          if (auto delegate = self->delegate_.lock()) delegate->storeWorksListFilterViewDidHidePanel(*self);
        } else if (self->currentPanel_ == panel) {
          // The closing was interrupted and nothing took the panel's place, so background, shadow,
          // button and position go back to the open state. The delegate gets no "did hide" call in
          // this case.
          self->backgroundView_->setAlpha(1);
          panel->layer()->setShadowOpacity(1);
          if (button) button->setSelected(true, false);
          self->setPanelShown(panel, true);
          self->layoutIfNeeded();
        }
        if (completion) completion(finished);
      });
}

// Takes over what the panel holds, with the panel's type deciding which criteria to read. Values
// equal to those in state_ do not count as a change.
void LXStoreWorksListFilterView::_storeWorksListFilterView_PanelDidCommit(_LXStoreWorksListFilterView_Panel& panel) {
  bool changed = false;
  if (auto* categoryPanel = dynamic_cast<_LXStoreWorksListFilterView_CategoryPanel*>(&panel)) {
    const Ref<LXStoreCategory>& picked = categoryPanel->category();
    // Two categories are the same if they are one object, both null, or both set and equal by
    // value. So picking the current category again, even as a new object, causes no update, while
    // going from none to one does.
    const bool same = picked == state_.category || (picked && state_.category && *picked == *state_.category);
    if (!same) {
      setCategory(picked);
      changed = true;
    }
  } else if (auto* filterPanel = dynamic_cast<_LXStoreWorksListFilterView_FilterPanel*>(&panel)) {
    if (filterPanel->isPromotionOnly() != state_.promotionOnly) {
      setPromotionOnly(filterPanel->isPromotionOnly());
      changed = true;
    }
    if (filterPanel->priceFilterCriteria() != state_.priceFilterCriteria) {
      setPriceFilterCriteria(filterPanel->priceFilterCriteria());
      changed = true;
    }
  } else if (auto* sortPanel = dynamic_cast<_LXStoreWorksListFilterView_SortPanel*>(&panel)) {
    if (sortPanel->sortCriteria() != state_.sortCriteria) {
      setSortCriteria(sortPanel->sortCriteria());
      changed = true;
    }
  }
  // Told once however many criteria changed: turning promotions on and choosing a price range in
  // one commit gives a single call. state_ is already up to date by then, so the delegate can read
  // the new criteria.
  if (changed) {
    if (auto delegate = delegate_.lock()) delegate->storeWorksListFilterViewDidUpdateCriteria(*this);
  }
  // The panel closes whether or not anything changed.
  _dismissPanelAnimated(true);
}

// --- View ------------------------------------------------------------------------------

UIView* LXStoreWorksListFilterView::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  // Touches that land on this view but on none of its subviews are given up, so that what lies
  // behind it can receive them.
  return hit == this ? nullptr : hit;
}

void LXStoreWorksListFilterView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect bounds = this->bounds();
  const double toolbarHeight = _LXStoreWorksListFilterView_Toolbar::height();
  toolbar_->setFrame(CGRectMake(0, 0, bounds.size.width, toolbarHeight));
  // Stays at zero when the view is lower than the toolbar, so no frame gets a negative height.
  const double below = std::max(0.0, bounds.size.height - toolbarHeight);
  backgroundView_->setFrame(CGRectMake(0, toolbarHeight, bounds.size.width, below));
  for (const auto& [weakPanel, shown] : panelPlacements_) {
    auto panel = weakPanel.lock();
    if (!panel) continue;
    // The sort panel is as tall as its list; the others fill the area under the toolbar.
    double height = below;
    if (std::dynamic_pointer_cast<_LXStoreWorksListFilterView_SortPanel>(panel))
      height = panel->intrinsicContentSize().height;
    // A closed panel has its bottom edge exactly at the toolbar's. With a toolbar of 42 and a sort
    // list of 176, the panel lies at 42 when open and at 42 - 176 = -134 when closed, and
    // animating between the two makes the slide.
    panel->setFrame(CGRectMake(0, shown ? toolbarHeight : toolbarHeight - height, bounds.size.width, height));
  }
}
