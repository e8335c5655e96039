/*
 * Keeps a tree of layers with their geometry and running animations, and draws it into a context.
 * A layer holds its sublayers by Ref and its parent by a bare pointer, which adopt,
 * detachFromParent, setMask and the destructor keep in step. Animated values are applied to a
 * presentation copy, which is drawn in the layer's place, and a timer finds the end of each
 * animation that has one. Rendering first lays out and displays the tree, then holds the
 * transaction lock while it draws depth first.
 */
#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/NSLog.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// Layer time is computed from a clock counted in seconds since 1970, whose
// doubles carry about a quarter of a microsecond; an animation within this of
// its end has ended.
constexpr double kTimeEpsilon = 1e-6;

CGAffineTransform translation(double x, double y) { return CGAffineTransformMakeTranslation(x, y); }

}  // namespace

double CACurrentMediaTime() { return Clock::currentTime(); }

Ref<CALayer> CALayer::layer() { return std::make_shared<CALayer>(); }

CALayer::CALayer() = default;

CALayer::~CALayer() {
  // The timer blocks hold the layer weakly, so a late firing would do nothing; invalidating also
  // takes them off the run loop.
  for (RunningAnimation& running : animations_) {
    if (running.timer) running.timer->invalidate();
  }
  // A sublayer this layer held last would free its own sublayers inside its
  // destructor, one stack frame per level; emptied first, it frees none.
  std::vector<Ref<CALayer>> orphans = std::move(sublayers_);
  while (!orphans.empty()) {
    Ref<CALayer> layer = std::move(orphans.back());
    orphans.pop_back();
    // Cleared even if the layer lives on in other hands, since its bare pointer to the parent
    // would dangle once the parent is gone.
    layer->superlayer_ = nullptr;
    // A count of 1 means only the local Ref is left: the layer dies at the end of this turn, so
    // its sublayers can be taken from it. A layer that others still hold keeps its subtree.
    if (layer.use_count() == 1) {
      for (Ref<CALayer>& sublayer : layer->sublayers_) orphans.push_back(std::move(sublayer));
      layer->sublayers_.clear();
    }
  }
}

namespace {

// NaN or infinity in a layer's geometry would spread to every frame below it.
void refuseGeometry(const char* method, CGRect value) {
  NSLog("CALayer::%s: refused {{%g, %g}, {%g, %g}}; the layer keeps its geometry", method, value.origin.x,
        value.origin.y, value.size.width, value.size.height);
}

}  // namespace

// Only a change of size asks for layout; moving bounds.origin, as scrolling does, shifts the
// sublayers without laying them out again. Standardizing makes a negative size positive, so {{10,
// 0}, {-10, 5}} is stored as {{0, 0}, {10, 5}}.
void CALayer::setBounds(CGRect bounds) {
  requireMainThread("CALayer::setBounds");
  bounds = CGRectStandardize(bounds);
  if (!isFiniteRect(bounds)) return refuseGeometry("setBounds", bounds);
  if (bounds.size != bounds_.size) {
    needsLayout_ = true;
    ++layoutRequests_;
  }
  if (!CGRectEqualToRect(bounds, bounds_)) noteChange();
  bounds_ = bounds;
}

void CALayer::setPosition(CGPoint position) {
  requireMainThread("CALayer::setPosition");
  if (!isFinitePoint(position)) return refuseGeometry("setPosition", {position, {0, 0}});
  notePlacementChange();
  position_ = position;
}
void CALayer::setAnchorPoint(CGPoint anchor) {
  requireMainThread("CALayer::setAnchorPoint");
  noteChange();
  anchorPoint_ = anchor;
}
// NaN is replaced before the clamp, whose comparisons all fail on it and would let it through to
// the drawing.
void CALayer::setOpacity(double opacity) { requireMainThread("CALayer::setOpacity"); noteChange(); opacity_ = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0); }

// Maps the layer's own coordinates to its parent's: the anchor goes to the origin, the transform
// acts about it, and the result moves to the position. With bounds {0, 0, 100, 50}, a centre
// anchor, position {200, 100} and no transform, the point {0, 0} goes to {-50, -25} and then to
// {150, 75}.
CGAffineTransform CALayer::transformToSuperlayer() const {
  CGAffineTransform t = translation(-bounds_.origin.x - anchorPoint_.x * bounds_.size.width,
                                    -bounds_.origin.y - anchorPoint_.y * bounds_.size.height);
  t = CGAffineTransformConcat(t, affineTransform());
  t = CGAffineTransformConcat(t, translation(position_.x, position_.y));
  // A presentation copy is not in the tree itself, so its parent is found through the layer it was
  // copied from.
  const CALayer* parent = model_ ? model_->superlayer_ : superlayer_;
  if (parent && !CATransform3DIsIdentity(parent->sublayerTransform_)) {
    // sublayerTransform acts about the parent's anchor point, so that point is moved to the origin
    // and back. With parent bounds {0, 0, 100, 100}, a centre anchor and a scale of 2, {50, 50}
    // stays where it is and {60, 50} goes to {70, 50}.
    CGRect pb = parent->bounds_;
    double ax = pb.origin.x + parent->anchorPoint_.x * pb.size.width;
    double ay = pb.origin.y + parent->anchorPoint_.y * pb.size.height;
    t = CGAffineTransformConcat(t, translation(-ax, -ay));
    t = CGAffineTransformConcat(t, CATransform3DGetAffineTransform(parent->sublayerTransform_));
    t = CGAffineTransformConcat(t, translation(ax, ay));
  }
  return t;
}

// Worked out at each call and never stored. Under a rotation it is the box around the turned
// bounds: 100 by 50 turned by 90 degrees gives 50 by 100.
CGRect CALayer::frame() const { return CGRectApplyAffineTransform(bounds_, transformToSuperlayer()); }

