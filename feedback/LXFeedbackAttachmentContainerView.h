#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/imageloading/ImageDownloader.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

class LXFeedbackAttachmentContainerView;

// One thumbnail of the row: an image in memory, shown at once, or a URL loaded
// through the image downloader. The empty alternative shows an empty view.
using LXFeedbackImageSource = std::variant<std::monostate, Ref<UIImage>, Ref<NSURL>>;

// Taps and deletions of the row; both optional.
class LXFeedbackAttachmentContainerViewDelegate {
 public:
  virtual ~LXFeedbackAttachmentContainerViewDelegate() = default;
  virtual void attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView& /*view*/,
                                                         uint64_t /*index*/) {}
  // After the source was removed and the row reloaded.
  virtual void attachmentContainerViewDidDeleteImageAtIndex(LXFeedbackAttachmentContainerView& /*view*/,
                                                            uint64_t /*index*/) {}
};

// The round delete button over an image's top-right corner; its touch area
// reaches 8 points further up and to the right.
class _LXFeedbackAttachmentContainerView_DeleteButton : public UIButton, public ZKThemeStyleObserving {
 public:
  explicit _LXFeedbackAttachmentContainerView_DeleteButton(CGRect frame) : UIButton(frame) {}
  static Ref<_LXFeedbackAttachmentContainerView_DeleteButton> create();
  bool pointInside(CGPoint point, UIEvent* event) const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXFeedbackAttachmentContainerView_DeleteButton"; }
};

// A horizontally scrolling row of image thumbnails, optionally with a delete
// button on each. Its pools of image views and delete buttons only grow.
class LXFeedbackAttachmentContainerView : public UIView, public ZKThemeStyleObserving {
 public:
  explicit LXFeedbackAttachmentContainerView(CGRect frame) : UIView(frame) {}
  static Ref<LXFeedbackAttachmentContainerView> create(CGRect frame = CGRectZero);

  const std::vector<LXFeedbackImageSource>& imageSources() const { return imageSources_; }
  // Takes the list, then reloads.
  void setImageSources(std::vector<LXFeedbackImageSource> sources);
  // Appends the source, then reloads.
  void addImage(LXFeedbackImageSource source);

  LXFeedbackAttachmentContainerViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXFeedbackAttachmentContainerViewDelegate>& delegate) { delegate_ = delegate; }

  // These take effect at the next layout or reload.
  double imageAspectRatio() const { return imageAspectRatio_; }
  void setImageAspectRatio(double ratio) { imageAspectRatio_ = ratio; }
  double imageMaximumHeight() const { return imageMaximumHeight_; }
  void setImageMaximumHeight(double height) { imageMaximumHeight_ = height; }
  double horizontalSpacing() const { return horizontalSpacing_; }
  void setHorizontalSpacing(double spacing) { horizontalSpacing_ = spacing; }
  bool alwaysHidesAttachmentCount() const { return alwaysHidesAttachmentCount_; }
  void setAlwaysHidesAttachmentCount(bool hides) { alwaysHidesAttachmentCount_ = hides; }
  bool allowsImageSourceDeletion() const { return allowsImageSourceDeletion_; }
  void setAllowsImageSourceDeletion(bool allows) { allowsImageSourceDeletion_ = allows; }

  const Ref<UIScrollView>& scrollView() const { return scrollView_; }
  const std::vector<Ref<UIImageView>>& imageViews() const { return imageViews_; }
  const std::vector<Ref<_LXFeedbackAttachmentContainerView_DeleteButton>>& deleteButtons() const {
    return deleteButtons_;
  }
  const Ref<UILabel>& attachmentCountLabel() const { return attachmentCountLabel_; }

  // The frame of the delete button of an image view's frame.
  static CGRect deleteButtonFrameFromImageViewFrame(CGRect frame);
  // The size a loaded image is shown at in the row's current height.
  CGSize imageViewSizeForImage(const UIImage& image) const;
  // The vertical inset that centres images of the maximum height.
  double scrollViewVerticalInset() const;
  // The placeholder shown while a URL loads, drawn once at the first use.
  const Ref<UIImage>& placeholderImage();

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXFeedbackAttachmentContainerView"; }

 private:
  void build();
  void reloadModel();
  void updateLayout();
  void didTapImageView(UIView* view);
  void didTapDeleteButton(const UIView& button);

  std::vector<LXFeedbackImageSource> imageSources_;
  Weak<LXFeedbackAttachmentContainerViewDelegate> delegate_;
  double imageAspectRatio_ = 0.5625;
  double imageMaximumHeight_ = 0;
  double horizontalSpacing_ = 1;
  bool alwaysHidesAttachmentCount_ = true;
  bool allowsImageSourceDeletion_ = false;

  Ref<UIScrollView> scrollView_;
  std::vector<Ref<UIImageView>> imageViews_;
  std::vector<Ref<_LXFeedbackAttachmentContainerView_DeleteButton>> deleteButtons_;
  std::vector<Ref<ImageLoadOperation>> loads_;  // parallel to imageViews_
  Ref<UILabel> attachmentCountLabel_;
  Ref<UIImage> placeholderImage_;
};
