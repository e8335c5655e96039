/*
 * Builds one table-of-contents row from its entry, page number and composite and placeholder
 * flags. Changing one of these schedules a single rebuild on the main run loop; the rebuild sets
 * texts and colours, creates or drops the optional labels, then asks for new constraints.
 * updateConstraints picks its arrangement by which labels exist, so contents must be rebuilt
 * before constraints are. Separators go another way: the topmost and bottommost setters add or
 * remove them at once, and layoutSubviews places them by frame. Theme, selection and highlight
 * changes meet in zk_themeStyleDidChange, which recolours separators and background and schedules
 * a rebuild for the text.
 */
#include "reader/navigation/_LXReaderTableOfContentsItemCell.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSDateFormatter.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// M: separator and background inset, half the title's base inset, the gap
// before the trailing label, half the trailing inset.
double cellMargin() { return zk_deviceClassValue(13, 15); }
double compositeTitleTop() { return zk_deviceClassValue(15, 17); }
double compositePublishTimeGap() { return zk_deviceClassValue(5, 7); }
double compositeAbstractGap() { return zk_deviceClassValue(15, 17); }
double compositeBottom() { return zk_deviceClassValue(15, 17); }
double pageNumberFontSize() { return zk_deviceClassValue(12, 13); }
double placeholderFontSize() { return zk_deviceClassValue(10, 11); }
double publishTimeFontSize() { return zk_deviceClassValue(12, 13); }
double abstractFontSize() { return zk_deviceClassValue(15, 16); }
double abstractLineHeight() { return zk_deviceClassValue(18, 20); }
constexpr int64_t kAbstractLines = 3;

Ref<UIColor> rgb(int red, int green, int blue) { return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1); }

// Reads as first = second + constant, so the sign depends on the order of the items: a label's
// trailing edge pinned to the content's takes a negative inset, while the content's bottom pinned
// to the abstract's bottom takes a positive one.
Ref<NSLayoutConstraint> pin(const LayoutItem& first, NSLayoutAttribute firstAttribute, const LayoutItem& second,
                            NSLayoutAttribute secondAttribute, double constant = 0) {
  return NSLayoutConstraint::constraintWithItem(first, firstAttribute, NSLayoutRelationEqual, second, secondAttribute, 1,
                                                constant);
}

}  // namespace

// Use this rather than the constructor: the constructor makes the bottom separator but leaves it
// outside the view tree, and only this method adds it to the cell.
Ref<_LXReaderTableOfContentsItemCell> _LXReaderTableOfContentsItemCell::create(const std::string& reuseIdentifier) {
  auto cell = std::make_shared<_LXReaderTableOfContentsItemCell>(reuseIdentifier);
  cell->addSubview(cell->bottommostTopSeparatorView_);
  return cell;
}

_LXReaderTableOfContentsItemCell::_LXReaderTableOfContentsItemCell(const std::string& reuseIdentifier) {
  setReuseIdentifier(reuseIdentifier);
  setBackgroundColor(UIColor::clearColor());
  setSelectionStyle(UITableViewCellSelectionStyleDefault);
  Ref<UIView> background = UIView::create();
  background->setUserInteractionEnabled(false);
  setSelectedBackgroundView(background);
  // Made before the other separators and kept for the cell's whole life. makeSeparator copies its
  // colours, and layoutSubviews and zk_themeStyleDidChange use it without a null check.
  bottommostTopSeparatorView_ = makeSeparator();
  titleLabel_ = UILabel::create();
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setTextAlignment(NSTextAlignmentLeft);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  titleLabel_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  // When a measured row comes out a little short, the abstract's last line gives, never the title or date.
  titleLabel_->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView()->addSubview(titleLabel_);
}

Ref<ZKSeparatorView> _LXReaderTableOfContentsItemCell::makeSeparator() {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  // A separator added after the last theme change takes the colours already on show instead of
  // waiting for the next one. The first separator has nothing to copy from and gets its colours in
  // zk_themeStyleDidChange.
  if (bottommostTopSeparatorView_) separator->setSeparatorColors(bottommostTopSeparatorView_->separatorColors());
  return separator;
}

