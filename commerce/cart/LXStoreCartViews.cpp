/*
 * Supplies the pieces the cart list is drawn from: shared metrics and price text, a layout that
 * stacks rows and separators, the row cell with its shadowed cover, and the view for an empty
 * cart. The layout computes its frames once per prepareLayout and answers later queries from them.
 * A cell is filled by its item and coloured by the theme hook; both paths meet in
 * cartItemDidChange, so either may come first. Geometry is worked out again in each
 * layoutSubviews. Taps on the delete button leave the cell through its delegate, and nothing here
 * changes the cart itself.
 */
#include "commerce/cart/LXStoreCartViews.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNumberFormatter.h"
#include "platform/imageloading/UIImageViewImageLoading.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

bool cartIsPad() { return UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad; }
Ref<UIColor> cartGrey(double level) { return lx_storeCartGrey(level); }
Ref<UIColor> cartDarkRowColor() { return UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1); }
bool cartIsDark(UIView& view) { return lx_storeCartIsDark(view); }

}  // namespace

// Takes a level on the 0 to 255 scale and divides it as a double, so 102 gives 0.4 in each
// channel. The range is not checked here.
Ref<UIColor> lx_storeCartGrey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }
// The style is read from the view on each call, and any style other than dark counts as light.
bool lx_storeCartIsDark(UIView& view) { return zk_themeStyle(view) == ZKThemeStyleDark; }

double LXStoreCartMetrics::rowHeight() { return zk_deviceClassValue(75, 77); }
double LXStoreCartMetrics::edgeInset() { return cartIsPad() ? 25 : zk_deviceClassValue(13, 15); }
// One device pixel in points: 0.5 at scale 2, a third at scale 3. The layout adds it to the row
// height to get the distance between rows.
double LXStoreCartMetrics::separatorHeight() { return 1.0 / UIScreen::mainScreen()->scale(); }

// The amount is passed on as its decimal string and not as a double, which would bring in binary
// rounding. With both fraction limits at 2, an amount of 12.5 is padded to two decimals and a
// longer fraction is cut to two.
std::string lx_storeCartFormattedAmount(const NSDecimalNumber& amount) {
  NSNumberFormatter formatter;
  formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
  formatter.setGeneratesDecimalNumbers(true);
  formatter.setMinimumFractionDigits(2);
  formatter.setMaximumFractionDigits(2);
  return formatter.stringFromDecimalString(amount.stringValue());
}

// Without a promotion the text is coin and price in the base colour. With one, say 18 against a
// price of 30, it is 30.00 struck through without a coin, a blank, then the coin and 18.00 in red.
Ref<NSAttributedString> lx_storeCartPriceText(const LXStoreCartItem& item, bool dark) {
  const Ref<UIColor> base = dark ? cartGrey(102) : zk_grayColor();
  const NSAttributes attributes = {{NSForegroundColorAttributeName, Ref<NSObject>(base)},
                                   {NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(zk_deviceClassValue(13, 14)))}};
  auto text = NSMutableAttributedString::create();
  auto coinAndAmount = [&](const NSDecimalNumber& amount, const Ref<UIColor>& colour) {
    auto tail = NSMutableAttributedString::create();
    tail->appendAttributedString(*lx_reader_attributedStringWithHVKCoinTextAttachment(2));
    tail->appendAttributedString(NSAttributedString(" " + lx_storeCartFormattedAmount(amount)));
    NSAttributes tailAttributes = attributes;
    // The attributes go on after the coin and the amount are joined, so the coin's character takes
    // the same font and colour as the digits. Adding them, where setting would replace, keeps the
    // attachment that draws the coin.
    tailAttributes[NSForegroundColorAttributeName] = Ref<NSObject>(colour);
    tail->addAttributes(tailAttributes, NSRange{0, tail->length()});
    text->appendAttributedString(*tail);
  };
  if (const auto& promotion = item.publicationPromotionPrice()) {
    NSAttributes struck = attributes;
    struck[NSStrikethroughStyleAttributeName] = double(NSUnderlineStyleSingle);
    struck[NSStrikethroughColorAttributeName] = Ref<NSObject>(base);
    text->appendAttributedString(NSAttributedString(lx_storeCartFormattedAmount(item.publicationPrice()), struck));
    // The blank is a run of its own made from the plain attributes, so the strike stops at the end
    // of the old price.
    NSAttributes blank = attributes;
    blank[NSForegroundColorAttributeName] = Ref<NSObject>(zk_redColor());
    text->appendAttributedString(NSAttributedString(" ", blank));
    coinAndAmount(*promotion, zk_redColor());
  } else {
    coinAndAmount(item.publicationPrice(), base);
  }
  return text;
}

