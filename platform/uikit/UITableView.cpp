#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIControl.h"

// --- UITableViewRowAction ---

Ref<UITableViewRowAction> UITableViewRowAction::rowActionWithStyle(UITableViewRowActionStyle style, std::string title,
                                                                   Handler handler) {
  auto action = std::make_shared<UITableViewRowAction>();
  action->style_ = style;
  action->title_ = std::move(title);
  action->handler_ = std::move(handler);
  return action;
}

Ref<UIColor> UITableViewRowAction::backgroundColor() const {
  if (backgroundColor_) return backgroundColor_;
  return style_ == UITableViewRowActionStyleNormal ? UIColor::colorWithWhite(0.78, 1)
                                                   : UIColor::colorWithRed(1, 0.23, 0.19, 1);
}

double UITableViewDelegate::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath) { return tableView.rowHeight(); }

// --- UITableView ---

Ref<UITableView> UITableView::create(CGRect frame, UITableViewStyle style) {
  return std::make_shared<UITableView>(frame, style);
}

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  rowSwipe_ = std::make_shared<UIPanGestureRecognizer>();
  rowSwipe_->addTarget("handleRowSwipe", [this](UIGestureRecognizer&) { handleRowSwipe(); });
}

UITableView::~UITableView() { rowSwipe_->removeTarget(nullptr, ""); }

void UITableView::willMoveToWindow(UIWindow* newWindow) {
  UIScrollView::willMoveToWindow(newWindow);
  if (newWindow && !rowSwipe_->view()) addGestureRecognizer(rowSwipe_);
}

void UITableView::setDataSource(const Ref<UITableViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setDelegate(const Ref<UITableViewDelegate>& delegate) {
  tableDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setRowHeight(double height) {
  rowHeight_ = std::isfinite(height) ? std::max(0.0, height) : 44;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::registerClass(std::function<Ref<UITableViewCell>()> factory, const std::string& identifier) {
  pool_.registerFactory(identifier, std::move(factory));
}

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  return pool_.dequeue(identifier);
}

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath) {
  return pool_.dequeueRegistered(identifier, "UITableView");
}

// --- Geometry ---

int64_t UITableView::numberOfRowsInSection(int64_t section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  int64_t end = section + 1 < numberOfSections() ? sectionStarts_[section + 1] : int64_t(rowTops_.size()) - 1;
  return end - sectionStarts_[section];
}

bool UITableView::isValid(NSIndexPath path) const {
  return path.item >= 0 && path.item < numberOfRowsInSection(path.section);
}

int64_t UITableView::flatIndex(NSIndexPath path) const { return sectionStarts_[path.section] + path.item; }

NSIndexPath UITableView::pathForFlatIndex(int64_t index) const {
  auto it = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), index);
  // Empty sections share a start; the row belongs to the last of them.
  int64_t section = int64_t(it - sectionStarts_.begin()) - 1;
  return {section, index - sectionStarts_[section]};
}

void UITableView::rebuildGeometry() {
  sectionStarts_.clear();
  rowTops_.assign(1, 0);
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  if (source) {
    int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInTableView(*this));
    for (int64_t s = 0; s < sections; ++s) {
      sectionStarts_.push_back(int64_t(rowTops_.size()) - 1);
      int64_t rows = std::max<int64_t>(0, source->numberOfRowsInSection(*this, s));
      rowTops_.reserve(rowTops_.size() + rows);
      for (int64_t r = 0; r < rows; ++r) {
        double h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : rowHeight_;
        if (!std::isfinite(h) || h < 0) h = 0;
        rowTops_.push_back(rowTops_.back() + h);
      }
    }
  }
  setContentSize({bounds().size.width, rowTops_.back()});
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path) const {
  if (!isValid(path)) return CGRectZero;
  int64_t i = flatIndex(path);
  return CGRectMake(0, rowTops_[i], bounds().size.width, rowTops_[i + 1] - rowTops_[i]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
  if (rowTops_.size() < 2 || point.y < 0 || point.y >= rowTops_.back() || point.x < 0 || point.x >= bounds().size.width)
    return std::nullopt;
  auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y);
  return pathForFlatIndex(int64_t(it - rowTops_.begin()) - 1);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
  for (const auto& [index, c] : visible_)
    if (c.get() == cell) return pathForFlatIndex(index);
  return std::nullopt;
}

