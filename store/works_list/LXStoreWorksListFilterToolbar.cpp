/*
 * Draws the strip of category, filter and sort buttons and keeps each button's title, count, arrow
 * and colours in step with its state. A change of title, count or colour ends in
 * rebuildAttributedTitle, which asks for a new layout, and that layout places the arrow behind the
 * newly measured title. Selecting a button turns its arrow and reaches through the superview to
 * dim the other buttons, so the strip holds no selection state itself. Both classes are made
 * through their factory methods, which add the subviews and apply the first colours.
 */
#include "store/works_list/LXStoreWorksListFilterToolbar.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIImage.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kFilterToolbarAnimationDuration = 0.3;

// Takes a grey level on the 0 to 255 scale: 23 gives 23 / 255, about 0.09, in all three channels.
Ref<UIColor> filterToolbarGray(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }
// The strip's dark fill.
Ref<UIColor> filterToolbarDarkBackground() { return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1); }

}  // namespace

// --- Button ----------------------------------------------------------------------------

Ref<_LXStoreWorksListFilterView_Toolbar_Button> _LXStoreWorksListFilterView_Toolbar_Button::initWithLeftmostItem(
    bool leftmostItem, bool rightmostItem) {
  auto button = std::make_shared<_LXStoreWorksListFilterView_Toolbar_Button>(leftmostItem, rightmostItem);
  button->addSubview(button->titleLabel_);
  button->addSubview(button->imageView_);
  // Gives the arrow its first tint and the button its first fill. The title is still empty here,
  // so the rebuild at the end of this call just clears the label.
  button->zk_themeStyleDidChange();
  return button;
}

_LXStoreWorksListFilterView_Toolbar_Button::_LXStoreWorksListFilterView_Toolbar_Button(bool leftmostItem, bool)
    : _ZKControlItemButton(CGRectZero),
      leftmostItem_(leftmostItem),
      titleLabel_(UILabel::create()),
      imageView_(UIImageView::create()) {
  // As a template the arrow is drawn in the image view's tint colour, so one image serves every
  // state. Without the image the view stays empty and layout counts its size as zero.
  if (auto arrow = UIImage::imageNamed("ic_expand"))
    imageView_->setImage(arrow->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
}

void _LXStoreWorksListFilterView_Toolbar_Button::setTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  rebuildAttributedTitle();
}

void _LXStoreWorksListFilterView_Toolbar_Button::setNumberOfCriteria(uint64_t count) {
  if (count == numberOfCriteria_) return;
  numberOfCriteria_ = count;
  rebuildAttributedTitle();
}

// Builds the label's text afresh from title_, numberOfCriteria_ and the arrow's tint. An empty
// title clears the label, and a count is then not shown either.
void _LXStoreWorksListFilterView_Toolbar_Button::rebuildAttributedTitle() {
  if (title_.empty()) {
    titleLabel_->setAttributedText(nullptr);
    setNeedsLayout();
    return;
  }
  // The title borrows the arrow's tint so that both match. The tint must therefore be set before
  // this method runs, as zk_themeStyleDidChange does.
  Ref<UIColor> color = imageView_->tintColor() ? imageView_->tintColor() : zk_blackColor();
  auto text = NSMutableAttributedString::create(
      title_, {{NSFontAttributeName, zk_systemFontOfSize(zk_narrowDeviceClassValue(13, 14))},
               {NSForegroundColorAttributeName, color}});
  if (numberOfCriteria_ != 0 && numberOfCriteria_ != UINT64_MAX) {
    // The localized format receives the count as text, "2" for two criteria, and its result is
    // appended in smaller bold green type, raised by one point.
    std::string suffix =
        lx_localizedFormat("LXStoreWorksListFilterView.toolbarButton.titleLabel.suffixForNumberOfCriteria[numberOfCriteria=%@]",
                           std::to_string(numberOfCriteria_));
    text->appendAttributedString(*NSAttributedString::create(
        suffix, {{NSFontAttributeName, zk_boldSystemFontOfSize(zk_narrowDeviceClassValue(12, 13))},
                 {NSForegroundColorAttributeName, zk_greenColor()},
                 {NSBaselineOffsetAttributeName, 1.0}}));
  }
  auto paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  // Applied after the suffix is appended, so that the range covers title and count alike and a
  // text that is too long is cut at its end.
  text->addAttribute(NSParagraphStyleAttributeName, paragraph, NSRange{0, text->length()});
  titleLabel_->setAttributedText(text);
  // The title's measured width decides where the arrow goes, so a new text needs a new layout.
  setNeedsLayout();
}