// --- Layout

Ref<_LXStoreCartViewController_CollectionViewLayout> _LXStoreCartViewController_CollectionViewLayout::create() {
  auto layout = std::make_shared<_LXStoreCartViewController_CollectionViewLayout>();
  // The collection view builds separators from this registration; attributes of kSeparatorKind
  // would have no view class without it.
  layout->registerClass([] { return std::make_shared<_LXStoreCartViewController_CollectionSeparatorDecorationView>(); },
                        kSeparatorKind);
  return layout;
}

// Zero until the layout is attached to a collection view, so frames made before that have no
// width.
double _LXStoreCartViewController_CollectionViewLayout::width() const {
  return collectionView() ? collectionView()->bounds().size.width : 0;
}

// Scrolling changes only the origin of the bounds, so it keeps the computed frames. Only a width
// that differs from the one prepareLayout stored, as after a rotation, forces new ones; the
// tolerance absorbs floating-point noise.
bool _LXStoreCartViewController_CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
  return std::fabs(newBounds.size.width - contentSize_.width) > 1e-9;
}

void _LXStoreCartViewController_CollectionViewLayout::prepareLayout() {
  UICollectionViewLayout::prepareLayout();
  // Section 0 is asked for its count only when it exists. Otherwise n is 0, both lists end up
  // empty and the content height is 0.
  const int64_t n = collectionView() && collectionView()->numberOfSections() > 0 ? collectionView()->numberOfItemsInSection(0) : 0;
  const double w = width(), h = LXStoreCartMetrics::rowHeight(), s = LXStoreCartMetrics::separatorHeight();
  cells_.clear();
  separators_.clear();
  cells_.reserve(static_cast<size_t>(n));
  separators_.reserve(static_cast<size_t>(n));
  double y = 0;
  for (int64_t i = 0; i < n; ++i) {
    const NSIndexPath path = NSIndexPath::indexPathForItem(i, 0);
    auto cell = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(path);
    cell->setFrame(CGRectMake(0, y, w, h));
    auto separator = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(kSeparatorKind, path);
    // Each row is followed by its separator, the last one too, so n rows take n * (h + s). With h
    // 75 and s 0.5, row 2 starts at 151 and its separator at 226. The two fallback lookups below
    // repeat this arithmetic and must change with it.
    separator->setFrame(CGRectMake(0, y + h, w, s));
    cells_.push_back(std::move(cell));
    separators_.push_back(std::move(separator));
    y += h + s;
  }
  contentSize_ = CGSizeMake(w, y);
}

std::vector<Ref<UICollectionViewLayoutAttributes>> _LXStoreCartViewController_CollectionViewLayout::
    layoutAttributesForElementsInRect(CGRect rect) const {
  std::vector<Ref<UICollectionViewLayoutAttributes>> found;
  if (cells_.empty()) return found;
  // Rows are stacked at a fixed pitch: only the ones the rectangle spans are looked at.
  const double pitch = LXStoreCartMetrics::rowHeight() + LXStoreCartMetrics::separatorHeight();
  // Clamping is done on the double, before the cast, because converting a negative value to size_t
  // is undefined. The early return for an empty list keeps size() - 1 from wrapping around.
  const auto clampIndex = [&](double y) {
    return static_cast<size_t>(std::clamp(std::floor(y / pitch), 0.0, double(cells_.size() - 1)));
  };
  // One extra pitch on each side covers rows at the edges, and the intersection test then drops
  // the surplus. With a pitch of 75.5 and a rectangle from y 200 to 400, rows 1 to 6 are examined
  // and the cells of rows 2 to 5 are returned.
  const size_t first = clampIndex(CGRectGetMinY(rect) - pitch), last = clampIndex(CGRectGetMaxY(rect) + pitch);
  for (const auto* list : {&cells_, &separators_})
    for (size_t i = first; i <= last; ++i)
      if (CGRectIntersectsRect((*list)[i]->frame(), rect)) found.push_back((*list)[i]);
  return found;
}

