#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

// A scroll view showing one image fitted to its width, zoomed by pinching
// (down to a pixel per point, up to three times the fit) and by double taps
// that switch between the fit and twice the fit. The image stays centred while
// it is smaller than the view. "zoomedMinimally" and "zoomedMaximally" are
// observable and announced together, only when a zoom step ends at or beyond
// one end of the double-tap range. The single-tap recognizer does nothing
// itself; it waits for the double tap to fail so an owner can act on it.
class LXReaderZoomableImageView : public UIScrollView, public UIScrollViewDelegate {
 public:
  static Ref<LXReaderZoomableImageView> create(CGRect frame = CGRectZero);
  explicit LXReaderZoomableImageView(CGRect frame);

  const Ref<UIImage>& image() const { return imageView_->image(); }
  // The same image object again changes nothing, not even the zoom.
  void setImage(Ref<UIImage> image);

  // The scale that fits the image to the width; 1 until both the image and
  // the view have a width.
  double initialZoomScale() const { return initialZoomScale_; }
  // Twice the initial scale (1 likewise).
  double optimizedZoomScale() const { return optimizedZoomScale_; }
  bool isZoomedMinimally() const;
  bool isZoomedMaximally() const;

  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
  const Ref<UITapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTapGestureRecognizer_; }
  // The view that zooms.
  const Ref<UIImageView>& imageView() const { return imageView_; }

  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  void didAddSubview(UIView* subview) override;
  // A sideways drag over an image no wider than the view is left to the
  // views around it (the pager of the image viewer).
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderZoomableImageView"; }

  UIView* viewForZoomingInScrollView(UIScrollView& scrollView) override;
  void scrollViewDidZoom(UIScrollView& scrollView) override;

  // Toggles between the fit and twice the fit about a point of the image view.
  void zoomByDoubleTapAtPoint(CGPoint pointInImageView);

 private:
  void finishSetUp();
  void resetImage();
  void recentre();
  void updateZoomScales();

  Ref<UIImageView> imageView_;
  double initialZoomScale_ = 1;
  double optimizedZoomScale_ = 1;
  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
  Ref<UITapGestureRecognizer> doubleTapGestureRecognizer_;
  // Guards the size-change reset against re-entry while the image is set again.
  bool resetting_ = false;
};
