/*
 * Draws the web reader's bottom bar, a cover, an open-in and a share button over a blurred
 * background, in a full and a minimised form. The bar takes its metrics for the device when
 * constructed, and create() then runs setUp(), which makes the subviews that layout and theming
 * use unchecked. The minimised flag decides the height, the layout and who receives a touch.
 * Changing it animates alphas, scales and frames in step, with the open-in button reporting a
 * narrower size once its title has faded.
 */
#include "web/reader/_LXCompositeWebReaderViewController_Toolbar.h"

#include <cmath>
#include <functional>
#include <map>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Covers larger than this box are scaled down to fit it. The width is also the cover's slot in the
// minimised group.
constexpr double kCoverBoxWidth = 28;
constexpr double kCoverBoxHeight = 36;
constexpr double kAnimationDuration = 0.15;
constexpr double kMinimizedCoverScale = 0.5;
constexpr double kMinimizedButtonScale = 0.6;
// An alpha below this counts as zero when the title is tested for being hidden.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kCoverPressedTint = 0.15;

using ToolbarMetricsEntry = std::function<LXCompositeWebReaderToolbarMetrics()>;

LXCompositeWebReaderToolbarMetrics smallPhoneToolbar() { return {58, 50, 24, 10, 14, 8}; }
LXCompositeWebReaderToolbarMetrics largerPhoneToolbar() { return {60, 52, 26, 12, 15, 10}; }
// Differs from the larger phone's values in the first number alone, 208 against 60.
LXCompositeWebReaderToolbarMetrics padToolbar() { return {208, 52, 26, 12, 15, 10}; }

// Each key is the name "block" followed by a device suffix. The table is static, so an entry found
// in it stays valid after the lookup returns.
const std::map<std::string, ToolbarMetricsEntry>& toolbarMetricsTable() {
  static const std::map<std::string, ToolbarMetricsEntry> table = {
      {"block@2x", smallPhoneToolbar}, {"block-568h@2x", smallPhoneToolbar}, {"block-667h@2x", largerPhoneToolbar},
      {"block@3x", largerPhoneToolbar}, {"block~ipad", padToolbar},           {"block~ipad@2x", padToolbar},
  };
  return table;
}

// Offsets that centre a size in a rectangle, halves rounded away from zero.
CGRect centred(CGSize size, CGRect content) {
  // The size is kept as it is and the offset alone is rounded: a width of 25 in 58 leaves 16.5 and
  // starts at 17. A size larger than the content gets a negative offset and overhangs on both
  // sides.
  return CGRect{content.origin.x + std::round((content.size.width - size.width) / 2),
                content.origin.y + std::round((content.size.height - size.height) / 2), size.width, size.height};
}

Ref<UIColor> hairlineColor(bool dark) {
  return dark ? UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1) : zk_lightGrayColor();
}

Ref<UIColor> disabledColor(bool dark) { return dark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_lightGrayColor(); }

}  // namespace

LXCompositeWebReaderToolbarMetrics LXCompositeWebReaderToolbarMetrics::forSuffixes(
    const std::vector<std::string>& suffixes) {
  const ToolbarMetricsEntry* entry =
      zk_deviceSpecificObjectForKey(toolbarMetricsTable(), std::string("block"), suffixes);
  // A phone of scale 1 matches no key; it is smaller still, so the tight values.
  return entry ? (*entry)() : smallPhoneToolbar();
}

LXCompositeWebReaderToolbarMetrics LXCompositeWebReaderToolbarMetrics::current() {
  return forSuffixes(ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes());
}

// Keeps the button's own rectangle for an image that already fits the box, and shrinks a larger
// one with its proportions kept. An image of 60 by 100 has the ratio 0.6: the width limit makes it
// 28 by 46.7, the height limit then 21.6 by 36, and in a content of 58 by 50 it starts at 18, 7.
CGRect LXCompositeWebReaderCoverImageRect(CGRect baseRect, CGRect contentRect, CGSize imageSize) {
  // An empty image has no usable ratio, and a zero height would be divided by below.
  if (imageSize.width <= 0 || imageSize.height <= 0) return baseRect;
  if (imageSize.width <= kCoverBoxWidth && imageSize.height <= kCoverBoxHeight) return baseRect;
  double ratio = imageSize.width / imageSize.height;
  CGSize size = imageSize;
  if (size.width > kCoverBoxWidth) size = {kCoverBoxWidth, kCoverBoxWidth / ratio};
  // Tests the height left by the width limit, not the original one. Shrinking it narrows the image
  // further, so the width limit still holds afterwards.
  if (size.height > kCoverBoxHeight) size = {kCoverBoxHeight * ratio, kCoverBoxHeight};
  return centred(size, contentRect);
}

// --- Cover button