// Works back from the frame to a bounds size and a position; bounds.origin, the anchor and the
// transform stay as they are. Without a transform, frame {10, 20, 100, 50} and a centre anchor
// give size {100, 50} and position {60, 45}.
void CALayer::setFrame(CGRect frame) {
  requireMainThread("CALayer::setFrame");
  frame = CGRectStandardize(frame);
  if (CGRectIsNull(frame)) return;
  if (!isFiniteRect(frame)) return refuseGeometry("setFrame", frame);
  CGSize size = frame.size;
  if (!CATransform3DIsIdentity(transform_)) {
    // The bounds that the transform turns into a box of the frame's size.
    CGSize s = CGSizeApplyAffineTransform(size, CGAffineTransformInvert(affineTransform()));
    // The inverse can turn a side negative: under a 90 degree turn a frame of 50 by 100 comes back
    // as 100 by 50 with one sign flipped.
    size = {std::fabs(s.width), std::fabs(s.height)};
    CGRect b = bounds_;
    b.size = size;
    setBounds(b);
    // The transformed bounds are centred on the frame, and position is where the anchor lands, so
    // the anchor's offset from the centre goes through the transform too. Anchor {0, 0}, size
    // {100, 50} and a scale of 2 put the position {-100, -50} from the frame's middle.
    CGPoint anchorOffset =
        CGPointApplyAffineTransform({(anchorPoint_.x - 0.5) * size.width, (anchorPoint_.y - 0.5) * size.height},
                                    affineTransform());
    position_ = {CGRectGetMidX(frame) + anchorOffset.x, CGRectGetMidY(frame) + anchorOffset.y};
    notePlacementChange();
    return;
  }
  CGRect b = bounds_;
  b.size = size;
  setBounds(b);
  position_ = {frame.origin.x + anchorPoint_.x * size.width, frame.origin.y + anchorPoint_.y * size.height};
  notePlacementChange();
}

// A mask is held by mask_ and is not among the sublayers, yet its superlayer_ points here, so the
// walks up the tree go from the mask through this layer.
void CALayer::setMask(Ref<CALayer> mask) {
  requireMainThread("CALayer::setMask");
  noteChange();
  if (mask_) mask_->superlayer_ = nullptr;
  mask_ = std::move(mask);
  if (mask_) {
    // The mask must leave its old parent before the pointer is set. The other way round, the call
    // would look for it in this layer, clear the pointer again and leave it listed in the old
    // parent.
    mask_->removeFromSuperlayer();
    mask_->superlayer_ = this;
  }
}

Ref<CGImage> CALayer::contents() const {
  // The lock has to be recursive: rendering already holds it when drawAppearance calls
  // contentsFrame, which comes here.
  CATransactionLock lock;
  return contents_;
}

// Has no main thread check, unlike the geometry setters. The transaction lock guards the contents
// instead, and a render holds the same lock for the whole drawing, so they cannot change partway
// through it.
void CALayer::setContents(Ref<CGImage> contents) {
  CATransactionLock lock;
  noteChange();
  contents_ = std::move(contents);
}

CGRect CALayer::contentsFrame() const {
  Ref<CGImage> image = contents();
  if (!image) return CGRectNull;
  // Pixels become points: an image 200 pixels wide at contentsScale 2 is 100 points wide.
  double w = double(image->width()) / contentsScale_, h = double(image->height()) / contentsScale_;
  CGRect b = bounds_;
  const std::string& g = contentsGravity_;
  if (g == kCAGravityResize) return b;
  if (g == kCAGravityResizeAspect || g == kCAGravityResizeAspectFill) {
    // The smaller factor shows the whole image, the larger one covers the bounds. For an image of
    // 100 by 50 in bounds of 100 by 100 the factors are 1 and 2: aspect keeps 100 by 50 at y 25,
    // and aspect fill gives 200 by 100 at x -50.
    double sx = b.size.width / w, sy = b.size.height / h;
    double s = g == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    w *= s;
    h *= s;
    return {{CGRectGetMidX(b) - w / 2, CGRectGetMidY(b) - h / 2}, {w, h}};
  }
  // Positioned at its own size; "top" means the minimum y on our y-down page.
  double x = CGRectGetMidX(b) - w / 2, y = CGRectGetMidY(b) - h / 2;
  // An axis that the gravity does not name keeps its centred value, so "top" moves only y while a
  // corner moves both.
  if (g == kCAGravityLeft || g == kCAGravityTopLeft || g == kCAGravityBottomLeft) x = b.origin.x;
  if (g == kCAGravityRight || g == kCAGravityTopRight || g == kCAGravityBottomRight) x = CGRectGetMaxX(b) - w;
  if (g == kCAGravityTop || g == kCAGravityTopLeft || g == kCAGravityTopRight) y = b.origin.y;
  if (g == kCAGravityBottom || g == kCAGravityBottomLeft || g == kCAGravityBottomRight) y = CGRectGetMaxY(b) - h;
  return {{x, y}, {w, h}};
}

void CALayer::displayIfNeeded() {
  if (!needsDisplay_) return;
  // Cleared before the drawing, so a request raised while display runs survives for the next pass.
  needsDisplay_ = false;
  display();
}

namespace {
// The base drawInContext sets these and display reads them, to learn whether the drawing fell
// through to the base and whether a delegate drew there. They are per thread, so displays on two
// threads do not mix.
thread_local bool baseDrawReached = false;
thread_local bool delegateDrew = false;
}  // namespace

void CALayer::display() {
  // A true from displayLayer ends the display here: no bitmap is made and drawInContext is not
  // called.
  if (CALayerDelegate* d = delegate(); d && d->displayLayer(*this)) return;
  Ref<CGContext> context = CGContext::createBitmap(UIGraphicsPixelsForPoints(bounds_.size.width, contentsScale_),
                                                   UIGraphicsPixelsForPoints(bounds_.size.height, contentsScale_),
                                                   contentsScale_);
  if (!context) return;
  context->translateCTM(-bounds_.origin.x, -bounds_.origin.y);
  // Saved here and put back after the drawing, because drawing one layer may display another,
  // which would leave its own answers in the flags.
  bool outerReached = baseDrawReached, outerDrew = delegateDrew;
  baseDrawReached = false;
  delegateDrew = false;
  drawInContext(*context);
  // A layer whose drawing falls through to the base without a drawing delegate
  // draws nothing, and keeps the contents it was given.
  bool drew = !baseDrawReached || delegateDrew;
  baseDrawReached = outerReached;
  delegateDrew = outerDrew;
  if (drew) setContents(context->makeImage());
}

