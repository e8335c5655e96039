#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

class LXReaderTableViewCell;

// A full-size view that draws its cell through the cell's hooks.
class _LXReaderTableViewCellContentView : public UIView {
 public:
  _LXReaderTableViewCellContentView(CGRect frame, LXReaderTableViewCell* cell);
  LXReaderTableViewCell* cell() const { return cell_; }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXReaderTableViewCellContentView"; }

 private:
  friend class LXReaderTableViewCell;
  LXReaderTableViewCell* cell_;  // the owning cell, cleared when it goes
};

// The drawing shown while the cell is selected or highlighted.
class _LXReaderTableViewCellSelectedContentView : public _LXReaderTableViewCellContentView {
 public:
  using _LXReaderTableViewCellContentView::_LXReaderTableViewCellContentView;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXReaderTableViewCellSelectedContentView"; }
};

// A table cell that draws itself (background and content) in one pass into two
// full-size views, one of them for the selected or highlighted state, instead
// of composing subviews. It redraws when a property that a subclass lists in
// keyPathsForValuesInvalidatingDisplay changes (the subclass announces the
// change of its property; nothing else is needed).
class LXReaderTableViewCell : public UITableViewCell {
 public:
  // A cell of the class, observing itself; subclasses are made the same way.
  template <class Cell = LXReaderTableViewCell>
  static Ref<Cell> create(const std::string& reuseIdentifier = "") {
    auto cell = std::make_shared<Cell>();
    cell->setReuseIdentifier(reuseIdentifier);
    cell->startObservingDisplayIdentifier();
    return cell;
  }
  LXReaderTableViewCell();
  ~LXReaderTableViewCell() override;

  // Registers the cell class with the table under an identifier of its own.
  template <class Cell>
  static void registerReusableCellInTableView(UITableView& tableView) {
    const std::string identifier = reuseIdentifierOfClass<Cell>();
    tableView.registerClass([identifier] { return create<Cell>(identifier); }, identifier);
  }
  template <class Cell>
  static Ref<Cell> dequeueReusableCellInTableView(UITableView& tableView, NSIndexPath indexPath) {
    return std::dynamic_pointer_cast<Cell>(tableView.dequeueReusableCellWithIdentifier(reuseIdentifierOfClass<Cell>(), indexPath));
  }
  template <class Cell>
  static std::string reuseIdentifierOfClass() { return typeid(Cell).name(); }

  // Key paths of the subclass's own properties whose changes redraw the cell.
  virtual std::vector<std::string> keyPathsForValuesInvalidatingDisplay() const { return {}; }

  const Ref<UIColor>& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
  void setHighlightedBackgroundColor(Ref<UIColor> color) { highlightedBackgroundColor_ = std::move(color); }

  // The cell and its drawing views (the selected one only while it shows).
  void setNeedsDisplay();
  void setNeedsDisplayInRect(CGRect rect);
  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;
  using UITableViewCell::setSelected;
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }

  // Drawing hooks, each given a rectangle in the cell's coordinates: the
  // background colour (else white); over it the highlighted background colour
  // (else grey 0.8 at alpha 0.5); the content (nothing); the highlighted
  // content (the content).
  virtual void drawBackgroundRect(CGRect rect);
  virtual void drawHighlightedBackgroundRect(CGRect rect);
  virtual void drawContentRect(CGRect rect);
  virtual void drawHighlightedContentRect(CGRect rect);

  const Ref<_LXReaderTableViewCellContentView>& drawingContentView() const { return contentView_; }
  const Ref<_LXReaderTableViewCellSelectedContentView>& selectedDrawingContentView() const { return selectedContentView_; }

  void layoutSubviews() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderTableViewCell"; }

  // Observes "_displayIdentifier", which changes with every listed key path.
  // Starts once the cell is owned and fully made (create() does it).
  void startObservingDisplayIdentifier();

 private:
  void displayIdentifierDidChange() { setNeedsDisplay(); }
  void installDrawingViews();

  Ref<_LXReaderTableViewCellContentView> contentView_;
  Ref<_LXReaderTableViewCellSelectedContentView> selectedContentView_;
  Ref<UIColor> highlightedBackgroundColor_;
  bool observing_ = false;
};
