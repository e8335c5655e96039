/*
 * Lays rows and section headers and footers out as one tall column and keeps views just for the
 * part on screen. Setters that affect heights mark the table for a reload; the next layout pass
 * asks the data source and delegate for counts and heights and stores them in arrays indexed by a
 * flat row number that runs across the sections. Tiling reads those arrays to place cells, section
 * views, separators, editing controls and the title index, and returns cells that leave to a pool.
 * Inserting and deleting renumber the shown cells around a rebuild of the arrays.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"

namespace {

// The constructor registers the factory under this name and makeSectionView dequeues with it, so
// both must use the same string.
constexpr const char* kDefaultHeaderFooterIdentifier = "UITableViewHeaderFooterView";

}  // namespace

// --- UITableViewRowAction ---

Ref<UITableViewRowAction> UITableViewRowAction::rowActionWithStyle(UITableViewRowActionStyle style, std::string title,
                                                                   Handler handler) {
  auto action = std::make_shared<UITableViewRowAction>();
  action->style_ = style;
  action->title_ = std::move(title);
  action->handler_ = std::move(handler);
  return action;
}

// A colour set on the action wins. Without one the normal style is gray and any other style is
// red.
Ref<UIColor> UITableViewRowAction::backgroundColor() const {
  if (backgroundColor_) return backgroundColor_;
  return style_ == UITableViewRowActionStyleNormal ? UIColor::colorWithWhite(0.78, 1)
                                                   : UIColor::colorWithRed(1, 0.23, 0.19, 1);
}

// The delegate's default answers lead back to the table's own properties, so a delegate that
// overrides none of them gives the same heights as having no delegate.
double UITableViewDelegate::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath) { return tableView.rowHeight(); }

double UITableViewDelegate::estimatedHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath) {
  return tableView.estimatedRowHeight();
}

// Goes back through defaultHeightForSection, which asks for the section's title and view. An
// override of the height replaces that whole decision.
double UITableViewDelegate::heightForHeaderInSection(UITableView& tableView, int64_t section) {
  return tableView.defaultHeightForSection(section, false);
}

double UITableViewDelegate::heightForFooterInSection(UITableView& tableView, int64_t section) {
  return tableView.defaultHeightForSection(section, true);
}

// --- UITableView ---

Ref<UITableView> UITableView::create(CGRect frame, UITableViewStyle style) {
  return std::make_shared<UITableView>(frame, style);
}

// The swipe recognizer is made here but attached to the table in willMoveToWindow. Its handler
// captures the bare pointer, which is why the destructor has to remove the target.
UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  headerPool_.registerFactory(kDefaultHeaderFooterIdentifier,
                              [] { return UITableViewHeaderFooterView::create(kDefaultHeaderFooterIdentifier); });
  rowSwipe_ = std::make_shared<UIPanGestureRecognizer>();
  rowSwipe_->addTarget("handleRowSwipe", [this](UIGestureRecognizer&) { handleRowSwipe(); });
}

// Someone else may still hold the recognizer when the table goes away; without this its handler
// would call into a destroyed table.
UITableView::~UITableView() { rowSwipe_->removeTarget(nullptr, ""); }

void UITableView::willMoveToWindow(UIWindow* newWindow) {
  UIScrollView::willMoveToWindow(newWindow);
  // Entering a window again finds the recognizer already attached, and the check on its view keeps
  // it from being added twice.
  if (newWindow && !rowSwipe_->view()) addGestureRecognizer(rowSwipe_);
}

void UITableView::setDataSource(const Ref<UITableViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  // Nothing is asked of the source yet. The flag makes the next layout pass reload, so several
  // setters called in a row cost one reload.
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setDelegate(const Ref<UITableViewDelegate>& delegate) {
  // The delegate is kept twice: here with its table type for rows and sections, and in the base
  // class for scrolling.
  tableDelegate_ = delegate;
  UIScrollView::setDelegate(delegate);
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setRowHeight(double height) {
  // The automatic value is tested first so that the clamping cannot alter it. Otherwise a negative
  // height becomes 0, and NaN or infinity becomes 44.
  rowHeight_ = height == UITableViewAutomaticDimension ? height : std::isfinite(height) ? std::max(0.0, height) : 44;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setEstimatedRowHeight(double height) {
  requireMainThread("UITableView::setEstimatedRowHeight");
  // An estimate of 0 turns guessing off: rebuildGeometry then measures automatic rows at once
  // instead of when they come on screen.
  estimatedRowHeight_ = std::isfinite(height) ? std::max(0.0, height) : 0;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(double height) {
  requireMainThread("UITableView::setSectionHeaderHeight");
  sectionHeaderHeight_ = std::isfinite(height) ? std::max(0.0, height) : 28;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setSectionFooterHeight(double height) {
  requireMainThread("UITableView::setSectionFooterHeight");
  sectionFooterHeight_ = std::isfinite(height) ? std::max(0.0, height) : 28;
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setTableHeaderView(Ref<UIView> view) {
  requireMainThread("UITableView::setTableHeaderView");
  // The old view has to leave the hierarchy before its reference is replaced. Of the new view's
  // frame, placeTops keeps the height and overrides the origin and width, so the caller decides
  // the height beforehand.
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setTableFooterView(Ref<UIView> view) {
  requireMainThread("UITableView::setTableFooterView");
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
  requireMainThread("UITableView::setSeparatorStyle");
  separatorStyle_ = style;
  // Separators are drawn inside the rows and take no height, so tiling again is enough and no
  // reload is needed.
  tile();
}

void UITableView::setSeparatorColor(Ref<UIColor> color) {
  requireMainThread("UITableView::setSeparatorColor");
  noteAppearancePropertySet("separatorColor");
  separatorColor_ = std::move(color);
  // Existing lines are recoloured in place; lines added later take the colour when tileSeparators
  // makes them.
  for (const Ref<CALayer>& line : separators_) line->setBackgroundColor(separatorColor()->CGColor());
}

Ref<UIColor> UITableView::separatorColor() const {
  static Ref<UIColor> gray = UIColor::colorWithRed(0.78, 0.78, 0.8, 1);
  return separatorColor_ ? separatorColor_ : gray;
}

void UITableView::setSeparatorInset(UIEdgeInsets inset) {
  requireMainThread("UITableView::setSeparatorInset");
  separatorInset_ = inset;
  tile();
}

Ref<UIColor> UITableView::sectionIndexColor() const { return sectionIndexColor_ ? sectionIndexColor_ : tintColor(); }

void UITableView::setSectionIndexColor(Ref<UIColor> color) {
  requireMainThread("UITableView::setSectionIndexColor");
  noteAppearancePropertySet("sectionIndexColor");
  sectionIndexColor_ = std::move(color);
  if (indexView_) indexView_->setNeedsDisplay();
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
  // A section's rows are the distance from its start to the next section's start, and the last
  // section runs to the row count, which is one less than the size of rowTops_. With starts {0, 3,
  // 3} and 5 rows the counts are 3, 0 and 2. The tops must have been placed for this to hold.
  if (section < 0 || section >= numberOfSections()) return 0;
  int64_t end = section + 1 < numberOfSections() ? sectionStarts_[section + 1] : int64_t(rowTops_.size()) - 1;
  return end - sectionStarts_[section];
}

bool UITableView::isValid(NSIndexPath path) const {
  return path.item >= 0 && path.item < numberOfRowsInSection(path.section);
}

// There is no range check, so the section must exist; callers test isValid first or use a path
// that came from the current geometry. With starts {0, 3, 3}, path {2, 1} is flat row 4.
int64_t UITableView::flatIndex(NSIndexPath path) const { return sectionStarts_[path.section] + path.item; }

NSIndexPath UITableView::pathForFlatIndex(int64_t index) const {
  // Finds the first section starting after the row and steps back one. With starts {0, 3, 3}, flat
  // row 3 gives section 2, item 0, and row 2 gives section 0, item 2.
  auto it = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), index);
  // Empty sections share a start; the row belongs to the last of them.
  int64_t section = int64_t(it - sectionStarts_.begin()) - 1;
  return {section, index - sectionStarts_[section]};
}

// The height for a section when nobody states one. The title is asked for first and the delegate's
// view just when there is no title; having either earns the standard height. With neither, a plain
// section takes no room and a grouped one keeps a gap.
double UITableView::defaultHeightForSection(int64_t section, bool footer) {
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  bool titled = source && !(footer ? source->titleForFooterInSection(*this, section)
                                   : source->titleForHeaderInSection(*this, section)).empty();
  if (!titled && d) titled = bool(footer ? d->viewForFooterInSection(*this, section) : d->viewForHeaderInSection(*this, section));
  if (titled) return footer ? sectionFooterHeight_ : sectionHeaderHeight_;
  return style_ == UITableViewStyleGrouped ? kGroupedSectionGap : 0;
}

double UITableView::headerHeight(int64_t section, bool footer) {
  UITableViewDelegate* d = delegate();
  // With a delegate the question goes to it even when it has no opinion, since its default
  // implementation ends up in defaultHeightForSection too.
  double h = d ? (footer ? d->heightForFooterInSection(*this, section) : d->heightForHeaderInSection(*this, section))
               : defaultHeightForSection(section, footer);
  if (h == UITableViewAutomaticDimension) {
    // An automatic height needs a real view to measure. The width is required and the height is
    // left to give way, so the content decides how tall the view gets at the table's width.
    Ref<UIView> view = makeSectionView(section, footer);
    h = view ? view->systemLayoutSizeFittingSize({bounds().size.width, 0}, UILayoutPriorityRequired,
                                                 UILayoutPriorityFittingSizeLevel).height
             : 0;
  }
  // Negative, NaN and infinite heights become 0, and tileSections makes no view for a height of 0.
  return std::isfinite(h) && h > 0 ? h : 0;
}

// Finds a row's own height at the table's width. Tiling passes the cell it is about to show, so no
// second one is made; with nullptr a cell is requested from the data source for the measurement
// alone. Returns 0 when there is no cell to measure.
double UITableView::measureRow(NSIndexPath path, UITableViewCell* shown) {
  UITableViewDataSource* source = dataSource();
  Ref<UITableViewCell> made;
  UITableViewCell* cell = shown;
  if (!cell) {
    if (!source) return 0;
    made = source->cellForRowAtIndexPath(*this, path);
    cell = made.get();
    if (!cell) return 0;
  }
  double width = bounds().size.width;
  // The width has to be set and laid out before measuring, because wrapped text is taller in a
  // narrow cell than in a wide one.
  cell->setFrame({cell->frame().origin, {width, cell->bounds().size.height}});
  cell->layoutIfNeeded();
  double h = cell->contentView()->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired,
                                                              UILayoutPriorityFittingSizeLevel).height;
  // Written as a negation so that NaN also lands here. A cell whose constraints yield no height is
  // asked for its fitting size instead, with a height limit large enough not to matter.
  if (!(h > 0)) h = cell->sizeThatFits({width, 1e6}).height;
  // A cell made only to be measured goes straight back to the pool.
  if (made) pool_.enqueue(made);
  return std::isfinite(h) && h > 0 ? h : 0;
}

// Asks for every count and height afresh and replaces the stored ones. It leaves visible_ and
// selected_ alone, so a caller whose rows have changed must empty or renumber those itself, and
// must turn old flat numbers into paths before calling.
void UITableView::rebuildGeometry() {
  sectionStarts_.clear();
  rowHeights_.clear();
  estimated_.clear();
  sections_.clear();
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  if (source) {
    int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInTableView(*this));
    sections_.resize(size_t(sections));
    for (int64_t s = 0; s < sections; ++s) {
      // Recorded before the section's rows are added, so it is the flat number of its first row.
      // An empty section gets the same start as the one after it.
      sectionStarts_.push_back(int64_t(rowHeights_.size()));
      sections_[size_t(s)].headerHeight = headerHeight(s, false);
      int64_t rows = std::max<int64_t>(0, source->numberOfRowsInSection(*this, s));
      rowHeights_.reserve(rowHeights_.size() + size_t(rows));
      for (int64_t r = 0; r < rows; ++r) {
        double h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : rowHeight_;
        bool guessed = false;
        // An automatic row takes a positive estimate as its height for now and is marked, so
        // tileRows measures it when it comes on screen. Without a usable estimate it is measured
        // here, which makes a cell for every such row and is slow in long tables.
        if (h == UITableViewAutomaticDimension) {
          double estimate = d ? d->estimatedHeightForRowAtIndexPath(*this, {s, r}) : estimatedRowHeight_;
          guessed = std::isfinite(estimate) && estimate > 0;
          h = guessed ? estimate : measureRow({s, r}, nullptr);
        }
        // Tops must not decrease from row to row, because the binary searches for visible and
        // touched rows depend on it. A negative or NaN height would break that.
        if (!std::isfinite(h) || h < 0) h = 0;
        rowHeights_.push_back(h);
        // Kept in step with rowHeights_, one entry per row.
        estimated_.push_back(guessed);
      }
      sections_[size_t(s)].footerHeight = headerHeight(s, true);
    }
  }
  placeTops();
}

// Tops of rows and sections from the heights, with the table's header and footer views.
void UITableView::placeTops() {
  double width = bounds().size.width;
  double y = 0;
  if (tableHeaderView_) {
    double h = tableHeaderView_->frame().size.height;
    tableHeaderView_->setFrame({{0, 0}, {width, h}});
    y += h;
  }
  // One slot more than there are rows. With a 50 high header view, a 28 high section header and
  // two rows of 44, the row tops are 78 and 122, and the spare slot gets 166.
  rowTops_.resize(rowHeights_.size() + 1);
  int64_t sections = int64_t(sections_.size());
  for (int64_t s = 0; s < sections; ++s) {
    SectionGeometry& g = sections_[size_t(s)];
    g.headerTop = y;
    y += g.headerHeight;
    int64_t begin = sectionStarts_[size_t(s)];
    int64_t end = s + 1 < sections ? sectionStarts_[size_t(s + 1)] : int64_t(rowHeights_.size());
    for (int64_t i = begin; i < end; ++i) {
      rowTops_[size_t(i)] = y;
      y += rowHeights_[size_t(i)];
    }
    g.footerTop = y;
    y += g.footerHeight;
  }
  // The spare slot holds the bottom edge of the last row, without the section footer below it.
  // With no rows it holds the end of the last section.
  rowTops_.back() = rowHeights_.empty() ? y : rowTops_[rowHeights_.size() - 1] + rowHeights_.back();
  if (tableFooterView_) {
    double h = tableFooterView_->frame().size.height;
    tableFooterView_->setFrame({{0, y}, {width, h}});
    y += h;
  }
  // The height includes the table's footer view, so scrolling can reach it.
  setContentSize({width, y});
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path) const {
  if (!isValid(path)) return CGRectZero;
  int64_t i = flatIndex(path);
  // This is where the row belongs according to the stored geometry, in content coordinates. A cell
  // in the middle of an animation may be elsewhere.
  return CGRectMake(0, rowTops_[i], bounds().size.width, rowHeights_[i]);
}

CGRect UITableView::rectForHeaderInSection(int64_t section) const {
  if (section < 0 || section >= int64_t(sections_.size())) return CGRectZero;
  const SectionGeometry& g = sections_[size_t(section)];
  // The header's resting place in its section. A plain header held at the top of the screen has a
  // different frame while it is held.
  return CGRectMake(0, g.headerTop, bounds().size.width, g.headerHeight);
}

CGRect UITableView::rectForFooterInSection(int64_t section) const {
  if (section < 0 || section >= int64_t(sections_.size())) return CGRectZero;
  const SectionGeometry& g = sections_[size_t(section)];
  return CGRectMake(0, g.footerTop, bounds().size.width, g.footerHeight);
}

CGRect UITableView::rectForSection(int64_t section) const {
  if (section < 0 || section >= int64_t(sections_.size())) return CGRectZero;
  const SectionGeometry& g = sections_[size_t(section)];
  // Runs from the top of the header to the bottom of the footer, so an index jump to this
  // rectangle shows the section's header first.
  return CGRectMake(0, g.headerTop, bounds().size.width, g.footerTop + g.footerHeight - g.headerTop);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
  if (rowHeights_.empty() || point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
  // The spare last slot of rowTops_ is left out of the search. The row before the first one
  // starting below the point is the candidate. With tops 78 and 122 and heights of 44, y 130 finds
  // row 1, while y 170 is past its bottom edge at 166 and finds nothing.
  auto tops = rowTops_.begin(), topsEnd = rowTops_.begin() + long(rowHeights_.size());
  auto it = std::upper_bound(tops, topsEnd, point.y);
  if (it == tops) return std::nullopt;
  int64_t i = int64_t(it - tops) - 1;
  // Between a section's last row and the next section's first lie the header and footer.
  if (point.y >= rowTops_[size_t(i)] + rowHeights_[size_t(i)]) return std::nullopt;
  return pathForFlatIndex(i);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
  // Searches the shown cells, so a cell that has gone back to the pool has no path.
  for (const auto& [index, c] : visible_)
    if (c.get() == cell) return pathForFlatIndex(index);
  return std::nullopt;
}

UITableViewCell* UITableView::cellForRowAtIndexPath(NSIndexPath path) const {
  // A valid row that is off screen also gives nullptr and no cell is made for it. Callers in this
  // class take that as nothing to update on screen.
  if (!isValid(path)) return nullptr;
  auto it = visible_.find(flatIndex(path));
  return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<Ref<UITableViewCell>> UITableView::visibleCells() const {
  // The shown cells are kept in a map ordered by flat row number, so the result runs from top to
  // bottom.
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
  // For a row from 440 to 484 in a table 400 high, top gives an offset of 440, middle 462 - 200 =
  // 262 and bottom 484 - 400 = 84. Any other position scrolls just far enough to make the row
  // visible.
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
  // Rows near either end cannot reach the position asked for; clamping stops them at the limit of
  // normal scrolling.
  setContentOffset({contentOffset().x, std::clamp(y, min.y, max.y)}, animated);
}

// --- Tiling ---

void UITableView::layoutSubviews() {
  layOutListThroughHook([this] { layOutList(); });
}

void UITableView::layOutList() {
  UIScrollView::layoutSubviews();
  // A reload ends with tiling, so there is nothing left to do after it.
  if (needsReload_) {
    reloadData();
    return;
  }
  // After a resize the content's width follows here and tile() stretches the rows to it. The
  // stored row heights stay the same until a reload.
  if (contentSize().width != bounds().size.width) setContentSize({bounds().size.width, contentSize().height});
  tile();
}

void UITableView::reloadData() {
  // Cleared first, because tile() returns at once while it is set, and both this method and
  // hideRowActions rely on tile().
  needsReload_ = false;
  hideRowActions(false);
  std::map<int64_t, Ref<UITableViewCell>> old;
  // The cells leave the map and go to the pool before the data source is asked for anything, so
  // the same cells can be dequeued again for the new rows.
  old.swap(visible_);
  for (const auto& [index, cell] : old) recycle(index, cell);
  // The sections may hold other rows now: every header and footer is asked for again.
  for (auto* shown : {&headerViews_, &footerViews_}) {
    for (const auto& [section, view] : *shown) recycleSectionView(view);
    shown->clear();
  }
  rebuildGeometry();
  UITableViewDataSource* source = dataSource();
  indexTitles_ = source ? source->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
  // Selection is kept by path: a path that still exists stays selected even if it stands for other
  // content now, and paths beyond the new counts are dropped.
  std::erase_if(selected_, [&](const NSIndexPath& p) { return !isValid(p); });
  tile();
}

void UITableView::recycle(int64_t, const Ref<UITableViewCell>& cell) {
  // A cell has to leave the hierarchy before the pool can hand it out for another row.
  cell->removeFromSuperview();
  pool_.enqueue(cell);
}

void UITableView::placeCell(int64_t index, UITableViewCell& cell) {
  cell.setFrame(CGRectMake(0, rowTops_[index], bounds().size.width, rowHeights_[index]));
}

void UITableView::tile() {
  // While a reload is pending the stored geometry may not match the data source, so the work is
  // left to the next layout pass.
  if (needsReload_) return;
  // Measuring rows that come on screen moves the rows after them, which may
  // bring more rows on screen: a few rounds settle it.
  for (int round = 0; round < 16 && tileRows(); ++round) {
  }
  // The rest waits until the rows have settled, since measuring moves section tops and row tops.
  // The visible range is worked out again for the same reason. The index is placed last so that it
  // ends up in front of the section headers.
  CGRect b = bounds();
  tileSections(b);
  int64_t rows = int64_t(rowHeights_.size());
  int64_t first = rows, last = -1;
  visibleRowRange(first, last);
  tileSeparators(first, last);
  tileEditingControls(first, last);
  placeIndex();
}

// Gives the rows touching the visible bounds as an inclusive range. When there are none to show,
// first is the row count and last is -1, so a loop from first to last does not run.
void UITableView::visibleRowRange(int64_t& first, int64_t& last) const {
  int64_t rows = int64_t(rowHeights_.size());
  CGRect b = bounds();
  first = rows;
  last = -1;
  if (rows == 0 || b.size.height <= 0) return;
  double top = CGRectGetMinY(b), bottom = CGRectGetMaxY(b);
  // Finds the first row whose bottom edge lies below the top of the screen. With rows of 44
  // starting at 0 and bounds from 100 to 300, that is row 2, which covers 88 to 132.
  int64_t lo = 0, hi = rows;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (rowTops_[size_t(mid)] + rowHeights_[size_t(mid)] > top) hi = mid;
    else lo = mid + 1;
  }
  first = lo;
  // The first row starting at or below the bottom edge, less one. In the same example row 7 starts
  // at 308, so the last visible row is 6.
  last = int64_t(std::lower_bound(rowTops_.begin(), rowTops_.begin() + rows, bottom) - rowTops_.begin()) - 1;
}

// Sends rows that left the screen to the pool, then asks for cells for rows that came on. Returns
// true when measuring changed a height, which tells tile() to run another round because the
// visible range may be different now.
bool UITableView::tileRows() {
  int64_t first, last;
  visibleRowRange(first, last);
  // Off screen: back to the pool (the row showing actions stays).
  for (auto it = visible_.begin(); it != visible_.end();) {
    bool keep = it->first >= first && it->first <= last;
    // The buttons belong to this row's cell, whose content is slid aside, so it stays even when
    // scrolled out of view.
    if (actionsRow_ && it->first == flatIndex(*actionsRow_)) keep = true;
    if (keep) {
      ++it;
      continue;
    }
    Ref<UITableViewCell> cell = it->second;
    int64_t index = it->first;
    // The entry is erased before the pool and the delegate get the cell, so a lookup made from the
    // delegate no longer finds it. The local reference keeps the cell alive until then.
    it = visible_.erase(it);
    recycle(index, cell);
    if (UITableViewDelegate* d = delegate()) d->didEndDisplayingCell(*this, *cell, pathForFlatIndex(index));
  }
  UITableViewDataSource* source = dataSource();
  if (!source) return false;
  // The data source and delegate run inside the loop and could let go of the last outside
  // reference to the table; this one keeps it alive until the method returns.
  Ref<UITableView> keep = selfAs<UITableView>();
  bool moved = false;
  for (int64_t i = first; i <= last; ++i) {
    // A row already shown is just put back in its place; the data source is not asked for it
    // again.
    if (auto it = visible_.find(i); it != visible_.end()) {
      placeCell(i, *it->second);
      continue;
    }
    NSIndexPath path = pathForFlatIndex(i);
    Ref<UITableViewCell> cell = source->cellForRowAtIndexPath(*this, path);
    // The row stays blank, and since nothing is recorded for it, the next tiling asks again.
    if (!cell) continue;
    if (estimated_[size_t(i)]) {
      // Cleared before measuring, so a row is measured once per rebuild and the rounds in tile()
      // come to an end. A row estimated at 44 that measures 60 pushes everything below it down by
      // 16.
      estimated_[size_t(i)] = false;
      double h = measureRow(path, cell.get());
      if (h != rowHeights_[size_t(i)]) {
        rowHeights_[size_t(i)] = h;
        moved = true;
      }
    }
    placeCell(i, *cell);
    // The selection lives in the table, not in the cells. A reused cell may come from a row in the
    // other state, so it is set for this row before it is shown.
    cell->setSelected(selected_.count(path) > 0, false);
    // The back position keeps cells behind section headers, editing controls and the index.
    insertSubviewAtIndex(cell, 0);
    cell->layoutIfNeeded();
    // Recorded before the delegate is told, so cellForRowAtIndexPath already finds the cell from
    // inside the callback.
    visible_[i] = cell;
    if (UITableViewDelegate* d = delegate()) d->willDisplayCell(*this, *cell, path);
  }
  // The rows below move once for all the rows measured in this round.
  if (moved) {
    placeTops();
    for (auto& [index, cell] : visible_) placeCell(index, *cell);
  }
  return moved;
}

// --- Sections, separators, editing controls and the index ---

Ref<UIView> UITableView::makeSectionView(int64_t section, bool footer) {
  // The delegate's view comes first, then the data source's title in a pooled standard view.
  // Returns nullptr when there is neither. headerHeight also calls this, to measure an automatic
  // height.
  UITableViewDelegate* d = delegate();
  if (d) {
    if (Ref<UIView> view = footer ? d->viewForFooterInSection(*this, section) : d->viewForHeaderInSection(*this, section))
      return view;
  }
  UITableViewDataSource* source = dataSource();
  std::string title = !source ? std::string()
                      : footer ? source->titleForFooterInSection(*this, section)
                               : source->titleForHeaderInSection(*this, section);
  if (title.empty()) return nullptr;
  Ref<UITableViewHeaderFooterView> view = headerPool_.dequeue(kDefaultHeaderFooterIdentifier);
  if (!view) return nullptr;
  bool grouped = style_ == UITableViewStyleGrouped;
  // The character is taken as unsigned because toupper is undefined for negative values, which
  // bytes outside ASCII can be where char is signed.
  if (grouped && !footer) std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return std::toupper(c); });
  // A pooled view may still hold what it showed for another section, so its text and looks are set
  // again on every use.
  view->textLabel()->setText(title);
  view->textLabel()->setFont(grouped ? UIFont::systemFontOfSize(13) : UIFont::boldSystemFontOfSize(14));
  view->textLabel()->setTextColor(grouped ? UIColor::colorWithRed(0.43, 0.43, 0.45, 1) : UIColor::colorWithWhite(0.2, 1));
  view->setBackgroundColor(grouped ? UIColor::clearColor() : UIColor::colorWithRed(0.97, 0.97, 0.97, 1));
  return view;
}

void UITableView::tileSections(CGRect visible) {
  int64_t sections = int64_t(sections_.size());
  double top = CGRectGetMinY(visible), bottom = CGRectGetMaxY(visible);
  // Skips the sections that end above the screen. Section bottoms do not decrease down the table,
  // which the search needs. Unlike the row range, the section range excludes its last value.
  auto shownStart = std::partition_point(sections_.begin(), sections_.end(), [&](const SectionGeometry& g) {
    return g.footerTop + g.footerHeight <= top;
  });
  int64_t first = int64_t(shownStart - sections_.begin());
  int64_t last = first;
  while (last < sections && sections_[size_t(last)].headerTop < bottom) ++last;
  double width = bounds().size.width;
  // The first pass handles headers and the second footers, with the same steps on separate maps:
  // recycle what left the range, then make what is missing and place it.
  for (int footer = 0; footer < 2; ++footer) {
    auto& shown = footer ? footerViews_ : headerViews_;
    for (auto it = shown.begin(); it != shown.end();) {
      if (it->first >= first && it->first < last) {
        ++it;
        continue;
      }
      recycleSectionView(it->second);
      it = shown.erase(it);
    }
    for (int64_t s = first; s < last; ++s) {
      const SectionGeometry& g = sections_[size_t(s)];
      double height = footer ? g.footerHeight : g.headerHeight;
      // This is how a delegate hides a header or footer: no view is even asked for.
      if (height <= 0) continue;
      auto it = shown.find(s);
      if (it == shown.end()) {
        Ref<UIView> view = makeSectionView(s, footer);
        if (!view) continue;
        addSubview(view);
        it = shown.emplace(s, view).first;
      }
      // Take a plain header 28 high with its top at 500 in a section whose rows end at 900. With
      // the visible top at 600 and no inset it is held at 600. With the top at 890 it stops at 900
      // - 28 = 872, and the section's end pushes most of it off.
      double y = footer ? g.footerTop : g.headerTop;
      // In the plain style a header stays at the top until its section's end pushes it off.
      if (!footer && style_ == UITableViewStylePlain)
        y = std::min(std::max(y, top + contentInset().top), g.footerTop - height);
      it->second->setFrame({{0, std::max(y, footer ? g.footerTop : g.headerTop)}, {width, height}});
      // Rows have to pass beneath a header that is held at the top.
      bringSubviewToFront(it->second.get());
    }
  }
}

void UITableView::recycleSectionView(const Ref<UIView>& view) {
  view->removeFromSuperview();
  // Standard header and footer views are pooled for reuse. Any other kind of view from the
  // delegate is simply released once its map entry goes.
  if (auto reusable = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view)) headerPool_.enqueue(reusable);
}

UIView* UITableView::headerViewForSection(int64_t section) const {
  // Finds just the views currently tiled, so a section off screen gives nullptr.
  auto it = headerViews_.find(section);
  return it == headerViews_.end() ? nullptr : it->second.get();
}

UIView* UITableView::footerViewForSection(int64_t section) const {
  auto it = footerViews_.find(section);
  return it == footerViews_.end() ? nullptr : it->second.get();
}

void UITableView::registerHeaderFooterClass(std::function<Ref<UITableViewHeaderFooterView>()> factory,
                                            const std::string& identifier) {
  headerPool_.registerFactory(identifier, std::move(factory));
}

Ref<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier) {
  return headerPool_.dequeue(identifier);
}

void UITableView::tileSeparators(int64_t first, int64_t last) {
  separatorFrames_.clear();
  if (separatorStyle_ != UITableViewCellSeparatorStyleNone) {
    // One pixel in points: 0.5 at a scale of 2. A scale below 1 counts as 1, so the line is never
    // thicker than a point and the division is never by zero.
    double hairline = 1 / std::max(1.0, contentScaleFactor());
    double width = bounds().size.width;
    for (int64_t i = first; i <= last; ++i) {
      NSIndexPath path = pathForFlatIndex(i);
      // The last row of a section gets no line; with three rows there are two separators.
      if (path.item + 1 >= numberOfRowsInSection(path.section)) continue;
      double bottom = rowTops_[size_t(i)] + rowHeights_[size_t(i)];
      // The line lies along the inside of the row's bottom edge. Insets wider than the table give
      // a width of 0 instead of a negative one.
      separatorFrames_.push_back({{separatorInset_.left, bottom - hairline},
                                  {std::max(0.0, width - separatorInset_.left - separatorInset_.right), hairline}});
    }
  }
  // Line layers are added when there are too few and are not taken away again. The spare ones are
  // hidden below, so scrolling does not keep making and removing layers.
  while (separators_.size() < separatorFrames_.size()) {
    Ref<CALayer> line = CALayer::layer();
    line->setBackgroundColor(separatorColor()->CGColor());
    layer()->addSublayer(line);
    separators_.push_back(line);
  }
  for (size_t i = 0; i < separators_.size(); ++i) {
    bool used = i < separatorFrames_.size();
    separators_[i]->setHidden(!used);
    if (used) separators_[i]->setFrame(separatorFrames_[i]);
  }
}

std::vector<CGRect> UITableView::visibleSeparatorFrames() const { return separatorFrames_; }

namespace {

// The round button at a row's left in editing mode: a red minus or a green plus.
class UITableViewEditingControl : public UIControl {
 public:
  using UIControl::UIControl;
  // Set by tileEditingControls, which also asks for a redraw; assigning it alone does not change
  // what is on screen.
  UITableViewCellEditingStyle style = UITableViewCellEditingStyleDelete;

  void drawRect(CGRect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect b = bounds();
    // A circle 22 across, 10 from the left and centred in the row's height; in a row 44 high it
    // starts 11 from the top.
    CGRect circle = {{b.origin.x + 10, b.origin.y + (b.size.height - 22) / 2}, {22, 22}};
    bool insert = style == UITableViewCellEditingStyleInsert;
    context->setFillColor(insert ? CGColor{0.3, 0.85, 0.39, 1} : CGColor{1, 0.23, 0.19, 1});
    context->fillEllipseInRect(circle);
    context->setFillColor({1, 1, 1, 1});
    double cx = CGRectGetMidX(circle), cy = CGRectGetMidY(circle);
    // The horizontal bar alone is the minus. For inserting, a vertical bar through the same centre
    // turns it into a plus.
    context->fillRect({{cx - 6, cy - 1}, {12, 2}});
    if (insert) context->fillRect({{cx - 1, cy - 6}, {2, 12}});
  }
  std::string className() const override { return "UITableViewEditingControl"; }
};

// The column of index titles along the table's right edge.
class UITableViewIndex : public UIControl {
 public:
  using UIControl::UIControl;
  // The titles, colour and jump handler are filled in by the table's placeIndex. The titles are a
  // copy, compared there to tell whether the column must be redrawn.
  std::vector<std::string> titles;
  Ref<UIColor> color;
  std::function<void(int64_t)> jump;

  int64_t titleAt(double y) const {
    if (titles.empty()) return -1;
    // The titles are centred as a block. Ten titles in a height of 400 have lines of 14 and start
    // at 130, so a touch at y 160 gives floor(30 / 14) = 2, the third title. Touches above or
    // below the block count as the first or last title.
    double line = lineHeight(), start = (bounds().size.height - line * double(titles.size())) / 2;
    return std::clamp<int64_t>(int64_t(std::floor((y - start) / line)), 0, int64_t(titles.size()) - 1);
  }
  // Lines shrink when the titles would not fit: 40 titles in a height of 400 get 10 each. Counting
  // at least one title avoids dividing by zero.
  double lineHeight() const { return std::min(14.0, bounds().size.height / std::max<double>(1, double(titles.size()))); }

  bool beginTrackingWithTouch(UITouch& touch, UIEvent*) override {
    // The table jumps as soon as the finger lands and again as it moves, without waiting for it to
    // lift.
    follow(touch);
    return true;
  }
  bool continueTrackingWithTouch(UITouch& touch, UIEvent*) override {
    follow(touch);
    return true;
  }
  void follow(UITouch& touch) {
    int64_t k = titleAt(touch.locationInView(this).y);
    if (k >= 0 && jump) jump(k);
  }
  void drawRect(CGRect) override {
    // The same sums as in titleAt. They must change together, or a touch would pick a different
    // title from the one drawn under it.
    double line = lineHeight(), start = (bounds().size.height - line * double(titles.size())) / 2;
    for (size_t i = 0; i < titles.size(); ++i)
      uicontrol_drawing::drawCenteredText(titles[i], {{0, start + line * double(i)}, {bounds().size.width, line}},
                                          UIFont::boldSystemFontOfSize(11), color->CGColor());
  }
  std::string className() const override { return "UITableViewIndex"; }
};

}  // namespace

void UITableView::setEditing(bool editing, bool) {
  requireMainThread("UITableView::setEditing");
  if (editing == editing_) return;
  editing_ = editing;
  // Open actions are closed first, because tileEditingControls leaves the content of the row
  // showing actions where it is.
  hideRowActions(false);
  tile();
}

UIControl* UITableView::editingControlForRowAtIndexPath(NSIndexPath path) const {
  if (!isValid(path)) return nullptr;
  auto it = editingControls_.find(flatIndex(path));
  return it == editingControls_.end() ? nullptr : it->second.get();
}

// Controls that are still needed move from editingControls_ to a new map, and whatever remains in
// the old one is removed. Outside editing mode the first loop does not run, so this also clears
// the controls and slides the contents back when editing ends.
void UITableView::tileEditingControls(int64_t first, int64_t last) {
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  std::map<int64_t, Ref<UIControl>> kept;
  for (int64_t i = first; editing_ && source && i <= last; ++i) {
    NSIndexPath path = pathForFlatIndex(i);
    // The data source can rule a row out whatever the delegate says. An editable row without a
    // delegate offers deletion.
    UITableViewCellEditingStyle style = !source->canEditRowAtIndexPath(*this, path) ? UITableViewCellEditingStyleNone
                                        : d ? d->editingStyleForRowAtIndexPath(*this, path)
                                            : UITableViewCellEditingStyleDelete;
    if (style == UITableViewCellEditingStyleNone) continue;
    Ref<UIControl> control;
    if (auto it = editingControls_.find(i); it != editingControls_.end()) {
      control = it->second;
      editingControls_.erase(it);
    } else {
      auto made = std::make_shared<UITableViewEditingControl>();
      Weak<UITableView> weak = weakSelfAs<UITableView>();
      // Used for comparison alone. The tap handler looks the control up in the map and takes the
      // row from its key, so it gets the row the control stands for at the time of the tap.
      UIControl* identity = made.get();
      made->addTarget(selfAs<UITableView>(), "editingControl", UIControlEventTouchUpInside, [weak, identity](UIResponder&, NSObject*, UIEvent*) {
        Ref<UITableView> self = weak.lock();
        if (!self) return;
        for (const auto& [index, c] : self->editingControls_) {
          if (c.get() != identity) continue;
          NSIndexPath p = self->pathForFlatIndex(index);
          auto* shown = static_cast<UITableViewEditingControl*>(c.get());
          // Inserting is committed at once, while the minus first opens the row's actions, so
          // deleting takes a second tap.
          if (shown->style == UITableViewCellEditingStyleInsert) {
            if (UITableViewDataSource* s = self->dataSource()) s->commitEditingStyle(*self, UITableViewCellEditingStyleInsert, p);
          } else {
            self->showActionsForRowAtIndexPath(p);
          }
          // The callback may have changed editingControls_, so the loop must not go on over it.
          return;
        }
      });
      control = made;
      addSubview(control);
    }
    auto* shown = static_cast<UITableViewEditingControl*>(control.get());
    if (shown->style != style) {
      shown->style = style;
      shown->setNeedsDisplay();
    }
    control->setFrame({{0, rowTops_[size_t(i)]}, {kEditingControlWidth, rowHeights_[size_t(i)]}});
    kept[i] = control;
  }
  // Those left here belong to rows that scrolled away or can no longer be edited.
  for (const auto& [index, control] : editingControls_) control->removeFromSuperview();
  editingControls_.swap(kept);
  // The content slides right to make room for the control (the row showing actions keeps its slide).
  for (const auto& [index, cell] : visible_) {
    if (actionsRow_ && index == flatIndex(*actionsRow_)) continue;
    double shift = editingControls_.count(index) ? kEditingControlWidth : 0;
    cell->contentView()->setTransform(CGAffineTransformMakeTranslation(shift, 0));
  }
}

UIControl* UITableView::sectionIndexView() const { return indexView_.get(); }

void UITableView::placeIndex() {
  // Without titles the view is dropped altogether and made anew if titles come back.
  if (indexTitles_.empty()) {
    if (indexView_) indexView_->removeFromSuperview();
    indexView_ = nullptr;
    return;
  }
  if (!indexView_) {
    auto index = std::make_shared<UITableViewIndex>();
    index->setOpaque(false);
    Weak<UITableView> weak = weakSelfAs<UITableView>();
    // The index view belongs to the table and keeps this handler, so holding the table strongly
    // here would keep both alive for good.
    index->jump = [weak](int64_t k) {
      Ref<UITableView> self = weak.lock();
      if (!self || k >= int64_t(self->indexTitles_.size())) return;
      UITableViewDataSource* source = self->dataSource();
      // The data source decides which section a title leads to, so there may be fewer titles than
      // sections. Without a data source the title's number is taken as the section's.
      int64_t section = source ? source->sectionForSectionIndexTitle(*self, self->indexTitles_[size_t(k)], k) : k;
      if (section < 0 || section >= self->numberOfSections()) return;
      CGPoint min = self->minimumContentOffset(), max = self->maximumContentOffset();
      self->setContentOffset({self->contentOffset().x, std::clamp(self->rectForSection(section).origin.y, min.y, max.y)});
    };
    indexView_ = index;
    addSubview(indexView_);
  }
  auto* index = static_cast<UITableViewIndex*>(indexView_.get());
  // Tiling runs on every layout pass, so the column is redrawn just when its titles or colour have
  // changed.
  if (index->titles != indexTitles_ || index->color != sectionIndexColor()) {
    index->titles = indexTitles_;
    index->color = sectionIndexColor();
    index->setNeedsDisplay();
  }
  CGRect b = bounds();
  // Placed relative to the visible bounds and moved with them on each tiling, so it appears to
  // stand still while the rows scroll.
  indexView_->setFrame({{CGRectGetMaxX(b) - kSectionIndexWidth, b.origin.y}, {kSectionIndexWidth, b.size.height}});
  bringSubviewToFront(indexView_.get());
}

// --- Changes ---

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
  // The pending reload reads the new rows anyway, so there is nothing to animate from.
  if (needsReload_) return reloadData();
  hideRowActions(false);
  // The paths use the numbering from before the deletion, so they are converted while the old
  // geometry is still there. The data source must already be without these rows, because
  // rebuildGeometry below reads its new counts.
  std::vector<int64_t> gone;
  for (const auto& p : paths)
    if (isValid(p)) gone.push_back(flatIndex(p));
  std::sort(gone.begin(), gone.end());
  // A path given twice would otherwise count as two rows and shift the rest too far.
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // Old row numbers to new ones; the deleted rows' cells fade where they were.
  std::map<int64_t, Ref<UITableViewCell>> moved;
  std::vector<Ref<UITableViewCell>> fading;
  for (auto& [index, cell] : visible_) {
    // The number of deleted rows before this one is how far it moves up. With rows 1 and 4
    // deleted, row 3 becomes 2, row 6 becomes 4, and row 4 itself fades.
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
    // The section starts are about to change, so the new flat number is parked in the item of a
    // path in section 0. It becomes a real path again after the rebuild.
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
        // The rebuilt geometry already describes the final state; the animation moves the
        // remaining cells to it while the deleted ones fade.
        for (const auto& cell : fading) cell->setAlpha(0);
        for (auto& [index, cell] : visible_) placeCell(index, *cell);
      },
      [weak, fading](bool) {
        // The deleted cells go to the pool once the fade is over, so none of them is reused while
        // it is still fading. They are held here because visible_ no longer has them. If the table
        // is gone by then they are just removed.
        auto self = weak.lock();
        for (const auto& cell : fading) {
          if (self) {
            self->recycle(0, cell);
          } else {
            cell->removeFromSuperview();
          }
        }
      });
  // Rows that moved up into view from below the screen get their cells here.
  tile();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation) {
  if (needsReload_) return reloadData();
  hideRowActions(false);
  std::vector<NSIndexPath> sorted = paths;
  // The inserted paths use the numbering after the insertion. They must be in order for the shift
  // counts below and for the binary search in animateInsertion.
  std::sort(sorted.begin(), sorted.end());
  // The frames are noted before anything moves, so the animation can start from them.
  std::map<const UITableViewCell*, CGRect> before;
  for (const auto& [index, cell] : visible_) before[cell.get()] = cell->frame();
  // Shift the shown cells below each new row, in new numbering: row i of a
  // section after the insertions sits after every inserted row before it.
  std::map<int64_t, Ref<UITableViewCell>> old;
  old.swap(visible_);
  std::vector<NSIndexPath> oldPaths;
  // Flat numbers have to become paths before the rebuild, since the new section starts would place
  // them in the wrong rows.
  for (const auto& [index, cell] : old) oldPaths.push_back(pathForFlatIndex(index));
  rebuildGeometry();
  size_t k = 0;
  for (auto& [index, cell] : old) {
    NSIndexPath p = oldPaths[k++];
    // Counts the new rows that end up above this one, including those its own shift brings into
    // reach. With rows inserted at 1 and 3, old row 2 passes the first (1 <= 2) and then the
    // second (3 <= 3), and becomes row 4.
    int64_t shift = 0;
    for (const auto& n : sorted)
      if (n.section == p.section && n.item <= p.item + shift) ++shift;
    NSIndexPath moved{p.section, p.item + shift};
    // If the data source now reports fewer rows than expected, a cell may have no row left and
    // goes to the pool.
    if (isValid(moved)) {
      visible_[flatIndex(moved)] = cell;
    } else {
      recycle(index, cell);
    }
  }
  std::set<NSIndexPath> selected;
  for (auto p : selected_) {
    // Selected rows move by the same count as the cells, including those off screen, so the
    // selection stays on the same content.
    int64_t shift = 0;
    for (const auto& n : sorted)
      if (n.section == p.section && n.item <= p.item + shift) ++shift;
    selected.insert({p.section, p.item + shift});
  }
  selected_ = std::move(selected);
  for (auto& [index, cell] : visible_) placeCell(index, *cell);
  // Tiling comes before the animation because the new rows need cells to animate. It also recycles
  // the cells pushed off screen.
  tile();
  if (animation != UITableViewRowAnimationNone) animateInsertion(sorted, before, animation);
}

void UITableView::animateInsertion(const std::vector<NSIndexPath>& inserted,
                                   const std::map<const UITableViewCell*, CGRect>& before,
                                   UITableViewRowAnimation animation) {
  // The rows start where they were and the new ones off their places, then
  // everything moves to where the model already has it. A new row may have
  // been given a cell that showed another row a moment ago: it comes in as new.
  std::vector<UITableViewCell*> fadingIn;
  // The starting positions must take effect at once; animated, they would show as a movement of
  // their own.
  UIView::performWithoutAnimation([&] {
    for (auto& [index, cell] : visible_) {
      if (!std::binary_search(inserted.begin(), inserted.end(), pathForFlatIndex(index))) {
        // A row with no earlier frame came on screen during this change. It stays at its final
        // place.
        if (auto was = before.find(cell.get()); was != before.end()) cell->setFrame(was->second);
        continue;
      }
      CGRect from = cell->frame();
      // Sideways rows slide in whole; the others fade in, from above or below if asked.
      if (animation == UITableViewRowAnimationRight) {
        from.origin.x += from.size.width;
      } else if (animation == UITableViewRowAnimationLeft) {
        from.origin.x -= from.size.width;
      } else {
        if (animation == UITableViewRowAnimationTop) from.origin.y -= from.size.height;
        if (animation == UITableViewRowAnimationBottom) from.origin.y += from.size.height;
        cell->setAlpha(0);
        fadingIn.push_back(cell.get());
      }
      cell->setFrame(from);
    }
  });
  UIView::animateWithDuration(kRowAnimationDuration, [&] {
    // The stored geometry gives the end positions, so whatever offset was applied above is undone
    // here.
    for (auto& [index, cell] : visible_) placeCell(index, *cell);
    for (UITableViewCell* cell : fadingIn) cell->setAlpha(1);
  });
}

// Gives the shown cells of these rows back and lets tiling ask for new ones. Heights are not asked
// for again. Rows off screen need nothing, because they get a cell from the data source when they
// appear.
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
  // Selecting from code does not notify the delegate; touchesEnded does that itself after calling
  // this.
  if (!isValid(path) || !allowsSelection_) return;
  if (!allowsMultipleSelection_) {
    // Goes over a copy, because deselecting erases from selected_ and would invalidate the loop's
    // position.
    for (const auto& p : std::set<NSIndexPath>(selected_))
      if (p != path) deselectRowAtIndexPath(p, animated);
  }
  selected_.insert(path);
  // A row off screen has no cell to update; tileRows gives it the selected look when it appears.
  if (UITableViewCell* cell = cellForRowAtIndexPath(path)) cell->setSelected(true, animated);
  if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(path, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated) {
  selected_.erase(path);
  if (UITableViewCell* cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // With several rows selected this is the first in path order, not the one selected first.
  return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void UITableView::touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  touchedRow_.reset();
  // A touch with several fingers picks no row, and neither does one that lands while the table is
  // still coasting.
  if (touches.size() != 1) return;
  if (actionsRow_) {
    // A touch anywhere but on an action closes the actions, and selects nothing.
    hideRowActions(true);
    return;
  }
  if (!allowsSelection_ || isDecelerating()) return;
  touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!touchedRow_) return;
  // Highlighting marks the row under the finger; the selection changes when the touch ends.
  if (UITableViewCell* cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(true, false);
  if (UITableViewDelegate* d = delegate()) d->didHighlightRowAtIndexPath(*this, *touchedRow_);
}

void UITableView::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent*) {
  if (!touchedRow_ || touches.empty()) return;
  NSIndexPath row = *touchedRow_;
  // Cleared before any callback runs, so a delegate that changes the table does not meet a row
  // that is still being touched.
  touchedRow_.reset();
  if (UITableViewCell* cell = cellForRowAtIndexPath(row)) cell->setHighlighted(false, false);
  // The table may have been reloaded with fewer rows since the touch began.
  if (!isValid(row)) return;
  Ref<UITableView> keep = selfAs<UITableView>();
  UITableViewDelegate* d = delegate();
  // With multiple selection a tap on a selected row turns it off. With single selection such a tap
  // goes on below and reports the row as selected again.
  if (allowsMultipleSelection_ && selected_.count(row)) {
    deselectRowAtIndexPath(row, false);
    if (d) d->didDeselectRowAtIndexPath(*this, row);
    return;
  }
  // The rows about to lose their selection are noted first, because selectRowAtIndexPath removes
  // them. The delegate is told after the selection has changed, deselected rows before the
  // selected one.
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
  // A cancelled touch takes the highlight off and leaves the selection as it was.
  if (touchedRow_)
    if (UITableViewCell* cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(false, false);
  touchedRow_.reset();
}

// --- Row actions ---

bool UITableView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  // Two pans compete here: the table's scrolling and the swipe that opens a row's actions. Other
  // recognizers are not restricted.
  if (&recognizer != rowSwipe_.get() && &recognizer != panGestureRecognizer().get()) return true;
  auto* pan = static_cast<UIPanGestureRecognizer*>(&recognizer);
  CGPoint t = pan->translationInView(this);
  // The direction with the larger movement decides, and a tie counts as vertical. A movement of
  // (-30, 10) is sideways.
  bool sideways = std::fabs(t.x) > std::fabs(t.y);
  // Scrolling gives sideways movement up to the row swipe, unless actions are already open or the
  // content is wider than the table.
  if (&recognizer == panGestureRecognizer().get()) return !sideways || actionsRow_ || contentSize().width > bounds().size.width;
  if (!sideways || actionsRow_) return false;
  auto row = indexPathForRowAtPoint(pan->locationInView(this));
  if (!row) return false;
  UITableViewDataSource* source = dataSource();
  UITableViewDelegate* d = delegate();
  // The swipe does not start on a row that cannot be edited, so no actions could open for it.
  if (!source || !source->canEditRowAtIndexPath(*this, *row)) return false;
  return !d || d->editingStyleForRowAtIndexPath(*this, *row) != UITableViewCellEditingStyleNone;
}

void UITableView::handleRowSwipe() {
  // The row does not follow the finger: the swipe is judged once, when it ends. It has to go left
  // by more than half the standard button width, and the row is the one under the finger at that
  // moment.
  if (rowSwipe_->state() != UIGestureRecognizerStateEnded) return;
  CGPoint t = rowSwipe_->translationInView(this);
  auto row = indexPathForRowAtPoint(rowSwipe_->locationInView(this));
  if (row && t.x < -kRowActionWidth / 2) showActionsForRowAtIndexPath(*row);
}

void UITableView::showActionsForRowAtIndexPath(NSIndexPath path) {
  // Closing any open row first means at most one row shows actions. After this the row needs a
  // cell on screen and an editable style, or nothing opens.
  hideRowActions(false);
  UITableViewCell* cell = cellForRowAtIndexPath(path);
  UITableViewDataSource* source = dataSource();
  if (!cell || !source || !source->canEditRowAtIndexPath(*this, path)) return;
  UITableViewDelegate* d = delegate();
  if (d && d->editingStyleForRowAtIndexPath(*this, path) == UITableViewCellEditingStyleNone) return;
  actions_ = d ? d->editActionsForRowAtIndexPath(*this, path) : std::vector<Ref<UITableViewRowAction>>{};
  // Without actions from the delegate the row gets a single delete button, which asks the data
  // source to commit the deletion. The data source then removes the row itself.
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
  // From here on tiling keeps this cell even off screen and leaves its slide alone.
  actionsRow_ = path;
  CGRect row = rectForRowAtIndexPath(path);
  // Each button is as wide as its title needs, and never narrower than the standard width.
  std::vector<Ref<UILabel>> titles;
  // The total is needed before a button can be placed, since the row of buttons ends at the row's
  // right edge. The labels made for measuring are kept and reused in the buttons.
  double total = 0;
  for (const auto& action : actions_) {
    auto title = UILabel::create();
    title->setText(action->title());
    title->setFont(UIFont::systemFontOfSize(kRowActionFontSize));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignmentCenter);
    title->sizeToFit();
    total += std::max(kRowActionWidth, std::ceil(title->bounds().size.width) + 2 * kRowActionTitleInset);
    titles.push_back(title);
  }
  double x = CGRectGetMaxX(row) - total;
  // The content moves left by exactly the room the buttons take.
  cell->contentView()->setTransform(CGAffineTransformMakeTranslation(-total, 0));
  for (size_t i = 0; i < actions_.size(); ++i) {
    const Ref<UITableViewRowAction>& action = actions_[i];
    // The same sum as for the total above; if they differed the buttons would leave a gap or run
    // past the edge.
    const double width = std::max(kRowActionWidth, std::ceil(titles[i]->bounds().size.width) + 2 * kRowActionTitleInset);
    auto button = UIControl::create(CGRectMake(x, row.origin.y, width, row.size.height));
    button->setBackgroundColor(action->backgroundColor());
    titles[i]->setFrame({{0, 0}, {width, row.size.height}});
    button->addSubview(titles[i]);
    Weak<UITableView> weak = weakSelfAs<UITableView>();
    Weak<UITableViewRowAction> weakAction = action;
    button->addTarget(selfAs<UITableView>(), "rowAction", UIControlEventTouchUpInside,
                      [weak, weakAction](UIResponder&, NSObject*, UIEvent*) {
                        auto self = weak.lock();
                        auto act = weakAction.lock();
                        if (!self || !act || !self->actionsRow_) return;
                        // The path is copied and the action held before closing, because
                        // hideRowActions clears both. The handler runs last, with the row already
                        // closed, and is free to delete it.
                        NSIndexPath p = *self->actionsRow_;
                        Ref<UITableViewRowAction> held = act;
                        self->hideRowActions(false);
                        if (held->handler()) held->handler()(*held, p);
                      });
    // The buttons are children of the table in content coordinates, so they scroll along with
    // their row.
    addSubview(button);
    actionButtons_.push_back(button);
    x += width;
  }
}

void UITableView::hideRowActions(bool animated) {
  if (!actionsRow_) return;
  NSIndexPath row = *actionsRow_;
  // Reset before the rest, so that tile() below treats the row like any other.
  actionsRow_.reset();
  for (const auto& b : actionButtons_) b->removeFromSuperview();
  actionButtons_.clear();
  actions_.clear();
  // The row may have no cell by now, in which case there is nothing to slide back.
  if (UITableViewCell* cell = cellForRowAtIndexPath(row)) {
    UIView::animateWithDuration(animated ? kRowAnimationDuration : 0,
                                [&] { cell->contentView()->setTransform(CGAffineTransformIdentity); });
  }
  // Lets go of the cell if it was kept while off screen, and restores the room for an editing
  // control if the table is in editing mode.
  tile();
}