void CALayer::drawInContext(CGContext& context) {
  baseDrawReached = true;
  // A true from an earlier call in the same display is kept, even if the base is reached again and
  // the delegate then draws nothing.
  if (CALayerDelegate* d = delegate()) delegateDrew = d->drawLayer(*this, context) || delegateDrew;
}

void CALayer::layoutIfNeeded() {
  requireMainThread("CALayer::layoutIfNeeded");
  // Parents before children, with a stack of our own so depth costs no
  // thread stack; layout may change the tree, so each layer's sublayers are
  // taken after it is laid out.
  auto layOut = [](CALayer& layer, std::vector<Ref<CALayer>>& pending) {
    if (layer.needsLayout_) {
      // Cleared first, so a size change this layer makes to itself during its layout leaves the
      // flag up for a later pass.
      layer.needsLayout_ = false;
      layer.layoutSublayers();
    }
    // Pushed in reverse, so the first sublayer is popped first. The Refs keep a waiting layer
    // alive if the layout of another one takes it out of the tree.
    for (auto it = layer.sublayers_.rbegin(); it != layer.sublayers_.rend(); ++it) pending.push_back(*it);
  };
  std::vector<Ref<CALayer>> pending;
  layOut(*this, pending);
  while (!pending.empty()) {
    Ref<CALayer> layer = std::move(pending.back());
    pending.pop_back();
    layOut(*layer, pending);
  }
}

void CALayer::layoutSublayers() {
  if (CALayerDelegate* d = delegate()) d->layoutSublayersOfLayer(*this);
}

// The owning delegate, when set, wins over the one from setDelegate, which is held weakly and
// reads as null once it is gone.
CALayerDelegate* CALayer::delegate() const {
  if (owningDelegate_) return owningDelegate_;
  return delegate_.lock().get();  // the owner keeps it alive beyond this call
}

void CALayer::setDelegate(const Ref<CALayerDelegate>& delegate) {
  requireMainThread("CALayer::setDelegate");
  noteChange();
  delegate_ = delegate;
}

// The parent's Ref may be the last one, so a caller that goes on using the layer must hold a Ref
// of its own across this call.
void CALayer::detachFromParent() {
  if (!superlayer_) return;
  CALayer* parent = superlayer_;
  parent->noteChange();
  if (parent->mask_.get() == this) {
    superlayer_ = nullptr;
    return;
  }
  auto& siblings = parent->sublayers_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const Ref<CALayer>& l) { return l.get() == this; });
  superlayer_ = nullptr;
  if (it != siblings.end()) siblings.erase(it);  // may destroy this layer: nothing after
}

// The add, insert and replace methods end here. A null layer, this layer itself and a layer above
// it are turned away silently; the last two would make a loop that the walks up the tree never
// leave.
void CALayer::adopt(const Ref<CALayer>& layer, size_t index) {
  // Only a layer with sublayers can be above this one; a leaf needs no walk up.
  if (!layer || layer.get() == this || (!layer->sublayers_.empty() && isDescendantOf(layer.get()))) return;
  // The argument may refer to the very Ref in the old parent's list that detachFromParent erases,
  // so a copy is taken first.
  Ref<CALayer> keep = layer;
  keep->detachFromParent();
  // Limited after the detach, since leaving this same parent shortens the list: moving one of 3
  // sublayers to index 3 leaves 2 others and inserts at 2.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + long(index), keep);
  keep->superlayer_ = this;
  noteChange();
  // Layer time and speed depend on the chain of parents, so under a new parent the end timers of
  // the whole subtree are set again.
  keep->rescheduleAnimationsInTree();
}

void CALayer::addSublayer(const Ref<CALayer>& layer) { requireMainThread("CALayer::addSublayer"); adopt(layer, sublayers_.size()); }

void CALayer::insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index) {
  requireMainThread("CALayer::insertSublayerAtIndex");
  // Moving a layer within this parent: the index counts without it.
  if (layer && layer->superlayer_ == this) {
    Ref<CALayer> keep = layer;
    keep->detachFromParent();
    adopt(keep, index);
    return;
  }
  adopt(layer, index);
}

void CALayer::insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling) {
  requireMainThread("CALayer::insertSublayerAbove");
  if (layer.get() == sibling) return;
  Ref<CALayer> keep = layer;
  if (keep && keep->superlayer_ == this) keep->detachFromParent();
  // The sibling is looked up after the layer has left the list, so the index counts without it. In
  // red, green, blue, putting red above blue finds blue at 1 and inserts at 2, giving green, blue,
  // red. A sibling that is not here puts the layer on top.
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == sibling; });
  adopt(keep, it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1);
}

void CALayer::insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling) {
  requireMainThread("CALayer::insertSublayerBelow");
  if (layer.get() == sibling) return;
  Ref<CALayer> keep = layer;
  if (keep && keep->superlayer_ == this) keep->detachFromParent();
  // A sibling that is not here puts the layer at the bottom, the opposite end from
  // insertSublayerAbove.
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == sibling; });
  adopt(keep, it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin()));
}

void CALayer::replaceSublayer(const CALayer* old, const Ref<CALayer>& replacement) {
  requireMainThread("CALayer::replaceSublayer");
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const Ref<CALayer>& l) { return l.get() == old; });
  if (it == sublayers_.end()) return;
  size_t index = size_t(it - sublayers_.begin());
  // Holds the old layer through its own detachFromParent, as the list's Ref may be the last one.
  Ref<CALayer> keep = *it;
  keep->detachFromParent();
  adopt(replacement, index);
}

void CALayer::removeFromSuperlayer() {
  requireMainThread("CALayer::removeFromSuperlayer");
  if (!superlayer_) return;
  // The parent may hold the last Ref, and the rescheduling below still runs on this layer.
  Ref<CALayer> keep = selfAs<CALayer>();
  detachFromParent();
  rescheduleAnimationsInTree();
}

