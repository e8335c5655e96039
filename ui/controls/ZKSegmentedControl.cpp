/*
 * Draws a row of equal-width cells and keeps one index saying which of them is selected. setItems
 * builds the cells, the hairlines and, in the tabs style, the bar; updateConstraints then ties
 * them together by position, so those vectors must stay in step with the items. A tap reaches
 * didClickItemButton, which selects through setSelectedItem and setIndexOfSelectedItem and then
 * tells the delegate; callers that set the selection themselves take the same route without the
 * delegate. Each cell observes its item and redraws when it changes. A free function at the end
 * decides whether a collapsed control slides back after a drag.
 */
#include "ui/controls/ZKSegmentedControl.h"

#include <cmath>

#include "foundation/HVKLogger.h"
#include "foundation/ZKKVOController.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Points; the tighter value is the 3.5- and 4-inch phones'.
double titleFontSize() { return zk_deviceClassValue(15, 16); }
double defaultHeight() { return zk_deviceClassValue(37, 39); }
constexpr double kCompactHeight = 30;
constexpr double kTabsHeight = 42;
// Counts only when an image and a title appear together; an image alone is centred without it.
constexpr double kImageToTitleGap = 5;

// Callers pass axis 1 for the hairlines between cells and 0 for those beneath them. They also add
// the view and constrain it, which is why the autoresizing mask is off: constraints translated
// from it would conflict with theirs.
Ref<ZKSeparatorView> makeSeparator(uint64_t axis) {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(axis);
  separator->setSeparatorSizeClass(1);
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  return separator;
}

}  // namespace

// --- Item ----------------------------------------------------------------------------

Ref<ZKSegmentedControlItem> ZKSegmentedControlItem::itemWithImage(const Ref<UIImage>& image, const std::string& title) {
  auto item = std::make_shared<ZKSegmentedControlItem>();
  // The fields are written directly because nothing can be observing an item that was just made.
  item->image_ = image;
  item->title_ = title;
  return item;
}

void ZKSegmentedControlItem::setImage(const Ref<UIImage>& image) {
  // The assignment runs inside changeValueForKey so that observers hear of it. A bare write to
  // image_ would leave the cell showing the old picture.
  changeValueForKey("image", [&] { image_ = image; });
}

void ZKSegmentedControlItem::setTitle(const std::string& title) {
  changeValueForKey("title", [&] { title_ = title; });
}

Value ZKSegmentedControlItem::valueForKey(const std::string& key) const {
  // An empty title reads as an empty Value, so a reader by key sees no title rather than a blank
  // string. The image is an object and is answered by objectValueForKey.
  if (key == "title") return title_.empty() ? Value() : Value(title_);
  return NSObject::valueForKey(key);
}

Ref<NSObject> ZKSegmentedControlItem::objectValueForKey(const std::string& key) const {
  if (key == "image") return image_;
  return NSObject::objectValueForKey(key);
}

// --- Indicator -------------------------------------------------------------------------

void _ZKSegmentedControlItemSelectionIndicator::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(zk_greenColor());
}

// --- Cell -----------------------------------------------------------------------------

Ref<_ZKSegmentedControlItemButton> _ZKSegmentedControlItemButton::create(CGRect frame) {
  return std::make_shared<_ZKSegmentedControlItemButton>(frame);
}

_ZKSegmentedControlItemButton::_ZKSegmentedControlItemButton(CGRect frame) : _ZKControlItemButton(frame) {
  // drawRect centres its content in the bounds, so a resized cell has to be drawn again; the
  // default content mode would stretch the old drawing instead.
  setContentMode(UIViewContentModeRedraw);
}

void _ZKSegmentedControlItemButton::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  setNeedsDisplay();
}

void _ZKSegmentedControlItemButton::setLeftmostItem(bool leftmost) {
  if (leftmost == leftmostItem_) return;
  leftmostItem_ = leftmost;
  setNeedsDisplay();
}

