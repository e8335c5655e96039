/*
 * Draws and drives a horizontal slider made of a track layer, a knob layer and an optional mask
 * image at each end. The geometry methods derive the rectangles from the bounds and the stored
 * value, and layout, value changes and track drawing share them. A pan that starts on or near the
 * knob turns the finger's position back into a value and tells the delegate; a value set from code
 * notifies observers only. The brightness slider adds fixed sizes, colours and two sun images.
 */
#include "reader/pages/LXReaderSlider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIScreen.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Layer changes of the slider never animate.
template <class F>
void withoutImplicitAnimations(F&& change) {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}

Ref<UIColor> colorOf(const std::optional<CGColor>& color) {
  return color ? UIColor::colorWithCGColor(*color) : nullptr;
}

bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) { return a == b || (a && b && a->isEqual(*b)); }

// The layers keep no pointer to the slider. They find it as the delegate of their superlayer,
// which is the view's own layer, and get null when they are not in a slider.
LXReaderSlider* sliderHolding(const CALayer& layer) {
  CALayer* parent = layer.superlayer();
  return parent ? dynamic_cast<LXReaderSlider*>(parent->delegate()) : nullptr;
}

}  // namespace

// --- Layers -----------------------------------------------------------------------

LXReaderSlider* LXReaderSliderTrackLayer::slider() const { return sliderHolding(*this); }

void LXReaderSliderTrackLayer::setBounds(CGRect bounds) {
  CALayer::setBounds(bounds);
  // Without a redraw the old picture would be stretched to the new size.
  setNeedsDisplay();
}

void LXReaderSliderTrackLayer::drawInContext(CGContext& context) {
  LXReaderSlider* slider = this->slider();
  if (!slider) return;
  const CALayer* sliderLayer = slider->layer().get();
  const CGRect sliderBounds = slider->bounds();
  context.saveGState();
  CGPath clip;
  clip.addRoundedRect(bounds(), cornerRadius(), cornerRadius());
  context.addPath(clip);
  context.clip();
  // The maximum colour covers the full track first and the minimum colour is painted over its left
  // part; the other order would hide the value. A null colour leaves its part unpainted. The
  // rectangles come in slider coordinates and are converted to this layer's own.
  if (const Ref<UIColor>& color = slider->maximumTrackColor()) {
    context.setFillColor(color->CGColor());
    context.fillRect(convertRectFromLayer(slider->maximumTrackRectForBounds(sliderBounds), sliderLayer));
  }
  if (const Ref<UIColor>& color = slider->minimumTrackColor()) {
    context.setFillColor(color->CGColor());
    context.fillRect(convertRectFromLayer(slider->minimumTrackRectForBounds(sliderBounds), sliderLayer));
  }
  context.restoreGState();
}

LXReaderSliderKnobLayer::LXReaderSliderKnobLayer() { setShouldRasterize(true); }

LXReaderSlider* LXReaderSliderKnobLayer::slider() const { return sliderHolding(*this); }

void LXReaderSliderKnobLayer::layoutSublayers() {
  // Radius and shadow path depend on the bounds, so both are set again at each layout. A knob 30
  // points high gets radius 15, a circle when it is also 30 wide.
  const double radius = std::round(bounds().size.height * 0.5);
  setCornerRadius(radius);
  CGPath shadow;
  shadow.addRoundedRect(bounds(), radius, radius);
  setShadowPath(shadow);
  CALayer::layoutSublayers();
}

// --- Slider -------------------------------------------------------------------------

Ref<LXReaderSlider> LXReaderSlider::create(CGRect frame) {
  auto slider = std::make_shared<LXReaderSlider>(frame);
  slider->finishInit();
  return slider;
}

LXReaderSlider::LXReaderSlider(CGRect frame)
    : UIView(frame),
      panGestureRecognizer_(std::make_shared<LXReaderImmediatePanGestureRecognizer>()),
      knobLayer_(std::make_shared<LXReaderSliderKnobLayer>()),
      trackLayer_(std::make_shared<LXReaderSliderTrackLayer>()) {
  setOpaque(false);
  setClipsToBounds(true);
  layer()->addSublayer(knobLayer_);
  layer()->insertSublayerBelow(trackLayer_, knobLayer_.get());
}

