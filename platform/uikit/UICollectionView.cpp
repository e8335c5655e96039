/*
 * Shows the items of a data source as reusable views, keeping views for just the elements the
 * layout reports inside the current bounds. A layout pass reloads when the data source has
 * changed, otherwise prepares the layout and tiles; a scroll goes straight to tiling. Tiling
 * compares the layout's answer with the map of visible views, sends leftovers to the reuse pools
 * and asks the data source or the layout's factories for what is lacking. Item counts are a
 * snapshot taken at each reload, and index paths are checked against it, so the data source must
 * change before a reload. Touches become highlight and selection, with the delegate consulted on
 * the way.
 */
#include "platform/uikit/UICollectionView.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"

namespace {
constexpr double kDeleteFadeDuration = 0.25;
}  // namespace

Ref<UICollectionView> UICollectionView::create(CGRect frame, Ref<UICollectionViewLayout> layout) {
  return std::make_shared<UICollectionView>(frame, std::move(layout));
}

UICollectionView::UICollectionView(CGRect frame, Ref<UICollectionViewLayout> layout) : UIScrollView(frame) {
  setCollectionViewLayout(std::move(layout));
}

// The layout is shared and may outlive this view, so its back pointer is cleared here. The check
// leaves it alone if the layout has since been attached to another collection view.
UICollectionView::~UICollectionView() {
  if (layout_ && layout_->collectionView() == this) layout_->attach(nullptr);
}

// Detaches the old layout before attaching the new one. Nothing is prepared here: the new layout
// is just marked invalid, and the next prepare() or tile() does the work. With a null layout both
// of those return at once.
void UICollectionView::setCollectionViewLayout(Ref<UICollectionViewLayout> layout) {
  if (layout_ && layout_->collectionView() == this) layout_->attach(nullptr);
  layout_ = std::move(layout);
  if (!layout_) return;
  layout_->attach(this);
  layout_->invalidateLayout();
}

// Asks nothing of the source yet. The flag makes the next layout pass run reloadData(), and until
// then tile() returns early, so stale counts are not used with the new source.
void UICollectionView::setDataSource(const Ref<UICollectionViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  needsReload_ = true;
  setNeedsLayout();
}

// The delegate is stored twice: here for the item callbacks, and in the base class for the
// scrolling ones.
void UICollectionView::setDelegate(const Ref<UICollectionViewDelegate>& delegate) {
  collectionDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
}

void UICollectionView::registerClass(std::function<Ref<UICollectionViewCell>()> factory, const std::string& identifier) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

// The index path plays no part in the choice; the identifier alone picks the factory and pooled
// cell.
Ref<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                    NSIndexPath) {
  return cellPool_.dequeueRegistered(identifier, "UICollectionView");
}

void UICollectionView::registerClassForSupplementaryViewOfKind(SupplementaryFactory factory, const std::string& kind,
                                                               const std::string& identifier) {
  supplementaryPools_[kind].registerFactory(identifier, std::move(factory));
}

Ref<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                       const std::string& identifier,
                                                                                       NSIndexPath) {
  return supplementaryPools_[kind].dequeueRegistered(identifier, "UICollectionView");
}

// Counts waiting views of the three categories. A deleted cell that is still fading is in neither
// the pools nor visible_, so it is not counted until its animation completes.
size_t UICollectionView::pooledViewCount() const {
  size_t count = cellPool_.pooledCount() + decorationPool_.pooledCount();
  for (const auto& [kind, pool] : supplementaryPools_) count += pool.pooledCount();
  return count;
}

// Answers from the counts of the last reload, not from the data source. With counts {3, 0},
// section 0 gives 3, while section 1 and the out-of-range section 2 both give 0, so isValid()
// rejects every path in them.
int64_t UICollectionView::numberOfItemsInSection(int64_t section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return itemCounts_[section];
}

bool UICollectionView::isValid(NSIndexPath p) const { return p.item >= 0 && p.item < numberOfItemsInSection(p.section); }