// A layer counts as its own descendant; a null ancestor gives false.
bool CALayer::isDescendantOf(const CALayer* ancestor) const {
  for (const CALayer* l = this; l; l = l->superlayer_) {
    if (l == ancestor) return true;
  }
  return false;
}

namespace {

// Stops at the layer without a parent and leaves that one's own placement out, so layers of one
// tree all arrive in the root's coordinates.
CGAffineTransform transformToRoot(const CALayer* layer) {
  CGAffineTransform t = CGAffineTransformIdentity;
  for (const CALayer* l = layer; l && l->superlayer(); l = l->superlayer()) {
    t = CGAffineTransformConcat(t, l->transformToSuperlayer());
  }
  return t;
}

// Goes up to the root and down again to the target, which means something only when both are in
// one tree. A null target leaves the result in the root's coordinates.
CGAffineTransform transformBetween(const CALayer* from, const CALayer* to) {
  CGAffineTransform up = transformToRoot(from);
  return to ? CGAffineTransformConcat(up, CGAffineTransformInvert(transformToRoot(to))) : up;
}

}  // namespace

CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* other) const {
  return CGPointApplyAffineTransform(point, transformBetween(this, other));
}
CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* other) const {
  return CGPointApplyAffineTransform(point, CGAffineTransformInvert(transformBetween(this, other)));
}
CGRect CALayer::convertRectToLayer(CGRect rect, const CALayer* other) const {
  return CGRectApplyAffineTransform(rect, transformBetween(this, other));
}
CGRect CALayer::convertRectFromLayer(CGRect rect, const CALayer* other) const {
  return CGRectApplyAffineTransform(rect, CGAffineTransformInvert(transformBetween(this, other)));
}

bool CALayer::containsPoint(CGPoint point) const { return CGRectContainsPoint(bounds_, point); }

// The point is in the superlayer's coordinates and is turned into this layer's own before any
// test. Without masksToBounds, a sublayer that sticks out of the bounds can still be hit there.
CALayer* CALayer::hitTest(CGPoint point) {
  if (hidden_ || opacity_ <= 0 || facesAway()) return nullptr;
  CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(transformToSuperlayer()));
  if (masksToBounds_ && !containsPoint(local)) return nullptr;
  // Sorted the way drawing sorts, lowest zPosition first with list order for ties, then walked
  // from the back, so the sublayer drawn last is asked first.
  std::vector<Ref<CALayer>> ordered = sublayers_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Ref<CALayer>& a, const Ref<CALayer>& b) { return a->zPosition_ < b->zPosition_; });
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    if (CALayer* hit = (*it)->hitTest(local)) return hit;
  }
  return containsPoint(local) ? this : nullptr;
}

// --- Time and animation -------------------------------------------------------

void CALayer::setSpeed(double speed) {
  requireMainThread("CALayer::setSpeed");
  speed_ = speed;
  rescheduleAnimationsInTree();
}
void CALayer::setTimeOffset(double offset) {
  requireMainThread("CALayer::setTimeOffset");
  timeOffset_ = offset;
  rescheduleAnimationsInTree();
}
void CALayer::setBeginTime(double time) {
  requireMainThread("CALayer::setBeginTime");
  beginTime_ = time;
  rescheduleAnimationsInTree();
}

// A null layer means that the time given is already on the clock.
double CALayer::convertTimeFromLayer(double time, const CALayer* other) const {
  // Both through the clock: up from `other`, then down to this layer.
  std::vector<const CALayer*> chain;
  for (const CALayer* l = this; l; l = l->superlayer_) chain.push_back(l);
  double clockTime = time;
  if (other) {
    for (const CALayer* l = other; l; l = l->superlayer_) {
      // Undoes the formula used on the way down. At speed 0 the layer's time stands still and
      // cannot be undone, so its beginTime is taken.
      clockTime = l->speed_ != 0 ? (clockTime - l->timeOffset_) / l->speed_ + l->beginTime_ : l->beginTime_;
    }
  }
  double t = clockTime;
  // The root goes first, as each layer's time is counted in its parent's. With beginTime 10, speed
  // 2 and timeOffset 1, a parent time of 13 gives (13 - 10) * 2 + 1 = 7.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) t = ((t - (*it)->beginTime_) * (*it)->speed_) + (*it)->timeOffset_;
  return t;
}

// Speeds multiply up the tree: 0.5 under a parent of 2 runs at 1. One layer at speed 0 makes the
// result 0, and scheduleEnd then sets no timer.
double CALayer::effectiveSpeed() const {
  double speed = 1;
  for (const CALayer* l = this; l; l = l->superlayer_) speed *= l->speed_;
  return speed;
}

// The layer runs a copy of the animation. One already running under the same key is removed first
// and reported as not finished; an empty key gets a generated one, so such animations do not
// replace each other.
void CALayer::addAnimation(const Ref<CAAnimation>& animation, const std::string& givenKey) {
  requireMainThread("CALayer::addAnimation");
  if (!animation) return;
  std::string key = givenKey.empty() ? "animation-" + std::to_string(++nextAnimationKey_) : givenKey;
  removeAnimationForKey(key);
  Ref<CAAnimation> copy = animation->copy();
  // A beginTime of 0 stands for now, in this layer's time and not the clock's.
  if (copy->beginTime() == 0) copy->setBeginTime(localTime());
  copy->addedToLayer(*this);
  RunningAnimation running{key, copy, false, nullptr};
  std::function<void()> release = CATransaction::retainCompletion();
  // The transaction's completion waits for this animation's end, whichever way it comes.
  struct Releaser : CAAnimationDelegate {
    Ref<CAAnimationDelegate> inner;
    std::function<void()> release;
    void animationDidStart(CAAnimation& a) override {
      if (inner) inner->animationDidStart(a);
    }
    void animationDidStop(CAAnimation& a, bool finished) override {
      if (inner) inner->animationDidStop(a, finished);
      release();
    }
  };
  // Put in even when the animation has no delegate, because this wrapper is what releases the
  // transaction's completion. It holds the real delegate by Ref and passes both calls on.
  auto releaser = std::make_shared<Releaser>();
  releaser->inner = copy->delegate();
  releaser->release = std::move(release);
  copy->setDelegate(releaser);
  animations_.push_back(std::move(running));
  // Sent through the main queue so that the delegate is not called inside addAnimation. It is
  // queued before any stop of this animation can be, so the start is reported first.
  DispatchQueue::main()->async([animation = copy] {
    if (animation->delegate()) animation->delegate()->animationDidStart(*animation);
  });
  scheduleEnd(animations_.back());
}