// Separate from the constructor because it needs shared and weak references to the slider. A
// slider that skips it shows its value but cannot be dragged.
void LXReaderSlider::finishInit() {
  // The slider owns the recognizer, and a strong reference in the callback would close a circle
  // that keeps both alive.
  Weak<LXReaderSlider> weak = weakSelfAs<LXReaderSlider>();
  panGestureRecognizer_->addTarget(selfAs<NSObject>(), "_handlePanGestureRecognizer:",
                                   [weak](UIGestureRecognizer& recognizer) {
                                     if (Ref<LXReaderSlider> self = weak.lock()) self->handlePanGestureRecognizer(recognizer);
                                   });
  panGestureRecognizer_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(selfAs<LXReaderSlider>()));
  panGestureRecognizer_->setCancelsTouchesInView(false);
  addGestureRecognizer(panGestureRecognizer_);
}

void LXReaderSlider::setValue(float value) {
  // NaN never equals the stored value and would put a NaN frame into the knob.
  if (std::isnan(value) || value == value_) return;
  // Observers of "value" are notified here, but the delegate is not, so a delegate can set the
  // value from its own callbacks without being called again. The value is expected within 0 to 1,
  // since the geometry scales by it as it is.
  changeValueForKey("value", [&] { value_ = value; });
  // The knob moves at once, without waiting for a layout pass, because dragging and the hit test
  // read its position from the layer.
  withoutImplicitAnimations([&] { knobLayer_->setFrame(knobRectForBounds(bounds())); });
  trackLayer_->setNeedsDisplay();
}

Value LXReaderSlider::valueForKey(const std::string& key) const {
  if (key == "value") return Value(static_cast<double>(value_));
  return UIView::valueForKey(key);
}

void LXReaderSlider::setKnobSize(CGSize size) {
  if (size == knobSize_) return;
  knobSize_ = size;
  setNeedsLayout();
}

void LXReaderSlider::setTrackHeight(double height) {
  if (height == trackHeight_) return;
  trackHeight_ = height;
  setNeedsLayout();
}

double LXReaderSlider::trackCornerRadius() const { return trackLayer_->cornerRadius(); }

void LXReaderSlider::setTrackCornerRadius(double radius) {
  withoutImplicitAnimations([&] { trackLayer_->setCornerRadius(radius); });
  // drawInContext uses the corner radius for its clip, so the layer has to be drawn again.
  trackLayer_->setNeedsDisplay();
}

// Serves both ends: the caller passes the stored image and layer of one end, and both are changed
// in place. The layer exists exactly while there is an image.
void LXReaderSlider::setImage(Ref<UIImage>& slot, Ref<LXReaderMaskImageLayer>& imageLayer, const Ref<UIImage>& image,
                              const Ref<UIColor>& color) {
  if (image == slot) return;
  slot = image;
  if (!image) {
    if (imageLayer) imageLayer->removeFromSuperlayer();
    imageLayer = nullptr;
  } else {
    if (!imageLayer) {
      imageLayer = LXReaderMaskImageLayer::layer();
      layer()->addSublayer(imageLayer);
    }
    withoutImplicitAnimations([&] {
      imageLayer->setMaskImage(image);
      imageLayer->setImageColor(color);
    });
  }
  // An image takes room from the track, so adding, swapping or removing one moves the track and
  // the knob.
  setNeedsLayout();
}

void LXReaderSlider::setMinimumValueMaskImage(const Ref<UIImage>& image) {
  noteAppearancePropertySet("minimumValueMaskImage");
  setImage(minimumValueMaskImage_, minimumValueImageLayer_, image, minimumValueImageColor_);
}

void LXReaderSlider::setMaximumValueMaskImage(const Ref<UIImage>& image) {
  noteAppearancePropertySet("maximumValueMaskImage");
  setImage(maximumValueMaskImage_, maximumValueImageLayer_, image, maximumValueImageColor_);
}

void LXReaderSlider::setMinimumValueImageEdgeInsets(UIEdgeInsets insets) {
  if (insets == minimumValueImageEdgeInsets_) return;
  minimumValueImageEdgeInsets_ = insets;
  // Insets count only next to an image; without one the track reaches the end of the bounds and
  // nothing would move.
  if (minimumValueImageLayer_) setNeedsLayout();
}

void LXReaderSlider::setMaximumValueImageEdgeInsets(UIEdgeInsets insets) {
  if (insets == maximumValueImageEdgeInsets_) return;
  maximumValueImageEdgeInsets_ = insets;
  if (maximumValueImageLayer_) setNeedsLayout();
}