void _ZKSegmentedControlItemButton::setRightmostItem(bool rightmost) {
  if (rightmost == rightmostItem_) return;
  rightmostItem_ = rightmost;
  setNeedsDisplay();
}

// Moves the cell's observation from the old item to the new one. Both calls name the same two
// keys, so a key added to one must be added to the other.
void _ZKSegmentedControlItemButton::setItem(const Ref<ZKSegmentedControlItem>& item) {
  if (item == item_) return;
  // This has to come before the assignment, while item_ still holds the old item and keeps it
  // alive.
  if (item_) zk_cancelObservingObject(this, item_.get(), std::vector<std::string>{"image", "title"});
  item_ = item;
  if (item_)
    zk_observeObject(this, item_.get(), std::vector<std::string>{"image", "title"}, 0,
                     ZKKVOAction(&_ZKSegmentedControlItemButton::setNeedsDisplay));
  setNeedsDisplay();
}

void _ZKSegmentedControlItemButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Colours are looked up during drawing, so a redraw is enough to pick up the new theme.
  setNeedsDisplay();
}

// Centres image, gap and title as one group. In a 100 by 39 cell, a 16-point image and a title
// measuring 40.3 by 19.1 give a title of 41 by 20 and a group 62 wide. The image then starts at x
// 19, the title at 40 (19 + 16 + 5), and the title's y is 9.5 rounded to 10.
void _ZKSegmentedControlItemButton::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect b = bounds();
  context->setFillColor((isSelected() ? zk_whiteColor() : zk_lightBackgroundColor())->CGColor());
  context->fillRect(b);
  if (!item_) return;
  Ref<UIColor> color = isSelected() ? zk_greenColor() : zk_blueColor();
  // Adjusts whichever colour the selection chose, so it must follow that choice.
  if (isHighlighted()) color = zk_highlightedColor(color);

  Ref<UIImage> image = item_->image();
  // Images marked as always original keep their own colours; others are tinted to match the title.
  if (image && image->renderingMode() != UIImageRenderingModeAlwaysOriginal)
    image = zk_tintedImageUsingColor(image, color);
  const std::string& title = item_->title();
  if (!title.empty()) {
    const double imageSlot = image ? image->size().width + kImageToTitleGap : 0;
    // Only the width left beside the image is offered to the title, so a long title is cut with an
    // ellipsis instead of pushing the image out.
    const double available = b.size.width - imageSlot;
    Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
    paragraph->alignment = NSTextAlignmentCenter;
    paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
    const NSAttributes attributes = {
        {NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(titleFontSize()))},
        {NSForegroundColorAttributeName, Ref<NSObject>(color)},
        {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)},
    };
    const CGRect measured =
        boundingRectWithSize(title, {available, b.size.height}, NSStringDrawingUsesLineFragmentOrigin, attributes);
    // Measured sizes are fractional. Rounding up keeps the drawing rectangle from being slightly
    // narrower than the text, which would truncate a title that fits.
    const double tw = std::ceil(measured.size.width);
    const double th = std::ceil(measured.size.height);
    const double contentX = b.origin.x + std::round((b.size.width - (tw + imageSlot)) / 2);
    const double titleY = b.origin.y + std::round((b.size.height - th) / 2);
    double titleX = contentX;
    CGRect imageRect{};
    if (image) {
      const CGSize size = image->size();
      imageRect = {{contentX, b.origin.y + std::round((b.size.height - size.height) / 2)}, size};
      titleX = CGRectGetMaxX(imageRect) + kImageToTitleGap;
    }
    drawInRect(title, {{titleX, titleY}, {tw, th}}, attributes);
    if (image) image->drawInRect(imageRect);
    return;
  }
  if (image) {
    const CGSize size = image->size();
    image->drawAtPoint({b.origin.x + std::round((b.size.width - size.width) / 2),
                        b.origin.y + std::round((b.size.height - size.height) / 2)});
  }
}

