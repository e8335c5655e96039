/*
 * Shows a round, enlarged picture of a target view near a touch point. Three stacked layers make
 * it up: an opaque disc at the back, the layer that redraws the target in the middle, and the
 * loupe artwork on top. Beginning puts the view into the target's window; each move then stores
 * the target and point, marks the middle layer for redrawing and repositions the view. Target and
 * point outlive the end of a drag, and the target is held weakly, so it may vanish at any time.
 */
#include "reader/navigation/LXReaderMagnifier.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/navigation/LXReaderPerformWithoutActions.h"
#include "vxkit/VXFont.h"

namespace {

constexpr double kDefaultLevel = 1.2;
constexpr CGSize kDefaultOffset{0, -5};

}  // namespace

// --- Loupe image -------------------------------------------------------------

Ref<_LXReaderMagnifierLoupeImage> _LXReaderMagnifierLoupeImage::loupeImageWithScale(double screenScale) {
  // The round window of each artwork, placed on its own pixel grid.
  if (screenScale >= 3) return std::make_shared<_LXReaderMagnifierLoupeImage>(3, CGRect{{2.6665, 0.667}, {113.667, 113.667}});
  // The tests run from high to low, so a fractional scale takes the artwork below it: 2.6 gets the
  // 2x one, and anything under 2 gets 1x.
  if (screenScale >= 2) return std::make_shared<_LXReaderMagnifierLoupeImage>(2, CGRect{{2.5, 0.5}, {114, 114}});
  return std::make_shared<_LXReaderMagnifierLoupeImage>(1, CGRect{{2, 0}, {115, 115}});
}

Ref<UIImage> _LXReaderMagnifierLoupeImage::image() const { return UIImage::imageNamed("ic_loupe"); }

// --- Magnifier layer -----------------------------------------------------------

Ref<_LXReaderMagnifierLayer> _LXReaderMagnifierLayer::layer() { return std::make_shared<_LXReaderMagnifierLayer>(); }

// A layer created by hand starts with a contents scale of 1, which would blur the enlarged page on
// a denser screen.
_LXReaderMagnifierLayer::_LXReaderMagnifierLayer() { setContentsScale(VXFont::currentBackingScale()); }

// Draws nothing once the target is gone or while the level is still 0, which also keeps the
// divisions below valid.
void _LXReaderMagnifierLayer::drawInContext(CGContext& context) {
  Ref<CALayer> target = target_.lock();
  if (!target || magnificationLevel_ <= 0) return;
  const CGRect bounds = this->bounds();
  // The part of the target that fills the layer: bounds of 114 by 114 at level 1.2 show 95 by 95
  // points. About the point (200, 300) that part starts at (152.5, 252.5).
  const CGSize source{bounds.size.width / magnificationLevel_, bounds.size.height / magnificationLevel_};
  const CGPoint origin{magnificationPoint_.x - source.width / 2, magnificationPoint_.y - source.height / 2};
  context.saveGState();
  context.clipToRect(bounds);
  // Scaling comes before translating so that the shift is measured in the target's own points.
  // With the numbers above, (200, 300) lands on (57, 57), the middle of the layer.
  context.scaleCTM(magnificationLevel_, magnificationLevel_);
  context.translateCTM(-origin.x, -origin.y);
  target->renderInContext(context);
  context.restoreGState();
}

// --- Magnifier -----------------------------------------------------------------

Ref<LXReaderMagnifier> LXReaderMagnifier::defaultMagnifier() {
  static const Ref<LXReaderMagnifier> shared = create();
  return shared;
}

Ref<LXReaderMagnifier> LXReaderMagnifier::create() { return std::make_shared<LXReaderMagnifier>(); }