// For a known row this hands out the stored object itself, so a caller that alters it alters the
// layout until the next prepareLayout. A row outside the prepared range gets a fresh frame by the
// same formula, so the result is never null.
Ref<UICollectionViewLayoutAttributes> _LXStoreCartViewController_CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    NSIndexPath indexPath) const {
  const int64_t row = indexPath.item;
  if (row >= 0 && static_cast<size_t>(row) < cells_.size()) return cells_[static_cast<size_t>(row)];
  const double h = LXStoreCartMetrics::rowHeight(), s = LXStoreCartMetrics::separatorHeight();
  auto fresh = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
  fresh->setFrame(CGRectMake(0, double(row) * (h + s), width(), h));
  return fresh;
}

Ref<UICollectionViewLayoutAttributes> _LXStoreCartViewController_CollectionViewLayout::
    layoutAttributesForDecorationViewOfKind(const std::string& kind, NSIndexPath indexPath) const {
  // Separators are the one decoration kind this layout prepares, so a known row is found by its
  // index alone; the kind is used only for fresh attributes.
  const int64_t row = indexPath.item;
  if (row >= 0 && static_cast<size_t>(row) < separators_.size()) return separators_[static_cast<size_t>(row)];
  const double h = LXStoreCartMetrics::rowHeight(), s = LXStoreCartMetrics::separatorHeight();
  auto fresh = UICollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(kind, indexPath);
  fresh->setFrame(CGRectMake(0, double(row) * (h + s) + h, width(), s));
  return fresh;
}

void _LXStoreCartViewController_CollectionSeparatorDecorationView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  setBackgroundColor(cartIsDark(*this) ? cartGrey(23) : zk_lightGrayColor());
}

// --- Cover

Ref<_LXStoreCartViewController_PublicationCoverImageView> _LXStoreCartViewController_PublicationCoverImageView::create() {
  return std::make_shared<_LXStoreCartViewController_PublicationCoverImageView>(CGRectZero);
}

_LXStoreCartViewController_PublicationCoverImageView::_LXStoreCartViewController_PublicationCoverImageView(CGRect frame)
    : UIImageView(frame) {
  // Rasterizing lets the cover and its shadow be drawn once and reused while the list scrolls.
  // Radius and path wait for layoutSubviews, the colour for the theme hook.
  layer()->setShouldRasterize(true);
  layer()->setShadowOpacity(1);
  layer()->setShadowOffset({1, 1});
}

void _LXStoreCartViewController_PublicationCoverImageView::layoutSubviews() {
  UIImageView::layoutSubviews();
  const double scale = UIScreen::mainScreen()->scale();
  const CGRect bounds = this->bounds();
  CGPath path;
  path.addRect(bounds);
  // The path follows the bounds, so it is rebuilt on every layout; with no path, Core Animation
  // has to derive the shadow from the layer's contents. The rasterization scale has to match the
  // screen, since its default of 1 would blur the cover on denser ones. The radius is three device
  // pixels, 1.5 points at scale 2.
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) {
    layer.setRasterizationScale(scale);
    layer.setShadowRadius(3 / scale);
    layer.setShadowPath(path);
  });
}

void _LXStoreCartViewController_PublicationCoverImageView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // The shadow is the same grey in both themes.
  const ::CGColor shadow = cartGrey(170)->CGColor();
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setShadowColor(shadow); });
}

// --- Row

namespace {

double cartCoverWidth() { return zk_deviceClassValue(40, 42); }
// Used twice across the row: between mark and cover, and between cover and text.
double cartRowGap() { return zk_deviceClassValue(10, 12); }
double cartLineGap() { return zk_deviceClassValue(1, 3); }

}  // namespace