// --- Control --------------------------------------------------------------------------

Ref<ZKSegmentedControl> ZKSegmentedControl::create(CGRect frame) { return std::make_shared<ZKSegmentedControl>(frame); }

ZKSegmentedControl::ZKSegmentedControl(CGRect frame) : UIView(frame) {}

// Used when existing cells switch to the tabs style. It appends one hairline per cell, so the
// vector must be empty beforehand; updateConstraints pairs hairlines and cells by index.
void ZKSegmentedControl::makeBottomSeparators() {
  for (size_t i = 0; i < itemButtons_.size(); ++i) {
    itemBottomSeparators_.push_back(makeSeparator(0));
    addSubview(itemBottomSeparators_.back());
  }
}

void ZKSegmentedControl::removeBottomSeparators() {
  for (const Ref<ZKSeparatorView>& separator : itemBottomSeparators_) separator->removeFromSuperview();
  itemBottomSeparators_.clear();
}

// The bar starts hidden because it has no horizontal position until a cell is selected. It is
// added after the cells and so lies above them.
void ZKSegmentedControl::makeIndicator() {
  itemSelectionIndicator_ = std::make_shared<_ZKSegmentedControlItemSelectionIndicator>();
  itemSelectionIndicator_->setHidden(true);
  itemSelectionIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(itemSelectionIndicator_);
}

// The centring constraint is kept apart from layoutConstraints_, so updateConstraints would not
// deactivate it and it has to be released here. Callers request a constraint update afterwards,
// which drops the bar's width and bottom constraints.
void ZKSegmentedControl::removeIndicator() {
  if (itemSelectionIndicatorCenterXLayoutConstraint_) zk_setActive(itemSelectionIndicatorCenterXLayoutConstraint_, false);
  itemSelectionIndicatorCenterXLayoutConstraint_ = nullptr;
  if (itemSelectionIndicator_) itemSelectionIndicator_->removeFromSuperview();
  itemSelectionIndicator_ = nullptr;
}

// Rebuilds all cells from scratch. The comparison is by item identity and order: passing the same
// items again keeps the cells and the selection, while equal-looking new items replace them.
void ZKSegmentedControl::setItems(const std::vector<Ref<ZKSegmentedControlItem>>& items) {
  if (items == items_) return;
  for (const auto& button : itemButtons_) button->removeFromSuperview();
  for (const auto& separator : itemSeparators_) separator->removeFromSuperview();
  itemButtons_.clear();
  itemSeparators_.clear();
  removeBottomSeparators();
  removeIndicator();
  items_ = items;
  // Assigned directly, since setIndexOfSelectedItem would try to deselect a button that has
  // already been cleared from itemButtons_.
  indexOfSelectedItem_ = kNoIndex;
  Ref<ZKSegmentedControl> self = selfAs<ZKSegmentedControl>();
  for (size_t i = 0; i < items_.size(); ++i) {
    Ref<_ZKSegmentedControlItemButton> button = _ZKSegmentedControlItemButton::create();
    button->setStyle(style_);
    button->setItem(items_[i]);
    button->setTarget(self);
    button->setAction([](NSObject& target, _ZKControlItemButton& button, UIEvent* event) {
      // The casts rely on the target being this control and the sender being one of its cells, as
      // set up in this loop.
      static_cast<ZKSegmentedControl&>(target).didClickItemButton(static_cast<_ZKSegmentedControlItemButton&>(button),
                                                                  event);
    });
    // A single cell is both leftmost and rightmost.
    button->setLeftmostItem(i == 0);
    button->setRightmostItem(i + 1 == items_.size());
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(button);
    itemButtons_.push_back(button);
    if (i > 0) {
      itemSeparators_.push_back(makeSeparator(1));
      addSubview(itemSeparators_.back());
    }
    if (isTabs()) {
      itemBottomSeparators_.push_back(makeSeparator(0));
      addSubview(itemBottomSeparators_.back());
    }
  }
  if (!items_.empty() && isTabs()) makeIndicator();
  setNeedsUpdateConstraints();
  zk_themeStyleDidChange();
}