// Negative answers are clamped to zero, and without a data source there are no sections at all,
// which makes every index path invalid.
void UICollectionView::countItems() {
  itemCounts_.clear();
  UICollectionViewDataSource* source = dataSource();
  if (!source) return;
  int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInCollectionView(*this));
  for (int64_t s = 0; s < sections; ++s) itemCounts_.push_back(std::max<int64_t>(0, source->numberOfItemsInSection(*this, s)));
}

// The flag is cleared first because tile() does nothing while it is set. Counting comes before the
// selection is filtered, since isValid() reads the new counts: with 3 items left in section 0, a
// selected item 4 is dropped and item 2 stays selected.
void UICollectionView::reloadData() {
  needsReload_ = false;
  auto old = std::move(visible_);
  // A moved-from map has unspecified contents, so it is cleared to be surely empty before tile()
  // fills it.
  visible_.clear();
  for (const auto& [key, view] : old) recycle(key, view);
  countItems();
  std::erase_if(selected_, [&](const NSIndexPath& p) { return !isValid(p); });
  if (layout_) layout_->invalidateLayout();
  prepare();
  tile();
}

// Does the layout's work only when it is invalid, then passes its content size to the scroll view.
// preparedSize_ remembers the size the layout was prepared for: going from 320 to 375 wide makes
// the sizes differ and forces a new preparation.
void UICollectionView::prepare() {
  if (!layout_) return;
  // A frame change reaches the view without passing setBounds.
  if (layout_->isValid() && !CGSizeEqualToSize(bounds().size, preparedSize_)) layout_->invalidateLayout();
  if (!layout_->isValid()) {
    preparedSize_ = bounds().size;
    layout_->prepareIfNeeded();
    CGSize size = layout_->collectionViewContentSize();
    setContentSize(size);
  }
}

// The layout is invalidated before the base class applies the bounds, so that a tile() triggered
// by the change of offset finds it invalid and prepares it again. A change of origin alone
// invalidates only if the layout asks for it.
void UICollectionView::setBounds(CGRect newBounds) {
  bool sizeChanged = !CGSizeEqualToSize(newBounds.size, bounds().size);
  if (layout_ && (sizeChanged || layout_->shouldInvalidateLayoutForBoundsChange(newBounds))) layout_->invalidateLayout();
  UIScrollView::setBounds(newBounds);
}

void UICollectionView::layoutSubviews() {
  layOutListThroughHook([this] { layOutList(); });
}

void UICollectionView::layOutList() {
  UIScrollView::layoutSubviews();
  if (needsReload_) {
    // reloadData() already prepares and tiles, so the pass ends here.
    reloadData();
    return;
  }
  prepare();
  tile();
}

// Takes the view off screen and files it by the category in its key. The caller must have removed
// the entry from visible_, or a view could be on show and up for reuse at once. The downcast
// relies on the cell category being used for cells only.
void UICollectionView::recycle(const ElementKey& key, const Ref<UICollectionReusableView>& view) {
  view->removeFromSuperview();
  switch (std::get<0>(key)) {
    case UICollectionElementCategoryCell:
      cellPool_.enqueue(std::static_pointer_cast<UICollectionViewCell>(view));
      break;
    case UICollectionElementCategorySupplementaryView:
      supplementaryPools_[std::get<1>(key)].enqueue(view);
      break;
    default:
      decorationPool_.enqueue(view);
  }
}

UICollectionReusableView* UICollectionView::viewFor(const ElementKey& key) const {
  auto it = visible_.find(key);
  return it == visible_.end() ? nullptr : it->second.get();
}

