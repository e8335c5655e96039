/*
 * Draws a spinner from two parts that are painted separately: a gradient ring in a sublayer, which
 * Core Animation turns, and a tinted image in the view's own drawRect, which stands still. The
 * ring layer points weakly back at the view and reads its colours and thickness while drawing, so
 * a setter only stores a value and marks the part that uses it. Showing and hiding follow from two
 * flags, animating and hides-when-stopped, combined in updateHidden. The layer must exist before
 * any appearance setter runs, which finishInit sees to.
 */
#include "ui/controls/LXReaderActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "foundation/LXCreateDispatchQueue.h"
#include "foundation/ZKFatal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/look/ZKUIInterface.h"
#include "vxkit/VXBitmap.h"

namespace {

// 255 / π as the gradient has always used it: π times it is just below 255,
// so t stays within 0...254.
constexpr double kAngleToStep = 81.16902097686662;

}  // namespace

// --- The ring layer ---------------------------------------------------------

_LXReaderActivityIndicatorViewAnimatableLayer::_LXReaderActivityIndicatorViewAnimatableLayer() {}

// The copy takes the weak view pointer along, because drawInContext gets colours and thickness
// through it and would otherwise fall back to its defaults.
Ref<CALayer> _LXReaderActivityIndicatorViewAnimatableLayer::makePresentationCopy() const {
  auto copy = std::make_shared<_LXReaderActivityIndicatorViewAnimatableLayer>();
  copyPropertiesTo(*copy);
  copy->view_ = view_;
  return copy;
}

void _LXReaderActivityIndicatorViewAnimatableLayer::setBounds(CGRect bounds) {
  // Compared before the base class stores the new value; afterwards the two would be equal and a
  // resize would not redraw the ring.
  bool changed = !CGRectEqualToRect(bounds, this->bounds());
  CALayer::setBounds(bounds);
  if (changed) setNeedsDisplay();
}

void _LXReaderActivityIndicatorViewAnimatableLayer::drawInContext(CGContext& context) {
  // The locked reference keeps the indicator alive for the whole drawing. Once the indicator is
  // gone, or has no colour for its style, black and white stand in.
  Ref<LXReaderActivityIndicatorView> indicator = view();
  Ref<UIColor> start = indicator ? indicator->currentStartColor() : nullptr;
  Ref<UIColor> end = indicator ? indicator->currentEndColor() : nullptr;
  if (!start) start = UIColor::blackColor();
  if (!end) end = zk_whiteColor();
  double thickness = indicator ? indicator->thickness() : 0;
  CGRect b = bounds();
  context.saveGState();
  context.beginPath();
  context.addEllipseInRect(b);
  context.addEllipseInRect(CGRectInset(b, thickness, thickness));
  // With the even-odd rule, points inside both ellipses count as outside, so only the band between
  // them is painted. Bounds 34 wide with thickness 1 leave an inner ellipse 32 wide.
  context.eoClip();
  drawConicalGradient(context, b, start, end, className() + "-ConicalGradientShading");
  context.restoreGState();
}

uint32_t _LXReaderActivityIndicatorViewAnimatableLayer::packedColor(const UIColor& color) {
  double r = 0, g = 0, b = 0, a = 0;
  if (!color.getRed(&r, &g, &b, &a)) ZKFatal("Unsupported color space model.");
  // The clamp keeps components beyond 0...1 from spilling into the neighbouring byte. 0.5 gives
  // 127.5, stored as 127.
  auto byte = [](double component) { return uint32_t(std::clamp(component, 0.0, 1.0) * 255); };
  return byte(b) | byte(g) << 8 | byte(r) << 16 | byte(a) << 24;
}