// Existing cells are kept and restyled; only the hairlines beneath them and the bar are added or
// removed. With no cells the style is just stored, and setItems applies it later.
void ZKSegmentedControl::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  for (const auto& button : itemButtons_) button->setStyle(style);
  if (!itemButtons_.empty()) {
    if (isTabs()) {
      if (itemBottomSeparators_.empty()) makeBottomSeparators();
      if (!itemSelectionIndicator_) {
        makeIndicator();
        // An existing selection shows its bar at once.
        if (indexOfSelectedItem_ != kNoIndex) {
          const uint64_t index = indexOfSelectedItem_;
          // Clearing the index gets past the early return for an unchanged index, so the call
          // below runs in full and attaches the new bar to its cell.
          indexOfSelectedItem_ = kNoIndex;
          itemButtons_[index]->setSelected(false);
          setIndexOfSelectedItem(index, false);
        }
      }
    } else {
      removeBottomSeparators();
      removeIndicator();
    }
    setNeedsUpdateConstraints();
    // New hairlines take their colour at once.
    zk_themeStyleDidChange();
  }
  // The height depends on the style even when there are no cells, so this stays outside the block
  // above.
  invalidateIntrinsicContentSize();
}

CGSize ZKSegmentedControl::intrinsicContentSize() const {
  const double height = style_ == ZKSegmentedControlStyleCompact ? kCompactHeight
                        : isTabs()                                ? kTabsHeight
                                                                  : defaultHeight();
  return {UIViewNoIntrinsicMetric, height};
}

void ZKSegmentedControl::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  for (const auto& separator : itemSeparators_) separator->setSeparatorColors({zk_lightGrayColor()});
  for (const auto& separator : itemBottomSeparators_) separator->setSeparatorColors({zk_lightGrayColor()});
}