// Brings the views in line with the layout for the current bounds, in two passes: first retire
// what is no longer wanted, then place the rest. Retiring first lets a cell that just scrolled out
// serve an item scrolling in during the same call.
void UICollectionView::tile() {
  if (needsReload_ || !layout_) return;
  // Scrolling a layout that asks for it prepares again before placing.
  if (!layout_->isValid()) prepare();
  // Delegate and data source calls below may release the last outside reference to this view; this
  // one keeps it alive until the end.
  Ref<UICollectionView> keep = selfAs<UICollectionView>();
  std::vector<Ref<UICollectionViewLayoutAttributes>> wanted = layout_->layoutAttributesForElementsInRect(bounds());
  std::map<ElementKey, Ref<UICollectionViewLayoutAttributes>> byKey;
  for (const auto& a : wanted) {
    if (!a) continue;
    bool isCell = a->representedElementCategory() == UICollectionElementCategoryCell;
    // A layout may still describe items that the last count no longer has; asking the data source
    // for them would be out of range.
    if (isCell && !isValid(a->indexPath())) continue;
    if (a->representedElementCategory() == UICollectionElementCategorySupplementaryView &&
        (a->indexPath().section < 0 || a->indexPath().section >= numberOfSections()))
      continue;
    // Keyed by category, kind and path, so of two attributes for the same element the later one
    // wins and one view is made.
    byKey[{a->representedElementCategory(), a->representedElementKind(), a->indexPath()}] = a;
  }
  UICollectionViewDelegate* d = delegate();
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (byKey.count(it->first)) {
      ++it;
      continue;
    }
    // Key and view are copied before the erase destroys the map entry, as both are needed
    // afterwards.
    ElementKey key = it->first;
    Ref<UICollectionReusableView> view = it->second;
    it = visible_.erase(it);
    recycle(key, view);
    if (d && std::get<0>(key) == UICollectionElementCategoryCell)
      d->didEndDisplayingCell(*this, static_cast<UICollectionViewCell&>(*view), std::get<2>(key));
  }
  UICollectionViewDataSource* source = dataSource();
  for (const auto& [key, attributes] : byKey) {
    // The view gets its own copy, so it does not share an object with the layout.
    Ref<UICollectionViewLayoutAttributes> own = attributes->copy();
    // An element already on show is only moved; the data source is not asked again. New content
    // for it needs a reload.
    if (UICollectionReusableView* view = viewFor(key)) {
      view->applyLayoutAttributes(*own);
      continue;
    }
    Ref<UICollectionReusableView> view;
    if (std::get<0>(key) == UICollectionElementCategoryCell) {
      if (!source) continue;
      Ref<UICollectionViewCell> cell = source->cellForItemAtIndexPath(*this, std::get<2>(key));
      if (!cell) continue;
      // A pooled cell may carry the selected state of its former item, so it is set both ways from
      // selected_.
      cell->setSelected(selected_.count(std::get<2>(key)) > 0);
      view = cell;
    } else if (std::get<0>(key) == UICollectionElementCategorySupplementaryView) {
      if (!source) continue;
      view = source->viewForSupplementaryElementOfKind(*this, std::get<1>(key), std::get<2>(key));
      if (!view) continue;
    } else {
      const std::string& kind = std::get<1>(key);
      // Decoration factories belong to the layout and are copied into the pool when a kind is
      // first needed. A kind without a factory is skipped.
      if (!decorationPool_.isRegistered(kind)) {
        auto factories = layout_->decorationFactories();
        if (auto f = factories.find(kind); f != factories.end()) decorationPool_.registerFactory(kind, f->second);
      }
      view = decorationPool_.dequeue(kind);
      if (!view) continue;
    }
    view->applyLayoutAttributes(*own);
    addSubview(view);
    view->layoutIfNeeded();
    // Recorded before the delegate is told, so that cellForItemAtIndexPath() already finds the
    // cell inside willDisplayCell.
    visible_[key] = view;
    if (d && std::get<0>(key) == UICollectionElementCategoryCell)
      d->willDisplayCell(*this, static_cast<UICollectionViewCell&>(*view), std::get<2>(key));
  }
}

UICollectionViewCell* UICollectionView::cellForItemAtIndexPath(NSIndexPath p) const {
  return static_cast<UICollectionViewCell*>(viewFor({UICollectionElementCategoryCell, "", p}));
}

// The order is that of the map's keys, not the order in which cells came into view.
std::vector<Ref<UICollectionViewCell>> UICollectionView::visibleCells() const {
  std::vector<Ref<UICollectionViewCell>> out;
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == UICollectionElementCategoryCell) out.push_back(std::static_pointer_cast<UICollectionViewCell>(view));
  return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const {
  std::vector<NSIndexPath> out;
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == UICollectionElementCategoryCell) out.push_back(std::get<2>(key));
  return out;
}