LXReaderMagnifier::LXReaderMagnifier() : UIView(CGRectZero) {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  for (auto axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(UILayoutPriorityRequired, axis);
    setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  magnifierLayer_ = _LXReaderMagnifierLayer::layer();
  magnifierLayer_->setMasksToBounds(true);
  magnifierLayer_->setBackgroundColor(CGColor{0, 0, 0, 0});
  layer()->addSublayer(magnifierLayer_);
  backgroundLayer_ = CALayer::layer();
  backgroundLayer_->setMasksToBounds(true);
  backgroundLayer_->setBackgroundColor(CGColor{1, 1, 1, 1});
  // The white disc goes beneath the enlarged page, so it shows wherever the target draws nothing.
  layer()->insertSublayerBelow(backgroundLayer_, magnifierLayer_.get());
  loupeLayer_ = CALayer::layer();
  loupeLayer_->setMasksToBounds(true);
  loupeLayer_->setContentsGravity(kCAGravityCenter);
  layer()->addSublayer(loupeLayer_);
  // Must come before sizeToFit(), because the size is read from loupeImage_, which is null until
  // this call.
  updateLoupeImage();
  sizeToFit();
  setMagnificationLevel(kDefaultLevel);
  setOffset(kDefaultOffset);
}

// Picks the artwork for the window's screen, or for the main screen while there is no window. It
// runs again on every window change, since the new screen may have another scale and the round
// window another rectangle.
void LXReaderMagnifier::updateLoupeImage() {
  UIWindow* window = this->window();
  Ref<UIScreen> screen = window ? window->screen() : nullptr;
  if (!screen) screen = UIScreen::mainScreen();
  loupeImage_ = _LXReaderMagnifierLoupeImage::loupeImageWithScale(screen->scale());
  Ref<UIImage> image = loupeImage_->image();
  LXReaderPerformWithoutActions([&] {
    loupeLayer_->setContents(image ? image->CGImage() : nullptr);
    // The layer centres its contents without stretching them, so this scale decides how large the
    // artwork appears in points.
    loupeLayer_->setContentsScale(loupeImage_->scale());
  });
  setNeedsLayout();
}

CGSize LXReaderMagnifier::intrinsicContentSize() const { return loupeImage_->size(); }

CGSize LXReaderMagnifier::sizeThatFits(CGSize) const { return loupeImage_->size(); }

void LXReaderMagnifier::layoutSubviews() {
  LXReaderPerformWithoutActions([&] {
    loupeLayer_->setFrame(bounds());
    // The disc lies in the artwork's coordinates and is converted to the view's own, so the loupe
    // layer needs its frame first. Half the disc's side, rounded, makes the square layers round:
    // 113.667 gives 57 and 115 gives 58.
    CGRect disc = loupeLayer_->convertRectToLayer(loupeImage_->contentRect(), layer().get());
    const double radius = std::round(std::min(disc.size.width, disc.size.height) / 2);
    magnifierLayer_->setFrame(disc);
    magnifierLayer_->setCornerRadius(radius);
    backgroundLayer_->setFrame(disc);
    backgroundLayer_->setCornerRadius(radius);
  });
}

// Also runs when the view leaves its window; the artwork is then refreshed but the view is not
// moved.
void LXReaderMagnifier::didMoveToWindow() {
  UIView::didMoveToWindow();
  updateLoupeImage();
  if (window()) reposition();
}

void LXReaderMagnifier::setTarget(const Ref<UIView>& target) {
  if (target == target_.lock()) return;
  target_ = target;
  magnifierLayer_->setTarget(target ? target->layer() : nullptr);
  magnifierLayer_->setNeedsDisplay();
}

void LXReaderMagnifier::setMagnificationPoint(CGPoint point) {
  if (point == magnificationPoint_) return;
  magnificationPoint_ = point;
  Ref<UIView> target = target_.lock();
  if (!target) return;
  // Only the drawn centre is clamped; the stored point keeps its raw value for placing the loupe.
  // In a target 320 wide, x = 330 draws the page about 320 while the loupe is still centred on
  // 330.
  const CGRect bounds = target->bounds();
  magnifierLayer_->setMagnificationPoint({std::clamp(point.x, CGRectGetMinX(bounds), CGRectGetMaxX(bounds)),
                                          std::clamp(point.y, CGRectGetMinY(bounds), CGRectGetMaxY(bounds))});
  magnifierLayer_->setNeedsDisplay();
  reposition();
}

void LXReaderMagnifier::setMagnificationLevel(double level) {
  if (level == magnificationLevel_) return;
  magnificationLevel_ = level;
  magnifierLayer_->setMagnificationLevel(level);
  magnifierLayer_->setNeedsDisplay();
}

// Works in the target's coordinates and converts back to the superview's at the end; without a
// target or a superview nothing moves. For the point (200, 300), offset (0, -5) and a side of 119,
// the origin is (140.5, 176), so the loupe ends 5 points above the touch. At a point with y = 20
// the result of -104 is raised to -59.5.
void LXReaderMagnifier::reposition() {
  Ref<UIView> target = target_.lock();
  Ref<UIView> parent = superview();
  if (!target || !parent) return;
  CGRect frame = target->convertRectFromView(this->frame(), parent.get());
  frame.origin.x = magnificationPoint_.x + offset_.width - frame.size.width / 2;
  // Near the top edge the loupe rises no further than half its height above it.
  frame.origin.y = std::max(magnificationPoint_.y + offset_.height - frame.size.height, -frame.size.height / 2);
  setFrame(target->convertRectToView(frame, parent.get()));
}

void LXReaderMagnifier::beginMagnifyingTarget(const Ref<UIView>& target, CGPoint point, bool) {
  requireMainThread("LXReaderMagnifier::beginMagnifyingTarget");
  if (const Ref<UIColor>& colour = target->backgroundColor()) backgroundLayer_->setBackgroundColor(colour->CGColor());
  // Adding the view comes before the move, because reposition() needs a superview.
  if (UIWindow* window = target->window()) window->addSubview(selfAs<UIView>());
  continueMagnifyingTarget(target, point);
}

void LXReaderMagnifier::continueMagnifyingTarget(const Ref<UIView>& target, CGPoint point) {
  setTarget(target);
  setMagnificationPoint(point);
  // Views added to the window since the last move would otherwise cover the loupe.
  if (Ref<UIView> parent = superview()) parent->bringSubviewToFront(this);
}

void LXReaderMagnifier::endMagnifying(bool) { removeFromSuperview(); }