// Chains the row from edge to edge: cell, hairline, cell, with every later cell as wide as the
// first. The control's width is thereby shared out without any cell width being computed.
void ZKSegmentedControl::updateConstraints() {
  zk_deactivateConstraints(layoutConstraints_);
  layoutConstraints_.clear();
  if (!itemButtons_.empty()) {
    std::vector<Ref<NSLayoutConstraint>> c;
    UIView& first = *itemButtons_[0];
    for (size_t i = 0; i < itemButtons_.size(); ++i) {
      UIView& button = *itemButtons_[i];
      // Either there are no bottom hairlines or exactly one per cell. When present, the cell stops
      // at its hairline instead of reaching the control's bottom edge.
      if (!itemBottomSeparators_.empty()) {
        UIView& bottom = *itemBottomSeparators_[i];
        c.push_back(zk_leadingAnchor(bottom)->constraintEqualToAnchor(zk_leadingAnchor(button)));
        c.push_back(zk_trailingAnchor(bottom)->constraintEqualToAnchor(zk_trailingAnchor(button)));
        c.push_back(zk_topAnchor(button)->constraintEqualToAnchor(zk_topAnchor(*this)));
        c.push_back(zk_bottomAnchor(button)->constraintEqualToAnchor(zk_topAnchor(bottom)));
        c.push_back(zk_bottomAnchor(bottom)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
      } else {
        c.push_back(zk_topAnchor(button)->constraintEqualToAnchor(zk_topAnchor(*this)));
        c.push_back(zk_bottomAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
      }
      if (i > 0) {
        // Three cells have two separators between them, so the one before cell i sits at i - 1.
        UIView& separator = *itemSeparators_[i - 1];
        c.push_back(zk_topAnchor(separator)->constraintEqualToAnchor(zk_topAnchor(*this)));
        c.push_back(zk_bottomAnchor(separator)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
        c.push_back(zk_leadingAnchor(separator)->constraintEqualToAnchor(zk_trailingAnchor(*itemButtons_[i - 1])));
        c.push_back(zk_leadingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(separator)));
        c.push_back(zk_widthAnchor(button)->constraintEqualToAnchor(zk_widthAnchor(first)));
      } else {
        c.push_back(zk_leadingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(*this)));
      }
    }
    c.push_back(zk_trailingAnchor(*itemButtons_.back())->constraintEqualToAnchor(zk_trailingAnchor(*this)));
    // Only width and bottom are fixed here. The horizontal position belongs to the constraint that
    // setIndexOfSelectedItem swaps, so rebuilding the layout does not move the bar.
    if (itemSelectionIndicator_) {
      c.push_back(zk_widthAnchor(*itemSelectionIndicator_)->constraintEqualToAnchor(zk_widthAnchor(first)));
      c.push_back(zk_bottomAnchor(*itemSelectionIndicator_)->constraintEqualToAnchor(zk_bottomAnchor(*this)));
    }
    layoutConstraints_ = std::move(c);
    zk_activateConstraints(layoutConstraints_);
  }
  // UIKit expects the superclass call to be the last step.
  UIView::updateConstraints();
}

// Swaps the selected cell and then moves the bar by replacing its centring constraint. An index
// out of range leaves the current selection untouched.
void ZKSegmentedControl::setIndexOfSelectedItem(uint64_t index, bool animated) {
  if (index == indexOfSelectedItem_) return;
  if (index != kNoIndex && index >= itemButtons_.size()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "setIndexOfSelectedItem: index %llu is outside the %zu items.",
                                            static_cast<unsigned long long>(index), itemButtons_.size());
    return;
  }
  // Both cells and the stored index change inside the block, so observers notified at its end see
  // a consistent selection.
  changeValueForKey("indexOfSelectedItem", [&] {
    if (indexOfSelectedItem_ != kNoIndex) itemButtons_[indexOfSelectedItem_]->setSelected(false, animated);
    if (index != kNoIndex) itemButtons_[index]->setSelected(true, animated);
    indexOfSelectedItem_ = index;
  });
  if (!itemSelectionIndicator_) return;
  // The old constraint must go first; two active ones would tie the bar to two cells at once.
  if (itemSelectionIndicatorCenterXLayoutConstraint_) zk_setActive(itemSelectionIndicatorCenterXLayoutConstraint_, false);
  itemSelectionIndicatorCenterXLayoutConstraint_ = nullptr;
  if (index == kNoIndex) {
    itemSelectionIndicator_->setHidden(true);
    return;
  }
  itemSelectionIndicatorCenterXLayoutConstraint_ =
      zk_centerXAnchor(*itemSelectionIndicator_)->constraintEqualToAnchor(zk_centerXAnchor(*itemButtons_[index]));
  zk_setActive(itemSelectionIndicatorCenterXLayoutConstraint_, true);
  // A bar that was hidden has no meaningful old position, so it appears in place instead of
  // sliding in.
  if (itemSelectionIndicator_->isHidden()) {
    // It takes its place at the next layout pass.
    itemSelectionIndicator_->setHidden(false);
    return;
  }
  Weak<ZKSegmentedControl> weakSelf = selfAs<ZKSegmentedControl>();
  // The constraint has already changed, and forcing layout inside the animation block is what
  // makes the bar slide. A duration of zero places it immediately.
  UIView::animateWithDuration(animated ? kSelectionDuration : 0, [weakSelf] {
    if (Ref<ZKSegmentedControl> self = weakSelf.lock()) self->layoutIfNeeded();
  });
}

Ref<ZKSegmentedControlItem> ZKSegmentedControl::selectedItem() const {
  return indexOfSelectedItem_ == kNoIndex ? nullptr : items_[indexOfSelectedItem_];
}

