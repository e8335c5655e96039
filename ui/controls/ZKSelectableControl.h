#pragma once

#include <set>
#include <vector>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/controls/_ZKControlItemButton.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/look/ZKThemeStyle.h"

class ZKSelectableControl;

enum : uint64_t {
  // Pills in two equal columns, row by row (also any unknown style).
  ZKSelectableControlStyleGrid = 0,
  // Full-width rows with hairlines between them.
  ZKSelectableControlStyleList = 1,
};

// One option of a selectable control. "attributedTitle" is observable.
// Items compare by identity.
class ZKSelectableControlItem : public NSObject {
 public:
  static Ref<ZKSelectableControlItem> itemWithAttributedTitle(const Ref<NSAttributedString>& title);
  // An empty text gives no title.
  static Ref<ZKSelectableControlItem> itemWithTitle(const std::string& title);

  const Ref<NSAttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(const Ref<NSAttributedString>& title);
  Ref<NSObject> objectValueForKey(const std::string& key) const override;

 private:
  Ref<NSAttributedString> attributedTitle_;
};

// Told of taps (never of selection made in code). Each call gets the control,
// the tapped item, its index and the event.
class ZKSelectableControlDelegate {
 public:
  virtual ~ZKSelectableControlDelegate() = default;
  // false refuses the selection.
  virtual bool selectableControlShouldSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) {
    return true;
  }
  virtual void selectableControlDidSelectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) {}
  // Answer true to take a tap on a selected item: it then does nothing else.
  // The default answers false and the tap goes on to deselect.
  virtual bool selectableControlDidClickSelectedItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t,
                                                     UIEvent*) {
    return false;
  }
  // false keeps the item selected.
  virtual bool selectableControlShouldDeselectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t,
                                                   UIEvent*) {
    return true;
  }
  virtual void selectableControlDidDeselectItem(ZKSelectableControl&, ZKSelectableControlItem&, uint64_t, UIEvent*) {}
};

// One item's cell: its title in blue (green while selected), and while
// selected a small check mark on a green disc. A pill with a hairline border in
// the grid style, a plain row in the list style.
class _ZKSelectableControlItemButton : public _ZKControlItemButton, public ZKThemeStyleObserving {
 public:
  static Ref<_ZKSelectableControlItemButton> create(CGRect frame = CGRectZero);
  explicit _ZKSelectableControlItemButton(CGRect frame);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const Ref<ZKSelectableControlItem>& item() const { return item_; }
  void setItem(const Ref<ZKSelectableControlItem>& item);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UIImageView>& selectionIndicatorImageView() const { return selectionIndicatorImageView_; }

  void layoutSubviews() override;
  void updateConstraints() override;
  // No width; the item height of the style.
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKSelectableControlItemButton"; }

 protected:
  void selectedDidChange() override;
  void highlightedDidChange() override { zk_themeStyleDidChange(); }

 private:
  bool isList() const { return style_ == ZKSelectableControlStyleList; }

  Ref<UILabel> titleLabel_;
  Ref<UIImageView> selectionIndicatorImageView_;
  Ref<ZKLayoutGuide> leftArcLayoutGuide_, rightArcLayoutGuide_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
  uint64_t style_ = ZKSelectableControlStyleGrid;
  Ref<ZKSelectableControlItem> item_;
};

// A few labelled options, as a grid of pills or a list of rows, with single
// (default), multiple or no selection. Laid out with constraints: its height
// follows from its items. Main thread.
class ZKSelectableControl : public UIView, public ZKThemeStyleObserving {
 public:
  static constexpr uint64_t kNoIndex = ~uint64_t{0};

  static Ref<ZKSelectableControl> create(CGRect frame = CGRectZero);
  explicit ZKSelectableControl(CGRect frame);

  Ref<ZKSelectableControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<ZKSelectableControlDelegate>& delegate) { delegate_ = delegate; }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const std::vector<Ref<ZKSelectableControlItem>>& items() const { return items_; }
  // Different items clear the selection; the same list changes nothing.
  void setItems(const std::vector<Ref<ZKSelectableControlItem>>& items);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  // Empty when nothing is selected.
  const std::set<uint64_t>& indexesForSelectedItems() const { return indexesForSelectedItems_; }

  // kNoIndex deselects everything; an index past the items is logged and ignored.
  void selectItemAtIndex(uint64_t index, bool animated);
  void deselectItemAtIndex(uint64_t index, bool animated);

  const std::vector<Ref<_ZKSelectableControlItemButton>>& itemButtons() const { return itemButtons_; }
  const std::vector<Ref<ZKSeparatorView>>& itemSeparators() const { return itemSeparators_; }

  void updateConstraints() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "ZKSelectableControl"; }

 private:
  void didClickItemButton(_ZKSelectableControlItemButton& button, UIEvent* event);
  void deselectAll(bool animated);
  void makeSeparators();
  void removeSeparators();
  bool isList() const { return style_ == ZKSelectableControlStyleList; }

  std::vector<Ref<_ZKSelectableControlItemButton>> itemButtons_;
  std::vector<Ref<ZKSeparatorView>> itemSeparators_;
  Ref<ZKLayoutGuide> leftItemLayoutGuide_, rightItemLayoutGuide_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
  std::set<uint64_t> indexesForSelectedItems_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  Weak<ZKSelectableControlDelegate> delegate_;
  uint64_t style_ = ZKSelectableControlStyleGrid;
  std::vector<Ref<ZKSelectableControlItem>> items_;
};
