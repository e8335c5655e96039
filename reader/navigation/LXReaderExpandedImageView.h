#pragma once

#include <cstdint>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"
#include "reader/navigation/LXReaderImageTextOrFootnoteTextView.h"
#include "reader/navigation/LXReaderZoomableImageView.h"

class LXReaderExpandedImageView;

class LXReaderExpandedImageViewDelegate {
 public:
  virtual ~LXReaderExpandedImageViewDelegate() = default;
  // The page's image was tapped once.
  virtual void expandedImageViewDidDimiss(LXReaderExpandedImageView& /*view*/) {}
};

class LXReaderExpandedImageViewDataSource {
 public:
  virtual ~LXReaderExpandedImageViewDataSource() = default;
  // The full-size image of the page.
  virtual Ref<UIImage> imageInExpandedImageView(LXReaderExpandedImageView& view) = 0;
  // An engine for the page's legend within the size, or nullptr.
  virtual Ref<VXLayoutEngine> layoutEngineForImageTextInExpandedImageView(LXReaderExpandedImageView& view,
                                                                          CGSize constrainedSize) = 0;
};

// One page of the image viewer: the zoomable image filling it and, over its
// bottom, the typeset legend on black at 80 %, at most 150 points high and
// scrolling beyond. The legend slides out below the page while the image is
// zoomed in to twice its fit and back when it returns to the fit. A single tap
// on the image asks the delegate to close. The image is asked of the data
// source each time the page enters a window.
class LXReaderExpandedImageView : public UIView {
 public:
  static constexpr double kLegendMaximumHeight = 150;
  static constexpr double kLegendSlideDuration = 0.25;

  static Ref<LXReaderExpandedImageView> create(CGRect frame = CGRectZero);
  explicit LXReaderExpandedImageView(CGRect frame);
  ~LXReaderExpandedImageView() override;

  Ref<LXReaderExpandedImageViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderExpandedImageViewDelegate>& delegate) { delegate_ = delegate; }
  Ref<LXReaderExpandedImageViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const Ref<LXReaderExpandedImageViewDataSource>& source) { dataSource_ = source; }
  // All ones until set.
  uint64_t imageBlockID() const { return imageBlockID_; }
  void setImageBlockID(uint64_t id) { imageBlockID_ = id; }
  uint64_t chapterIndex() const { return chapterIndex_; }
  void setChapterIndex(uint64_t index) { chapterIndex_ = index; }

  const Ref<LXReaderZoomableImageView>& imageView() const { return imageView_; }
  const Ref<LXReaderImageTextOrFootnoteTextView>& textView() const { return textView_; }
  // Whether the legend is held below the page.
  bool isTextViewHidden() const { return textViewExtraConstraint_ != nullptr; }

  void willMoveToWindow(UIWindow* newWindow) override;
  void didMoveToWindow() override;
  std::string className() const override { return "LXReaderExpandedImageView"; }

 private:
  void finishSetUp();
  void setShowsTextView(bool shows, bool animated);

  Ref<LXReaderZoomableImageView> imageView_;
  Ref<LXReaderImageTextOrFootnoteTextView> textView_;
  Ref<NSLayoutConstraint> textViewExtraConstraint_;
  Weak<LXReaderExpandedImageViewDelegate> delegate_;
  Weak<LXReaderExpandedImageViewDataSource> dataSource_;
  uint64_t imageBlockID_ = UINT64_MAX;
  uint64_t chapterIndex_ = UINT64_MAX;
};