void LXReaderSlider::setMinimumTrackColor(const Ref<UIColor>& color) {
  if (sameColor(color, minimumTrackColor_)) return;
  minimumTrackColor_ = color;
  trackLayer_->setNeedsDisplay();
}

void LXReaderSlider::setMaximumTrackColor(const Ref<UIColor>& color) {
  if (sameColor(color, maximumTrackColor_)) return;
  maximumTrackColor_ = color;
  trackLayer_->setNeedsDisplay();
}

void LXReaderSlider::setMinimumValueImageColor(const Ref<UIColor>& color) {
  if (sameColor(color, minimumValueImageColor_)) return;
  minimumValueImageColor_ = color;
  if (minimumValueImageLayer_) withoutImplicitAnimations([&] { minimumValueImageLayer_->setImageColor(color); });
}

void LXReaderSlider::setMaximumValueImageColor(const Ref<UIColor>& color) {
  if (sameColor(color, maximumValueImageColor_)) return;
  maximumValueImageColor_ = color;
  if (maximumValueImageLayer_) withoutImplicitAnimations([&] { maximumValueImageLayer_->setImageColor(color); });
}

// The knob's look is stored in its layer alone and the getters read it back from there. The
// setters below change it through this one place, without animation.
void LXReaderSlider::changeKnobLayer(const std::function<void(CALayer&)>& change) const {
  withoutImplicitAnimations([&] { change(*knobLayer_); });
}

Ref<UIColor> LXReaderSlider::knobColor() const { return colorOf(knobLayer_->backgroundColor()); }
void LXReaderSlider::setKnobColor(const Ref<UIColor>& color) {
  changeKnobLayer([&](CALayer& knob) {
    knob.setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
  });
}
Ref<UIColor> LXReaderSlider::knobBorderColor() const {
  return knobLayer_->borderWidth() > 0 || knobLayer_->borderColor().alpha > 0
             ? UIColor::colorWithCGColor(knobLayer_->borderColor())
             : nullptr;
}
void LXReaderSlider::setKnobBorderColor(const Ref<UIColor>& color) {
  changeKnobLayer([&](CALayer& knob) { knob.setBorderColor(color ? color->CGColor() : CGColor{0, 0, 0, 0}); });
}
double LXReaderSlider::knobBorderWidth() const { return knobLayer_->borderWidth(); }
void LXReaderSlider::setKnobBorderWidth(double width) {
  changeKnobLayer([&](CALayer& knob) { knob.setBorderWidth(width); });
}
Ref<UIColor> LXReaderSlider::knobShadowColor() const {
  return knobLayer_->shadowOpacity() > 0 ? UIColor::colorWithCGColor(knobLayer_->shadowColor()) : nullptr;
}
void LXReaderSlider::setKnobShadowColor(const Ref<UIColor>& color) {
  changeKnobLayer([&](CALayer& knob) {
    // Opacity is the on/off mark that knobShadowColor reads. Null sets it to 0 and keeps the
    // layer's old colour; the strength of a visible shadow comes from the alpha of its colour.
    if (color) knob.setShadowColor(color->CGColor());
    knob.setShadowOpacity(color ? 1 : 0);
  });
}
CGSize LXReaderSlider::knobShadowOffset() const { return knobLayer_->shadowOffset(); }
void LXReaderSlider::setKnobShadowOffset(CGSize offset) {
  changeKnobLayer([&](CALayer& knob) { knob.setShadowOffset(offset); });
}
double LXReaderSlider::knobShadowRadius() const { return knobLayer_->shadowRadius(); }
void LXReaderSlider::setKnobShadowRadius(double radius) {
  changeKnobLayer([&](CALayer& knob) { knob.setShadowRadius(radius); });
}

// --- Geometry -----------------------------------------------------------------------

namespace {

// Keeps the image at its own size against one end and centres it in the height the insets leave:
// 20 points high in 53 without insets gives round(16.5), so y is 17.
CGRect endImageRect(CGRect bounds, const Ref<UIImage>& image, UIEdgeInsets insets, bool atLeft) {
  if (!image) return CGRectZero;
  const CGSize size = image->size();
  const double x = atLeft ? bounds.origin.x + insets.left : CGRectGetMaxX(bounds) - insets.right - size.width;
  const double y =
      bounds.origin.y + insets.top + std::round((bounds.size.height - size.height - insets.top - insets.bottom) * 0.5);
  return CGRectMake(x, y, size.width, size.height);
}

}  // namespace

CGRect LXReaderSlider::minimumValueImageRectForBounds(CGRect bounds) const {
  return endImageRect(bounds, minimumValueMaskImage_, minimumValueImageEdgeInsets_, true);
}

