#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILayoutGuide.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

class LayoutTreeState;
class NSLayoutDimension;
class NSLayoutXAxisAnchor;
class NSLayoutYAxisAnchor;
class UIGestureRecognizer;
class UIView;
class UIViewController;
class UIWindow;

enum UIViewContentMode : int {
  UIViewContentModeScaleToFill = 0,
  UIViewContentModeScaleAspectFit = 1,
  UIViewContentModeScaleAspectFill = 2,
  UIViewContentModeRedraw = 3,
  UIViewContentModeCenter = 4,
  UIViewContentModeTop = 5,
  UIViewContentModeBottom = 6,
  UIViewContentModeLeft = 7,
  UIViewContentModeRight = 8,
  UIViewContentModeTopLeft = 9,
  UIViewContentModeTopRight = 10,
  UIViewContentModeBottomLeft = 11,
  UIViewContentModeBottomRight = 12,
};

enum UIViewAutoresizing : uint64_t {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewAnimationOptions : uint64_t {
  UIViewAnimationOptionLayoutSubviews = 1 << 0,
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
  UIViewAnimationOptionRepeat = 1 << 3,
  UIViewAnimationOptionAutoreverse = 1 << 4,
  UIViewAnimationOptionOverrideInheritedDuration = 1 << 5,
  UIViewAnimationOptionOverrideInheritedCurve = 1 << 6,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseIn = 1 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
};

enum UIViewAnimationCurve : int {
  UIViewAnimationCurveEaseInOut = 0,
  UIViewAnimationCurveEaseIn = 1,
  UIViewAnimationCurveEaseOut = 2,
  UIViewAnimationCurveLinear = 3,
};

enum UIViewKeyframeAnimationOptions : uint64_t {
  UIViewKeyframeAnimationOptionBeginFromCurrentState = UIViewAnimationOptionBeginFromCurrentState,
  UIViewKeyframeAnimationOptionCalculationModeLinear = 0 << 10,
  UIViewKeyframeAnimationOptionCalculationModeDiscrete = 1 << 10,
  // Paced and cubic interpolate linearly between the keyframes here.
  UIViewKeyframeAnimationOptionCalculationModePaced = 2 << 10,
  UIViewKeyframeAnimationOptionCalculationModeCubic = 3 << 10,
};

inline constexpr double UIViewNoIntrinsicMetric = -1;

// The kit's replacements for method exchanges on views, installed once at start-up.
struct UIViewHooks {
  // Runs around every didMoveToSuperview; must call `original` exactly once.
  std::function<void(UIView& view, const std::function<void()>& original)> didMoveToSuperview;
  // Called when a view enters a window for the first time, after the
  // appearance proxy's defaults and before its didMoveToWindow.
  std::function<void(UIView& view)> willEnterWindow;
};

// Called when an old-style animation block's animations have all ended, with
// the block's identifier (none when it had none), whether they all ran to
// their end and the block's context.
using UIViewAnimationDidStopHandler =
    std::function<void(const std::optional<std::string>& identifier, bool finished, const void* context)>;

// The kit's wrappers around opening and closing old-style animation blocks,
// installed once at start-up. Each must call `original` once.
struct UIViewAnimationBlockHooks {
  std::function<void(const std::optional<std::string>& identifier, const void* context,
                     const std::function<void()>& original)>
      beginAnimations;
  std::function<void(const std::function<void()>& original)> commitAnimations;
};

// A rectangle on screen over its layer: geometry, colour, subviews in order,
// layout, drawing, hit testing and coordinate conversion. Main thread only.
class UIView : public UIResponder, public CALayerDelegate {
 public:
  static Ref<UIView> create(CGRect frame = CGRectZero);
  // A view over `layer` (a plain CALayer when nullptr).
  explicit UIView(CGRect frame = CGRectZero, Ref<CALayer> layer = nullptr);
  ~UIView() override;

  // Installs the hooks; only the first call counts. Returns whether it did.
  static bool installHooks(UIViewHooks hooks);

  const Ref<CALayer>& layer() const { return layer_; }

  // --- Geometry ---------------------------------------------------------------
  CGRect frame() const { return layer_->frame(); }
  virtual void setFrame(CGRect frame);
  CGRect bounds() const { return layer_->bounds(); }
  virtual void setBounds(CGRect bounds);
  CGPoint center() const { return layer_->position(); }
  void setCenter(CGPoint center);
  CGAffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(const CGAffineTransform& transform);
  // The layer's whole 3D transform (perspective included); inside an animation
  // block it animates like the affine transform.
  void setLayerTransform(const CATransform3D& transform);
  double contentScaleFactor() const { return layer_->contentsScale(); }
  void setContentScaleFactor(double scale);

