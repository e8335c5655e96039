/*
 * Styles, lays out and colours the cells of the category picker. A cell's create() adds the
 * subviews and gives the first colours. From then on the layout attributes bring the picker's
 * style in through applyLayoutAttributes, which stores it in style_ and asks for a new layout and
 * new colours. layoutSubviews places the labels by style_ and the device's insets, while
 * zk_themeStyleDidChange picks the colours; a touch or a selection needs only the latter.
 */
#include "store/categories/LXStoreCategoryListCells.h"

#include <algorithm>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "store/categories/LXStoreCategoryListLayouts.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The cells' numbers, a on the phones up to 4.7 inches, b elsewhere: at b a
// 4.7-inch phone cuts names such as "Science fiction" that a shows whole.
double categoryCellTitleFontSize() { return zk_narrowDeviceClassValue(15, 16); }
double categoryCellInset() { return zk_narrowDeviceClassValue(13, 15); }
double categoryBadgeGap() { return zk_narrowDeviceClassValue(2, 4); }
double categoryBadgeFontSize() { return zk_narrowDeviceClassValue(10, 11); }
double categoryAmountFontSize() { return zk_narrowDeviceClassValue(12, 13); }
constexpr double kCategoryBadgeHorizontalMargin = 2;
constexpr double kCategoryBadgeVerticalMargin = 1;
constexpr double kCategoryBadgeCornerRadius = 2;
constexpr double kCategoryAmountGap = 3;

Ref<UIColor> categoryRGB(double red, double green, double blue) {
  return UIColor::colorWithRed(red / 255, green / 255, blue / 255, 1);
}

void styleCategoryLabel(UILabel& label, const Ref<UIFont>& font) {
  label.setFont(font);
  label.setTextAlignment(NSTextAlignmentLeft);
  label.setLineBreakMode(NSLineBreakByTruncatingTail);
}

// The style a cell's attributes carry, from either layout.
uint64_t categoryAttributesStyle(const UICollectionViewLayoutAttributes& attributes, uint64_t fallback) {
  // The two layouts use separate attribute classes, so each is tried in turn. Attributes of
  // another class give the fallback, which lets a cell keep the style it has.
  if (auto first = dynamic_cast<const _LXStoreCategoryListView_CollectionViewLayoutAttributes*>(&attributes))
    return first->style();
  if (auto second = dynamic_cast<const _LXStoreCategoryListView_SecondLevelCollectionViewLayoutAttributes*>(&attributes))
    return second->style();
  return fallback;
}

// A label's height for one line, centred in `bounds` at x between the insets.
CGRect categoryLabelRow(const UILabel& label, double x, double width, double y) {
  return CGRectMake(x, y, std::max(0.0, width), label.intrinsicContentSize().height);
}

}  // namespace

// An unchanged style returns early and costs no layout or recolouring. style_ has to be stored
// before the theme call, because the first-level row chooses its colours by it.
void _LXStoreCategoryListStyledCell::applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) {
  UICollectionViewCell::applyLayoutAttributes(attributes);
  uint64_t style = categoryAttributesStyle(attributes, style_);
  if (style == style_) return;
  style_ = style;
  setNeedsLayout();
  zk_themeStyleDidChange();
}

void _LXStoreCategoryListStyledCell::setHighlighted(bool highlighted) {
  UICollectionViewCell::setHighlighted(highlighted);
  zk_themeStyleDidChange();
}

// --- Badge -----------------------------------------------------------------------------

_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView::_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView()
    : label_(UILabel::create()) {
  layer()->setCornerRadius(kCategoryBadgeCornerRadius);
  setBackgroundColor(categoryRGB(62, 130, 248));
  label_->setText(lx_localizedString("LXStoreCategoryListView.collectionViewCell.exclusiveBadgeView.label.text"));
  label_->setFont(zk_systemFontOfSize(categoryBadgeFontSize()));
  label_->setTextColor(zk_whiteColor());
  addSubview(label_);
}

// The counterpart of layoutSubviews below: a text of 30 by 13 gives a badge of 34 by 15, and
// insetting that by the same margins leaves the label its 30 by 13.
CGSize _LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView::intrinsicContentSize() const {
  CGSize text = label_->intrinsicContentSize();
  return CGSizeMake(text.width + 2 * kCategoryBadgeHorizontalMargin, text.height + 2 * kCategoryBadgeVerticalMargin);
}

void _LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView::layoutSubviews() {
  UIView::layoutSubviews();
  label_->setFrame(CGRectInset(bounds(), kCategoryBadgeHorizontalMargin, kCategoryBadgeVerticalMargin));
}

// --- First-level row -------------------------------------------------------------------

