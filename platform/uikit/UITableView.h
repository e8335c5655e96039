#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIReusePool.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

class UIControl;
class UITableView;

enum UITableViewStyle : int64_t { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1 };

// A row, header or footer height the table measures: a row from its cell's
// constraints (else its sizeThatFits), a header or footer from its view.
inline constexpr double UITableViewAutomaticDimension = -1;

enum UITableViewCellSeparatorStyle : int64_t {
  UITableViewCellSeparatorStyleNone = 0,
  UITableViewCellSeparatorStyleSingleLine = 1,
};

enum UITableViewRowAnimation : int64_t {
  UITableViewRowAnimationFade = 0,
  UITableViewRowAnimationRight = 1,
  UITableViewRowAnimationLeft = 2,
  UITableViewRowAnimationTop = 3,
  UITableViewRowAnimationBottom = 4,
  UITableViewRowAnimationNone = 5,
  UITableViewRowAnimationMiddle = 6,
  UITableViewRowAnimationAutomatic = 100,
};

enum UITableViewScrollPosition : int64_t {
  UITableViewScrollPositionNone = 0,
  UITableViewScrollPositionTop = 1,
  UITableViewScrollPositionMiddle = 2,
  UITableViewScrollPositionBottom = 3,
};

enum UITableViewCellEditingStyle : int64_t {
  UITableViewCellEditingStyleNone = 0,
  UITableViewCellEditingStyleDelete = 1,
  UITableViewCellEditingStyleInsert = 2,
};

enum UITableViewRowActionStyle : int64_t {
  UITableViewRowActionStyleDefault = 0,
  UITableViewRowActionStyleDestructive = UITableViewRowActionStyleDefault,
  UITableViewRowActionStyleNormal = 1,
};

// A button revealed by swiping a row to the left.
class UITableViewRowAction : public NSObject {
 public:
  using Handler = std::function<void(UITableViewRowAction& action, NSIndexPath indexPath)>;
  static Ref<UITableViewRowAction> rowActionWithStyle(UITableViewRowActionStyle style, std::string title, Handler handler);

  UITableViewRowActionStyle style() const { return style_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Red for the destructive style, grey for normal, unless set.
  Ref<UIColor> backgroundColor() const;
  void setBackgroundColor(Ref<UIColor> color) { backgroundColor_ = std::move(color); }
  const Handler& handler() const { return handler_; }

 private:
  UITableViewRowActionStyle style_ = UITableViewRowActionStyleDefault;
  std::string title_;
  Ref<UIColor> backgroundColor_;
  Handler handler_;
};

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual int64_t numberOfSectionsInTableView(UITableView& /*tableView*/) { return 1; }
  virtual int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) = 0;
  virtual Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) = 0;
  // Rows that cannot be edited show no actions.
  virtual bool canEditRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) { return true; }
  // The default delete action and the editing controls commit here.
  virtual void commitEditingStyle(UITableView& /*tableView*/, UITableViewCellEditingStyle /*style*/,
                                  NSIndexPath /*indexPath*/) {}
  // Titles shown in the default header or footer view; empty means none.
  virtual std::string titleForHeaderInSection(UITableView& /*tableView*/, int64_t /*section*/) { return {}; }
  virtual std::string titleForFooterInSection(UITableView& /*tableView*/, int64_t /*section*/) { return {}; }
  // The section index along the right edge; empty shows none.
  virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView& /*tableView*/) { return {}; }
  // The section an index title jumps to; its position in the index unless answered.
  virtual int64_t sectionForSectionIndexTitle(UITableView& /*tableView*/, const std::string& /*title*/, int64_t index) {
    return index;
  }
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  // The table's rowHeight unless answered; UITableViewAutomaticDimension measures the cell.
  virtual double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath);
  // The guess for a measured row until it comes on screen: the table's estimatedRowHeight unless answered.
  virtual double estimatedHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath);
  // The table's section heights unless answered; a section without a title or
  // view has none in the plain style and a gap in the grouped one.
  virtual double heightForHeaderInSection(UITableView& tableView, int64_t section);
  virtual double heightForFooterInSection(UITableView& tableView, int64_t section);
  // Views over and under sections; nullptr gives the default view for a title, or none.
  virtual Ref<UIView> viewForHeaderInSection(UITableView& /*tableView*/, int64_t /*section*/) { return nullptr; }
  virtual Ref<UIView> viewForFooterInSection(UITableView& /*tableView*/, int64_t /*section*/) { return nullptr; }
  virtual void willDisplayCell(UITableView& /*tableView*/, UITableViewCell& /*cell*/, NSIndexPath /*indexPath*/) {}
  virtual void didEndDisplayingCell(UITableView& /*tableView*/, UITableViewCell& /*cell*/, NSIndexPath /*indexPath*/) {}
  virtual void didHighlightRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) {}
  virtual void didSelectRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) {}
  virtual void didDeselectRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) {}
  // None means the row does not swipe.
  virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) {
    return UITableViewCellEditingStyleDelete;
  }
  virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& /*tableView*/, NSIndexPath /*indexPath*/) {
    return "Delete";
  }
  // Empty: one delete action that commits through the data source.
  virtual std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView& /*tableView*/,
                                                                              NSIndexPath /*indexPath*/) {
    return {};
  }
};

