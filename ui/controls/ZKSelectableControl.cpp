/*
 * Shows a set of selectable cells, either as a two-column grid of rounded cells or as a list of
 * rows with hairlines between them, and records the selected positions in
 * indexesForSelectedItems_. setItems and setStyle create the cells and hairlines, and
 * updateConstraints arranges them for the current style. A tap goes to didClickItemButton, which
 * asks the delegate, changes the selection through selectItemAtIndex or deselectItemAtIndex, and
 * reports the result. Each cell rebuilds its title and border in zk_themeStyleDidChange, which
 * serves changes of theme, style, item and selection alike.
 */
#include "ui/controls/ZKSelectableControl.h"

#include <cmath>

#include "foundation/HVKLogger.h"
#include "foundation/ZKKVOController.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Points; the tighter value is the 3.5- and 4-inch phones'.
double itemTitleFontSize() { return zk_deviceClassValue(15, 16); }
double checkDiscSide() { return zk_deviceClassValue(20, 22); }
double gridItemHeight() { return zk_deviceClassValue(37, 39); }
double listItemHeight() { return zk_deviceClassValue(45, 47); }
double listTitleToDiscGap() { return zk_deviceClassValue(13, 15); }
double gridLeftInset() { return zk_deviceClassValue(13, 15); }
double gridColumnGap() { return zk_deviceClassValue(5, 7); }
double gridRightInset() { return zk_deviceClassValue(13, 15); }
double gridTopInset() { return zk_deviceClassValue(15, 17); }
double gridRowGap() { return zk_deviceClassValue(10, 12); }
double gridBottomInset() { return zk_deviceClassValue(15, 17); }
double listSideInset() { return zk_deviceClassValue(13, 15); }

Ref<UIColor> darkBorderColor() { return UIColor::colorWithRed(0.13333, 0.13333, 0.13333, 1); }
// The decimal point in 255.0 matters: integer division would turn each component into zero.
Ref<UIColor> darkSeparatorColor() { return UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1); }

// Gives the corner radius for a round end. A 39-point cell yields 19.5 rounded to 20, and a
// 22-point disc yields 11.
double halfHeightToPoint(const UIView& view) { return std::round(view.bounds().size.height / 2); }

// The hairline between two rows of the list style.
Ref<ZKSeparatorView> makeRowSeparator() {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  return separator;
}

// updateConstraints can run many times, so a guide is created on the first pass that needs it and
// then reused. The reference parameter lets this fill in the caller's field.
void addGuideIfMissing(UIView& view, Ref<ZKLayoutGuide>& guide) {
  if (guide) return;
  guide = ZKLayoutGuide::create();
  zk_addLayoutGuide(view, guide);
}

void removeGuideIfPresent(UIView& view, Ref<ZKLayoutGuide>& guide) {
  if (guide) zk_removeLayoutGuide(view, guide);
  // Clearing the field lets addGuideIfMissing create a new guide if the style changes back.
  guide = nullptr;
}

void logIndexOutOfRange(const char* operation, uint64_t index, size_t count) {
  // The cast makes the argument match %llu on platforms where uint64_t is a different integer type
  // of the same size.
  HVKLogger::sharedLogger()->logWithLevel(3, "%s: index %llu is outside the %zu items.", operation,
                                          static_cast<unsigned long long>(index), count);
}

}  // namespace

// --- Item -------------------------------------------------------------------------

Ref<ZKSelectableControlItem> ZKSelectableControlItem::itemWithAttributedTitle(const Ref<NSAttributedString>& title) {
  auto item = std::make_shared<ZKSelectableControlItem>();
  item->attributedTitle_ = title;
  return item;
}

Ref<ZKSelectableControlItem> ZKSelectableControlItem::itemWithTitle(const std::string& title) {
  // An empty string becomes a null title, so an item made from it carries no title at all.
  return itemWithAttributedTitle(title.empty() ? nullptr : NSAttributedString::create(title));
}

void ZKSelectableControlItem::setAttributedTitle(const Ref<NSAttributedString>& title) {
  // The cell showing this item observes the key and rebuilds its label from it, so the write has
  // to be announced.
  changeValueForKey("attributedTitle", [&] { attributedTitle_ = title; });
}