UITableViewCell* UITableView::cellForRowAtIndexPath(NSIndexPath path) const {
  if (!isValid(path)) return nullptr;
  auto it = visible_.find(flatIndex(path));
  return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<Ref<UITableViewCell>> UITableView::visibleCells() const {
  std::vector<Ref<UITableViewCell>> out;
  for (const auto& [index, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
  std::vector<NSIndexPath> out;
  for (const auto& [index, cell] : visible_) out.push_back(pathForFlatIndex(index));
  return out;
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath path, UITableViewScrollPosition position, bool animated) {
  if (!isValid(path)) return;
  CGRect row = rectForRowAtIndexPath(path);
  double height = bounds().size.height;
  double y = contentOffset().y;
  switch (position) {
    case UITableViewScrollPositionTop:
      y = row.origin.y;
      break;
    case UITableViewScrollPositionMiddle:
      y = CGRectGetMidY(row) - height / 2;
      break;
    case UITableViewScrollPositionBottom:
      y = CGRectGetMaxY(row) - height;
      break;
    default:
      scrollRectToVisible(row, animated);
      return;
  }
  CGPoint min = minimumContentOffset(), max = maximumContentOffset();
  setContentOffset({contentOffset().x, std::clamp(y, min.y, max.y)}, animated);
}

// --- Tiling ---

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (needsReload_) {
    reloadData();
    return;
  }
  if (contentSize().width != bounds().size.width) setContentSize({bounds().size.width, contentSize().height});
  tile();
}

void UITableView::reloadData() {
  needsReload_ = false;
  hideRowActions(false);
  std::map<int64_t, Ref<UITableViewCell>> old;
  old.swap(visible_);
  for (const auto& [index, cell] : old) recycle(index, cell);
  rebuildGeometry();
  std::erase_if(selected_, [&](const NSIndexPath& p) { return !isValid(p); });
  tile();
}

void UITableView::recycle(int64_t, const Ref<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  pool_.enqueue(cell);
}

void UITableView::placeCell(int64_t index, UITableViewCell& cell) {
  cell.setFrame(CGRectMake(0, rowTops_[index], bounds().size.width, rowTops_[index + 1] - rowTops_[index]));
}

void UITableView::tile() {
  if (needsReload_) return;
  int64_t rows = int64_t(rowTops_.size()) - 1;
  CGRect b = bounds();
  int64_t first = rows, last = -1;
  if (rows > 0 && b.size.height > 0) {
    double top = std::max(0.0, CGRectGetMinY(b)), bottom = CGRectGetMaxY(b);
    first = int64_t(std::upper_bound(rowTops_.begin(), rowTops_.end(), top) - rowTops_.begin()) - 1;
    last = int64_t(std::lower_bound(rowTops_.begin(), rowTops_.end(), bottom) - rowTops_.begin()) - 1;
    first = std::clamp<int64_t>(first, 0, rows);
    last = std::min(last, rows - 1);
  }
  // Off screen: back to the pool (the row showing actions stays).
  for (auto it = visible_.begin(); it != visible_.end();) {
    bool keep = it->first >= first && it->first <= last;
    if (actionsRow_ && it->first == flatIndex(*actionsRow_)) keep = true;
    if (keep) {
      ++it;
      continue;
    }
    Ref<UITableViewCell> cell = it->second;
    int64_t index = it->first;
    it = visible_.erase(it);
    recycle(index, cell);
    if (UITableViewDelegate* d = delegate()) d->didEndDisplayingCell(*this, *cell, pathForFlatIndex(index));
  }
  UITableViewDataSource* source = dataSource();
  if (!source) return;
  Ref<UITableView> keep = selfAs<UITableView>();
  for (int64_t i = first; i <= last; ++i) {
    if (auto it = visible_.find(i); it != visible_.end()) {
      placeCell(i, *it->second);
      continue;
    }
    NSIndexPath path = pathForFlatIndex(i);
    Ref<UITableViewCell> cell = source->cellForRowAtIndexPath(*this, path);
    if (!cell) continue;
    placeCell(i, *cell);
    cell->setSelected(selected_.count(path) > 0, false);
    insertSubviewAtIndex(cell, 0);
    cell->layoutIfNeeded();
    visible_[i] = cell;
    if (UITableViewDelegate* d = delegate()) d->willDisplayCell(*this, *cell, path);
  }
}

// --- Changes ---

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
  if (needsReload_) return reloadData();
  hideRowActions(false);
  std::vector<int64_t> gone;
  for (const auto& p : paths)
    if (isValid(p)) gone.push_back(flatIndex(p));
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // Old row numbers to new ones; the deleted rows' cells fade where they were.
  std::map<int64_t, Ref<UITableViewCell>> moved;
  std::vector<Ref<UITableViewCell>> fading;
  for (auto& [index, cell] : visible_) {
    auto below = std::lower_bound(gone.begin(), gone.end(), index);
    if (below != gone.end() && *below == index) {
      fading.push_back(cell);
    } else {
      moved[index - int64_t(below - gone.begin())] = cell;
    }
  }
  std::set<NSIndexPath> selected;
  for (const auto& p : selected_) {
    int64_t i = flatIndex(p);
    auto below = std::lower_bound(gone.begin(), gone.end(), i);
    if (below == gone.end() || *below != i) selected.insert(NSIndexPath{0, i - int64_t(below - gone.begin())});
  }
  visible_.swap(moved);
  rebuildGeometry();
  selected_.clear();
  for (const auto& p : selected)
    if (p.item < int64_t(rowTops_.size()) - 1) selected_.insert(pathForFlatIndex(p.item));
  double duration = animation == UITableViewRowAnimationNone ? 0 : kRowAnimationDuration;
  Weak<UITableView> weak = weakSelfAs<UITableView>();
  UIView::animateWithDuration(
      duration,
      [&] {
        for (const auto& cell : fading) cell->setAlpha(0);
        for (auto& [index, cell] : visible_) placeCell(index, *cell);
      },
      [weak, fading](bool) {
        auto self = weak.lock();
        for (const auto& cell : fading) {
          if (self) {
            self->recycle(0, cell);
          } else {
            cell->removeFromSuperview();
          }
        }
      });
  tile();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  if (needsReload_) return reloadData();
  hideRowActions(false);
  std::vector<NSIndexPath> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  // Shift the shown cells below each new row, in new numbering: row i of a
  // section after the insertions sits after every inserted row before it.
  std::map<int64_t, Ref<UITableViewCell>> old;
  old.swap(visible_);
  std::vector<NSIndexPath> oldPaths;
  for (const auto& [index, cell] : old) oldPaths.push_back(pathForFlatIndex(index));
  rebuildGeometry();
  size_t k = 0;
  for (auto& [index, cell] : old) {
    NSIndexPath p = oldPaths[k++];
    int64_t shift = 0;
    for (const auto& n : sorted)
      if (n.section == p.section && n.item <= p.item + shift) ++shift;
    NSIndexPath moved{p.section, p.item + shift};
    if (isValid(moved)) {
      visible_[flatIndex(moved)] = cell;
    } else {
      recycle(index, cell);
    }
  }
  std::set<NSIndexPath> selected;
  for (auto p : selected_) {
    int64_t shift = 0;
    for (const auto& n : sorted)
      if (n.section == p.section && n.item <= p.item + shift) ++shift;
    selected.insert({p.section, p.item + shift});
  }
  selected_ = std::move(selected);
  for (auto& [index, cell] : visible_) placeCell(index, *cell);
  tile();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
  if (needsReload_) return reloadData();
  for (const auto& p : paths) {
    if (!isValid(p)) continue;
    auto it = visible_.find(flatIndex(p));
    if (it == visible_.end()) continue;
    Ref<UITableViewCell> cell = it->second;
    visible_.erase(it);
    recycle(0, cell);
  }
  tile();
}

// --- Selection ---

void UITableView::selectRowAtIndexPath(NSIndexPath path, bool animated, UITableViewScrollPosition position) {
  if (!isValid(path) || !allowsSelection_) return;
  if (!allowsMultipleSelection_) {
    for (const auto& p : std::set<NSIndexPath>(selected_))
      if (p != path) deselectRowAtIndexPath(p, animated);
  }
  selected_.insert(path);
  if (UITableViewCell* cell = cellForRowAtIndexPath(path)) cell->setSelected(true, animated);
  if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(path, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated) {
  selected_.erase(path);
  if (UITableViewCell* cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void UITableView::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  touchedRow_.reset();
  if (touches.size() != 1) return;
  if (actionsRow_) {
    // A touch anywhere but on an action closes the actions, and selects nothing.
    hideRowActions(true);
    return;
  }
  if (!allowsSelection_ || isDecelerating()) return;
  touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!touchedRow_) return;
  if (UITableViewCell* cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(true, false);
  if (UITableViewDelegate* d = delegate()) d->didHighlightRowAtIndexPath(*this, *touchedRow_);
}

void UITableView::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  if (!touchedRow_ || touches.empty()) return;
  NSIndexPath row = *touchedRow_;
  touchedRow_.reset();
  if (UITableViewCell* cell = cellForRowAtIndexPath(row)) cell->setHighlighted(false, false);
  if (!isValid(row)) return;
  Ref<UITableView> keep = selfAs<UITableView>();
  UITableViewDelegate* d = delegate();
  if (allowsMultipleSelection_ && selected_.count(row)) {
    deselectRowAtIndexPath(row, false);
    if (d) d->didDeselectRowAtIndexPath(*this, row);
    return;
  }
  std::vector<NSIndexPath> dropped;
  if (!allowsMultipleSelection_)
    for (const auto& p : selected_)
      if (p != row) dropped.push_back(p);
  selectRowAtIndexPath(row, false, UITableViewScrollPositionNone);
  for (const auto& p : dropped)
    if (d) d->didDeselectRowAtIndexPath(*this, p);
  if (d) d->didSelectRowAtIndexPath(*this, row);
}

void UITableView::touchesCancelled(const std::vector<Ref<UITouch>>&, UIEvent*) {
  if (touchedRow_)
    if (UITableViewCell* cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(false, false);
  touchedRow_.reset();
}

// --- Row actions ---

bool UITableView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (&recognizer != rowSwipe_.get() && &recognizer != panGestureRecognizer().get()) return true;
  auto* pan = static_cast<UIPanGestureRecognizer*>(&recognizer);
  CGPoint t = pan->translationInView(this);
  bool sideways = std::fabs(t.x) > std::fabs(t.y);
  if (&recognizer == panGestureRecognizer().get()) return !sideways || actionsRow_ || contentSize().width > bounds().size.width;
  if (!sideways || actionsRow_) return false;
  auto row = indexPathForRowAtPoint(pan->locationInView(this));
  if (!row) return false;
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  if (!source || !source->canEditRowAtIndexPath(*this, *row)) return false;
  return !d || d->editingStyleForRowAtIndexPath(*this, *row) != UITableViewCellEditingStyleNone;
}

void UITableView::handleRowSwipe() {
  if (rowSwipe_->state() != UIGestureRecognizerStateEnded) return;
  CGPoint t = rowSwipe_->translationInView(this);
  auto row = indexPathForRowAtPoint(rowSwipe_->locationInView(this));
  if (row && t.x < -kRowActionWidth / 2) showActionsForRowAtIndexPath(*row);
}

void UITableView::showActionsForRowAtIndexPath(NSIndexPath path) {
  hideRowActions(false);
  UITableViewCell* cell = cellForRowAtIndexPath(path);
  UITableViewDataSource* source = dataSource();
  if (!cell || !source || !source->canEditRowAtIndexPath(*this, path)) return;
  UITableViewDelegate* d = delegate();
  if (d && d->editingStyleForRowAtIndexPath(*this, path) == UITableViewCellEditingStyleNone) return;
  actions_ = d ? d->editActionsForRowAtIndexPath(*this, path) : std::vector<Ref<UITableViewRowAction>>{};
  if (actions_.empty()) {
    std::string title = d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path) : "Delete";
    Weak<UITableView> weak = weakSelfAs<UITableView>();
    actions_.push_back(UITableViewRowAction::rowActionWithStyle(
        UITableViewRowActionStyleDestructive, title, [weak](UITableViewRowAction&, NSIndexPath p) {
          auto self = weak.lock();
          if (!self) return;
          if (UITableViewDataSource* s = self->dataSource()) s->commitEditingStyle(*self, UITableViewCellEditingStyleDelete, p);
        }));
  }
  actionsRow_ = path;
  CGRect row = rectForRowAtIndexPath(path);
  double x = CGRectGetMaxX(row) - kRowActionWidth * double(actions_.size());
  cell->contentView()->setTransform(CGAffineTransformMakeTranslation(-kRowActionWidth * double(actions_.size()), 0));
  for (const auto& action : actions_) {
    auto button = UIControl::create(CGRectMake(x, row.origin.y, kRowActionWidth, row.size.height));
    button->setBackgroundColor(action->backgroundColor());
    Weak<UITableView> weak = weakSelfAs<UITableView>();
    Weak<UITableViewRowAction> weakAction = action;
    button->addTarget(selfAs<UITableView>(), "rowAction", UIControlEventTouchUpInside,
                      [weak, weakAction](UIResponder&, NSObject*, UIEvent*) {
                        auto self = weak.lock();
                        auto act = weakAction.lock();
                        if (!self || !act || !self->actionsRow_) return;
                        NSIndexPath p = *self->actionsRow_;
                        Ref<UITableViewRowAction> held = act;
                        self->hideRowActions(false);
                        if (held->handler()) held->handler()(*held, p);
                      });
    addSubview(button);
    actionButtons_.push_back(button);
    x += kRowActionWidth;
  }
}

void UITableView::hideRowActions(bool animated) {
  if (!actionsRow_) return;
  NSIndexPath row = *actionsRow_;
  actionsRow_.reset();
  for (const auto& b : actionButtons_) b->removeFromSuperview();
  actionButtons_.clear();
  actions_.clear();
  if (UITableViewCell* cell = cellForRowAtIndexPath(row)) {
    UIView::animateWithDuration(animated ? kRowAnimationDuration : 0,
                                [&] { cell->contentView()->setTransform(CGAffineTransformIdentity); });
  }
  tile();
}
