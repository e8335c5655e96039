/*
 * Draws the alert bar as a pill holding an image, a title, a separator and a dismiss button in a
 * row. build lays the parts out with constraints, and layoutSubviews then rounds the ends and
 * widens the title where the image or button is absent. Style, options and highlight are kept as
 * fields; their setters skip unchanged values and funnel into updateStyle, which recolours all the
 * parts. Taps and the dismiss button are passed to the delegate, and the view does not remove
 * itself.
 */
#include "ui/alerts/LXReaderAlertView.h"

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIEvent.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "ui/bars/LXDeviceKeyTable.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

CGSize _LXReaderAlertViewImageView::intrinsicContentSize() const {
  // An image view without an image reports no intrinsic size, which would leave its width
  // undetermined. Zero lets the constraints collapse it.
  if (!image()) return {0, 0};
  return UIImageView::intrinsicContentSize();
}

LXReaderAlertView::LXReaderAlertView(Token, CGRect frame) : UIView(frame) {}

void LXReaderAlertView::build() {
  setUserInteractionEnabled(true);
  setClipsToBounds(true);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);

  imageView_ = std::make_shared<_LXReaderAlertViewImageView>();
  imageView_->setContentMode(UIViewContentModeScaleAspectFit);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    // Required priorities hold the image at its own size, so the title takes up the remaining
    // width.
    imageView_->setContentHuggingPriority(1000, axis);
    imageView_->setContentCompressionResistancePriority(1000, axis);
  }

  titleLabel_ = UILabel::create();
  titleLabel_->setFont(LXReaderStylePresets::sharedPresets().UIFontWithTraitName("ui-default", 13,
                                                                                LXReaderStyleFontSymbolicTraitRegular));
  titleLabel_->setTextAlignment(NSTextAlignmentLeft);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  // Zero means no limit: a long title wraps and makes the bar taller.
  titleLabel_->setNumberOfLines(0);

  verticalSeparator_ = ZKSeparatorView::create();
  verticalSeparator_->setSeparatorAxis(1);
  verticalSeparator_->setSeparatorSizeClass(1);

  dismissButton_ = LXReaderButton::create();
  dismissButton_->setAllowsHighlightedBackgroundColorDeriving(false);
  dismissButton_->setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyCentered);
  Ref<UIImage> close = UIImage::imageNamed("ic_close_s");
  // As a template the image supplies just its shape, and updateStyle gives it the foreground
  // colour.
  if (close) close = close->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  dismissButton_->setMaskImage(close, UIControlStateNormal);
  // Weak because the view owns the button, and the button keeps this action.
  Weak<LXReaderAlertView> weak = weakSelfAs<LXReaderAlertView>();
  dismissButton_->addTarget(selfAs<LXReaderAlertView>(), "_dismissButtonDidClick:",
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (Ref<LXReaderAlertView> view = weak.lock()) view->dismissButtonDidClick();
                            });

  for (const Ref<UIView>& part : std::initializer_list<Ref<UIView>>{imageView_, titleLabel_, verticalSeparator_,
                                                                    dismissButton_}) {
    // Otherwise the autoresizing mask would add constraints that conflict with the formats below.
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(part);
  }

  // A missing image gives the button zero width instead of failing.
  const double dismissButtonWidth = close ? close->size().width : 0;
  NSLayoutConstraint::Metrics metrics{
      {"horizontalPadding", lx_deviceKeyTableValue(13, 15)},
      {"horizontalSpacing", lx_deviceKeyTableValue(10, 10)},
      {"verticalPadding", lx_deviceKeyTableValue(7, 7)},
      {"dismissButtonWidth", dismissButtonWidth},
  };
  NSLayoutConstraint::Views views{
      {"_imageView", imageView_},
      {"_titleLabel", titleLabel_},
      {"_verticalSeparator", verticalSeparator_},
      {"_dismissButton", dismissButton_},
  };
  auto add = [&](const char* format, uint64_t options) {
    zk_activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
  };
  add("H:|-horizontalPadding-[_imageView]-horizontalSpacing-[_titleLabel]-horizontalSpacing-[_verticalSeparator]-"
      "horizontalPadding-[_dismissButton(dismissButtonWidth)]-horizontalPadding-|",
      NSLayoutFormatAlignAllCenterY);
  // Minimum margins: a small image is centred on the row by the alignment option above, while a
  // tall one pushes the bar higher.
  add("V:|-(>=verticalPadding)-[_imageView]-(>=verticalPadding)-|", 0);
  // Exact margins tie the bar's height to the text: with a padding of 7, a title 16 high makes a
  // bar of 30.
  add("V:|-verticalPadding-[_titleLabel]-verticalPadding-|", 0);
  add("V:|-verticalPadding-[_verticalSeparator]-verticalPadding-|", 0);
  add("V:|-verticalPadding-[_dismissButton]-verticalPadding-|", 0);

  // Set directly and applied by hand, since setStyle and setOptions return early when the value
  // equals the current one.
  style_ = LXReaderAlertViewStyleGreen;
  options_ = LXReaderAlertViewOptionShowsDismissButton | LXReaderAlertViewOptionClickable;
  updateStyle();
  updateOptions();
}

void LXReaderAlertView::setStyle(LXReaderAlertViewStyle style) {
  if (style == style_) return;
  style_ = style;
  updateStyle();
}

void LXReaderAlertView::setOptions(LXReaderAlertViewOptions options) {
  if (options == options_) return;
  options_ = options;
  updateOptions();
}