Ref<NSObject> ZKSelectableControlItem::objectValueForKey(const std::string& key) const {
  if (key == "attributedTitle") return attributedTitle_;
  return NSObject::objectValueForKey(key);
}

// --- Item button --------------------------------------------------------------------

Ref<_ZKSelectableControlItemButton> _ZKSelectableControlItemButton::create(CGRect frame) {
  return std::make_shared<_ZKSelectableControlItemButton>(frame);
}

// Both subviews exist from the start and stay for the life of the cell; selection only shows or
// hides the disc. That lets updateConstraints refer to both without checking.
_ZKSelectableControlItemButton::_ZKSelectableControlItemButton(CGRect frame) : _ZKControlItemButton(frame) {
  titleLabel_ = UILabel::create();
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(titleLabel_);
  Ref<UIImage> check = UIImage::imageNamed("ic_checkmark_tiny");
  // Template rendering makes the checkmark take the view's tint, which is set to white over the
  // green disc. If the image cannot be loaded, the view is created without one.
  selectionIndicatorImageView_ =
      UIImageView::create(check ? check->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr);
  // Keeps the checkmark at its own size in the middle of the disc instead of stretching it to
  // fill.
  selectionIndicatorImageView_->setContentMode(UIViewContentModeCenter);
  selectionIndicatorImageView_->setHidden(true);
  selectionIndicatorImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(selectionIndicatorImageView_);
  setNeedsUpdateConstraints();
}

// The style decides the border, the arrangement of title and disc, and the height, hence one
// refresh for each.
void _ZKSelectableControlItemButton::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  zk_themeStyleDidChange();
  setNeedsUpdateConstraints();
  invalidateIntrinsicContentSize();
}

void _ZKSelectableControlItemButton::setItem(const Ref<ZKSelectableControlItem>& item) {
  if (item == item_) return;
  // Stops observing the old item while item_ still refers to it. Without this, later changes to an
  // item no longer shown would keep refreshing the cell.
  if (item_) zk_cancelObservingObject(this, item_.get(), "attributedTitle");
  item_ = item;
  if (item_)
    zk_observeObject(this, item_.get(), "attributedTitle", 0,
                     ZKKVOAction(&_ZKSelectableControlItemButton::zk_themeStyleDidChange));
  zk_themeStyleDidChange();
}

void _ZKSelectableControlItemButton::selectedDidChange() {
  zk_themeStyleDidChange();
  selectionIndicatorImageView_->setHidden(!isSelected());
}

// The one place where title, border and disc colours are worked out, from the item, selection,
// highlight, style and theme together. It starts from those inputs each time, so it can be called
// repeatedly and in any order.
void _ZKSelectableControlItemButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  Ref<UIColor> titleColor = isSelected() ? zk_greenColor() : zk_blueColor();
  if (isHighlighted()) titleColor = zk_highlightedColor(titleColor);
  Ref<UIColor> borderColor = isSelected() ? zk_greenColor()
                             : zk_themeStyle(*this) == ZKThemeStyleDark ? darkBorderColor()
                                                                        : zk_lightGrayColor();
  selectionIndicatorImageView_->setBackgroundColor(zk_greenColor());
  selectionIndicatorImageView_->setTintColor(zk_whiteColor());

  const Ref<NSAttributedString> title = item_ ? item_->attributedTitle() : nullptr;
  if (title && title->length() > 0) {
    // Works on a copy, so the item's own string is left alone. The font, colour and paragraph
    // style set below cover the whole text and replace the item's values for these three; its
    // other attributes, such as an underline, remain.
    auto text = std::make_shared<NSMutableAttributedString>(*title);
    Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
    paragraph->alignment = NSTextAlignmentLeft;
    paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
    const NSRange all{0, text->length()};
    text->addAttribute(NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(itemTitleFontSize())), all);
    text->addAttribute(NSForegroundColorAttributeName, Ref<NSObject>(titleColor), all);
    text->addAttribute(NSParagraphStyleAttributeName, Ref<NSObject>(paragraph), all);
    titleLabel_->setAttributedText(text);
  } else {
    // Replaces any previous text, which would otherwise stay visible after the item or its title
    // is removed.
    titleLabel_->setAttributedText(NSAttributedString::create(""));
  }

  const double scale = UIScreen::mainScreen()->scale();
  const bool list = isList();
  // The width is given in device pixels and converted to points: at scale 2 an unselected cell
  // gets 0.5 and a selected one 1. Scale is a double, so the division keeps its fraction. List
  // rows have no border.
  const double borderWidth = list ? 0 : (isSelected() ? 2 : 1) / scale;
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) {
    layer.setBorderWidth(borderWidth);
    layer.setBorderColor(list ? CGColor::clear() : borderColor->CGColor());
  });
}