std::vector<Ref<UICollectionReusableView>> UICollectionView::visibleDecorationViews() const {
  std::vector<Ref<UICollectionReusableView>> out;
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == UICollectionElementCategoryDecorationView) out.push_back(view);
  return out;
}

UICollectionReusableView* UICollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                            NSIndexPath indexPath) const {
  return viewFor({UICollectionElementCategorySupplementaryView, kind, indexPath});
}

std::vector<Ref<UICollectionReusableView>> UICollectionView::visibleSupplementaryViewsOfKind(const std::string& kind) const {
  std::vector<Ref<UICollectionReusableView>> out;
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == UICollectionElementCategorySupplementaryView && std::get<1>(key) == kind) out.push_back(view);
  return out;
}

// Asks the layout rather than the views, so an item can be found before it has a cell. An
// unprepared layout gives no result.
std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) const {
  if (!layout_ || !layout_->isValid()) return std::nullopt;
  std::optional<NSIndexPath> found;
  int64_t z = INT64_MIN;
  for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1))) {
    if (!a || a->representedElementCategory() != UICollectionElementCategoryCell || a->isHidden()) continue;
    // The 1 by 1 query can bring in neighbours: at x 99.5 it reaches 100.5 and touches an item
    // starting at 100, which this test drops.
    if (!CGRectContainsPoint(a->frame(), point) || !isValid(a->indexPath())) continue;
    // Later elements of the same z index lie on top.
    if (a->zIndex() >= z) {
      z = a->zIndex();
      found = a->indexPath();
    }
  }
  return found;
}

// Compares by identity among the visible cells, so a pooled or fading cell has no index path.
std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) const {
  for (const auto& [key, view] : visible_)
    if (view.get() == cell && std::get<0>(key) == UICollectionElementCategoryCell) return std::get<2>(key);
  return std::nullopt;
}

Ref<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(NSIndexPath p) const {
  return layout_ && layout_->isValid() ? layout_->layoutAttributesForItemAtIndexPath(p) : nullptr;
}

// Does nothing while the layout is unprepared, because no attributes are available then.
void UICollectionView::scrollToItemAtIndexPath(NSIndexPath p, bool animated) {
  if (auto a = layoutAttributesForItemAtIndexPath(p)) scrollRectToVisible(a->frame(), animated);
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
  // Deleted cells leave visible_ here so that the reload at the end does not recycle them while
  // they fade. Paths without a visible cell have nothing to fade.
  std::vector<Ref<UICollectionReusableView>> fading;
  for (const auto& p : paths) {
    auto it = visible_.find({UICollectionElementCategoryCell, "", p});
    if (it == visible_.end()) continue;
    fading.push_back(it->second);
    visible_.erase(it);
  }
  for (const auto& p : paths) selected_.erase(p);
  // Surviving cells are placed again by the reload; the deleted ones fade where they were.
  Weak<UICollectionView> weak = weakSelfAs<UICollectionView>();
  // The completion can run after this function has returned, so it holds its own copy of the
  // cells. Its weak reference keeps a running fade from extending the collection view's life; if
  // the view is gone, the cells are just removed.
  UIView::animateWithDuration(
      kDeleteFadeDuration, [&] { for (const auto& v : fading) v->setAlpha(0); },
      [weak, fading](bool) {
        auto self = weak.lock();
        for (const auto& v : fading) {
          if (self) {
            // For a cell, recycle() reads only the category, so the path can stay blank.
            self->recycle({UICollectionElementCategoryCell, "", {}}, v);
          } else {
            v->removeFromSuperview();
          }
        }
      });
  reloadData();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>&) { reloadData(); }

