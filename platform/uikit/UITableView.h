#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIReusePool.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

class UIControl;
class UITableView;

enum UITableViewStyle : int64_t { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1 };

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
  // The default delete action commits here.
  virtual void commitEditingStyle(UITableView& /*tableView*/, UITableViewCellEditingStyle /*style*/,
                                  NSIndexPath /*indexPath*/) {}
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  // The table's rowHeight unless answered.
  virtual double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath);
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
  static constexpr double kRowAnimationDuration = 0.25;

  static Ref<UITableView> create(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  ~UITableView() override;

  UITableViewStyle style() const { return style_; }
  UITableViewDataSource* dataSource() const { return dataSource_.lock().get(); }
  void setDataSource(const Ref<UITableViewDataSource>& dataSource);
  UITableViewDelegate* delegate() const { return tableDelegate_.lock().get(); }
  void setDelegate(const Ref<UITableViewDelegate>& delegate);
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);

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
  int64_t flatIndex(NSIndexPath path) const;
  NSIndexPath pathForFlatIndex(int64_t index) const;
  bool isValid(NSIndexPath path) const;
  void rebuildGeometry();
  void tile();
  void recycle(int64_t index, const Ref<UITableViewCell>& cell);
  void placeCell(int64_t index, UITableViewCell& cell);
  void handleRowSwipe();

  UITableViewStyle style_;
  Weak<UITableViewDataSource> dataSource_;
  Weak<UITableViewDelegate> tableDelegate_;
  double rowHeight_ = 44;
  UIReusePool<UITableViewCell> pool_;
  bool needsReload_ = true;
  // Flat row number of each section's first row, and each row's top (one more
  // entry than rows: the last is the content height).
  std::vector<int64_t> sectionStarts_;
  std::vector<double> rowTops_;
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
