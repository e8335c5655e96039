#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CATransform3D.h"
#include "platform/uikit/MainThreadGuard.h"

class CALayer;

inline constexpr const char* kCAGravityCenter = "center";
inline constexpr const char* kCAGravityTop = "top";
inline constexpr const char* kCAGravityBottom = "bottom";
inline constexpr const char* kCAGravityLeft = "left";
inline constexpr const char* kCAGravityRight = "right";
inline constexpr const char* kCAGravityTopLeft = "topLeft";
inline constexpr const char* kCAGravityTopRight = "topRight";
inline constexpr const char* kCAGravityBottomLeft = "bottomLeft";
inline constexpr const char* kCAGravityBottomRight = "bottomRight";
inline constexpr const char* kCAGravityResize = "resize";
inline constexpr const char* kCAGravityResizeAspect = "resizeAspect";
inline constexpr const char* kCAGravityResizeAspectFill = "resizeAspectFill";

// Seconds on the clock every animation reads (the replaceable one).
double CACurrentMediaTime();

// What a layer asks of the object that owns it (a view). Not implemented means:
// draw nothing, lay out nothing.
class CALayerDelegate {
 public:
  virtual ~CALayerDelegate() = default;
  // Sets the layer's contents itself; false lets the layer draw.
  virtual bool displayLayer(CALayer& /*layer*/) { return false; }
  // Draws the layer's contents; false when it draws nothing at all.
  virtual bool drawLayer(CALayer& /*layer*/, CGContext& /*context*/) { return false; }
  virtual void layoutSublayersOfLayer(CALayer& /*layer*/) {}
  // Draws over the sublayers, inside their clip; `presented` is the layer as
  // drawn now (a scroll view's indicators).
  virtual void drawLayerOverSublayers(CALayer& /*presented*/, CGContext& /*context*/) {}
  // Whether drawLayerOverSublayers draws anything now: what it draws may change
  // with time alone, so such a layer's picture is never kept.
  virtual bool drawsOverSublayers(const CALayer& /*layer*/) { return false; }
};

// A rectangle in a tree of layers with a background, border, corner radius,
// shadow, contents image, mask, transform and opacity. Animations added to a
// layer move its presentation (what is drawn) on the clock; the model values
// change only when set. Main thread, except that contents may be set from any
// thread while the transaction lock is held.
class CALayer : public NSObject {
 public:
  static Ref<CALayer> layer();
  CALayer();
  ~CALayer() override;