Ref<CAAnimation> CALayer::animationForKey(const std::string& key) const {
  for (const RunningAnimation& r : animations_) {
    if (r.key == key) return r.animation;
  }
  return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (const RunningAnimation& r : animations_) keys.push_back(r.key);
  return keys;
}

void CALayer::removeAnimationForKey(const std::string& key) {
  requireMainThread("CALayer::removeAnimationForKey");
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const RunningAnimation& r) { return r.key == key; });
  if (it == animations_.end()) return;
  RunningAnimation running = std::move(*it);
  animations_.erase(it);
  endAnimation(std::move(running), false);
}

void CALayer::removeAllAnimations() {
  requireMainThread("CALayer::removeAllAnimations");
  std::vector<RunningAnimation> all = std::move(animations_);
  animations_.clear();
  for (RunningAnimation& running : all) endAnimation(std::move(running), false);
}

void CALayer::removeAllAnimationsInTree() {
  requireMainThread("CALayer::removeAllAnimationsInTree");
  std::vector<Ref<CALayer>> pending{sublayers_.rbegin(), sublayers_.rend()};
  removeAllAnimations();
  while (!pending.empty()) {
    Ref<CALayer> layer = std::move(pending.back());
    pending.pop_back();
    layer->removeAllAnimations();
    pending.insert(pending.end(), layer->sublayers_.rbegin(), layer->sublayers_.rend());
  }
}

// The block holds the animation and not the layer, so the report still arrives if the layer is
// gone by then.
void CALayer::endAnimation(RunningAnimation running, bool finished) {
  if (running.timer) running.timer->invalidate();
  Ref<CAAnimation> animation = running.animation;
  // Reported at the next main turn, never inside the call that ended it.
  DispatchQueue::main()->async([animation, finished] {
    if (animation->delegate()) animation->delegate()->animationDidStop(*animation, finished);
  });
}

void CALayer::scheduleEnd(RunningAnimation& running) {
  if (running.timer) running.timer->invalidate();
  running.timer = nullptr;
  if (running.started) return;  // ended already, kept for its forward fill
  const CAAnimation& a = *running.animation;
  double active = a.activeDuration();
  double speed = effectiveSpeed() * a.speed();
  // An endless animation has no end to wait for, and a paused one gets its timer when a change of
  // speed comes through rescheduleAnimationsInTree.
  if (!std::isfinite(active) || speed == 0) return;
  double animationTime = (localTime() - a.beginTime()) * a.speed() + a.timeOffset();
  // What is left is in the animation's time while the timer runs on the clock, so it is divided by
  // the whole speed. An animation of 4 seconds that is 1 second in, on a layer at speed 2, waits
  // (4 - 1) / 2 = 1.5 seconds. One already past its end waits 0.
  double wait = std::max(0.0, (active - animationTime) / speed);
  // A strong capture would keep a dropped layer alive until the timer fires.
  Weak<CALayer> weak = weakSelfAs<CALayer>();
  running.timer = NSTimer::scheduledTimer(wait, false, [weak](const Ref<NSTimer>&) {
    if (Ref<CALayer> layer = weak.lock()) layer->checkAnimations();
  });
}

// Looks at the whole list whichever timer fired, so animations that end together are ended in one
// pass.
void CALayer::checkAnimations() {
  double now = localTime();
  // The index moves on only past an animation that stays; after an erase the next one is at the
  // same index.
  for (size_t i = 0; i < animations_.size();) {
    RunningAnimation& running = animations_[i];
    const CAAnimation& a = *running.animation;
    double animationTime = (now - a.beginTime()) * a.speed() + a.timeOffset();
    // started is set once the end has been reported, so an animation kept for its fill is passed
    // over here and not reported again.
    if (running.started || animationTime < a.activeDuration() - kTimeEpsilon) {
      // An animation short of its end whose timer is spent gets a new one for the rest; without it
      // nothing would come back to end it.
      if (!running.started && (!running.timer || !running.timer->isValid())) scheduleEnd(running);
      ++i;
      continue;
    }
    if (a.isRemovedOnCompletion()) {
      RunningAnimation ended = std::move(running);
      animations_.erase(animations_.begin() + long(i));
      endAnimation(std::move(ended), true);
      continue;
    }
    // Kept for its fill: reported once, stays until removed.
    running.started = true;
    if (running.timer) running.timer->invalidate();
    running.timer = nullptr;
    Ref<CAAnimation> animation = running.animation;
    DispatchQueue::main()->async([animation] {
      if (animation->delegate()) animation->delegate()->animationDidStop(*animation, true);
    });
    ++i;
  }
}

// The time of a layer depends on every layer above it, so a change here moves the ends in the
// whole subtree. Bare pointers are enough, as scheduleEnd does not change the tree.
void CALayer::rescheduleAnimationsInTree() {
  std::vector<CALayer*> pending{this};
  while (!pending.empty()) {
    CALayer* layer = pending.back();
    pending.pop_back();
    for (RunningAnimation& running : layer->animations_) layer->scheduleEnd(running);
    for (const Ref<CALayer>& child : layer->sublayers_) pending.push_back(child.get());
  }
}

// A subclass with fields of its own overrides this, since the copy must have the subclass's type
// and fields for drawOwnContent to draw the same.
Ref<CALayer> CALayer::makePresentationCopy() const {
  Ref<CALayer> copy = std::make_shared<CALayer>();
  copyPropertiesTo(*copy);
  return copy;
}