// The label joins the content view at once but has no position until updateConstraints pins it, so
// the caller must see that a constraints pass follows. updateCellContents does this at its end.
Ref<UILabel> _LXReaderTableOfContentsItemCell::makeLabel(double fontSize, NSTextAlignment alignment) {
  Ref<UILabel> label = UILabel::create();
  label->setFont(zk_systemFontOfSize(fontSize));
  label->setTextAlignment(alignment);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView()->addSubview(label);
  return label;
}

Ref<UILabel> _LXReaderTableOfContentsItemCell::makeTrailingLabel(double fontSize) {
  Ref<UILabel> label = makeLabel(fontSize, NSTextAlignmentRight);
  // Beside a title too long for the row, the title is cut at its tail: a
  // squeezed page number or placeholder would vanish altogether.
  label->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  return label;
}

// Takes the field by reference so that it is cleared along with the view. updateConstraints and
// updateCellContents both test these fields for null, so a label merely removed from its superview
// would still be pinned and never be made again.
void _LXReaderTableOfContentsItemCell::dropLabel(Ref<UILabel>& label) {
  if (!label) return;
  label->removeFromSuperview();
  label = nullptr;
}

// --- Title font and indentation ---

Ref<UIFont> _LXReaderTableOfContentsItemCell::_titleFontForItem(const LXReaderQorTableOfContentsItem* item,
                                                                bool composite) {
  // Sizes are pairs, of which zk_deviceClassValue picks one. With depth 0 every entry is regular
  // 15/16. With depth 1, level 0 is bold 16/17 and the rest regular. With depth 2 or more, level 0
  // is bold 18/19, level 1 bold 16/17 and deeper levels regular. A composite row is bold 16/17 at
  // any level, and no entry gives no font.
  if (!item) return nullptr;
  if (composite) return zk_boldSystemFontOfSize(zk_deviceClassValue(16, 17));
  uint64_t depth = item->maximumLevel(), level = item->level();
  Ref<UIFont> regular = zk_systemFontOfSize(zk_deviceClassValue(15, 16));
  if (depth == 0) return regular;
  if (depth == 1) return level == 0 ? zk_boldSystemFontOfSize(zk_deviceClassValue(16, 17)) : regular;
  if (level == 0) return zk_boldSystemFontOfSize(zk_deviceClassValue(18, 19));
  if (level == 1) return zk_boldSystemFontOfSize(zk_deviceClassValue(16, 17));
  return regular;
}

double _LXReaderTableOfContentsItemCell::_titleLabelLeadingExtraMarginForItem(const LXReaderQorTableOfContentsItem* item,
                                                                              bool composite) {
  // The result is added to the two margins that every title has. With depth 1, an entry below the
  // top level gets 16 or 18. With depth 2 or more, level 1 gets 18 or 20 and level 2 gets 34 or
  // 38, and deeper levels stay at that value. Taking the first value of each pair, a level 2 title
  // starts at 2 * 13 + 34 = 60 points.
  if (!item || composite) return 0;
  uint64_t depth = item->maximumLevel(), level = item->level();
  if (depth == 0 || level == 0) return 0;
  double second = zk_deviceClassValue(16, 18);
  double third = zk_deviceClassValue(18, 20);
  if (depth == 1) return second;
  return level == 1 ? third : third + second;
}

// --- State ---

void _LXReaderTableOfContentsItemCell::setTopmostItem(bool topmost) {
  if (topmost == topmostItem_) return;
  topmostItem_ = topmost;
  // The two extra separators exist only while the row is topmost. layoutSubviews tests the lower
  // one to decide whether the content gives up a line's height at the top, so this change needs a
  // layout pass but no rebuild of the contents.
  if (topmost) {
    if (!topmostTopSeparatorView_) addSubview(topmostTopSeparatorView_ = makeSeparator());
    if (!topmostBottomSeparatorView_) addSubview(topmostBottomSeparatorView_ = makeSeparator());
  } else {
    for (Ref<ZKSeparatorView>* separator : {&topmostTopSeparatorView_, &topmostBottomSeparatorView_}) {
      if (*separator) (*separator)->removeFromSuperview();
      *separator = nullptr;
    }
  }
  setNeedsLayout();
  contentView()->setNeedsLayout();
}