Ref<_LXCompositeWebReaderViewController_Toolbar_CoverButton> _LXCompositeWebReaderViewController_Toolbar_CoverButton::create() {
  auto button = std::make_shared<_LXCompositeWebReaderViewController_Toolbar_CoverButton>(CGRectZero);
  // The bundled cover stands in until setCoverImage is called with another.
  button->setCoverImage(UIImage::imageNamed("cover_default_30"));
  button->zk_themeStyleDidChange();
  return button;
}

_LXCompositeWebReaderViewController_Toolbar_CoverButton::_LXCompositeWebReaderViewController_Toolbar_CoverButton(
    CGRect frame)
    : UIButton(frame) {}

// Sets both states together, so a press never shows the tint of an earlier cover. A null image
// clears both.
void _LXCompositeWebReaderViewController_Toolbar_CoverButton::setCoverImage(const Ref<UIImage>& image) {
  setImage(image, UIControlStateNormal);
  setImage(image ? zk_tintedImageUsingColor(image, UIColor::colorWithRed(0, 0, 0, kCoverPressedTint)) : nullptr,
           UIControlStateHighlighted);
}

// The fitted rectangle depends on the current image's size; with no image the button's default
// stands.
CGRect _LXCompositeWebReaderViewController_Toolbar_CoverButton::imageRectForContentRect(CGRect contentRect) const {
  CGRect base = UIButton::imageRectForContentRect(contentRect);
  Ref<UIImage> image = currentImage();
  return image ? LXCompositeWebReaderCoverImageRect(base, contentRect, image->size()) : base;
}

void _LXCompositeWebReaderViewController_Toolbar_CoverButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // The same soft grey shadow in both looks: a cover is light or dark by itself.
  if (auto layer = imageView()->layer()) {
    layer->setShadowOpacity(1);
    layer->setShadowOffset(CGSize{1, 1});
    // Three pixels whatever the screen's scale: 1.5 points at scale 2, 1 point at scale 3.
    layer->setShadowRadius(3 / UIScreen::mainScreen()->scale());
    layer->setShadowColor(UIColor::colorWithRed(2 / 3.0, 2 / 3.0, 2 / 3.0, 1)->CGColor());
  }
}

// --- Open-in button

Ref<_LXCompositeWebReaderViewController_Toolbar_OpenInButton> _LXCompositeWebReaderViewController_Toolbar_OpenInButton::create() {
  return std::make_shared<_LXCompositeWebReaderViewController_Toolbar_OpenInButton>(CGRectZero);
}

_LXCompositeWebReaderViewController_Toolbar_OpenInButton::_LXCompositeWebReaderViewController_Toolbar_OpenInButton(
    CGRect frame)
    : UIButton(frame) {}

// The label itself holds the state, with no separate flag to keep in step. A missing label counts
// as hidden, and so does one faded to zero alpha, which is how setTitleLabelHidden hides it.
bool _LXCompositeWebReaderViewController_Toolbar_OpenInButton::isTitleLabelHidden() const {
  UILabel* label = titleLabel();
  return !label || label->isHidden() || label->alpha() < kEpsilon;
}

// Fades the title and relays the button in the same animation; without animation the duration is
// zero. The block holds the button weakly and does nothing if it has gone by then.
void _LXCompositeWebReaderViewController_Toolbar_OpenInButton::setTitleLabelHidden(bool hidden, bool animated) {
  if (hidden == isTitleLabelHidden()) return;
  Weak<_LXCompositeWebReaderViewController_Toolbar_OpenInButton> weak =
      selfAs<_LXCompositeWebReaderViewController_Toolbar_OpenInButton>();
  UIView::animateWithDuration(animated ? kAnimationDuration : 0, [weak, hidden] {
    auto self = weak.lock();
    if (!self || !self->titleLabel()) return;
    // The alpha has to change before the size is invalidated, because intrinsicContentSize and
    // imageRectForContentRect both test it to choose between icon with title and icon alone.
    self->titleLabel()->setAlpha(hidden ? 0 : 1);
    self->invalidateIntrinsicContentSize();
    self->setNeedsLayout();
    self->layoutIfNeeded();
  });
}

// With the title hidden the button is as large as its icon, or zero without one. The minimised bar
// relies on this width to centre its group.
CGSize _LXCompositeWebReaderViewController_Toolbar_OpenInButton::intrinsicContentSize() const {
  if (!isTitleLabelHidden()) return UIButton::intrinsicContentSize();
  Ref<UIImage> image = currentImage();
  return image ? image->size() : CGSizeZero;
}

CGRect _LXCompositeWebReaderViewController_Toolbar_OpenInButton::imageRectForContentRect(CGRect contentRect) const {
  CGRect base = UIButton::imageRectForContentRect(contentRect);
  if (!isTitleLabelHidden()) return base;
  // The default rectangle leaves room for the title even when it is transparent, so the icon is
  // centred again at the same size.
  return centred(base.size, contentRect);
}