// A new drawn property has to be added here, or the layer would lose it while it animates. The
// sublayers, the parent and the delegate are left out; rendering takes those from the layer
// itself.
void CALayer::copyPropertiesTo(CALayer& o) const {
  o.bounds_ = bounds_;
  o.position_ = position_;
  o.anchorPoint_ = anchorPoint_;
  o.zPosition_ = zPosition_;
  o.transform_ = transform_;
  o.sublayerTransform_ = sublayerTransform_;
  o.hidden_ = hidden_;
  o.doubleSided_ = doubleSided_;
  o.opacity_ = opacity_;
  o.shouldRasterize_ = shouldRasterize_;
  o.rasterizationScale_ = rasterizationScale_;
  o.masksToBounds_ = masksToBounds_;
  o.cornerRadius_ = cornerRadius_;
  o.borderWidth_ = borderWidth_;
  o.borderColor_ = borderColor_;
  o.backgroundColor_ = backgroundColor_;
  o.shadowColor_ = shadowColor_;
  o.shadowOpacity_ = shadowOpacity_;
  o.shadowOffset_ = shadowOffset_;
  o.shadowRadius_ = shadowRadius_;
  o.shadowPath_ = shadowPath_;
  o.mask_ = mask_;
  o.name_ = name_;
  o.contents_ = contents();
  o.contentsScale_ = contentsScale_;
  o.contentsGravity_ = contentsGravity_;
  o.speed_ = speed_;
  o.timeOffset_ = timeOffset_;
  o.beginTime_ = beginTime_;
}

// A copy returns itself; a layer makes a new copy at each call. Animations are applied in the
// order they were added, so a later one works on what the earlier ones left, and one without
// progress at this time changes nothing. The copy points back to the layer with a bare pointer, so
// it is for use while the layer lives.
Ref<CALayer> CALayer::presentationLayer() {
  if (model_) return selfAs<CALayer>();
  Ref<CALayer> copy = makePresentationCopy();
  copy->model_ = this;
  double now = localTime();
  for (const RunningAnimation& running : animations_) {
    const CAAnimation& a = *running.animation;
    double animationTime = (now - a.beginTime()) * a.speed() + a.timeOffset();
    if (auto progress = a.progressAt(animationTime)) a.apply(*copy, *this, progress->first, progress->second);
  }
  return copy;
}

CAAnimationValue CALayer::valueForAnimationKeyPath(const std::string& k) const {
  if (k == "bounds") return bounds_;
  if (k == "bounds.size") return bounds_.size;
  if (k == "bounds.origin") return bounds_.origin;
  if (k == "position") return position_;
  if (k == "position.x") return position_.x;
  if (k == "position.y") return position_.y;
  if (k == "anchorPoint") return anchorPoint_;
  if (k == "zPosition") return zPosition_;
  if (k == "transform") return transform_;
  if (k == "sublayerTransform") return sublayerTransform_;
  if (k == "opacity") return opacity_;
  if (k == "cornerRadius") return cornerRadius_;
  if (k == "borderWidth") return borderWidth_;
  if (k == "borderColor") return borderColor_;
  // An unset background reads as clear, which gives an animation a colour to start from.
  if (k == "backgroundColor") return backgroundColor_.value_or(CGColor::clear());
  if (k == "shadowColor") return shadowColor_;
  if (k == "shadowOpacity") return shadowOpacity_;
  if (k == "shadowOffset") return shadowOffset_;
  if (k == "shadowRadius") return shadowRadius_;
  // The parts come from taking the affine transform to pieces. The plain scale is the mean of both
  // axes: 2 across and 4 down reads as 3.
  if (k.rfind("transform.", 0) == 0) {
    CAAffineDecomposition d = CAAffineDecompose(affineTransform());
    if (k == "transform.rotation" || k == "transform.rotation.z") return d.rotation;
    if (k == "transform.scale") return (d.scaleX + d.scaleY) / 2;
    if (k == "transform.scale.x") return d.scaleX;
    if (k == "transform.scale.y") return d.scaleY;
    if (k == "transform.translation.x") return d.translationX;
    if (k == "transform.translation.y") return d.translationY;
  }
  // The empty value tells the caller that the key is unknown.
  return std::monostate{};
}

// The value's type has to fit the key; an unknown key or another type returns false and changes
// nothing. Most fields are written directly, but opacity goes through its setter, so an overshoot
// to 1.2 is stored as 1.
bool CALayer::setValueForAnimationKeyPath(const std::string& k, const CAAnimationValue& v) {
  const double* number = std::get_if<double>(&v);
  const CGPoint* point = std::get_if<CGPoint>(&v);
  const CGColor* color = std::get_if<CGColor>(&v);
  if (k == "bounds" && std::holds_alternative<CGRect>(v)) bounds_ = std::get<CGRect>(v);
  else if (k == "bounds.size" && std::holds_alternative<CGSize>(v)) bounds_.size = std::get<CGSize>(v);
  else if (k == "bounds.origin" && point) bounds_.origin = *point;
  else if (k == "position" && point) position_ = *point;
  else if (k == "position.x" && number) position_.x = *number;
  else if (k == "position.y" && number) position_.y = *number;
  else if (k == "anchorPoint" && point) anchorPoint_ = *point;
  else if (k == "zPosition" && number) zPosition_ = *number;
  else if (k == "transform" && std::holds_alternative<CATransform3D>(v)) transform_ = std::get<CATransform3D>(v);
  else if (k == "sublayerTransform" && std::holds_alternative<CATransform3D>(v)) sublayerTransform_ = std::get<CATransform3D>(v);
  else if (k == "opacity" && number) setOpacity(*number);
  else if (k == "cornerRadius" && number) setCornerRadius(*number);
  else if (k == "borderWidth" && number) setBorderWidth(*number);
  else if (k == "borderColor" && color) borderColor_ = *color;
  else if (k == "backgroundColor" && color) backgroundColor_ = *color;
  else if (k == "shadowColor" && color) shadowColor_ = *color;
  else if (k == "shadowOpacity" && number) setShadowOpacity(*number);
  else if (k == "shadowOffset" && std::holds_alternative<CGSize>(v)) shadowOffset_ = std::get<CGSize>(v);
  else if (k == "shadowRadius" && number) setShadowRadius(*number);
  else if (k.rfind("transform.", 0) == 0 && number) {
    // One part is replaced and the rest are put back together, so a rotation can animate while the
    // scale stays.
    CAAffineDecomposition d = CAAffineDecompose(affineTransform());
    if (k == "transform.rotation" || k == "transform.rotation.z") d.rotation = *number;
    else if (k == "transform.scale") d.scaleX = d.scaleY = *number;
    else if (k == "transform.scale.x") d.scaleX = *number;
    else if (k == "transform.scale.y") d.scaleY = *number;
    else if (k == "transform.translation.x") d.translationX = *number;
    else if (k == "transform.translation.y") d.translationY = *number;
    else return false;
    transform_ = CATransform3DWithAffinePart(transform_, CAAffineCompose(d));
  } else {
    return false;
  }
  noteChange();
  return true;
}