void _LXReaderTableOfContentsItemCell::setBottommostItem(bool bottommost) {
  if (bottommost == bottommostItem_) return;
  bottommostItem_ = bottommost;
  if (bottommost) {
    // This line is placed below the cell's bounds, so it takes no height from the content, unlike
    // the topmost row's lower separator.
    if (!bottommostBottomSeparatorView_) addSubview(bottommostBottomSeparatorView_ = makeSeparator());
  } else if (bottommostBottomSeparatorView_) {
    bottommostBottomSeparatorView_->removeFromSuperview();
    bottommostBottomSeparatorView_ = nullptr;
  }
  setNeedsLayout();
}

void _LXReaderTableOfContentsItemCell::setCompositeItem(bool composite) {
  if (composite == compositeItem_) return;
  compositeItem_ = composite;
  setNeedsUpdateCellContents();
}

void _LXReaderTableOfContentsItemCell::setPlaceholderItem(bool placeholder) {
  if (placeholder == placeholderItem_) return;
  placeholderItem_ = placeholder;
  setNeedsUpdateCellContents();
}

void _LXReaderTableOfContentsItemCell::setItem(const Ref<LXReaderQorTableOfContentsItem>& item) {
  // The pointer test also covers two null entries. Going from an entry to null, or back, always
  // counts as a change. When the entries are equal the cell keeps the instance it already holds,
  // so item() may return a different object from the one just passed in.
  if (item == item_ || (item && item_ && item->isEqualToItem(*item_))) return;
  item_ = item;
  setNeedsUpdateCellContents();
}

void _LXReaderTableOfContentsItemCell::setPageNumber(uint64_t pageNumber) {
  if (pageNumber == pageNumber_) return;
  pageNumber_ = pageNumber;
  setNeedsUpdateCellContents();
}

void _LXReaderTableOfContentsItemCell::setPreferredMaxLayoutWidth(double width) {
  if (width == preferredMaxLayoutWidth_) return;
  preferredMaxLayoutWidth_ = width;
  // The title starts two margins in and the trailing edge lies two margins in, which makes four: a
  // width of 320 with a margin of 13 leaves 320 - 52 = 268 for the abstract. If the label does not
  // exist yet, updateCellContents applies the stored width when it makes it.
  if (abstractLabel_) abstractLabel_->setPreferredMaxLayoutWidth(width - 4 * cellMargin());
}

// --- Contents ---

void _LXReaderTableOfContentsItemCell::setNeedsUpdateCellContents() {
  // Later changes in the same turn stop here. They are not lost, because the block reads the
  // fields when it runs, not when it is queued.
  if (contentUpdatePending_) return;
  contentUpdatePending_ = true;
  uint64_t generation = contentUpdateGeneration_;
  // Held weakly: a cell that goes away before the turn simply is not updated.
  Weak<_LXReaderTableOfContentsItemCell> weak = weakSelfAs<_LXReaderTableOfContentsItemCell>();
  RunLoop::main()->performBlock([weak, generation] {
    Ref<_LXReaderTableOfContentsItemCell> cell = weak.lock();
    // The flag alone is not enough. Suppose a block is queued, updateCellContentsIfNeeded runs,
    // and another change queues a second block: the flag is set again, but the first block carries
    // the old generation and leaves the work to the second.
    if (!cell || !cell->contentUpdatePending_ || cell->contentUpdateGeneration_ != generation) return;
    cell->updateCellContentsIfNeeded();
    // The table lays its cells out only when it moves; a shown cell follows its new contents now.
    if (cell->window()) cell->layoutIfNeeded();
  });
}

// Rebuilds even when nothing is pending. The flag is cleared and the generation raised before the
// rebuild, so a block already queued does nothing when its turn comes. Calling updateCellContents
// directly skips this, and a queued block would then rebuild a second time.
void _LXReaderTableOfContentsItemCell::updateCellContentsIfNeeded() {
  contentUpdatePending_ = false;
  ++contentUpdateGeneration_;
  updateCellContents();
}