Ref<_LXStoreCategoryListView_CollectionViewCell> _LXStoreCategoryListView_CollectionViewCell::create() {
  auto cell = std::make_shared<_LXStoreCategoryListView_CollectionViewCell>();
  // Each insertion at index 0 pushes the earlier one up, so the plain background ends lowest, the
  // selected one over it and the cell's other subviews above both. Swapping the two lines would
  // hide the selection fill.
  cell->insertSubviewAtIndex(cell->selectedBackgroundView_, 0);
  cell->insertSubviewAtIndex(cell->backgroundView_, 0);
  cell->contentView()->addSubview(cell->titleLabel_);
  cell->contentView()->addSubview(cell->exclusiveBadgeView_);
  // A new cell has style 0, and attributes of style 0 return early from applyLayoutAttributes, so
  // without this call the cell could stay uncoloured until a touch or a theme change.
  cell->zk_themeStyleDidChange();
  return cell;
}

_LXStoreCategoryListView_CollectionViewCell::_LXStoreCategoryListView_CollectionViewCell()
    : backgroundView_(UIView::create()),
      selectedBackgroundView_(UIView::create()),
      titleLabel_(UILabel::create()),
      exclusiveBadgeView_(std::make_shared<_LXStoreCategoryListView_CollectionViewCell_ExclusiveBadgeView>()) {
  styleCategoryLabel(*titleLabel_, zk_systemFontOfSize(categoryCellTitleFontSize()));
  // Matches showsExclusiveBadge_, which starts false: the setter ignores an unchanged value, so a
  // badge left visible here would not be hidden by setShowsExclusiveBadge(false).
  exclusiveBadgeView_->setHidden(true);
}

void _LXStoreCategoryListView_CollectionViewCell::setShowsExclusiveBadge(bool shows) {
  if (shows == showsExclusiveBadge_) return;
  showsExclusiveBadge_ = shows;
  exclusiveBadgeView_->setHidden(!shows);
  setNeedsLayout();
}

void _LXStoreCategoryListView_CollectionViewCell::setSelected(bool selected) {
  UICollectionViewCell::setSelected(selected);
  zk_themeStyleDidChange();
}

void _LXStoreCategoryListView_CollectionViewCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  CGRect bounds = this->bounds();
  backgroundView_->setFrame(bounds);
  // A selected row covers the hairlines above and below it.
  double pixel = style_ == 0 ? 1 / UIScreen::mainScreen()->scale() : 0;
  // The negative inset grows the fill: at a scale of 2, a row 55 high gets a fill from -0.5 to
  // 55.5. In the compact style pixel is 0 and the fill matches the row, as that layout has no
  // hairlines between rows.
  selectedBackgroundView_->setFrame(CGRectInset(bounds, 0, -pixel));
  selectedBackgroundView_->setHidden(!isSelected() && !isHighlighted());

  CGRect content = contentView()->bounds();
  double inset = categoryCellInset();
  double titleWidth = content.size.width - 2 * inset;
  CGSize badge = CGSizeZero;
  if (showsExclusiveBadge_) {
    // The title gives way first: the badge keeps its whole size.
    badge = exclusiveBadgeView_->intrinsicContentSize();
    // With a content width of 120, an inset of 15, a gap of 4 and a badge of 34, up to 67 is left
    // for the title. A text of 50 keeps its 50 and the badge follows at 69; a text of 90 is cut to
    // 67 and the badge runs from 86 to the right edge at 120.
    titleWidth = std::min(titleLabel_->intrinsicContentSize().width,
                          content.size.width - inset - categoryBadgeGap() - badge.width);
  }
  titleLabel_->setFrame(CGRectMake(inset, 0, std::max(0.0, titleWidth), content.size.height));
  if (showsExclusiveBadge_)
    exclusiveBadgeView_->setFrame(CGRectMake(CGRectGetMaxX(titleLabel_->frame()) + categoryBadgeGap(),
                                             (content.size.height - badge.height) / 2, badge.width, badge.height));
}

void _LXStoreCategoryListView_CollectionViewCell::zk_themeStyleDidChange() {
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  bool screenStyle = style_ == 0;
  if (screenStyle) backgroundView_->setBackgroundColor(dark ? categoryRGB(34, 34, 34) : categoryRGB(228, 236, 238));
  else backgroundView_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  selectedBackgroundView_->setBackgroundColor(screenStyle ? zk_blueColor() : zk_whiteColor());
  // Set here as well as in layoutSubviews, because selecting or touching a row calls this method
  // without asking for a layout.
  selectedBackgroundView_->setHidden(!isSelected() && !isHighlighted());
  bool marked = isSelected() || isHighlighted();
  titleLabel_->setTextColor(marked ? (screenStyle ? zk_whiteColor() : zk_greenColor()) : zk_blueColor());
}

// --- Aggregate cell --------------------------------------------------------------------