// --- The bar

Ref<_LXCompositeWebReaderViewController_Toolbar> _LXCompositeWebReaderViewController_Toolbar::create(CGRect frame) {
  // setUp() has to run before the bar is laid out, themed or minimised, since those methods use
  // the subviews without checking them.
  auto bar = std::make_shared<_LXCompositeWebReaderViewController_Toolbar>(frame);
  bar->setUp();
  return bar;
}

_LXCompositeWebReaderViewController_Toolbar::_LXCompositeWebReaderViewController_Toolbar(CGRect frame)
    : UIView(frame), metrics_(LXCompositeWebReaderToolbarMetrics::current()) {}

// The low horizontal priorities let the surrounding layout choose the width, while 1000, a
// required priority, holds the height to the intrinsic one.
void _LXCompositeWebReaderViewController_Toolbar::setUp() {
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  // Added first, so it lies beneath the separators and buttons.
  backgroundOverlayView_ = ZKBlurredBackgroundView::create();
  addSubview(backgroundOverlayView_);
  auto hairline = [](uint64_t axis) {
    auto view = ZKSeparatorView::create();
    view->setSeparatorAxis(axis);
    view->setSeparatorSizeClass(1);
    return view;
  };
  topSeparatorView_ = hairline(0);
  addSubview(topSeparatorView_);
  coverButton_ = _LXCompositeWebReaderViewController_Toolbar_CoverButton::create();
  addSubview(coverButton_);
  openInButton_ = _LXCompositeWebReaderViewController_Toolbar_OpenInButton::create();
  // The left inset moves the title away from the icon.
  openInButton_->setTitleEdgeInsets(UIEdgeInsets{0, metrics_.openInTitleInset, 0, 0});
  openInButton_->setTitle(
      NSBundle::mainBundle()->localizedStringForKey("composite-web-reader-view-controller.toolbar.open-in-button.title", ""),
      UIControlStateNormal);
  openInButton_->titleLabel()->setFont(UIFont::systemFontOfSize(metrics_.openInFontSize));
  addSubview(openInButton_);
  shareButton_ = UIButton::create();
  // Its picture alone says nothing to a screen reader, nor to a script's tap.
  UIAccessibilitySetLabel(*shareButton_, "Share");
  addSubview(shareButton_);
  verticalSeparatorView1_ = hairline(1);
  verticalSeparatorView2_ = hairline(1);
  addSubview(verticalSeparatorView1_);
  addSubview(verticalSeparatorView2_);
  // Comes last because it colours the separators and both icon buttons, which must exist by now.
  zk_themeStyleDidChange();
}

// The height follows the minimised flag, so setMinimized must invalidate this size whenever it
// flips the flag.
CGSize _LXCompositeWebReaderViewController_Toolbar::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, minimized_ ? metrics_.minimizedBarHeight : metrics_.barHeight};
}

CGSize _LXCompositeWebReaderViewController_Toolbar::sizeThatFits(CGSize size) const {
  return {size.width, intrinsicContentSize().height};
}

// Places the separators and background alike in both forms, then the buttons either in three
// columns or as one centred group.
void _LXCompositeWebReaderViewController_Toolbar::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  const double hairline = topSeparatorView_->intrinsicContentSize().height;
  topSeparatorView_->setFrame({0, 0, b.size.width, hairline});
  backgroundOverlayView_->setFrame({0, hairline, b.size.width, b.size.height - hairline});
  const double top = hairline;
  // A bar lower than its hairline, such as one with a zero frame, would otherwise give the buttons
  // a negative height.
  const double height = std::max(0.0, b.size.height - top);
  const double vertical = verticalSeparatorView1_->intrinsicContentSize().width;
  verticalSeparatorView1_->setFrame({metrics_.sideWidth, top, vertical, height});
  verticalSeparatorView2_->setFrame({b.size.width - metrics_.sideWidth - vertical, top, vertical, height});
  // Frames are laid out untransformed; the minimised scales apply around their centres.
  auto place = [](UIView& view, CGRect frame) {
    // UIKit takes a frame set on a scaled view as its scaled outline: at a scale of 0.5, a width
    // of 28 would become bounds of 56. The transform is therefore lifted while the frame is set
    // and put back after.
    CGAffineTransform transform = view.transform();
    view.setTransform(CGAffineTransformIdentity);
    view.setFrame(frame);
    view.setTransform(transform);
  };
  if (!minimized_) {
    place(*coverButton_, {0, top, metrics_.sideWidth, height});
    // The open-in button gets what the side columns and separators leave: in a bar of 320 with
    // sides of 58 and separators of 0.5, it starts at 58.5 and is 203 wide.
    place(*openInButton_, {metrics_.sideWidth + vertical, top, b.size.width - 2 * (metrics_.sideWidth + vertical), height});
    place(*shareButton_, {b.size.width - metrics_.sideWidth, top, metrics_.sideWidth, height});
    return;
  }
  // One group in the middle: the cover's image, the open-in icon and the share
  // button, with equal space left and right of it.
  CGSize open = openInButton_->intrinsicContentSize();
  CGSize share = shareButton_->intrinsicContentSize();
  double coverWidth = kCoverBoxWidth;
  // With gaps of 10 and icons 24 wide, the group is 28 + 10 + 24 + 10 + 24 = 96. In a bar of 320
  // it starts at 112, the icons follow at 150 and 184, and 112 remains on the right. These are the
  // slots before scaling.
  double group = coverWidth + metrics_.minimizedGap + open.width + metrics_.minimizedGap + share.width;
  double x = std::round((b.size.width - group) / 2);
  place(*coverButton_, {x, top, coverWidth, height});
  x += coverWidth + metrics_.minimizedGap;
  place(*openInButton_, {x, top, open.width, height});
  x += open.width + metrics_.minimizedGap;
  place(*shareButton_, {x, top, share.width, height});
}