void _LXReaderActivityIndicatorViewAnimatableLayer::fillConicalGradient(uint8_t* pixels, uint64_t width,
                                                                        uint64_t height, uint64_t bytesPerRow,
                                                                        uint32_t start, uint32_t end,
                                                                        DispatchQueue* queue) {
  const double cx = double(width) / 2, cy = double(height) / 2;
  // A row writes only its own pixels and shares nothing but constants with the others, which is
  // what allows rows to run concurrently.
  auto row = [=](size_t y) {
    auto* out = reinterpret_cast<uint32_t*>(pixels + y * bytesPerRow);
    // The absolute distance mirrors the lower half onto the upper one, so the angle stays within
    // 0...π and the gradient has no seam where a full circle would close.
    const double dy = std::fabs(double(y) - cy);
    for (uint64_t x = 0; x < width; ++x) {
      auto t = uint32_t(std::atan2(dy, double(x) - cx) * kAngleToStep);
      // The weights add up to 256, matching the shift by 8. Straight right t is 0, giving 1 and
      // 255; straight above it is 127, giving 128 and 128; straight left it is 254, giving 255 and
      // 1.
      uint32_t s = t + 1, e = 255 - t;
      // Two channels per multiplication: each 8-bit value times at most 256
      // stays inside its 16-bit lane.
      uint32_t low = (((start & 0x00FF00FFu) * s >> 8) & 0x00FF00FFu) + (((end & 0x00FF00FFu) * e >> 8) & 0x00FF00FFu);
      // The other two channels are moved down into the same lanes first, then put back in place by
      // the shift when the pixel is joined.
      uint32_t high = ((((start >> 8) & 0x00FF00FFu) * s >> 8) & 0x00FF00FFu) +
                      ((((end >> 8) & 0x00FF00FFu) * e >> 8) & 0x00FF00FFu);
      out[x] = low | high << 8;
    }
  };
  // All rows have to be written by the time this returns, since the caller then unlocks the bitmap
  // and makes an image from it.
  if (queue) {
    queue->apply(size_t(height), row);
  } else {
    for (size_t y = 0; y < height; ++y) row(y);
  }
}

void _LXReaderActivityIndicatorViewAnimatableLayer::drawConicalGradient(CGContext& context, CGRect bounds,
                                                                        const Ref<UIColor>& startColor,
                                                                        const Ref<UIColor>& endColor,
                                                                        const std::string& queueName) {
  // A spinner drawn before its first layout has nothing to fill.
  if (CGRectIsEmpty(bounds) || !(bounds.size.width >= 1e-9) || !(bounds.size.height >= 1e-9)) return;
  CGAffineTransform ctm = context.getCTM();
  // The lengths of the transformed unit vectors give the scale even under rotation, so the bitmap
  // matches device pixels: 34 points at a scale of 2 make 68 pixels.
  CGSize device{bounds.size.width * std::hypot(ctm.a, ctm.b), bounds.size.height * std::hypot(ctm.c, ctm.d)};
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize(
      device, VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingType(2));
  if (!bitmap) ZKFatal("Failed to create `VXBitmap` instance.");
  if (!bitmap->lock()) ZKFatal("Failed to lock `VXBitmap` instance.");
  uint32_t start = packedColor(*startColor), end = packedColor(*endColor);
  Ref<DispatchQueue> queue = LXCreateDispatchQueue("com.halvik.LXReaderCore", queueName.c_str(),
                                                   LXDispatchQueueAttributeConcurrent,
                                                   LXDispatchQueueAttributeUserInteractive, LXDispatchQueueAttributeEnd);
  // Size and stride are read from the bitmap, not computed from the requested size, because
  // aligned rows may be longer than width × 4 bytes.
  fillConicalGradient(bitmap->mutableBytePtr(), bitmap->width(), bitmap->height(), bitmap->bytesPerRow(), start, end,
                      queue.get());
  queue.reset();
  // The kit bitmap takes its own lock to make the image.
  bitmap->unlock();
  Ref<CGImage> image = bitmap->cgImage();
  if (!image) ZKFatal("Failed to create `CGImage` for `VXBitmap` instance.");
  context.drawImage(bounds, *image);
}

// --- The indicator ----------------------------------------------------------

LXReaderActivityIndicatorView::LXReaderActivityIndicatorView(Token, CGRect frame) : UIView(frame) {}