Ref<_LXStoreCartViewController_CollectionViewCell> _LXStoreCartViewController_CollectionViewCell::create() {
  auto cell = std::make_shared<_LXStoreCartViewController_CollectionViewCell>(CGRectZero);
  // setUp takes weak and shared references to the cell, which exist only once a shared pointer
  // owns it, so this work cannot move into the constructor.
  cell->setUp();
  return cell;
}

_LXStoreCartViewController_CollectionViewCell::_LXStoreCartViewController_CollectionViewCell(CGRect frame)
    : UICollectionViewCell(frame) {}

void _LXStoreCartViewController_CollectionViewCell::setUp() {
  plainBackground_ = UIView::create();
  selectedBackground_ = UIView::create();
  plainBackground_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  selectedBackground_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Both go in at index 0, so the plain background, inserted second, ends up at the bottom. The
  // selected one covers it whenever it is shown, and toggling its hidden flag is enough to switch
  // between them.
  insertSubviewAtIndex(selectedBackground_, 0);
  insertSubviewAtIndex(plainBackground_, 0);
  selectedBackground_->setHidden(true);

  deletionButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  deletionButton_->titleLabel()->setFont(zk_systemFontOfSize(zk_deviceClassValue(15, 16)));
  deletionButton_->setTitle(lx_localizedString("LXStoreCartViewController.collectionViewCell.deletionButton.title"),
                            UIControlStateNormal);
  deletionButton_->setHidden(true);
  // The cell owns the button and the button keeps this closure, so a strong capture would be a
  // cycle that keeps the cell alive. The delegate is looked up at the time of the tap, and a tap
  // without one does nothing.
  Weak<_LXStoreCartViewController_CollectionViewCell> weak = weakSelfAs<_LXStoreCartViewController_CollectionViewCell>();
  deletionButton_->addTarget(selfAs<UIResponder>(), "_didClickDeletionButton:withEvent:", UIControlEventTouchUpInside,
                             [weak](UIResponder&, NSObject*, UIEvent*) {
                               auto self = weak.lock();
                               if (!self) return;
                               if (auto* delegate = self->delegate()) delegate->collectionViewCellDidClickDeletionButton(*self);
                             });
  contentView()->addSubview(deletionButton_);
  // Added after the delete button, so it lies on top of it and can slide away to uncover it. Being
  // clear, it lets the cell's backgrounds show through, and would let the button show too if that
  // were not hidden.
  containerView_ = UIView::create();
  containerView_->setBackgroundColor(UIColor::clearColor());
  contentView()->addSubview(containerView_);

  mark_ = ZKSelectionIndicatorView::create();
  containerView_->addSubview(mark_);
  unavailableLabel_ = UILabel::create();
  unavailableLabel_->setText(lx_localizedString("LXStoreCartViewController.collectionViewCell.unavailableLabel.text"));
  unavailableLabel_->setTextAlignment(NSTextAlignmentCenter);
  unavailableLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(9, 10)));
  containerView_->addSubview(unavailableLabel_);
  cover_ = _LXStoreCartViewController_PublicationCoverImageView::create();
  cover_->setContentMode(UIViewContentModeScaleAspectFit);
  containerView_->addSubview(cover_);
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(15, 16)));
  authorLabel_ = UILabel::create();
  authorLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(13, 14)));
  // No font is set here: the attributed text brings its own.
  priceLabel_ = UILabel::create();
  for (const Ref<UILabel>& label : {titleLabel_, authorLabel_, priceLabel_}) {
    label->setNumberOfLines(1);
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
    containerView_->addSubview(label);
  }
}