void _LXStoreWorksListFilterView_Toolbar_Button::setSelected(bool selected, bool animated) {
  // The turn below is relative to the current one, so a repeated call with the same value must
  // stop here or the arrow would point the wrong way.
  if (selected == isSelected()) return;
  // The base class takes the new state first, because the colour pass that follows reads
  // isSelected().
  _ZKControlItemButton::setSelected(selected, animated);
  zk_themeStyleDidChange();
  const uint64_t easing = selected ? UIViewAnimationOptionCurveEaseIn : UIViewAnimationOptionCurveEaseOut;
  Ref<UIImageView> arrow = imageView_;
  // Each change adds another half turn in the same direction: selecting gives -180 degrees,
  // deselecting -360, which is upright again.
  UIView::animateWithDuration(animated ? kFilterToolbarAnimationDuration : 0, 0,
                              UIViewAnimationOptionBeginFromCurrentState | easing,
                              [arrow] { arrow->setTransform(CGAffineTransformRotate(arrow->transform(), -M_PI)); },
                              nullptr);
  if (Ref<UIView> parent = superview()) {
    // Walks a copy of the subviews, so the loop stays valid even if the parent's list changes
    // meanwhile. The cast leaves out the separators, and setDimmed does not touch the selection,
    // so the siblings do not call back into this method.
    for (const Ref<UIView>& sibling : std::vector<Ref<UIView>>(parent->subviews())) {
      auto button = std::dynamic_pointer_cast<_LXStoreWorksListFilterView_Toolbar_Button>(sibling);
      if (button && button.get() != this) button->setDimmed(selected, animated);
    }
  }
}

void _LXStoreWorksListFilterView_Toolbar_Button::setDimmed(bool dimmed, bool) {
  if (dimmed == dimmed_) return;
  dimmed_ = dimmed;
  zk_themeStyleDidChange();
}

// Works out all colours from selection, highlight, dimming and theme, and is called again whenever
// one of these changes. Highlighting alters the tint already chosen, so a pressed selected button
// shows a variant of green, a pressed unselected one a variant of blue.
void _LXStoreWorksListFilterView_Toolbar_Button::zk_themeStyleDidChange() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIColor> tint = isSelected() ? zk_greenColor() : zk_blueColor();
  if (isHighlighted()) tint = zk_highlightedColor(tint);
  imageView_->setTintColor(tint);
  if (dark) {
    // An undimmed button has the same fill as the strip behind it; a dimmed one takes the general
    // background colour and so recedes.
    setBackgroundColor(dimmed_ ? zk_darkBackgroundColor() : filterToolbarDarkBackground());
  } else {
    setBackgroundColor(dimmed_ ? zk_lightBackgroundColor() : zk_whiteColor());
  }
  // Comes last because the title copies the tint set above.
  rebuildAttributedTitle();
}

void _LXStoreWorksListFilterView_Toolbar_Button::layoutSubviews() {
  _ZKControlItemButton::layoutSubviews();
  const CGRect bounds = this->bounds();
  // A 4.7-inch phone's third of the width shows "Most popular" whole only at the tighter values.
  const double leading = leftmostItem_ ? zk_narrowDeviceClassValue(13, 15) : zk_narrowDeviceClassValue(10, 12);
  const double gap = zk_narrowDeviceClassValue(9, 11);
  const double trailing = zk_narrowDeviceClassValue(13, 15);
  const CGSize arrow = imageView_->image() ? imageView_->image()->size() : CGSizeZero;
  // The arrow keeps its size; the title gives way and is cut at its tail.
  const double titleWidth =
      std::max(0.0, std::min(titleLabel_->intrinsicContentSize().width,
                             bounds.size.width - leading - gap - arrow.width - trailing));
  titleLabel_->setFrame(CGRectMake(leading, 0, titleWidth, bounds.size.height));
  // The frame is set on an unturned arrow, which then keeps its turn.
  CGAffineTransform turn = imageView_->transform();
  // A view's frame is not dependable while its transform is other than the identity, so the turn
  // is taken off for the assignment and put back after it.
  imageView_->setTransform(CGAffineTransformIdentity);
  imageView_->setFrame(CGRectMake(leading + titleWidth + gap, std::round((bounds.size.height - arrow.height) / 2),
                                  arrow.width, arrow.height));
  imageView_->setTransform(turn);
}