// Brings every label in line with the current fields and theme, whatever the row showed before.
// Each branch both makes the labels it needs and drops those of the other kind, which lets one
// cell change between composite, plain and placeholder rows.
void _LXReaderTableOfContentsItemCell::updateCellContents() {
  ++contentUpdates_;
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIColor> grey = dark ? UIColor::colorWithWhite(0.4, 1) : zk_grayColor();

  // A missing entry or a missing title both give an empty text, so nothing of an earlier entry
  // stays on the row.
  titleLabel_->setText(item_ && item_->title() ? *item_->title() : "");
  titleLabel_->setFont(_titleFontForItem(item_.get(), compositeItem_));

  if (placeholderItem_) {
    titleLabel_->setTextColor(grey);
    if (!placeholderLabel_) {
      placeholderLabel_ = makeTrailingLabel(placeholderFontSize());
      placeholderLabel_->setText(
          lx_readerLocalizedString("LXReaderTableOfContentsViewController.cell.placeholderLabel.text"));
    }
    // The text is set once, when the label is made, but the colour is set on each rebuild because
    // the theme may have changed since.
    placeholderLabel_->setTextColor(grey);
  } else {
    titleLabel_->setTextColor(dark ? UIColor::colorWithWhite(149 / 255.0, 1) : zk_blackColor());
    dropLabel(placeholderLabel_);
  }

  if (compositeItem_) {
    if (!publishTimeLabel_) {
      publishTimeLabel_ = makeLabel(publishTimeFontSize(), NSTextAlignmentLeft);
      publishTimeLabel_->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
      publishTimeLabel_->setContentCompressionResistancePriority(UILayoutPriorityRequired,
                                                                 UILayoutConstraintAxisVertical);
    }
    if (!abstractLabel_) {
      abstractLabel_ = makeLabel(abstractFontSize(), NSTextAlignmentJustified);
      abstractLabel_->setNumberOfLines(kAbstractLines);
      abstractLabel_->setPreferredMaxLayoutWidth(preferredMaxLayoutWidth_ - 4 * cellMargin());
      abstractLabel_->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
    }
    publishTimeLabel_->setTextColor(grey);
    abstractLabel_->setTextColor(grey);
    // The publish time wins and the update time is used only when there is none. With neither, the
    // label stays in place with an empty text, because the composite constraints need it.
    std::optional<Date> date = item_ ? (item_->publishTime() ? item_->publishTime() : item_->updateTime()) : std::nullopt;
    if (date) {
      auto formatter = std::make_shared<NSDateFormatter>();
      formatter->setDateFormat("yyyy-MM-dd");
      publishTimeLabel_->setText(LXReaderFormat(lx_readerLocalizedString("LXReaderTableOfContentsViewController.cell."
                                                                         "publishTimeLabel.text[publishTime=%@]"),
                                                {formatter->stringFromDate(*date)}));
    } else {
      publishTimeLabel_->setText("");
    }
    if (item_ && item_->abstract() && !item_->abstract()->empty()) {
      auto style = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
      style->alignment = NSTextAlignmentJustified;
      style->lineBreakMode = NSLineBreakByTruncatingTail;
      // A minimum of 18 or 20 points per line under a font of 15 or 16 keeps the line spacing
      // even. Alignment and truncation are repeated in the style because an attributed text
      // carries its own paragraph settings.
      style->minimumLineHeight = abstractLineHeight();
      style->hyphenationFactor = 1;
      abstractLabel_->setAttributedText(NSAttributedString::create(
          *item_->abstract(), {{NSFontAttributeName, zk_systemFontOfSize(abstractFontSize())},
                               {NSForegroundColorAttributeName, grey},
                               {NSParagraphStyleAttributeName, style}}));
    } else {
      abstractLabel_->setText("");
    }
    // A composite row shows no page number, even when one is set. The value stays in pageNumber_
    // and appears again if the row stops being composite.
    dropLabel(pageNumberLabel_);
  } else {
    // All ones must be caught before the addition below, since adding 1 would wrap it to 0.
    // Otherwise the zero-based number is shown one higher: 0 reads as "1". A placeholder row
    // leaves the trailing edge to its own label.
    if (placeholderItem_ || pageNumber_ == UINT64_MAX) {
      dropLabel(pageNumberLabel_);
    } else {
      if (!pageNumberLabel_) pageNumberLabel_ = makeTrailingLabel(pageNumberFontSize());
      pageNumberLabel_->setText(std::to_string(pageNumber_ + 1));
      pageNumberLabel_->setTextColor(grey);
    }
    dropLabel(publishTimeLabel_);
    dropLabel(abstractLabel_);
  }
  // Labels may have come or gone above, so the constraints built for the earlier set no longer
  // fit.
  setNeedsUpdateConstraints();
  // A rebuild on a later turn must reach the screen without another cause for layout.
  setNeedsLayout();
}

// --- Layout ---