// The radii depend on final heights, so they are set after the base class has laid out the
// subviews and are recomputed whenever the size changes.
void _ZKSelectableControlItemButton::layoutSubviews() {
  _ZKControlItemButton::layoutSubviews();
  const double radius = isList() ? 0 : halfHeightToPoint(*this);
  const double discRadius = halfHeightToPoint(*selectionIndicatorImageView_);
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setCornerRadius(radius); });
  zk_actionsInhibitor(*selectionIndicatorImageView_->layer())->perform([&](CALayer& layer) {
    layer.setCornerRadius(discRadius);
  });
}

// Rebuilds the cell's constraints for its style. The old set is deactivated first because the two
// styles pin the same title and disc differently and would conflict.
void _ZKSelectableControlItemButton::updateConstraints() {
  zk_deactivateConstraints(layoutConstraints_);
  UIView& title = *titleLabel_;
  UIView& disc = *selectionIndicatorImageView_;
  std::vector<Ref<NSLayoutConstraint>> c = {
      zk_widthAnchor(disc)->constraintEqualToConstant(checkDiscSide()),
      zk_heightAnchor(disc)->constraintEqualToAnchor(zk_widthAnchor(disc)),
  };
  if (isList()) {
    removeGuideIfPresent(*this, leftArcLayoutGuide_);
    removeGuideIfPresent(*this, rightArcLayoutGuide_);
    c.push_back(zk_leadingAnchor(title)->constraintEqualToAnchor(zk_leadingAnchor(*this)));
    c.push_back(zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(*this)));
    c.push_back(zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    // The disc takes part in layout even while hidden, so the title does not shift or change
    // length on selection. In a 290-point row with a 22-point disc and a gap of 15, the title gets
    // 253.
    c.push_back(zk_leadingAnchor(disc)->constraintEqualToAnchor(zk_trailingAnchor(title), listTitleToDiscGap()));
    c.push_back(zk_trailingAnchor(disc)->constraintEqualToAnchor(zk_trailingAnchor(*this)));
    c.push_back(zk_centerYAnchor(disc)->constraintEqualToAnchor(zk_centerYAnchor(*this)));
  } else {
    addGuideIfMissing(*this, leftArcLayoutGuide_);
    addGuideIfMissing(*this, rightArcLayoutGuide_);
    const ZKLayoutGuide& left = *leftArcLayoutGuide_;
    const ZKLayoutGuide& right = *rightArcLayoutGuide_;
    c.push_back(left.topAnchor()->constraintEqualToAnchor(zk_topAnchor(*this)));
    c.push_back(left.bottomAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    c.push_back(left.leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(*this)));
    // Width equal to height makes each guide a square covering one rounded end, whatever the
    // cell's height.
    c.push_back(left.widthAnchor()->constraintEqualToAnchor(left.heightAnchor()));
    c.push_back(right.topAnchor()->constraintEqualToAnchor(zk_topAnchor(*this)));
    c.push_back(right.bottomAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    c.push_back(right.trailingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(*this)));
    c.push_back(right.widthAnchor()->constraintEqualToAnchor(right.heightAnchor()));
    // The title starts at the middle of the left square and stops where the right one begins; the
    // disc is centred in the right one. In a cell of 150 by 39, the title runs from 19.5 to 111
    // and the disc's centre is at 130.5.
    c.push_back(zk_leadingAnchor(title)->constraintEqualToAnchor(left.centerXAnchor()));
    c.push_back(zk_trailingAnchor(title)->constraintEqualToAnchor(right.leadingAnchor()));
    c.push_back(zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(*this)));
    c.push_back(zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    c.push_back(zk_centerXAnchor(disc)->constraintEqualToAnchor(right.centerXAnchor()));
    c.push_back(zk_centerYAnchor(disc)->constraintEqualToAnchor(right.centerYAnchor()));
  }
  layoutConstraints_ = std::move(c);
  zk_activateConstraints(layoutConstraints_);
  _ZKControlItemButton::updateConstraints();
}