// --- Toolbar ---------------------------------------------------------------------------

double _LXStoreWorksListFilterView_Toolbar::height() { return zk_deviceClassValue(40, 42); }

Ref<_LXStoreWorksListFilterView_Toolbar> _LXStoreWorksListFilterView_Toolbar::create(CGRect frame) {
  auto toolbar = std::make_shared<_LXStoreWorksListFilterView_Toolbar>(frame);
  for (const Ref<UIView>& view : std::vector<Ref<UIView>>{toolbar->categoryButton_, toolbar->verticalSeparatorView1_,
                                                         toolbar->filterButton_, toolbar->verticalSeparatorView2_,
                                                         toolbar->sortButton_, toolbar->bottomSeparatorView_})
    toolbar->addSubview(view);
  toolbar->zk_themeStyleDidChange();
  return toolbar;
}

_LXStoreWorksListFilterView_Toolbar::_LXStoreWorksListFilterView_Toolbar(CGRect frame)
    : UIView(frame),
      categoryButton_(_LXStoreWorksListFilterView_Toolbar_Button::initWithLeftmostItem(true, false)),
      filterButton_(_LXStoreWorksListFilterView_Toolbar_Button::initWithLeftmostItem(false, false)),
      sortButton_(_LXStoreWorksListFilterView_Toolbar_Button::initWithLeftmostItem(false, true)),
      verticalSeparatorView1_(ZKSeparatorView::create()),
      verticalSeparatorView2_(ZKSeparatorView::create()),
      bottomSeparatorView_(ZKSeparatorView::create()) {
  // Layout reads the width of these two and the height of the bottom separator, so the axis set
  // here decides which measure carries the line's thickness.
  for (const auto& separator : {verticalSeparatorView1_, verticalSeparatorView2_}) {
    separator->setSeparatorAxis(1);
    separator->setSeparatorSizeClass(1);
  }
  bottomSeparatorView_->setSeparatorAxis(0);
  bottomSeparatorView_->setSeparatorSizeClass(1);
}

// Takes the bottom line off the height, then sets buttons and separators side by side from the
// left. With a width of 375 and separators of 0.5, each button gets (375 - 1) / 3, about 124.67,
// and the last one ends at 375.
void _LXStoreWorksListFilterView_Toolbar::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect bounds = this->bounds();
  const double hairline = bottomSeparatorView_->intrinsicContentSize().height;
  const double buttonsHeight = std::max(0.0, bounds.size.height - hairline);
  bottomSeparatorView_->setFrame(CGRectMake(0, buttonsHeight, bounds.size.width, hairline));
  const double separator = verticalSeparatorView1_->intrinsicContentSize().width;
  const double buttonWidth = std::max(0.0, (bounds.size.width - 2 * separator) / 3);
  double x = 0;
  for (const Ref<UIView>& view : std::vector<Ref<UIView>>{categoryButton_, verticalSeparatorView1_, filterButton_,
                                                         verticalSeparatorView2_, sortButton_}) {
    // The view's type decides its width, so the list above must keep the order in which the strip
    // is to appear.
    const double width = std::dynamic_pointer_cast<ZKSeparatorView>(view) ? separator : buttonWidth;
    view->setFrame(CGRectMake(x, 0, width, buttonsHeight));
    x += width;
  }
}

// Colours just the strip and its lines; the buttons are theme observers themselves and set their
// own fill.
void _LXStoreWorksListFilterView_Toolbar::zk_themeStyleDidChange() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  setBackgroundColor(dark ? filterToolbarDarkBackground() : zk_whiteColor());
  Ref<UIColor> line = dark ? filterToolbarGray(23) : zk_lightGrayColor();
  for (const auto& separator : {verticalSeparatorView1_, verticalSeparatorView2_, bottomSeparatorView_})
    separator->setSeparatorColors({line});
}
