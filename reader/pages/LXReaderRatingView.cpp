/*
 * Draws a row of star layers, lights the first ones according to a float value, and turns a pan
 * along the row into a new value. Changes to the value, the style, the star count or a colour in
 * use lead to recolor(), which alone paints the stars, while changes of geometry ask for a layout
 * that places their frames. A pan runs through updateValueForLocation() and
 * setNumberOfHighlightedPentagrams() into setValue(), so touch and code change the value by the
 * same path. The number of lit stars is not stored but worked out from the value and the number of
 * layers.
 */
#include "reader/pages/LXReaderRatingView.h"

#include <cfloat>
#include <cmath>

#include "platform/foundation/Value.h"
#include "platform/uikit/CATransaction.h"
#include "ui/look/ZKUIInterface.h"

void LXReaderRatingPentagramLayer::setBounds(CGRect bounds) {
  CAShapeLayer::setBounds(bounds);
  if (CGRectIsEmpty(bounds)) {
    // With empty bounds the old outline is dropped, so a collapsed star does not keep drawing at
    // its former size.
    setPath(std::nullopt);
    return;
  }
  const double side = std::min(bounds.size.width, bounds.size.height);
  const CGPoint centre = {CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
  CGPath path;
  for (int i = 0; i < 10; ++i) {
    // The y axis points down, so -π/2 is the top, and each step turns 36 degrees. Even points are
    // tips and odd ones the notches between them: in 25 × 25 bounds point 0 is (12.5, 0), at
    // radius 12.5, and point 1 lies at radius 6.75.
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = side * (i % 2 == 0 ? 0.5 : 0.27);
    const CGPoint point = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    if (i == 0) {
      path.moveToPoint(point);
    } else {
      path.addLineToPoint(point);
    }
  }
  path.closeSubpath();
  setPath(std::move(path));
}

LXReaderRatingView::LXReaderRatingView(CGRect frame)
    : UIView(frame), pan_(std::make_shared<LXReaderImmediatePanGestureRecognizer>()) {
  setOpaque(false);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    // Priority 1000 is the required level, so Auto Layout neither stretches nor squeezes the row
    // away from its intrinsic size.
    setContentHuggingPriority(1000, axis);
    setContentCompressionResistancePriority(1000, axis);
  }
  // The colours for styles 0 and 1 go in before setNumberOfPentagrams() below, because that call
  // already recolors the new stars.
  pentagramColors_[0] = zk_lightGrayColor();
  highlightedPentagramColors_[0] = zk_redColor();
  pentagramColors_[1] = UIColor::colorWithRed(0.4, 0.4, 0.4, 1);
  highlightedPentagramColors_[1] = zk_redColor();
  // The view owns the recognizer, so the recognizer never outlives the view it calls.
  pan_->addTarget("_handlePanGestureRecognizer:", [this](UIGestureRecognizer& recognizer) { handlePan(recognizer); });
  // Touches still reach the view after the pan is recognized, instead of being cancelled.
  pan_->setCancelsTouchesInView(false);
  setNumberOfPentagrams(5);
}

void LXReaderRatingView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  // Attached here: a recognizer needs the view's shared ownership, which the
  // constructor does not have yet; touches come only in a window anyway.
  if (newWindow && !pan_->view()) addGestureRecognizer(pan_);
}

void LXReaderRatingView::setStyle(uint64_t style) {
  changeValueForKey("style", [&] { style_ = style; });
  recolor();
}

void LXReaderRatingView::setValue(float value) {
  // Written so that NaN, which compares false both ways, counts as no change.
  if (!(std::fabs(value - value_) >= FLT_EPSILON)) return;
  changeValueForKey("value", [&] { value_ = value; });
  recolor();
}