// Runs after construction because it needs a shared reference to the view, and because a virtual
// call from the constructor would not reach a subclass's applyAppearanceDefaults. The layer is
// created first, as the setters called for the defaults use it.
void LXReaderActivityIndicatorView::finishInit() {
  animatableLayer_ = std::make_shared<_LXReaderActivityIndicatorViewAnimatableLayer>();
  animatableLayer_->setView(selfAs<LXReaderActivityIndicatorView>());
  layer()->addSublayer(animatableLayer_);
  animatableLayer_->setFrame(bounds());
  applyAppearanceDefaults();
  setUserInteractionEnabled(false);
  setOpaque(false);
  // Redraws on a size change instead of stretching the old contents, so drawRect centres the image
  // anew.
  setContentMode(UIViewContentModeRedraw);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(1000, axis);
    setContentCompressionResistancePriority(1000, axis);
  }
  // With the initial flags, hiding when stopped and not animating, a new indicator starts hidden.
  updateHidden();
}

void LXReaderActivityIndicatorView::applyAppearanceDefaults() {
  setImage(UIImage::imageNamed("ic_wagtail"));
  setImageEdgeInsets({6, 6, 6, 6});
  setThickness(1.0);
  // One full turn a second, as duration() then gives 1.
  setAngularVelocity(2 * std::numbers::pi);
  for (uint64_t style : {0, 1}) {
    setImageTintColor(zk_blueColor(), style);
    setStartColor(zk_greenColor(), style);
  }
  setEndColor(zk_lightBackgroundColor(), 0);
  setEndColor(zk_darkBackgroundColor(), 1);
}

// The guard reads the flag, not the layer's animations, so a call after setAnimating(true) adds no
// rotation.
void LXReaderActivityIndicatorView::startAnimating() {
  if (animating_) return;
  addRotationAnimation();
  setAnimating(true);
}

void LXReaderActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  setAnimating(false);
  animatableLayer_->removeAllAnimations();
}

void LXReaderActivityIndicatorView::addRotationAnimation() {
  Ref<CABasicAnimation> rotation = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
  // The product is one whole turn with the sign of the velocity: at -π the duration is 2 seconds
  // and the value -2π. Each repeat therefore ends at the angle where the next begins, and the
  // linear timing keeps the speed even across the join.
  rotation->setByValue(duration() * angularVelocity_);
  rotation->setDuration(duration());
  rotation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
  rotation->setRepeatCount(HUGE_VAL);
  animatableLayer_->addAnimation(rotation, "");
}

void LXReaderActivityIndicatorView::setAnimating(bool animating) {
  if (animating == animating_) return;
  animating_ = animating;
  updateHidden();
}

void LXReaderActivityIndicatorView::setHidesWhenStopped(bool hides) {
  if (hides == hidesWhenStopped_) return;
  hidesWhenStopped_ = hides;
  updateHidden();
}

// Overwrites whatever hidden value was set on the view from elsewhere each time one of the two
// flags changes.
void LXReaderActivityIndicatorView::updateHidden() { UIView::setHidden(hidesWhenStopped_ && !animating_); }


// Both parts are redrawn, as the style selects the image tint as well as the ring colours. A style
// above 1 is stored too; its lookups give null, so the drawing code uses its fallback colours.
void LXReaderActivityIndicatorView::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  animatableLayer_->setNeedsDisplay();
  setNeedsDisplay();
}

void LXReaderActivityIndicatorView::setImage(Ref<UIImage> image) {
  if (image == image_) return;
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  setNeedsDisplay();
}