CGSize _ZKSelectableControlItemButton::intrinsicContentSize() const {
  // The height is fixed by style and device class, while the width is left to the control's
  // constraints. These heights are what the control's vertical chain adds up.
  return {UIViewNoIntrinsicMetric, isList() ? listItemHeight() : gridItemHeight()};
}

// --- Control -------------------------------------------------------------------------

Ref<ZKSelectableControl> ZKSelectableControl::create(CGRect frame) {
  return std::make_shared<ZKSelectableControl>(frame);
}

ZKSelectableControl::ZKSelectableControl(CGRect frame) : UIView(frame) {}

// Used when existing cells switch to the list style. Counting from 1 gives one hairline fewer than
// there are rows, so a single row gets none.
void ZKSelectableControl::makeSeparators() {
  for (size_t i = 1; i < itemButtons_.size(); ++i) {
    itemSeparators_.push_back(makeRowSeparator());
    addSubview(itemSeparators_.back());
  }
}

void ZKSelectableControl::removeSeparators() {
  for (const Ref<ZKSeparatorView>& separator : itemSeparators_) separator->removeFromSuperview();
  itemSeparators_.clear();
}

// Discards the old cells and builds new ones, clearing the selection with them. Items are compared
// by identity and order, so passing the same items again changes nothing.
void ZKSelectableControl::setItems(const std::vector<Ref<ZKSelectableControlItem>>& items) {
  if (items == items_) return;
  for (const Ref<_ZKSelectableControlItemButton>& button : itemButtons_) button->removeFromSuperview();
  itemButtons_.clear();
  removeSeparators();
  items_ = items;
  // The stored positions refer to the old cells and would mark unrelated items as selected.
  indexesForSelectedItems_.clear();
  Ref<ZKSelectableControl> self = selfAs<ZKSelectableControl>();
  for (size_t i = 0; i < items_.size(); ++i) {
    Ref<_ZKSelectableControlItemButton> button = _ZKSelectableControlItemButton::create();
    button->setStyle(style_);
    button->setItem(items_[i]);
    button->setTarget(self);
    button->setAction([](NSObject& target, _ZKControlItemButton& button, UIEvent* event) {
      static_cast<ZKSelectableControl&>(target).didClickItemButton(
          static_cast<_ZKSelectableControlItemButton&>(button), event);
    });
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(button);
    itemButtons_.push_back(button);
    // The hairline above each row but the first, added right after its row.
    if (isList() && i > 0) {
      itemSeparators_.push_back(makeRowSeparator());
      addSubview(itemSeparators_.back());
    }
  }
  setNeedsUpdateConstraints();
  zk_themeStyleDidChange();
}

void ZKSelectableControl::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  for (const Ref<_ZKSelectableControlItemButton>& button : itemButtons_) button->setStyle(style);
  // The style is already stored, and setItems reads it when it creates cells, so nothing more is
  // needed while there are none.
  if (itemButtons_.empty()) return;
  // The emptiness check prevents a second set of hairlines; updateConstraints expects exactly one
  // between neighbouring rows.
  if (isList() && itemSeparators_.empty()) makeSeparators();
  if (!isList()) removeSeparators();
  setNeedsUpdateConstraints();
  // New separators take their colour at once.
  zk_themeStyleDidChange();
}

void ZKSelectableControl::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // The cells handle the theme themselves, so only the hairlines are coloured here, and the grid
  // has none.
  if (itemSeparators_.empty()) return;
  Ref<UIColor> color = zk_themeStyle(*this) == ZKThemeStyleDark ? darkSeparatorColor() : zk_lightGrayColor();
  for (const Ref<ZKSeparatorView>& separator : itemSeparators_) separator->setSeparatorColors({color});
}