void _LXStoreCartViewController_CollectionViewCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  const CGRect bounds = contentView()->bounds();
  const double w = bounds.size.width, h = bounds.size.height;
  const double deletionWidth = zk_deviceClassValue(66, 68);
  deletionButton_->setFrame(CGRectMake(w - deletionWidth, 0, deletionWidth, h));
  // The container slides by its transform: its frame stays the row's.
  containerView_->setBounds(CGRectMake(0, 0, w, h));
  // Bounds and centre are set in place of the frame because UIKit leaves the frame undefined under
  // a transform other than identity. A layout pass in the middle of a swipe would otherwise
  // misplace the row.
  containerView_->setCenter({w / 2, h / 2});
  const CGSize markSize = mark_->intrinsicContentSize();
  const double inset = LXStoreCartMetrics::edgeInset();
  const CGRect mark = CGRectMake(inset, std::round((h - markSize.height) / 2), markSize.width, markSize.height);
  mark_->setFrame(mark);
  const double badgeWidth = zk_deviceClassValue(26, 28), badgeHeight = zk_deviceClassValue(13, 15);
  // Centred on the mark, whose place it takes: cartItemDidChange shows exactly one of the two.
  unavailableLabel_->setFrame(CGRectMake(CGRectGetMidX(mark) - badgeWidth / 2, CGRectGetMidY(mark) - badgeHeight / 2,
                                         badgeWidth, badgeHeight));
  // Covers get a 2:3 box. A width of 40 gives a height of 60, and in a row of 75 the top is 7.5,
  // rounded to 8.
  const double coverW = cartCoverWidth(), coverH = coverW * 1.5;
  const CGRect cover = CGRectMake(CGRectGetMaxX(mark) + cartRowGap(), std::round((h - coverH) / 2), coverW, coverH);
  cover_->setFrame(cover);
  const double textLeft = CGRectGetMaxX(cover) + cartRowGap();
  // The floor of 0 keeps the width from going negative while the cell is still narrow or has no
  // size.
  const double textWidth = std::max(0.0, w - inset - textLeft);
  double heights[3];
  const Ref<UILabel> labels[3] = {titleLabel_, authorLabel_, priceLabel_};
  for (int i = 0; i < 3; ++i) heights[i] = std::ceil(labels[i]->sizeThatFits({textWidth, h}).height);
  // The three lines are centred as one block. Heights of 18, 16 and 16 with a gap of 1 make 52, so
  // in a row of 75 they start at 12, 31 and 48. Heights are rounded up beforehand so that no line
  // is clipped.
  const double block = heights[0] + heights[1] + heights[2] + 2 * cartLineGap();
  double y = std::round((h - block) / 2);
  for (int i = 0; i < 3; ++i) {
    labels[i]->setFrame(CGRectMake(textLeft, y, textWidth, heights[i]));
    y += heights[i] + cartLineGap();
  }
}

void _LXStoreCartViewController_CollectionViewCell::setCartItem(const Ref<LXStoreCartItem>& item) {
  if (item == cartItem_) return;
  cartItem_ = item;
  cartItemDidChange();
}

// Runs for a new item and again from the theme hook, because title and price colours depend on
// both. The hook can fire before the cell has an item, hence the early return.
void _LXStoreCartViewController_CollectionViewCell::cartItemDidChange() {
  if (!cartItem_) return;
  const bool dark = cartIsDark(*this);
  const bool salable = cartItem_->isPublicationSalable();
  mark_->setHidden(!salable);
  unavailableLabel_->setHidden(salable);
  // The downloader fetches http(s) alone; a new load cancels the row's previous one.
  setImageWithURL(*cover_, cartItem_->publicationCoverURL(), UIImage::imageNamed("cover_default_50"),
                  ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies, {},
                  kMaximumCoverBytes);
  titleLabel_->setText(cartItem_->publicationTitle());
  // Four cases: in dark, grey 149 if salable and 102 if not; in light, black if salable and grey
  // if not.
  titleLabel_->setTextColor(dark ? cartGrey(salable ? 149 : 102) : salable ? zk_blackColor() : zk_grayColor());
  authorLabel_->setText(cartItem_->publicationAuthor());
  priceLabel_->setAttributedText(lx_storeCartPriceText(*cartItem_, dark));
  setNeedsLayout();
}

// Chooses by state and not by which background is visible, so a row that is highlighted but not
// yet selected already gets the selected colour. The colours are those the theme hook last set.
Ref<UIColor> _LXStoreCartViewController_CollectionViewCell::restingBackgroundColor() const {
  return (isSelected() || isHighlighted()) ? selectedBackground_->backgroundColor() : plainBackground_->backgroundColor();
}