// --- Drawing -------------------------------------------------------------------

CGPath CALayer::boundsPath() const {
  // The background and the clips for contents and sublayers share this path, so a rounded corner
  // cuts them all alike.
  CGPath path;
  if (cornerRadius_ > 0) path.addRoundedRect(bounds_, cornerRadius_, cornerRadius_);
  else path.addRect(bounds_);
  return path;
}

namespace {

// Layout comes first, as it can change sizes and the tree itself; display then fills the contents,
// those of masks included. The callers run this before they take the transaction lock, so delegate
// code for layout and drawing runs outside it.
void prepareTree(CALayer& layer) {
  layer.layoutIfNeeded();
  std::vector<CALayer*> pending{&layer};
  while (!pending.empty()) {
    CALayer* l = pending.back();
    pending.pop_back();
    l->displayIfNeeded();
    if (l->mask()) pending.push_back(l->mask().get());
    for (const Ref<CALayer>& child : l->sublayers()) pending.push_back(child.get());
  }
}

}  // namespace

void CALayer::renderInContext(CGContext& context) { renderInContext(context, false); }

// evenIfHidden lets a hidden receiver draw; hidden sublayers stay out either way.
void CALayer::renderInContext(CGContext& context, bool evenIfHidden) {
  prepareTree(*this);
  CATransactionLock lock;
  // The receiver is drawn in its own coordinates, as a snapshot of it would be.
  context.saveGState();
  // renderLayer is about to apply the transform to the superlayer. With its inverse in place
  // first, the two cancel for a layer at rest, which then draws by its bounds and not at its
  // position.
  context.concatCTM(CGAffineTransformInvert(transformToSuperlayer()));
  renderLayer(context, evenIfHidden);
  context.restoreGState();
}

Ref<CGImage> CALayer::renderPicture(double scale) {
  prepareTree(*this);
  CATransactionLock lock;
  return flatPicture(scale);
}

void CALayer::renderSublayers(CGContext& context, const std::vector<CALayer*>& ordered) {
  for (CALayer* child : ordered) child->renderLayer(context, false);
}

void CALayer::renderFlat(CGContext& context) {
  // Passes the request on to beginRender, which takes the flag and then skips both this layer's
  // transform and renderThroughPicture, so the layer is not sent off to be drawn as a picture
  // again.
  renderingFlat_ = true;
  renderLayer(context, false);
  renderingFlat_ = false;
}

void CALayer::drawAppearance(CGContext& context) {
  if (backgroundColor_ && backgroundColor_->alpha > 0) {
    context.setFillColor(*backgroundColor_);
    context.beginPath();
    context.addPath(boundsPath());
    context.fillPath();
  }
  if (contents_) {
    context.saveGState();
    // The background follows the rounded corners by itself, but contents are cut to them only
    // under masksToBounds; otherwise an image larger than the bounds spills over.
    if (masksToBounds_) {
      context.beginPath();
      context.addPath(boundsPath());
      context.clip();
    }
    context.drawImage(contentsFrame(), *contents_);
    context.restoreGState();
  }
}

// One layer on the render stack: what its drawing opened and must close once
// its sublayers are drawn.
struct CALayer::RenderFrame {
  CALayer* layer;
  Ref<CALayer> presented;  // the presentation copy drawn in its place, if it animates
  // The background and contents were drawn here, so endRender adds the border.
  bool ownAppearance = false;
  // A transparency layer is open, and endRender must end it.
  bool grouped = false;
  // A graphics state was saved around the sublayers; it is set even when no clip was added to it.
  bool clipsSublayers = false;
  std::vector<CALayer*> ordered{};  // sublayers still to draw, last first
};

// Draws depth first with a stack of its own, so the depth of a tree costs
// memory, not the thread's stack.
void CALayer::renderLayer(CGContext& context, bool evenIfHidden) {
  std::vector<RenderFrame> stack;
  auto open = [&](CALayer* layer, bool showHidden) {
    // The frame owns the presentation copy, which keeps it alive until endRender is done with it.
    RenderFrame frame{layer, layer->animations_.empty() ? nullptr : layer->presentationLayer()};
    if (layer->beginRender(context, frame, showHidden)) stack.push_back(std::move(frame));
  };
  open(this, evenIfHidden);
  while (!stack.empty()) {
    RenderFrame& top = stack.back();
    if (!top.ordered.empty()) {
      // open may grow the stack and move its frames, so the child is taken out first and top is
      // not used afterwards.
      CALayer* child = top.ordered.back();
      top.ordered.pop_back();
      open(child, false);
      continue;
    }
    top.layer->endRender(context, top);
    stack.pop_back();
  }
}