void ZKSegmentedControl::setSelectedItem(const Ref<ZKSegmentedControlItem>& item, bool animated) {
  if (!item) {
    setIndexOfSelectedItem(kNoIndex, animated);
    return;
  }
  // Items are matched by identity and the first match wins, so an item listed twice resolves to
  // its earlier position.
  uint64_t index = 0;
  while (index < items_.size() && items_[index] != item) ++index;
  if (index == items_.size()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "setSelectedItem: the item is not one of the %zu items.", items_.size());
    return;
  }
  setIndexOfSelectedItem(index, animated);
}

void ZKSegmentedControl::continueInteractiveTransitionWithPercentComplete(double p) {
  if (!itemSelectionIndicator_) return;
  const double width = bounds().size.width;
  const double w = itemSelectionIndicator_->bounds().size.width;
  CGPoint centre = itemSelectionIndicator_->center();
  // Maps progress to the bar's centre, keeping the bar inside the control at both ends. With a
  // width of 320 and a bar of 80, p = 0 gives 40, p = 0.5 gives 160 and p = 1 gives 280.
  centre.x = std::round((width - w) * p + w / 2);
  itemSelectionIndicator_->setCenter(centre);
}

void ZKSegmentedControl::endInteractiveTransition() {
  if (!itemSelectionIndicator_ || itemButtons_.empty()) return;
  const double x = itemSelectionIndicator_->center().x;
  for (size_t i = 0; i < itemButtons_.size(); ++i) {
    const CGRect frame = itemButtons_[i]->frame();
    // Taking the cell's own middle for y makes this a purely horizontal test. A centre that falls
    // on a hairline between cells matches none, and the selection stays as it was.
    if (CGRectContainsPoint(frame, {x, CGRectGetMidY(frame)})) {
      setIndexOfSelectedItem(i, false);
      return;
    }
  }
}

void ZKSegmentedControl::didClickItemButton(_ZKSegmentedControlItemButton& button, UIEvent* event) {
  const Ref<ZKSegmentedControlItem> item = button.item();
  // The null check matters when nothing is selected: a cell without an item would otherwise equal
  // the null selection and be reported as tapped again.
  if (item && item == selectedItem()) {
    if (Ref<ZKSegmentedControlDelegate> d = delegate())
      d->segmentedControlDidSelectCurrentItem(*this, *item, indexOfSelectedItem_, event);
    return;
  }
  setSelectedItem(item, true);
  // Read back rather than assumed, because observers run during the change and the delegate is to
  // receive the selection as it now stands.
  Ref<ZKSegmentedControlItem> selected = selectedItem();
  if (!selected) return;
  if (Ref<ZKSegmentedControlDelegate> d = delegate())
    d->segmentedControlDidSelectItem(*this, *selected, indexOfSelectedItem_, event);
}

Value ZKSegmentedControl::valueForKey(const std::string& key) const {
  if (key == "indexOfSelectedItem") return indexOfSelectedItem_;
  return UIView::valueForKey(key);
}

std::vector<std::string> ZKSegmentedControl::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // selectedItem is derived from the index, so its observers are notified whenever the index
  // changes.
  if (key == "selectedItem") return {"indexOfSelectedItem"};
  return UIView::keyPathsForValuesAffectingValueForKey(key);
}

bool lx_showsCollapsingControlAfterDrag(double velocityY, double constant, double controlHeight, double targetOffsetY,
                                        double topInset) {
  // The double epsilon: any motion at all counts as a direction.
  constexpr double kEpsilon = 2.220446049250313e-16;
  if (velocityY <= -kEpsilon) return true;
  // With a height of 44, a stopped drag shows the control for a constant of -20, since that is
  // above -22. At -30 the decision falls through to the resting offset.
  if (velocityY < kEpsilon && constant >= -0.5 * controlHeight) return true;
  // A scroll view at its top rests at minus the inset, so this asks whether the list stops less
  // than one control height below that. With a height of 44 and an inset of 64, the limit is -20.
  return targetOffsetY < controlHeight - topInset;
}