void _LXReaderTableOfContentsItemCell::updateConstraints() {
  // The whole set is replaced on each pass. The old constraints must be off before the new ones go
  // on, or two arrangements, such as a centred title and a title pinned to the top, would hold at
  // once.
  NSLayoutConstraint::deactivateConstraints(layoutConstraints_);
  layoutConstraints_.clear();
  Ref<UIView> content = contentView();
  double m = cellMargin();
  auto add = [&](const Ref<NSLayoutConstraint>& constraint) {
    if (constraint) layoutConstraints_.push_back(constraint);
  };
  auto build = [&] {
    add(pin(titleLabel_, NSLayoutAttributeLeading, content, NSLayoutAttributeLeading,
            2 * m + _titleLabelLeadingExtraMarginForItem(item_.get(), compositeItem_)));
    if (!compositeItem_) {
      add(pin(titleLabel_, NSLayoutAttributeCenterY, content, NSLayoutAttributeCenterY));
      // A rebuild leaves at most one of the two on a plain row. Whichever exists is pinned to the
      // right edge and the title ends one margin before it; with neither, the title runs to the
      // edge itself.
      Ref<UILabel> trailing = pageNumberLabel_ ? pageNumberLabel_ : placeholderLabel_;
      if (trailing) {
        add(pin(trailing, NSLayoutAttributeCenterY, titleLabel_, NSLayoutAttributeCenterY));
        add(pin(trailing, NSLayoutAttributeLeading, titleLabel_, NSLayoutAttributeTrailing, m));
        add(pin(trailing, NSLayoutAttributeTrailing, content, NSLayoutAttributeTrailing, -2 * m));
      } else {
        add(pin(titleLabel_, NSLayoutAttributeTrailing, content, NSLayoutAttributeTrailing, -2 * m));
      }
      return;
    }
    // The contents update that makes the two labels asks for another pass.
    if (!publishTimeLabel_ || !abstractLabel_) return;
    // This vertical chain from the content's top to its bottom is what gives a composite row its
    // height. With the first value of each pair the fixed part is 15 + 5 + 15 + 15 = 50 points, to
    // which the three labels add their own heights.
    add(pin(titleLabel_, NSLayoutAttributeTop, content, NSLayoutAttributeTop, compositeTitleTop()));
    add(pin(publishTimeLabel_, NSLayoutAttributeTop, titleLabel_, NSLayoutAttributeBottom, compositePublishTimeGap()));
    add(pin(abstractLabel_, NSLayoutAttributeTop, publishTimeLabel_, NSLayoutAttributeBottom, compositeAbstractGap()));
    add(pin(content, NSLayoutAttributeBottom, abstractLabel_, NSLayoutAttributeBottom, compositeBottom()));
    add(pin(publishTimeLabel_, NSLayoutAttributeLeading, titleLabel_, NSLayoutAttributeLeading));
    add(pin(abstractLabel_, NSLayoutAttributeLeading, titleLabel_, NSLayoutAttributeLeading));
    // The date and abstract span the full row, so they end where the topmost line ends: at the
    // placeholder if there is one, else at the title. Pinned to the title beside a placeholder,
    // they would stop short.
    Ref<UIView> edge = titleLabel_;
    if (placeholderLabel_) {
      add(pin(placeholderLabel_, NSLayoutAttributeCenterY, titleLabel_, NSLayoutAttributeCenterY));
      add(pin(placeholderLabel_, NSLayoutAttributeLeading, titleLabel_, NSLayoutAttributeTrailing, m));
      add(pin(placeholderLabel_, NSLayoutAttributeTrailing, content, NSLayoutAttributeTrailing, -2 * m));
      edge = placeholderLabel_;
    } else {
      add(pin(titleLabel_, NSLayoutAttributeTrailing, content, NSLayoutAttributeTrailing, -2 * m));
    }
    add(pin(publishTimeLabel_, NSLayoutAttributeTrailing, edge, NSLayoutAttributeTrailing));
    add(pin(abstractLabel_, NSLayoutAttributeTrailing, edge, NSLayoutAttributeTrailing));
  };
  build();
  NSLayoutConstraint::activateConstraints(layoutConstraints_);
  UITableViewCell::updateConstraints();
}

void _LXReaderTableOfContentsItemCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  CGRect b = bounds();
  double m = cellMargin();
  // One separator's height, s, is the unit for all the frames below. With s = 1 and bounds from 0
  // to 50, an ordinary row has its content at 0 to 49 and its line at 49 to 50. A topmost row has
  // its content at 1 to 49, with lines at 0 to 1 and at -2 to -1. A bottommost row adds a line at
  // 51 to 52.
  double s = bottommostTopSeparatorView_->systemLayoutSizeFittingSize({0, 0}).height;
  CGRect c = {b.origin, b.size};
  if (topmostBottomSeparatorView_) {
    c.origin.y = b.origin.y + s;
    c.size.height = b.size.height - 2 * s;
  } else {
    c.size.height = b.size.height - s;
  }
  c.size.height = std::max(0.0, c.size.height);
  contentView()->setBounds({CGPointZero, c.size});
  contentView()->setCenter({CGRectGetMidX(c), CGRectGetMidY(c)});
  if (const Ref<UIView>& background = selectedBackgroundView()) {
    // Starts half a separator above the content and ends exactly at its bottom, since the height
    // grows by the same half. The row's own bottom line is therefore not covered.
    background->setFrame({{c.origin.x + m, c.origin.y - s / 2}, {std::max(0.0, c.size.width - 2 * m), c.size.height + s / 2}});
  }
  CGRect r = {{c.origin.x + m, CGRectGetMaxY(c)}, {std::max(0.0, c.size.width - 2 * m), s}};
  bottommostTopSeparatorView_->setFrame(r);
  if (bottommostBottomSeparatorView_) {
    bottommostBottomSeparatorView_->setFrame({{r.origin.x, CGRectGetMaxY(b) + s}, r.size});
  }
  if (topmostTopSeparatorView_) topmostTopSeparatorView_->setFrame({{r.origin.x, b.origin.y - 2 * s}, r.size});
  if (topmostBottomSeparatorView_) topmostBottomSeparatorView_->setFrame({{r.origin.x, b.origin.y}, r.size});
}

// --- Theme and selection ---

void _LXReaderTableOfContentsItemCell::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  // The highlight shade differs from the selection shade only in the light style. isHighlighted is
  // read here, so the base class must have stored the new state first; setSelected and
  // setHighlighted call it before this method.
  if (const Ref<UIView>& background = selectedBackgroundView()) {
    if (dark) {
      background->setBackgroundColor(rgb(34, 34, 34));
    } else {
      background->setBackgroundColor(isHighlighted() ? rgb(235, 240, 242) : rgb(228, 236, 238));
    }
  }
  std::vector<ZKSeparatorColor> colors = dark ? std::vector<ZKSeparatorColor>{rgb(23, 23, 23), rgb(52, 53, 53)}
                                              : std::vector<ZKSeparatorColor>{zk_lightGrayColor(), zk_whiteColor()};
  bottommostTopSeparatorView_->setSeparatorColors(colors);
  for (const Ref<ZKSeparatorView>& extra :
       {topmostTopSeparatorView_, topmostBottomSeparatorView_, bottommostBottomSeparatorView_}) {
    if (extra) extra->setSeparatorColors(colors);
  }
  // Text colours are chosen in updateCellContents from the theme, so they follow on the rebuild
  // and not here.
  setNeedsUpdateCellContents();
}

void _LXReaderTableOfContentsItemCell::raiseTopmostLowerSeparatorUnderBackground() {
  // Puts the line just beneath the selection background, which overlaps its lower half. It applies
  // only to a topmost row that is selected or highlighted, and only when the background is a
  // direct subview of the cell, because the insertion below is made relative to it.
  if (!(isSelected() || isHighlighted()) || !topmostBottomSeparatorView_ || !selectedBackgroundView()) return;
  if (selectedBackgroundView()->superview().get() != this) return;
  topmostBottomSeparatorView_->removeFromSuperview();
  insertSubviewBelowSubview(topmostBottomSeparatorView_, selectedBackgroundView().get());
}

void _LXReaderTableOfContentsItemCell::setSelected(bool selected, bool animated) {
  UITableViewCell::setSelected(selected, animated);
  zk_themeStyleDidChange();
  raiseTopmostLowerSeparatorUnderBackground();
}

void _LXReaderTableOfContentsItemCell::setHighlighted(bool highlighted, bool animated) {
  UITableViewCell::setHighlighted(highlighted, animated);
  zk_themeStyleDidChange();
  raiseTopmostLowerSeparatorUnderBackground();
}