Ref<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell>
_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::create() {
  auto cell = std::make_shared<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell>();
  cell->contentView()->addSubview(cell->titleLabel_);
  cell->contentView()->addSubview(cell->imageView_);
  cell->zk_themeStyleDidChange();
  return cell;
}

_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell()
    : titleLabel_(UILabel::create()), imageView_(UIImageView::create()) {
  styleCategoryLabel(*titleLabel_, zk_boldSystemFontOfSize(categoryCellTitleFontSize()));
  // Template rendering drops the image's own colours, so the tint set in zk_themeStyleDidChange
  // shows. If the image isn't found, the view stays empty and the title is still laid out.
  if (auto arrow = UIImage::imageNamed("ic_next")) imageView_->setImage(arrow->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
}

void _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  CGRect content = contentView()->bounds();
  double inset = categoryCellInset();
  // The compact layout insets the whole row already.
  double trailing = style_ == 0 ? inset : 0;
  CGSize arrow = imageView_->intrinsicContentSize();
  // UIKit reports -1 for a side with no intrinsic size, as for an image view without an image; the
  // clamp to 0 keeps that out of the arrow's frame and the title's width.
  arrow = CGSizeMake(std::max(0.0, arrow.width), std::max(0.0, arrow.height));
  double arrowX = content.size.width - trailing - arrow.width;
  imageView_->setFrame(CGRectMake(arrowX, (content.size.height - arrow.height) / 2, arrow.width, arrow.height));
  // One inset stands before the title and one between it and the arrow. For a content width of
  // 300, an inset of 15 and an arrow 10 wide, style 0 puts the arrow at 275 and gives the title
  // 245; the compact style gives 290 and 260.
  titleLabel_->setFrame(CGRectMake(inset, 0, std::max(0.0, arrowX - inset - inset), content.size.height));
}

void _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::zk_themeStyleDidChange() {
  Ref<UIColor> color = isHighlighted() ? zk_highlightedColor(zk_blueColor()) : zk_blueColor();
  titleLabel_->setTextColor(color);
  imageView_->setTintColor(color);
}

// --- Subcategory cell ------------------------------------------------------------------

Ref<_LXStoreCategoryListView_SecondLevelCollectionViewCell> _LXStoreCategoryListView_SecondLevelCollectionViewCell::create() {
  auto cell = std::make_shared<_LXStoreCategoryListView_SecondLevelCollectionViewCell>();
  cell->contentView()->addSubview(cell->titleLabel_);
  cell->contentView()->addSubview(cell->amountLabel_);
  cell->zk_themeStyleDidChange();
  return cell;
}

_LXStoreCategoryListView_SecondLevelCollectionViewCell::_LXStoreCategoryListView_SecondLevelCollectionViewCell()
    : titleLabel_(UILabel::create()), amountLabel_(UILabel::create()) {
  styleCategoryLabel(*titleLabel_, zk_systemFontOfSize(categoryCellTitleFontSize()));
  styleCategoryLabel(*amountLabel_, zk_systemFontOfSize(categoryAmountFontSize()));
}

void _LXStoreCategoryListView_SecondLevelCollectionViewCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  CGRect content = contentView()->bounds();
  double inset = categoryCellInset();
  double width = content.size.width - 2 * inset;
  // Set on every pass, so that a cell whose style goes back to 0 shows its count again.
  amountLabel_->setHidden(style_ != 0);
  if (style_ != 0) {
    titleLabel_->setFrame(CGRectMake(inset, 0, std::max(0.0, width), content.size.height));
    return;
  }
  // Name and count, 3 points apart, centred as one block.
  CGRect title = categoryLabelRow(*titleLabel_, inset, width, 0);
  CGRect amount = categoryLabelRow(*amountLabel_, inset, width, 0);
  // For a height of 60, a name 20 high and a count 16 high, top is (60 - 20 - 3 - 16) / 2 = 10.5.
  // The count then runs from 33.5 to 49.5, with 10.5 left below it. The y of 0 passed above is a
  // placeholder that the next two lines replace.
  double top = (content.size.height - title.size.height - kCategoryAmountGap - amount.size.height) / 2;
  title.origin.y = top;
  amount.origin.y = CGRectGetMaxY(title) + kCategoryAmountGap;
  titleLabel_->setFrame(title);
  amountLabel_->setFrame(amount);
}

void _LXStoreCategoryListView_SecondLevelCollectionViewCell::zk_themeStyleDidChange() {
  bool highlighted = isHighlighted();
  titleLabel_->setTextColor(highlighted ? zk_highlightedColor(zk_blueColor()) : zk_blueColor());
  amountLabel_->setTextColor(highlighted ? zk_highlightedColor(zk_grayColor()) : zk_grayColor());
}