void _LXStoreCartViewController_CollectionViewCell::setSelected(bool selected) {
  UICollectionViewCell::setSelected(selected);
  // The state is read back from the base class, so mark and background follow what it actually
  // stored.
  mark_->setSelected(isSelected());
  selectedBackground_->setHidden(!isSelected());
}

// Undoes a swipe, or the next item would appear in a row already slid open. The image load is
// cancelled so that a late reply cannot put the old cover on another item. The delegate is dropped
// too, so whoever dequeues the cell has to set it again.
void _LXStoreCartViewController_CollectionViewCell::prepareForReuse() {
  UICollectionViewCell::prepareForReuse();
  deletionButton_->setHidden(true);
  containerView_->setTransform(CGAffineTransformIdentity);
  containerView_->setBackgroundColor(UIColor::clearColor());
  cancelImageLoad(*cover_);
  delegate_.reset();
}

void _LXStoreCartViewController_CollectionViewCell::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Colours the title and rebuilds the price, whose colours are baked into its attributed text;
  // the lines below handle what does not depend on the item.
  cartItemDidChange();
  const bool dark = cartIsDark(*this);
  plainBackground_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  selectedBackground_->setBackgroundColor(dark ? cartDarkRowColor() : zk_whiteColor());
  for (uint64_t state : {UIControlStateNormal, UIControlStateHighlighted}) deletionButton_->setTitleColor(zk_whiteColor(), state);
  // A button takes a background image per state but only a single background colour, so solid
  // images are what give it a separate pressed look.
  deletionButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_redColor()), UIControlStateNormal);
  deletionButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zk_redColor())),
                                      UIControlStateHighlighted);
  unavailableLabel_->setBackgroundColor(dark ? cartGrey(102) : zk_grayColor());
  unavailableLabel_->setTextColor(dark ? cartDarkRowColor() : zk_whiteColor());
  authorLabel_->setTextColor(dark ? cartGrey(102) : zk_grayColor());
}

// --- Empty view

Ref<_LXStoreCartViewController_EmptyView> _LXStoreCartViewController_EmptyView::create() {
  auto view = std::make_shared<_LXStoreCartViewController_EmptyView>(CGRectZero);
  view->setUp();
  return view;
}

_LXStoreCartViewController_EmptyView::_LXStoreCartViewController_EmptyView(CGRect frame) : UIView(frame) {}

void _LXStoreCartViewController_EmptyView::setUp() {
  titleLabel_ = UILabel::create();
  titleLabel_->setText(lx_localizedString("LXStoreCartViewController.emptyView.titleLabel.text"));
  titleLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(13, 14)));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  addSubview(titleLabel_);
  storeButton_ = LXScreenRefreshButton::create("LXStoreCartViewController.storeButton.title", CGRectZero, "ic_store");
  addSubview(storeButton_);
}

// Width of the wider part, and both heights plus the gap. A title of 120 by 16 over a button of 90
// by 30 with a gap of 25 gives 120 by 71. layoutSubviews repeats the gap, so the two must change
// together.
CGSize _LXStoreCartViewController_EmptyView::intrinsicContentSize() const {
  const CGSize title = titleLabel_->intrinsicContentSize(), button = storeButton_->intrinsicContentSize();
  return {std::max(title.width, button.width), title.height + zk_deviceClassValue(25, 27) + button.height};
}

// Both parts are centred across the width but stacked from the top, so extra height stays empty
// below the button. In the 120 by 71 example the button lands at x 15, y 41.
void _LXStoreCartViewController_EmptyView::layoutSubviews() {
  UIView::layoutSubviews();
  const double w = bounds().size.width;
  const CGSize title = titleLabel_->intrinsicContentSize(), button = storeButton_->intrinsicContentSize();
  titleLabel_->setFrame(CGRectMake(std::round((w - title.width) / 2), 0, title.width, title.height));
  storeButton_->setFrame(CGRectMake(std::round((w - button.width) / 2), title.height + zk_deviceClassValue(25, 27),
                                    button.width, button.height));
}

void _LXStoreCartViewController_EmptyView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  titleLabel_->setTextColor(cartIsDark(*this) ? cartGrey(102) : zk_grayColor());
}

QOR_END_IGNORING_GCC_BUG_105651
