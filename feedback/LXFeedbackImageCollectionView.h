#pragma once

#include <cstdint>
#include <vector>

#include "feedback/LXFeedbackAttachmentContainerView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

class LXFeedbackImageCollectionView;

// The compose sheet's side of the strip; every method optional.
class LXFeedbackImageCollectionViewDelegate {
 public:
  virtual ~LXFeedbackImageCollectionViewDelegate() = default;
  virtual void imageCollectionViewDidTapAddImageButton(LXFeedbackImageCollectionView& /*view*/, UIButton& /*button*/) {}
  virtual void imageCollectionViewDidTapImageAtIndex(LXFeedbackImageCollectionView& /*view*/, uint64_t /*index*/,
                                                     const std::vector<LXFeedbackImageSource>& /*imageSources*/) {}
  virtual void imageCollectionViewDidDeleteImageAtIndex(LXFeedbackImageCollectionView& /*view*/, uint64_t /*index*/) {}
};

// The 60-point add button of the compose strip.
class _LXFeedbackImageCollectionView_AddImageButton : public UIButton, public ZKThemeStyleObserving {
 public:
  explicit _LXFeedbackImageCollectionView_AddImageButton(CGRect frame) : UIButton(frame) {}
  static Ref<_LXFeedbackImageCollectionView_AddImageButton> create();
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXFeedbackImageCollectionView_AddImageButton"; }
};

// The compose sheet's strip: an add button, a hint while no image is chosen,
// and the chosen images with delete buttons. It sets no limit of its own.
class LXFeedbackImageCollectionView : public UIView,
                                      public ZKThemeStyleObserving,
                                      public LXFeedbackAttachmentContainerViewDelegate {
 public:
  explicit LXFeedbackImageCollectionView(CGRect frame) : UIView(frame) {}
  static Ref<LXFeedbackImageCollectionView> create(CGRect frame = CGRectZero);

  LXFeedbackImageCollectionViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXFeedbackImageCollectionViewDelegate>& delegate) { delegate_ = delegate; }

  // Appends the image and hides the hint.
  void addImage(const Ref<UIImage>& image);
  // The images chosen so far, in order.
  const std::vector<LXFeedbackImageSource>& images() const { return container_->imageSources(); }

  const Ref<_LXFeedbackImageCollectionView_AddImageButton>& addImageButton() const { return addButton_; }
  const Ref<UILabel>& addImageHintLabel() const { return hintLabel_; }
  const Ref<LXFeedbackAttachmentContainerView>& containerView() const { return container_; }

  void attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView& view, uint64_t index) override;
  void attachmentContainerViewDidDeleteImageAtIndex(LXFeedbackAttachmentContainerView& view, uint64_t index) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXFeedbackImageCollectionView"; }

 private:
  void build();
  bool shouldHideAddImageHint() const { return !images().empty(); }

  Weak<LXFeedbackImageCollectionViewDelegate> delegate_;
  Ref<_LXFeedbackImageCollectionView_AddImageButton> addButton_;
  Ref<UILabel> hintLabel_;
  Ref<LXFeedbackAttachmentContainerView> container_;
};
