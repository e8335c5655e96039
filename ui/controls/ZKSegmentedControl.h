#pragma once

#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImage.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/controls/_ZKControlItemButton.h"
#include "ui/look/ZKThemeStyle.h"

class ZKSegmentedControl;

enum : uint64_t {
  // 37 or 39 points high (also any unknown style).
  ZKSegmentedControlStyleDefault = 0,
  // 30 points high.
  ZKSegmentedControlStyleCompact = 1,
  // 42 points high, each cell on a hairline, a green bar under the selection.
  ZKSegmentedControlStyleTabs = 2,
};

// One cell's content, either part optional. "image" and "title" are observable.
class ZKSegmentedControlItem : public NSObject {
 public:
  static Ref<ZKSegmentedControlItem> itemWithImage(const Ref<UIImage>& image, const std::string& title);

  const Ref<UIImage>& image() const { return image_; }
  void setImage(const Ref<UIImage>& image);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;

 private:
  Ref<UIImage> image_;
  std::string title_;
};

// Told of taps only; both get the control, the selected item and its index as
// they are after the tap, and the event.
class ZKSegmentedControlDelegate {
 public:
  virtual ~ZKSegmentedControlDelegate() = default;
  // A tap selected another item (already selected and moving).
  virtual void segmentedControlDidSelectItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t, UIEvent*) {}
  // A tap hit the item that was selected already.
  virtual void segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t,
                                                    UIEvent*) {}
};

// The 2-point green bar under the selected cell of the tabs style.
class _ZKSegmentedControlItemSelectionIndicator : public UIView, public ZKThemeStyleObserving {
 public:
  _ZKSegmentedControlItemSelectionIndicator() : UIView(CGRectZero) { setUserInteractionEnabled(false); }
  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, 2}; }
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKSegmentedControlItemSelectionIndicator"; }
};

// One cell, drawn: white when selected, else the light background, with the
// image and title centred together in green (selected) or blue.
class _ZKSegmentedControlItemButton : public _ZKControlItemButton, public ZKThemeStyleObserving {
 public:
  static Ref<_ZKSegmentedControlItemButton> create(CGRect frame = CGRectZero);
  explicit _ZKSegmentedControlItemButton(CGRect frame);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const Ref<ZKSegmentedControlItem>& item() const { return item_; }
  void setItem(const Ref<ZKSegmentedControlItem>& item);
  bool isLeftmostItem() const { return leftmostItem_; }
  void setLeftmostItem(bool leftmost);
  bool isRightmostItem() const { return rightmostItem_; }
  void setRightmostItem(bool rightmost);

  void drawRect(CGRect rect) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKSegmentedControlItemButton"; }

 protected:
  void selectedDidChange() override { setNeedsDisplay(); }
  void highlightedDidChange() override { setNeedsDisplay(); }

 private:
  bool leftmostItem_ = false;
  bool rightmostItem_ = false;
  uint64_t style_ = ZKSegmentedControlStyleDefault;
  Ref<ZKSegmentedControlItem> item_;
};

// A row of equal cells, one per item, with hairlines between them and at most
// one selected item; in the tabs style a green bar slides under the selection
// and can follow a paging scroll view (the interactive transition). Laid out
// with constraints; the owner sets the width. Main thread.
class ZKSegmentedControl : public UIView, public ZKThemeStyleObserving {
 public:
  static constexpr uint64_t kNoIndex = ~uint64_t{0};
  static constexpr double kSelectionDuration = 0.25;

  static Ref<ZKSegmentedControl> create(CGRect frame = CGRectZero);
  explicit ZKSegmentedControl(CGRect frame);

  Ref<ZKSegmentedControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<ZKSegmentedControlDelegate>& delegate) { delegate_ = delegate; }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const std::vector<Ref<ZKSegmentedControlItem>>& items() const { return items_; }
  // Different items reset the selection to none.
  void setItems(const std::vector<Ref<ZKSegmentedControlItem>>& items);

  // kNoIndex selects nothing; an index past the items is logged and ignored.
  uint64_t indexOfSelectedItem() const { return indexOfSelectedItem_; }
  void setIndexOfSelectedItem(uint64_t index) { setIndexOfSelectedItem(index, false); }
  void setIndexOfSelectedItem(uint64_t index, bool animated);
  Ref<ZKSegmentedControlItem> selectedItem() const;
  // nullptr selects nothing; an item not among the items is logged and ignored.
  void setSelectedItem(const Ref<ZKSegmentedControlItem>& item) { setSelectedItem(item, false); }
  void setSelectedItem(const Ref<ZKSegmentedControlItem>& item, bool animated);

  // Driven by the owner's paging scroll view: p is the horizontal offset over
  // the scrollable width, 0 under the first cell and 1 under the last.
  void beginInteractiveTransition() {}
  void continueInteractiveTransitionWithPercentComplete(double p);
  // Selects the cell under the bar, if any.
  void endInteractiveTransition();

  const std::vector<Ref<_ZKSegmentedControlItemButton>>& itemButtons() const { return itemButtons_; }
  const std::vector<Ref<ZKSeparatorView>>& itemSeparators() const { return itemSeparators_; }
  const std::vector<Ref<ZKSeparatorView>>& itemBottomSeparators() const { return itemBottomSeparators_; }
  const Ref<_ZKSegmentedControlItemSelectionIndicator>& itemSelectionIndicator() const {
    return itemSelectionIndicator_;
  }

  CGSize intrinsicContentSize() const override;
  void updateConstraints() override;
  void zk_themeStyleDidChange() override;
  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  std::string className() const override { return "ZKSegmentedControl"; }

 private:
  bool isTabs() const { return style_ == ZKSegmentedControlStyleTabs; }
  void didClickItemButton(_ZKSegmentedControlItemButton& button, UIEvent* event);
  void makeBottomSeparators();
  void removeBottomSeparators();
  void makeIndicator();
  void removeIndicator();

  std::vector<Ref<_ZKSegmentedControlItemButton>> itemButtons_;
  std::vector<Ref<ZKSeparatorView>> itemSeparators_;
  std::vector<Ref<ZKSeparatorView>> itemBottomSeparators_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
  Ref<_ZKSegmentedControlItemSelectionIndicator> itemSelectionIndicator_;
  Ref<NSLayoutConstraint> itemSelectionIndicatorCenterXLayoutConstraint_;
  Weak<ZKSegmentedControlDelegate> delegate_;
  uint64_t style_ = ZKSegmentedControlStyleDefault;
  std::vector<Ref<ZKSegmentedControlItem>> items_;
  uint64_t indexOfSelectedItem_ = kNoIndex;
};

// Whether a control that slides away over a scrolling list comes back when a
// drag of the list ends: a drag toward the top shows it, a stop shows it when
// less than half of it is hidden, otherwise it shows only if the list comes
// to rest within the control's height of its top.
bool lx_showsCollapsingControlAfterDrag(double velocityY, double constant, double controlHeight, double targetOffsetY,
                                        double topInset);