// Lays out the cells in a chain pinned to both the top and the bottom, so the fixed cell heights
// determine the height of the control. With no cells, only the old constraints are dropped.
void ZKSelectableControl::updateConstraints() {
  zk_deactivateConstraints(layoutConstraints_);
  layoutConstraints_.clear();
  if (itemButtons_.empty()) {
    UIView::updateConstraints();
    return;
  }
  std::vector<Ref<NSLayoutConstraint>> c;
  const size_t count = itemButtons_.size();
  if (!isList()) {
    addGuideIfMissing(*this, leftItemLayoutGuide_);
    addGuideIfMissing(*this, rightItemLayoutGuide_);
    const ZKLayoutGuide& left = *leftItemLayoutGuide_;
    const ZKLayoutGuide& right = *rightItemLayoutGuide_;
    // Two guides of equal width stand for the columns, and cells align to them rather than to each
    // other. At a width of 375 with insets of 15 and a gap of 7, each is 169 wide: the left spans
    // 15 to 184 and the right 191 to 360.
    c.push_back(left.leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(*this), gridLeftInset()));
    c.push_back(right.leadingAnchor()->constraintEqualToAnchor(left.trailingAnchor(), gridColumnGap()));
    c.push_back(zk_trailingAnchor(*this)->constraintEqualToAnchor(right.trailingAnchor(), gridRightInset()));
    c.push_back(left.widthAnchor()->constraintEqualToAnchor(right.widthAnchor()));
    // Steps by row: i is the left cell and i + 1 its neighbour. The left cell carries the vertical
    // chain, since it exists in every row even when the count is odd.
    for (size_t i = 0; i < count; i += 2) {
      UIView& item = *itemButtons_[i];
      c.push_back(zk_leadingAnchor(item)->constraintEqualToAnchor(left.leadingAnchor()));
      c.push_back(zk_trailingAnchor(item)->constraintEqualToAnchor(left.trailingAnchor()));
      if (i == 0)
        c.push_back(zk_topAnchor(item)->constraintEqualToAnchor(zk_topAnchor(*this), gridTopInset()));
      else
        c.push_back(zk_topAnchor(item)->constraintEqualToAnchor(zk_bottomAnchor(*itemButtons_[i - 2]), gridRowGap()));
      // True for the last row only. Five items give rows at 0, 2 and 4, and with insets of 17,
      // gaps of 12 and cells of 39 the height is 17 + 3 * 39 + 2 * 12 + 17 = 175.
      if (i + 2 >= count)
        c.push_back(zk_bottomAnchor(item)->constraintEqualToAnchor(zk_bottomAnchor(*this), -gridBottomInset()));
      // With an odd count the last left cell has no neighbour, and the right column stays empty in
      // that row.
      if (i + 1 < count) {
        UIView& neighbour = *itemButtons_[i + 1];
        c.push_back(zk_leadingAnchor(neighbour)->constraintEqualToAnchor(right.leadingAnchor()));
        c.push_back(zk_trailingAnchor(neighbour)->constraintEqualToAnchor(right.trailingAnchor()));
        c.push_back(zk_topAnchor(neighbour)->constraintEqualToAnchor(zk_topAnchor(item)));
        c.push_back(zk_bottomAnchor(neighbour)->constraintEqualToAnchor(zk_bottomAnchor(item)));
      }
    }
  } else {
    // Guides belong to the grid alone. They are removed after their constraints were deactivated
    // at the top of this method.
    removeGuideIfPresent(*this, leftItemLayoutGuide_);
    removeGuideIfPresent(*this, rightItemLayoutGuide_);
    for (size_t i = 0; i < count; ++i) {
      UIView& item = *itemButtons_[i];
      if (i > 0) {
        UIView& separator = *itemSeparators_[i - 1];
        // The hairline spans the full width of the control, while the rows on either side are
        // inset.
        c.push_back(zk_leadingAnchor(separator)->constraintEqualToAnchor(zk_leadingAnchor(*this)));
        c.push_back(zk_trailingAnchor(separator)->constraintEqualToAnchor(zk_trailingAnchor(*this)));
        c.push_back(zk_topAnchor(separator)->constraintEqualToAnchor(zk_bottomAnchor(*itemButtons_[i - 1])));
        c.push_back(zk_topAnchor(item)->constraintEqualToAnchor(zk_bottomAnchor(separator)));
      } else {
        c.push_back(zk_topAnchor(item)->constraintEqualToAnchor(zk_topAnchor(*this)));
      }
      c.push_back(zk_leadingAnchor(item)->constraintEqualToAnchor(zk_leadingAnchor(*this), listSideInset()));
      c.push_back(zk_trailingAnchor(item)->constraintEqualToAnchor(zk_trailingAnchor(*this), -listSideInset()));
      if (i + 1 == count) c.push_back(zk_bottomAnchor(item)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    }
  }
  layoutConstraints_ = std::move(c);
  zk_activateConstraints(layoutConstraints_);
  UIView::updateConstraints();
}