  // --- Appearance -------------------------------------------------------------
  double alpha() const { return layer_->opacity(); }
  virtual void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { requireMainThread("UIView::setClipsToBounds"); layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { requireMainThread("UIView::setOpaque"); opaque_ = opaque; }
  const Ref<UIColor>& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(Ref<UIColor> color);
  // The own tint colour, else the superview's, else the system blue.
  Ref<UIColor> tintColor() const;
  void setTintColor(Ref<UIColor> color);
  // Called on the view and below it whenever the tint they show changes.
  virtual void tintColorDidChange() {}
  // Appearance defaults (UIAppearance) leave alone the properties a view's own
  // code set; their setters report the property's name here.
  void noteAppearancePropertySet(const std::string& property);
  bool isAppearancePropertySet(const std::string& property) const;
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode);
  uint64_t autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(uint64_t mask) { requireMainThread("UIView::setAutoresizingMask"); autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { requireMainThread("UIView::setAutoresizesSubviews"); autoresizesSubviews_ = a; }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { requireMainThread("UIView::setTag"); tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { requireMainThread("UIView::setUserInteractionEnabled"); userInteractionEnabled_ = enabled; }

  // --- The view tree -------------------------------------------------------------
  Ref<UIView> superview() const;
  const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
  // The window the view is in, or nullptr.
  UIWindow* window() const;
  void addSubview(const Ref<UIView>& view);
  void insertSubviewAtIndex(const Ref<UIView>& view, size_t index);
  void insertSubviewAboveSubview(const Ref<UIView>& view, const UIView* sibling);
  void insertSubviewBelowSubview(const Ref<UIView>& view, const UIView* sibling);
  void bringSubviewToFront(const UIView* view);
  void sendSubviewToBack(const UIView* view);
  void exchangeSubviewAtIndex(size_t a, size_t b);
  void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;
  // Makes the first responder resign when it is this view or one below it
  // (`force` also when it would rather not); true when none is left there.
  bool endEditing(bool force);
  // This view or the first view below it (depth first) with the tag.
  UIView* viewWithTag(int64_t tag);

  // Move hooks, called around every change of superview or window.
  virtual void willMoveToSuperview(UIView* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(UIWindow* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(UIView* /*subview*/) {}
  virtual void willRemoveSubview(UIView* /*subview*/) {}
  // A subview was hidden or shown (stack views close the gap).
  virtual void subviewHiddenDidChange(UIView* /*subview*/) {}

  // --- Layout -------------------------------------------------------------------
  void setNeedsLayout();
  // Lays out this view and every view below it that needs it, now.
  void layoutIfNeeded();
  // Overridden to place subviews; the base does nothing.
  virtual void layoutSubviews() {}
  // The size that suits the view within `size`; the base keeps the current size.
  virtual CGSize sizeThatFits(CGSize /*size*/) const { return bounds().size; }
  virtual void sizeToFit();
  // UIViewNoIntrinsicMetric in both sides unless overridden.
  virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
  // Called by a view whose intrinsic size changed (a label given new text).
  virtual void invalidateIntrinsicContentSize();

  // --- Constraints ---------------------------------------------------------------
  // Constraints held by this view; a layout pass solves every active constraint
  // of a tree at once, then sets the frames of the views they name.
  const std::vector<Ref<NSLayoutConstraint>>& constraints() const { return constraints_; }
  // Hooks the kit extends; a constraint held by another view moves here.
  virtual void addConstraint(const Ref<NSLayoutConstraint>& constraint);
  virtual void removeConstraint(const Ref<NSLayoutConstraint>& constraint);
  // In bulk: removing many constraints at once stays linear.
  virtual void addConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
  virtual void removeConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
  // When true (the default) a view named by constraints is held where its
  // frame and autoresizing mask put it relative to its superview.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  // How strongly the view keeps to its intrinsic size: not growing (hugging,
  // 250 by default) and not shrinking (compression resistance, 750).
  UILayoutPriority contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const;
  void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
  UILayoutPriority contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const;
  void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
  // Called before a solve on views that asked for it, subviews first; an
  // override adds or changes constraints and calls the base.
  virtual void updateConstraints() { needsUpdateConstraints_ = false; }
  void setNeedsUpdateConstraints();
  bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
  // Runs updateConstraints on this view and below wherever it is needed.
  void updateConstraintsIfNeeded();
  // The smallest (compressed) or largest (expanded) size the view's own
  // constraints allow near `target`; the frame is left alone.
  CGSize systemLayoutSizeFittingSize(CGSize target) const;
  CGSize systemLayoutSizeFittingSize(CGSize target, UILayoutPriority horizontalPriority,
                                     UILayoutPriority verticalPriority) const;
  // Baselines: the first one's offset from the top (UIViewNoIntrinsicMetric:
  // at the bottom) and the last one's from the bottom. Text views override.
  virtual double firstBaselineOffsetFromTop() const { return UIViewNoIntrinsicMetric; }
  virtual double lastBaselineOffsetFromBottom() const { return 0; }
  // Called after a solve with the width the view was given; a view whose
  // height follows its width (wrapping text) measures itself at that width and
  // answers whether its intrinsic size changed, and the tree is solved again.
  virtual bool remeasureAtSolvedWidth(double /*width*/) { return false; }
  // Insets of the margin attributes; 8 on every side.
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(UIEdgeInsets margins);
  const std::vector<Ref<UILayoutGuide>>& layoutGuides() const { return layoutGuides_; }
  void addLayoutGuide(const Ref<UILayoutGuide>& guide);
  void removeLayoutGuide(const Ref<UILayoutGuide>& guide);
  // Marks the constraints of this view's tree for solving at the next layout.
  void setNeedsConstraintSolve();
  // Anchors of the view's edges, centre, size and baselines (NSLayoutAnchor.h).
  Ref<NSLayoutXAxisAnchor> leftAnchor() const;
  Ref<NSLayoutXAxisAnchor> rightAnchor() const;
  Ref<NSLayoutXAxisAnchor> leadingAnchor() const;
  Ref<NSLayoutXAxisAnchor> trailingAnchor() const;
  Ref<NSLayoutXAxisAnchor> centerXAnchor() const;
  Ref<NSLayoutYAxisAnchor> topAnchor() const;
  Ref<NSLayoutYAxisAnchor> bottomAnchor() const;
  Ref<NSLayoutYAxisAnchor> centerYAnchor() const;
  Ref<NSLayoutYAxisAnchor> firstBaselineAnchor() const;
  Ref<NSLayoutYAxisAnchor> lastBaselineAnchor() const;
  Ref<NSLayoutDimension> widthAnchor() const;
  Ref<NSLayoutDimension> heightAnchor() const;

  // --- Drawing -------------------------------------------------------------------
  void setNeedsDisplay();
  void setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }
  // Overridden to draw the view's contents into the current context in bounds
  // coordinates; a view that does not override it has no contents of its own.
  virtual void drawRect(CGRect rect);

  // --- Hit testing and coordinates --------------------------------------------------
  // The deepest visible, interactive view containing the point (in this view's
  // coordinates), or nullptr.
  virtual UIView* hitTest(CGPoint point, UIEvent* event);
  virtual bool pointInside(CGPoint point, UIEvent* event) const;
  // To and from another view's coordinates; nullptr means the window's.
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  CGRect convertRectToView(CGRect rect, const UIView* view) const;
  CGRect convertRectFromView(CGRect rect, const UIView* view) const;

  // --- Touches ---
  // Recognizers see the view's touches (and those of views below it) before the view does.
  void addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
  void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
  const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  // Asked when one of the view's recognizers would begin; NO makes it fail.
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& /*recognizer*/) { return true; }

 private:
  std::vector<Ref<UIGestureRecognizer>> gestureRecognizers_;

 public:
  UIResponder* nextResponder() const override;
  // The controller whose view this is, or nullptr.
  UIViewController* viewController() const { return viewController_; }
  void setViewController(UIViewController* controller) { viewController_ = controller; }

  // The class name for descriptions ("UIView" for views of unnamed classes).
  virtual std::string className() const;
  // "<ClassName frame={{x, y}, {w, h}}>" plus alpha, hidden and tag when set.
  std::string description() const;
  // The description of this view and, indented, of every view below it.
  std::string recursiveDescription() const;

  // --- Animation ------------------------------------------------------------------
  // Changes of frame, bounds, center, transform, alpha and background colour
  // made by `animations` move there over `duration`; the models change at once.
  // `completion` gets whether every animation ran to its end; it runs at the
  // next main turn at the earliest, also when nothing animated.
  static void animateWithDuration(double duration, double delay, uint64_t options, const std::function<void()>& animations,
                                  std::function<void(bool)> completion = nullptr);
  static void animateWithDuration(double duration, const std::function<void()>& animations,
                                  std::function<void(bool)> completion = nullptr);
  // The same on a damped spring: `dampingRatio` 1 settles without overshoot;
  // `velocity` is in whole changes per second.
  static void animateWithDurationUsingSpring(double duration, double delay, double dampingRatio, double velocity,
                                             uint64_t options, const std::function<void()>& animations,
                                             std::function<void(bool)> completion = nullptr);
  // Keyframes: `animations` calls addKeyframeWithRelativeStartTime for each stage.
  static void animateKeyframesWithDuration(double duration, double delay, uint64_t options,
                                           const std::function<void()>& animations,
                                           std::function<void(bool)> completion = nullptr);
  static void addKeyframeWithRelativeStartTime(double start, double relativeDuration, const std::function<void()>& animations);
  // Old-style blocks: the changes made between begin and commit animate with
  // the block's settings (0.2 s, ease in and out unless set) once it is
  // committed. Blocks nest; each thread has its own. The setters apply to the
  // innermost open block and do nothing outside one; a commit without an open
  // block does nothing.
  static void beginAnimations(const std::optional<std::string>& identifier, const void* context);
  static void commitAnimations();
  static void setAnimationDuration(double duration);
  static void setAnimationDelay(double delay);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationDidStopHandler(UIViewAnimationDidStopHandler handler);
  // Installs the hooks; only the first call counts. Returns whether it did.
  static bool installAnimationBlockHooks(UIViewAnimationBlockHooks hooks);
  // Runs the block with animations off.
  static void performWithoutAnimation(const std::function<void()>& block);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);

  // CALayerDelegate
  bool drawLayer(CALayer& layer, CGContext& context) override;
  void layoutSublayersOfLayer(CALayer& layer) override;

 protected:
  // Records a change of an animatable layer key path inside an animation block.
  void animateLayerChange(const std::string& keyPath, const std::function<void()>& change);

 private:
  void insertSubview(const Ref<UIView>& view, size_t index);
  void placeLayerOf(size_t index);
  void willMoveTreeToWindow(UIWindow* window);
  void didMoveTreeToWindow();
  // One view's share of didMoveTreeToWindow.
  void announceMoveToWindow();
  void notifyTintChanged();
  void resizeSubviews(CGSize oldSize);
  void boundsSizeChanged(CGSize oldSize);

  Ref<CALayer> layer_;
  UIView* superview_ = nullptr;
  // The window of the root above this view (unused while it is a root itself).
  UIWindow* window_ = nullptr;
  friend class UIWindow;
  std::vector<Ref<UIView>> subviews_;
  UIViewController* viewController_ = nullptr;
  Ref<UIColor> backgroundColor_;
  Ref<UIColor> tintColor_;
  UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
  uint64_t autoresizingMask_ = UIViewAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool opaque_ = true;
  bool userInteractionEnabled_ = true;
  int64_t tag_ = 0;
  // Whether drawRect is overridden: unknown until the first display finds out.
  enum class Draws { Unknown, Yes, No } draws_ = Draws::Unknown;
  bool appearanceApplied_ = false;
  std::vector<std::string> appearanceSet_;
  // --- Constraints ---
  friend class LayoutPass;
  std::vector<Ref<NSLayoutConstraint>> constraints_;
  std::vector<Ref<UILayoutGuide>> layoutGuides_;
  UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
  UILayoutPriority compressionResistance_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
  UIEdgeInsets layoutMargins_{8, 8, 8, 8};
  bool translatesAutoresizingMask_ = true;
  bool needsUpdateConstraints_ = true;
  // As a root: whether anything that feeds its tree's solve changed, the size
  // it last solved at, and the solver kept between passes.
  bool constraintsDirty_ = true;
  CGSize solvedSize_{-1, -1};
  std::shared_ptr<LayoutTreeState> layoutState_;
  // The root of the tree as the layout pass last found it, and when.
  UIView* cachedRoot_ = nullptr;
  uint64_t rootEpoch_ = 0;
};