  // --- Geometry -------------------------------------------------------------
  CGRect bounds() const { return bounds_; }
  virtual void setBounds(CGRect bounds);
  CGPoint position() const { return position_; }
  void setPosition(CGPoint position);
  CGPoint anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(CGPoint anchor);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z) { requireMainThread("CALayer::setZPosition"); notePlacementChange(); zPosition_ = z; }
  const CATransform3D& transform() const { return transform_; }
  void setTransform(const CATransform3D& transform) { requireMainThread("CALayer::setTransform"); notePlacementChange(); transform_ = transform; }
  CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(transform_); }
  void setAffineTransform(const CGAffineTransform& t) { requireMainThread("CALayer::setAffineTransform"); notePlacementChange(); transform_ = CATransform3DMakeAffineTransform(t); }
  // Applied to the sublayers about this layer's anchor point.
  const CATransform3D& sublayerTransform() const { return sublayerTransform_; }
  void setSublayerTransform(const CATransform3D& t) { requireMainThread("CALayer::setSublayerTransform"); noteChange(); sublayerTransform_ = t; }
  // The bounds as the superlayer sees them (the bounding box under a transform).
  CGRect frame() const;
  // Sets position and bounds size (through the transform's inverse when there is one).
  void setFrame(CGRect frame);

  // --- Appearance -----------------------------------------------------------
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { requireMainThread("CALayer::setHidden"); noteChange(); hidden_ = hidden; }
  // A layer that is not double-sided draws nothing (nor do its sublayers)
  // while its transform turns its back to the viewer.
  bool isDoubleSided() const { return doubleSided_; }
  // Single-sided and turned so that its front faces away (the transformed
  // normal points into the screen).
  bool facesAway() const { return !doubleSided_ && transform_.m33 < 0; }
  void setDoubleSided(bool doubleSided) { requireMainThread("CALayer::setDoubleSided"); noteChange(); doubleSided_ = doubleSided; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { requireMainThread("CALayer::setMasksToBounds"); noteChange(); masksToBounds_ = masks; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { requireMainThread("CALayer::setCornerRadius"); noteChange(); cornerRadius_ = std::max(0.0, radius); }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { requireMainThread("CALayer::setBorderWidth"); noteChange(); borderWidth_ = std::max(0.0, width); }
  CGColor borderColor() const { return borderColor_; }
  void setBorderColor(const CGColor& color) { requireMainThread("CALayer::setBorderColor"); noteChange(); borderColor_ = color; }
  std::optional<CGColor> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<CGColor> color) { requireMainThread("CALayer::setBackgroundColor"); noteChange(); backgroundColor_ = color; }
  CGColor shadowColor() const { return shadowColor_; }
  void setShadowColor(const CGColor& color) { requireMainThread("CALayer::setShadowColor"); noteChange(); shadowColor_ = color; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity) { requireMainThread("CALayer::setShadowOpacity"); noteChange(); shadowOpacity_ = std::clamp(opacity, 0.0, 1.0); }
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize offset) { requireMainThread("CALayer::setShadowOffset"); noteChange(); shadowOffset_ = offset; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { requireMainThread("CALayer::setShadowRadius"); noteChange(); shadowRadius_ = std::max(0.0, radius); }
  const std::optional<CGPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<CGPath> path) { requireMainThread("CALayer::setShadowPath"); noteChange(); shadowPath_ = std::move(path); }
  // A layer whose alpha limits this one's drawing, in this layer's coordinates.
  const Ref<CALayer>& mask() const { return mask_; }
  void setMask(Ref<CALayer> mask);
  const std::string& name() const { return name_; }
  void setName(std::string name) { requireMainThread("CALayer::setName"); name_ = std::move(name); }
  // Drawn as one bitmap of the layer and everything below it, made at
  // rasterizationScale pixels per point (the context's own scale when 0). The
  // bitmap is kept and drawn again until something in the layer's tree changes
  // or it is wanted at another size; while anything in the tree animates it is
  // made anew for each drawing.
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool rasterize) {
    requireMainThread("CALayer::setShouldRasterize");
    noteChange();
    shouldRasterize_ = rasterize;
    if (!rasterize) rasterCache_.reset();
  }
  // How many times the rasterized bitmap was made (kept ones drawn again do not count).
  uint64_t rasterizationCount() const { return rasterizations_; }
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double scale) {
    requireMainThread("CALayer::setRasterizationScale");
    noteChange();
    rasterizationScale_ = scale > 0 ? scale : 0;
  }

  // --- Contents ------------------------------------------------------------
  Ref<CGImage> contents() const;
  // Any thread, with the transaction lock held when the layer is on screen.
  void setContents(Ref<CGImage> contents);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double scale) { requireMainThread("CALayer::setContentsScale"); noteChange(); contentsScale_ = scale > 0 ? scale : 1; }
  const std::string& contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(std::string gravity) { requireMainThread("CALayer::setContentsGravity"); noteChange(); contentsGravity_ = std::move(gravity); }
  // Where the contents image is drawn inside the bounds under the gravity.
  CGRect contentsFrame() const;

  // Marks the contents for redrawing at the next display pass.
  void setNeedsDisplay() {
    requireMainThread("CALayer::setNeedsDisplay");
    noteChange();
    needsDisplay_ = true;
  }
  bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded();
  // Makes new contents: the delegate's displayLayer, else a bitmap of the
  // bounds at contentsScale drawn by drawInContext (kept only when something drew).
  virtual void display();
  // Draws the contents; the base asks the delegate.
  virtual void drawInContext(CGContext& context);

  // --- Layout --------------------------------------------------------------
  void setNeedsLayout() {
    requireMainThread("CALayer::setNeedsLayout");
    needsLayout_ = true;
    ++layoutRequests_;
  }
  // Grows whenever any layer comes to need layout, so that the frame's pass
  // can tell that nothing changed without walking the trees.
  static uint64_t layoutRequestCount() { return layoutRequests_; }
  bool needsLayout() const { return needsLayout_; }
  // Lays out this layer and, below it, every layer that needs it.
  void layoutIfNeeded();
  // The base asks the delegate.
  virtual void layoutSublayers();

  // --- The tree --------------------------------------------------------------
  CALayer* superlayer() const { return superlayer_; }
  const std::vector<Ref<CALayer>>& sublayers() const { return sublayers_; }
  void addSublayer(const Ref<CALayer>& layer);
  void insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index);
  void insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling);
  void insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling);
  void replaceSublayer(const CALayer* old, const Ref<CALayer>& replacement);
  void removeFromSuperlayer();
  bool isDescendantOf(const CALayer* ancestor) const;

  CALayerDelegate* delegate() const;
  void setDelegate(const Ref<CALayerDelegate>& delegate);
  // For the owning view: a delegate that outlives its use of the layer.
  void setOwningDelegate(CALayerDelegate* delegate) { owningDelegate_ = delegate; }

  // --- Coordinates and hit testing -------------------------------------------
  // From this layer's coordinates to its superlayer's (affine parts only).
  CGAffineTransform transformToSuperlayer() const;
  // From this layer to `other` (or to the root of the tree when nullptr).
  CGPoint convertPointToLayer(CGPoint point, const CALayer* other) const;
  CGPoint convertPointFromLayer(CGPoint point, const CALayer* other) const;
  CGRect convertRectToLayer(CGRect rect, const CALayer* other) const;
  CGRect convertRectFromLayer(CGRect rect, const CALayer* other) const;
  // Whether the point (in this layer's coordinates) is inside the bounds.
  virtual bool containsPoint(CGPoint point) const;
  // The deepest visible layer at the point (in the superlayer's coordinates).
  CALayer* hitTest(CGPoint point);

  // --- Time and animation ----------------------------------------------------
  double speed() const { return speed_; }
  void setSpeed(double speed);
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double offset);
  double beginTime() const { return beginTime_; }
  void setBeginTime(double time);
  // Converts a time of `other` (the clock when nullptr) to this layer's time.
  double convertTimeFromLayer(double time, const CALayer* other) const;
  // This layer's time now.
  double localTime() const { return convertTimeFromLayer(CACurrentMediaTime(), nullptr); }

  // Adds a copy under `key` (an empty key gets a unique one); an animation
  // already under the key ends with finished false. The copy starts now when
  // its beginTime is 0.
  void addAnimation(const Ref<CAAnimation>& animation, const std::string& key);
  Ref<CAAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(const std::string& key);
  // Every animation ends with finished false (reported at the next main turn).
  void removeAllAnimations();
  // The same for this layer and every layer below it.
  void removeAllAnimationsInTree();

  // A copy of the layer's own properties as drawn now, animations applied
  // (the layer itself when nothing animates it); it has no sublayers.
  Ref<CALayer> presentationLayer();
  // The layer a presentation copy was made from; this layer for a model layer.
  CALayer* modelLayer() { return model_ ? model_ : this; }

  // Property access by key path for animations: the value now, or monostate
  // for a key path the layer does not animate.
  virtual CAAnimationValue valueForAnimationKeyPath(const std::string& keyPath) const;
  virtual bool setValueForAnimationKeyPath(const std::string& keyPath, const CAAnimationValue& value);

  // --- Drawing ---------------------------------------------------------------
  // Draws the layer and its sublayers into the context at the context's
  // current transformation, as they are presented now. Lays out and displays
  // what needs it first.
  void renderInContext(CGContext& context);
  // The same, drawing this layer even when it is hidden (a snapshot of a
  // window that was never shown still shows its tree).
  void renderInContext(CGContext& context, bool evenIfHidden);

 protected:
  // A new layer of the same class with this layer's properties, for presentation copies.
  virtual Ref<CALayer> makePresentationCopy() const;
  // Copies the base properties; subclasses add theirs in makePresentationCopy.
  void copyPropertiesTo(CALayer& other) const;
  // Every change to what the layer draws calls this (subclasses' setters too),
  // so that a rasterized layer above it makes its bitmap anew.
  void noteChange() { revision_.store(nextRevision_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  // Where the layer sits in its superlayer changed: its own bitmap stays good.
  void notePlacementChange() { placementRevision_ = nextRevision_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Draws what lies between the contents and the sublayers (shape layers' paths).
  virtual void drawOwnContent(CGContext& /*context*/) {}
  // The bounds with the corner radius: what the background fills and masks clip to.
  CGPath boundsPath() const;
  // Whether the layer draws its own background, border, contents and shadow
  // (transform layers draw only their sublayers).
  virtual bool drawsOwnAppearance() const { return true; }
  // Draws the sublayers, already in z order, in this layer's coordinates
  // (replicator layers draw them several times). Called only for layers that
  // answer rendersSublayersItself(); others have theirs drawn from the render
  // stack, whatever the depth of the tree.
  virtual bool rendersSublayersItself() const { return false; }
  virtual void renderSublayers(CGContext& context, const std::vector<CALayer*>& ordered);

 public:
  // A picture of the layer and its subtree in its own coordinates: its bounds
  // at `scale` pixels a point, its own transform ignored; nullptr when empty.
  Ref<CGImage> renderPicture(double scale);
  // The picture a transition runs from and where it stands; set on
  // presentation copies by a running transition.
  struct TransitionFrame {
    Ref<CGImage> before;
    std::string type;
    std::string subtype;
    double progress = 0;
  };
  void setTransitionFrame(std::optional<TransitionFrame> frame) { transitionFrame_ = std::move(frame); }
  // The full transform from this layer's coordinates to its superlayer's,
  // perspective included.
  CATransform3D transform3DToSuperlayer() const;

 private:
  struct RunningAnimation {
    std::string key;
    Ref<CAAnimation> animation;
    bool started = false;
    Ref<NSTimer> timer;
  };
  friend class CALayerRenderer;

  void adopt(const Ref<CALayer>& layer, size_t index);
  void detachFromParent();
  void scheduleEnd(RunningAnimation& running);
  void checkAnimations();
  void rescheduleAnimationsInTree();
  void endAnimation(RunningAnimation running, bool finished);
  double effectiveSpeed() const;
  struct RenderFrame;
  // Draws the layer and its sublayers; `evenIfHidden` draws this one (not
  // those below it) even when it is hidden.
  void renderLayer(CGContext& context, bool evenIfHidden);
  bool beginRender(CGContext& context, RenderFrame& frame, bool evenIfHidden);
  void endRender(CGContext& context, RenderFrame& frame);
  // Perspective, rasterizing and transitions: draws the layer through an
  // offscreen picture and answers true, else false (defined in CALayerEffects.cpp).
  bool renderThroughPicture(CGContext& context, CALayer& presented);
  // The layer and its subtree in its own coordinates, its transform ignored.
  void renderFlat(CGContext& context);
  Ref<CGImage> flatPicture(double scale);
  // The same over `area` (in the layer's coordinates), which may reach past the bounds.
  Ref<CGImage> flatPicture(double scale, CGRect area);
  // The flat picture of a rasterized layer, kept while its tree stays the same.
  Ref<CGImage> rasterizedPicture(double scale, CGRect area);
  // The revisions of the layer and everything below it, in drawing order; false
  // when some of it changes with time (it animates, or draws over its sublayers now).
  bool stampTree(std::vector<uint64_t>& stamp);
  void drawAppearance(CGContext& context);

  CGRect bounds_;
  CGPoint position_;
  CGPoint anchorPoint_{0.5, 0.5};
  double zPosition_ = 0;
  CATransform3D transform_;
  CATransform3D sublayerTransform_;
  bool hidden_ = false;
  bool doubleSided_ = true;
  double opacity_ = 1;
  bool masksToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  CGColor borderColor_{0, 0, 0, 1};
  std::optional<CGColor> backgroundColor_;
  CGColor shadowColor_{0, 0, 0, 1};
  double shadowOpacity_ = 0;
  CGSize shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::optional<CGPath> shadowPath_;
  Ref<CALayer> mask_;
  std::string name_;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 0;
  std::optional<TransitionFrame> transitionFrame_;
  bool renderingFlat_ = false;

  // Unique across all layers and their states: equal stamps mean the same trees.
  static inline std::atomic<uint64_t> nextRevision_ = 0;
  // Atomic: contents may be set on another thread while the main thread sets the rest.
  std::atomic<uint64_t> revision_ = nextRevision_.fetch_add(1, std::memory_order_relaxed) + 1;
  uint64_t placementRevision_ = 0;
  struct RasterCache {
    std::vector<uint64_t> stamp;
    double scale;
    CGRect area;
    Ref<CGImage> picture;
  };
  std::unique_ptr<RasterCache> rasterCache_;
  uint64_t rasterizations_ = 0;

  Ref<CGImage> contents_;  // guarded by the transaction lock across threads
  double contentsScale_ = 1;
  std::string contentsGravity_ = kCAGravityResize;
  bool needsDisplay_ = false;
  bool needsLayout_ = false;
  static inline uint64_t layoutRequests_ = 0;  // main thread only

  double speed_ = 1;
  double timeOffset_ = 0;
  double beginTime_ = 0;
  std::vector<RunningAnimation> animations_;
  uint64_t nextAnimationKey_ = 0;

  CALayer* superlayer_ = nullptr;
  std::vector<Ref<CALayer>> sublayers_;
  Weak<CALayerDelegate> delegate_;
  CALayerDelegate* owningDelegate_ = nullptr;
  CALayer* model_ = nullptr;  // set on presentation copies
};