void ZKSelectableControl::deselectAll(bool animated) {
  // Iterates over a copy because deselectItemAtIndex erases from the set, which would invalidate
  // the iterator of a loop running over it.
  const std::set<uint64_t> selected = indexesForSelectedItems_;
  for (uint64_t index : selected) deselectItemAtIndex(index, animated);
}

// Changes the cell and the set together and does not call the delegate, so selecting from code is
// silent. kNoIndex is tested before the range and therefore clears the selection instead of being
// logged.
void ZKSelectableControl::selectItemAtIndex(uint64_t index, bool animated) {
  if (index == kNoIndex) {
    deselectAll(animated);
    return;
  }
  if (index >= itemButtons_.size()) {
    logIndexOutOfRange("selectItemAtIndex", index, itemButtons_.size());
    return;
  }
  // Both tests come before deselectAll, so a refused or repeated selection leaves the other
  // selected items as they are.
  if (indexesForSelectedItems_.count(index) || !allowsSelection_) return;
  if (!allowsMultipleSelection_) deselectAll(animated);
  itemButtons_[index]->setSelected(true, animated);
  indexesForSelectedItems_.insert(index);
}

void ZKSelectableControl::deselectItemAtIndex(uint64_t index, bool animated) {
  if (index >= itemButtons_.size()) {
    logIndexOutOfRange("deselectItemAtIndex", index, itemButtons_.size());
    return;
  }
  // Deselecting an item that is not selected does nothing. allowsSelection_ is not consulted, so
  // existing selections can still be cleared while selecting is off.
  if (!indexesForSelectedItems_.count(index)) return;
  itemButtons_[index]->setSelected(false, animated);
  indexesForSelectedItems_.erase(index);
}

// A tap toggles its item, with the delegate able to stop it before anything changes. The delegate
// is fetched again for each call, since a callback may replace or release it.
void ZKSelectableControl::didClickItemButton(_ZKSelectableControlItemButton& button, UIEvent* event) {
  // A copy of the reference, so the item stays alive through the callbacks even if one of them
  // replaces the items.
  const Ref<ZKSelectableControlItem> item = button.item();
  uint64_t index = 0;
  while (index < items_.size() && items_[index] != item) ++index;
  if (index == items_.size()) return;
  if (indexesForSelectedItems_.count(index)) {
    // Returning true means the delegate has dealt with the tap itself, and the item stays selected
    // without the deselection question being asked.
    if (Ref<ZKSelectableControlDelegate> d = delegate();
        d && d->selectableControlDidClickSelectedItem(*this, *item, index, event))
      return;
    if (Ref<ZKSelectableControlDelegate> d = delegate(); d && !d->selectableControlShouldDeselectItem(*this, *item, index, event))
      return;
    deselectItemAtIndex(index, true);
    // Reports only a deselection that really took effect.
    if (indexesForSelectedItems_.count(index)) return;
    if (Ref<ZKSelectableControlDelegate> d = delegate()) d->selectableControlDidDeselectItem(*this, *item, index, event);
    return;
  }
  if (Ref<ZKSelectableControlDelegate> d = delegate(); d && !d->selectableControlShouldSelectItem(*this, *item, index, event))
    return;
  selectItemAtIndex(index, true);
  // selectItemAtIndex can decline, for instance when allowsSelection_ is false, and the delegate
  // must not then be told of a selection.
  if (!indexesForSelectedItems_.count(index)) return;
  if (Ref<ZKSelectableControlDelegate> d = delegate()) d->selectableControlDidSelectItem(*this, *item, index, event);
}
