#pragma once

#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIView.h"

class CADisplayLink;
class UIScrollView;

inline constexpr double UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr double UIScrollViewDecelerationRateFast = 0.99;

enum UIScrollViewIndicatorStyle : int64_t {
  UIScrollViewIndicatorStyleDefault = 0,
  UIScrollViewIndicatorStyleBlack = 1,
  UIScrollViewIndicatorStyleWhite = 2,
};

// Optional calls about scrolling and zooming, in the order a user's gesture makes them:
// willBeginDragging, didScroll…, willEndDragging, didEndDragging, then when it goes on
// moving willBeginDecelerating, didScroll…, didEndDecelerating.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView& /*scrollView*/) {}
  virtual void scrollViewDidZoom(UIScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(UIScrollView& /*scrollView*/) {}
  // `velocity` in points per millisecond along the offset; the target may be changed.
  virtual void scrollViewWillEndDragging(UIScrollView& /*scrollView*/, CGPoint /*velocity*/,
                                         CGPoint& /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(UIScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(UIScrollView& /*scrollView*/) {}
  // After setContentOffset/scrollRectToVisible/setZoomScale animated.
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView& /*scrollView*/) {}
  // The view that zooms; none means the scroll view does not zoom.
  virtual UIView* viewForZoomingInScrollView(UIScrollView& /*scrollView*/) { return nullptr; }
  virtual void scrollViewWillBeginZooming(UIScrollView& /*scrollView*/, UIView* /*view*/) {}
  virtual void scrollViewDidEndZooming(UIScrollView& /*scrollView*/, UIView* /*view*/, double /*scale*/) {}
  virtual bool scrollViewShouldScrollToTop(UIScrollView& /*scrollView*/) { return true; }
  virtual void scrollViewDidScrollToTop(UIScrollView& /*scrollView*/) {}
};

// A view whose bounds origin (the content offset) moves under the finger. Past an
// edge a bouncing scroll view follows the finger 1:1, then springs back. Motion
// after a drag runs on fixed curves on the clock: deceleration by the rate per
// millisecond, spring-back, page snap. "contentOffset" is observable.
class UIScrollView : public UIView {
 public:
  static Ref<UIScrollView> create(CGRect frame = CGRectZero);
  explicit UIScrollView(CGRect frame = CGRectZero);
  ~UIScrollView() override;

  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  // Animated: moves there on the page-snap curve and ends with didEndScrollingAnimation.
  void setContentOffset(CGPoint offset, bool animated);
  CGSize contentSize() const { return contentSize_; }
  void setContentSize(CGSize size);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets insets);
  // Scrolls the least distance that shows the rectangle (content coordinates).
  void scrollRectToVisible(CGRect rect, bool animated);
  // The offsets the view rests between: top-left inset to the far edge.
  CGPoint minimumContentOffset() const;
  CGPoint maximumContentOffset() const;

  UIScrollViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }
  // Watchers of the offset and of drags ending besides the delegate (a refresh
  // control); `owner` names one for removal.
  void addScrollObserver(const void* owner, std::function<void(UIScrollView&)> observer);
  void removeScrollObserver(const void* owner);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  // A drag that starts mostly along one axis stays on it.
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool lock) { directionalLock_ = lock; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate);
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  // The indicators are thin rounded bars along the right and bottom edges that
  // show where the visible part lies in the content: drawn while the user
  // scrolls (or the view scrolls animated) and faded out soon after, so a view
  // at rest shows none. Setting the offset without animation shows them not.
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
  // Moves the indicators' tracks in from the bounds' edges.
  UIEdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
  void setScrollIndicatorInsets(UIEdgeInsets insets) { scrollIndicatorInsets_ = insets; }
  UIScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
  void setIndicatorStyle(UIScrollViewIndicatorStyle style) { indicatorStyle_ = style; }
  // Shows the indicators briefly, as after a scroll; each call is counted.
  void flashScrollIndicators();
  uint64_t scrollIndicatorFlashCount() const { return scrollIndicatorFlashes_; }
  // How much the indicators show now: 1 while scrolling, falling to 0 after.
  double scrollIndicatorAlpha() const;
  // Where each bar is drawn now, in the view's bounds coordinates; CGRectNull
  // for a bar that is off or has nothing to scroll along.
  CGRect verticalScrollIndicatorFrame() const { return indicatorFrame(bounds(), true); }
  CGRect horizontalScrollIndicatorFrame() const { return indicatorFrame(bounds(), false); }
  static constexpr double kScrollIndicatorThickness = 2.5;
  // Seconds the indicators stay after scrolling stops, then take to fade.
  static constexpr double kScrollIndicatorHold = 0.25;
  static constexpr double kScrollIndicatorFade = 0.25;

  // Finger down on the content (tracking), moving it (dragging), moving on its own after.
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }

  const Ref<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  const Ref<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

  // --- Zoom ----------------------------------------------------------------------
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale) { setZoomScale(scale, false); }
  void setZoomScale(double scale, bool animated);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double s) { minimumZoomScale_ = s; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double s) { maximumZoomScale_ = s; }
  // Zooms so that the rectangle (in the zooming view's coordinates) fills the
  // view as far as the scale limits allow, its centre at the view's centre.
  void zoomToRect(CGRect rect, bool animated);

  // The status-bar tap: the one scroll view of the window that scrolls to top
  // (with its delegate's consent) animates to its top; with none or several,
  // nothing happens. Returns whether one scrolled.
  static bool scrollToTopInWindow(UIWindow& window);

  // The kit's wrapper around the layout of table and collection views,
  // installed once at start-up; it must call `original` once.
  using ListLayoutHook = std::function<void(UIScrollView& list, const std::function<void()>& original)>;
  // Installs the hook; only the first call counts. Returns whether it did.
  static bool installListLayoutHook(ListLayoutHook hook);
  // Sees every content-inset change before it is applied; installed once.
  using ContentInsetHook = std::function<void(UIScrollView& scrollView, UIEdgeInsets newInsets)>;
  static bool installContentInsetHook(ContentInsetHook hook);

  void setBounds(CGRect bounds) override;
  bool drawsOverSublayers(const CALayer& layer) override;
  void drawLayerOverSublayers(CALayer& presented, CGContext& context) override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "UIScrollView"; }

  // For the scroll view's own recognizers.
  void handlePan();
  void handlePinch();
  void touchDown();
  void touchUp();
  bool canZoom();

 protected:
  void willMoveToWindow(UIWindow* newWindow) override;
  // Runs a list's own layout through the installed hook, if any.
  void layOutListThroughHook(const std::function<void()>& layout);
  // Called when the offset moved, before the delegate hears of it: where lists tile.
  virtual void contentOffsetDidChange() {}
  // Called after setContentInset.
  virtual void contentInsetDidChange() {}

 private:
  enum class Motion { None, Deceleration, SpringBack, PageSnap, Animation, ScrollToTop, ZoomAnimation };
  CGPoint clamped(CGPoint offset) const;
  void notifyScrollObservers();
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  CGPoint pageTarget(CGPoint velocity) const;
  struct MotionProgress {
    double remaining;  // the fraction of the way still to go
    bool done;
  };
  // Where the running motion stands `t` seconds after it started.
  MotionProgress motionProgressAt(double t) const;
  // When the running motion came to its end on the display's frames.
  double motionEndTime() const;
  void startMotion(Motion motion, CGPoint target);
  void stepMotion();
  void stopMotion();
  void finishMotion();
  UIView* zoomView();
  // A bar's rectangle for the view at `bounds` (vertical or horizontal).
  CGRect indicatorFrame(CGRect bounds, bool vertical) const;
  bool showsIndicatorsNow() const;
  void applyZoom(double scale, CGPoint anchorInZoomView, CGPoint anchorInSelf);

  CGSize contentSize_ = CGSizeZero;
  UIEdgeInsets contentInset_;
  Weak<UIScrollViewDelegate> delegate_;
  std::vector<std::pair<const void*, std::function<void(UIScrollView&)>>> scrollObservers_;
  Ref<UIPanGestureRecognizer> pan_;
  Ref<UIPinchGestureRecognizer> pinch_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool directionalLock_ = false;
  bool scrollsToTop_ = true;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  UIScrollViewIndicatorStyle indicatorStyle_ = UIScrollViewIndicatorStyleDefault;
  UIEdgeInsets scrollIndicatorInsets_;
  uint64_t scrollIndicatorFlashes_ = 0;
  // When the indicators last showed fully; they fade from there once scrolling stops.
  double indicatorsShownAt_ = -1e9;
  double decelerationRate_ = UIScrollViewDecelerationRateNormal;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;

  // The drag: where it started and the axes it may move along.
  CGPoint dragStart_ = CGPointZero;
  bool lockX_ = false;
  bool lockY_ = false;

  // The motion running on the display link.
  Motion motion_ = Motion::None;
  Ref<CADisplayLink> link_;
  double motionStart_ = 0;
  CGPoint motionFrom_ = CGPointZero;
  CGPoint motionTo_ = CGPointZero;
  double zoomFrom_ = 1;
  double zoomTo_ = 1;
  // A zoom to a rectangle also moves the point of the zooming view at the centre.
  bool zoomMovesAnchor_ = false;
  CGPoint zoomAnchorFrom_ = CGPointZero;
  CGPoint zoomAnchorTo_ = CGPointZero;

  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  double pinchStartScale_ = 1;
};