// No redraw is requested, since drawRect does not read the insets; they only change the size the
// view asks for.
void LXReaderActivityIndicatorView::setImageEdgeInsets(UIEdgeInsets insets) {
  if (insets == imageEdgeInsets_) return;
  imageEdgeInsets_ = insets;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void LXReaderActivityIndicatorView::setThickness(double thickness) {
  if (thickness == thickness_) return;
  thickness_ = thickness;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  animatableLayer_->setNeedsDisplay();
}

void LXReaderActivityIndicatorView::setAngularVelocity(double velocity) {
  if (velocity == angularVelocity_) return;
  changeValueForKey("angularVelocity", [&] { angularVelocity_ = velocity; });
  // The running animation holds the duration and angle computed when it was added, so a new speed
  // needs a new animation.
  if (animating_) {
    animatableLayer_->removeAllAnimations();
    addRotationAnimation();
  }
}

double LXReaderActivityIndicatorView::duration() const { return 2 * std::numbers::pi / std::fabs(angularVelocity_); }

std::vector<std::string> LXReaderActivityIndicatorView::keyPathsForValuesAffectingValueForKey(
    const std::string& key) const {
  // Duration is computed, not stored, so its observers learn of a change through the angular
  // velocity, which setAngularVelocity announces.
  if (key == "duration") return {"angularVelocity"};
  return UIView::keyPathsForValuesAffectingValueForKey(key);
}

Value LXReaderActivityIndicatorView::valueForKey(const std::string& key) const {
  if (key == "duration") return Value(duration());
  if (key == "angularVelocity") return Value(angularVelocity_);
  return UIView::valueForKey(key);
}

namespace {

// Callers pass 0 or 1; anything else is outside the two-entry arrays.
Ref<UIColor>* entry(Ref<UIColor> (&colors)[2], uint64_t style) { return style < 2 ? &colors[style] : nullptr; }

}  // namespace

void LXReaderActivityIndicatorView::setImageTintColor(Ref<UIColor> color, uint64_t style) {
  Ref<UIColor>* slot = entry(imageTintColors_, style);
  if (!slot) return;
  *slot = std::move(color);
  // Colours of the style not in use are only stored; setStyle redraws when they come into use. The
  // tint belongs to the view's drawing, the start and end colours to the layer's.
  if (style == style_) setNeedsDisplay();
}

void LXReaderActivityIndicatorView::setStartColor(Ref<UIColor> color, uint64_t style) {
  Ref<UIColor>* slot = entry(startColors_, style);
  if (!slot) return;
  *slot = std::move(color);
  if (style == style_) animatableLayer_->setNeedsDisplay();
}

void LXReaderActivityIndicatorView::setEndColor(Ref<UIColor> color, uint64_t style) {
  Ref<UIColor>* slot = entry(endColors_, style);
  if (!slot) return;
  *slot = std::move(color);
  if (style == style_) animatableLayer_->setNeedsDisplay();
}

Ref<UIColor> LXReaderActivityIndicatorView::imageTintColorForStyle(uint64_t style) const {
  return style < 2 ? imageTintColors_[style] : nullptr;
}
Ref<UIColor> LXReaderActivityIndicatorView::startColorForStyle(uint64_t style) const {
  return style < 2 ? startColors_[style] : nullptr;
}
Ref<UIColor> LXReaderActivityIndicatorView::endColorForStyle(uint64_t style) const {
  return style < 2 ? endColors_[style] : nullptr;
}

CGSize LXReaderActivityIndicatorView::intrinsicContentSize() const {
  CGSize image = image_ ? image_->size() : CGSizeZero;
  const UIEdgeInsets& i = imageEdgeInsets_;
  // A 20 × 20 image with insets of 6 and thickness 1 gives 2 + 32, a side of 34.
  double side = std::ceil(2 * thickness_ + std::max(image.width + i.left + i.right, image.height + i.top + i.bottom));
  return {side, side};
}

void LXReaderActivityIndicatorView::layoutSubviews() {
  UIView::layoutSubviews();
  animatableLayer_->setFrame(bounds());
}

void LXReaderActivityIndicatorView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // A sublayer does not take on the view's scale by itself. The ring is redrawn because its
  // contents were made for the earlier scale.
  animatableLayer_->setContentsScale(contentScaleFactor());
  animatableLayer_->setNeedsDisplay();
}

void LXReaderActivityIndicatorView::drawRect(CGRect /*rect*/) {
  if (!image_ || !image_->CGImage()) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGSize size = image_->size();
  CGRect b = bounds();
  // Rounding keeps the origin on whole points within the bounds. In a 34-point square a 20-point
  // image lands at x 7 and y 8, the latter including the extra point.
  CGRect rect{{b.origin.x + std::round((b.size.width - size.width) * 0.5),
               b.origin.y + 1 + std::round((b.size.height - size.height) * 0.5)},
              size};
  Ref<UIColor> tint = currentImageTintColor();
  context->saveGState();
  // The image serves only as a stencil: the fill shows through it in the tint colour, or in opaque
  // black when there is none.
  context->clipToMask(rect, *image_->CGImage());
  context->setFillColor(tint ? tint->CGColor() : CGColor{0, 0, 0, 1});
  context->fillRect(rect);
  context->restoreGState();
}