CGRect LXReaderSlider::maximumValueImageRectForBounds(CGRect bounds) const {
  return endImageRect(bounds, maximumValueMaskImage_, maximumValueImageEdgeInsets_, false);
}

// The track fills what the images leave. With bounds of 294 by 53, images 16 and 24 wide, inner
// insets of 9 and outer ones of 0, it runs from 25 to 261; a track height of 5 puts it at y 24.
CGRect LXReaderSlider::trackRectForBounds(CGRect bounds) const {
  double left = bounds.origin.x;
  double right = CGRectGetMaxX(bounds);
  if (minimumValueMaskImage_) {
    left = CGRectGetMaxX(minimumValueImageRectForBounds(bounds)) + minimumValueImageEdgeInsets_.right;
  }
  if (maximumValueMaskImage_) {
    right = maximumValueImageRectForBounds(bounds).origin.x - maximumValueImageEdgeInsets_.left;
  }
  return CGRectMake(left, bounds.origin.y + std::round((bounds.size.height - trackHeight_) * 0.5), right - left,
                    trackHeight_);
}

CGRect LXReaderSlider::minimumTrackRectForBounds(CGRect bounds) const {
  CGRect track = trackRectForBounds(bounds);
  // The fill is a share of the full track width, while the knob travels a knob's width less, so
  // for values from 0 to 1 the fill ends under the knob. In a track of 200 with a 30-point knob,
  // 0.25 fills 50 and the knob covers 43 to 73.
  track.size.width = std::round(value_ * track.size.width);
  return track;
}

// In a track from 25 to 261 a 30-point knob at 0.5 gets x = round(25 + 0.5 * 206) = 128, so its
// centre is 143, the middle. A knob taller than the track starts above it: round(-12.5) is -13,
// which turns y 24 into 11.
CGRect LXReaderSlider::knobRectForBounds(CGRect bounds) const {
  const CGRect track = trackRectForBounds(bounds);
  return CGRectMake(std::round(track.origin.x + value_ * (track.size.width - knobSize_.width)),
                    track.origin.y + std::round((track.size.height - knobSize_.height) * 0.5), knobSize_.width,
                    knobSize_.height);
}

void LXReaderSlider::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect bounds = this->bounds();
  const double scale = UIScreen::mainScreen()->scale();
  withoutImplicitAnimations([&] {
    if (minimumValueImageLayer_) {
      minimumValueImageLayer_->setContentsScale(scale);
      minimumValueImageLayer_->setFrame(minimumValueImageRectForBounds(bounds));
    }
    if (maximumValueImageLayer_) {
      maximumValueImageLayer_->setContentsScale(scale);
      maximumValueImageLayer_->setFrame(maximumValueImageRectForBounds(bounds));
    }
    knobLayer_->setContentsScale(scale);
    knobLayer_->setRasterizationScale(scale);
    knobLayer_->setFrame(knobRectForBounds(bounds));
    trackLayer_->setContentsScale(scale);
    trackLayer_->setFrame(trackRectForBounds(bounds));
  });
  trackLayer_->setNeedsDisplay();
}

// --- Dragging -----------------------------------------------------------------------

bool LXReaderSlider::updateValueWithPositionX(double x) {
  // Takes x as the wanted centre of the knob and reverses knobRectForBounds. In the track from 25
  // to 261 the centres 40 to 246 map to 0 to 1, so 143 gives 103 / 206 = 0.5.
  const CGRect track = trackRectForBounds(bounds());
  const double half = knobSize_.width * 0.5;
  const double lo = track.origin.x + half;
  const double hi = CGRectGetMaxX(track) - half;
  // A track not wider than the knob leaves the knob nowhere to go.
  if (!(hi > lo)) return false;
  const double p = std::clamp(x, lo, hi);
  CGRect knob = knobLayer_->frame();
  // No move means no change notice and, through the false result, no drag message. In that example
  // a finger held beyond 246 is reported once.
  if (std::fabs(p - (knob.origin.x + half)) < std::numeric_limits<double>::epsilon()) return false;
  changeValueForKey("value", [&] { value_ = static_cast<float>((p - lo) / (hi - lo)); });
  knob.origin.x = std::round(p - half);
  withoutImplicitAnimations([&] { knobLayer_->setFrame(knob); });
  trackLayer_->setNeedsDisplay();
  return true;
}