void LXReaderAlertView::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  updateStyle();
}

void LXReaderAlertView::setImage(Ref<UIImage> image) {
  imageView_->setImage(std::move(image));
  // The title's frame depends on whether there is an image, so layoutSubviews has to run again.
  setNeedsLayout();
}

void LXReaderAlertView::setTitle(const std::string& title) {
  titleLabel_->setText(title);
  setNeedsLayout();
}

Ref<UIColor> LXReaderAlertView::backgroundColorForStyle(LXReaderAlertViewStyle style, bool highlighted) const {
  Ref<UIColor> color;
  switch (style) {
    case LXReaderAlertViewStyleGreen:
      color = zk_greenColor();
      break;
    case LXReaderAlertViewStyleLight:
      color = zk_whiteColor();
      break;
    case LXReaderAlertViewStyleDark:
      color = zk_blackColor();
      break;
    default:
      ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
  }
  // Opacity is an option and not part of the style, which is why updateOptions recolours too. The
  // highlight is derived from the colour with its alpha already applied.
  color = color->colorWithAlphaComponent(options_ & LXReaderAlertViewOptionOpaque ? 1.0 : 0.95);
  return highlighted ? zk_highlightedColor(color) : color;
}

// The highlight is ignored, so pressing the bar changes its background and leaves text and icons
// alone.
Ref<UIColor> LXReaderAlertView::foregroundColorForStyle(LXReaderAlertViewStyle style, bool /*highlighted*/) const {
  switch (style) {
    case LXReaderAlertViewStyleGreen:
      return zk_whiteColor();
    case LXReaderAlertViewStyleLight:
      return zk_blackColor();
    case LXReaderAlertViewStyleDark:
      return zk_lightGrayColor();
    default:
      ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
  }
}

void LXReaderAlertView::updateStyle() {
  // The qualified call goes straight to UIView's setter, past any override in this class or a
  // subclass.
  UIView::setBackgroundColor(backgroundColorForStyle(style_, highlighted_));
  Ref<UIColor> foreground = foregroundColorForStyle(style_, highlighted_);
  imageView_->setTintColor(foreground);
  titleLabel_->setTextColor(foreground);
  verticalSeparator_->setSeparatorColors({foreground});
  dismissButton_->setForegroundColor(foreground, UIControlStateNormal);
}

void LXReaderAlertView::updateOptions() {
  updateStyle();
  bool shows = options_ & LXReaderAlertViewOptionShowsDismissButton;
  // Hidden views still take part in the constraints, so their room stays reserved until
  // layoutSubviews hands it to the title.
  verticalSeparator_->setHidden(!shows);
  dismissButton_->setHidden(!shows);
  setNeedsLayout();
}

void LXReaderAlertView::dismissButtonDidClick() {
  if (Ref<LXReaderAlertViewDelegate> d = delegate()) d->readerAlertViewDidClickDismissButton(*this);
}

// No size of its own: the width comes from whoever places the bar, the height from the constraints
// around the title.
CGSize LXReaderAlertView::intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }

void LXReaderAlertView::layoutSubviews() {
  // The base pass applies the constraints first; the title's frame read below is its result, and
  // the adjustments must be redone after each such pass.
  UIView::layoutSubviews();
  CGRect b = bounds();
  double half = b.size.height / 2;
  CATransaction::begin();
  // Layout may run inside the presenting animation; with actions off, the radius changes at once.
  CATransaction::setDisableActions(true);
  layer()->setCornerRadius(half);
  CATransaction::commit();
  // The pill's round ends give the room that a missing image or button leaves.
  CGRect title = titleLabel_->frame();
  // With no image the title starts where the round end stops, its right edge unchanged. In a bar
  // 30 high with padding 13 and spacing 10, its left edge moves from 23 to 15 and it grows by 8.
  if (!image()) {
    double right = CGRectGetMaxX(title);
    title.origin.x = CGRectGetMinX(b) + half;
    title.size.width = right - title.origin.x;
  }
  // With no button the title runs up to the right round end. In a bar 300 wide and 30 high,
  // starting at 15, it becomes 300 - 15 - 15 = 270 wide. It uses the origin as moved above, so
  // this step comes second.
  if (!(options_ & LXReaderAlertViewOptionShowsDismissButton)) title.size.width = CGRectGetMaxX(b) - half - title.origin.x;
  if (!CGRectEqualToRect(title, titleLabel_->frame())) titleLabel_->setFrame(title);
}

void LXReaderAlertView::touchesBegan(const std::vector<Ref<UITouch>>& /*touches*/, UIEvent* /*event*/) {
  setHighlighted(true);
}

// The highlight stays while the finger moves, even outside the bar; where the touch ends decides
// whether it counts.
void LXReaderAlertView::touchesMoved(const std::vector<Ref<UITouch>>& /*touches*/, UIEvent* /*event*/) {}

void LXReaderAlertView::touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) {
  setHighlighted(false);
  bool inside = false;
  // One touch ending within the bar is enough for a click, and several ending together still give
  // one call.
  for (const Ref<UITouch>& touch : touches) inside = inside || pointInside(touch->locationInView(this), event);
  if (!inside) return;
  if (Ref<LXReaderAlertViewDelegate> d = delegate()) d->readerAlertViewDidClick(*this);
}

void LXReaderAlertView::touchesCancelled(const std::vector<Ref<UITouch>>& /*touches*/, UIEvent* /*event*/) {
  // A touch taken over by the system clears the highlight without reporting a click.
  setHighlighted(false);
}
