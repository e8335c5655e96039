/*
 * Fits an image to the view's width by deriving the zoom limits from the ratio of the two widths.
 * setImage returns the scale to 1, lays the image view out at its natural size, computes the
 * limits and then applies the fit. A change of the view's size clears the image and sets it again,
 * so it takes the same path. Each zoom step arrives in scrollViewDidZoom, which announces the ends
 * of the range and recentres through the content insets.
 */
#include "reader/navigation/LXReaderZoomableImageView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kZoomEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kOptimizedFactor = 2;
constexpr double kMaximumFactor = 3;

}  // namespace

// Set-up has two steps because the delegate and the weak handle come from the owning shared
// pointer, which does not exist yet while the constructor runs.
Ref<LXReaderZoomableImageView> LXReaderZoomableImageView::create(CGRect frame) {
  auto view = std::make_shared<LXReaderZoomableImageView>(frame);
  view->finishSetUp();
  return view;
}

LXReaderZoomableImageView::LXReaderZoomableImageView(CGRect frame) : UIScrollView(frame) {
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setAlwaysBounceVertical(true);
  setDecelerationRate(UIScrollViewDecelerationRateFast);
  imageView_ = UIImageView::create();
  imageView_->setOpaque(false);
  imageView_->setBackgroundColor(UIColor::clearColor());
}

void LXReaderZoomableImageView::finishSetUp() {
  setDelegate(selfAs<LXReaderZoomableImageView>());
  addSubview(imageView_);
  Weak<LXReaderZoomableImageView> weak = weakSelfAs<LXReaderZoomableImageView>();
  tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer", [](UIGestureRecognizer&) {});
  doubleTapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  doubleTapGestureRecognizer_->setNumberOfTapsRequired(2);
  doubleTapGestureRecognizer_->setCancelsTouchesInView(false);
  // The view owns the recognizer, so the action holds the view weakly; a strong reference here
  // would keep both alive for good.
  doubleTapGestureRecognizer_->addTarget("_handleDoubleTapGestureRecognizer", [weak](UIGestureRecognizer& recognizer) {
    Ref<LXReaderZoomableImageView> self = weak.lock();
    if (!self || recognizer.state() != UIGestureRecognizerStateEnded) return;
    // Taken in the image view's own coordinates, the space zoomToRect expects, so the point needs
    // no correction for zoom or offset.
    self->zoomByDoubleTapAtPoint(recognizer.locationInView(self->imageView_.get()));
  });
  tapGestureRecognizer_->requireGestureRecognizerToFail(doubleTapGestureRecognizer_);
  addGestureRecognizer(tapGestureRecognizer_);
  addGestureRecognizer(doubleTapGestureRecognizer_);
}

// Differences rather than sums: at scales above 1 adding the epsilon is lost
// in rounding, and a scale exactly at an end would count as not reaching it.
bool LXReaderZoomableImageView::isZoomedMinimally() const { return zoomScale() - initialZoomScale_ < kZoomEpsilon; }

// Also true past the double-tap scale: with a fit of 0.375 this holds from 0.75 up to the pinch
// limit of 1.125.
bool LXReaderZoomableImageView::isZoomedMaximally() const { return optimizedZoomScale_ - zoomScale() < kZoomEpsilon; }

void LXReaderZoomableImageView::setImage(Ref<UIImage> image) {
  if (image == imageView_->image()) return;
  // Old limits could keep the image view from returning to its natural size.
  setMinimumZoomScale(1);
  setMaximumZoomScale(1);
  setZoomScale(1);
  imageView_->setImage(image);
  // The scroll view zooms through this transform, and a frame is only meaningful under the
  // identity, so the transform is cleared before the frame is set.
  imageView_->setTransform(CGAffineTransformIdentity);
  imageView_->setFrame({CGPointZero, image ? image->size() : CGSizeZero});
  recentre();
  setContentSize(image ? image->size() : CGSizeZero);
  recentre();
  // The limits must come before the scale: they are both still 1 here, and a fit of 0.375 would be
  // clamped back to 1.
  updateZoomScales();
  setZoomScale(initialZoomScale_);
  // A fitted image taller than the view is read from its top.
  setContentOffset({-contentInset().left, -contentInset().top});
}