// Stars are added and removed at the end of the row, so the remaining ones keep their layers. The
// value stays as it is and the lit count follows the new total: 0.6 lights 3 of 5 stars, but 6 of
// 10. New layers have no colour or frame of their own until the recolor and the layout requested
// at the end.
void LXReaderRatingView::setNumberOfPentagrams(uint64_t number) {
  if (number == pentagramLayers_.size()) return;
  changeValueForKey("numberOfPentagrams", [&] {
    while (pentagramLayers_.size() < number) {
      auto star = std::make_shared<LXReaderRatingPentagramLayer>();
      layer()->addSublayer(star);
      pentagramLayers_.push_back(star);
    }
    while (pentagramLayers_.size() > number) {
      // The superlayer holds its own reference, so popping the vector entry alone would leave the
      // star on screen.
      pentagramLayers_.back()->removeFromSuperlayer();
      pentagramLayers_.pop_back();
    }
  });
  recolor();
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void LXReaderRatingView::setPentagramSize(CGSize size) {
  changeValueForKey("pentagramSize", [&] { pentagramSize_ = size; });
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void LXReaderRatingView::setPentagramSpacing(double spacing) {
  changeValueForKey("pentagramSpacing", [&] { pentagramSpacing_ = spacing; });
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

uint64_t LXReaderRatingView::numberOfHighlightedPentagrams() const {
  // Halves round away from zero: 5 stars at 0.5 give 2.5, so 3 are lit.
  const long count = std::lroundf(static_cast<float>(pentagramLayers_.size()) * value_);
  // A value outside 0-1 (set by a caller) must not light stars that do not exist.
  if (count <= 0) return 0;
  // The cast is sound only after the test above; a negative count would turn into a huge unsigned
  // number and light the whole row.
  return std::min<uint64_t>(static_cast<uint64_t>(count), pentagramLayers_.size());
}

void LXReaderRatingView::setNumberOfHighlightedPentagrams(uint64_t count) {
  if (pentagramLayers_.empty()) return;
  // Rounding on the way back recovers the count: 3 of 5 stores about 0.6, and 5 × 0.6 rounds to 3.
  // The empty check above prevents a division by zero.
  setValue(static_cast<float>(count) / static_cast<float>(pentagramLayers_.size()));
}

void LXReaderRatingView::setPentagramColor(Ref<UIColor> color, uint64_t style) {
  if (color) {
    pentagramColors_[style] = std::move(color);
  } else {
    // A null colour removes the entry, after which recolor() falls back to black here and to red
    // for highlighted stars.
    pentagramColors_.erase(style);
  }
  // A colour for another style is only stored; setStyle() repaints when that style is chosen.
  if (style == style_) recolor();
}

void LXReaderRatingView::setHighlightedPentagramColor(Ref<UIColor> color, uint64_t style) {
  if (color) {
    highlightedPentagramColors_[style] = std::move(color);
  } else {
    highlightedPentagramColors_.erase(style);
  }
  if (style == style_) recolor();
}

Ref<UIColor> LXReaderRatingView::pentagramColorForStyle(uint64_t style) const {
  // Uses find() because operator[] would insert an empty entry and cannot be called on a const
  // map.
  auto it = pentagramColors_.find(style);
  return it == pentagramColors_.end() ? nullptr : it->second;
}

Ref<UIColor> LXReaderRatingView::highlightedPentagramColorForStyle(uint64_t style) const {
  auto it = highlightedPentagramColors_.find(style);
  return it == highlightedPentagramColors_.end() ? nullptr : it->second;
}

CGSize LXReaderRatingView::intrinsicContentSize() const {
  const uint64_t n = pentagramLayers_.size();
  // The count is unsigned, so n - 1 would wrap around without this exit. With the defaults, 5
  // stars give 5 × 25 + 4 × 4 = 141 points in width.
  if (n == 0) return CGSizeZero;
  return {n * pentagramSize_.width + (n - 1) * pentagramSpacing_, pentagramSize_.height};
}

void LXReaderRatingView::layoutSubviews() {
  UIView::layoutSubviews();
  CATransaction::begin();
  // Standalone layers animate property changes by default; without this the stars would glide to
  // their places.
  CATransaction::setDisableActions(true);
  for (size_t i = 0; i < pentagramLayers_.size(); ++i) {
    pentagramLayers_[i]->setFrame(
        {{i * (pentagramSize_.width + pentagramSpacing_), 0}, {pentagramSize_.width, pentagramSize_.height}});
  }
  CATransaction::commit();
}

void LXReaderRatingView::recolor() {
  const uint64_t highlighted = numberOfHighlightedPentagrams();
  Ref<UIColor> on = currentHighlightedPentagramColor();
  Ref<UIColor> off = currentPentagramColor();
  const CGColor onColor = on ? on->CGColor() : CGColor{1, 0, 0, 1};
  const CGColor offColor = off ? off->CGColor() : CGColor{0, 0, 0, 1};
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  for (size_t i = 0; i < pentagramLayers_.size(); ++i) pentagramLayers_[i]->setFillColor(i < highlighted ? onColor : offColor);
  CATransaction::commit();
}

bool LXReaderRatingView::updateValueForLocation(double x) {
  uint64_t count = 0;
  // Walks back from the last star to the first one whose left edge is at or before x, so a gap
  // belongs to the star on its left. With the default sizes x = 27 gives 1 and x = 30 gives 2;
  // only an x left of the whole row gives 0. The frames must already have been laid out.
  for (size_t i = pentagramLayers_.size(); i-- > 0;) {
    if (CGRectGetMinX(pentagramLayers_[i]->frame()) <= x) {
      count = i + 1;
      break;
    }
  }
  // Compares counts, not values, so a touch that lights the same stars keeps a finer value set by
  // code: 0.5 stays 0.5 when the third of 5 stars is touched.
  if (count == numberOfHighlightedPentagrams()) return false;
  setNumberOfHighlightedPentagrams(count);
  return true;
}

void LXReaderRatingView::handlePan(UIGestureRecognizer& recognizer) {
  // Locked once, so the delegate stays alive through all the callbacks of this event; it is null
  // if the delegate is gone.
  Ref<LXReaderRatingViewDelegate> delegate = delegate_.lock();
  switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan:
      if (delegate) delegate->ratingViewWillBeginTracking(*this);
      break;
    case UIGestureRecognizerStateChanged:
      if (updateValueForLocation(recognizer.locationInView(this).x) && delegate) {
        delegate->ratingViewDidContinueTracking(*this);
      }
      break;
    case UIGestureRecognizerStateEnded:
      // The final position may differ from the last change, so it is applied first, and the
      // delegate hears of a new value before it hears that tracking ended.
      if (updateValueForLocation(recognizer.locationInView(this).x) && delegate) {
        delegate->ratingViewDidContinueTracking(*this);
      }
      if (delegate) delegate->ratingViewDidEndTracking(*this);
      break;
    default:
      break;
  }
}

Value LXReaderRatingView::valueForKey(const std::string& key) const {
  if (key == "value") return Value(static_cast<double>(value_));
  if (key == "style") return Value(style_);
  if (key == "numberOfPentagrams") return Value(numberOfPentagrams());
  if (key == "numberOfHighlightedPentagrams") return Value(numberOfHighlightedPentagrams());
  if (key == "pentagramSpacing") return Value(pentagramSpacing_);
  return UIView::valueForKey(key);
}

std::vector<std::string> LXReaderRatingView::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // The lit count has no setter notice of its own; it depends on these two keys, so observers of
  // it must be told when either changes.
  if (key == "numberOfHighlightedPentagrams") return {"numberOfPentagrams", "value"};
  return UIView::keyPathsForValuesAffectingValueForKey(key);
}
