#pragma once

#include <cstdint>

#include "feedback/LXFeedbackAttachmentContainerView.h"
#include "platform/imageloading/ImageDownloader.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

class LXFeedbackZoomableImageView;

class LXFeedbackZoomableImageViewDelegate {
 public:
  virtual ~LXFeedbackZoomableImageViewDelegate() = default;
  // A single tap on the page.
  virtual void zoomableImageViewDidTap(LXFeedbackZoomableImageView& /*view*/) {}
};

// The pill-shaped retry button of a failed download.
class _LXFeedbackZoomableImageView_RefreshButton : public UIButton, public ZKThemeStyleObserving {
 public:
  explicit _LXFeedbackZoomableImageView_RefreshButton(CGRect frame) : UIButton(frame) {}
  static Ref<_LXFeedbackZoomableImageView_RefreshButton> create();
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXFeedbackZoomableImageView_RefreshButton"; }
};

// The download overlay of a page: a bar while loading; a red full bar, a hint
// and the retry button once a download failed.
class _LXFeedbackZoomableImageView_ProgressView : public UIView, public ZKThemeStyleObserving {
 public:
  explicit _LXFeedbackZoomableImageView_ProgressView(CGRect frame) : UIView(frame) {}
  static Ref<_LXFeedbackZoomableImageView_ProgressView> create();

  const Ref<UIProgressView>& progressBar() const { return progressBar_; }
  const Ref<_LXFeedbackZoomableImageView_RefreshButton>& refreshButton() const { return refreshButton_; }
  const Ref<UILabel>& downloadFailureHintLabel() const { return hintLabel_; }
  bool failure() const { return failure_; }
  // Only the flag; setFailure() and reset() change the display with it.
  void setFailure(bool failure) { failure_ = failure; }
  // Into the failure state: the bar full and red, the hint and the button faded in.
  void setFailure();
  // Back to loading: the bar empty and green, the hint and the button faded out.
  void lx_reset();

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXFeedbackZoomableImageView_ProgressView"; }

 private:
  void build();

  bool failure_ = false;
  Ref<UIProgressView> progressBar_;
  Ref<UILabel> hintLabel_;
  Ref<_LXFeedbackZoomableImageView_RefreshButton> refreshButton_;
};

// One page of the image viewer: an image that zooms by pinch and double tap,
// loaded with a progress bar when it comes from a URL.
class LXFeedbackZoomableImageView : public UIView, public ZKThemeStyleObserving, public UIScrollViewDelegate {
 public:
  static constexpr double kMaximumZoomScale = 3.0;
  static constexpr double kOptimizedZoomScale = 2.0;

  explicit LXFeedbackZoomableImageView(CGRect frame) : UIView(frame) {}
  ~LXFeedbackZoomableImageView() override;
  static Ref<LXFeedbackZoomableImageView> create(CGRect frame = CGRectZero);

  LXFeedbackZoomableImageViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXFeedbackZoomableImageViewDelegate>& delegate) { delegate_ = delegate; }
  // The page shown; all ones while none.
  uint64_t index() const { return index_; }
  void setIndex(uint64_t index) { index_ = index; }
  const LXFeedbackImageSource& imageSource() const { return imageSource_; }
  // Stores the source and loads it.
  void setImageSource(LXFeedbackImageSource source);

  const Ref<UIScrollView>& scrollView() const { return scrollView_; }
  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<_LXFeedbackZoomableImageView_ProgressView>& downloadProgressView() const { return progressView_; }
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tap_; }
  const Ref<UITapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTap_; }

  // The image's size fitted into the page, never enlarged.
  CGSize imageViewSizeToFitContainerSize() const;
  // A double tap at a point of the image view.
  void handleDoubleTapAtPoint(CGPoint pointInImageView);

  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  UIView* viewForZoomingInScrollView(UIScrollView& scrollView) override;
  void scrollViewDidZoom(UIScrollView& scrollView) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXFeedbackZoomableImageView"; }

 private:
  void build();
  void reloadModel();
  void showImage(const Ref<UIImage>& image);
  void sizeDidChange();
  void updateImageViewFrame();
  void updateInsets();
  void zoomToScale(double scale, CGPoint point, bool animated);

  Weak<LXFeedbackZoomableImageViewDelegate> delegate_;
  uint64_t index_ = UINT64_MAX;
  LXFeedbackImageSource imageSource_;
  Ref<UIScrollView> scrollView_;
  Ref<UIImageView> imageView_;
  Ref<_LXFeedbackZoomableImageView_ProgressView> progressView_;
  Ref<UITapGestureRecognizer> tap_;
  Ref<UITapGestureRecognizer> doubleTap_;
  Ref<ImageLoadOperation> load_;
};