// The flag is set first because the intrinsic size and the layout read it. Marking the layout as
// needed here leaves the pass itself to layoutIfNeeded inside the animation, so the frames move
// along with the fades and scales.
void _LXCompositeWebReaderViewController_Toolbar::setMinimized(bool minimized, bool animated) {
  if (minimized == minimized_) return;
  minimized_ = minimized;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  Weak<_LXCompositeWebReaderViewController_Toolbar> weak = selfAs<_LXCompositeWebReaderViewController_Toolbar>();
  // Goes before the bar's own layout pass, which reads the open-in button's width and needs the
  // one that matches the new title state.
  openInButton_->setTitleLabelHidden(minimized, animated);
  UIView::animateWithDuration(animated ? kAnimationDuration : 0, [weak, minimized] {
    auto self = weak.lock();
    if (!self) return;
    double alpha = minimized ? 0 : 1;
    self->verticalSeparatorView1_->setAlpha(alpha);
    self->verticalSeparatorView2_->setAlpha(alpha);
    self->coverButton_->setTransform(minimized ? CGAffineTransformMakeScale(kMinimizedCoverScale, kMinimizedCoverScale)
                                               : CGAffineTransformIdentity);
    CGAffineTransform button = minimized ? CGAffineTransformMakeScale(kMinimizedButtonScale, kMinimizedButtonScale)
                                         : CGAffineTransformIdentity;
    self->openInButton_->setTransform(button);
    self->shareButton_->setTransform(button);
    self->layoutIfNeeded();
    // The parent is laid out in the same block, so views placed against the bar's height move with
    // it instead of jumping.
    if (auto parent = self->superview()) parent->layoutIfNeeded();
  });
}

// While minimised the buttons receive no touches, as the bar answers for every point inside its
// bounds and returns null for those outside.
UIView* _LXCompositeWebReaderViewController_Toolbar::hitTest(CGPoint point, UIEvent* event) {
  if (!minimized_) return UIView::hitTest(point, event);
  // Minimised, the bar is one target: a tap anywhere on it is the bar's.
  return CGRectContainsPoint(bounds(), point) ? this : nullptr;
}

// May run again at any theme change: it sets each colour anew and tints from the named images, not
// from icons tinted earlier. The blue is the same in both looks; the background, hairlines and
// disabled colour differ.
void _LXCompositeWebReaderViewController_Toolbar::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  backgroundOverlayView_->setStyle(dark ? 1 : 0);
  for (const auto& hairline : {topSeparatorView_, verticalSeparatorView1_, verticalSeparatorView2_})
    hairline->setSeparatorColors({hairlineColor(dark)});
  Ref<UIColor> normal = zk_blueColor();
  Ref<UIColor> highlighted = zk_highlightedColor(normal);
  Ref<UIColor> disabled = disabledColor(dark);
  const std::pair<uint64_t, Ref<UIColor>> states[] = {
      {UIControlStateNormal, normal}, {UIControlStateHighlighted, highlighted}, {UIControlStateDisabled, disabled}};
  Ref<UIImage> reading = UIImage::imageNamed("ic_reading");
  Ref<UIImage> share = UIImage::imageNamed("ic_share");
  for (const auto& [state, colour] : states) {
    // A missing picture leaves out that button's image alone; the title colours are still set.
    if (reading) openInButton_->setImage(zk_tintedImageUsingColor(reading, colour), state);
    if (share) shareButton_->setImage(zk_tintedImageUsingColor(share, colour), state);
    openInButton_->setTitleColor(colour, state);
  }
}
