/*
 * Moves a view's bounds origin to scroll its content, by finger, by timed motion or by direct
 * call. Each of these routes, zooming included, ends in setBounds, which tells the subclass, then
 * the observers, then the delegate. A drag passes through handlePan, which on release picks a
 * target and hands it to startMotion; a display link then calls stepMotion until finishMotion
 * reports the end. One motion runs at a time, its state held in the motion fields, so new gestures
 * and motions call stopMotion first. Zooming scales the delegate's chosen view and resizes the
 * content to match.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIHookSlot.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The slot is a function-local static, so it is built on first use and does not depend on the
// initialization order of other source files.
UIHookSlot<UIScrollView::ContentInsetHook>& contentInsetHook() {
  static UIHookSlot<UIScrollView::ContentInsetHook> slot;
  return slot;
}

// Spring-back stiffness (critically damped, per second) and the page-snap and
// animated-scroll duration: fixed curves, so runs on the manual clock repeat exactly.
constexpr double kSpringOmega = 20;
constexpr double kSnapDuration = 0.3;
// Motion closer than this to its end stops there.
constexpr double kRestDistance = 0.5;
// A page drag faster than this (points per millisecond) turns the page.
constexpr double kPageFlickVelocity = 0.3;
// The indicator bars: the gap between a bar and its edge (bar and gap make a
// 3-point strip), the room left at each end of its track, its shortest length.
constexpr double kIndicatorEdgeGap = 0.5;
constexpr double kIndicatorEndGap = 3;
constexpr double kIndicatorMinimumLength = 36;

// Guards the offset: one NaN or infinity stored in the bounds origin would spread into each later
// clamp and interpolation.
bool finite(CGPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Cubic ease-out: fast at first, slow at the end. Halfway through the time, p = 0.5 gives 1 -
// 0.125 = 0.875 of the way. Clamping p keeps a late frame from running past the end.
double easeOut(double p) { return 1 - std::pow(1 - std::clamp(p, 0.0, 1.0), 3); }

// The scroll view's pan: tells it of the finger going down and up, which stops a
// running deceleration before the drag begins.
class ScrollPan : public UIPanGestureRecognizer {
 public:
  explicit ScrollPan(UIScrollView* scrollView) : scrollView_(scrollView) {}
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPanGestureRecognizer::touchesBegan(touches, event);
    // The counts match when the fingers that just landed are all the recognizer holds, so a second
    // finger joining a touch does not count as a new touch down.
    if (scrollView_ && numberOfTouches() == touches.size()) scrollView_->touchDown();
  }
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPanGestureRecognizer::touchesEnded(touches, event);
    if (scrollView_ && numberOfTouches() == touches.size()) scrollView_->touchUp();
  }
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPanGestureRecognizer::touchesCancelled(touches, event);
    if (scrollView_) scrollView_->touchUp();
  }
  UIScrollView* scrollView_;
};

// The scroll view's pinch fails at once unless the scroll view can zoom.
class ScrollPinch : public UIPinchGestureRecognizer {
 public:
  explicit ScrollPinch(UIScrollView* scrollView) : scrollView_(scrollView) {}
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPinchGestureRecognizer::touchesBegan(touches, event);
    // Runs after the base class has taken the touch, so the failure overrides whatever state the
    // base chose. canZoom is asked at each touch, so changed scale limits or a changed delegate
    // take effect on the next one.
    if (!scrollView_ || !scrollView_->canZoom()) setState(UIGestureRecognizerStateFailed);
  }
  UIScrollView* scrollView_;
};

}  // namespace

Ref<UIScrollView> UIScrollView::create(CGRect frame) { return std::make_shared<UIScrollView>(frame); }

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
  setClipsToBounds(true);
  // Both recognizers and their targets hold a bare pointer to this view, with no ownership, which
  // avoids a reference cycle; the destructor has to cut these links.
  auto pan = std::make_shared<ScrollPan>(this);
  pan->addTarget("handlePan", [this](UIGestureRecognizer&) { handlePan(); });
  pan_ = pan;
  auto pinch = std::make_shared<ScrollPinch>(this);
  pinch->addTarget("handlePinch", [this](UIGestureRecognizer&) { handlePinch(); });
  pinch_ = pinch;
}

UIScrollView::~UIScrollView() {
  // The recognizers may outlive the view in someone else's hands.
  static_cast<ScrollPan&>(*pan_).scrollView_ = nullptr;
  static_cast<ScrollPinch&>(*pinch_).scrollView_ = nullptr;
  pan_->removeTarget(nullptr, "");
  pinch_->removeTarget(nullptr, "");
  // The link's callback captures a bare this, so a frame arriving after destruction would step a
  // dead object.
  if (link_) link_->invalidate();
  // Balances the enterTrackingMode made when the drag began, for a view destroyed before its pan
  // ends.
  if (dragging_) leaveTrackingMode();
}

void UIScrollView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  // Recognizers need the view owned by a Ref, which the constructor cannot see.
  if (newWindow && !pan_->view()) {
    // Attached once, on the first move into a window; later moves find pan_->view() set and skip
    // this.
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
  }
  // Leaving the window drops the motion where it stands: stopMotion, unlike finishMotion, makes no
  // delegate call.
  if (!newWindow) stopMotion();
}

// --- Offset and content ---

void UIScrollView::setBounds(CGRect bounds) {
  if (!finite(bounds.origin)) return;
  CGPoint old = contentOffset();
  // A change of size alone, or a repeat of the same offset, is stored but announces no scroll.
  if (CGPointEqualToPoint(old, bounds.origin)) {
    UIView::setBounds(bounds);
    return;
  }
  if (showsIndicatorsNow()) indicatorsShownAt_ = Clock::currentTime();
  // The bounds change inside the callback, so key-value observers of "contentOffset" are told
  // around the real change.
  changeValueForKey("contentOffset", [&] { UIView::setBounds(bounds); });
  // The callbacks below may drop the last outside reference to this view; the extra Ref keeps it
  // alive until the method returns.
  Ref<UIScrollView> keep = selfAs<UIScrollView>();
  contentOffsetDidChange();
  notifyScrollObservers();
  if (UIScrollViewDelegate* d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::addScrollObserver(const void* owner, std::function<void(UIScrollView&)> observer) {
  // One observer per owner: adding again replaces the old one and puts the new one at the end of
  // the calling order.
  removeScrollObserver(owner);
  scrollObservers_.emplace_back(owner, std::move(observer));
}

void UIScrollView::removeScrollObserver(const void* owner) {
  std::erase_if(scrollObservers_, [owner](const auto& entry) { return entry.first == owner; });
}

void UIScrollView::notifyScrollObservers() {
  // Because the round runs over a copy, an observer removed midway by another one is still called
  // this once.
  auto observers = scrollObservers_;  // an observer may remove itself
  for (const auto& [owner, observer] : observers) observer(*this);
}

Value UIScrollView::valueForKey(const std::string& key) const {
  if (key == "contentOffset") return Value(NSStringFromCGPoint(contentOffset()));
  return UIView::valueForKey(key);
}

// Does not clamp, because a bouncing drag and a spring-back need offsets beyond the resting range.
// Callers that want the range apply clamped() first.
void UIScrollView::setContentOffset(CGPoint offset) {
  CGRect b = bounds();
  b.origin = offset;
  setBounds(b);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  if (!finite(offset)) return;
  if (!animated) {
    // A motion left running would overwrite this offset on its next frame.
    stopMotion();
    setContentOffset(offset);
    return;
  }
  startMotion(Motion::Animation, offset);
}

void UIScrollView::setContentSize(CGSize size) {
  // A non-finite size is ignored as a whole and the old one stays; a negative side becomes 0. The
  // offset is not moved, even if it now lies outside the new range.
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
  // The hook runs before the field is stored, so contentInset() still gives the old insets there.
  // It receives a copy and cannot alter what is applied.
  if (const ContentInsetHook& hook = contentInsetHook().hook()) hook(*this, insets);
  contentInset_ = insets;
  contentInsetDidChange();
}

// Insets widen the range at the start: a top inset of 64 lets the view rest at y = -64, with the
// content's top edge 64 points down.
CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content 1000 high with a bottom inset of 50 in a view 480 high gives 1000 + 50 - 480 = 570.
// Content too short to fill the view would give less than the minimum, so the minimum is used and
// the range shrinks to one point.
CGPoint UIScrollView::maximumContentOffset() const {
  CGPoint min = minimumContentOffset();
  CGSize size = bounds().size;
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

// std::clamp needs its low bound not above its high one, which maximumContentOffset ensures by
// never going below the minimum.
CGPoint UIScrollView::clamped(CGPoint offset) const {
  CGPoint min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
  CGPoint offset = contentOffset();
  CGSize size = bounds().size;
  if (CGRectGetMinX(rect) < offset.x) {
    offset.x = CGRectGetMinX(rect);
  } else if (CGRectGetMaxX(rect) > offset.x + size.width) {
    // In a view 100 wide at offset 0, a rectangle from 150 to 200 gives min(150, 100) = 100, just
    // showing its far edge. One from 150 to 300 is too wide to fit and gives min(150, 200) = 150,
    // so its near edge wins.
    offset.x = std::min(CGRectGetMinX(rect), CGRectGetMaxX(rect) - size.width);
  }
  if (CGRectGetMinY(rect) < offset.y) {
    offset.y = CGRectGetMinY(rect);
  } else if (CGRectGetMaxY(rect) > offset.y + size.height) {
    offset.y = std::min(CGRectGetMinY(rect), CGRectGetMaxY(rect) - size.height);
  }
  setContentOffset(clamped(offset), animated);
}

void UIScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  // Only the finger's drag is switched off; offsets set from code and animated scrolls still work.
  pan_->setEnabled(enabled);
}

void UIScrollView::setDecelerationRate(double rate) {
  // Outside (0, 1) the projection of a fling has no finite end.
  decelerationRate_ = std::isfinite(rate) ? std::clamp(rate, 0.5, 0.9999) : UIScrollViewDecelerationRateNormal;
}

bool UIScrollView::scrollsHorizontally() const {
  return alwaysBounceHorizontal_ ||
         contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsVertically() const {
  return alwaysBounceVertical_ ||
         contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

// --- Indicators ---

bool UIScrollView::showsIndicatorsNow() const { return dragging_ || zooming_ || motion_ != Motion::None; }

void UIScrollView::flashScrollIndicators() {
  ++scrollIndicatorFlashes_;
  indicatorsShownAt_ = Clock::currentTime();
}

// Full for the hold time, then a linear fade: 0.375 s after the last stamp, 1 - 0.125 / 0.25 =
// 0.5. The stamp's far-past starting value makes a view that never scrolled show nothing.
double UIScrollView::scrollIndicatorAlpha() const {
  if (showsIndicatorsNow()) return 1;
  double since = Clock::currentTime() - indicatorsShownAt_;
  if (since <= kScrollIndicatorHold) return 1;
  return std::clamp(1 - (since - kScrollIndicatorHold) / kScrollIndicatorFade, 0.0, 1.0);
}

// Works in bounds coordinates, whose origin is the offset, so the bars keep their place on screen
// while the content moves. The same axis lambda serves both directions, since each bar must know
// whether the other one shows.
CGRect UIScrollView::indicatorFrame(CGRect b, bool vertical) const {
  struct Axis {
    double view, content, offset, lowest;
    bool shown;
  };
  auto axis = [&](bool v) {
    Axis a = v ? Axis{b.size.height, contentSize_.height + contentInset_.top + contentInset_.bottom, b.origin.y,
                      -contentInset_.top, showsVerticalIndicator_}
               : Axis{b.size.width, contentSize_.width + contentInset_.left + contentInset_.right, b.origin.x,
                      -contentInset_.left, showsHorizontalIndicator_};
    a.shown = a.shown && a.view > 0 && (a.content > a.view || (v ? alwaysBounceVertical_ : alwaysBounceHorizontal_));
    return a;
  };
  const Axis a = axis(vertical);
  if (!a.shown) return CGRectNull;
  const UIEdgeInsets& in = scrollIndicatorInsets_;
  // Where both bars show, each stops short of the corner the other runs into.
  double corner = axis(!vertical).shown ? kScrollIndicatorThickness + kIndicatorEdgeGap : 0;
  double start = (vertical ? CGRectGetMinY(b) + in.top : CGRectGetMinX(b) + in.left) + kIndicatorEndGap;
  double end = (vertical ? CGRectGetMaxY(b) - in.bottom : CGRectGetMaxX(b) - in.right) - kIndicatorEndGap - corner;
  double track = end - start;
  // Written as a negated comparison so that a NaN track is turned away too.
  if (!(track > 0)) return CGRectNull;

  // The same end of range as maximumContentOffset, but taken from the bounds passed in, which may
  // differ from the view's current ones.
  double highest = std::max(a.lowest, a.lowest + a.content - a.view);
  // The bar's share of the track equals the view's share of the content: a track of 394 with view
  // 400 and content 1600 gives 98.5. Long content stops at the minimum length, or at the whole
  // track if that is shorter.
  double length = a.content > a.view ? std::max(std::min(kIndicatorMinimumLength, track), track * a.view / a.content) : track;
  // Pulled past an end, the bar shrinks against that end.
  double overscroll = a.offset < a.lowest ? a.lowest - a.offset : a.offset > highest ? a.offset - highest : 0;
  // Pulling 30 points past an end cuts a bar of 98.5 to 68.5; it never gets shorter than twice its
  // thickness unless the track itself is.
  length = std::max(std::min(2 * kScrollIndicatorThickness, track), length - overscroll);
  // Content that fits has no range to divide by, so the bar stays at the start of its track.
  double fraction = highest > a.lowest ? std::clamp((a.offset - a.lowest) / (highest - a.lowest), 0.0, 1.0) : 0;
  double position = start + fraction * (track - length);
  if (vertical) {
    double x = CGRectGetMaxX(b) - in.right - kIndicatorEdgeGap - kScrollIndicatorThickness;
    return CGRectMake(x, position, kScrollIndicatorThickness, length);
  }
  double y = CGRectGetMaxY(b) - in.bottom - kIndicatorEdgeGap - kScrollIndicatorThickness;
  return CGRectMake(position, y, length, kScrollIndicatorThickness);
}

bool UIScrollView::drawsOverSublayers(const CALayer&) { return scrollIndicatorAlpha() > 0; }

void UIScrollView::drawLayerOverSublayers(CALayer& presented, CGContext& context) {
  double alpha = scrollIndicatorAlpha();
  CGColor color = indicatorStyle_ == UIScrollViewIndicatorStyleWhite   ? CGColor{1, 1, 1, 0.5}
                  : indicatorStyle_ == UIScrollViewIndicatorStyleBlack ? CGColor{0, 0, 0, 0.5}
                                                                       : CGColor{0, 0, 0, 0.35};
  color.alpha *= alpha;
  for (bool vertical : {true, false}) {
    // Uses the bounds of the layer being drawn, not the view's own, so the bars match the position
    // shown in this frame.
    CGRect bar = indicatorFrame(presented.bounds(), vertical);
    if (CGRectIsNull(bar)) continue;
    double radius = std::min(bar.size.width, bar.size.height) / 2;
    CGPath path;
    path.addRoundedRect(bar, radius, radius);
    context.setFillColor(color);
    context.beginPath();
    context.addPath(path);
    context.fillPath();
  }
}

// --- Dragging ---

void UIScrollView::touchDown() {
  tracking_ = true;
  if (motion_ == Motion::None) return;
  // A finger on moving content catches it where it is.
  bool wasDecelerating = decelerating_;
  // Catching the content sends no scrollViewDidEndDecelerating, since finishMotion is bypassed.
  stopMotion();
  if (wasDecelerating) decelerating_ = false;
}

void UIScrollView::touchUp() {
  // While dragging, tracking_ stays set for handlePan to clear together with dragging_ when the
  // pan ends.
  if (!dragging_) tracking_ = false;
}

// Began records the start and falls through to Changed, so the distance already covered is applied
// at once. Each offset is computed from dragStart_ and the total translation, not added step by
// step, so no error builds up.
void UIScrollView::handlePan() {
  Ref<UIScrollView> keep = selfAs<UIScrollView>();
  UIScrollViewDelegate* d = delegate();
  CGPoint t = pan_->translationInView(this);
  switch (pan_->state()) {
    case UIGestureRecognizerStateBegan:
      stopMotion();
      decelerating_ = false;
      tracking_ = dragging_ = true;
      // Must be paired with one leaveTrackingMode; dragging_ records that it is owed, both for the
      // end of the pan and for the destructor.
      enterTrackingMode();
      dragStart_ = contentOffset();
      lockX_ = !scrollsHorizontally();
      lockY_ = !scrollsVertically();
      // Locks the axis that moved less: a translation of (3, 10) locks x, and a tie also locks x.
      // It applies only when both axes can scroll.
      if (directionalLock_ && !lockX_ && !lockY_) (std::fabs(t.x) > std::fabs(t.y) ? lockY_ : lockX_) = true;
      if (d) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case UIGestureRecognizerStateChanged: {
      if (!dragging_) return;
      CGPoint offset = {lockX_ ? dragStart_.x : dragStart_.x - t.x, lockY_ ? dragStart_.y : dragStart_.y - t.y};
      if (!bounces_) offset = clamped(offset);
      setContentOffset(offset);
      return;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
      if (!dragging_) return;
      CGPoint v = pan_->velocityInView(this);
      // Converts points per second to points per millisecond and flips the sign, because a finger
      // moving up increases the offset. A locked axis gets no velocity.
      CGPoint velocity = {lockX_ ? 0 : -v.x / 1000, lockY_ ? 0 : -v.y / 1000};
      // A cancelled drag has no fling; it only settles onto a page or back into range.
      if (pan_->state() == UIGestureRecognizerStateCancelled) velocity = CGPointZero;
      CGPoint offset = contentOffset();
      CGPoint target;
      if (pagingEnabled_) {
        target = pageTarget(velocity);
      } else {
        // Sums the geometric series of a speed multiplied by the rate each millisecond. At 0.998
        // that is 0.998 / 0.002 = 499, so 1 point per millisecond travels about 499 points.
        double reach = decelerationRate_ / (1 - decelerationRate_);
        target = clamped({offset.x + velocity.x * reach, offset.y + velocity.y * reach});
      }
      if (d) d->scrollViewWillEndDragging(*this, velocity, target);
      // The delegate may have rewritten the target through its reference, so it is checked and
      // clamped again; a non-finite one falls back to the nearest resting offset.
      target = finite(target) ? clamped(target) : clamped(offset);
      // Cleared before the observers and the delegate are called, so they already see the drag as
      // over.
      dragging_ = tracking_ = false;
      indicatorsShownAt_ = Clock::currentTime();
      leaveTrackingMode();
      notifyScrollObservers();
      bool willDecelerate = std::hypot(target.x - offset.x, target.y - offset.y) >= kRestDistance;
      if (d) d->scrollViewDidEndDragging(*this, willDecelerate);
      // Too short a way to animate: the offset is set directly and no deceleration calls follow.
      if (!willDecelerate) {
        setContentOffset(target);
        return;
      }
      decelerating_ = true;
      if (d) d->scrollViewWillBeginDecelerating(*this);
      bool outside = !CGPointEqualToPoint(clamped(offset), offset);
      // Paging takes precedence, even when released past an edge. Otherwise a release outside the
      // range springs back, and one inside it decelerates.
      startMotion(pagingEnabled_ ? Motion::PageSnap : outside ? Motion::SpringBack : Motion::Deceleration, target);
      return;
    }
    default:
      return;
  }
}

// Without a flick the nearest page wins. With pages 320 wide, a drag from 0 released at 100 goes
// back to 0 when slow, but at velocity 0.5 it goes to min(0 + 1, 0 + 1) = page 1, offset 320.
CGPoint UIScrollView::pageTarget(CGPoint velocity) const {
  CGSize page = bounds().size;
  CGPoint offset = contentOffset();
  auto axis = [](double position, double pageSize, double v, double start) {
    if (pageSize <= 0) return position;
    double index = std::round(position / pageSize);
    // A flick turns one page from where the drag started.
    double from = std::round(start / pageSize);
    // The second bound handles a drag that went back before flicking forward: started on page 2
    // and released at 500 of 320-wide pages, min(3, 1 + 1) = 2 returns to page 2 rather than
    // skipping to page 3.
    if (v > kPageFlickVelocity) index = std::min(from + 1, std::floor(position / pageSize) + 1);
    if (v < -kPageFlickVelocity) index = std::max(from - 1, std::ceil(position / pageSize) - 1);
    return index * pageSize;
  };
  return clamped({axis(offset.x, page.width, velocity.x, dragStart_.x), axis(offset.y, page.height, velocity.y, dragStart_.y)});
}

// --- Motion on the clock ---

void UIScrollView::startMotion(Motion motion, CGPoint target) {
  stopMotion();
  motion_ = motion;
  motionStart_ = Clock::currentTime();
  motionFrom_ = contentOffset();
  motionTo_ = target;
  link_ = CADisplayLink::displayLinkWithTarget([this](CADisplayLink&) { stepMotion(); });
  // The common modes include the tracking mode entered during drags, so frames keep coming while a
  // finger is dragging something.
  link_->addToRunLoop(RunLoop::main(), kRunLoopCommonModes);
}

void UIScrollView::stopMotion() {
  if (link_) link_->invalidate();
  link_ = nullptr;
  motion_ = Motion::None;
}

// Depends only on elapsed time, not on earlier frames, so dropped frames do not change the path.
// The two decaying curves never reach zero and so end by distance left; the remaining motions end
// by time.
UIScrollView::MotionProgress UIScrollView::motionProgressAt(double t) const {
  double distance = std::hypot(motionTo_.x - motionFrom_.x, motionTo_.y - motionFrom_.y);
  switch (motion_) {
    case Motion::Deceleration: {
      // The rate is per millisecond while t is in seconds: at 0.998, one second leaves 0.998^1000,
      // about 0.135 of the way.
      double remaining = std::pow(decelerationRate_, t * 1000);
      return {remaining, remaining * distance < kRestDistance};
    }
    case Motion::SpringBack: {
      // Critically damped spring released at rest: it starts at 1 and falls without crossing the
      // target. After 0.1 s, (1 + 2) * e^-2 leaves about 0.41.
      double remaining = (1 + kSpringOmega * t) * std::exp(-kSpringOmega * t);
      return {remaining, remaining * distance < kRestDistance};
    }
    default:
      return {1 - easeOut(t / kSnapDuration), t >= kSnapDuration};
  }
}

double UIScrollView::motionEndTime() const {
  // The first frame at which the motion was done, however late the frame that
  // found it came (a clock moved on in one long step).
  constexpr double kFrame = 1.0 / 60;
  // Bounds the search so that it ends even if a curve never reports done.
  constexpr int kMostFrames = 100000;
  int frame = 0;
  while (frame < kMostFrames && !motionProgressAt(frame * kFrame).done) ++frame;
  return motionStart_ + frame * kFrame;
}

void UIScrollView::stepMotion() {
  Ref<UIScrollView> keep = selfAs<UIScrollView>();
  if (motion_ == Motion::None) return;
  // The lower bound of 0 covers a clock reading earlier than the start, which would otherwise put
  // the motion before its beginning.
  const auto [remaining, done] = motionProgressAt(std::max(0.0, Clock::currentTime() - motionStart_));
  if (motion_ == Motion::ZoomAnimation) {
    double scale = done ? zoomTo_ : zoomTo_ + (zoomFrom_ - zoomTo_) * remaining;
    CGRect b = bounds();
    if (UIView* view = zoomView()) {
      CGPoint mid = {CGRectGetMidX(b), CGRectGetMidY(b)};
      // By default the content point now at the centre stays there while the scale changes; a zoom
      // to a rectangle replaces it with a point moving towards the rectangle's centre.
      CGPoint anchor = view->convertPointFromView(mid, this);
      if (zoomMovesAnchor_) {
        double f = done ? 1 : 1 - remaining;
        anchor = {zoomAnchorFrom_.x + (zoomAnchorTo_.x - zoomAnchorFrom_.x) * f,
                  zoomAnchorFrom_.y + (zoomAnchorTo_.y - zoomAnchorFrom_.y) * f};
      }
      applyZoom(scale, anchor, mid);
    }
  } else if (done) {
    // Lands exactly on the target instead of up to half a point short of it.
    setContentOffset(motionTo_);
  } else {
    setContentOffset({motionTo_.x + (motionFrom_.x - motionTo_.x) * remaining,
                      motionTo_.y + (motionFrom_.y - motionTo_.y) * remaining});
  }
  if (done) finishMotion();
}

void UIScrollView::finishMotion() {
  Motion motion = motion_;
  // Has to come before stopMotion, since motionEndTime reads motion_. The fade thus counts from
  // when the motion really ended, even if this frame came late.
  indicatorsShownAt_ = std::min(Clock::currentTime(), motionEndTime());
  stopMotion();
  UIScrollViewDelegate* d = delegate();
  switch (motion) {
    case Motion::Deceleration:
    case Motion::SpringBack:
    case Motion::PageSnap:
      decelerating_ = false;
      if (d) d->scrollViewDidEndDecelerating(*this);
      break;
    case Motion::ScrollToTop:
      if (d) d->scrollViewDidScrollToTop(*this);
      break;
    case Motion::ZoomAnimation:
      if (d) d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
      // An animated zoom reports both the end of zooming and the end of the scrolling animation.
      [[fallthrough]];
    default:
      if (d) d->scrollViewDidEndScrollingAnimation(*this);
      break;
  }
}

bool UIScrollView::scrollToTopInWindow(UIWindow& window) {
  std::vector<UIScrollView*> found;
  std::vector<UIView*> stack = {&window};
  while (!stack.empty()) {
    UIView* v = stack.back();
    stack.pop_back();
    // Skips the whole subtree, so scroll views inside a hidden view do not count as candidates.
    if (v->isHidden()) continue;
    if (auto* s = dynamic_cast<UIScrollView*>(v); s && s->scrollsToTop_) found.push_back(s);
    for (const auto& sub : v->subviews()) stack.push_back(sub.get());
  }
  if (found.size() != 1) return false;
  UIScrollView& s = *found.front();
  if (UIScrollViewDelegate* d = s.delegate(); d && !d->scrollViewShouldScrollToTop(s)) return false;
  // Only y moves; the sideways offset is kept.
  s.startMotion(Motion::ScrollToTop, {s.contentOffset().x, s.minimumContentOffset().y});
  return true;
}

// --- Zoom ---

UIView* UIScrollView::zoomView() {
  UIScrollViewDelegate* d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

bool UIScrollView::canZoom() { return maximumZoomScale_ > minimumZoomScale_ && zoomView(); }

// Keeps anchorInZoomView, a point of the unscaled zooming view, under anchorInSelf, a point in
// this view's bounds coordinates, as far as the offset range allows.
void UIScrollView::applyZoom(double scale, CGPoint anchorInZoomView, CGPoint anchorInSelf) {
  UIView* view = zoomView();
  if (!view || !std::isfinite(scale) || scale <= 0) return;
  Ref<UIScrollView> keep = selfAs<UIScrollView>();
  CGSize size = view->bounds().size;
  view->setTransform(CGAffineTransformMakeScale(scale, scale));
  // The transform scales about the centre, so the centre moves to keep the top-left corner at the
  // content origin: 100 by 200 at scale 2 gets centre (100, 200) and fills 0 to 200 by 0 to 400.
  view->setCenter({size.width * scale / 2, size.height * scale / 2});
  zoomScale_ = scale;
  // Must come before the clamp below, whose far limit depends on the new content size.
  setContentSize({size.width * scale, size.height * scale});
  CGPoint visible = {anchorInSelf.x - contentOffset().x, anchorInSelf.y - contentOffset().y};
  // With anchor x 50, scale 2 and the anchor 160 points into the view, the offset would be 100 -
  // 160 = -60; without a left inset it is clamped to 0.
  setContentOffset(clamped({anchorInZoomView.x * scale - visible.x, anchorInZoomView.y * scale - visible.y}));
  if (UIScrollViewDelegate* d = delegate()) d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(double scale, bool animated) {
  if (!std::isfinite(scale)) return;
  // A maximum set below the minimum is raised to it, which keeps std::clamp's bounds in order; the
  // minimum then wins.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  UIView* view = zoomView();
  if (!view) return;
  if (animated) {
    // The target is the present offset because the zoom branch of stepMotion works from the scales
    // and anchors, not from motionTo_.
    startMotion(Motion::ZoomAnimation, contentOffset());
    zoomFrom_ = zoomScale_;
    zoomTo_ = scale;
    zoomMovesAnchor_ = false;
    return;
  }
  CGRect b = bounds();
  CGPoint mid = {CGRectGetMidX(b), CGRectGetMidY(b)};
  applyZoom(scale, view->convertPointFromView(mid, this), mid);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
  UIView* view = zoomView();
  CGRect b = bounds();
  if (!view || !(rect.size.width > 0) || !(rect.size.height > 0) || !std::isfinite(rect.size.width) ||
      !std::isfinite(rect.size.height)) {
    return;
  }
  // The tighter side decides, so the whole rectangle fits: 100 by 100 in a view of 320 by 480
  // gives min(3.2, 4.8) = 3.2.
  double scale = std::min(b.size.width / rect.size.width, b.size.height / rect.size.height);
  if (!std::isfinite(scale)) return;
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  CGPoint mid = {CGRectGetMidX(b), CGRectGetMidY(b)};
  CGPoint target = {CGRectGetMidX(rect), CGRectGetMidY(rect)};
  if (animated) {
    startMotion(Motion::ZoomAnimation, contentOffset());
    zoomFrom_ = zoomScale_;
    zoomTo_ = scale;
    zoomMovesAnchor_ = true;
    zoomAnchorFrom_ = view->convertPointFromView(mid, this);
    zoomAnchorTo_ = target;
    return;
  }
  applyZoom(scale, target, mid);
}

void UIScrollView::handlePinch() {
  UIView* view = zoomView();
  if (!view) return;
  Ref<UIScrollView> keep = selfAs<UIScrollView>();
  UIScrollViewDelegate* d = delegate();
  switch (pinch_->state()) {
    case UIGestureRecognizerStateBegan:
      stopMotion();
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      if (d) d->scrollViewWillBeginZooming(*this, view);
      [[fallthrough]];
    case UIGestureRecognizerStateChanged: {
      // The recognizer's scale is taken relative to the scale at the start of the pinch: starting
      // at 2, a pinch of 1.5 gives 3. Limits apply at once, with no overshoot.
      double scale = std::clamp(pinchStartScale_ * pinch_->scale(), minimumZoomScale_,
                                std::max(minimumZoomScale_, maximumZoomScale_));
      CGPoint at = pinch_->locationInView(this);
      // Reading the fingers' midpoint in both coordinate systems keeps the content under them and
      // also scrolls as they move together.
      applyZoom(scale, pinch_->locationInView(view), at);
      return;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled:
      zooming_ = false;
      if (d) d->scrollViewDidEndZooming(*this, view, zoomScale_);
      return;
    default:
      return;
  }
}

namespace {

UIHookSlot<UIScrollView::ListLayoutHook>& listLayoutHook() {
  static UIHookSlot<UIScrollView::ListLayoutHook> slot;
  return slot;
}

}  // namespace

// Passes on the slot's answer, which tells the caller whether this hook was taken.
bool UIScrollView::installContentInsetHook(ContentInsetHook hook) { return contentInsetHook().install(std::move(hook)); }

bool UIScrollView::installListLayoutHook(ListLayoutHook hook) { return listLayoutHook().install(std::move(hook)); }

// With a hook installed, the layout runs only when the hook calls it; without one it runs
// directly.
void UIScrollView::layOutListThroughHook(const std::function<void()>& layout) {
  if (const ListLayoutHook& hook = listLayoutHook().hook()) {
    hook(*this, layout);
  } else {
    layout();
  }
}