// A 1000-point image in a 375-point view gets a fit of 0.375, a double-tap scale of 0.75 and a
// maximum of 1.125; on a 2x screen the minimum is min(0.375, 0.5) = 0.375. A 200-point image fits
// at 1.875, yet can be pinched down to 0.5.
void LXReaderZoomableImageView::updateZoomScales() {
  const Ref<UIImage>& image = imageView_->image();
  double imageWidth = image ? image->size().width : 0;
  double viewWidth = bounds().size.width;
  // Before layout, or with an empty image, there is nothing to fit yet.
  if (!(imageWidth > 0) || !(viewWidth > 0)) {
    initialZoomScale_ = optimizedZoomScale_ = 1;
    setMinimumZoomScale(1);
    setMaximumZoomScale(1);
    return;
  }
  initialZoomScale_ = viewWidth / imageWidth;
  optimizedZoomScale_ = kOptimizedFactor * initialZoomScale_;
  setMaximumZoomScale(kMaximumFactor * initialZoomScale_);
  setMinimumZoomScale(std::min(initialZoomScale_, 1 / UIScreen::mainScreen()->scale()));
}

// Splits the spare room evenly between opposite insets: content of 375 by 250 in a view of 375 by
// 667 gets 208.5 above and below and nothing at the sides. Content larger than the view gets no
// inset on that axis.
void LXReaderZoomableImageView::recentre() {
  CGSize view = bounds().size;
  CGSize content = contentSize();
  double horizontal = content.width < view.width ? (view.width - content.width) / 2 : 0;
  double vertical = content.height < view.height ? (view.height - content.height) / 2 : 0;
  setContentInset({vertical, horizontal, vertical, horizontal});
}

// setImage ignores the object it already shows, so the image is cleared first. The zoom and the
// scroll position start over at the fit.
void LXReaderZoomableImageView::resetImage() {
  if (resetting_) return;
  resetting_ = true;
  Ref<UIImage> image = imageView_->image();
  setImage(nullptr);
  setImage(image);
  resetting_ = false;
}

// A frame that only moves the view keeps the zoom; a new size needs a new fit.
void LXReaderZoomableImageView::setFrame(CGRect frame) {
  CGSize old = bounds().size;
  UIScrollView::setFrame(frame);
  if (!CGSizeEqualToSize(old, bounds().size)) resetImage();
  recentre();
}

// Scrolling moves the origin of the bounds, so only the size is compared; otherwise each scroll
// would reset the image.
void LXReaderZoomableImageView::setBounds(CGRect bounds) {
  CGSize old = this->bounds().size;
  UIScrollView::setBounds(bounds);
  if (!CGSizeEqualToSize(old, this->bounds().size)) resetImage();
}

void LXReaderZoomableImageView::didAddSubview(UIView* subview) {
  UIScrollView::didAddSubview(subview);
  recentre();
}

bool LXReaderZoomableImageView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (&recognizer != panGestureRecognizer().get()) return UIScrollView::gestureRecognizerShouldBegin(recognizer);
  CGPoint moved = panGestureRecognizer()->translationInView(this);
  // An exact diagonal counts as vertical and is left to the scroll view.
  bool sideways = std::abs(moved.x) > std::abs(moved.y);
  if (sideways && contentSize().width <= bounds().size.width + kZoomEpsilon) return false;
  return UIScrollView::gestureRecognizerShouldBegin(recognizer);
}

Value LXReaderZoomableImageView::valueForKey(const std::string& key) const {
  if (key == "zoomedMinimally") return Value(isZoomedMinimally());
  if (key == "zoomedMaximally") return Value(isZoomedMaximally());
  if (key == "initialZoomScale") return Value(initialZoomScale_);
  if (key == "optimizedZoomScale") return Value(optimizedZoomScale_);
  return UIScrollView::valueForKey(key);
}

UIView* LXReaderZoomableImageView::viewForZoomingInScrollView(UIScrollView&) { return imageView_.get(); }

void LXReaderZoomableImageView::scrollViewDidZoom(UIScrollView&) {
  if (isZoomedMinimally() || isZoomedMaximally()) {
    willChangeValueForKey("zoomedMinimally");
    willChangeValueForKey("zoomedMaximally");
    didChangeValueForKey("zoomedMinimally");
    didChangeValueForKey("zoomedMaximally");
  }
  // The content size follows the scale, so the insets are stale after each step.
  recentre();
}

// From the fit of 0.375 a double tap goes to 0.75; from 0.75 or more, or from below the fit, it
// returns to 0.375. The rectangle is the view's size divided by the target, 500 points wide for a
// 375-point view at 0.75, so that filling the view with it yields exactly that scale.
void LXReaderZoomableImageView::zoomByDoubleTapAtPoint(CGPoint point) {
  double scale = zoomScale();
  bool toInitial = scale >= optimizedZoomScale_ || scale < initialZoomScale_;
  double target = toInitial ? initialZoomScale_ : optimizedZoomScale_;
  CGSize view = bounds().size;
  CGSize size = {view.width / target, view.height / target};
  zoomToRect({{point.x - size.width / 2, point.y - size.height / 2}, size}, true);
}