// Everything a layer draws before its sublayers; false when it draws nothing.
bool CALayer::beginRender(CGContext& context, RenderFrame& frame, bool evenIfHidden) {
  // Only this layer is drawn flat; its sublayers take their transforms.
  bool flat = std::exchange(renderingFlat_, false);
  // Appearance and geometry are read from the copy while the layer animates; the sublayers and the
  // delegate are read from the layer, as the copy has neither.
  CALayer& p = frame.presented ? *frame.presented : *this;
  if ((p.hidden_ && !evenIfHidden) || p.opacity_ <= 0 || p.facesAway()) return false;
  // A true here finishes the layer: no frame goes on the stack, so its sublayers are not drawn
  // from there.
  if (!flat && renderThroughPicture(context, p)) return false;

  context.saveGState();
  if (!flat) context.concatCTM(p.transformToSuperlayer());
  bool ownAppearance = drawsOwnAppearance();
  bool shadowed = ownAppearance && p.shadowOpacity_ > 0 && p.shadowColor_.alpha > 0;
  CGColor shadowColor = p.shadowColor_;
  // The two alphas multiply: a colour at 0.5 with a shadowOpacity of 0.5 casts a shadow at 0.25.
  shadowColor.alpha *= p.shadowOpacity_;
  // Shadows are cast on a page whose y points down, so an offset keeps its sign.
  if (shadowed && p.shadowPath_) {
    // The shape is filled only to cast its shadow and is then cut out. Without a transparency
    // layer around both steps, the cut would also erase what the target already holds under the
    // shape.
    context.beginTransparencyLayer();
    context.setShadowWithColor(p.shadowOffset_, p.shadowRadius_ * 2, shadowColor);
    context.setFillColor({0, 0, 0, 1});
    context.beginPath();
    context.addPath(*p.shadowPath_);
    context.fillPath();
    // Keep only the shadow: the shape itself belongs to the layer's drawing.
    context.setShadowWithColor({0, 0}, 0, CGColor::clear());
    context.setBlendMode(kCGBlendModeDestinationOut);
    context.beginPath();
    context.addPath(*p.shadowPath_);
    context.fillPath();
    context.endTransparencyLayer();
  } else if (shadowed) {
    // Takes effect when the transparency layer opened below ends, so one shadow follows the
    // outline of the layer and its sublayers together instead of one for each piece.
    context.setShadowWithColor(p.shadowOffset_, p.shadowRadius_ * 2, shadowColor);
  }
  if (p.mask_) {
    // The mask bitmap is made at the scale the context draws at, taken as the length of a
    // transformed x unit, which a rotation does not change: a 0 and b 2 give 2. A length of 0
    // falls back to 1.
    double s = std::hypot(context.getCTM().a, context.getCTM().b);
    s = s > 0 ? s : 1;
    size_t w = UIGraphicsPixelsForPoints(p.bounds_.size.width, s), h = UIGraphicsPixelsForPoints(p.bounds_.size.height, s);
    if (Ref<CGContext> maskContext = CGContext::createBitmap(w, h, s)) {
      // Puts bounds.origin at the bitmap's corner, as clipToMask lays the bitmap over the bounds.
      maskContext->translateCTM(-p.bounds_.origin.x, -p.bounds_.origin.y);
      p.mask_->renderLayer(*maskContext, false);
      context.clipToMask(p.bounds_, *maskContext->makeImage());
    } else {
      // A false return means endRender never runs for this layer, so the state saved above has to
      // be closed here.
      context.restoreGState();
      return false;  // an empty mask hides everything
    }
  }
  // A layer is composed as one picture only when something applies to it as a
  // whole; otherwise it draws straight into the target.
  frame.ownAppearance = ownAppearance;
  frame.grouped = p.opacity_ < 1 || p.mask_ || (shadowed && !p.shadowPath_);
  if (frame.grouped) {
    // Set before the transparency layer opens, so that it applies to the finished group. At
    // opacity 0.5 two overlapping sublayers then fade as one picture; faded apart, the lower one
    // would show through the upper.
    context.setAlpha(p.opacity_);
    context.beginTransparencyLayer();
  }
  if (ownAppearance) {
    p.drawAppearance(context);
    p.drawOwnContent(context);
  }
  if (!sublayers_.empty()) {
    // endRender closes this state before it strokes the border, so masksToBounds cuts the
    // sublayers but not the border.
    context.saveGState();
    frame.clipsSublayers = true;
    if (p.masksToBounds_) {
      context.beginPath();
      context.addPath(p.boundsPath());
      context.clip();
    }
    for (const Ref<CALayer>& child : sublayers_) frame.ordered.push_back(child.get());
    std::stable_sort(frame.ordered.begin(), frame.ordered.end(),
                     [](CALayer* a, CALayer* b) { return a->zPosition_ < b->zPosition_; });
    // A layer that draws its sublayers itself gets them lowest first and leaves the list empty, so
    // renderLayer goes straight on to endRender.
    if (rendersSublayersItself()) {
      renderSublayers(context, frame.ordered);
      frame.ordered.clear();
    } else {
      // renderLayer takes sublayers from the back of the list, so the lowest has to be last.
      std::reverse(frame.ordered.begin(), frame.ordered.end());
    }
  }
  return true;
}

// Everything a layer draws after its sublayers, and the state it opened.
void CALayer::endRender(CGContext& context, RenderFrame& frame) {
  CALayer& p = frame.presented ? *frame.presented : *this;
  // Comes before the restore, so the delegate draws above the sublayers, inside any clip set for
  // them and under the border.
  if (CALayerDelegate* d = delegate(); d && d->drawsOverSublayers(p)) d->drawLayerOverSublayers(p, context);
  if (frame.clipsSublayers) context.restoreGState();
  if (frame.ownAppearance && p.borderWidth_ > 0 && p.borderColor_.alpha > 0) {
    // A stroke is centred on its path, so the path goes in by half the width to keep the border
    // inside the bounds: width 4 goes in by 2, and a corner radius of 10 becomes 8.
    double inset = p.borderWidth_ / 2;
    CGPath border;
    CGRect r = CGRectInset(p.bounds_, inset, inset);
    // A border wider than the bounds leaves a null rectangle after the inset and is not drawn.
    if (!CGRectIsNull(r)) {
      if (p.cornerRadius_ > 0) border.addRoundedRect(r, std::max(0.0, p.cornerRadius_ - inset), std::max(0.0, p.cornerRadius_ - inset));
      else border.addRect(r);
      context.setStrokeColor(p.borderColor_);
      context.setLineWidth(p.borderWidth_);
      context.beginPath();
      context.addPath(border);
      context.strokePath();
    }
  }
  // Closed in the reverse of the order beginRender opened them. The group ends while the alpha,
  // shadow and mask clip still hold, and the restore then drops them along with the transform.
  if (frame.grouped) context.endTransparencyLayer();
  context.restoreGState();
}