// A scrolling column of rows in sections. Only the rows on screen have cells;
// the rest wait in the reuse pool. Row positions are summed once per reload,
// so finding the rows on screen is a binary search however long the table.
class UITableView : public UIScrollView {
 public:
  static constexpr double kRowActionWidth = 74;
  static constexpr double kRowActionFontSize = 15;
  static constexpr double kRowActionTitleInset = 15;
  static constexpr double kRowAnimationDuration = 0.25;
  // The gap a grouped table leaves for a section without a header or footer.
  static constexpr double kGroupedSectionGap = 18;
  // The room the editing control takes at a row's left.
  static constexpr double kEditingControlWidth = 38;
  static constexpr double kSectionIndexWidth = 16;

  static Ref<UITableView> create(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  ~UITableView() override;

  UITableViewStyle style() const { return style_; }
  UITableViewDataSource* dataSource() const { return dataSource_.lock().get(); }
  void setDataSource(const Ref<UITableViewDataSource>& dataSource);
  UITableViewDelegate* delegate() const { return tableDelegate_.lock().get(); }
  void setDelegate(const Ref<UITableViewDelegate>& delegate);
  double rowHeight() const { return rowHeight_; }
  // A height, or UITableViewAutomaticDimension.
  void setRowHeight(double height);
  // Above zero: measured rows are guessed at this until shown; zero measures every row at reload.
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height);
  // Heights of sections that have a title or view (28 by default).
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  // Above the first section and below the last; their heights are their frames'.
  const Ref<UIView>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(Ref<UIView> view);
  const Ref<UIView>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(Ref<UIView> view);

  // --- Separators: a hairline under each row but the last of its section ---
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(UITableViewCellSeparatorStyle style);
  Ref<UIColor> separatorColor() const;
  void setSeparatorColor(Ref<UIColor> color);
  // Only the left and right insets count.
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(UIEdgeInsets inset);
  // The hairlines shown now, in content coordinates (for tests and pictures).
  std::vector<CGRect> visibleSeparatorFrames() const;