void LXReaderSlider::handlePanGestureRecognizer(UIGestureRecognizer& recognizer) {
  Ref<LXReaderSliderDelegate> delegate = this->delegate();
  const CGPoint location = recognizer.locationInView(this);
  switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan: {
      dragging_ = true;
      if (delegate) delegate->sliderWillBeginDragging(*this);
      const CGRect knob = knobLayer_->frame();
      // The offset keeps the grabbed point under the finger: a touch at 150 on a knob centred at
      // 143 stores 7, and a move to 160 asks for centre 153. It is taken after the will-message,
      // so a value the delegate sets there is counted.
      knobDraggingOffset_ = CGPointMake(location.x - CGRectGetMidX(knob), location.y - CGRectGetMidY(knob));
      break;
    }
    case UIGestureRecognizerStateChanged:
      // The update stands first in the condition so that the knob moves even without a delegate.
      if (updateValueWithPositionX(location.x - knobDraggingOffset_.x) && delegate) delegate->sliderDidDrag(*this);
      break;
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled:
    case UIGestureRecognizerStateFailed:
      // A begun drag always ends, however it ends.
      if (!dragging_) break;
      dragging_ = false;
      if (delegate) delegate->sliderDidEndDragging(*this);
      knobDraggingOffset_ = CGPointZero;
      break;
    default:
      break;
  }
}

bool LXReaderSlider::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  if (&recognizer != panGestureRecognizer_.get()) return true;
  // Only a touch on or around the knob can start a drag; a touch elsewhere on the track does
  // nothing.
  CGRect area = knobLayer_->frame();
  if (area.size.width < kMinimumHitSide) {
    // Half the shortfall goes on each side, rounded up: a knob 15 points too narrow grows by 8 on
    // the left and 8 on the right.
    const double grow = std::ceil((kMinimumHitSide - area.size.width) * 0.5);
    area = CGRectInset(area, -grow, 0);
  }
  if (area.size.height < kMinimumHitSide) {
    const double grow = std::ceil((kMinimumHitSide - area.size.height) * 0.5);
    area = CGRectInset(area, 0, -grow);
  }
  return CGRectContainsPoint(area, touch.locationInView(this));
}

// --- Brightness slider ----------------------------------------------------------------

Ref<LXReaderBrightnessSlider> LXReaderBrightnessSlider::create(CGRect frame) {
  auto slider = std::make_shared<LXReaderBrightnessSlider>(frame);
  slider->finishInit();
  return slider;
}

LXReaderBrightnessSlider::LXReaderBrightnessSlider(CGRect frame) : LXReaderSlider(frame) {
  static std::once_flag once;
  std::call_once(once, [] {
    // The suns are registered once per process as appearance defaults of the class, not set on the
    // single instance.
    const auto proxy = UIAppearance<LXReaderBrightnessSlider>::appearance();
    proxy.set("minimumValueMaskImage", &LXReaderSlider::setMinimumValueMaskImage, UIImage::imageNamed("ic_sun_s"));
    proxy.set("maximumValueMaskImage", &LXReaderSlider::setMaximumValueMaskImage, UIImage::imageNamed("ic_sun_l"));
  });
  setKnobSize(CGSizeMake(30, 30));
  setTrackHeight(5);
  setTrackCornerRadius(std::round(trackHeight() * 0.5));
  setMinimumValueImageEdgeInsets({0, 0, 0, 9});
  setMaximumValueImageEdgeInsets({0, 9, 0, 0});
  setMinimumTrackColor(zk_greenColor());
  setMaximumTrackColor(zk_lightGrayColor());
  setMinimumValueImageColor(zk_blueColor());
  setMaximumValueImageColor(minimumValueImageColor());
  // Reads the track colour set above, so this line has to stay after setMinimumTrackColor.
  setKnobColor(minimumTrackColor());
  setKnobBorderColor(zk_whiteColor());
  setKnobBorderWidth(1);
  setKnobShadowColor(UIColor::colorWithRed(0, 0, 0, 0.4));
  setKnobShadowOffset(CGSizeMake(0, 2));
  setKnobShadowRadius(4);
}

void LXReaderBrightnessSlider::setStyle(uint64_t style) {
  if (style == style_) return;
  if (style > 1) ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
  style_ = style;
  // Only the maximum track differs between the styles; the light gray set in the constructor is
  // also the colour of style 0.
  setMaximumTrackColor(style == 0 ? zk_lightGrayColor() : lx_readerChromeDarkSecondaryColor());
}
