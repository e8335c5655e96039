#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

// Shows an image as its layer's contents, placed by the content mode.
// Template images show as a silhouette in the view's tint colour.
class UIImageView : public UIView {
 public:
  static Ref<UIImageView> create(Ref<UIImage> image = nullptr);
  explicit UIImageView(CGRect frame = CGRectZero);

  const Ref<UIImage>& image() const { return image_; }
  void setImage(Ref<UIImage> image);
  const Ref<UIImage>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(Ref<UIImage> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  // The image's size.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void tintColorDidChange() override;
  // Entering a window sets the screen's scale on the layer; the contents keep the image's.
  void didMoveToWindow() override;
  std::string className() const override { return "UIImageView"; }

 private:
  void updateContents();

  Ref<UIImage> image_;
  Ref<UIImage> highlightedImage_;
  bool highlighted_ = false;
};