  // --- Sections -----------------------------------------------------------------
  CGRect rectForSection(int64_t section) const;
  // What a section's header or footer measures when the delegate does not
  // say: the table's height when it has a title or view, else nothing (plain)
  // or the grouped gap.
  double defaultHeightForSection(int64_t section, bool footer);
  CGRect rectForHeaderInSection(int64_t section) const;
  CGRect rectForFooterInSection(int64_t section) const;
  // The header or footer shown for the section now, or nullptr.
  UIView* headerViewForSection(int64_t section) const;
  UIView* footerViewForSection(int64_t section) const;
  void registerHeaderFooterClass(std::function<Ref<UITableViewHeaderFooterView>()> factory, const std::string& identifier);
  Ref<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier);
  // The index along the right edge (nullptr without titles); a touch on a
  // title scrolls its section to the top.
  UIControl* sectionIndexView() const;
  Ref<UIColor> sectionIndexColor() const;
  void setSectionIndexColor(Ref<UIColor> color);

  // --- Editing mode ---------------------------------------------------------------
  // Rows that can be edited show a delete or insert control at their left; a
  // tap on delete reveals the Delete button, a tap on insert commits.
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  void setEditing(bool editing) { setEditing(editing, false); }
  // The control shown for the row in editing mode, or nullptr.
  UIControl* editingControlForRowAtIndexPath(NSIndexPath indexPath) const;

  // --- Cells ---------------------------------------------------------------------
  void registerClass(std::function<Ref<UITableViewCell>()> factory, const std::string& identifier);
  // A pooled cell, else a new one from the registration; nullptr when unregistered.
  Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The same; a missing registration is a programming error and stops.
  Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath indexPath);
  // The cell shown for the row, or nullptr when it is off screen.
  UITableViewCell* cellForRowAtIndexPath(NSIndexPath indexPath) const;
  std::vector<Ref<UITableViewCell>> visibleCells() const;
  std::vector<NSIndexPath> indexPathsForVisibleRows() const;
  size_t pooledCellCount() const { return pool_.pooledCount(); }

  // --- Geometry -----------------------------------------------------------------
  int64_t numberOfSections() const { return int64_t(sectionStarts_.size()); }
  int64_t numberOfRowsInSection(int64_t section) const;
  CGRect rectForRowAtIndexPath(NSIndexPath indexPath) const;
  // The row under a point of the content, or nothing.
  std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
  std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
  void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);

  // --- Changes --------------------------------------------------------------------
  // Asks the data source again for everything; cells go back to the pool.
  void reloadData();
  // After the data source changed: the deleted rows fade out while the rows
  // below move up; inserted rows appear; reloaded rows get new cells.
  void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void beginUpdates() {}
  void endUpdates() {}

  // --- Selection ----------------------------------------------------------------
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  // Programmatic: no delegate calls, as callers expect.
  void selectRowAtIndexPath(NSIndexPath indexPath, bool animated, UITableViewScrollPosition position);
  void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);
  std::optional<NSIndexPath> indexPathForSelectedRow() const;
  std::vector<NSIndexPath> indexPathsForSelectedRows() const;

  // --- Row actions ----------------------------------------------------------------
  // The row whose actions show (after a swipe to the left), if any.
  std::optional<NSIndexPath> indexPathForRowShowingActions() const { return actionsRow_; }
  // The buttons of the actions shown, left to right; a tap runs the handler.
  const std::vector<Ref<UIControl>>& rowActionButtons() const { return actionButtons_; }
  void showActionsForRowAtIndexPath(NSIndexPath indexPath);
  void hideRowActions(bool animated);

  void layoutSubviews() override;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  std::string className() const override { return "UITableView"; }

 protected:
  void contentOffsetDidChange() override { tile(); }
  void willMoveToWindow(UIWindow* newWindow) override;

 private:
  // The list's own layout, run by layoutSubviews through the list layout hook.
  void layOutList();
  int64_t flatIndex(NSIndexPath path) const;
  NSIndexPath pathForFlatIndex(int64_t index) const;
  bool isValid(NSIndexPath path) const;
  void rebuildGeometry();
  void tile();
  void recycle(int64_t index, const Ref<UITableViewCell>& cell);
  // Slides the shown rows from their old frames to their new ones and brings
  // the inserted rows in as `animation` says, over kRowAnimationDuration.
  void animateInsertion(const std::vector<NSIndexPath>& inserted,
                        const std::map<const UITableViewCell*, CGRect>& before, UITableViewRowAnimation animation);
  void placeCell(int64_t index, UITableViewCell& cell);
  void handleRowSwipe();
  double measureRow(NSIndexPath path, UITableViewCell* shown);
  double headerHeight(int64_t section, bool footer);
  void placeTops();
  void tileSections(CGRect visible);
  // Takes a shown header or footer off the table, back to the pool when reusable.
  void recycleSectionView(const Ref<UIView>& view);
  bool tileRows();
  void visibleRowRange(int64_t& first, int64_t& last) const;
  void tileSeparators(int64_t first, int64_t last);
  void tileEditingControls(int64_t first, int64_t last);
  void placeIndex();
  Ref<UIView> makeSectionView(int64_t section, bool footer);

  struct SectionGeometry {
    double headerTop = 0, headerHeight = 0;
    double footerTop = 0, footerHeight = 0;
  };

  UITableViewStyle style_;
  Weak<UITableViewDataSource> dataSource_;
  Weak<UITableViewDelegate> tableDelegate_;
  double rowHeight_ = 44;
  UIReusePool<UITableViewCell> pool_;
  bool needsReload_ = true;
  // Flat row number of each section's first row, and each row's top (one more
  // entry than rows: the last is the bottom of the last row).
  std::vector<int64_t> sectionStarts_;
  std::vector<double> rowTops_;
  std::vector<double> rowHeights_;
  // Rows whose height is still the estimate.
  std::vector<bool> estimated_;
  std::vector<SectionGeometry> sections_;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_ = 28;
  double sectionFooterHeight_ = 28;
  Ref<UIView> tableHeaderView_;
  Ref<UIView> tableFooterView_;
  // Section header and footer views shown now, by section.
  std::map<int64_t, Ref<UIView>> headerViews_;
  std::map<int64_t, Ref<UIView>> footerViews_;
  UIReusePool<UITableViewHeaderFooterView> headerPool_;
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
  Ref<UIColor> separatorColor_;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
  std::vector<Ref<CALayer>> separators_;
  std::vector<CGRect> separatorFrames_;
  bool editing_ = false;
  std::map<int64_t, Ref<UIControl>> editingControls_;
  Ref<UIControl> indexView_;
  std::vector<std::string> indexTitles_;
  Ref<UIColor> sectionIndexColor_;
  std::map<int64_t, Ref<UITableViewCell>> visible_;
  std::set<NSIndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::optional<NSIndexPath> touchedRow_;
  // Row actions: the pan that reveals them, the row and its buttons.
  Ref<UIPanGestureRecognizer> rowSwipe_;
  std::optional<NSIndexPath> actionsRow_;
  std::vector<Ref<UIControl>> actionButtons_;
  std::vector<Ref<UITableViewRowAction>> actions_;
};