// Drops the visible cells so that tile() must ask the data source for them again. Items off screen
// need nothing, as they get a cell when scrolled in. Nothing is counted again, so the number of
// items must be unchanged.
void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
  for (const auto& p : paths) {
    auto it = visible_.find({UICollectionElementCategoryCell, "", p});
    if (it == visible_.end()) continue;
    ElementKey key = it->first;
    Ref<UICollectionReusableView> view = it->second;
    visible_.erase(it);
    recycle(key, view);
  }
  tile();
}

// Insertions and deletions inside the block reload as they are called, so the data source must
// match each of them at that moment. The completion is posted to the main run loop, runs after
// this call returns, and receives true.
void UICollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  if (updates) updates();
  if (completion) RunLoop::main()->performBlock([completion] { completion(true); });
}

// Selecting from code does not notify the delegate; touchesEnded() does that itself. An item off
// screen can be selected too, and tile() marks its cell once it appears.
void UICollectionView::selectItemAtIndexPath(NSIndexPath p, bool) {
  if (!isValid(p) || !allowsSelection_) return;
  if (!allowsMultipleSelection_)
    for (const auto& other : std::set<NSIndexPath>(selected_))
      if (other != p) deselectItemAtIndexPath(other, false);
  selected_.insert(p);
  if (UICollectionViewCell* cell = cellForItemAtIndexPath(p)) cell->setSelected(true);
}

void UICollectionView::deselectItemAtIndexPath(NSIndexPath p, bool) {
  selected_.erase(p);
  if (UICollectionViewCell* cell = cellForItemAtIndexPath(p)) cell->setSelected(false);
}

// Remembers the item under a single finger for touchesEnded() or touchesCancelled(). A touch while
// the view is decelerating, or one the delegate refuses, leaves no item, so lifting the finger
// selects nothing.
void UICollectionView::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  touchedItem_.reset();
  if (touches.size() != 1 || !allowsSelection_ || isDecelerating()) return;
  auto item = indexPathForItemAtPoint(touches.front()->locationInView(this));
  UICollectionViewDelegate* d = delegate();
  if (!item || (d && !d->shouldHighlightItemAtIndexPath(*this, *item))) return;
  touchedItem_ = item;
  if (UICollectionViewCell* cell = cellForItemAtIndexPath(*item)) cell->setHighlighted(true);
  if (d) d->didHighlightItemAtIndexPath(*this, *item);
}

void UICollectionView::touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) {
  if (!touchedItem_) return;
  NSIndexPath item = *touchedItem_;
  touchedItem_.reset();
  if (UICollectionViewCell* cell = cellForItemAtIndexPath(item)) cell->setHighlighted(false);
  // A reload during the touch may have removed the item; the highlight is cleared before this
  // check in either case.
  if (!isValid(item)) return;
  Ref<UICollectionView> keep = selfAs<UICollectionView>();
  UICollectionViewDelegate* d = delegate();
  // A tap on a selected item toggles it off only in multiple selection. In single selection it
  // goes on below and is reported as selected again.
  if (selected_.count(item) && allowsMultipleSelection_) {
    if (d && !d->shouldDeselectItemAtIndexPath(*this, item)) return;
    deselectItemAtIndexPath(item, false);
    if (d) d->didDeselectItemAtIndexPath(*this, item);
    return;
  }
  if (d && !d->shouldSelectItemAtIndexPath(*this, item)) return;
  // Collected before selecting, which empties them out of selected_. With item 1 selected and item
  // 4 tapped, the selection becomes item 4 first, then the delegate hears that 1 was deselected
  // and 4 selected.
  std::vector<NSIndexPath> dropped;
  if (!allowsMultipleSelection_)
    for (const auto& p : selected_)
      if (p != item) dropped.push_back(p);
  selectItemAtIndexPath(item, false);
  for (const auto& p : dropped)
    if (d) d->didDeselectItemAtIndexPath(*this, p);
  if (d) d->didSelectItemAtIndexPath(*this, item);
}

// Removes the highlight and forgets the item, leaving the selection as it was.
void UICollectionView::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  if (touchedItem_)
    if (UICollectionViewCell* cell = cellForItemAtIndexPath(*touchedItem_)) cell->setHighlighted(false);
  touchedItem_.reset();
}
